#pragma once
// The strategic view's event handlers (one per row of StrategicViewEventList.def, each taking
// its event's payload record), the lens operations they share and the rules every handler
// follows: plots outside the map are never written, counts are cut to what a record holds.
// Internal to the strategic view's events and their tests.
#include "Graphics/WorldView/StrategicView/Events/StrategicViewEvents.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Graphics/WorldView/StrategicView/Sprites/StrategicViewSpriteRecord.h"

#include <cstdint>
#include <cstring>

#define STRATEGICVIEW_LISTENER(order, system, event, handler) void handler(const event::Data* record);
#include "Graphics/WorldView/StrategicView/Events/StrategicViewEventList.def"
#undef STRATEGICVIEW_LISTENER

namespace StrategicView
{
class SpriteList;
class StrategicViewCellGrid;
struct StrategicViewSpriteDef;

// A field of a record at its byte offset.
template <typename T> T RecordField(const void* record, size_t offset)
{
    T value;
    std::memcpy(&value, static_cast<const uint8_t*>(record) + offset, sizeof value);
    return value;
}

struct EventPlot
{
    int32_t x = 0;
    int32_t y = 0;
};
inline EventPlot RecordPlot(const void* record, size_t offset)
{
    return {RecordField<int32_t>(record, offset), RecordField<int32_t>(record, offset + 4)};
}

// The target when the handlers have a loaded game to edit, else null.
const StrategicViewEventTarget* EventTargetForWrite();
// Inside the loaded map (x and y from 0 below the width and height). Every grid and list write
// goes through this: the grid wraps any coordinate into itself, so a plot from a script or the
// game outside the map would land on some other plot.
bool IsPlotOnMap(const StrategicViewEventTarget& target, int32_t x, int32_t y);
// A count from a record cut to the record's room (negative: 0); the first cut of each handler
// is logged once per run.
uint32_t CapEventCount(const char* handler, int64_t count, uint32_t capacity);

// A sprite record on the plot's centre, dirty, with the plot code as key.
SpriteRecord MakeEventSprite(const StrategicViewEventTarget& target, int32_t x, int32_t y, uint32_t layer,
                             uint32_t type, int32_t state, const StrategicViewSpriteDef& art);
// Whether list has a record of key whose sort key is sortKey.
bool HasSpriteWithSortKey(const SpriteList& list, uint64_t key, uint64_t sortKey);

// Component ids of cities and districts: the player's 16 bits and the id's 32, without the
// reference's class bits, so a district and its buildings name the district alike.
constexpr uint64_t ComponentKey(uint64_t reference)
{
    return reference & 0xFFFFFFFF0000FFFFull;
}

// ---- Lens operations (StrategicViewLensEvents.cpp).
inline constexpr uint32_t kLensLayerCount = 54;
inline constexpr uint32_t kYieldIconsLayer = 4;

void StrategicView_AddLensMarker(int32_t x, int32_t y, uint32_t spriteHash, uint32_t layer, uint32_t bits);
void StrategicView_AddLensEdgeMarker(int32_t x, int32_t y, uint32_t spriteHash, uint32_t layer, uint32_t direction,
                                     uint32_t offset);
void StrategicView_RemoveLensMarker(int32_t x, int32_t y, uint32_t layer);
void StrategicView_RemoveLensEdgeMarkers(int32_t x, int32_t y, uint32_t layer, uint32_t direction, uint32_t offset);
void StrategicView_SetLensEdgeMarkerState(int32_t x, int32_t y, uint32_t layer, int32_t state, uint32_t direction,
                                          uint32_t offset);
// The grid edge bit of the step between two neighbours; 0 when they are not neighbours.
uint32_t StrategicView_PathStepBit(int32_t fromX, int32_t fromY, int32_t toX, int32_t toY);
// Every plot of the highlight list back to (0, 0, 0, 0); the list emptied.
void StrategicView_ClearHighlights();
// The plot a world position names: the world-to-hex rows, both results rounded half away
// from zero, then axial to offset.
EventPlot StrategicView_WorldToPlot(const ZhqMatrixRow& worldToHex, float x, float y);

// A load clears the yield-icon layer flag; a game's release empties the highlight list.
void StrategicView_ResetLensState();
void StrategicView_ReleaseLensHighlights();
bool StrategicView_IsYieldIconLayerOn();
// The highlight list's plots and the selected plot, for tests.
uint32_t StrategicView_GetHighlightCount();
EventPlot StrategicView_GetSelectedPlot();
} // namespace StrategicView
