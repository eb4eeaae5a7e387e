#pragma once
// The strategic view's per-frame draw builders over the cell grid: terrain rows, water and
// coasts, routes, clutter (cliffs and bridges) and the overlay. Each records into the render
// context and replays its buckets once per map copy; the terrain rows draw the visible window
// once, in the context's main stream. The constant blocks below are the shaders' interface.
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewHexMesh.h"
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGeometry.h"

#include <cstdint>

struct RenderView;

namespace StrategicView
{
class StrategicViewCellGrid;
struct StrategicViewCell;
struct StrategicViewRenderContext;

// Pass ids and programs.
inline constexpr uint16_t kPassOverlay = 78;
inline constexpr uint16_t kPassOverlayLate = 79;
inline constexpr uint16_t kPassRoutes = 81;
inline constexpr uint16_t kPassTerrain = 83;
inline constexpr uint16_t kPassWater = 84;
inline constexpr uint16_t kPassClutter = 76;
inline constexpr uint16_t kProgramClutter = 25;
// The clutter draw state's mode word (its u32 at byte 16, after the base vertex): the
// renderer's to read; translation does not, and the hexagon stays an indexed triangle list.
inline constexpr uint32_t kClutterStateMode = 4;
inline constexpr uint16_t kProgramOverlay = 27;
inline constexpr uint16_t kProgramRoutes = 29;
inline constexpr uint16_t kProgramTerrain = 31;
inline constexpr uint16_t kProgramWater = 32;
inline constexpr uint16_t kMissingTexture = 2;

inline constexpr uint32_t kTerrainBatch = 64;
inline constexpr uint32_t kWaterBatch = 8;

// Texture values carry the handle in the low and the array slice in the high 16 bits.
constexpr uint16_t TextureHandleOf(uint32_t value)
{
    return static_cast<uint16_t>(value & 0xFFFFu);
}
constexpr uint32_t TextureSliceOf(uint32_t value)
{
    return value >> 16;
}
// Texture 0 of the cell's terrain blend; 2 when it has none.
uint32_t StrategicView_BlendTexture(const StrategicViewCell& cell);
// Whether a cell has both blend references and some revealed weight.
bool StrategicView_IsDrawnCell(const StrategicViewCell& cell);

struct StrategicViewTerrainConstants
{
    float uvTransform[16];
    float cubeToWorld[16];
    float centre[kTerrainBatch][4];
    float weights[kTerrainBatch][4]; // the fourth holds the instance index as an int32
    uint32_t slices[kTerrainBatch][4];
};
static_assert(sizeof(StrategicViewTerrainConstants) == 3200);

struct StrategicViewWaterConstants
{
    float world[kWaterBatch][16];
    float pieceWeights[5][kWaterBatch][16];
    float revealed[kWaterBatch][4];
    uint32_t bankColour[kWaterBatch][4];
    uint32_t waterColour[kWaterBatch][4];
    uint32_t pieceSlices[kWaterBatch][4];
    uint32_t lastSlices[kWaterBatch][4]; // piece 4, then the blend texture
};
static_assert(sizeof(StrategicViewWaterConstants) == 3712);

struct StrategicViewRouteConstants
{
    float world[16];
    float uvTransform[16];
    float revealed[4];
    int32_t piece[3][4];
    uint32_t blendSlice;
    uint32_t unused[3];
};
static_assert(sizeof(StrategicViewRouteConstants) == 208);

struct StrategicViewClutterConstants
{
    float world[16];
    float uvTransform[16];
    float revealed[4];
    float notVisible[4];
    int32_t side[3];
    uint32_t unused0;
    int32_t use[3];
    uint32_t blendSlice; // the upper 16 bits of the blend texture
};
static_assert(sizeof(StrategicViewClutterConstants) == 192);

struct StrategicViewOverlayConstants
{
    float world[16];
    float uvTransform[16];
    float weights[7][16];
    float colours[3][4];
    float colours2[3][4];
    float revealed[3];
    uint32_t slices[9];
};
static_assert(sizeof(StrategicViewOverlayConstants) == 720);

// A builder's program instances, one over each context's view block (the game view's and the
// minimap's), made with the first draw into the context. An instance holds its first set (the
// builder's own block, else the view block) and the view block as its second, which the
// programs read as the world's do; it takes its own reference to each, as the blocks stay
// their owners'.
struct StrategicViewProgramInstances
{
    struct ViewInstance
    {
        uint16_t viewConstants = 0;
        uint16_t instance = 0;
    };
    ViewInstance m_aMade[2];

