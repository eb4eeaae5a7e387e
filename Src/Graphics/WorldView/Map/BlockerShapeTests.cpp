// The shape tests of the three blocker shapes: each ORs 1 into the blocked byte of every
// query point the shape covers. NaN points fail every comparison and are never covered.
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Types/Math/Polygon2D.h"

namespace
{
// Twice the signed area of a, b and p, positive when p lies to the left of a to b with y up. From
// (0,0) to (4,0), the point (1,2) gives 8.
float Edge(float ax, float ay, float bx, float by, float px, float py)
{
    return (bx - ax) * (py - ay) - (by - ay) * (px - ax);
}

// Covered when the three edge functions share a sign, zero counting as non-negative.
bool InTriangle(const ZhqVector2& a, const ZhqVector2& b, const ZhqVector2& c, float px, float py)
{
    const float e0 = Edge(a.x, a.y, b.x, b.y, px, py);
    const float e1 = Edge(b.x, b.y, c.x, c.y, px, py);
    const float e2 = Edge(c.x, c.y, a.x, a.y, px, py);
    // Either winding is accepted, but a point exactly on an edge is covered only when the other
    // two values are non-negative.
    return (e0 >= 0 && e1 >= 0 && e2 >= 0) || (e0 < 0 && e1 < 0 && e2 < 0);
}

void TestTriangle(const ZhqVector2& a, const ZhqVector2& b, const ZhqVector2& c, const BlockerQuery& query)
{
    for (uint32_t i = 0; i < query.pointCount; ++i)
        if (InTriangle(a, b, c, query.xs.data[i], query.ys.data[i]))
            query.blocked.data[i] |= 1;
}

// Neighbouring quads share two points, so quad 3 reads points 6 to 9 and n quads need 2n + 2
// points. The two triangles of a quad wind in opposite directions, which the sign test allows.
void TestQuads(const ZhqVector2* points, uint32_t firstQuad, uint32_t endQuad, const BlockerQuery& query)
{
    for (uint32_t k = firstQuad; k < endQuad; ++k)
    {
        const ZhqVector2* p = points + 2 * k;
        TestTriangle(p[0], p[1], p[2], query);
        TestTriangle(p[1], p[2], p[3], query);
    }
}
} // namespace

void BlockerTestTriangles(const Blocker& blocker, const BlockerQuery& query)
{
    const auto& shape = blocker.shape.triangles;
    const bool transformed = !(BlockerFlags(blocker) & kBlockerUntransformed);
    const float* t = blocker.transform;
    // An incomplete last triple is ignored: 7 indices make two triangles.
    for (uint32_t i = 0; i + 2 < shape.indexCount; i += 3)
    {
        ZhqVector2 corners[3];
        for (uint32_t k = 0; k < 3; ++k)
        {
            const ZhqVector2& p = shape.points[shape.indices[i + k]];
            // Elements 0 and 1 are the translation, and the pairs from 2 and from 4 are the images
            // of the x and y axes.
            corners[k] = transformed ? ZhqVector2{t[2] * p.x + t[4] * p.y + t[0], t[3] * p.x + t[5] * p.y + t[1]} : p;
        }
        TestTriangle(corners[0], corners[1], corners[2], query);
    }
}

void BlockerTestStrip(const Blocker& blocker, const BlockerQuery& query)
{
    const auto& strip = blocker.shape.strip;
    if (!strip.chunkCount)
    {
        TestQuads(strip.points, 0, strip.quadCount, query);
        return;
    }
    const uint32_t perChunk = strip.quadCount / strip.chunkCount;
    for (uint32_t j = 0; j < strip.chunkCount; ++j)
    {
        // A chunk holds four point indices instead of a box; each indexed point supplies one side
        // of it.
        const uint16_t* entry = strip.chunks[j];
        const DecalRect box = {strip.points[entry[0]].x, strip.points[entry[1]].y, strip.points[entry[2]].x,
                               strip.points[entry[3]].y};
        // Boxes that merely touch still count as overlapping. A NaN on either side skips the
        // chunk.
        if (!(box.maxX >= query.box.minX && box.minX <= query.box.maxX && box.maxY >= query.box.minY &&
              box.minY <= query.box.maxY))
            continue;
        // The last chunk takes the remainder of the division: 10 quads in 3 chunks are split 3, 3
        // and 4.
        const uint32_t end = j + 1 == strip.chunkCount ? strip.quadCount : (j + 1) * perChunk;
        TestQuads(strip.points, j * perChunk, end, query);
    }
}

void BlockerTestPolygons(const Blocker& blocker, const BlockerQuery& query)
{
    const auto& shape = blocker.shape.polygons;
    const float* m = blocker.transform;
    for (uint32_t i = 0; i < query.pointCount; ++i)
    {
        // The stored translation is negated: local = inverse · (point - translation).
        const float x = query.xs.data[i] + m[0];
        const float y = query.ys.data[i] + m[1];
        // Here the query point is brought into the polygons' space, so one transform serves all
        // the polygons.
        const ZhqVector2 local = {m[2] * x + m[4] * y, m[3] * x + m[5] * y};
        for (uint32_t p = 0; p < shape.count; ++p)
            if (Math::PointInPolygon(shape.ranges[p].begin, shape.ranges[p].end, local))
            {
                query.blocked.data[i] |= 1;
                break;
            }
    }
}
