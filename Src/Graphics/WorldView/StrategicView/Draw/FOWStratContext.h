#pragma once
// The strategic view's fog of war: never-seen plots under full-fog parchment hexagons, with the
// look's decorations, map borders and compass lines over them. No mask, no coasts, no waves and
// no fade: the hexagons follow the visibility bits directly. It shares the world view's look and
// visibility map and reuses its sprite field and compass lines in their strategic variants.
#include "Graphics/Common/ProgramHandleSet.h"
#include "Graphics/WorldView/FogOfWar/FOWCompassLines.h"
#include "Graphics/WorldView/FogOfWar/FOWSpriteField.h"
#include "Graphics/WorldView/FogOfWar/FOWSystem.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewBuilders.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewRenderContext.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

inline constexpr uint16_t kFOWBackgroundProgram = 26;
inline constexpr uint16_t kFOWBackgroundPass = 85;
// The decorations and compass lines: blended over the parchment and the map.
inline constexpr uint16_t kFOWDecorationPass = 86;
inline constexpr uint32_t kFOWBackgroundVertexFormat = 26;

// Position, twice the corner's cube coordinates and 1, colour (both as half floats).
struct FOWBackgroundVertex
{
    float x, y;
    uint16_t corner[4];
    uint16_t colour[4];
};
static_assert(sizeof(FOWBackgroundVertex) == 24);

// The strategic view's map geometry.
struct FOWStratGeometry
{
    ZhqMatrixRow hexToWorld = ZhqMatrixRow::Identity();
    ZhqMatrixRow worldToHex = ZhqMatrixRow::Identity();
    float rect[4] = {}; // x0, y0, x1, y1
    int32_t width = 0, height = 0;
    bool wraps = false;
    float hexWidth = 0.0f;
};

// The six vertices of plot (x, y)'s parchment hexagon, `size` times a hex's size (twice: it
// reaches under the revealed plots beside it); squeezed onto the map's rectangle in y always, in
// x unless the view wraps.
void FOWStrat_BackgroundHex(const FOWStratGeometry& geometry, int32_t x, int32_t y, bool viewWraps,
                            FOWBackgroundVertex out[6], float size = 2.0f);

// What one frame of the strategic view hands the fog.
struct FOWStratView
{
    uint16_t colourTarget = 0;
    float clearColour[4] = {};
    bool wraps = false;
    uint32_t copyCount = 1;
    const float (*copyOffsets)[2] = nullptr;     // per copy
    const uint16_t* copyViewConstants = nullptr; // per copy
    float view[4] = {};                          // visible world rectangle
    // The decorations' vertices are written here; 0: the fog's own buffer.
    uint32_t spriteVertexBuffer = 0;
};

class FOWStratContext
{
public:
    // The look must be loaded. False when the sprite field or the decorations' vertex buffer
    // cannot be made.
    bool Load(FOWSystem& look);
    // Once per map: places the decorations and borders and builds the compass lines.
    bool Create(const PlotVisibilityMap* map, const FOWStratGeometry& geometry);
    // After an art reload; nothing before Create.
    void Rebuild();
    // Records the background, the sprites and the compass lines on the context's overlay
    // stream; the number of background hexagons.
    uint32_t Render(const FOWStratView& view, StrategicView::StrategicViewRenderContext& context);
    static void Submit(StrategicView::StrategicViewRenderContext& context);
    void Shutdown();

    const FOWSpriteField& GetSprites() const { return m_Sprites; }
    const FOWCompassLines& GetCompassLines() const { return m_CompassLines; }
    uint32_t GetSpriteSeed() const { return m_uSeed; }
    uint32_t GetSpriteVertexBuffer() const { return m_SpriteVertices; }

private:
    void PlaceSprites();
    uint32_t RenderBackground(const FOWStratView& view, StrategicView::StrategicViewRenderContext& context);

    FOWSystem* m_pLook = nullptr;
    FOWSpriteField m_Sprites;
    FOWCompassLines m_CompassLines;
    Graphics::ProgramHandleSet m_BackgroundProgram;
    // A frame's decorations, four vertices each, when the view names no buffer of its own.
    uint32_t m_SpriteVertices = 0;
    // The background's program over each map copy's view block (the game view's and the
    // minimap's), which the device's path places the hexagons by.
    StrategicView::StrategicViewProgramInstances m_BackgroundInstances[StrategicView::kMaxMapCopies];
    // The decorations' and compass lines' program over each map copy's view block, which the
    // device's path places their corners by.
    StrategicView::StrategicViewProgramInstances m_DecorationInstances[StrategicView::kMaxMapCopies];
    const PlotVisibilityMap* m_pMap = nullptr;
    FOWStratGeometry m_Geometry;
    float m_fWorldWidth = 0.0f;
    uint32_t m_uSeed = 0;
};
