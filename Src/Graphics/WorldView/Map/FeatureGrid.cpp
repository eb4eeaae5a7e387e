/*
 * Holds a cell of flags and outline handles for each plot of a hex map, and answers geometric
 * questions about plots, edges and outlines. The order is Create, SetPlotFlags for the plots,
 * LinkEdges, then Build, since Build reads the coast bits that LinkEdges derives. Build stores
 * each outline as one closed point run, bent along rivers and coasts where lines are found and a
 * plain hexagon otherwise, and the cell's six handles are overlapping slices of that run. Plots
 * are addressed by column and row, while neighbour steps are taken in axial coordinates.
 */
#include "Graphics/WorldView/Map/FeatureGrid.h"

#include "Graphics/Common/Geometry2D.h"
#include "Graphics/WorldView/Map/FeatureGridLines.h"
#include "Graphics/WorldView/Map/FeatureGridOutline.h"
#include "Types/Math/HexMath.h"

#include <cmath>

namespace
{
// Steps in axial q and r, going round the plot, so the opposite of edge e is (e + 3) % 6.
constexpr int32_t kEdgeSteps[6][2] = {{1, 0}, {0, 1}, {-1, 1}, {-1, 0}, {0, -1}, {1, -1}};

// Brings any edge number into 0 to 5, negative ones included: -1 gives 5 and 7 gives 1.
int32_t EdgeIndex(int32_t edge)
{
    return ((edge % 6) + 6) % 6;
}

// Rounds down to a multiple of 1/128, also below zero: -0.001 becomes -0.0078125.
float Quantise(float v)
{
    return std::floor(v * 128.0f) / 128.0f;
}

ZhqVector2 Add(ZhqVector2 a, ZhqVector2 b)
{
    return {a.x + b.x, a.y + b.y};
}

ZhqVector2 Sub(ZhqVector2 a, ZhqVector2 b)
{
    return {a.x - b.x, a.y - b.y};
}

float Cross(ZhqVector2 a, ZhqVector2 b)
{
    return a.x * b.y - a.y * b.x;
}

float LengthSq(ZhqVector2 a)
{
    return a.x * a.x + a.y * a.y;
}

const FeatureCell kEmptyCell = {};
} // namespace

// Starts an empty grid, with negative sizes taken as 0. The spline set is kept by pointer and must
// stay alive until Build has read it.
void FeatureGrid::Create(const FeatureGridMap& map, const Engine::SplineSet* splines)
{
    m_Map = map;
    m_Map.width = map.width > 0 ? map.width : 0;
    m_Map.height = map.height > 0 ? map.height : 0;
    m_pSplines = splines;
    m_Cells.assign(static_cast<size_t>(m_Map.width) * static_cast<size_t>(m_Map.height), FeatureCell{});
    m_Store.Clear();
    m_uFailedOutlines = 0;
    m_uDroppedLineHandles = 0;
    m_Origin = WorldGrid::GetPlotCentre(m_Map.grid, 0, 0);
    // One wrap period: along row 0, so an odd row count adds no half step.
    m_fWorldWidth = WorldGrid::GetPlotCentre(m_Map.grid, m_Map.width, 0).x - m_Origin.x;
    for (int32_t e = 0; e < 6; ++e)
    {
        const float q = static_cast<float>(kEdgeSteps[e][0]), r = static_cast<float>(kEdgeSteps[e][1]);
        const float s = -q - r;
        const ZhqMatrixRow& m = m_Map.grid.hexToWorld;
        // A step is a difference between plot centres, so the matrix's translation row is left
        // out.
        m_Steps[e] = {q * m.mRow0.x + r * m.mRow1.x + s * m.mRow2.x, q * m.mRow0.y + r * m.mRow1.y + s * m.mRow2.y};
    }
}

void FeatureGrid::Shutdown()
{
    m_Cells.clear();
    m_Cells.shrink_to_fit();
    m_Store.Clear();
    m_pSplines = nullptr;
    m_Map = FeatureGridMap{};
}