    // 0 when there is no view block or no instance could be made.
    uint16_t For(uint16_t viewConstants, uint16_t ownConstants, uint16_t program);
    void Release();
};

struct StrategicViewTerrain
{
    uint32_t m_hIndexBuffer = 0;
    uint16_t m_hResourceSet = 0;
    StrategicViewProgramInstances m_Instances;
    ZhqMatrixRow m_UVTransform = ZhqMatrixRow::Identity();
    ZhqMatrixRow m_CubeToWorld = ZhqMatrixRow::Identity();
    uint32_t m_uLastDrawnCells = 0;

    bool Create(uint32_t worker);
    // The window's cells (ends exclusive) sorted by texture set and drawn 64 to a draw in one
    // command set on the context's main stream, submitted; the number of draws.
    uint32_t Render(const StrategicViewCellGrid& grid, const StrategicViewCellRect& window, uint16_t renderTarget,
                    StrategicViewRenderContext& context, bool wrap);
    void Destroy();
    uint16_t InstanceFor(uint16_t viewConstants);
};

struct StrategicViewWater
{
    StrategicViewHexMesh m_Mesh;
    uint16_t m_hConstants = 0;
    // The program's instances over the colours (m_hConstants) and each context's view block.
    StrategicViewProgramInstances m_Instances;
    // Bank visible, bank revealed, water visible, water revealed.
    ZhqVector4 m_aColors[4] = {};

    bool Create(uint32_t worker);
    uint32_t Render(const StrategicViewCellGrid& grid, const RenderView& view, StrategicViewRenderContext& context,
                    bool wrap);
    void Destroy();
};

struct StrategicViewRoutes
{
    StrategicViewHexMesh m_Mesh;
    // The program's instances over each context's view block, which the device's routes read.
    StrategicViewProgramInstances m_Instances;

    bool Create(uint32_t worker);
    uint32_t Render(const StrategicViewCellGrid& grid, const RenderView& view, StrategicViewRenderContext& context,
                    bool wrap);
    void Destroy()
    {
        m_Instances.Release();
        m_Mesh.Destroy();
    }
};

struct StrategicViewClutter
{
    StrategicViewHexMesh m_Mesh;
    // The program's instances over each context's view block, which the device's clutter reads.
    StrategicViewProgramInstances m_Instances;

    bool Create(uint32_t worker);
    // The number of cliff pieces and bridges found, drawn or not.
    uint32_t Build(const StrategicViewCellGrid& grid, const RenderView& view, StrategicViewRenderContext& context,
                   bool wrap);
    void Destroy()
    {
        m_Instances.Release();
        m_Mesh.Destroy();
    }
};

enum StrategicViewOverlayColour : uint32_t
{
    kColourHexGrid = 0,
    kColourFogLine = 1,
    kColourMovementRange = 2,
    kColourAttackRange = 3,
    kColourNationalPark = 4,
    kColourGreatPeople = 5,
};

struct StrategicViewOverlay
{
    StrategicViewHexMesh m_Mesh;
    // The program's instances over each context's view block, which the device's overlay reads.
    StrategicViewProgramInstances m_Instances;
    ZhqVector4 m_aColors[6] = {};

    bool Create(uint32_t worker);
    // Flips every visited cell's border dirty bit, so the grid's next update rebuilds its
    // border and layer data.
    uint32_t Render(StrategicViewCellGrid& grid, const RenderView& view, StrategicViewRenderContext& context,
                    bool wrap);
    void Destroy()
    {
        m_Instances.Release();
        m_Mesh.Destroy();
    }
};
} // namespace StrategicView
