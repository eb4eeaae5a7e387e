#pragma once
// One corner of the strategic view's hex map, where three plots meet: the three plots' data
// side by side (slot 0 south-east, 1 south-west, 2 north of the corner), what is derived from
// them and the draw data the render builders copy straight into shader constants. The order
// of the draw data and the row-by-row matrices are part of the shaders' interface.
#include "Types/Math/ZhqVector.h"

#include <cstdint>

namespace StrategicView
{
struct BlendEntry;
struct BlendCornersEntry;
struct RouteEntry;
struct StrategicViewXLPEntry;

// A 4x4 weight matrix, row by row.
struct StrategicViewWeights
{
    float m[4][4] = {};
};

// Borders of one layer: matrices 0 to 2 carry the patterns of slots 0 to 2, matrix 3 those of
// the far corners; each goes with the texture of the same index.
struct StrategicViewLayerBlock
{
    int32_t m_anTexture[4] = {};
    StrategicViewWeights m_aWeights[4];
};

inline constexpr int32_t kCellTerrainPieces = 5;
inline constexpr int32_t kCellCliffPieces = 2;
inline constexpr int32_t kCellRoutePieces = 5;
inline constexpr int32_t kCellBridges = 3;
inline constexpr int32_t kCellBlendTextures = 7;
inline constexpr int32_t kCellLayerBlocks = 5;
inline constexpr int32_t kCellAreaLayers = 4;

// Terrain categories as the cell stores them; 3 and 4 count as water.
enum StrategicViewCellCategory : int32_t
{
    kCellCategoryNone = 0,
    kCellCategoryHills = 1,
    kCellCategoryMountains = 2,
    kCellCategoryCoast = 3,
    kCellCategoryOcean = 4,
    kCellCategoryUnset = 5,
};
inline bool StrategicView_IsWaterCategory(int32_t category)
{
    return category == kCellCategoryCoast || category == kCellCategoryOcean;
}

// Dirty bits, rebuilt by the grid's Update in this order.
enum StrategicViewCellDirty : uint32_t
{
    kDirtyPlotData = 0x01,
    kDirtyTerrainShape = 0x02,
    kDirtyCliffs = 0x04,
    kDirtyRoutes = 0x08,
    kDirtyBorders = 0x10,
    kDirtyAll = 0x1F,
};

// Layer bits: what the overlay builder draws. All but the mode copy are only ever set.
enum StrategicViewCellLayer : uint32_t
{
    kLayerMode = 0x001,
    kLayerOwnerBorder = 0x002,
    kLayerHighlight = 0x004,
    kLayerVisibility = 0x008,
    kLayerOwner = 0x010,
    kLayerArea0 = 0x020,
    kLayerArea1 = 0x040,
    kLayerArea2 = 0x080,
    kLayerArea3 = 0x100,
};

struct StrategicViewCell
{
    int32_t m_nOwner[3] = {-1, -1, -1};
    int32_t m_nVisibility[3] = {-1, -1, -1};
    int8_t m_nArea[kCellAreaLayers][3] = {{-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}, {-1, -1, -1}};
    // Red, green and blue raised to the power 0.45, alpha as given.
    ZhqVector4 m_vOwnerColor[3] = {};
    ZhqVector4 m_vOwnerColor2[3] = {};
    ZhqVector4 m_vHighlight[3] = {};
    float m_fRevealed[3] = {};
    int32_t m_bNotVisible[3] = {};
    uint32_t m_uDirty = 0;
    int32_t m_nTerrainCategory[3] = {kCellCategoryUnset, kCellCategoryUnset, kCellCategoryUnset};
    uint32_t m_uCliffs = 0; // cell edge mask
    uint32_t m_uRoutes[3] = {};
    uint32_t m_uRivers = 0; // cell edge mask
    uint32_t m_uLayers = 0;
    uint16_t m_uRiverShape = 0;
    uint16_t m_uWaterShape = 0;
    uint64_t m_uBorderCode = 0; // six layers of nine bits
    uint64_t m_uPlotSprites = 0;
    // Art references: elements of the loaded art, never owned.
    const BlendEntry* m_pTerrainBlend = nullptr;
    const BlendCornersEntry* m_pTerrainBlendCorners = nullptr;
    int32_t m_nTerrainType[3] = {};
    int32_t m_nTerrainEntry[3] = {};
    const StrategicViewXLPEntry* m_pVisibleSprite[3] = {};
    const StrategicViewXLPEntry* m_pRevealedSprite[3] = {};
    const RouteEntry* m_pRouteArt[3] = {};
    const RouteEntry* m_pBridgeArt = nullptr;
    const RouteEntry* m_pCliffArt[3] = {};

    // ---- Draw data.
    int32_t m_anPieceTexture[kCellTerrainPieces] = {};
    StrategicViewWeights m_aPieceWeights[kCellTerrainPieces];
    int32_t m_nPieceCount = 0;
    int32_t m_aCliffSide[kCellCliffPieces][3] = {};
    int32_t m_aCliffUse[kCellCliffPieces][3] = {};
    int32_t m_nCliffPieceCount = 0;
    // Per piece and slot: x flip, y flip, kind, 1; all zero where the slot has none.
    int32_t m_aRoutePiece[kCellRoutePieces][3][4] = {};
    int32_t m_nRoutePieceCount = 0;
    int32_t m_aBridgeSide[kCellBridges][3] = {};
    int32_t m_aBridgeUse[kCellBridges][3] = {};
    int32_t m_nBridgeCount = 0;
    int32_t m_anBlendTexture[kCellBlendTextures] = {};
    StrategicViewWeights m_aOwnerBorder[kCellBlendTextures];
    // 0 visibility, 1 to 4 the area layers 0 to 3.
    StrategicViewLayerBlock m_aLayer[kCellLayerBlocks];
};
} // namespace StrategicView
