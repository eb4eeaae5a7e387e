// The road surface: ribbons along the paths, tessellated per layer and merged into decals.
#include "Graphics/WorldView/Routes/RouteGrid.h"
#include "Graphics/WorldView/Routes/RouteSurface.h"
#include "Types/Math/WangHash.h"

#include <cmath>
#include <vector>

namespace WorldView
{
namespace
{
// The sign tells on which side of a the vector b lies; swapping the arguments flips it.
float Cross(const ZhqVector2& a, const ZhqVector2& b)
{
    return a.x * b.y - a.y * b.x;
}

// Projects p onto the segment and clamps to its ends. A segment of zero length counts as the point
// a, which avoids dividing by zero.
float SegmentDistanceSq(const ZhqVector2& p, const ZhqVector2& a, const ZhqVector2& b)
{
    const ZhqVector2 ab = b - a;
    const float lengthSq = ab.LengthSquared();
    float t = lengthSq > 0.0f ? ((p.x - a.x) * ab.x + (p.y - a.y) * ab.y) / lengthSq : 0.0f;
    t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
    return (p - (a + ab * t)).LengthSquared();
}

// A vertex of a ribbon side while points merge into it.
struct SideVertex
{
    // Running sums, not averages; merged must be at least 1 before Position or Finish divides by
    // it.
    RouteDecalVertex sum{};
    uint32_t merged = 0;
    // Numbered within the whole decal, not within this ribbon.
    uint32_t index = 0;

