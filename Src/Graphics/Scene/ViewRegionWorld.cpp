#include "Graphics/Scene/ViewRegion.h"
#include "Graphics/Scene/HexLayout.h"
#include "Graphics/Scene/WorldGrid.h"

#include "Types/Math/Bounds.h"
#include "Types/Math/HexMath.h"

#include <algorithm>
#include <cmath>
#include <limits>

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

// The hexes of one row that the copy search keeps, solved in closed form: along a row the
// centre moves by a fixed step, so each frustum plane keeps the columns on one side of a
// bound and the radius those between two. An end within rounding of a whole column is
// doubtful and left to the exact test, which then has a few columns either side to settle.
struct RowRun
{
    int32_t first = 0;
    int32_t last = -1;
    bool doubtful = false;
};

class RowSolver
{
public:
    RowSolver(const WorldGrid& grid, const ViewRegion& extent, const ZhqPlane planes[6], const ZhqVector2& centre,
              float radiusSquared, int32_t column0, int32_t column1, float reachX, float reachY)
        : m_Grid(grid), m_Centre(centre), m_RadiusSquared(radiusSquared), m_Column0(column0), m_Column1(column1)
    {
        const ZhqMatrixRow& m = grid.hexToWorld;
        m_StepX = m.mRow0.x - m.mRow2.x;
        m_StepY = m.mRow0.y - m.mRow2.y;
        // Row 2m + parity starts at origin + parity x (B - C) + m x (2B - A - C).
        m_Origin = {m.mRow3.x, m.mRow3.y};
        m_ParityStep = {m.mRow1.x - m.mRow2.x, m.mRow1.y - m.mRow2.y};
        m_PairStep = {2.0f * m.mRow1.x - m.mRow0.x - m.mRow2.x, 2.0f * m.mRow1.y - m.mRow0.y - m.mRow2.y};
        const float columns = static_cast<float>(std::max(std::abs(column0), std::abs(column1)) + 1);
        for (int i = 0; i < 6; ++i)
        {
            const ZhqPlane& p = planes[i];
            Bound& bound = m_Planes[i];
            bound.plane = p;
            // The corner of a hex's box farthest along the plane's normal, as the exact test takes it.
            bound.cornerX = p.a >= 0.0f ? extent.maxX : extent.minX;
            bound.cornerY = p.b >= 0.0f ? extent.maxY : extent.minY;
            bound.z = p.c >= 0.0f ? grid.boundsMax.z : grid.boundsMin.z;
            const float slope = p.a * m_StepX + p.b * m_StepY;
            // The size of the terms the plane's distance is summed from: its rounding.
            const float size = std::fabs(p.a) * (reachX + columns * std::fabs(m_StepX) + std::fabs(bound.cornerX)) +
                               std::fabs(p.b) * (reachY + columns * std::fabs(m_StepY) + std::fabs(bound.cornerY)) +
                               std::fabs(p.c * bound.z) + std::fabs(p.d);
            bound.slack = kRounding * size;
            bound.level = std::fabs(slope) * kLargestColumns <= bound.slack;
            m_Lower[i] = bound.lower = slope > 0.0f;
            // A level plane bounds nothing.
            bound.idle = m_Lower[i] ? -std::numeric_limits<float>::infinity() : std::numeric_limits<float>::infinity();
            bound.negInverseSlope = bound.level ? 0.0f : -1.0f / slope;
            bound.columnSlack = bound.level ? 0.0f : bound.slack / std::fabs(slope) + kColumnSlack;
            // The bound of row 2m + parity: atRow0 + parity x perParity + m x perPair.
            const float k0 =
                p.a * (m_Origin.x + bound.cornerX) + p.b * (m_Origin.y + bound.cornerY) + p.c * bound.z + p.d;
            bound.atRow0 = k0 * bound.negInverseSlope;
            bound.perParity = (p.a * m_ParityStep.x + p.b * m_ParityStep.y) * bound.negInverseSlope;
            bound.perPair = (p.a * m_PairStep.x + p.b * m_PairStep.y) * bound.negInverseSlope;
        }
        m_Span = columns * (std::fabs(m_StepX) + std::fabs(m_StepY));
        m_Lower[6] = true;
        m_Lower[7] = false;
        const float qa = m_StepX * m_StepX + m_StepY * m_StepY;
        m_FourA = 4.0f * qa;
        m_InverseTwoA = 0.5f / qa;
        m_InverseFourA = 0.25f / qa;
        m_StepsIncrease = m_StepX > 0.0f && m_StepY >= 0.0f;
        // A row's step up in y against the most its hexes can move in y along the rows searched.
        const ZhqVector2 rowStep = {m.mRow1.x - m.mRow2.x, m.mRow1.y - m.mRow2.y};
        const float span = static_cast<float>(column1) - static_cast<float>(column0);
        m_RowsBetweenStayInY = m_StepsIncrease && rowStep.y - std::fabs(m_StepY) * (span + 2.0f) > 0.0f;
        m_RadiusSlack = kRounding * 4.0f *
                        (radiusSquared + reachX * reachX + reachY * reachY +
                         columns * columns * (m_StepX * m_StepX + m_StepY * m_StepY));
    }

