/*
 * Holds one process-wide copy of the map's grid layout and does the plot arithmetic on it. A
 * plot's x and y are packed into a 64-bit key, the key is turned into cube coordinates, and these
 * are weighted with the stored axes to give a world position. PlotToWorld and the two wrap
 * functions read the stored layout, so SetMapLayout has to come first: with the default one every
 * plot lands on the origin and nothing wraps.
 */
#include "App/Simulation/SimUnitSystem.h"
#include "Graphics/Scene/WorldGrid.h"

#include <cmath>

namespace AppSimulation
{
namespace
{
MapGridLayout g_Layout;

ZhqVector3 Row(const ZhqVector4& row)
{
    return {row.x, row.y, row.z};
}
} // namespace

MapGridLayout MapGridLayout::FromGrid(const WorldGrid& grid, int32_t wrapMode, uint32_t plotSpacing, int32_t width)
{
    MapGridLayout layout;
    layout.WrapMode = wrapMode;
    layout.PlotSpacing = static_cast<float>(plotSpacing);
    layout.AxisQ = Row(grid.hexToWorld.mRow0);
    layout.AxisR = Row(grid.hexToWorld.mRow1);
    layout.AxisS = Row(grid.hexToWorld.mRow2);
    layout.Origin = Row(grid.hexToWorld.mRow3);
    layout.Width = width;
    return layout;
}

namespace SimUnitSystem
{
void SetMapLayout(const MapGridLayout& layout)
{
    MapGridLayout::Copy(g_Layout, layout);
}

void GetMapLayout(MapGridLayout& out)
{
    MapGridLayout::Copy(out, g_Layout);
}

uint64_t MakePlotKey(int32_t x, int32_t y)
{
    // The casts through uint32_t stop a negative x from sign-extending into the y half: (-1, 2)
    // packs to 0x00000002FFFFFFFF.
    return static_cast<uint64_t>(static_cast<uint32_t>(x)) | (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32);
}

void PlotToCube(uint64_t plotKey, int32_t& q, int32_t& r, int32_t& s)
{
    const auto x = static_cast<int32_t>(static_cast<uint32_t>(plotKey));
    const auto y = static_cast<int32_t>(static_cast<uint32_t>(plotKey >> 32));
    // The shift rounds down for negative rows too. Plot (5, 3) gives q = 5 - 1 = 4, r = 3, s = -7,
    // and the three sum to 0.
    q = x - (y >> 1);
    r = y;
    s = -q - r;
}

ZhqVector3 PlotToWorld(uint64_t plotKey)
{
    int32_t q = 0, r = 0, s = 0;
    PlotToCube(plotKey, q, r, s);
    const float fq = static_cast<float>(q), fr = static_cast<float>(r), fs = static_cast<float>(s);
    const MapGridLayout& l = g_Layout;
    return {fq * l.AxisQ.x + fr * l.AxisR.x + fs * l.AxisS.x + l.Origin.x,
            fq * l.AxisQ.y + fr * l.AxisR.y + fs * l.AxisS.y + l.Origin.y,
            fq * l.AxisQ.z + fr * l.AxisR.z + fs * l.AxisS.z + l.Origin.z};
}

void WrapPosition(ZhqVector3& dst, const ZhqVector3& src)
{
    dst = src;
    const float width = g_Layout.WorldWidth();
    // A map without width (or a non-finite one) has nothing to wrap around.
    if (g_Layout.WrapMode != 1 || !(width > 0.0f) || !std::isfinite(width) || !std::isfinite(src.x))
        return;
    const float half = width * 0.5f;
    // fmod keeps the sign and leaves less than one width, so a single shift is enough: with width
    // 100, 170 becomes 70 and then -30.
    float x = std::fmod(src.x, width);
    if (x < -half)
        x += width;
    if (x > half)
        x -= width;
    // Pulls x just inside the seam: with width 100, exactly 50 ends as 49.995.
    const float limit = half - 0.005f;
    dst.x = x < -limit ? -limit : (x > limit ? limit : x);
}

void WrapPositionPositive(ZhqVector3& dst, const ZhqVector3& src, bool positive)
{
    WrapPosition(dst, src);
    const float width = g_Layout.WorldWidth();
    if (positive && g_Layout.WrapMode == 1 && width > 0.0f && dst.x < 0.0f)
        dst.x += width;
}
} // namespace SimUnitSystem
} // namespace AppSimulation
