#include "Graphics/Scene/ViewRegion.h"
#include "Graphics/Scene/HexLayout.h"
#include "Graphics/Scene/WorldGrid.h"

#include "Types/Math/Bounds.h"
#include "Types/Math/HexMath.h"

#include <algorithm>
#include <cmath>

namespace
{
// Searches below never take more steps than the copies a view may show, plus one: the region
// is bounded by then, or it is not worth drawing more copies of.
constexpr int32_t kMaxSearchSteps = static_cast<int32_t>(kMaxWrapCopies) + 1;

// The offset pair (column, row) of the hex a world point lies in.
TZhqInt2 OffsetHexAt(const WorldGrid& grid, float x, float y)
{
    ZhqVector4 cube = ZhqMatrixRow::TransformVector4(ZhqVector3{x, y, 0.0f}, grid.worldToHex);
    HexMath::RoundCubeCoords(&cube, &cube, 1);
    const int32_t q = static_cast<int32_t>(cube.x);
    const int32_t r = static_cast<int32_t>(cube.y);
    return {q + (r >> 1), r};
}

// Where the ray from the near point along u meets the ground, clamped to the ray's length;
// false when it points away from the ground.
bool GroundHit(const ZhqVector3& nearPoint, const ZhqVector3& farPoint, ZhqVector3& out)
{
    const ZhqVector3 ray = farPoint - nearPoint;
    const float length = ray.Length();
    const ZhqVector3 u = ray * (1.0f / length);
    const float t = -nearPoint.z / u.z;
    if (!(t >= 0.0f))
        return false;
    out = nearPoint + u * std::min(t, length);
    return true;
}
} // namespace

ViewRegion AccumulateCopyRegion(const WorldGrid& grid, float copyOffsetX, const ViewRegion& bounds,
                                const ZhqVector2& centre, const ZhqPlane planes[6])
{
    const float boxMinX = grid.boundsMin.x + copyOffsetX;
    const float boxMaxX = grid.boundsMax.x + copyOffsetX;
    const float boxMinY = grid.boundsMin.y;
    const float boxMaxY = grid.boundsMax.y;
    ViewRegion clamped = {std::clamp(bounds.minX, boxMinX, boxMaxX), std::clamp(bounds.minY, boxMinY, boxMaxY),
                          std::clamp(bounds.maxX, boxMinX, boxMaxX), std::clamp(bounds.maxY, boxMinY, boxMaxY)};
    const float centreX = std::clamp(centre.x, boxMinX, boxMaxX);
    const float centreY = std::clamp(centre.y, boxMinY, boxMaxY);
    const float halfW = (boxMaxX - boxMinX) * 0.5f;
    const float halfH = (boxMaxY - boxMinY) * 0.5f;
    const float radiusSquared = halfH * halfH + halfW * halfW;

    ZhqVector2 corners[6];
    HexMath::GetCornerOffsets(grid.hexToWorld, corners);
    ViewRegion extent = ViewRegion::Inverted();
    for (const ZhqVector2& c : corners)
        extent.Extend(c.x, c.y);

    const TZhqInt2 a = OffsetHexAt(grid, clamped.minX, clamped.minY);
    const TZhqInt2 b = OffsetHexAt(grid, clamped.maxX, clamped.maxY);
    const int32_t column0 = std::min(a.i, b.i), column1 = std::max(a.i, b.i);
    const int32_t row0 = std::min(a.j, b.j), row1 = std::max(a.j, b.j);

    // A hex counts when it is inside the radius and its box is not wholly outside a plane.
    const auto seen = [&](int32_t column, int32_t row, ZhqVector3& lo, ZhqVector3& hi) {
        const ZhqVector2 hex = WorldGrid::GetPlotCentre(grid, column, row);
        const float dx = hex.x - centreX;
        const float dy = hex.y - centreY;
        if (dx * dx + dy * dy >= radiusSquared)
            return false;
        lo = {hex.x + extent.minX, hex.y + extent.minY, grid.boundsMin.z};
        hi = {hex.x + extent.maxX, hex.y + extent.maxY, grid.boundsMax.z};
        return !Math::BoxOutsideFrustum(planes, lo, hi);
    };
    // Along a row the hexes a plane or the radius keeps form one run (each test is linear or
    // quadratic in x), so the seen hexes of a row are one run too: estimate its ends from the
    // planes, then settle them with the exact test. Every hex of a row shares its y extent, so
    // the run's ends give the row's part of the union.
    ViewRegion result = ViewRegion::Inverted();
    const ZhqVector2 origin = WorldGrid::GetPlotCentre(grid, 0, 0);
    const float stepX = WorldGrid::GetPlotCentre(grid, 1, 0).x - origin.x;
    for (int32_t row = row0; row <= row1; ++row)
    {
        const ZhqVector2 base = WorldGrid::GetPlotCentre(grid, 0, row);
        float lowest = static_cast<float>(column0);
        float highest = static_cast<float>(column1);
        const float dy = base.y - centreY;
        const float reach2 = radiusSquared - dy * dy;
        if (!(reach2 > 0.0f) || !(stepX > 0.0f))
            continue;
        const float reach = std::sqrt(reach2);
        lowest = std::max(lowest, (centreX - reach - base.x) / stepX);
        highest = std::min(highest, (centreX + reach - base.x) / stepX);
        for (int i = 0; i < 6; ++i)
        {
            const ZhqPlane& p = planes[i];
            const float fx = base.x + (p.a >= 0.0f ? extent.maxX : extent.minX);
            const float fy = base.y + (p.b >= 0.0f ? extent.maxY : extent.minY);
            const float fz = p.c >= 0.0f ? grid.boundsMax.z : grid.boundsMin.z;
            const float k = p.a * fx + p.b * fy + p.c * fz + p.d;
            const float slope = p.a * stepX;
            if (slope > 0.0f)
                lowest = std::max(lowest, -k / slope);
            else if (slope < 0.0f)
                highest = std::min(highest, -k / slope);
            else if (k < 0.0f)
                highest = lowest - 1.0f;
        }
        if (!(lowest <= highest + 2.0f))
            continue;
        // Walk from each estimated end to the exact one; the estimates are off by rounding
        // only, so each walk is a step or two.
        const auto clampColumn = [&](float c) {
            return static_cast<int32_t>(std::clamp(c, static_cast<float>(column0), static_cast<float>(column1)));
        };
        ZhqVector3 lo, hi;
        int32_t first = clampColumn(std::ceil(lowest));
        if (seen(first, row, lo, hi))
            while (first > column0 && seen(first - 1, row, lo, hi))
                --first;
        else
            while (first < column1 && !seen(++first, row, lo, hi))
            {
            }
        if (!seen(first, row, lo, hi))
            continue;
        result.Extend(lo.x, lo.y);
        result.Extend(hi.x, hi.y);
        int32_t last = std::max(first, clampColumn(std::floor(highest)));
        if (seen(last, row, lo, hi))
            while (last < column1 && seen(last + 1, row, lo, hi))
                ++last;
        else
            while (last > first && !seen(--last, row, lo, hi))
            {
            }
        seen(last, row, lo, hi);
        result.Extend(hi.x, hi.y);
    }
    return result;
}