// Folds any plot position onto a stored cell, and needs a grid that is not empty because it
// divides by both sizes. Columns wrap: with a width of 10, column -3 becomes 157 and then 7. Rows
// mirror: -1 reads row 1, and with 10 rows, row 10 reads row 9. The 64-bit values keep the
// negations from overflowing.
size_t FeatureGrid::CellIndex(int32_t x, int32_t y) const
{
    const int64_t w = m_Map.width, h = m_Map.height;
    int64_t column = x, row = y;
    if (row < 0)
        row = -row;
    if (row >= h)
        row = h - (row % h) - 1;
    if (column < 0)
        column += 16 * w * ((-column) / (16 * w) + 1);
    column %= w;
    return static_cast<size_t>(row * w + column);
}

const FeatureCell& FeatureGrid::GetCell(int32_t x, int32_t y) const
{
    // The unsigned casts turn negative coordinates into huge ones, so one comparison per axis
    // covers both ends.
    if (static_cast<uint32_t>(x) < static_cast<uint32_t>(m_Map.width) &&
        static_cast<uint32_t>(y) < static_cast<uint32_t>(m_Map.height))
        return m_Cells[static_cast<size_t>(y) * static_cast<size_t>(m_Map.width) + static_cast<size_t>(x)];
    if (m_Cells.empty())
        return kEmptyCell;
    return m_Cells[CellIndex(x, y)];
}

// Overwrites both words, including bits that LinkEdges has derived, so it belongs before that
// call. Plots off the map are ignored, not folded.
void FeatureGrid::SetPlotFlags(int32_t x, int32_t y, uint32_t flags, uint32_t extra)
{
    if (x < 0 || y < 0 || x >= m_Map.width || y >= m_Map.height)
        return;
    FeatureCell& cell = m_Cells[static_cast<size_t>(y) * m_Map.width + x];
    cell.flags = flags;
    cell.extra = extra;
}

// Converts to axial, steps, and converts back, because the column of a diagonal neighbour depends
// on the row's parity: edge 1 of (2,1) leads to (3,2), but edge 1 of (2,2) leads to (2,3). The
// result is neither wrapped nor clamped.
void FeatureGrid::NeighbourPlot(int32_t x, int32_t y, int32_t edge, int32_t& nx, int32_t& ny)
{
    const int32_t e = EdgeIndex(edge);
    const int32_t q = x - (y >> 1) + kEdgeSteps[e][0];
    ny = y + kEdgeSteps[e][1];
    nx = q + (ny >> 1);
}

// Derives the bits that depend on two plots. It only ever adds bits, so changed plot flags need
// SetPlotFlags again before another run.
void FeatureGrid::LinkEdges()
{
    using namespace FeatureFlags;
    // Edges 0, 4 and 5 carry the gameplay bits; their opposites are 3, 1 and 2.
    constexpr int32_t kOwnEdges[3] = {0, 4, 5};
    for (int32_t y = 0; y < m_Map.height; ++y)
        for (int32_t x = 0; x < m_Map.width; ++x)
        {
            FeatureCell& cell = m_Cells[static_cast<size_t>(y) * m_Map.width + x];
            const uint32_t kind = KindOf(cell.flags);
            for (int32_t e = 0; e < 6; ++e)
            {
                int32_t nx, ny;
                NeighbourPlot(x, y, e, nx, ny);
                const FeatureCell& neighbour = m_Cells[CellIndex(nx, ny)];
                const uint32_t other = KindOf(neighbour.flags);
                // A coast needs water on exactly one side; an edge next to a plot without a kind
                // gets none.
                if (kind != kNone && other != kNone && ((kind == kWater) != (other == kWater)))
                    cell.flags |= 1u << (kCoastShift + e);
                if (other == kMountain)
                    cell.flags |= 1u << (kMountainShift + e);
            }
            for (int32_t e : kOwnEdges)
            {
                int32_t nx, ny;
                NeighbourPlot(x, y, e, nx, ny);
                FeatureCell& neighbour = m_Cells[CellIndex(nx, ny)];
                const int32_t opposite = (e + 3) % 6;
                // Copies the mark to the plot on the other side. The bits set in extra are 3, 1
                // and 2 while those read are 0, 4 and 5, so copies are not passed on and the plot
                // order does not matter.
                if (cell.extra & (1u << e))
                    neighbour.extra |= 1u << opposite;
                if ((cell.flags & (1u << e)) && !(cell.flags & (1u << (kSecondRiverShift + e))))
                    neighbour.flags |= 1u << (kSecondRiverShift + opposite);
            }
        }
}

