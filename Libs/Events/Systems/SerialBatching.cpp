/*
 * Splits hex lists into runs of fixed-size Serial records. Both PostHexHighlight forms share one
 * batching loop and differ only in the callback that fills a record, from an array or from a
 * reader. After the highlight records the loop posts an event that turns the lens layer on or off.
 * PostLensClearHexes does its own splitting and posts no layer event.
 */
#include "Events/Systems/SerialBatching.h"

#include "Events/Systems/EventSystem_Serial.h"
#include "Platform/TextHash.h"

namespace Events
{

namespace
{

struct Highlight
{
    uint32_t m_uMode;
    // Hashed for each operation; the records carry the hash, not this text.
    const char* m_pName;
    uint8_t m_uLayer;
};

constexpr Highlight kHighlights[] = {
    {kPlacementHighlightMode, "PlacementHexHighlight", 52},
    {kMovementHighlightMode, "MovementHexHighlight", 53},
    {kAttackHighlightMode, "AttackHexHighlight", 51},
};

// Fills the members that are the same in each record of a highlight; the caller still has to set
// m_uCount and the hexes. The reservation may come back empty and must be tested before use.
Reservation<SerialEvent::HexHighlightData> StartHighlight(uint32_t nameHash, uint8_t layer)
{
    auto record = Queue<SerialEvent::HexHighlightChanged>();
    if (record)
    {
        record->m_uNameHash = nameHash;
        record->m_uLayer = layer;
    }
    return record;
}

// If no record can be reserved, the layer event is left out, and the counts returned to callers do
// not show it.
template <typename E> void PostLayer(uint8_t layer)
{
    if (auto record = Queue<E>())
        record->m_uLayer = layer;
}

} // namespace

namespace
{
// The record's hexes of plot indices (index = y * width + x, taken as unsigned).
inline void SplitPlot(int32_t plot, uint32_t width, SerialEvent::HexEntry& hex)
{
    // With width 80, plot 165 gives x 5 and y 2. A plot of -1 becomes 4294967295 and still yields
    // coordinates. The width must not be 0, which PostHighlightRecords ensures by refusing map
    // widths below 1.
    const uint32_t index = static_cast<uint32_t>(plot);
    hex.m_iX = static_cast<int32_t>(index % width);
    hex.m_iY = static_cast<int32_t>(index / width);
}

// The records of one highlight; fill(hexes, first, room, width) writes the hexes of list
// positions first.. (at most room) into the record and returns how many it wrote.
template <typename Fill>
uint32_t PostHighlightRecords(uint32_t modeHash, bool show, uint32_t count, int32_t mapWidth, bool hasPlots,
                              Fill&& fill)
{
    const Highlight* highlight = nullptr;
    for (const Highlight& candidate : kHighlights)
    {
        if (candidate.m_uMode == modeHash)
            highlight = &candidate;
    }
    if (!highlight || mapWidth < 1)
        return 0;
    const uint32_t nameHash = Platform::HashString(highlight->m_pName);

    auto record = StartHighlight(nameHash, highlight->m_uLayer);
    if (!record)
        return 0;
    uint32_t posted = 1;
    if (!show || !hasPlots || count == 0)
    {
        record->m_uCount = 0;
        record.Commit();
        PostLayer<SerialEvent::LensLayerOff>(highlight->m_uLayer);
        return posted;
    }
    // The coordinates are stored whole, so maps wider or taller than 256 plots highlight the
    // plots they name.
    const uint32_t width = static_cast<uint32_t>(mapWidth);
    constexpr uint32_t kRoom = SerialEvent::HexHighlightData::kMaxHexes;
    // A record is already reserved on entry, and another is reserved only once the list is known
    // to go on. A count of 600 gives rooms of 255, 255 and 90, so three records.
    for (uint32_t first = 0;;)
    {
        const uint32_t room = count - first < kRoom ? count - first : kRoom;
        const uint32_t written = fill(record->m_aHexes, first, room, width);
        record->m_uCount = uint8_t(written);
        first += written;
        // A short fill ends the list. If a reader announced 300 plots but returns 0 for the second
        // batch, that second record is still committed and counted, with m_uCount 0.
        if (first >= count || written < room)
            break;
        record = StartHighlight(nameHash, highlight->m_uLayer);
        // Leaving here also skips LensLayerOn; the result counts just the records reserved before.
        if (!record)
            return posted;
        ++posted;
    }
    // Commits explicitly because record is still in scope here, so the last hexes go in ahead of
    // the layer event.
    record.Commit();
    PostLayer<SerialEvent::LensLayerOn>(highlight->m_uLayer);
    return posted;
}
} // namespace

uint32_t PostHexHighlight(uint32_t modeHash, bool show, const int32_t* plots, uint32_t count, int32_t mapWidth)
{
    return PostHighlightRecords(modeHash, show, count, mapWidth, plots != nullptr,
                                [plots](SerialEvent::HexEntry* hexes, uint32_t first, uint32_t room, uint32_t width) {
                                    for (uint32_t i = 0; i < room; ++i)
                                        SplitPlot(plots[first + i], width, hexes[i]);
                                    // The array form fills the whole room each time, so it ends at
                                    // count or at a failed reservation.
                                    return room;
                                });
}

uint32_t PostHexHighlight(uint32_t modeHash, bool show, uint32_t count, int32_t mapWidth, PlotBatchReader read,
                          void* context)
{
    return PostHighlightRecords(
        modeHash, show, count, mapWidth, read != nullptr,
        [read, context](SerialEvent::HexEntry* hexes, uint32_t first, uint32_t room, uint32_t width) {
            // One record's worth on the stack, split into the record.
            int32_t batch[SerialEvent::HexHighlightData::kMaxHexes];
            const uint32_t written = read(context, first, room, batch);
            // A reader that reports more than room is cut back to room, which keeps the split loop
            // within batch and the record's hexes.
            const uint32_t kept = written < room ? written : room;
            for (uint32_t i = 0; i < kept; ++i)
                SplitPlot(batch[i], width, hexes[i]);
            return kept;
        });
}

uint32_t PostLensClearHexes(uint8_t layer, const SerialEvent::HexEntry* hexes, uint32_t count)
{
    if (!hexes)
        return 0;
    constexpr uint32_t kBatch = SerialEvent::LensClearData::kMaxHexes;
    uint32_t posted = 0;
    for (uint32_t first = 0; first < count; first += kBatch)
    {
        auto record = Queue<SerialEvent::LensClear>();
        // Moves on to the next 64 hexes; those of the failed record are not retried.
        if (!record)
            continue;
        // The last record takes the remainder: 130 hexes give shares of 64, 64 and 2.
        const uint32_t share = count - first < kBatch ? count - first : kBatch;
        record->m_uLayer = layer;
        record->m_uCount = uint8_t(share);
        for (uint32_t i = 0; i < share; ++i)
            record->m_aHexes[i] = hexes[first + i];
        record->m_bWholeLayer = 0;
        ++posted;
    }
    return posted;
}

} // namespace Events
