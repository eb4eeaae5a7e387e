#include "App/Engine/TerrainHeightSampler.h"

#include "App/Engine/PlotMask.h"
#include "Platform/NumberConversion.h"

#include <cmath>
#include <cstring>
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
    // Samples are addressed with 32-bit signed columns and rows; sizes far beyond any
    // terrain are refused rather than allocated.
    if (width > 0x7FFFFFFFu || height > 0x7FFFFFFFu)
        return false;
    // Whole tiles: a size that is not a multiple of 32 still has its last samples in a tile.
    const uint64_t tilesPerRow = (static_cast<uint64_t>(width) + kTileSize - 1) / kTileSize;
    const uint64_t tileRows = (static_cast<uint64_t>(height) + kTileSize - 1) / kTileSize;
    const uint64_t samples = tilesPerRow * tileRows * kTileSamples;
    if (samples > kMaxSamples)
        return false;
    // Cache-line aligned, so a tile row is exactly two lines.
    float* tiles = static_cast<float*>(
        ::operator new (static_cast<size_t>(samples) * sizeof(float), std::align_val_t{64}, std::nothrow));
    if (!tiles)
        return false;
    std::memset(tiles, 0, static_cast<size_t>(samples) * sizeof(float));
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
    m_fLastX = static_cast<float>(width - 1);
    m_fLastY = static_cast<float>(height - 1);
    return true;
}

void HeightGrid::Release()
{
    if (m_pTiles)
        ::operator delete (m_pTiles, std::align_val_t{64});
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

namespace
{
// u and v in grid samples, already inside [0, width - 1] x [0, height - 1]. The four samples
// are found from the first: one step right or down stays in the tile unless it leaves it.
inline float Bilinear(const float* tiles, uint32_t tilesPerRow, uint32_t width, uint32_t height, float u, float v)
{
    const int32_t x0 = Platform::FloorNonNegativeToInt32(u);
    const int32_t y0 = Platform::FloorNonNegativeToInt32(v);
    const float fx = u - static_cast<float>(x0);
    const float fy = v - static_cast<float>(y0);
    const uint32_t ux = static_cast<uint32_t>(x0);
    const uint32_t uy = static_cast<uint32_t>(y0);
    const size_t i00 = (static_cast<size_t>(uy >> 5) * tilesPerRow + (ux >> 5)) * HeightGrid::kTileSamples +
                       ((uy & 31u) << 5) + (ux & 31u);
    const size_t stepX = ux + 1 >= width ? 0 : ((ux & 31u) == 31u ? HeightGrid::kTileSamples - 31 : 1);
    const size_t stepY =
        uy + 1 >= height ? 0 : ((uy & 31u) == 31u ? size_t{tilesPerRow} * HeightGrid::kTileSamples - 31 * 32 : 32);
    const float h00 = tiles[i00];
    const float h10 = tiles[i00 + stepX];
    const float h01 = tiles[i00 + stepY];
    const float h11 = tiles[i00 + stepX + stepY];
    return ((1.0f - fx) * h00 + fx * h10) * (1.0f - fy) + ((1.0f - fx) * h01 + fx * h11) * fy;
}

inline float ClampToGrid(float value, float last)
{
    // NaN fails the first test and takes 0.
    const float low = value > 0.0f ? value : 0.0f;
    return low < last ? low : last;
}
} // namespace

float HeightGrid::Sample(float x, float y) const
{
    if (!m_pTiles)
        return 0.0f;
    // Clamping u and v to the grid gives what the edge samples would (the outer sample is
    // the clamped edge sample again), and keeps the fractions finite.
    const float u = ClampToGrid((x - m_fMinX) * m_fScaleX, m_fLastX);
    const float v = ClampToGrid((y - m_fMinY) * m_fScaleY, m_fLastY);
    return Bilinear(m_pTiles, m_uTilesPerRow, m_uWidth, m_uHeight, u, v);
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
    m_fClampX = parameters.maxX - 0.1f;
    m_fClampY = parameters.maxY - 0.1f;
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
    if (x >= m_fClampX)
        x = m_fClampX;
    if (!(y >= m_Parameters.minY))
        y = m_Parameters.minY;
    if (y >= m_fClampY)
        y = m_fClampY;
    position.x = x;
    position.y = y;
    // The grid's Sample, inlined: this is the per-object lookup of the world view.
    const HeightGrid& g = m_Grid;
    const float u = ClampToGrid((x - g.m_fMinX) * g.m_fScaleX, g.m_fLastX);
    const float v = ClampToGrid((y - g.m_fMinY) * g.m_fScaleY, g.m_fLastY);
    const float h = Bilinear(g.m_pTiles, g.m_uTilesPerRow, g.m_uWidth, g.m_uHeight, u, v);
    return m_pLayer ? Lower(h, x, y) : h;
}

float TerrainHeightSampler::Lower(float h, float x, float y) const
{
    // Kept out of the lookup, so the common case without a layer calls nothing.
    const float w = m_pLayer->GetWeight(x, y);
    const float lowered = (1.0f - w) * m_Parameters.baseHeight + w * h;
    return lowered < h ? lowered : h;
}
} // namespace Engine