void FeatureGrid::Build()
{
    FeatureGridLines::PlotLineLists lists;
    lists.Init(m_Cells.size());
    if (m_pSplines)
        FeatureGridLines::Collect(*m_pSplines, *this, m_Store, lists);
    m_uDroppedLineHandles = lists.dropped;
    for (int32_t y = 0; y < m_Map.height; ++y)
        for (int32_t x = 0; x < m_Map.width; ++x)
        {
            const auto& list = lists.lists[static_cast<size_t>(y) * m_Map.width + x];
            // Every plot ends up with an attempt at a plain hexagon when no bent outline could be
            // made.
            if (!BuildBentOutline(x, y, list.handles, list.count))
                BuildPlainOutline(x, y);
        }
    // The lines are read during the build only.
    m_pSplines = nullptr;
}

// Returns false, leaving the cell's handles alone, when the plot is not land or mountain, has no
// edge to bend, has no line near it, or the store takes no more points.
bool FeatureGrid::BuildBentOutline(int32_t x, int32_t y, const uint32_t* handles, uint32_t handleCount)
{
    using namespace FeatureFlags;
    FeatureCell& cell = m_Cells[static_cast<size_t>(y) * m_Map.width + x];
    const uint32_t kind = KindOf(cell.flags);
    if (kind != kLand && kind != kMountain)
        return false;
    FeatureGridOutline::PlotFrame frame;
    const uint32_t lineEdges = ((cell.flags >> kRiverShift) | (cell.flags >> kCoastShift)) & 0x3F;
    // Edges at the map border, or facing a plot without a kind, stay straight even if they carry a
    // river or coast bit.
    frame.bend = lineEdges & GetInMapEdgeMask(x, y) & GetKindEdgeMask(x, y);
    if (frame.bend == 0 || handleCount == 0)
        return false;
    const ZhqVector2 centre = GetPlotCentre(x, y);
    for (int32_t e = 0; e < 6; ++e)
    {
        frame.steps[e] = m_Steps[e];
        frame.corners[e] = Sub(GetCorner(x, y, e), centre);
    }
    // The box reaches a whole neighbour step from the centre rather than half of one, so lines
    // running a little outside the plot are still picked up.
    const ZhqVector2 half = {std::fabs(m_Steps[0].x), std::fabs(m_Steps[1].y)};
    std::vector<FeatureGridOutline::Segment> segments;
    for (uint32_t h = 0; h < handleCount; ++h)
    {
        const ZhqVector2* points = m_Store.Points(handles[h]);
        const uint32_t count = FeatureLineStore::Count(handles[h]);
        // Handles that resolve to no points and runs of fewer than two points add no segment.
        for (uint32_t i = 0; points && i + 1 < count; ++i)
        {
            const ZhqVector2 a = Sub(points[i], centre), b = Sub(points[i + 1], centre);
            if (Math::SegmentIntersectsRect2D(half, a, b))
            {
                segments.push_back({a, b});
                continue;
            }
            // A line drawn across the seam reaches the plot one world width away.
            for (float shift : {m_fWorldWidth, -m_fWorldWidth})
            {
                const ZhqVector2 sa = {a.x + shift, a.y}, sb = {b.x + shift, b.y};
                if (m_Map.wraps && Math::SegmentIntersectsRect2D(half, sa, sb))
                {
                    segments.push_back({sa, sb});
                    break;
                }
            }
        }
    }
    if (segments.empty())
        return false;
    std::vector<ZhqVector2> points;
    uint32_t counts[6];
    // A failure is only counted: the points and counts that come back are stored all the same.
    if (!FeatureGridOutline::BendOutline(frame, std::move(segments), points, counts))
        ++m_uFailedOutlines;
    for (ZhqVector2& p : points)
        p = Add(p, centre);
    // Repeating the first point closes the run, so that the last edge can end on it.
    points.push_back(points.front());
    const uint32_t run = m_Store.Add(points.data(), static_cast<uint32_t>(points.size()));
    if (!run)
        return false;
    uint32_t first = FeatureLineStore::First(run);
    for (uint32_t e = 0; e < 6; ++e)
    {
        // Each slice takes one extra point, the first of the next edge. With counts of 3 and 1
        // from point 10, edge 0 covers points 10 to 13 and edge 1 covers 13 and 14.
        cell.edges[e] = FeatureLineStore::MakeHandle(FeatureLineStore::Page(run) - 1, first, counts[e] + 1);
        first += counts[e];
    }
    return true;
}

