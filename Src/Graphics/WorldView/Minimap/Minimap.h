#pragma once
// The minimap: the flat map drawn once from straight above into a cached texture (again only
// after something on the map changed), copied every frame into the render target a UI image
// shows, with a dot per visible city in its owner's colour, the ground outline the main camera
// sees and a flashing dot on the selection. Module state, no class. Set-up and art
// registration run on the start-up job before any game exists; the rest on the main thread.
#include "Types/Math/ZhqMatrixRow.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>

struct RenderView;
struct WorldGrid;
class ArtDefManager;

namespace AssetObjects
{
class ArtDefSet;
}
namespace KilnUI
{
class ImageControl;
}
namespace Texture
{
struct ImageDesc;
}
namespace StrategicView
{
struct StrategicViewRenderContext;
}

// The game view's view-mode option that builds neither the strategic view nor the minimap.
inline constexpr int32_t kMinimapOptionOff = 1;

// What the game view hands the minimap every frame: the map (plot positions, wrap, world
// bounds) and its two map transforms, whose first translation and second mapping shape the
// selection's blip quad.
struct MinimapGameView
{
    const WorldGrid* grid = nullptr;
    ZhqMatrixRow mapTransforms[2] = {ZhqMatrixRow::Identity(), ZhqMatrixRow::Identity()};
};

// The minimap camera fitted to an area.
struct MinimapFrame
{
    float rect[4] = {}; // min x, min y, max x, max y
    float width = 0.0f;
    float height = 0.0f;
    ZhqMatrixRow camera = ZhqMatrixRow::Identity();
    ZhqMatrixRow projection = ZhqMatrixRow::Identity();
};

// Draws the whole flat map into the minimap's render context through its render view, whose
// target is the cached picture. The strategic view fills it at start-up; with none the
// picture is the cleared background.
using MinimapMapPainter = void (*)(StrategicView::StrategicViewRenderContext& context, const RenderView& view);
void Minimap_SetMapPainter(MinimapMapPainter painter);

// Game-view set-up: option kMinimapOptionOff turns the minimap off for the run (no textures,
// no drawing, no handlers); otherwise makes its stream, buffers, draw states and render
// context and subscribes its event handlers.
void Minimap_Setup(int32_t options);
// Camera set-up: the art consumer "Minimap".
void Minimap_RegisterArtConsumer(ArtDefManager& manager);
// The art consumer's configure step: the "Blip" and "Frustum" collections of "Minimap".
void Minimap_ConfigureArt(AssetObjects::ArtDefSet& set);
// World-view set-up: sizes and makes the textures from the map's world bounds, hands the
// target to the UI image and copies the blip colours (RGBA, count entries, at most 65 kept).
// False, with a log line and nothing made, for a map without width or height.
bool Minimap_CreateTextures(const WorldGrid& grid, const float (*colours)[4], uint32_t count);
// The world rectangle the minimap shows (min x, min y, max x, max y).
void Minimap_GetViewRect(float out[4]);
// Fits the minimap camera to area R at the texture's aspect over the map from A to B; also
// writes the view rectangle. False, out untouched, when the map has no width or height.
bool Minimap_BuildFrameData(MinimapFrame& out, const ZhqVector4& area, const ZhqVector2& mapMin,
                            const ZhqVector2& mapMax);
// Every game-view tick: the cached picture when the map changed, then the copy, the blips, the
// camera outline and the selection. view is the main camera's view of this frame.
void Minimap_Render(const RenderView& view, const MinimapGameView& gameView);
// Game end: the cached picture and the blips go.
void Minimap_ReleaseMapTexture();
// World-view release: everything goes and the handlers are removed.
void Minimap_Shutdown();

// What the minimap holds now: for the game's own checks and the tests.
struct MinimapStats
{
    bool setUp = false;
    bool disabled = false;
    bool hasMapPicture = false; // the cached picture's texture exists
    bool hasTarget = false;     // the render target the UI shows exists
    uint32_t textureHeight = 0; // the base height in texels (the width is 256)
    uint32_t blips = 0;
    uint32_t visibleBlips = 0;
    uint32_t mapRenders = 0;     // pictures of the map drawn since the start of the run
    uint32_t frames = 0;         // frames drawn since the start of the run
    uint32_t dirtyingEvents = 0; // events heard since the start of the run that changed the map
};
MinimapStats Minimap_GetStats();

// The UI image that shows the minimap (not owned; null clears).
void Minimap_SetImageControl(KilnUI::ImageControl* control);
KilnUI::ImageControl* Minimap_GetImageControl();

// Small textures made from images ("Minimap Thumbnail"), for save and map previews; 0 when
// the minimap is off or the renderer made none. Release ignores 0 and does nothing when off.
uint32_t Minimap_CreateThumbnailTexture(const Texture::ImageDesc& image);
void Minimap_ReleaseThumbnailTexture(uint32_t texture);
