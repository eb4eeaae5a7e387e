/*
 * Merges outlines given in world units into a block's polygon set, and tests points against a
 * block's boundary. AddTransformed and AddScaled convert the points into a temporary outline;
 * MergeOutline then orients, thins and tags it and merges it through a topology that lives only
 * for that call.
 */
#include "Graphics/WorldView/Map/ScaledPolygonSet.h"

#include "Graphics/Common/Automem.h"
#include "Graphics/Common/Geometry2D.h"
#include "Graphics/WorldView/Map/AutoVertexArray.h"
#include "Graphics/WorldView/Map/PolygonTopology.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <algorithm>

namespace
{
// The result tells only whether at least two points were left after thinning.
bool MergeOutline(ScaledPolygonSet& block, AutoVertexArray256& outline, uint32_t kind, PolygonOrientation orientation)
{
    PolygonVertex* points = outline.Data();
    const uint32_t count = outline.Count();
    const float area = Math::PolygonSignedArea2D(points, count, 1.0f);
    // Reversing the points flips the sign of the area. Zero area counts as clockwise here, so it
    // is reversed when counter-clockwise is asked for.
    if ((orientation == PolygonOrientation::Clockwise && area > 0.0f) ||
        (orientation == PolygonOrientation::CounterClockwise && !(area > 0.0f)))
        std::reverse(points, points + count);
    PolygonContour contour{count, points};
    const uint32_t kept = PolygonContour::RemoveNearDuplicates(contour, 0.001f);
    outline.Resize(kept);
    if (kept <= 1)
        return false;
    contour = outline.AsContour();
    PolygonContour::Tag(contour, kind);
    // Sized from the thinned contour, so it has to follow the removal of near duplicates.
    ScopedAutomem arena(PolygonSet::ScratchSize(block.set, contour.count) + PolygonSet::kArenaSlack);
    if (arena.IsValid())
    {
        PolygonTopology topology;
        if (PolygonTopology::Build(topology, arena.Get(), block.set))
            PolygonSet::Merge(block.set, contour, topology, true, true);
        // Also runs when Build fails, because Build has pushed its mark by then.
        PolygonTopology::Release(topology);
    }
    return true;
}
} // namespace

bool ScaledPolygonSet::AddTransformed(ScaledPolygonSet& block, const ZhqVector2* points, uint32_t count,
                                      const ZhqMatrixRow& matrix, uint32_t kind, PolygonOrientation orientation,
                                      bool useScale)
{
    if (!points || count < 3)
        return false;
    AutoVertexArray256 outline;
    if (!outline.Resize(count))
        return false;
    const float scale = useScale ? block.scale : 0.1f;
    for (uint32_t i = 0; i < count; ++i)
    {
        // The scale comes after the matrix, so it shrinks the translation as well: a point
        // transformed to (50, 20) becomes (5, 2) at 0.1.
        const ZhqVector2 p = ZhqMatrixRow::TransformCoord2(points[i], matrix) * scale;
        outline[i] = PolygonVertex{p.x, p.y, 0};
    }
    return MergeOutline(block, outline, kind, orientation);
}

void CityBlock::SetBoundary(const ZhqVector2* points, uint32_t count)
{
    // A null pointer gives an empty range whatever the count, which clears the boundary.
    boundary.assign(points, points + (points ? count : 0));
}

bool CityBlock::InBoundary(float x, float y) const
{
    const size_t n = boundary.size();
    if (n < 3)
        return true;
    bool inside = false;
    for (size_t i = 0, j = n - 1; i < n; j = i++)
    {
        const ZhqVector2& a = boundary[i];
        const ZhqVector2& b = boundary[j];
        // Counts the edges crossed to the right of the point. The first test is true only if a.y
        // and b.y differ, so the division never meets zero, and a corner level with the point is
        // not counted twice. In a square from (0, 0) to (4, 4), the point (1, 2) crosses only the
        // side at x = 4 and is inside.
        if ((a.y > y) != (b.y > y) && x < (b.x - a.x) * (y - a.y) / (b.y - a.y) + a.x)
            inside = !inside;
    }
    return inside;
}

void CityBlock::TagCandidates(uint8_t mask)
{
    if (area.set.vertices)
        PolygonPlacementOps::AddKind(area.set.vertices, area.set.vertexCount, mask);
}

bool ScaledPolygonSet::AddScaled(ScaledPolygonSet& block, const ZhqVector2* points, uint32_t count, uint32_t kind,
                                 PolygonOrientation orientation)
{
    if (!points || count < 3)
        return false;
    AutoVertexArray256 outline;
    if (!outline.Resize(count))
        return false;
    for (uint32_t i = 0; i < count; ++i)
        outline[i] = PolygonVertex{points[i].x * block.scale, points[i].y * block.scale, 0};
    return MergeOutline(block, outline, kind, orientation);
}
