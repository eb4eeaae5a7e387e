#include "Types/Math/PointTiling.h"

#include "Types/Math/Bounds.h"

#include <algorithm>
#include <cmath>
#include <cstdint>

namespace Math
{
namespace
{
#include "Types/Math/PointTilingTables.inc"

constexpr uint32_t kBatch = 64;

struct Emitter
{
    Emitter(PointTilingCallback cb, void* user, const ZhqRect& r)
        : callback(cb), userData(user), x0(r.m_v2Min.x), y0(r.m_v2Min.y), x1(r.m_v2Max.x), y1(r.m_v2Max.y)
    {
    }

    PointTilingCallback callback;
    void* userData;
    float x0, y0, x1, y1;
    uint32_t count = 0;
    float xs[kBatch];
    float ys[kBatch];

    void Add(float x, float y)
    {
        xs[count] = x;
        ys[count] = y;
        if (++count == kBatch)
            Flush();
    }

    void Flush()
    {
        if (count > 0)
            callback(userData, count, xs, ys);
        count = 0;
    }
};

// The integer part of a non-negative count, with defined results for anything else.
uint32_t WholeCount(double value)
{
    if (!(value >= 1.0)) // also NaN
        return 0;
    return value >= 4294967295.0 ? 0xFFFFFFFFu : static_cast<uint32_t>(value);
}

// Cell of side s = 4^-depth at (ox, oy) showing tile t. density is what this cell and its
// children still have to supply, per unit area.
void Visit(Emitter& e, int t, int depth, float ox, float oy, double density)
{
    const float s = std::ldexp(1.0f, -2 * depth);
    if (ox > e.x1 || oy > e.y1 || ox + s < e.x0 || oy + s < e.y0)
        return;

    const double area = static_cast<double>(s) * s;
    const uint32_t wanted = WholeCount(area * density);
    const uint32_t count = std::min<uint32_t>(kTilePoints[t], wanted);
    for (uint32_t i = 0; i < count; ++i)
    {
        const float px = ox + s * kTileX[t][i];
        if (px < e.x0 || !(px < e.x1))
            continue;
        const float py = oy + s * kTileY[t][i];
        if (py < e.y0 || !(py < e.y1))
            continue;
        e.Add(px, py);
    }
    if (count >= wanted)
        return;

    // The children supply only what this tile could not, so the total stays near the
    // density instead of adding the children's full share on top of this tile's points.
    const double remaining = density - static_cast<double>(count) / area;
    const float q = s * 0.25f;
    for (int i = 0; i < 16; ++i)
        Visit(e, kTileChildren[t][i], depth + 1, ox + static_cast<float>(i % 4) * q, oy + static_cast<float>(i / 4) * q,
              remaining);
}
} // namespace

void PointTiling(PointTilingCallback callback, void* userData, float density, const ZhqRect& rect)
{
    if (!callback || !(density > 0.0f) || density == INFINITY)
        return;
    Emitter e(callback, userData, rect);
    const double d = std::min(density, kPointTilingMaxDensity);
    for (int i = 0; i < 16; ++i)
        Visit(e, 0, 1, static_cast<float>(i % 4) * 0.25f, static_cast<float>(i / 4) * 0.25f, d);
    e.Flush();
}
} // namespace Math
