// The outlines around a plot's roads: an outer one a little wider than the road for blocker A
// and an inner one of the road's width for blocker B and the plot's route polygons (large
// items of kind 3, payload {points, count}), read by the landmarks and farms.
#include "Graphics/Common/Geometry2D.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Graphics/WorldView/Routes/RouteGrid.h"
#include "Platform/Memory.h"

#include <algorithm>
#include <cstring>

namespace WorldView
{
namespace
{
constexpr uint32_t kOuterBlockerKind = 16;
constexpr uint32_t kInnerBlockerKind = 32;
constexpr uint8_t kRoutePolygonKind = 3;
// Compared with the point room of both outlines together, four points per path point: 16,383 path
// points need 65,532 and pass, while 16,384 need 65,536 and the plot gets no outlines.
constexpr uint32_t kMaxOutlinePoints = 65534;
constexpr uint32_t kMaxRoutePolygons = 32;
// Outer outlines reach this far beyond the road's half width.
constexpr float kOuterMargin = 2.0f;
constexpr float kIdentity[6] = {0.0f, 0.0f, 1.0f, 0.0f, 0.0f, 1.0f};

float Cross(const ZhqVector2& a, const ZhqVector2& b)
{
    return a.x * b.y - a.y * b.x;
}

BlockerPolygonRange* RangesOf(void* outlines)
{
    return static_cast<BlockerPolygonRange*>(outlines);
}
} // namespace

// Walks the strip once, collecting a left and a right side at halfWidth along the normals, then
// joins them into one ring. `out` needs room for two points per path point. Returns the ring's
// point count, or -1 with `out` untouched when fewer than three points remain, as with an empty or
// one-point strip.
int32_t OffsetRouteOutline(const RoutePath& strip, float halfWidth, ZhqVector2* out)
{
    const size_t n = strip.points.size();
    if (n == 0)
        return -1;
    std::vector<ZhqVector2> first, second;
    first.reserve(n);
    second.reserve(n);
    first.push_back(strip.points[0].position + strip.points[0].normal * halfWidth);
    second.push_back(strip.points[0].position - strip.points[0].normal * halfWidth);
    for (size_t k = 1; k < n; ++k)
    {
        const ZhqVector2& centre = strip.points[k].position;
        const ZhqVector2 offset = strip.points[k].normal * halfWidth;
        // The rung through the last points taken on both sides.
        const ZhqVector2 from = first.back();
        const ZhqVector2 rung = second.back() - from;
        const float rungLengthSq = rung.LengthSquared();
        const float centreSide = Cross(rung, centre - from);
        // A candidate is kept only if it lies on the same side of the rung as the new centre and
        // more than 0.1 from the rung's line, which drops points that fold back on the inside of a
        // tight bend. With a rung from (0, 1) to (0, -1) and a centre ahead at x = 1, a candidate
        // at x = 1 gives 4 / 4 = 1 and stays; one at x = 0.05 gives 0.01 / 4 = 0.0025 and goes. A
        // rung of no length rejects everything.
        const auto takes = [&](const ZhqVector2& candidate) {
            const float side = Cross(rung, candidate - from);
            if (!(rungLengthSq > 0.0f) || side * centreSide <= 0.0f)
                return false;
            return side * side / rungLengthSq > 0.01f;
        };
        const ZhqVector2 a = centre + offset;
        const ZhqVector2 b = centre - offset;
        // Both sides are judged against the same rung; one may advance while the other keeps its
        // last point, so the sides can differ in length.
        const bool takeA = takes(a);
        const bool takeB = takes(b);
        if (takeA)
            first.push_back(a);
        if (takeB)
            second.push_back(b);
    }
    const size_t count = first.size() + second.size();
    if (count < 3)
        return -1;
    std::copy(first.begin(), first.end(), out);
    // The second side runs backwards so the ring closes without crossing itself: a0, a1, then b1,
    // b0.
    std::reverse_copy(second.begin(), second.end(), out + first.size());
    // Gives every ring the same winding, whichever way its path runs.
    if (Math::PolygonArea2D(out, out + count) > 0.0f)
        std::reverse(out, out + count);
    return static_cast<int32_t>(count);
}

void RouteGrid::FreeRetiredOutlines(bool all)
{
    // Freeing them all needs no count: a shut-down database may be gone already.
    const uint32_t now = !all && m_Blockers ? m_Blockers->GetUpdateCount() : 0;
    size_t kept = 0;
    for (const auto& [buffer, since] : m_RetiredOutlines)
    {
        // Any change of the count since the buffer was retired frees it; entries still waiting are
        // packed to the front.
        if (all || !m_Blockers || now != since)
            Platform::Free(buffer);
        else
            m_RetiredOutlines[kept++] = {buffer, since};
    }
    m_RetiredOutlines.resize(kept);
}

void RouteGrid::DropOutlines(RoutePlot& plot)
{
    if (!plot.built)
        return;
    RouteBuiltData& record = *plot.built;
    if (m_Blockers)
    {
        // The blockers point into the outline buffer, so they are disabled before it is retired
        // with the current update count.
        m_Blockers->DisableBlocker(record.blockerA);
        m_Blockers->DisableBlocker(record.blockerB);
    }
    record.blockerA = nullptr;
    record.blockerB = nullptr;
    if (record.outlines)
        m_RetiredOutlines.push_back({record.outlines, m_Blockers ? m_Blockers->GetUpdateCount() : 0});
    record.outlines = nullptr;
    record.outerOutlines = 0;
    record.innerOutlines = 0;
}

// Expects the record's previous outlines to be dropped already, since the buffer pointer is
// overwritten here.
void RouteGrid::BuildOutlines(RouteBuildPlot& build)
{
    const RouteDescription* description = build.record->description;
    std::vector<const RoutePath*> strips;
    uint64_t points = 0;
    for (const RouteStrip& strip : ListStrips(build))
    {
        strips.push_back(strip.path);
        points += strip.path->points.size();
    }
    const uint64_t n = 4 * points;
    // The limits are tested before BuiltOf, so a plot without strips takes no record from the
    // pool.
    RouteBuiltData* built = n == 0 || n > kMaxOutlinePoints || !description ? nullptr : BuiltOf(*build.record);
    if (!built)
        return;
    RouteBuiltData& record = *built;
    const size_t rangeBytes = sizeof(BlockerPolygonRange) * 2 * strips.size();
    // Sized for the worst case: strips of 5 and 3 points get 4 ranges and 32 points. Points
    // dropped by the offsetting leave the tail unused.
    void* buffer = Platform::AllocateAligned(rangeBytes + sizeof(ZhqVector2) * n, 16);
    if (!buffer)
        return;
    std::memset(buffer, 0, rangeBytes + sizeof(ZhqVector2) * n);
    BlockerPolygonRange* ranges = RangesOf(buffer);
    auto* at = reinterpret_cast<ZhqVector2*>(static_cast<unsigned char*>(buffer) + rangeBytes);
    uint32_t outer = 0, inner = 0;
    const float halfWidth = description->width * 0.5f;
    // The outer pass must come first: AddRouteBlockers finds the inner ranges right behind the
    // outer ones. A road of width 6 is outlined at 5, then at 3.
    for (const float width : {halfWidth + kOuterMargin, halfWidth})
        for (const RoutePath* strip : strips)
        {
            const int32_t count = OffsetRouteOutline(*strip, width, at);
            if (count < 3)
                continue;
            // Indexing by the running total leaves no gap for a skipped strip.
            ranges[outer + inner] = {at, at + count};
            at += count;
            (width > halfWidth ? outer : inner) += 1;
        }
    if (outer == 0 || inner == 0)
    {
        Platform::Free(buffer);
        return;
    }
    record.outlines = buffer;
    // The counts fit 16 bits: an outlined strip has at least two path points, so it uses 8 of the
    // at most 65,534 points.
    record.outerOutlines = static_cast<uint16_t>(outer);
    record.innerOutlines = static_cast<uint16_t>(inner);
    if (!m_PlotGrid)
        return;
    PlotLargeItem items[kMaxRoutePolygons];
    // Inner outlines past the 32nd still go to the blocker but get no plot item.
    const uint32_t count = std::min<uint32_t>(inner, kMaxRoutePolygons);
    for (uint32_t i = 0; i < count; ++i)
    {
        const BlockerPolygonRange& range = ranges[outer + i];
        items[i] = {};
        // The item refers to the points in the record's buffer, so it must leave the plot grid
        // before that buffer is freed.
        items[i].payload[0] = reinterpret_cast<uintptr_t>(range.begin);
        items[i].payload[1] = static_cast<uint64_t>(range.end - range.begin);
        items[i].matrix[0][0] = items[i].matrix[1][1] = items[i].matrix[2][2] = 1.0f;
        items[i].kind = kRoutePolygonKind;
    }
    m_PlotGrid->AddLargeItems(build.plot, {count, items});
}

uint32_t RouteGrid::AddRouteBlockers(RoutePlot& plot)
{
    if (!m_Blockers || !plot.built)
        return 0;
    RouteBuiltData& record = *plot.built;
    if (!record.outlines || !record.outerOutlines || !record.innerOutlines)
        return 0;
    const BlockerPolygonRange* ranges = RangesOf(record.outlines);
    // The record keeps the buffer: the blockers release nothing themselves.
    record.blockerA =
        m_Blockers->AddPolygonBlocker(ranges, record.outerOutlines, kIdentity, kOuterBlockerKind, nullptr);
    record.blockerB = m_Blockers->AddPolygonBlocker(ranges + record.outerOutlines, record.innerOutlines, kIdentity,
                                                    kInnerBlockerKind, nullptr);
    // Both blockers or neither: if one is missing, the other is disabled too. The outlines stay,
    // as the plot's route polygons still use them.
    if (!record.blockerA || !record.blockerB)
    {
        m_Blockers->DisableBlocker(record.blockerA);
        m_Blockers->DisableBlocker(record.blockerB);
        record.blockerA = record.blockerB = nullptr;
        return 0;
    }
    return 2;
}
} // namespace WorldView