// Stores seven points, the last repeating the first, and gives each edge two of them: edge 2 holds
// points 2 and 3. If the store refuses the run, the handles are 0 and the outline getters return
// empty runs.
void FeatureGrid::BuildPlainOutline(int32_t x, int32_t y)
{
    FeatureCell& cell = m_Cells[static_cast<size_t>(y) * m_Map.width + x];
    ZhqVector2 points[7];
    for (int32_t k = 0; k < 6; ++k)
    {
        const ZhqVector2 corner = GetCorner(x, y, k);
        points[k] = {Quantise(corner.x), Quantise(corner.y)};
    }
    points[6] = points[0];
    const uint32_t run = m_Store.Add(points, 7);
    for (uint32_t e = 0; e < 6; ++e)
        cell.edges[e] =
            run ? FeatureLineStore::MakeHandle(FeatureLineStore::Page(run) - 1, FeatureLineStore::First(run) + e, 2)
                : 0;
}

ZhqVector2 FeatureGrid::GetPlotCentre(int32_t x, int32_t y) const
{
    return WorldGrid::GetPlotCentre(m_Map.grid, x, y);
}

// Adds the step instead of looking up the neighbour plot, so the result stays adjacent across the
// seam and beyond the map's border.
ZhqVector2 FeatureGrid::GetNeighbourCentre(int32_t x, int32_t y, int32_t edge) const
{
    return Add(GetPlotCentre(x, y), m_Steps[EdgeIndex(edge)]);
}

ZhqVector2 FeatureGrid::GetEdgeMidpoint(int32_t x, int32_t y, int32_t edge) const
{
    const ZhqVector2 step = m_Steps[EdgeIndex(edge)];
    return Add(GetPlotCentre(x, y), {0.5f * step.x, 0.5f * step.y});
}

ZhqVector2 FeatureGrid::GetCorner(int32_t x, int32_t y, int32_t corner) const
{
    const int32_t k = EdgeIndex(corner);
    const ZhqVector2 a = m_Steps[EdgeIndex(k - 1)], b = m_Steps[k];
    // A corner is the centroid of three plot centres: this one and those across edges k - 1 and k.
    // Edge e therefore runs from corner e to corner e + 1.
    return Add(GetPlotCentre(x, y), {(a.x + b.x) / 3.0f, (a.y + b.y) / 3.0f});
}

const FeatureCell& FeatureGrid::GetNeighbourCell(int32_t x, int32_t y, int32_t edge) const
{
    int32_t nx, ny;
    NeighbourPlot(x, y, edge, nx, ny);
    return GetCell(nx, ny);
}

