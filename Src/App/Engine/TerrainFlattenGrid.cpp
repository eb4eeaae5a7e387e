/*
 * Keeps a byte per plot and updates a plot together with its neighbours, so a side bit is set
 * exactly while the plot across that side is flattened. SetFlattened takes axial hexes and
 * converts them to offset columns, while At and IsPlotDirty take offset coordinates directly; all
 * of them use IndexOf for wrapping and bounds. Create has to come first, since an empty grid has
 * no valid index.
 */
#include "App/Engine/TerrainFlattenGrid.h"

#include <algorithm>

namespace Engine
{
namespace
{
// Axial (dq, dr) of the landmark code's directions 0 to 5; d and d + 3 are opposite.
constexpr int32_t kDirections[6][2] = {{0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};

// Rounds down for negative y too, where plain division rounds towards zero: -3 gives -(4 / 2) =
// -2, not -1.
int32_t FloorHalf(int32_t y)
{
    return y >= 0 ? y / 2 : -((1 - y) / 2);
}
} // namespace

void TerrainFlattenGrid::Create(int32_t width, int32_t height, bool wrapX)
{
    // Releasing first means a refused size leaves no old plots behind. The strength survives, as
    // Release does not touch it.
    Release();
    if (width <= 0 || height <= 0)
        return;
    m_Width = width;
    m_Height = height;
    m_WrapX = wrapX;
    const size_t count = static_cast<size_t>(width) * static_cast<size_t>(height);
    m_Bits.assign(count, 0);
    m_PlotDirty.assign(count, 0);
}

void TerrainFlattenGrid::Release()
{
    m_Width = m_Height = 0;
    m_WrapX = false;
    m_Dirty = false;
    m_Bits.clear();
    m_PlotDirty.clear();
}

int64_t TerrainFlattenGrid::IndexOf(int32_t x, int32_t y) const
{
    if (y < 0 || y >= m_Height || m_Width <= 0)
        return -1;
    if (m_WrapX)
        x = ((x % m_Width) + m_Width) % m_Width;
    else if (x < 0 || x >= m_Width)
        return -1;
    return int64_t{y} * m_Width + x;
}

uint8_t TerrainFlattenGrid::At(int32_t x, int32_t y) const
{
    const int64_t index = IndexOf(x, y);
    return index < 0 ? 0 : m_Bits[static_cast<size_t>(index)];
}

bool TerrainFlattenGrid::IsPlotDirty(int32_t x, int32_t y) const
{
    const int64_t index = IndexOf(x, y);
    return index >= 0 && m_PlotDirty[static_cast<size_t>(index)] != 0;
}

void TerrainFlattenGrid::ClearDirty()
{
    m_Dirty = false;
    std::fill(m_PlotDirty.begin(), m_PlotDirty.end(), uint8_t{0});
}

bool TerrainFlattenGrid::SetFlattened(int32_t q, int32_t r, bool flattened)
{
    // Offset coordinates: y = r, x = q + floor(r / 2). Hexes far outside any map are off it.
    const int64_t wideX = int64_t{q} + FloorHalf(r);
    // The sum is 64 bits wide and checked before narrowing; otherwise a far-off hex could be cut
    // down to a column on the map.
    if (wideX < INT32_MIN || wideX > INT32_MAX)
        return false;
    const int64_t index = IndexOf(static_cast<int32_t>(wideX), r);
    if (index < 0)
        return false;
    uint8_t& bits = m_Bits[static_cast<size_t>(index)];
    if (((bits & kFlattened) != 0) == flattened)
        return false;
    bits = flattened ? static_cast<uint8_t>(bits | kFlattened) : static_cast<uint8_t>(bits & ~kFlattened);
    m_Dirty = true;
    m_PlotDirty[static_cast<size_t>(index)] = 1;
    for (int32_t d = 0; d < 6; ++d)
    {
        const int64_t nq = int64_t{q} + kDirections[d][0];
        const int64_t nr = int64_t{r} + kDirections[d][1];
        if (nr < 0 || nr >= m_Height)
            continue;
        const int64_t nx = nq + FloorHalf(static_cast<int32_t>(nr));
        if (nx < INT32_MIN || nx > INT32_MAX)
            continue;
        const int64_t neighbour = IndexOf(static_cast<int32_t>(nx), static_cast<int32_t>(nr));
        if (neighbour < 0)
            continue;
        // The neighbour in direction d sees the plot across its side d + 3.
        const uint8_t side = static_cast<uint8_t>(1u << ((d + 3) % 6));
        // Direction 4 leads to (q + 1, r), which gets bit 1, its way back. On a wrapping grid of
        // width 2, directions 1 and 4 reach the same plot, which then holds both bits.
        uint8_t& other = m_Bits[static_cast<size_t>(neighbour)];
        other = flattened ? static_cast<uint8_t>(other | side) : static_cast<uint8_t>(other & ~side);
    }
    return true;
}
} // namespace Engine
