/*
 * Keeps one state byte and two fade records per plot in row-major arrays of equal length. Init or
 * Create sizes them; before that, and after Release, the size is zero and the bounds-checked
 * lookups answer 0. Setting a state keeps the water bits, which the hash and the land mask read.
 * Only GetVisibilityAt uses the transform and wrap flag that Init copies from the grid.
 */
#include "Graphics/Scene/PlotVisibilityMap.h"

#include "Graphics/Scene/WorldGrid.h"

#include "Types/Math/HexMath.h"

#include <algorithm>
#include <cmath>

PlotVisibilityMap& PlotVisibilityMap::Get()
{
    static PlotVisibilityMap map;
    return map;
}

void PlotVisibilityMap::Init(const WorldGrid& grid)
{
    constexpr uint32_t kLimit = 4096;
    // Clamped while still unsigned: a count above 2^31 would turn negative in the cast, and Create
    // would then make no map.
    Create(static_cast<int32_t>(std::min(grid.columns, kLimit)), static_cast<int32_t>(std::min(grid.rows, kLimit)));
    m_WorldToHex = grid.worldToHex;
    m_bWraps = grid.wraps != 0;
}

void PlotVisibilityMap::Create(int32_t width, int32_t height)
{
    // A map this large is no game map; keep the arrays bounded.
    constexpr int32_t kLimit = 4096;
    // One bad side zeroes both, so a positive width means there are plots: 0 x 50 becomes 0 x 0.
    m_iWidth = width > 0 && height > 0 ? std::min(width, kLimit) : 0;
    m_iHeight = width > 0 && height > 0 ? std::min(height, kLimit) : 0;
    const size_t count = static_cast<size_t>(m_iWidth) * static_cast<size_t>(m_iHeight);
    m_States.assign(count, 0);
    for (std::vector<PlotFadeRecord>& fades : m_Fades)
        fades.assign(count, PlotFadeRecord{});
}

void PlotVisibilityMap::Release()
{
    m_iWidth = m_iHeight = 0;
    m_States = {};
    m_Fades[0] = {};
    m_Fades[1] = {};
}

void PlotVisibilityMap::Reset()
{
    // Clears whole bytes, water bits included, unlike SetAll.
    std::fill(m_States.begin(), m_States.end(), uint8_t{0});
    for (std::vector<PlotFadeRecord>& fades : m_Fades)
        std::fill(fades.begin(), fades.end(), PlotFadeRecord{});
}

void PlotVisibilityMap::SetVisibility(uint8_t state, uint64_t plotKey)
{
    // The cast restores the sign, so a low half of 0xFFFFFFFF is x = -1 and is refused. Key
    // 0x0000000200000005 is x 5, y 2: index 165 on a map 80 wide.
    const int64_t x = static_cast<int32_t>(plotKey & 0xFFFFFFFFu);
    const int64_t y = static_cast<int32_t>(plotKey >> 32);
    if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight)
        return;
    uint8_t& s = m_States[static_cast<size_t>(x + y * m_iWidth)];
    s = static_cast<uint8_t>((s & ~kStateMask) | (state & kStateMask));
}

void PlotVisibilityMap::SetAll(uint8_t state)
{
    for (uint8_t& s : m_States)
        s = static_cast<uint8_t>((s & ~kStateMask) | (state & kStateMask));
}

PlotFadeRecord& PlotVisibilityMap::GetFade(int which, int32_t x, int32_t y)
{
    // The caller must pass coordinates that satisfy Contains; only the lowest bit of which counts.
    return m_Fades[which & 1][static_cast<size_t>(y) * static_cast<size_t>(m_iWidth) + static_cast<size_t>(x)];
}