ViewRegion ComputeVisibleRegion(const ZhqMatrixRow& viewProjection, const WorldGrid& grid)
{
    if (!IsFiniteMatrix(viewProjection))
        return {};
    ZhqVector3 corners[8];
    ZhqMatrixRow::FrustumCorners(corners, viewProjection);
    for (const ZhqVector3& c : corners)
        if (!std::isfinite(c.x) || !std::isfinite(c.y) || !std::isfinite(c.z))
            return {};

    const ZhqVector3 nearMean = (corners[0] + corners[1] + corners[2] + corners[3]) * 0.25f;
    const ZhqVector3 farMean = (corners[4] + corners[5] + corners[6] + corners[7]) * 0.25f;
    ZhqVector3 centre = nearMean;
    {
        const ZhqVector3 ray = farMean - nearMean;
        const float length = ray.Length();
        const ZhqVector3 u = ray * (1.0f / length);
        const float t = std::clamp(-nearMean.z / u.z, 0.0f, length);
        centre = nearMean + u * t;
    }

    ViewRegion bounds = ViewRegion::Inverted();
    for (int i = 0; i < 4; ++i)
    {
        ZhqVector3 hit;
        if (GroundHit(corners[i], corners[i + 4], hit))
            bounds.Extend(hit.x, hit.y);
        else if (i < 2) // the top of the screen: towards the horizon
            bounds.Extend(corners[i + 4].x, corners[i + 4].y);
        else
            bounds.Extend(corners[i].x, corners[i].y);
    }

    const float width = grid.boundsMax.x - grid.boundsMin.x;
    if (!(width > 0.0f) || !std::isfinite(centre.x) || !std::isfinite(centre.y) || bounds.IsEmpty())
        return {};
    int32_t kFirst = 0;
    for (int32_t step = 0; step < kMaxSearchSteps && grid.boundsMin.x + static_cast<float>(kFirst + 1) * width < bounds.minX; ++step)
        ++kFirst;
    for (int32_t step = 0; step < kMaxSearchSteps && !(grid.boundsMin.x + static_cast<float>(kFirst) * width < bounds.minX); ++step)
        --kFirst;
    int32_t kLast = 0;
    for (int32_t step = 0; step < kMaxSearchSteps && grid.boundsMax.x + static_cast<float>(kLast - 1) * width > bounds.maxX; ++step)
        --kLast;
    for (int32_t step = 0; step < kMaxSearchSteps && !(grid.boundsMax.x + static_cast<float>(kLast) * width > bounds.maxX); ++step)
        ++kLast;

    ZhqPlane planes[6];
    ZhqMatrixRow::ExtractFrustumPlanes(planes, viewProjection);
    ViewRegion result = ViewRegion::Inverted();
    for (int32_t k = kFirst; k <= kLast; ++k)
        result.Union(AccumulateCopyRegion(grid, static_cast<float>(k) * width, bounds, {centre.x, centre.y}, planes));
    return result.IsEmpty() ? ViewRegion{} : result;
}

WrapCopies FindWrapCopies(const ViewRegion& visible, float wrapWidth, float gridMaxX)
{
    WrapCopies copies;
    if (visible.IsEmpty() || !(wrapWidth > 0.0f) || !std::isfinite(wrapWidth) || !std::isfinite(gridMaxX))
        return copies;
    const float w = wrapWidth;
    const float x = gridMaxX;
    const auto start = [&](int32_t n) { return static_cast<float>(n - 1) * w + x; };
    const auto end = [&](int32_t n) { return static_cast<float>(n) * w + x; };
    for (int32_t step = 0; step < kMaxSearchSteps && start(copies.first) < visible.minX; ++step)
        ++copies.first;
    for (int32_t step = 0; step < kMaxSearchSteps && start(copies.first) > visible.minX; ++step)
        --copies.first;
    for (int32_t step = 0; step < kMaxSearchSteps && end(copies.last) > visible.maxX; ++step)
        --copies.last;
    for (int32_t step = 0; step < kMaxSearchSteps && end(copies.last) < visible.maxX; ++step)
        ++copies.last;
    return copies;
}

float WorldWrapWidth(const WorldGrid& grid)
{
    return static_cast<float>(grid.columns * grid.hexSize);
}