    // Whether any hex of the rows r0..r1 may reach beyond the region so far in x, from the
    // planes alone and without an exact test. Along the rows of one parity every bound is
    // linear in the row, so its least (and greatest) column over those rows is at their ends;
    // no row of the parity keeps a column below the greatest of those least columns (or above
    // the least of the greatest). Only where RowsBetweenStayInY.
    bool RowsCouldExtend(int32_t r0, int32_t r1, const ViewRegion& region, const ViewRegion& extent) const
    {
        for (int32_t parity = 0; parity < 2; ++parity)
        {
            const int32_t first = r0 + ((r0 & 1) != parity ? 1 : 0), last = r1 - ((r1 & 1) != parity ? 1 : 0);
            if (first > last)
                continue;
            // Row 2m + parity: its bounds and its start are linear in m.
            const float m0 = static_cast<float>(first >> 1), m1 = static_cast<float>(last >> 1);
            const float p = static_cast<float>(parity);
            float low = static_cast<float>(m_Column0), high = static_cast<float>(m_Column1);
            for (const Bound& b : m_Planes)
            {
                if (b.level)
                    continue;
                const float at = b.atRow0 + p * b.perParity;
                if (b.lower)
                    low = std::max(low, at + (b.perPair >= 0.0f ? m0 : m1) * b.perPair - b.columnSlack);
                else
                    high = std::min(high, at + (b.perPair >= 0.0f ? m1 : m0) * b.perPair + b.columnSlack);
            }
            // Whole columns: no row of this parity keeps one outside these.
            low = std::ceil(low);
            high = std::floor(high);
            if (!(low <= high))
                continue;
            const float start = m_Origin.x + p * m_ParityStep.x;
            const float startLow = start + std::min(m0 * m_PairStep.x, m1 * m_PairStep.x);
            const float startHigh = start + std::max(m0 * m_PairStep.x, m1 * m_PairStep.x);
            const float margin = kRounding * (std::fabs(startLow) + std::fabs(startHigh) + m_Span) + kColumnSlack;
            if (startLow + low * m_StepX + extent.minX - margin < region.minX ||
                startHigh + high * m_StepX + extent.maxX + margin > region.maxX)
                return true;
        }
        return false;
    }