FeatureRun FeatureGrid::GetEdgeOutline(const FeatureCell& cell, int32_t edge) const
{
    // Edge numbers are not wrapped here, unlike in the position getters.
    if (edge < 0 || edge > 5)
        return {};
    const uint32_t handle = cell.edges[edge];
    const ZhqVector2* points = m_Store.Points(handle);
    return points ? FeatureRun{FeatureLineStore::Count(handle), points} : FeatureRun{};
}

FeatureRun FeatureGrid::GetOutline(const FeatureCell& cell) const
{
    // The six edge runs follow one another in one stored run: its range is checked once.
    uint32_t count = 0;
    for (uint32_t handle : cell.edges)
    {
        const uint32_t n = FeatureLineStore::Count(handle);
        // The end point shared with the next edge is left out. A plain hexagon sums to 6, the
        // range of 7 including the closing point is checked, and the run returned has 6 points
        // without the repeat.
        count += n ? n - 1 : 0;
    }
    const uint32_t first = cell.edges[0];
    const uint32_t whole =
        FeatureLineStore::MakeHandle(FeatureLineStore::Page(first) - 1, FeatureLineStore::First(first), count + 1);
    const ZhqVector2* points = FeatureLineStore::Page(first) ? m_Store.Points(whole) : nullptr;
    return points ? FeatureRun{count, points} : FeatureRun{};
}

uint32_t FeatureGrid::GetInMapEdgeMask(int32_t x, int32_t y) const
{
    uint32_t mask = 0;
    for (int32_t e = 0; e < 6; ++e)
    {
        int32_t nx, ny;
        NeighbourPlot(x, y, e, nx, ny);
        const bool rowIn = ny >= 0 && ny < m_Map.height;
        // On a wrapping map every column exists, so only the rows can lead outside.
        const bool columnIn = m_Map.wraps || (nx >= 0 && nx < m_Map.width);
        mask |= (rowIn && columnIn) ? 1u << e : 0u;
    }
    return mask;
}

// Neighbours off the map are read through the folding of GetCell and may report a kind, so combine
// this with GetInMapEdgeMask where the border matters.
uint32_t FeatureGrid::GetKindEdgeMask(int32_t x, int32_t y) const
{
    uint32_t mask = 0;
    for (int32_t e = 0; e < 6; ++e)
        mask |= FeatureFlags::KindOf(GetNeighbourCell(x, y, e).flags) != FeatureFlags::kNone ? 1u << e : 0u;
    return mask;
}

// The nearest edge is the one whose neighbour centre is closest, after moving the position to this
// plot's side of the seam. Ties go to the lower edge, and a NaN position gives 0.
int32_t FeatureGrid::GetNearestEdge(int32_t x, int32_t y, ZhqVector2 position) const
{
    const ZhqVector2 p = UnwrapPosition(position, x, y);
    const ZhqVector2 centre = GetPlotCentre(x, y);
    int32_t best = 0;
    float bestDistance = INFINITY;
    for (int32_t e = 0; e < 6; ++e)
    {
        const float d = LengthSq(Sub(p, Add(centre, m_Steps[e])));
        if (d < bestDistance)
        {
            bestDistance = d;
            best = e;
        }
    }
    return best;
}