    ZhqVector2 Position() const { return {sum.x / static_cast<float>(merged), sum.y / static_cast<float>(merged)}; }
    void Add(const ZhqVector2& p, float u, float v)
    {
        sum.x += p.x;
        sum.y += p.y;
        sum.u += u;
        sum.v += v;
        ++merged;
    }
    // Writes the average of the merged points: u values 1 and 2 give 1.5. The vertex array starts
    // at this ribbon, so index 12 with firstIndex 10 lands in slot 2.
    void Finish(RouteDecalVertex* vertices, uint32_t firstIndex) const
    {
        const float n = static_cast<float>(merged);
        vertices[index - firstIndex] = {sum.x / n, sum.y / n, sum.u / n, sum.v / n};
    }
};
} // namespace

// Depends on the coordinates alone, so a rebuilt plot keeps its offset. Plot (2, 3) hashes
// 0x20003, and a hash of 0x80000000 gives 0.5.
float RouteRandomOffset(int32_t x, int32_t y)
{
    const uint32_t h = Math::Wang32((static_cast<uint32_t>(x) << 16) | static_cast<uint32_t>(y));
    return static_cast<float>(static_cast<double>(h) * 0x1p-32);
}

RouteSegmentState RouteStateOf(const RouteBuildPlot& build)
{
    if (build.flags & (RoutePlot::kPillaged << 4))
        return RouteSegmentState::Pillaged;
    if (build.flags & 0x80u)
        return RouteSegmentState::Active;
    return RouteSegmentState::Normal;
}

// Advances a rung, the current vertex of each side, along the points. Each side either takes a new
// vertex, which adds one triangle, or merges the point into its current one. Three points on a
// straight strip give 6 vertices and 4 triangles. The caller provides room for the unmerged case;
// with fewer than two points nothing is written.
RouteTessellation TessellateRouteStrip(const RoutePath& strip, const RouteLayer& layer, uint32_t firstIndex, float r,
                                       RouteDecalVertex* vertices, uint16_t* triangles)
{
    RouteTessellation written;
    const std::vector<RoutePathPoint>& points = strip.points;
    if (points.size() < 2)
        return written;
    const float h = layer.width * 0.5f;
    const float total = layer.tiled ? 0.0f : strip.Length();
    const float startU = layer.u1 + (layer.tiled ? r : 0.0f);
    uint32_t next = firstIndex;
    SideVertex first, second;
    first.index = next++;
    second.index = next++;
    first.Add(points[0].position + points[0].normal * h, startU, layer.v1);
    second.Add(points[0].position - points[0].normal * h, startU, layer.v2);
    // Indices are cut to 16 bits here, so the caller must keep firstIndex plus the ribbon's
    // vertices within 65536.
    const auto addTriangle = [&](uint32_t a, uint32_t b, uint32_t c) {
        uint16_t* t = triangles + 3 * written.triangles++;
        t[0] = static_cast<uint16_t>(a);
        t[1] = static_cast<uint16_t>(b);
        t[2] = static_cast<uint16_t>(c);
    };
    float walked = 0.0f;
    const float sign = layer.du < 0.0f ? -1.0f : 1.0f;
    for (size_t k = 1; k < points.size(); ++k)
    {
        walked += (points[k].position - points[k - 1].position).Length();
        // An untiled layer stretches du over the whole strip: 4 walked of 10 gives u1 + 0.4 du. By
        // point, u grows by 1 per point. Otherwise it grows with distance, 4 walked at tile length
        // 8 being half a tile, and a negative du reverses it.
        float u;
        if (!layer.tiled)
            u = layer.u1 + (total > 0.0f ? walked / total : 0.0f) * layer.du;
        else if (layer.uvsByPoint)
            u = layer.u1 + static_cast<float>(k);
        else
            u = layer.u1 + walked * sign / (layer.tileLength > 0.0f ? layer.tileLength : 1.0f) + r;
        const ZhqVector2 centre = points[k].position;
        // Merged points have already shifted these averages. Both are read before either side
        // changes, so the two new points are tested against the same rung.
        const ZhqVector2 rungA = first.Position();
        const ZhqVector2 rungB = second.Position();
        const float centreSide = Cross(rungB - rungA, centre - rungA);
        // A side's new point is taken when it lies ahead of the rung, as the centre does, and
        // clear of it; otherwise it merges into the side's vertex.
        const auto taken = [&](const ZhqVector2& p) {
            const float side = Cross(rungB - rungA, p - rungA);
            // The limit is a squared distance, so a point must be more than 0.1 from the rung. The
            // test against zero is needed because a point exactly on the rung's line would
            // otherwise pass as lying on the negative side.
            return (side > 0.0f) == (centreSide > 0.0f) && side != 0.0f && SegmentDistanceSq(p, rungA, rungB) > 0.01f;
        };
        const ZhqVector2 a = centre + points[k].normal * h;
        const ZhqVector2 b = centre - points[k].normal * h;
        const bool takeA = taken(a);
        const bool takeB = taken(b);
        if (takeA)
        {
            // No later point can merge into this vertex, so its average is final.
            first.Finish(vertices, firstIndex);
            SideVertex fresh;
            fresh.index = next++;
            fresh.Add(a, u, layer.v1);
            addTriangle(first.index, second.index, fresh.index);
            first = fresh;
        }
        else
            first.Add(a, u, layer.v1);
        if (takeB)
        {
            second.Finish(vertices, firstIndex);
            SideVertex fresh;
            fresh.index = next++;
            fresh.Add(b, u, layer.v2);
            // If the first side has just advanced, this uses its new vertex: from rung 0, 1 a
            // straight step gives triangles 0, 1, 2 and 1, 3, 2, wound the same way. Changing the
            // order of the two sides would break that split.
            addTriangle(second.index, fresh.index, first.index);
            second = fresh;
        }
        else
            second.Add(b, u, layer.v2);
    }
    // The last rung is still only sums at this point. If every point merged, these two vertices
    // are all that is written, with no triangles.
    first.Finish(vertices, firstIndex);
    second.Finish(vertices, firstIndex);
    written.vertices = next - firstIndex;
    return written;
}

// Works in two passes: the first fixes which pairs get a decal, the second appends every matching
// ribbon to it. Pairs are matched by exact equality, so height offsets that differ at all make
// separate decals.
std::vector<RouteSurfaceDecal> BuildRouteSurface(const std::vector<RouteStrip>& strips, float r)
{
    std::vector<RouteSurfaceDecal> decals;
    for (const RouteStrip& strip : strips)
    {
        if (!strip.segment)
            continue;
        for (const RouteLayer& layer : strip.segment->layers)
        {
            if (!layer.present)
                continue;
            bool listed = false;
            for (const RouteSurfaceDecal& decal : decals)
                listed = listed || (decal.material == layer.material && decal.heightOffset == layer.heightOffset);
            // More than four pairs: the later ones are not drawn.
            if (!listed && decals.size() < kMaxRouteSurfaceDecals)
            {
                decals.emplace_back();
                decals.back().material = layer.material;
                decals.back().heightOffset = layer.heightOffset;
            }
        }
    }
    for (RouteSurfaceDecal& decal : decals)
    {
        for (const RouteStrip& strip : strips)
        {
            if (!strip.segment)
                continue;
            for (const RouteLayer& layer : strip.segment->layers)
            {
                if (!layer.present || layer.material != decal.material || layer.heightOffset != decal.heightOffset)
                    continue;
                const size_t points = strip.path->points.size();
                const size_t first = decal.vertices.size();
                // The ribbon's room is sized before it is written, within the index range.
                if (points < 2 || first + 2 * points > kMaxRouteDecalVertices)
                    continue;
                const size_t firstTriangle = decal.indices.size() / 3;
                decal.vertices.resize(first + 2 * points);
                decal.indices.resize(3 * (firstTriangle + 2 * (points - 1)));
                // The pointers are taken after the resizes, which may move the arrays.
                const RouteTessellation made =
                    TessellateRouteStrip(*strip.path, layer, static_cast<uint32_t>(first), r,
                                         decal.vertices.data() + first, decal.indices.data() + 3 * firstTriangle);
                // Merging may leave room unused. Cutting it off lets the next ribbon start right
                // behind this one and keeps the counts true.
                decal.vertices.resize(first + made.vertices);
                decal.indices.resize(3 * (firstTriangle + made.triangles));
            }
        }
    }
    // A listed pair can end up empty when its strips have fewer than two points, do not fit or
    // merge completely.
    std::erase_if(decals, [](const RouteSurfaceDecal& decal) { return decal.indices.empty(); });
    return decals;
}

// The result points into the build's own lists, so they must stay unchanged while it is in use.
// Without a description the strips are still listed, but with a null segment that
// BuildRouteSurface skips.
std::vector<RouteStrip> RouteGrid::ListStrips(const RouteBuildPlot& build) const
{
    std::vector<RouteStrip> strips;
    const RouteDescription* description = build.record ? build.record->description : nullptr;
    const RouteSegmentState state = RouteStateOf(build);
    // Paths come before strips, so their materials are first to claim the limited decals.
    for (const std::vector<RoutePath>* list : {&build.paths, &build.strips})
        for (const RoutePath& path : *list)
            if (path.Length() > 0.1f)
                strips.push_back({description
                                      ? description->FindSegment(static_cast<RouteSegmentType>(path.segmentType), state)
                                      : nullptr,
                                  &path});
    return strips;
}

// Returns how many decals the sink accepted. A build without paths adds none, even if it has
// strips. A null record is never dereferenced here, since without a description there are no
// decals to loop over.
uint32_t RouteGrid::BuildSurface(const RouteBuildPlot& build)
{
    if (!m_DecalSink || build.paths.empty())
        return 0;
    const float r = RouteRandomOffset(static_cast<int32_t>(KeyX(build.plot)), static_cast<int32_t>(KeyY(build.plot)));
    uint32_t added = 0;
    for (const RouteSurfaceDecal& decal : BuildRouteSurface(ListStrips(build), r))
    {
        RouteBuiltData* built = BuiltOf(*build.record);
        if (!built)
            break;
        // The count moves only on acceptance, so a refused decal leaves no gap. Slots are written
        // from 0 without removing what they held; earlier handles must have been released before.
        if (void* handle = m_DecalSink->AddDecal(decal))
            built->decals[added++] = handle;
    }
    return added;
}

// Does nothing for a record that has no built data, doodads included.
void RouteGrid::ReleaseRouteVisuals(RoutePlot& record)
{
    if (!record.built)
        return;
    for (void*& handle : record.built->decals)
    {
        if (handle && m_DecalSink)
            m_DecalSink->RemoveDecal(handle);
        // Clearing the slot keeps a second call from removing the same decal twice.
        handle = nullptr;
    }
    ReleaseDoodadVisuals(record);
}
} // namespace WorldView
