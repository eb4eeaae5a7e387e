/*
 * Bends a plot's hexagon onto nearby lines, in coordinates centred on the plot. BendOutline first
 * has NodeSegments snap the lines to a 1/128 grid and split them where they meet. It then moves
 * corners onto the lines, clips the lines at the straight edges, and joins the corners of each
 * bending edge with FindPath and SimplifyPolyline. Path lookup compares points exactly, so
 * whatever becomes a corner or a segment end must be snapped and also exist as a node. Any failed
 * step gives up the bent shape for the whole plot.
 */
#include "Graphics/WorldView/Map/FeatureGridOutline.h"

#include "Graphics/Common/Geometry2D.h"
#include "Graphics/WorldView/Map/FeatureGridLines.h"

#include <algorithm>
#include <cmath>
#include <map>
#include <queue>

namespace FeatureGridOutline
{
namespace
{
// More segments than this around one plot are not noded further.
constexpr size_t kMostSegments = 2048;

ZhqVector2 Sub(ZhqVector2 a, ZhqVector2 b)
{
    return {a.x - b.x, a.y - b.y};
}

float Cross(ZhqVector2 a, ZhqVector2 b)
{
    return a.x * b.y - a.y * b.x;
}

float Length(ZhqVector2 a)
{
    return std::sqrt(a.x * a.x + a.y * a.y);
}

ZhqVector2 Snap(ZhqVector2 p)
{
    return {Quantise(p.x), Quantise(p.y)};
}

// Compares 1/64 cells, each two snap steps wide. Two points on either side of a cell border count
// as different, however close they are.
bool Same64(ZhqVector2 a, ZhqVector2 b)
{
    return std::floor(a.x * 64.0f) == std::floor(b.x * 64.0f) && std::floor(a.y * 64.0f) == std::floor(b.y * 64.0f);
}

// Exact comparison, meaningful here because snapped points are multiples of 1/128.
bool Equal(ZhqVector2 a, ZhqVector2 b)
{
    return a.x == b.x && a.y == b.y;
}

// p lies on the segment's inside (not at its ends), within a 1/256 band.
bool OnSegment(ZhqVector2 p, const Segment& s)
{
    if (Same64(p, s.a) || Same64(p, s.b))
        return false;
    const ZhqVector2 d = Sub(s.b, s.a);
    const float length = Length(d);
    if (length <= 0.0f || std::fabs(Cross(d, Sub(p, s.a))) / length > 1.0f / 256.0f)
        return false;
    const float t = ((p.x - s.a.x) * d.x + (p.y - s.a.y) * d.y) / (length * length);
    return t > 0.0f && t < 1.0f;
}

// True when both ends of inner lie on outer, its end points included. NodeSegments uses it to drop
// repeats.
bool Contains(const Segment& outer, const Segment& inner)
{
    auto on = [&](ZhqVector2 p) { return Equal(p, outer.a) || Equal(p, outer.b) || OnSegment(p, outer); };
    return on(inner.a) && on(inner.b);
}

struct PointLess
{
    bool operator()(ZhqVector2 a, ZhqVector2 b) const { return a.x < b.x || (a.x == b.x && a.y < b.y); }
};
} // namespace

// Rounds down, also below zero: 0.51 becomes 65/128 = 0.5078125 and -0.001 becomes -1/128. A value
// already on the grid stays unchanged, so snapping twice does no harm.
float Quantise(float v)
{
    return std::floor(v * 128.0f) / 128.0f;
}

// Turns loose segments into a graph whose links meet only at shared end points, as far as the
// tolerances and the segment limit allow. Snapping comes first, so that segments shorter than the
// grid vanish and equal ends compare equal.
void NodeSegments(std::vector<Segment>& segments)
{
    std::vector<Segment> kept;
    for (Segment s : segments)
    {
        s = {Snap(s.a), Snap(s.b)};
        if (Equal(s.a, s.b))
            continue;
        if (std::any_of(kept.begin(), kept.end(), [&](const Segment& k) { return Contains(k, s); }))
            continue;
        kept.push_back(s);
    }
    // Split at end points lying on other segments and at crossings, in index order.
    for (size_t i = 0; i < kept.size() && kept.size() < kMostSegments; ++i)
        for (size_t j = 0; j < kept.size() && kept.size() < kMostSegments; ++j)
        {
            if (i == j)
                continue;
            // The braces copy both points, so they stay valid when push_back moves the array. For
            // the same reason segments are reached by index here.
            for (ZhqVector2 p : {kept[j].a, kept[j].b})
                if (OnSegment(p, kept[i]))
                {
                    kept.push_back({p, kept[i].b});
                    kept[i].b = p;
                }
            ZhqVector2 x;
            if (!Math::IntersectSegments2D(kept[i].a, kept[i].b, kept[j].a, kept[j].b, x))
                continue;
            x = Snap(x);
            const bool insideI = !Same64(x, kept[i].a) && !Same64(x, kept[i].b);
            const bool insideJ = !Same64(x, kept[j].a) && !Same64(x, kept[j].b);
            // A crossing splits both segments, and only when it is clear of all four ends;
            // otherwise it would leave tiny pieces beside an existing node.
            if (insideI && insideJ)
            {
                kept.push_back({x, kept[i].b});
                kept[i].b = x;
                kept.push_back({x, kept[j].b});
                kept[j].b = x;
            }
        }
    std::erase_if(kept, [](const Segment& s) { return Equal(s.a, s.b); });
    segments.swap(kept);
}

// A* search over the segments as two-way links. The straight distance to the goal never exceeds
// the remaining way, so the first time the goal is taken from the queue its path is the shortest.
// Returns an empty path if either point is not exactly a node or no route exists, and a single
// point if both are the same.
std::vector<ZhqVector2> FindPath(const std::vector<Segment>& segments, ZhqVector2 from, ZhqVector2 to)
{
    std::map<ZhqVector2, uint32_t, PointLess> ids;
    std::vector<ZhqVector2> nodes;
    auto id = [&](ZhqVector2 p) {
        auto [it, added] = ids.emplace(p, static_cast<uint32_t>(nodes.size()));
        if (added)
            nodes.push_back(p);
        return it->second;
    };
    std::vector<std::vector<uint32_t>> links;
    for (const Segment& s : segments)
    {
        const uint32_t a = id(s.a), b = id(s.b);
        // The two lookups may have added nodes, so the link lists must grow before they are
        // indexed.
        links.resize(nodes.size());
        links[a].push_back(b);
        links[b].push_back(a);
    }
    const auto start = ids.find(from), goal = ids.find(to);
    if (start == ids.end() || goal == ids.end())
        return {};
    const uint32_t s = start->second, g = goal->second;
    std::vector<float> cost(nodes.size(), INFINITY);
    std::vector<uint32_t> previous(nodes.size(), UINT32_MAX);
    using Open = std::pair<float, uint32_t>; // cost plus estimate, node
    std::priority_queue<Open, std::vector<Open>, std::greater<Open>> open;
    cost[s] = 0.0f;
    open.push({Length(Sub(nodes[g], nodes[s])), s});
    while (!open.empty())
    {
        const uint32_t n = open.top().second;
        open.pop();
        if (n == g)
            break;
        for (uint32_t m : links[n])
        {
            const float c = cost[n] + Length(Sub(nodes[m], nodes[n]));
            // Outdated queue entries are not removed; taking one again changes nothing, because
            // only a strictly cheaper way is accepted.
            if (c < cost[m])
            {
                cost[m] = c;
                previous[m] = n;
                open.push({c + Length(Sub(nodes[g], nodes[m])), m});
            }
        }
    }
    if (s != g && previous[g] == UINT32_MAX)
        return {};
    std::vector<ZhqVector2> path;
    for (uint32_t n = g; n != UINT32_MAX; n = n == s ? UINT32_MAX : previous[n])
        path.push_back(nodes[n]);
    std::reverse(path.begin(), path.end());
    return path;
}

std::vector<ZhqVector2> SimplifyPolyline(const std::vector<ZhqVector2>& points)
{
    std::vector<ZhqVector2> out;
    if (points.size() < 2)
        return points;
    const std::vector<float> kept = FeatureGridLines::SampleParameters(points, 2.0f, 0.95f);
    const float steps = static_cast<float>(points.size() - 1);
    for (float u : kept)
    {
        // Turns the parameter back into an index. Rounding is needed because 3/10 * 10 can land
        // just below 3, which truncation would turn into 2.
        const ZhqVector2 p = points[static_cast<size_t>(std::lround(u * steps))];
        if (!out.empty() && Same64(p, out.back()))
            continue;
        out.push_back(p);
    }
    // The last point may have been skipped for sharing a cell with the one before it. It replaces
    // that one, so the path still ends exactly on the corner.
    if (!Equal(out.back(), points.back()))
        out.back() = points.back();
    return out;
}

// Treats the points as closed. Neighbouring sides share a point and would always be reported, so j
// starts two further on.
bool PolylineSelfIntersects(const std::vector<ZhqVector2>& ring)
{
    const size_t n = ring.size();
    for (size_t i = 0; i < n; ++i)
        for (size_t j = i + 2; j < n; ++j)
        {
            if (i == 0 && j == n - 1)
                continue; // neighbours across the closing point
            if (Math::SegmentsIntersect2D(ring[i], ring[(i + 1) % n], ring[j], ring[(j + 1) % n]))
                return true;
        }
    return false;
}

// Takes the segments by value, since it splits and clips them. On return, counts[e] is the number
// of points belonging to edge e, its starting corner included, and the six counts add up to the
// size of points.
bool BendOutline(const PlotFrame& frame, std::vector<Segment> segments, std::vector<ZhqVector2>& points,
                 uint32_t counts[6])
{
    // Accepts e from -1 to 6: edge -1 is read as bit 5 and edge 6 as bit 0.
    auto bends = [&](int32_t e) { return (frame.bend >> ((e + 6) % 6)) & 1u; };
    ZhqVector2 corners[6];
    for (int32_t k = 0; k < 6; ++k)
        corners[k] = Snap(frame.corners[k]);
    NodeSegments(segments);
    bool failed = false;

    // Corners between two bending edges move along their ray onto the nearest line.
    for (int32_t k = 0; k < 6 && !failed; ++k)
    {
        if (!bends(k - 1) || !bends(k))
            continue;
        // t is a multiple of the corner's vector from the centre, so 0.9 moves the corner a tenth
        // of the way inward. Without a line on the ray the corner has no place to go, and the bend
        // fails.
        float best = INFINITY;
        size_t hit = segments.size();
        for (size_t i = 0; i < segments.size(); ++i)
        {
            float t;
            if (Math::IntersectRaySegment2D({0.0f, 0.0f}, frame.corners[k], segments[i].a, segments[i].b, t) &&
                t > 0.0f && t < best)
            {
                best = t;
                hit = i;
            }
        }
        if (hit == segments.size())
        {
            failed = true;
            break;
        }
        ZhqVector2 corner = Snap({frame.corners[k].x * best, frame.corners[k].y * best});
        Segment& s = segments[hit];
        // The corner must become a node for FindPath. It takes over an end in the same 1/64 cell,
        // or else splits the segment there.
        if (Same64(corner, s.a))
            corner = s.a;
        else if (Same64(corner, s.b))
            corner = s.b;
        else
        {
            // The append may move the array and leave s dangling, so the next line indexes again.
            segments.push_back({corner, s.b});
            segments[hit].b = corner;
        }
        corners[k] = corner;
    }

    // Straight edges clip the lines and fix the corners they share with bending edges.
    for (int32_t e = 0; e < 6 && !failed; ++e)
    {
        if (bends(e))
            continue;
        const ZhqVector2 c0 = frame.corners[e], c1 = frame.corners[(e + 1) % 6];
        const ZhqVector2 mid = {0.5f * (c0.x + c1.x), 0.5f * (c0.y + c1.y)};
        const ZhqVector2 half = {0.5f * (c1.x - c0.x), 0.5f * (c1.y - c0.y)};
        const float inner = Cross(half, Sub({0.0f, 0.0f}, mid)); // the centre's side
        // Positive on the centre's side, whichever way the corners run round.
        auto side = [&](ZhqVector2 p) { return Cross(half, Sub(p, mid)) * (inner > 0.0f ? 1.0f : -1.0f); };
        const bool before = bends(e - 1), after = bends(e + 1);
        float lower = -1.0f, upper = 1.0f;
        size_t lowerHit = SIZE_MAX, upperHit = SIZE_MAX;
        bool lowerFound = false, upperFound = false;
        std::vector<Segment> kept;
        for (const Segment& s : segments)
        {
            const float sa = side(s.a), sb = side(s.b);
            if (sa < 0.0f && sb < 0.0f)
                continue; // wholly outside
            if (sa >= 0.0f && sb >= 0.0f)
            {
                kept.push_back(s);
                continue;
            }
            // With no bending neighbour this edge needs no crossing, and a line that passes
            // through it is dropped.
            if (!before && !after)
                continue;
            // Fraction of the way from a to the crossing: sides of 3 and -1 give 3 / 4. Below, t
            // places the crossing on the edge, with -1 at corner e, 0 at the middle and 1 at
            // corner e + 1.
            const float f = sa / (sa - sb);
            const ZhqVector2 x = {s.a.x + f * (s.b.x - s.a.x), s.a.y + f * (s.b.y - s.a.y)};
            const float t = ((x.x - mid.x) * half.x + (x.y - mid.y) * half.y) / (half.x * half.x + half.y * half.y);
            kept.push_back(s);
            // Each bending neighbour takes the crossing nearest the middle within its own half of
            // the edge.
            if (before && t <= 0.0f && (!lowerFound || t > lower))
            {
                lower = t;
                lowerHit = kept.size() - 1;
                lowerFound = true;
            }
            if (after && t >= 0.0f && (!upperFound || t < upper))
            {
                upper = t;
                upperHit = kept.size() - 1;
                upperFound = true;
            }
        }
        if ((before && !lowerFound) || (after && !upperFound))
        {
            failed = true;
            break;
        }
        // Pulls the segment's outer end onto the edge. Every other segment end at the same point
        // moves along, so the links there stay joined.
        auto cut = [&](size_t index, float t) {
            const ZhqVector2 at = Snap({mid.x + t * half.x, mid.y + t * half.y});
            Segment& s = kept[index];
            ZhqVector2& outer = side(s.a) < 0.0f ? s.a : s.b;
            const ZhqVector2 old = outer;
            for (Segment& other : kept)
            {
                if (Equal(other.a, old))
                    other.a = at;
                if (Equal(other.b, old))
                    other.b = at;
            }
            return at;
        };
        corners[e] = before ? cut(lowerHit, lower) : Snap(c0);
        corners[(e + 1) % 6] = after ? cut(upperHit, upper) : Snap(c1);
        segments.swap(kept);
    }

    points.clear();
    for (int32_t e = 0; e < 6; ++e)
    {
        const size_t start = points.size();
        points.push_back(corners[e]);
        if (!failed && bends(e))
        {
            // Only the path's inner points are inserted below: its first is already stored, and
            // its last is the next edge's starting corner.
            const std::vector<ZhqVector2> path = SimplifyPolyline(FindPath(segments, corners[e], corners[(e + 1) % 6]));
            if (path.size() < 2 || points.size() + path.size() > 511)
                failed = true;
            else
                points.insert(points.end(), path.begin() + 1, path.end() - 1);
        }
        counts[e] = static_cast<uint32_t>(points.size() - start);
    }
    // Every failure ends here, so a false result comes with six points and a count of one per
    // edge.
    if (failed || PolylineSelfIntersects(points))
    {
        points.assign(corners, corners + 6);
        std::fill(counts, counts + 6, 1u);
        return false;
    }
    return true;
}
} // namespace FeatureGridOutline