    RowRun Solve(int32_t row) const
    {
        const ZhqVector2 base = WorldGrid::GetPlotCentre(m_Grid, 0, row);
        // Each plane, then the radius's two roots, bounds the columns from below or above.
        float bound[kBounds], slack[kBounds];
        bool doubtful = false;
        if (!PlaneBounds(base, bound, slack, doubtful))
            return {};
        // The radius keeps the columns where the squared distance, a quadratic, is below it.
        const float dx = base.x - m_Centre.x, dy = base.y - m_Centre.y;
        const float qb = 2.0f * (dx * m_StepX + dy * m_StepY);
        const float qc = dx * dx + dy * dy - m_RadiusSquared;
        const float disc = qb * qb - m_FourA * qc;
        // The smallest squared distance along the row, against the radius: clearly out or in doubt.
        const float nearest = -disc * m_InverseFourA;
        bound[6] = -std::numeric_limits<float>::infinity();
        bound[7] = std::numeric_limits<float>::infinity();
        slack[6] = slack[7] = 0.0f;
        if (!(std::fabs(nearest) > m_RadiusSlack))
            doubtful = true;
        else if (disc <= 0.0f)
            return {};
        else
        {
            const float root = std::sqrt(disc);
            bound[6] = (-qb - root) * m_InverseTwoA;
            bound[7] = (-qb + root) * m_InverseTwoA;
            slack[6] = slack[7] = m_RadiusSlack / root + kColumnSlack;
        }

        float low = static_cast<float>(m_Column0), high = static_cast<float>(m_Column1);
        float safeLow = low, safeHigh = high;
#pragma GCC unroll 8
        for (int i = 0; i < kBounds; ++i)
        {
            if (m_Lower[i])
            {
                low = std::max(low, bound[i]);
                safeLow = std::max(safeLow, bound[i] - slack[i]);
            }
            else
            {
                high = std::min(high, bound[i]);
                safeHigh = std::min(safeHigh, bound[i] + slack[i]);
            }
        }
        // No column is kept even allowing for rounding (or a bound is not a number).
        if (!(safeLow <= safeHigh))
            return {};
        // Held next to the row's columns, so that the conversions below stay in range.
        low = std::min(low, static_cast<float>(m_Column1) + 1.0f);
        high = std::max(high, static_cast<float>(m_Column0) - 1.0f);
        RowRun run;
        run.first = static_cast<int32_t>(std::ceil(low));
        run.last = static_cast<int32_t>(std::floor(high));
        const float first = static_cast<float>(run.first), last = static_cast<float>(run.last);
        // Certain ends: every bound clears them, and the next column outwards is cleared by
        // some bound or is past the row's own end, each by more than its slack.
        bool settled = !doubtful;
        bool shutBelow = run.first == m_Column0, shutAbove = run.last == m_Column1;
#pragma GCC unroll 8
        for (int i = 0; i < kBounds; ++i)
        {
            const float t = bound[i], s = slack[i];
            if (m_Lower[i])
            {
                settled = settled && t <= first - s;
                shutBelow = shutBelow || t > first - 1.0f + s;
            }
            else
            {
                settled = settled && t >= last + s;
                shutAbove = shutAbove || t < last + 1.0f - s;
            }
        }
        run.doubtful = !(settled && shutBelow && shutAbove);
        if (run.doubtful)
        {
            // The columns the ends may lie between.
            run.first = static_cast<int32_t>(std::ceil(safeLow));
            run.last = static_cast<int32_t>(std::floor(safeHigh));
        }
        return run;
    }

private:
    static constexpr int kBounds = 8;

    // The six planes' bounds on the columns of the row at base; false when a level plane
    // clearly keeps none of it.
    bool PlaneBounds(const ZhqVector2& base, float bound[kBounds], float slack[kBounds], bool& doubtful) const
    {
        bool kept = true;
#pragma GCC unroll 6
        for (int i = 0; i < 6; ++i)
        {
            const Bound& b = m_Planes[i];
            const ZhqPlane& p = b.plane;
            // The plane keeps the columns c with k + c x slope >= 0.
            const float k = p.a * (base.x + b.cornerX) + p.b * (base.y + b.cornerY) + p.c * b.z + p.d;
            if (b.level)
            {
                // Level along the row: all of it or none.
                if (std::fabs(k) <= 2.0f * b.slack)
                    doubtful = true;
                else if (k < 0.0f)
                    kept = false;
            }
            bound[i] = b.level ? b.idle : k * b.negInverseSlope;
            slack[i] = b.columnSlack;
        }
        return kept;
    }

    struct Bound
    {
        ZhqPlane plane;
        float cornerX = 0.0f, cornerY = 0.0f, z = 0.0f;
        float slack = 0.0f; // of the plane's distance
        bool level = false; // too flat along a row to bound a column
        float idle = 0.0f;  // the bound of a level plane
        bool lower = false;
        float atRow0 = 0.0f, perParity = 0.0f, perPair = 0.0f;
        float negInverseSlope = 0.0f;
        float columnSlack = 0.0f; // of its bound, in columns
    };

    // Relative rounding allowed for a sum of float products, far above its real size.
    static constexpr float kRounding = 1.0e-5f;
    static constexpr float kColumnSlack = 1.0e-3f;
    // A slope this small moves a plane's distance less than its rounding over any row.
    static constexpr float kLargestColumns = 1.0e5f;

