#pragma once
// The rules every world-view event handler shares: plot keys and the x wrap, visibility
// codes, reveal timing, building classification, state codes, the wonder progress remap,
// the named world-event effects, and reading fields out of raw event records.
#include <cstddef>
#include <cstdint>
#include <cstring>

#include "Graphics/WorldView/Map/PlotKeyStack.h"
#include "Graphics/WorldView/Map/WorldViewNames.h"

namespace WorldViewEvents
{
inline int32_t PlotKeyX(uint64_t key)
{
    return PlotKeyCoord(key).x;
}
inline int32_t PlotKeyY(uint64_t key)
{
    return PlotKeyCoord(key).y;
}

// The x that indexes a per-plot grid: on a wrapping map 16 x width is added while it is
// negative, then it is taken modulo the width; otherwise it is left as it is.
int32_t WrapPlotX(int32_t x, int32_t width, bool wraps);

// 1 revealed, 2 visible, anything else hidden (0).
constexpr uint32_t VisibilityCode(int32_t visibility)
{
    return visibility == 1 || visibility == 2 ? static_cast<uint32_t>(visibility) : 0u;
}

struct RevealTiming
{
    float fade;
    float delay;
};
// A revealer with x or y below this is none.
constexpr int32_t kNoRevealer = -9998;
// Plots near the revealer appear first, one fade per ring; hidden plots leave from the rim.
RevealTiming RevealTimingFor(int32_t revealerX, int32_t revealerY, int32_t distance, uint32_t code, int32_t radius,
                             bool quickMovement);
// The same with the map's distance and the user's quick-movement option from the host.
RevealTiming ComputeRevealTiming(int32_t plotX, int32_t plotY, int32_t revealerX, int32_t revealerY, uint32_t code,
                                 int32_t radius);

// Wonder: 4 pillaged, 2 under 100 %, else 1. District, wall and landmark building: 4, 8, 1.
constexpr uint32_t WonderStateCode(bool pillaged, bool underConstruction)
{
    return pillaged ? 4u : (underConstruction ? 2u : 1u);
}
constexpr uint32_t BuildingStateCode(bool pillaged, bool underConstruction)
{
    return pillaged ? 4u : (underConstruction ? 8u : 1u);
}

// A percent below 100 maps into the wonder's build range [low, high] (values above 100 or
// negative count as 100); a range that runs backwards leaves it unchanged.
int32_t RemapWonderProgress(int32_t percent, int32_t low, int32_t high);

enum class BuildingClass : uint8_t
{
    kWonder,
    kWall,
    kLandmark,
};
// By the building's name hash: wonder-movie art first, then the dynamic (wall) buildings.
BuildingClass ClassifyBuilding(uint32_t buildingHash);

// Effects and fences the handlers name.
using namespace WorldViewNames::WorldView;

// A field of a record that has no named struct, at its byte offset.
template <typename T> T Field(const void* record, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

// A plot key from the record's x and y at that offset.
inline uint64_t PlotKeyAt(const void* record, size_t offset)
{
    return MakePlotKey(Field<int32_t>(record, offset), Field<int32_t>(record, offset + 4));
}

// Where a visibility record keeps its code, its revealer's x and y and the radius.
struct VisibilityFields
{
    size_t code, revealerX, revealerY, radius;
};
// The reveal timing of the plot from the record's revealer and radius.
RevealTiming RecordRevealTiming(const void* record, uint64_t plotKey, uint32_t code, const VisibilityFields& at);

// The world position of a plot: the stored plot-to-world rows, z from the terrain heights
// (0 without them).
void PlotWorldPosition(int32_t x, int32_t y, float out[3]);

// A count inside a record capped at what the record holds; the first cut of each handler
// (by name) is logged once per run.
uint32_t CapRecordCount(const char* handler, int64_t count, uint32_t capacity);
} // namespace WorldViewEvents
