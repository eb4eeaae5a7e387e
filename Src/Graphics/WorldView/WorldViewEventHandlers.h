#pragma once
// The world view's event handlers (one per row of WorldViewEventList.def, each taking the
// event's own payload record) and the operations they share across files. Internal to the
// world view and its tests.
#include "Events/EventSystem_GameCore.h"
#include "Events/Events_Base.h"
#include "Events/Systems/EventSystem_LocalMachine.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "KilnUI/Events/UIEventSystem.h"

#include <cstdint>

#define WORLDVIEW_LISTENER(order, system, event, handler) void handler(const event::Data* record);
#include "Graphics/WorldView/WorldViewEventList.def"
#undef WORLDVIEW_LISTENER

struct PlotLandmarkState;

// Wonder movies: start (stopping one that plays), stop with the camera and reveal posts, and
// restart at the same wonder.
void WorldView_StartWonderMovie(uint32_t worker, uint64_t city, uint64_t plotKey, uint32_t sequenceNumber);
void WorldView_RestartWonderMovie(uint32_t worker);
// The reveal that plays reached its end (it holds its last frame until its record is let go):
// said once, with "EndWonderReveal".
void WorldView_NoteWonderRevealEnd();

// Re-states the buildings of a city's district that the district affects.
void WorldView_RefreshDistrictBuildings(uint32_t worker, uint64_t city, uint64_t district, uint64_t plotKey,
                                        int32_t districtType);
// One building's state by its class: wonder, wall-type or ordinary landmark building.
void WorldView_SetBuildingState(uint32_t worker, uint64_t city, uint64_t plotKey, int32_t buildingType, bool pillaged,
                                bool underConstruction);
// Plays a named world-event effect at the plot when the local player sees it.
void WorldView_PlayPlotEventEffect(uint32_t worker, uint64_t plotKey, uint32_t effectHash);

// National parks: fences and the park's landmark plot; removal; the visibility of one plot.
void WorldView_BuildNationalParkFences(uint64_t* plotKeys, uint32_t count, int32_t owner);
void WorldView_RemoveNationalPark(const uint64_t* plotKeys, uint32_t count);
void WorldView_SetNationalParkPlotVisibility(uint64_t plotKey, uint32_t code, float blendStart, float blendLength);

// Clutter of one layer brought to the wanted art (remove the old, add the new).
void WorldView_SetPlotClutter(uint32_t wanted, uint64_t plotKey, int32_t layer, int32_t flag);
// Visibility 1 changes nothing; 2 shows the layer's clutter, anything else hides it.
void WorldView_UpdatePlotClutterVisibility(uint64_t plotKey, int32_t visibility, int32_t layer);

namespace WorldViewEvents
{
// The plot landmark record of a key (x wrapped on a wrapping map); null off the map.
PlotLandmarkState* LandmarkRecordOf(uint64_t plotKey);
// The key with its x wrapped into the map where the map wraps (per-plot grids use it).
uint64_t GridKey(uint64_t plotKey);
// Re-derives the plot and its neighbours; nothing off the map.
void RefreshPlotAndNeighbours(uint64_t plotKey);
// The feature-grid word of the plot (0 off the map).
uint32_t FeatureGridWord(uint64_t plotKey);
// The catalogue's type hash (0 when the type is out of range or there is no game).
uint32_t GameplayTypeHash(int32_t kind, int32_t index);

// How often each listener ran since the program started, by list order (1 to 78).
uint64_t GetListenerCalls(uint32_t order);
// The delegate the list subscribes at that order (empty outside 1 to 78).
Events::ListenerDelegate GetListener(uint32_t order);
} // namespace WorldViewEvents
