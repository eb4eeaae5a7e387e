/*
 * Moves polygon outlines by a rotation in degrees followed by a translation, and finds the
 * placement that fits a footprint's corner to a corner of a set. Place applies such a placement to
 * finished vertices. Transform starts from raw points, scales them first and builds their packed
 * words.
 */
#include "Graphics/Common/Geometry2D.h"
#include "Graphics/WorldView/Map/ScaledPolygonSet.h"

#include <cmath>

namespace PolygonPlacementOps
{
namespace
{
constexpr double kRadiansPerDegree = 0.017453292519943295;

ZhqVector2 Direction(const ZhqVector2& from, const ZhqVector2& to)
{
    const ZhqVector2 d = to - from;
    const float length = d.Length();
    return length > 0.0f ? d * (1.0f / length) : ZhqVector2();
}

ZhqVector2 At(const PolygonVertex& v)
{
    return ZhqVector2(v.x, v.y);
}
} // namespace

ZhqVector2 Rotate(const ZhqVector2& p, float degrees)
{
    const float radians = static_cast<float>(degrees * kRadiansPerDegree);
    const float c = std::cos(radians), s = std::sin(radians);
    return ZhqVector2(c * p.x - s * p.y, s * p.x + c * p.y);
}

void Transform(const ZhqVector2* source, uint32_t count, PolygonVertex* destination, const PolygonPlacement& placement,
               float scale, uint32_t kind)
{
    using namespace PolygonVertexBits;
    for (uint32_t i = 0; i < count; ++i)
    {
        // Corner codes come from the untransformed points, as rotation and a positive uniform
        // scale leave angles alone. Adding count before the modulo keeps i = 0 from wrapping below
        // zero.
        const PolygonVertex previous{source[(i + count - 1) % count].x, source[(i + count - 1) % count].y, 0};
        const PolygonVertex here{source[i].x, source[i].y, 0};
        const PolygonVertex next{source[(i + 1) % count].x, source[(i + 1) % count].y, 0};
        const ZhqVector2 p = placement.position + Rotate(source[i] * scale, placement.angle);
        destination[i] = PolygonVertex{p.x, p.y,
                                       PolygonCornerCode(previous, here, next) | ((kind << kKindShift) & kKindMask) |
                                           ((i << kIndexShift) & kIndexMask)};
    }
}

// Each vertex depends on its own source only, so destination may be source itself.
void Place(const PolygonVertex* source, uint32_t count, PolygonVertex* destination, const PolygonPlacement& placement)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        const ZhqVector2 p = placement.position + Rotate(At(source[i]), placement.angle);
        destination[i] = PolygonVertex{p.x, p.y, source[i].packed};
    }
}

PolygonPlacement CornerAnchor(const PolygonSet& set, uint32_t vertex, const PolygonVertex* footprint,
                              uint32_t footprintCount, uint32_t corner, uint32_t side)
{
    if (!PolygonSet::IsConsistent(set) || vertex >= set.vertexCount || footprintCount == 0)
        return {{0.0f, 0.0f}, 0.0f};
    const PolygonContour* contour = nullptr;
    uint32_t local = 0;
    for (uint32_t c = 0; c < set.contourCount && !contour; ++c)
    {
        const uint32_t first = static_cast<uint32_t>(set.contours[c].vertices - set.vertices);
        if (vertex >= first && vertex < first + set.contours[c].count)
        {
            contour = &set.contours[c];
            local = vertex - first;
        }
    }
    if (!contour)
        return {{0.0f, 0.0f}, 0.0f};
    const uint32_t n = contour->count;
    const ZhqVector2 anchor = At(contour->vertices[local]);
    const ZhqVector2 previous = At(contour->vertices[(local + n - 1) % n]);
    const ZhqVector2 next = At(contour->vertices[(local + 1) % n]);
    const ZhqVector2 footprintCorner = At(footprint[corner]);
    ZhqVector2 u, w;
    // Side 0 lays the footprint's edge to its next corner along the set's edge back to the
    // previous vertex. Other values lay the edge to the previous corner along the edge to the next
    // vertex.
    if (side == 0)
    {
        u = Direction(footprintCorner, At(footprint[(corner + 1) % footprintCount]));
        w = Direction(anchor, previous);
    }
    else
    {
        u = Direction(footprintCorner, At(footprint[(corner + footprintCount - 1) % footprintCount]));
        w = Direction(anchor, next);
    }
    // Signed angle that turns u onto w: u = (1, 0) and w = (0, -1) give -90, returned as 270.
    float degrees = static_cast<float>(std::atan2(Math::Cross2D(u, w), u.Dot(w)) / kRadiansPerDegree);
    if (degrees < 0.0f)
        degrees += 360.0f;
    // A tiny negative angle such as -0.000001 rounds to exactly 360 when 360 is added.
    if (degrees >= 360.0f)
        degrees -= 360.0f;
    // Place rotates about the origin first, so subtracting the rotated corner puts that corner on
    // the anchor.
    return {anchor - Rotate(footprintCorner, degrees), degrees};
}

void AddKind(PolygonVertex* vertices, uint32_t count, uint32_t bits)
{
    // Bits accumulate: kind 1 with bits 4 becomes 5. Bits past the eighth are masked off and
    // cannot reach the index.
    for (uint32_t i = 0; i < count; ++i)
        vertices[i].packed |= (bits << PolygonVertexBits::kKindShift) & PolygonVertexBits::kKindMask;
}
} // namespace PolygonPlacementOps
