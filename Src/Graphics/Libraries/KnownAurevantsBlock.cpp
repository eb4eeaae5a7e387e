// The known-aurevant table in the saved game's audio block B.
#include "Audio/MusicState.h"
#include "Graphics/Libraries/MusicThemes.h"
#include "Platform/Log.h"
#include "Serialization/Streams/InputStream.h"
#include "Serialization/Streams/OutputStream.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace MusicThemes
{
namespace
{
constexpr uint64_t kEntryBytes = 9; // u32 aurevant, u8 played, u32 era state

// Lowest byte first: the bytes 01 02 00 00 read as 0x0201, which is 513.
uint32_t LoadU32(const uint8_t* bytes)
{
    return uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
}

// Drops the entries read so far, so a refused block never leaves half a table behind, and returns
// false for the caller to pass on.
bool Refuse(MusicState& state, const char* why, uint32_t count)
{
    state.m_KnownAurevants.clear();
    state.m_bRestored = false;
    Platform::LogLinePrintf(u"Audio.log", " Known aurevants of the saved game not read: %s (count %u)\r\n", why, count);
    return false;
}
} // namespace

// The lock is held for the whole write, so the count written first matches the entries after it.
// Returns false as soon as a write fails, with the earlier bytes already in the stream.
bool WriteKnownAurevants(Serialization::OutputStream& stream)
{
    MusicState& state = MusicState::Get();
    std::lock_guard<std::recursive_mutex> guard(state.m_Lock);
    // In hash order, so that one table always gives the same bytes.
    std::vector<uint32_t> aurevants;
    aurevants.reserve(state.m_KnownAurevants.size());
    for (const auto& [aurevant, entry] : state.m_KnownAurevants)
        aurevants.push_back(aurevant);
    std::sort(aurevants.begin(), aurevants.end());
    if (!stream.WriteU32(static_cast<uint32_t>(aurevants.size())))
        return false;
    for (const uint32_t aurevant : aurevants)
    {
        const MusicState::KnownAurevant& entry = state.m_KnownAurevants.at(aurevant);
        const uint8_t played = entry.m_bPlayed ? 1 : 0;
        if (!stream.WriteU32(aurevant) || !stream.WriteBytes(&played, 1) ||
            !stream.WriteU32(static_cast<uint32_t>(entry.m_iEraState)))
            return false;
    }
    return true;
}

bool ReadKnownAurevants(Serialization::InputStream& stream)
{
    MusicState& state = MusicState::Get();
    std::lock_guard<std::recursive_mutex> guard(state.m_Lock);
    state.m_KnownAurevants.clear();
    uint8_t bytes[kEntryBytes];
    if (!stream.ReadExact(bytes, 4))
        return Refuse(state, "no count", 0);
    const uint32_t count = LoadU32(bytes);
    // A count the stream cannot hold is refused before anything is read.
    uint64_t left = 0;
    // With 95 bytes left there is room for 10 entries, so a count of 11 is refused. When the
    // stream cannot tell its length, the short-entry check below catches the same case.
    if (stream.GetBytesLeft(left) && count > left / kEntryBytes)
        return Refuse(state, "count larger than the block", count);
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!stream.ReadExact(bytes, kEntryBytes))
            return Refuse(state, "short entry", count);
        // A repeated aurevant overwrites its earlier entry.
        MusicState::KnownAurevant& entry = state.m_KnownAurevants[LoadU32(bytes)];
        entry.m_bPlayed = bytes[4] != 0;
        // The cast brings back the sign that the writer's cast to u32 hid, so negative states
        // survive.
        entry.m_iEraState = static_cast<int32_t>(LoadU32(bytes + 5));
    }
    // Reached only after the last entry; a count of 0 also counts as restored, with an empty
    // table.
    state.m_bRestored = true;
    return true;
}
} // namespace MusicThemes
