/*
 * Turns sample points in a model's own space into terrain heights and folds them into one value.
 * GroundHeightForModel chooses the points, either the pivot alone or a grid over the bounds plus
 * the footprint's vertices, and passes each to Sampler::At. At moves the point by the transform,
 * reads the terrain and adds to a running sum, maximum and count, from which the result is taken
 * at the end.
 */
#include "Graphics/WorldView/Landmarks/LandmarkGroundHeight.h"

#include "App/Engine/TerrainHeightSampler.h"
#include "Graphics/Libraries/LandmarkLibraries.h"

#include <algorithm>
#include <cmath>
#include <limits>
#include <vector>

namespace LandmarkVisuals
{
namespace
{
struct Sampler
{
    const Engine::TerrainHeightSampler& heights;
    const ZhqMatrixRow& m;
    bool wrap;
    float minX, maxX;
    double sum = 0.0;
    float largest = -std::numeric_limits<float>::infinity();
    uint32_t count = 0;

    void At(float lx, float ly)
    {
        // Row-vector transform with the local z taken as 0: each local coordinate scales its row,
        // and mRow3 adds the translation.
        float x = lx * m.mRow0.x + ly * m.mRow1.x + m.mRow3.x;
        const float y = lx * m.mRow0.y + ly * m.mRow1.y + m.mRow3.y;
        if (!std::isfinite(x) || !std::isfinite(y))
            return;
        if (wrap && maxX > minX)
        {
            // fmod keeps the sign of its first argument, so a negative remainder counts back from
            // maxX. With a range of 0 to 100, x = 230 becomes 30 and x = -30 becomes 70.
            const float r = std::fmod(x - minX, maxX - minX);
            x = r >= 0.0f ? minX + r : maxX + r;
        }
        ZhqVector2 position(x, y);
        const float h = heights.GetHeightAt(position);
        sum += h;
        largest = std::max(largest, h);
        ++count;
    }
};

// Even-odd crossing test of one closed polygon.
bool InsidePolygon(const ZhqVector2* v, uint32_t count, float x, float y)
{
    // The count must be at least 1, as count - 1 would wrap at 0; FootprintPolygons drops empty
    // ranges for this. The division is never by zero, because it is reached when the two ends lie
    // on different sides of y.
    bool inside = false;
    for (uint32_t i = 0, j = count - 1; i < count; j = i++)
        if ((v[i].y > y) != (v[j].y > y) && x < (v[j].x - v[i].x) * (y - v[i].y) / (v[j].y - v[i].y) + v[i].x)
            inside = !inside;
    return inside;
}

struct Polygon
{
    const ZhqVector2* points;
    uint32_t count;
};

// The footprint's polygons as (first, count) ranges kept within the vertex list.
std::vector<Polygon> FootprintPolygons(const LandmarkEntry& model)
{
    std::vector<Polygon> polygons;
    const ObstructionProfileGeometry::View& shape = model.m_Obstruction;
    if (!shape.pPolygonIndices || !shape.pPolygonVertices)
        return polygons;
    for (uint32_t k = 0; k < shape.nPolygonIndices; ++k)
    {
        const uint32_t first = shape.pPolygonIndices[k].i;
        if (first >= shape.nPolygonVertices)
            continue;
        // Since first is below the vertex count, the subtraction cannot wrap. A range (8, 5) over
        // 10 vertices is cut to 2.
        const uint32_t count = std::min(shape.pPolygonIndices[k].j, shape.nPolygonVertices - first);
        if (count > 0)
            polygons.push_back({shape.pPolygonVertices + first, count});
    }
    return polygons;
}
} // namespace

float GroundHeightForModel(const ZhqMatrixRow& transform, const LandmarkEntry* model,
                           const Engine::TerrainHeightSampler* sampler, TerrainFollowMode mode, float density,
                           bool wrap)
{
    if (!sampler || !sampler->IsInitialized() || mode == TerrainFollowMode::None)
        return 0.0f;
    float minX, minY, maxX, maxY;
    sampler->GetBounds(minX, minY, maxX, maxY);
    Sampler s{*sampler, transform, wrap, minX, maxX};
    if (mode == TerrainFollowMode::PivotHeight || !model)
        s.At(0.0f, 0.0f);
    else
    {
        // The box starts inverted, so a model without bounding boxes fails the test below, samples
        // nothing and ends as NaN.
        float lowX = std::numeric_limits<float>::max(), lowY = lowX, highX = -lowX, highY = -lowX;
        for (uint32_t i = 0; model->m_pBoundingBoxes && i < model->m_nModelCount; ++i)
        {
            const ZhqBoundBox& box = model->m_pBoundingBoxes[i];
            lowX = std::min(lowX, box.m_v3Min.x);
            lowY = std::min(lowY, box.m_v3Min.y);
            highX = std::max(highX, box.m_v3Max.x);
            highY = std::max(highY, box.m_v3Max.y);
        }
        if (lowX <= highX && lowY <= highY && std::isfinite(highX - lowX) && std::isfinite(highY - lowY))
        {
            const auto steps = [&](float span) {
                // Clamped as a float before the cast, so a huge span cannot overflow the integer.
                // A span of 10 at density 0.5 gives 5 steps, 200 at density 1 gives 64, and
                // anything below 1 gives 1.
                const float n = std::floor(span * density);
                return n >= 1.0f ? static_cast<uint32_t>(std::min(n, float(kMaxGroundSamplesPerAxis))) : 1u;
            };
            const uint32_t nx = steps(highX - lowX), ny = steps(highY - lowY);
            const std::vector<Polygon> polygons = FootprintPolygons(*model);
            for (uint32_t i = 0; i < nx; ++i)
                for (uint32_t j = 0; j < ny; ++j)
                {
                    // Samples sit at the low edge of each cell: a span from 0 to 10 in 5 steps
                    // reads 0, 2, 4, 6 and 8, never 10.
                    const float x = lowX + static_cast<float>(i) * (highX - lowX) / static_cast<float>(nx);
                    const float y = lowY + static_cast<float>(j) * (highY - lowY) / static_cast<float>(ny);
                    if (polygons.empty() || std::any_of(polygons.begin(), polygons.end(), [&](const Polygon& p) {
                            return InsidePolygon(p.points, p.count, x, y);
                        }))
                        s.At(x, y);
                }
            // The vertices count even when the polygon is so thin that every grid point misses it.
            for (const Polygon& p : polygons)
                for (uint32_t k = 0; k < p.count; ++k)
                    s.At(p.points[k].x, p.points[k].y);
        }
    }
    // Must come before both results: the mean would divide by zero, and the maximum would turn its
    // starting -infinity into 0.
    if (s.count == 0)
        return std::numeric_limits<float>::quiet_NaN();
    if (mode == TerrainFollowMode::MaximumHeight)
        return std::max(s.largest, 0.0f);
    return static_cast<float>(s.sum / s.count);
}
} // namespace LandmarkVisuals