    const WorldGrid& m_Grid;
    ZhqVector2 m_Centre;
    float m_RadiusSquared;
    int32_t m_Column0, m_Column1;
    float m_StepX = 0.0f, m_StepY = 0.0f;
    Bound m_Planes[6];
    float m_RadiusSlack = 0.0f;
    bool m_Lower[kBounds] = {}; // keeps the columns above its bound, else those below
    float m_Span = 0.0f;        // the largest move along a row
    ZhqVector2 m_Origin, m_ParityStep, m_PairStep;
    float m_FourA = 0.0f, m_InverseTwoA = 0.0f, m_InverseFourA = 0.0f;
    bool m_StepsIncrease = false;
    bool m_RowsBetweenStayInY = false;

public:
    // Whether x and y both grow along a row: its ends then hold its extremes.
    bool StepsIncrease() const
    {
        return m_StepsIncrease;
    }
    // Whether every hex of a row lies above every hex of the rows below it, so the rows between
    // the lowest and the highest with hexes cannot reach beyond them in y.
    bool RowsBetweenStayInY() const
    {
        return m_RowsBetweenStayInY;
    }
};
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

    // The exact test of one hex: inside the radius and its box not wholly outside a plane.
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

    const RowSolver solver(grid, extent, planes, {centreX, centreY}, radiusSquared, column0, column1,
                           std::max(std::fabs(boxMinX), std::fabs(boxMaxX)),
                           std::max(std::fabs(boxMinY), std::fabs(boxMaxY)));
    ViewRegion result = ViewRegion::Inverted();
    // Adds a row's hexes to the result; false when it keeps none.
    const auto addRow = [&](int32_t row) {
        RowRun run = solver.Solve(row);
        if (run.doubtful)
        {
            // Settle the row hex by hex over the columns its ends may lie between.
            int32_t first = std::max(column0, run.first), last = std::min(column1, run.last);
            ZhqVector3 lo, hi;
            while (first <= last && !seen(first, row, lo, hi))
                ++first;
            while (last > first && !seen(last, row, lo, hi))
                --last;
            run = {first, last, false};
        }
        if (run.first > run.last)
            return false;
        // The centre moves the same way along the whole row, so its ends hold its extremes.
        const ZhqVector2 first = WorldGrid::GetPlotCentre(grid, run.first, row);
        const ZhqVector2 last = WorldGrid::GetPlotCentre(grid, run.last, row);
        if (solver.StepsIncrease())
        {
            result.minX = std::min(result.minX, first.x + extent.minX);
            result.minY = std::min(result.minY, first.y + extent.minY);
            result.maxX = std::max(result.maxX, last.x + extent.maxX);
            result.maxY = std::max(result.maxY, last.y + extent.maxY);
            return true;
        }
        for (const ZhqVector2& hex : {first, last})
        {
            result.Extend(hex.x + extent.minX, hex.y + extent.minY);
            result.Extend(hex.x + extent.maxX, hex.y + extent.maxY);
        }
        return true;
    };
    // The lowest and the highest rows with hexes first: the rows between are then solved only
    // where their bounds may reach beyond what those found.
    int32_t bottom = row0;
    while (bottom <= row1 && !addRow(bottom))
        ++bottom;
    int32_t top = row1;
    while (top > bottom && !addRow(top))
        --top;
    // Halves of the rows between, down to a few rows, while they may reach beyond.
    const auto addRows = [&](const auto& self, int32_t r0, int32_t r1) -> void {
        if (r0 > r1 || (solver.RowsBetweenStayInY() && !solver.RowsCouldExtend(r0, r1, result, extent)))
            return;
        if (r1 - r0 < 2)
        {
            for (int32_t row = r0; row <= r1; ++row)
                addRow(row);
            return;
        }
        const int32_t middle = r0 + (r1 - r0) / 2;
        self(self, r0, middle);
        self(self, middle + 1, r1);
    };
    // The rows next to those, of the other parity, reach half a hex further either way: solved
    // first, they often leave the rows between nothing to add.
    if (bottom + 1 < top)
        addRow(bottom + 1);
    if (top - 1 > bottom + 1)
        addRow(top - 1);
    addRows(addRows, bottom + 2, top - 2);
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
    for (int32_t step = 0;
         step < kMaxSearchSteps && grid.boundsMin.x + static_cast<float>(kFirst + 1) * width < bounds.minX; ++step)
        ++kFirst;
    for (int32_t step = 0;
         step < kMaxSearchSteps && !(grid.boundsMin.x + static_cast<float>(kFirst) * width < bounds.minX); ++step)
        --kFirst;
    int32_t kLast = 0;
    for (int32_t step = 0;
         step < kMaxSearchSteps && grid.boundsMax.x + static_cast<float>(kLast - 1) * width > bounds.maxX; ++step)
        --kLast;
    for (int32_t step = 0;
         step < kMaxSearchSteps && !(grid.boundsMax.x + static_cast<float>(kLast) * width > bounds.maxX); ++step)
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
