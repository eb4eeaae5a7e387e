#pragma once
// The lens records that carry lists of plots: hex lists (paths and areas) and clear records,
// split into runs of at most 64 per record.
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Events/Systems/SerialPayloads.h"

namespace App
{
using PlotKey = SerialEvent::HexEntry;

// One entry of a hex list: a name with two plots, or only a colour.
struct HexListEntry
{
    uint32_t nameHash;
    int32_t fromX, fromY, toX, toY;
    int32_t colour;
};
static_assert(sizeof(HexListEntry) == 24, "hex list entry layout");

// The payload of the path and area records.
struct HexListData
{
    static constexpr uint32_t kMaxRun = 64;
    uint32_t styleHash;
    uint8_t layer;
    uint8_t unused0[3];
    int32_t owner;
    uint8_t plotCount;
    uint8_t entryCount;
    uint8_t unused1[2];
    PlotKey plots[kMaxRun];
    HexListEntry entries[kMaxRun];
    int32_t colour; // -1 when none
};
static_assert(offsetof(HexListData, plots) == 16 && offsetof(HexListData, entries) == 528 &&
                  offsetof(HexListData, colour) == 2064 && sizeof(HexListData) == sizeof(SerialEvent::LensUpdateData),
              "hex list record layout");

namespace LensHexLists
{
struct HexList
{
    uint32_t eventId; // the path or the area record
    uint32_t styleHash;
    uint8_t layer;
    int32_t owner;
    int32_t colour;
};

// Posts the plots, then the entries, in records of at most 64 each. Stops at the first record
// that cannot be reserved and answers false; otherwise true with stored holding the plots and
// then the entries' from plots.
bool Post(const HexList& list, const PlotKey* plots, size_t plotCount, const HexListEntry* entries, size_t entryCount,
          std::vector<PlotKey>& stored);

// Posts the plots in clear records of at most 64 each (clear all 0). With keepOnFailure a
// record that cannot be reserved leaves its plots to the next record, and records stop after
// ceil(count / 64) tries; without it the run is dropped. Returns the records posted.
uint32_t PostClears(uint8_t layer, const PlotKey* plots, size_t count, bool keepOnFailure);
// One record that clears the whole layer.
bool PostClearAll(uint8_t layer);
} // namespace LensHexLists
} // namespace App
