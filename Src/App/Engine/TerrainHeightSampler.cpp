#include "App/Engine/TerrainHeightSampler.h"

#include "App/Engine/PlotMask.h"
#include "Platform/NumberConversion.h"

#include <cmath>
#include <new>

namespace Engine
{
HeightGrid::~HeightGrid()
{
    Release();
}

bool HeightGrid::Initialize(uint32_t width, uint32_t height, float minX, float minY, float maxX, float maxY)
{
    // max <= min (or NaN) would give infinite or NaN scales.
    if (width == 0 || height == 0 || !(maxX > minX) || !(maxY > minY) || !std::isfinite(maxX - minX) ||
        !std::isfinite(maxY - minY))
        return false;
    // Samples are addressed with 32-bit signed columns and rows.
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return false;
    // Whole tiles: a size that is not a multiple of 32 still has its last samples in a tile.
    const uint64_t tilesPerRow = (static_cast<uint64_t>(width) + kTileSize - 1) / kTileSize;
    const uint64_t tileRows = (static_cast<uint64_t>(height) + kTileSize - 1) / kTileSize;
    const uint64_t samples = tilesPerRow * tileRows * kTileSamples;
    float* tiles = new (std::nothrow) float[samples]();
    if (!tiles)
        return false;
    Release();
    m_pTiles = tiles;
    m_uWidth = width;
    m_uHeight = height;
    m_uTilesPerRow = static_cast<uint32_t>(tilesPerRow);
    m_uTileRows = static_cast<uint32_t>(tileRows);
    m_fMinX = minX;
    m_fMinY = minY;
    m_fScaleX = static_cast<float>(width - 1) / (maxX - minX);
    m_fScaleY = static_cast<float>(height - 1) / (maxY - minY);
    m_fInverseScaleX = m_fScaleX > 0.0f ? 1.0f / m_fScaleX : 0.0f;
    m_fInverseScaleY = m_fScaleY > 0.0f ? 1.0f / m_fScaleY : 0.0f;
    return true;
}

void HeightGrid::Release()
{
    delete[] m_pTiles;
    m_pTiles = nullptr;
    m_uWidth = m_uHeight = m_uTilesPerRow = m_uTileRows = 0;
}

float* HeightGrid::GetTile(uint32_t index)
{
    return m_pTiles && index < m_uTilesPerRow * m_uTileRows ? m_pTiles + static_cast<size_t>(index) * kTileSamples
                                                            : nullptr;
}

const float* HeightGrid::GetTile(uint32_t index) const
{
    return const_cast<HeightGrid*>(this)->GetTile(index);
}

namespace
{
// x and y already inside the grid.
inline float TileSample(const float* tiles, uint32_t tilesPerRow, uint32_t x, uint32_t y)
{
    const size_t tile = static_cast<size_t>(y >> 5) * tilesPerRow + (x >> 5);
    return tiles[tile * HeightGrid::kTileSamples + ((y & 31u) << 5) + (x & 31u)];
}
} // namespace

void HeightGrid::SetSample(uint32_t x, uint32_t y, float height)
{
    if (!m_pTiles || x >= m_uWidth || y >= m_uHeight)
        return;
    const size_t tile = static_cast<size_t>(y >> 5) * m_uTilesPerRow + (x >> 5);
    m_pTiles[tile * kTileSamples + ((y & 31u) << 5) + (x & 31u)] = height;
}

float HeightGrid::GetSample(int32_t x, int32_t y) const
{
    if (!m_pTiles)
        return 0.0f;
    const int32_t lastX = static_cast<int32_t>(m_uWidth - 1);
    const int32_t lastY = static_cast<int32_t>(m_uHeight - 1);
    const uint32_t cx = static_cast<uint32_t>(x < 0 ? 0 : (x > lastX ? lastX : x));
    const uint32_t cy = static_cast<uint32_t>(y < 0 ? 0 : (y > lastY ? lastY : y));
    return TileSample(m_pTiles, m_uTilesPerRow, cx, cy);
}

float HeightGrid::Sample(float x, float y) const
{
    if (!m_pTiles)
        return 0.0f;
    // Clamping u and v to the grid gives what the edge samples would (the outer sample is
    // the clamped edge sample again), and keeps the fractions finite.
    const float lastX = static_cast<float>(m_uWidth - 1);
    const float lastY = static_cast<float>(m_uHeight - 1);
    float u = (x - m_fMinX) * m_fScaleX;
    float v = (y - m_fMinY) * m_fScaleY;
    if (!(u > 0.0f))
        u = 0.0f;
    if (u > lastX)
        u = lastX;
    if (!(v > 0.0f))
        v = 0.0f;
    if (v > lastY)
        v = lastY;
    const int32_t x0 = Platform::FloorToInt32Clamped(u, 0, static_cast<int32_t>(m_uWidth - 1));
    const int32_t y0 = Platform::FloorToInt32Clamped(v, 0, static_cast<int32_t>(m_uHeight - 1));
    const float fx = u - static_cast<float>(x0);
    const float fy = v - static_cast<float>(y0);
    const uint32_t ux0 = static_cast<uint32_t>(x0);
    const uint32_t uy0 = static_cast<uint32_t>(y0);
    const uint32_t ux1 = ux0 + 1 < m_uWidth ? ux0 + 1 : ux0;
    const uint32_t uy1 = uy0 + 1 < m_uHeight ? uy0 + 1 : uy0;
    const float h00 = TileSample(m_pTiles, m_uTilesPerRow, ux0, uy0);
    const float h10 = TileSample(m_pTiles, m_uTilesPerRow, ux1, uy0);
    const float h01 = TileSample(m_pTiles, m_uTilesPerRow, ux0, uy1);
    const float h11 = TileSample(m_pTiles, m_uTilesPerRow, ux1, uy1);
    return ((1.0f - fx) * h00 + fx * h10) * (1.0f - fy) + ((1.0f - fx) * h01 + fx * h11) * fy;
}

bool TerrainHeightSampler::Initialize(const TerrainHeightParameters& parameters, const PlotMask* layer)
{
    Clear();
    if (!m_Grid.Initialize(parameters.width, parameters.height, parameters.minX, parameters.minY, parameters.maxX,
                           parameters.maxY))
        return false;
    m_Parameters = parameters;
    m_fCellSizeX = (parameters.maxX - parameters.minX) / static_cast<float>(parameters.width);
    m_fCellSizeY = (parameters.maxY - parameters.minY) / static_cast<float>(parameters.height);
    m_pLayer = layer;
    m_bInitialized = true;
    return true;
}

void TerrainHeightSampler::Clear()
{
    m_Grid.Release();
    m_pLayer = nullptr;
    m_bInitialized = false;
}

void TerrainHeightSampler::GetBounds(float& minX, float& minY, float& maxX, float& maxY) const
{
    minX = m_Parameters.minX;
    minY = m_Parameters.minY;
    maxX = m_Parameters.maxX;
    maxY = m_Parameters.maxY;
}

float TerrainHeightSampler::GetHeightAt(ZhqVector2& position) const
{
    if (!m_bInitialized)
        return 0.0f;
    float x = position.x;
    float y = position.y;
    // NaN fails the first test and lands on the minimum.
    if (!(x >= m_Parameters.minX))
        x = m_Parameters.minX;
    if (x >= m_Parameters.maxX - 0.1f)
        x = m_Parameters.maxX - 0.1f;
    if (!(y >= m_Parameters.minY))
        y = m_Parameters.minY;
    if (y >= m_Parameters.maxY - 0.1f)
        y = m_Parameters.maxY - 0.1f;
    position.x = x;
    position.y = y;
    const float h = m_Grid.Sample(x, y);
    if (!m_pLayer)
        return h;
    const float w = m_pLayer->GetWeight(x, y);
    const float lowered = (1.0f - w) * m_Parameters.baseHeight + w * h;
    return lowered < h ? lowered : h;
}
} // namespace Engine
