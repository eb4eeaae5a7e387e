#pragma once
// Stand-in for the minimap, replaced by the map overlays: framing a world rectangle at the
// minimap's aspect ratio returns the rectangle itself unless a test set a framed width, and
// rendering only records the call in Platform::StandInTrace.
#include "Types/Math/ZhqVector.h"

struct WorldGrid;
struct WorldViewCreateInfo;
struct GraphicsOptions;
class ArtDefManager;

// Program lifetime.
void Minimap_Load(const GraphicsOptions* settings);
void Minimap_Unload();
// Registers "Minimap".
void Minimap_RegisterArtDefConsumers(ArtDefManager& manager);
// Once per game: the per-game targets.
void Minimap_Create(const WorldGrid& grid, const WorldViewCreateInfo& info);
void Minimap_Shutdown();

// (x0, y0, x1, y1) framed at the minimap's aspect ratio.
ZhqVector4 Minimap_BuildFrameData(const ZhqVector4& rectangle);
void Minimap_Render(const void* renderView, const WorldGrid& grid, const float parchmentTransform[4]);
// The look-at rectangle the minimap shows; the whole rectangle framed last.
ZhqVector4 Minimap_GetLookAtRectangle();

// Tests: framed rectangles become this wide (centred on the input); 0 or less turns it off.
void Minimap_SetFramedWidthForTests(float width);

// The image control the minimap is shown in (not owned; null clears).
void Minimap_SetImageControl(void* control);
void* Minimap_GetImageControl();
