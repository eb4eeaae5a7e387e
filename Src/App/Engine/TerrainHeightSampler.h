#pragma once
// Ground height at a world position for things the world view places on the terrain. The
// heights are a regular grid over a world rectangle, stored in 32 x 32 tiles so nearby
// samples share a 4 KiB tile; the terrain writes them into the tiles directly. An optional
// PlotMask lowers the answer towards a base level round marked plots.
#include "Types/Math/ZhqVector.h"

#include <cstdint>

namespace Engine
{
class PlotMask;

class HeightGrid
{
public:
    static constexpr uint32_t kTileSize = 32;
    static constexpr uint32_t kTileSamples = kTileSize * kTileSize;
    // Larger grids (1 GiB of heights) are refused.
    static constexpr uint64_t kMaxSamples = uint64_t{1} << 28;

    HeightGrid() = default;
    ~HeightGrid();
    HeightGrid(const HeightGrid&) = delete;
    HeightGrid& operator=(const HeightGrid&) = delete;

    // Tiles cover the size rounded up to whole tiles; padding samples stay 0. Refuses a zero
    // size and a rectangle without area (or with NaN bounds).
    bool Initialize(uint32_t width, uint32_t height, float minX, float minY, float maxX, float maxY);
    void Release();

    // Clamped to the grid's edge.
    float GetSample(int32_t x, int32_t y) const;
    // Bilinear; positions beyond the rectangle take the edge's heights, NaN the minimum's.
    float Sample(float x, float y) const;

    uint32_t GetWidth() const { return m_uWidth; }
    uint32_t GetHeight() const { return m_uHeight; }
    uint32_t GetTilesPerRow() const { return m_uTilesPerRow; }
    uint32_t GetTileRows() const { return m_uTileRows; }
    // Tile (row * tiles per row + column): kTileSamples heights, row-major; null out of range.
    float* GetTile(uint32_t index);
    const float* GetTile(uint32_t index) const;
    // Writes one height; outside the grid does nothing.
    void SetSample(uint32_t x, uint32_t y, float height);

private:
    friend class TerrainHeightSampler;

    float* m_pTiles = nullptr;
    uint32_t m_uWidth = 0;
    uint32_t m_uHeight = 0;
    uint32_t m_uTilesPerRow = 0;
    uint32_t m_uTileRows = 0;
    float m_fMinX = 0.0f;
    float m_fMinY = 0.0f;
    float m_fScaleX = 0.0f;
    float m_fScaleY = 0.0f;
    float m_fInverseScaleX = 0.0f;
    float m_fInverseScaleY = 0.0f;
    // width - 1 and height - 1, the largest sample coordinates.
    float m_fLastX = 0.0f;
    float m_fLastY = 0.0f;
};

struct TerrainHeightParameters
{
    uint32_t width = 0;
    uint32_t height = 0;
    float minX = 0.0f;
    float minY = 0.0f;
    float maxX = 0.0f;
    float maxY = 0.0f;
    // Kept for the terrain: the low height (the farms keep above it).
    float lowHeight = 0.0f;
    // The map's water level: units and wonders stand no lower, and a bridge's crossing ends rise
    // to it.
    float waterHeight = 0.0f;
    // The height the mask lowers towards.
    float baseHeight = 0.0f;
};

class TerrainHeightSampler
{
public:
    TerrainHeightSampler() = default;
    TerrainHeightSampler(const TerrainHeightSampler&) = delete;
    TerrainHeightSampler& operator=(const TerrainHeightSampler&) = delete;

    // Fails (and stays uninitialised) on a zero size or a rectangle without area.
    bool Initialize(const TerrainHeightParameters& parameters, const PlotMask* layer);
    void Clear();
    bool IsInitialized() const { return m_bInitialized; }

    // The position is clamped into [min, max - 0.1] on both axes and written back. 0 before
    // Initialize.
    float GetHeightAt(ZhqVector2& position) const;
    void GetBounds(float& minX, float& minY, float& maxX, float& maxY) const;
    float GetLowHeight() const { return m_Parameters.lowHeight; }
    float GetWaterHeight() const { return m_Parameters.waterHeight; }
    float GetBaseHeight() const { return m_Parameters.baseHeight; }
    float GetCellSizeX() const { return m_fCellSizeX; }
    float GetCellSizeY() const { return m_fCellSizeY; }
    HeightGrid& GetGrid() { return m_Grid; }
    const HeightGrid& GetGrid() const { return m_Grid; }

private:
    // The height pulled towards the base level by the layer's weight at (x, y).
    __attribute__((noinline)) float Lower(float h, float x, float y) const;

    HeightGrid m_Grid;
    TerrainHeightParameters m_Parameters;
    float m_fCellSizeX = 0.0f;
    float m_fCellSizeY = 0.0f;
    // Positions are clamped below these: max - 0.1.
    float m_fClampX = 0.0f;
    float m_fClampY = 0.0f;
    const PlotMask* m_pLayer = nullptr;
    bool m_bInitialized = false;
};
} // namespace Engine