bool FeatureGrid::IsInsideOutline(ZhqVector2 position, ZhqVector2 centre, const FeatureCell& cell) const
{
    const ZhqVector2 d = Sub(position, centre);
    if (!std::isfinite(d.x) || !std::isfinite(d.y))
        return false;
    // Anything within 16 units of the centre counts as inside. This also guarantees a length above
    // zero for the division below.
    if (LengthSq(d) < 256.0f)
        return true;
    for (int32_t e = 0; e < 6; ++e)
    {
        const FeatureRun run = GetEdgeOutline(cell, e);
        if (run.count < 2)
            continue;
        const ZhqVector2 first = Sub(run.points[0], centre), last = Sub(run.points[run.count - 1], centre);
        // Picks the edge whose wedge, seen from the centre, contains the position; the outline
        // runs counter-clockwise.
        if (!(Cross(first, d) >= 0.0f && Cross(last, d) <= 0.0f))
            continue;
        const uint32_t bent = (1u << (FeatureFlags::kRiverShift + e)) | (1u << (FeatureFlags::kCoastShift + e));
        // For an edge with neither river nor coast, lying in the wedge is enough and no distance
        // is measured.
        if (!(cell.flags & bent))
            return true;
        const float length = std::sqrt(LengthSq(d));
        // The point tested lies 4 units further out, so a position closer than that to a bent edge
        // counts as outside: (20,0) is tested as (24,0).
        const ZhqVector2 probe = {d.x + 4.0f * d.x / length, d.y + 4.0f * d.y / length};
        for (uint32_t i = 1; i < run.count; ++i)
        {
            const ZhqVector2 b = Sub(run.points[i], centre);
            // Skips points the ray has not reached yet; the first one at or past it ends the
            // segment that the ray crosses.
            if (Cross(b, d) > 0.0f)
                continue;
            const ZhqVector2 a = Sub(run.points[i - 1], centre);
            return Cross(Sub(b, a), Sub(probe, a)) >= 0.0f;
        }
        return false;
    }
    return false;
}

void FeatureGrid::WorldToPlot(ZhqVector2 position, int32_t& x, int32_t& y) const
{
    const ZhqMatrixRow& m = m_Map.grid.worldToHex;
    ZhqVector4 cube = {position.x * m.mRow0.x + position.y * m.mRow1.x + m.mRow3.x,
                       position.x * m.mRow0.y + position.y * m.mRow1.y + m.mRow3.y,
                       position.x * m.mRow0.z + position.y * m.mRow1.z + m.mRow3.z, 1.0f};
    // Checked before the casts to integer, which are undefined for values out of range. The result
    // used instead is far off any map, yet leaves room to add a map width without overflow.
    if (!std::isfinite(cube.x) || !std::isfinite(cube.y) || std::fabs(cube.x) > 1e8f || std::fabs(cube.y) > 1e8f)
    {
        x = y = INT32_MIN / 4;
        return;
    }
    HexMath::RoundCubeCoords(&cube, &cube, 1);
    const int32_t q = static_cast<int32_t>(cube.x), r = static_cast<int32_t>(cube.y);
    y = r;
    x = q + (r >> 1);
}

namespace
{
// Half the sum of the absolute cube differences, after undoing the row offset: (0,0) to (1,2)
// gives 0, 2 and -2, so 2 steps.
int32_t HexDistance(int32_t x0, int32_t y0, int32_t x1, int32_t y1)
{
    const int64_t q0 = x0 - (y0 >> 1), q1 = x1 - (y1 >> 1);
    const int64_t dq = q1 - q0, dr = int64_t(y1) - y0;
    const int64_t ds = -dq - dr;
    const int64_t d = (std::llabs(dq) + std::llabs(dr) + std::llabs(ds)) / 2;
    return d > INT32_MAX ? INT32_MAX : static_cast<int32_t>(d);
}
} // namespace

// Moves a position by one world width when that brings it onto the plot or next to it. On a map 80
// wide, a position in column 79 seen from column 0 becomes column -1. Positions near the plot
// already, or near it under neither shift, come back unchanged.
ZhqVector2 FeatureGrid::UnwrapPosition(ZhqVector2 position, int32_t x, int32_t y) const
{
    if (!m_Map.wraps || m_Map.width <= 0)
        return position;
    int32_t hx, hy;
    WorldToPlot(position, hx, hy);
    if (HexDistance(x, y, hx, hy) < 2)
        return position;
    if (HexDistance(x, y, hx + m_Map.width, hy) <= 1)
        return {position.x + m_fWorldWidth, position.y};
    if (HexDistance(x, y, hx - m_Map.width, hy) <= 1)
        return {position.x - m_fWorldWidth, position.y};
    return position;
}
