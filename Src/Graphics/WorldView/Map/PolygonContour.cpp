#include "Graphics/WorldView/Map/PolygonSet.h"

#include <cmath>

namespace
{
float Distance(float dx, float dy)
{
    return std::sqrt(dx * dx + dy * dy);
}
} // namespace

uint32_t PolygonCornerCode(const PolygonVertex& p, const PolygonVertex& v, const PolygonVertex& n)
{
    const float nx = n.x - v.x, ny = n.y - v.y;
    const float px = p.x - v.x, py = p.y - v.y;
    const float nl = Distance(nx, ny), pl = Distance(px, py);
    const float ux = nx / nl, uy = ny / nl;
    const float wx = px / pl, wy = py / pl;
    float angle = std::atan2(wx * uy - wy * ux, wx * ux + wy * uy);
    if (angle < 0.0f)
        angle += 6.2831855f;
    const double code = static_cast<double>(angle) * 57.29577951308232 * 0.35277778;
    // A repeated point has no direction: its angle is not a number and gets code 0 rather
    // than an undefined conversion.
    if (!(code >= 0.0 && code < 256.0))
        return 0;
    return static_cast<uint32_t>(code) & PolygonVertexBits::kCornerMask;
}

void PolygonContour::ComputeCornerCodes(PolygonContour& contour)
{
    const uint32_t count = contour.count;
    if (count == 0)
        return;
    // Each code reads the neighbours' positions only, so the words can be rewritten in place.
    for (uint32_t i = 0; i < count; ++i)
    {
        const PolygonVertex& previous = contour.vertices[i == 0 ? count - 1 : i - 1];
        const PolygonVertex& next = contour.vertices[i + 1 == count ? 0 : i + 1];
        PolygonVertex& vertex = contour.vertices[i];
        const uint32_t code = PolygonCornerCode(previous, vertex, next);
        vertex.packed = (vertex.packed & ~PolygonVertexBits::kCornerMask) | code;
    }
}

void PolygonContour::Tag(PolygonContour& contour, uint32_t kind)
{
    using namespace PolygonVertexBits;
    for (uint32_t i = 0; i < contour.count; ++i)
    {
        PolygonVertex& vertex = contour.vertices[i];
        vertex.packed = (vertex.packed & (kShared | kCornerMask)) | ((kind << kKindShift) & kKindMask) |
                        ((i << kIndexShift) & kIndexMask);
    }
    ComputeCornerCodes(contour);
}

uint32_t PolygonContour::RemoveNearDuplicates(PolygonContour& contour, float epsilon)
{
    const auto near = [epsilon](const PolygonVertex& a, const PolygonVertex& b) {
        return std::fabs(a.x - b.x) < epsilon && std::fabs(a.y - b.y) < epsilon;
    };
    while (contour.count != 0 && near(contour.vertices[contour.count - 1], contour.vertices[0]))
        --contour.count;
    if (contour.count == 0)
        return 1;
    // Each point is compared with its predecessor in the input, not with the last one kept,
    // so a slow drift of small steps survives.
    uint32_t kept = 1;
    PolygonVertex previous = contour.vertices[0];
    for (uint32_t j = 1; j < contour.count; ++j)
    {
        const PolygonVertex current = contour.vertices[j];
        if (!near(current, previous))
            contour.vertices[kept++] = current;
        previous = current;
    }
    return kept;
}