uint8_t PlotVisibilityMap::GetVisibilityAt(float x, float y) const
{
    const ZhqVector2 hex = ZhqMatrixRow::TransformCoord2(ZhqVector2{x, y}, m_WorldToHex);
    // Far off any map (or not a number): hidden, before the rounding meets values it cannot hold.
    constexpr float kFar = 1.0e7f;
    // NaN fails every comparison, hence the negated tests. The width test keeps the modulo below
    // from dividing by zero.
    if (!(std::fabs(hex.x) < kFar) || !(std::fabs(hex.y) < kFar) || m_iWidth <= 0)
        return 0;
    ZhqVector4 cube = {hex.x, hex.y, -hex.x - hex.y, 1.0f};
    HexMath::RoundCubeCoords(&cube, &cube, 1);
    const int64_t r = static_cast<int64_t>(cube.y);
    // Axial to offset column: q 3, r 5 gives 3 + 2 = 5. When wrapping at width 80, column -1
    // becomes 79.
    int64_t column = static_cast<int64_t>(cube.x) + (r >> 1);
    if (m_bWraps)
        column = ((column % m_iWidth) + m_iWidth) % m_iWidth;
    if (column < 0 || r < 0 || column >= m_iWidth || r >= m_iHeight)
        return 0;
    return m_States[static_cast<size_t>(r * m_iWidth + column)] & kStateMask;
}

uint32_t PlotVisibilityMap::GetPlotVisibilityBits(uint64_t plotKey) const
{
    const int64_t x = static_cast<int32_t>(plotKey & 0xFFFFFFFFu);
    const int64_t y = static_cast<int32_t>(plotKey >> 32);
    if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight)
        return 0;
    const size_t index = static_cast<size_t>(x + y * m_iWidth);
    // State 2 with an active second record whose previous state is 1 gives 4 | 2 = 6.
    uint32_t bits = 1u << (m_States[index] & kStateMask);
    const PlotFadeRecord& second = m_Fades[1][index];
    if (second.active)
        bits |= 1u << (second.previousState & kStateMask);
    return bits;
}

uint32_t PlotVisibilityMap::GetWaterHash() const
{
    uint32_t hash = 0x811C9DC5u;
    // State bits are masked out, so revealing plots does not change the hash.
    for (uint8_t s : m_States)
        hash = (hash ^ (s & kWaterMask)) * 16777619u;
    return hash;
}

namespace
{
constexpr int32_t kNeighbourSteps[6][2] = {{0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};

// Reflects a coordinate into [0, size) about the edge plot: -1 becomes 1, size becomes
// size - 1.
int32_t Reflect(int32_t value, int32_t size)
{
    if (value < 0)
        return std::min(-(value % size), size - 1);
    if (value >= size)
        return std::max(2 * size - value - 1, 0);
    return value;
}

int32_t WrapColumn(int32_t value, int32_t size)
{
    const int32_t r = value % size;
    return r < 0 ? r + size : r;
}
} // namespace

uint32_t PlotVisibilityMap::GetLandNeighbourMask(int32_t x, int32_t y) const
{
    if (!Contains(x, y))
        return 0;
    uint32_t mask = 0;
    for (uint32_t d = 0; d < 6; ++d)
    {
        const int32_t r = y + kNeighbourSteps[d][1];
        // Goes from offset column to axial, steps, and goes back with the new row's shift, taken
        // before the row is reflected. From (5, 3), direction 0 gives row 4, column 5 - 1 + 0 + 2
        // = 6.
        const int32_t column = x - (y >> 1) + kNeighbourSteps[d][0] + (r >> 1);
        const int32_t ny = Reflect(r, m_iHeight);
        const int32_t nx = WrapColumn(column, m_iWidth);
        if ((m_States[static_cast<size_t>(nx + ny * m_iWidth)] & kWaterMask) == 0)
            mask |= 1u << d;
    }
    return mask;
}

uint32_t PlotVisibilityMap::GetVisibilityNeighbourMask(int32_t x, int32_t y, uint8_t state) const
{
    if (!Contains(x, y))
        return 0;
    uint32_t mask = 0;
    for (uint32_t d = 0; d < 6; ++d)
    {
        const int32_t r = y + kNeighbourSteps[d][1];
        const int32_t column = x - (y >> 1) + kNeighbourSteps[d][0] + (r >> 1);
        const int32_t ny = Reflect(r, m_iHeight);
        // Reflects even when the map wraps: at width 80, column -1 reads column 1, where the land
        // mask reads 79.
        const int32_t nx = Reflect(column, m_iWidth);
        if ((m_States[static_cast<size_t>(nx + ny * m_iWidth)] & kStateMask) == (state & kStateMask))
            mask |= 1u << d;
    }
    return mask;
}
