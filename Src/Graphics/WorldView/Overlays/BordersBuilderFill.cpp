// The border builder's fills: rings round the boundary plots, fanned from their centres over
// the smoothed outline and the plots' inner corners, and whole hexagons for interior plots.
#include "Graphics/WorldView/Overlays/BordersBuilder.h"

#include "Graphics/Scene/HexLayout.h"
#include "Platform/NumberConversion.h"
#include "Types/Math/HexMath.h"

#include <algorithm>
#include <cfloat>
#include <cmath>
#include <cstring>

namespace Borders
{
namespace
{
// The smoothed outline's points of a step start this far before the step's first placeholder.
constexpr size_t kFillLead = 9;
} // namespace

BordersBuilder::Vec2 BordersBuilder::HexCentre(int32_t q, int32_t r) const
{
    const ZhqMatrixRow& m = m_HexToWorld;
    const double s = -static_cast<double>(q) - r;
    return {q * double{m.mRow0.x} + r * double{m.mRow1.x} + s * m.mRow2.x + m.mRow3.x,
            q * double{m.mRow0.y} + r * double{m.mRow1.y} + s * m.mRow2.y + m.mRow3.y};
}

void BordersBuilder::FillStream::Truncate(size_t points, size_t rings)
{
    outline.points.resize(points);
    outline.lineStarts.resize(rings);
    outline.closed.resize(rings);
    ringFirst.resize(rings);
    ringStop.resize(rings);
    placeholder.resize(points);
    shift.resize(points);
}

// The database writes a step's ring centre and corners next to the plot's wrapped column;
// the smoothed outline it leaves room for follows the unwrapped walk, so each placeholder
// keeps the shift that brings it to the same place. Placeholders are known by position: a
// real point may well lie at the world's origin.
void BordersBuilder::AppendFillStep(FillStream& fill, const Engine::HexEdgeCode& cursor, Engine::HexEdgeCode& ringStart,
                                    const Engine::HexEdgeCode& previous) const
{
    Engine::HexOutline& outline = fill.outline;
    const size_t before = outline.points.size();
    const size_t rings = outline.lineStarts.size();
    const int64_t cell = CellOf(cursor.x, cursor.y);
    const uint8_t edges = cell >= 0 ? static_cast<uint8_t>((marks[static_cast<size_t>(cell)] & kEdgeBits) >> 2) : 0;
    m_Featurelines->AppendHexOutline(outline, cursor, ringStart, previous, edges);
    const bool ringStarted = outline.lineStarts.size() > rings;
    const size_t first = before + (ringStarted ? 1 : 0);
    const size_t end = first + (ringStarted ? 1 : 0) + Engine::GameSplineDatabase::kOutlineReservedPoints;
    const Engine::HexPlot home = m_Featurelines->WrapPlot(cursor.x, cursor.y);
    const Vec2 wrapped = HexCentre(home.x, home.y);
    const Vec2 walked = HexCentre(cursor.x, cursor.y);
    fill.placeholder.resize(outline.points.size(), 0);
    fill.shift.resize(outline.points.size(), Vec2{wrapped.x - walked.x, wrapped.y - walked.y});
    for (size_t i = first; i < end && i < outline.points.size(); ++i)
        fill.placeholder[i] = 1;
    // Where the database's corner walk stopped: the next boundary edge round the plot.
    auto wrappedEdge = [this](const Engine::HexEdgeCode& e) {
        const Engine::HexPlot p = m_Featurelines->WrapPlot(e.x, e.y);
        return Engine::HexEdgeCode{p.x, p.y, p.z, static_cast<uint8_t>(e.code % 12)};
    };
    Engine::HexEdgeCode stop = Engine::GameSplineDatabase::StepNext(cursor);
    for (int step = 0; step < 6 && !(stop.code < 6 && (edges >> stop.code & 1u)) && !(stop == cursor); ++step)
        stop = Engine::GameSplineDatabase::StepNext(stop);
    if (ringStarted)
    {
        fill.ringFirst.push_back(wrappedEdge(cursor));
        fill.ringStop.push_back({});
    }
    if (!fill.ringStop.empty())
        fill.ringStop.back() = wrappedEdge(stop);
}

// The placeholders of one loop's part take the inner outline: the first of each run repeats
// the point before the run's, so the fan round the ring's centre closes onto the corners.
void BordersBuilder::PlaceOutline(FillStream& fill, size_t partStart, const std::vector<Vec2>& inner)
{
    const size_t n = inner.size();
    std::vector<Engine::SplinePoint>& points = fill.outline.points;
    size_t j = 0;
    for (size_t e = partStart; e < points.size() && j < n && n > 0; ++e)
    {
        if (!fill.placeholder[e])
            continue;
        const bool runStarts = e == partStart || !fill.placeholder[e - 1];
        const size_t lead = runStarts ? kFillLead + 1 : kFillLead;
        const Vec2& g = inner[(j + 10 * n - lead) % n];
        const Vec2& d = fill.shift[e];
        points[e] = {static_cast<float>(g.x + d.x), static_cast<float>(g.y + d.y)};
        if (!runStarts)
            ++j;
    }
}

bool BordersBuilder::SameHex(const Engine::SplinePoint& a, const Engine::SplinePoint& b) const
{
    ZhqVector4 hexes[2];
    const Engine::SplinePoint points[2] = {a, b};
    for (int i = 0; i < 2; ++i)
    {
        const ZhqVector2 h = ZhqMatrixRow::TransformCoord2(ZhqVector2{points[i].x, points[i].y}, m_WorldToHex);
        hexes[i] = {h.x, h.y, -h.x - h.y, 1.0f};
    }
    HexMath::RoundCubeCoords(hexes, hexes, 2);
    int64_t column[2];
    int32_t row[2];
    for (int i = 0; i < 2; ++i)
    {
        row[i] = Platform::ClampToInt32(hexes[i].y);
        column[i] = WrapColumn(int64_t{Platform::ClampToInt32(hexes[i].x)} + (row[i] >> 1), width);
    }
    return row[0] == row[1] && column[0] == column[1];
}

uint16_t BordersBuilder::BuildFill(const FillStream& fill, uint32_t owner, int32_t value, int32_t workerIndex)
{
    const std::vector<Engine::SplinePoint>& boundary = fill.outline.points;
    const std::vector<int32_t>& rings = fill.outline.lineStarts;
    if (boundary.empty() || rings.empty())
        return kNone;
    float bounds[4] = {FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX};
    for (const Engine::SplinePoint& v : boundary)
    {
        bounds[0] = std::min(bounds[0], v.x);
        bounds[1] = std::min(bounds[1], v.y);
        bounds[2] = std::max(bounds[2], v.x);
        bounds[3] = std::max(bounds[3], v.y);
    }
    std::vector<Engine::SplinePoint> vertices = boundary;
    std::vector<uint32_t> triangles;
    auto triangle = [&triangles](size_t a, size_t b, size_t c) {
        triangles.insert(triangles.end(),
                         {static_cast<uint32_t>(a), static_cast<uint32_t>(b), static_cast<uint32_t>(c)});
    };
    // Each ring is a fan round a boundary plot's centre, ending where the next ring starts or its
    // loop ends; it closes onto itself, or onto the next ring round the same hex.
    for (size_t r = 0; r < rings.size(); ++r)
    {
        const size_t first = static_cast<size_t>(rings[r]);
        size_t end = r + 1 < rings.size() ? static_cast<size_t>(rings[r + 1]) : boundary.size();
        for (size_t loopEnd : fill.loopEnds)
            if (loopEnd > first)
            {
                end = std::min(end, loopEnd);
                break;
            }
        if (end < first + 3)
            continue;
        for (size_t k = 1; first + k + 1 < end; ++k)
            triangle(first, first + k, first + k + 1);
        const size_t last = end - 1;
        if (rings.size() == 1)
        {
            triangle(first, last, first + 1);
            continue;
        }
        // The ring that starts at this one's stop edge continues the fan (itself when the ring
        // goes all round). Taking merely the next ring in the same hex would, in a hex where
        // two loops start, close across the hex over the other rings.
        size_t next = rings.size();
        for (size_t t = 0; t < rings.size() && next == rings.size(); ++t)
            if (fill.ringFirst[(r + t) % rings.size()] == fill.ringStop[r])
                next = (r + t) % rings.size();
        for (size_t t = 1; t < rings.size() && next == rings.size(); ++t)
            if (SameHex(boundary[static_cast<size_t>(rings[(r + t) % rings.size()])], boundary[first]))
                next = (r + t) % rings.size();
        if (next < rings.size())
            triangle(first, last, static_cast<size_t>(rings[next]) + 1);
    }
    // Plots with no boundary edge are whole hexagons.
    ZhqVector2 corners[6];
    HexMath::GetCornerOffsets(m_HexToWorld, corners);
    for (int32_t y = 0; y < height; ++y)
        for (int32_t x = 0; x < width; ++x)
        {
            const uint16_t m = marks[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(width)];
            if (!(m & kInRegion) || (m & kEdgeBits))
                continue;
            const Vec2 c = HexCentre(AxialQ(x, y), y);
            const size_t base = vertices.size();
            for (const ZhqVector2& corner : corners)
                vertices.push_back({static_cast<float>(c.x + corner.x), static_cast<float>(c.y + corner.y)});
            for (int i = 0; i < 12; i += 3)
                triangle(base + HexMath::HexFanIndices[i], base + HexMath::HexFanIndices[i + 1],
                         base + HexMath::HexFanIndices[i + 2]);
        }
    if (triangles.empty())
        return kNone;

    uint16_t head = kNone, tail = kNone, chunk = kNone;
    uint32_t used = 0;
    auto begin = [&]() -> bool {
        const uint16_t fresh = TakeFillChunk(workerIndex);
        if (fresh == kNone)
            return false;
        BorderChunk& c = fillChunks[fresh];
        std::memcpy(c.bounds, bounds, sizeof bounds);
        c.owner = owner;
        c.value = value;
        c.count = 0;
        c.next = kNone;
        fillPages[c.page].dirty = 1;
        (tail != kNone ? fillChunks[tail].next : head) = fresh;
        tail = chunk = fresh;
        used = 0;
        return true;
    };
    if (!begin())
    {
        m_OutOfChunks = true;
        return kNone;
    }
    for (uint32_t index : triangles)
    {
        if (used == kFillChunkVertices)
        {
            fillChunks[chunk].count = static_cast<uint16_t>(used / 3);
            if (!begin())
            {
                ReleaseFillChunks(head);
                m_OutOfChunks = true;
                return kNone;
            }
        }
        const BorderChunk& c = fillChunks[chunk];
        BorderFillPage& page = fillPages[c.page];
        page.vertices[c.firstVertex + used] = {vertices[index].x, vertices[index].y, 0.0f, 0.0f};
        page.indices[c.firstVertex + used] = static_cast<uint16_t>(used);
        ++used;
    }
    fillChunks[chunk].count = static_cast<uint16_t>(used / 3);
    if (m_KeepReports)
    {
        FillReport report{owner, static_cast<uint32_t>(triangles.size() / 3), static_cast<uint32_t>(rings.size())};
        for (size_t t = 0; t < triangles.size(); t += 3)
        {
            const Engine::SplinePoint& a = vertices[triangles[t]];
            const Engine::SplinePoint& b = vertices[triangles[t + 1]];
            const Engine::SplinePoint& c = vertices[triangles[t + 2]];
            const double area =
                0.5 * ((double{b.x} - a.x) * (double{c.y} - a.y) - (double{c.x} - a.x) * (double{b.y} - a.y));
            report.signedArea += area;
            report.absoluteArea += std::abs(area);
        }
        m_FillReports.push_back(report);
    }
    return head;
}
} // namespace Borders
