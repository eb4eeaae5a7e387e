#pragma once
// The strategic view's entry points the game view, the minimap and the scripts call. The view
// is a set of run-long objects (run state with grid and sprites, the draw builders, the
// strategic fog of war, the art listeners, the reference image) behind these free functions.
// Set-up and the art registration run on the start-up job, everything else on the main thread.
#include "Types/Math/ZhqVector.h"

#include <cstdint>

struct RenderView;
struct WorldViewCreateInfo;
class ArtDefManager;
class FOWSystem;
class PlotVisibilityMap;

namespace StrategicView
{
struct StrategicViewReferenceMap;
struct StrategicViewRenderContext;
class StrategicViewState;
class IStrategicViewMapSource;
class IStrategicViewParkSource;
class IStrategicViewEventGame;
} // namespace StrategicView

// What the game view's set-up hands over: its "AvailableViews" setting (0 strategic only, 1 3D
// only, 2 both), and the fog-of-war look and visibility map the strategic fog draws from.
struct StrategicViewSetup
{
    int32_t availableViews = 2;
};
struct StrategicViewSetupPointers
{
    FOWSystem* fog = nullptr;
    const PlotVisibilityMap* fogMap = nullptr;
};

// Always true. "AvailableViews" 1 switches the view off: nothing is set up, and every entry
// point but the reference-map ones does nothing until the next set-up.
bool StrategicView_Init(uint32_t thread, const StrategicViewSetup& setup, const StrategicViewSetupPointers& pointers);
// Forgets the fog-of-war look when it is the one set-up handed over (its owner goes away):
// the strategic fog draws nothing until a set-up hands a look over again.
void StrategicView_DetachFog(const FOWSystem* look);
// The eight art consumers, then the hot-reload listeners; nothing while switched off.
void StrategicView_RegisterArtDefConsumers(ArtDefManager& manager);
// The game's map as a load reads it, and what the game's events ask of the game; the game view
// fills them at start-up. Null: nothing read (the events ask nothing).
void StrategicView_SetMapSources(StrategicView::IStrategicViewMapSource* map,
                                 StrategicView::IStrategicViewParkSource* parks,
                                 StrategicView::IStrategicViewEventGame* game = nullptr);
// Fills the view from the map and hands the game's events their target (run state, map, art,
// the map's world-to-hex rows, the game). False for a refused map size (nothing drawn, no
// event target) and for a plot whose terrain has no strategic art (the plots before it drawn,
// no blends, listeners unbound, no fog; the events still edit the grid). True while switched off.
bool StrategicView_Load(uint32_t thread, const WorldViewCreateInfo& record);
// Once a frame: what the grid's dirty cells ask for is rebuilt. modeBit: bit 0 of the render
// view's flags.
void StrategicView_Update(uint32_t modeBit);
// The per-frame constants of a render context, before it is rendered. tilingB is the caller's.
void StrategicView_RefreshRenderContext(StrategicView::StrategicViewRenderContext& context, const RenderView& view,
                                        const ZhqVector4& tilingB);
// Records the fog, terrain rows, water, clutter, routes, sprites and overlay into the context,
// and the reference image in the game view's context (mode 0) only.
void StrategicView_Render(uint32_t thread, const RenderView& view, StrategicView::StrategicViewRenderContext& context);
// The same passes into the minimap's context (its mode leaves the reference image out), as the
// minimap's painter of the flat map's picture; not counted among the game's frames.
void StrategicView_RenderMinimap(StrategicView::StrategicViewRenderContext& context, const RenderView& view);
// Destroys a render context; what its streams submitted to the frame still open is taken
// out of the frame first, so the frame's end reads no stream that is gone. Main thread.
void StrategicView_DestroyRenderContext(StrategicView::StrategicViewRenderContext& context);
// The properties art's terrain tiling (1 / T, 0, 0, -1 / T) into out; returns out.
ZhqVector4* StrategicView_GetTerrainTiling(ZhqVector4* out);
// Game end: the events' target, colour tables, listener bindings and sprites dropped, map size 0.
void StrategicView_ReleaseGame();
// Program end: the builders, the reference image and the fog released.
void StrategicView_Shutdown();

// The run's state (grid, sprites, map size), for the minimap and the event handlers.
StrategicView::StrategicViewState& StrategicView_GetState();
bool StrategicView_IsDisabled();
// Tests follow the order of the entry points: each calls the observer with its short name
// ("Init", "Load", "Update", "Render", ...) when one is set.
void StrategicView_SetCallObserver(void (*observer)(const char* entry));

// The run's reference-map object.
StrategicView::StrategicViewReferenceMap& StrategicView_GetReferenceMap();
// The map's world rectangle (x0, y0, x1, y1) a newly set image is stretched over; a load sets it.
void StrategicView_SetReferenceMapBounds(const float bounds[4]);
// Releases the image; alpha and rectangle stay.
void StrategicView_ReferenceMapClear();
float StrategicView_ReferenceMapGetAlpha();
// Stored as given (not clamped).
void StrategicView_ReferenceMapSetAlpha(float alpha);
// Loads the PNG; on success the rectangle becomes the map's world rectangle. A failed load keeps
// the previous image, rectangle and alpha.
bool StrategicView_ReferenceMapSet(const char16_t* path);
