/*
 * Writes and reads the audio part of a saved game as three blocks in a fixed order: plots, music,
 * triggers. The blocks carry no tags or lengths, so each reader must consume exactly what its
 * writer produced or the next block starts at the wrong byte. The first failing step ends the
 * chain and its false reaches the caller. With apply false the same walk skips over the data
 * instead of handing it on.
 */
#include "App/Audio/AudioSaveSection.h"

#include "App/Audio/AudioMiner.h"
#include "App/Audio/AudioMusic.h"
#include "App/Audio/GameSoundTriggers.h"
#include "Serialization/Streams/InputStream.h"
#include "Serialization/Streams/OutputStream.h"

#include <cstddef>
#include <vector>

namespace AudioSaveSection
{
namespace
{
// Must match the entry layout of the music block, because the checking pass steps over entries by
// this size: 4 + 1 + 4 bytes.
constexpr uint64_t kMusicEntryBytes = 9; // u32 aurevant, u8 played, u32 era state
constexpr uint64_t kOldTriggerPairBytes = 8;

// Builds the value from little-endian bytes, whatever the machine's own order: 2C 01 00 00 gives
// 300. On a short read the output is left as it was.
bool ReadU32(Serialization::InputStream& stream, uint32_t& value)
{
    uint8_t bytes[4];
    if (!stream.ReadExact(bytes, 4))
        return false;
    value = uint32_t(bytes[0]) | uint32_t(bytes[1]) << 8 | uint32_t(bytes[2]) << 16 | uint32_t(bytes[3]) << 24;
    return true;
}

// Low half first, the order in which WriteTriggers splits the layer mask.
bool ReadU64(Serialization::InputStream& stream, uint64_t& value)
{
    uint32_t low = 0, high = 0;
    if (!ReadU32(stream, low) || !ReadU32(stream, high))
        return false;
    value = uint64_t(high) << 32 | low;
    return true;
}

// count records of size bytes fit in what the stream still holds.
bool Fits(Serialization::InputStream& stream, uint64_t count, uint64_t size)
{
    // Dividing avoids the overflow that count * size could have. With 20 bytes left and records of
    // 9, 20 / 9 is 2, so a count of 3 is refused. The size must not be zero.
    uint64_t left = 0;
    return stream.GetBytesLeft(left) && count <= left / size;
}

bool WritePlots(Serialization::OutputStream& stream)
{
    // Sizes and bytes come from one copy, so they describe the same grid.
    const AudioMiner::SavedPlots saved = AudioMiner::CopySavedPlots();
    return stream.WriteU32(saved.width) && stream.WriteU32(saved.height) &&
           stream.WriteBytes(saved.bytes.data(), saved.bytes.size());
}

bool ReadPlots(Serialization::InputStream& stream, bool apply)
{
    uint32_t width = 0, height = 0;
    if (!ReadU32(stream, width) || !ReadU32(stream, height))
        return false;
    // The sides are bounded first and multiplied in 64 bits, so the product cannot wrap before it
    // is compared with the bytes left.
    if (width > AudioMiner::kMaxGridSide || height > AudioMiner::kMaxGridSide ||
        !Fits(stream, uint64_t(width) * height, AudioMiner::kSavedPlotBytes))
        return false;
    if (!apply)
        return stream.Skip(uint64_t(width) * height * AudioMiner::kSavedPlotBytes);
    // The grid is made to cover the saved size before any row is restored into it; the rows then
    // pass through one reused buffer.
    AudioMiner::CoverIndex(width, height);
    std::vector<uint8_t> row(size_t(width) * AudioMiner::kSavedPlotBytes);
    for (uint32_t y = 0; y < height; ++y)
    {
        if (!stream.ReadExact(row.data(), row.size()))
            return false;
        AudioMiner::RestoreSavedPlotRow(y, row.data(), width);
    }
    return true;
}

bool ReadMusic(Serialization::InputStream& stream, bool apply)
{
    if (apply)
        return AudioMusic::LoadState(stream);
    uint32_t count = 0;
    return ReadU32(stream, count) && Fits(stream, count, kMusicEntryBytes) && stream.Skip(count * kMusicEntryBytes);
}

bool WriteTriggers(Serialization::OutputStream& stream)
{
    const GameSoundTriggers::SavedFields& saved = GameSoundTriggers::Saved();
    const uint8_t lens = saved.lensViewActive;
    const uint8_t view = saved.viewGroup;
    return stream.WriteU32(kTriggerBlockVersion) && stream.WriteBytes(&lens, 1) &&
           stream.WriteU32(static_cast<uint32_t>(saved.lensLayerMask)) &&
           stream.WriteU32(static_cast<uint32_t>(saved.lensLayerMask >> 32)) && stream.WriteBytes(&view, 1) &&
           stream.WriteU32(saved.keyboardLightCounter);
}

// The block has its own version, separate from the section's. Versions 1 and 2 are stepped over
// without restoring anything. An unknown version leaves its body unread, which works because this
// block is the last one in the section.
bool ReadTriggers(Serialization::InputStream& stream, bool apply)
{
    uint32_t version = 0;
    if (!ReadU32(stream, version))
        return false;
    switch (version)
    {
    case 1:
    {
        uint32_t ignored = 0;
        return ReadU32(stream, ignored);
    }
    case 2:
    {
        uint32_t pairs = 0;
        return ReadU32(stream, pairs) && Fits(stream, pairs, kOldTriggerPairBytes) &&
               stream.Skip(pairs * kOldTriggerPairBytes);
    }
    case kTriggerBlockVersion:
    {
        // Read into a local first, so a block that ends early leaves the live fields unchanged.
        GameSoundTriggers::SavedFields read;
        if (!stream.ReadExact(&read.lensViewActive, 1) || !ReadU64(stream, read.lensLayerMask) ||
            !stream.ReadExact(&read.viewGroup, 1) || !ReadU32(stream, read.keyboardLightCounter))
            return false;
        if (apply)
            GameSoundTriggers::Saved() = read;
        return true;
    }
    default:
        // A version this program does not know: its body cannot be told apart, so none is read.
        return true;
    }
}
} // namespace

bool Write(Serialization::OutputStream& stream)
{
    return WritePlots(stream) && AudioMusic::SaveState(stream) && WriteTriggers(stream);
}

bool Read(Serialization::InputStream& stream, uint32_t version, bool apply)
{
    return ReadPlots(stream, apply) && ReadMusic(stream, apply) && (version < 2 || ReadTriggers(stream, apply));
}
} // namespace AudioSaveSection
