/*
 * Keeps one byte of two flags per plot for each player and saves them as one checked record. A
 * player's vector stays empty until the first write to it, and a plot beyond its end reads as
 * never seen. One mutex guards the vectors and the local player, so the helpers differ in who
 * locks: PlotLocked expects the lock held, while Set and StateOf take it themselves.
 */
#include "SampleVisibility.h"

#include <algorithm>
#include <cstring>

#include "GameCore/GameContext.h"
#include "Platform/TextHash.h"
#include "SampleMapSize.h"
#include "SavedRecordHead.h"

namespace GameCoreSample
{
namespace
{
constexpr char kRecordMagic[8] = {'S', 'M', 'P', 'L', 'V', 'I', 'S', '1'};

struct RecordHead
{
    char magic[8];
    uint32_t plotCount; // per player
    uint32_t check;     // of the plot bytes of every player
};

bool IsPlayer(int32_t player)
{
    return player >= 0 && player < kPlayerCount;
}
} // namespace

void SampleVisibility::Reset(int32_t localPlayer)
{
    std::lock_guard<std::mutex> guard(m_Lock);
    m_iLocalPlayer = localPlayer;
    for (std::vector<uint8_t>& plots : m_Plots)
        plots.clear();
}

// The caller holds m_Lock and uses the pointer before letting it go, since a later resize or Reset
// would leave it dangling. Null means a player or plot out of range for the current map size.
uint8_t* SampleVisibility::PlotLocked(int32_t player, int32_t plotIndex)
{
    const int32_t count = GetSampleMapSize().PlotCount();
    if (!IsPlayer(player) || plotIndex < 0 || plotIndex >= count)
        return nullptr;
    std::vector<uint8_t>& plots = m_Plots[player];
    if (plots.size() < static_cast<size_t>(count))
        plots.resize(static_cast<size_t>(count), 0);
    return &plots[static_cast<size_t>(plotIndex)];
}

void SampleVisibility::Set(int32_t player, int32_t plotIndex, int32_t visibility)
{
    if (visibility < 0 || visibility > 2)
        return;
    std::lock_guard<std::mutex> guard(m_Lock);
    // The old revealed bit is kept and the visible bit is rebuilt. A plot at 3 (both flags) set to
    // 0 or 1 becomes 1; a plot at 0 set to 2 becomes 3, and set to 0 stays 0.
    if (uint8_t* plot = PlotLocked(player, plotIndex))
        *plot = static_cast<uint8_t>((*plot & kRevealed) | (visibility >= 1 ? kRevealed : 0) |
                                     (visibility == 2 ? kVisible : 0));
}

void SampleVisibility::Change(int32_t player, int32_t plotIndex, int32_t delta)
{
    // Only the sign counts, not the size. A negative delta sets 1 rather than 0, so the plot ends
    // up revealed even if it was not before.
    if (delta != 0)
        Set(player, plotIndex, delta > 0 ? 2 : 1);
}

uint8_t SampleVisibility::StateOf(int32_t player, int32_t plotIndex) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    // Tested against the vector's own size, not the map's, because reading must not allocate and
    // the vector may still be empty.
    if (!IsPlayer(player) || plotIndex < 0 || static_cast<size_t>(plotIndex) >= m_Plots[player].size())
        return 0;
    return m_Plots[player][static_cast<size_t>(plotIndex)];
}

bool SampleVisibility::IsRevealed(int32_t player, int32_t plotIndex) const
{
    return (StateOf(player, plotIndex) & kRevealed) != 0;
}

bool SampleVisibility::IsVisible(int32_t player, int32_t plotIndex) const
{
    return (StateOf(player, plotIndex) & kVisible) != 0;
}

void SampleVisibility::NoteLocal(void* visibility, int32_t x, int32_t y, int32_t value)
{
    auto* self = static_cast<SampleVisibility*>(visibility);
    const SampleMapSize size = GetSampleMapSize();
    if (!self || x < 0 || y < 0 || x >= size.width || y >= size.height)
        return;
    int32_t player;
    {
        // This lock ends before Set is called: Set takes the same mutex, which is not recursive,
        // and would deadlock.
        std::lock_guard<std::mutex> guard(self->m_Lock);
        player = self->m_iLocalPlayer;
    }
    self->Set(player, x + y * size.width, value);
}

bool SampleVisibility::WriteRecord(GameCore::IStateOutput* output) const
{
    std::lock_guard<std::mutex> guard(m_Lock);
    size_t count = 0;
    // The longest vector sets the block length for every player, and shorter ones are padded with
    // zeros (unseen). With sizes 0 and 100 the first player's bytes 0-99 stay zero and the
    // second's start at 100.
    for (const std::vector<uint8_t>& plots : m_Plots)
        count = std::max(count, plots.size());
    std::vector<uint8_t> bytes(count * kPlayerCount, 0);
    for (int32_t p = 0; p < kPlayerCount; ++p)
        if (!m_Plots[p].empty())
            std::memcpy(bytes.data() + count * static_cast<size_t>(p), m_Plots[p].data(), m_Plots[p].size());
    RecordHead head{};
    std::memcpy(head.magic, kRecordMagic, sizeof head.magic);
    head.plotCount = static_cast<uint32_t>(count);
    head.check = Platform::HashBytesFNV1aConstexpr(reinterpret_cast<const char*>(bytes.data()), bytes.size());
    return output && output->Write(&head, sizeof head) && (bytes.empty() || output->Write(bytes.data(), bytes.size()));
}

int32_t SampleVisibility::ReadRecord(GameCore::IStateInput* input)
{
    RecordHead head{};
    if (const int32_t read = SampleSaves::ReadRecordHead(input, head, kRecordMagic); read <= 0)
        return read;
    // Tested before the buffer is sized from it, so a damaged count cannot ask for a huge
    // allocation.
    if (head.plotCount > kMaxPlots)
        return -1;
    std::vector<uint8_t> bytes(static_cast<size_t>(head.plotCount) * kPlayerCount);
    if ((!bytes.empty() && input->Read(bytes.data(), bytes.size()) != bytes.size()) ||
        Platform::HashBytesFNV1aConstexpr(reinterpret_cast<const char*>(bytes.data()), bytes.size()) != head.check)
        return -1;
    // Only the values 0 to 3 are states; a byte of 4 or more refuses the whole record.
    for (uint8_t byte : bytes)
        if (byte & ~(kRevealed | kVisible))
            return -1;
    // Nothing is changed until every test has passed, so a refused record leaves the present state
    // as it was. The local player is not part of the record.
    std::lock_guard<std::mutex> guard(m_Lock);
    for (int32_t p = 0; p < kPlayerCount; ++p)
        m_Plots[p].assign(bytes.begin() + static_cast<ptrdiff_t>(head.plotCount) * p,
                          bytes.begin() + static_cast<ptrdiff_t>(head.plotCount) * (p + 1));
    return 1;
}
} // namespace GameCoreSample
