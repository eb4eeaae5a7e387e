/*
 * Describes the ground a block fill may use, as a plain hex or a hex with six tapering spines,
 * both as polygons and as a score for a point. CreateHex sets the corners and seeds the random
 * generator, and has to run before the rest is used. BuildRegion writes the shape into a polygon
 * set, from which FreeArea cuts the obstacles to measure the ground left. Cost hands Score and the
 * random generator to the placer by pointer, so the layout must outlive the fill. Coordinates are
 * relative to the hex centre.
 */
#include "Graphics/WorldView/Landmarks/CityBlockLayouts.h"

#include "Graphics/Common/Geometry2D.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"

#include <algorithm>
#include <cmath>
#include <limits>

namespace
{
constexpr float kThird = 1.0f / 3.0f;
// Cube coordinates of the six corners, in corner order.
constexpr float kCorners[6][3] = {{2 * kThird, -kThird, -kThird}, {kThird, kThird, -2 * kThird},
                                  {-kThird, 2 * kThird, -kThird}, {-2 * kThird, kThird, kThird},
                                  {-kThird, -kThird, 2 * kThird}, {kThird, -2 * kThird, kThird}};

// Kind 7 (district models and hexes) and every kind bit for the spines.
constexpr uint32_t kHexKind = 7;
constexpr uint32_t kSpineKind = 255;

// The added 1 keeps the centre from scoring 0, so the sign tells inside from outside everywhere.
// The point (3, 4) scores 26 inside and -26 outside.
float Signed(bool inside, float x, float y)
{
    const float magnitude = 1.0f + x * x + y * y;
    return inside ? magnitude : -magnitude;
}

void AddHex(ScaledPolygonSet& set, const ZhqVector2* corners, float scale)
{
    ZhqVector2 points[6];
    for (int k = 0; k < 6; ++k)
        points[k] = corners[k] * scale;
    ScaledPolygonSet::AddScaled(set, points, 6, kHexKind, PolygonOrientation::AsGiven);
}

float ScoreCallback(void* user, const float* position, uint8_t)
{
    return static_cast<const BlockLayout*>(user)->Score(position[0], position[1]);
}
} // namespace

HexTransform HexTransform::FromMap(const LandmarkMapDescription& map)
{
    HexTransform hex;
    for (int i = 0; i < 3; ++i)
        hex.axes[i] = ZhqVector2(map.axes[i][0], map.axes[i][1]);
    return hex;
}

// The index wraps, so corner 7 is corner 1. Corners k and k + 3 lie opposite each other.
ZhqVector2 HexTransform::Corner(uint32_t k) const
{
    const float* c = kCorners[k % 6];
    return Offset(c[0], c[1], c[2]);
}

// Seeding from the plot makes a district's layout repeat on each rebuild: plot (3, 5) gives
// 0x00030005. Corners 1 and 2 are kept apart for InsideHex, which needs them to be the rightmost
// and the topmost.
void BlockLayout::CreateHex(int32_t plotX, int32_t plotY, float scale, const HexTransform& hex)
{
    m_Random.Seed((static_cast<uint32_t>(plotX) << 16) | static_cast<uint32_t>(plotY));
    for (uint32_t k = 0; k < 6; ++k)
        m_Corners[k] = hex.Corner(k) * scale;
    m_Corner1X = m_Corners[1].x;
    m_Corner2Y = m_Corners[2].y;
    m_Edge = m_Corners[2] - m_Corners[1];
}

bool BlockLayout::InsideHex(float x, float y) const
{
    // The hex is symmetric about both axes, so one quadrant's edges decide.
    const float a = std::fabs(x), b = std::fabs(y);
    // The first two tests bound the quadrant, and the cross product keeps the point on the inner
    // side of the slanted edge. For a hex of edge 1 with corners (0.866, 0.5) and (0, 1), the
    // centre gives 0.866 and passes, while (0.8, 0.9) gives about -0.31 and fails.
    return a <= m_Corner1X && b <= m_Corner2Y && (b - m_Corners[1].y) * m_Edge.x - (a - m_Corner1X) * m_Edge.y > 0.0f;
}

PlacementCost BlockLayout::Cost()
{
    return PlacementCost{this, ScoreCallback, &m_Random};
}

// Measures each contour of the region separately, so ground shared by the hex and a spine counts
// for both. A contour whose copy or carving fails adds nothing.
float BlockLayout::FreeArea(const BlockLayout& layout, const CityBlock& regions)
{
    ScaledPolygonSet region;
    region.scale = regions.area.scale;
    layout.BuildRegion(region, 1.0f);
    // The obstacles cut out of each region contour; what is left is free.
    double free = 0.0;
    for (uint32_t c = 0; c < region.set.contourCount; ++c)
    {
        const PolygonContour& contour = region.set.contours[c];
        // Carve leaves its result in the set it works on, so each contour needs a new copy of the
        // obstacles.
        PolygonSet obstacles;
        bool copied = PolygonSet::ResizeVertices(obstacles, regions.area.set.vertexCount);
        if (copied && regions.area.set.vertexCount)
            std::copy(regions.area.set.vertices, regions.area.set.vertices + regions.area.set.vertexCount,
                      obstacles.vertices);
        for (uint32_t k = 0; copied && k < regions.area.set.contourCount; ++k)
            copied = PolygonSet::AppendContour(obstacles, regions.area.set.contours[k].count);
        std::vector<PolygonVertex> operand(contour.vertices, contour.vertices + contour.count);
        // The contour is turned to a positive signed area before carving, as regions may be added
        // in either winding.
        if (Math::PolygonSignedArea2D(operand.data(), contour.count, 1.0f) < 0.0f)
            std::reverse(operand.begin(), operand.end());
        PolygonContour carved{contour.count, operand.data()};
        if (copied && regions.area.set.contourCount && PolygonSet::Carve(obstacles, carved))
        {
            double area = 0.0;
            // Signed areas are summed before the absolute value is taken, so contours wound the
            // other way, such as holes, are subtracted.
            for (uint32_t k = 0; k < obstacles.contourCount; ++k)
                area += Math::PolygonSignedArea2D(obstacles.contours[k].vertices, obstacles.contours[k].count, 1.0f);
            free += std::fabs(area);
        }
        else if (copied && !regions.area.set.contourCount)
            free += std::fabs(Math::PolygonSignedArea2D(contour.vertices, contour.count, 1.0f));
        PolygonSet::Release(obstacles);
    }
    PolygonSet::Release(region.set);
    // Undoes the scale on both axes: at 0.1 an area of 5 in the set is 500 in the world. A scale
    // of zero gives 0 instead of a division by zero.
    const double toWorld = region.scale > 0.0f ? 1.0 / (double(region.scale) * region.scale) : 0.0;
    return static_cast<float>(free * toWorld);
}

void HexBlockLayout::BuildRegion(ScaledPolygonSet& set, float scale) const
{
    AddHex(set, m_Corners, scale);
}

float HexBlockLayout::Score(float x, float y) const
{
    return Signed(InsideHex(x, y), x, y);
}

void SpinedBlockLayout::Create(int32_t plotX, int32_t plotY, float scale, const HexTransform& hex,
                               const CityGeneratorArt& generator, uint32_t plotFlags)
{
    CreateHex(plotX, plotY, scale, hex);
    // The distance between two corners that are two apart, on the unscaled hex. Spine widths are
    // fractions of it.
    const float size = (hex.Corner(0) - hex.Corner(2)).Length();
    const auto edgeBit = [plotFlags](uint32_t shift, uint32_t edge) {
        return ((plotFlags >> (shift + edge)) & 1u) != 0;
    };
    const float* lengths = generator.spineLengthRange;
    const float* widths = generator.spineWidthRange;
    for (uint32_t k = 0; k < 6; ++k)
    {
        // Corner k is judged by edge k and the one before it; adding 5 instead of subtracting 1
        // keeps the index positive, so corner 0 uses edges 0 and 5.
        const uint32_t e = k, before = (k + 5) % 6;
        const bool riverE = edgeBit(FeatureFlags::kRiverShift, e), riverB = edgeBit(FeatureFlags::kRiverShift, before);
        const bool mountainE = edgeBit(FeatureFlags::kMountainShift, e),
                   mountainB = edgeBit(FeatureFlags::kMountainShift, before);
        const bool coastE = edgeBit(FeatureFlags::kCoastShift, e), coastB = edgeBit(FeatureFlags::kCoastShift, before);
        float length, width;
        // River or mountain on both edges takes the first value of each range, and a river or
        // coast on just one edge takes the second. Other cases, such as a coast on both edges, are
        // drawn at random.
        if ((riverE && riverB) || (mountainE && mountainB))
        {
            length = lengths[0];
            width = widths[0];
        }
        else if (riverE != riverB || coastE != coastB)
        {
            length = lengths[1];
            width = widths[1];
        }
        else
        {
            // Numbers are drawn only in this branch and in this order, so changing either alters
            // the later spines and the placements that share the generator. With u1 = 0.25 a range
            // of 1 to 2 gives a length of 1.25.
            const float u1 = m_Random.NextFloat();
            const float u2 = m_Random.NextFloat();
            length = (1.0f - u1) * lengths[0] + u1 * lengths[1];
            width = (1.0f - u2) * widths[0] + u2 * widths[1];
        }
        m_SpineEnds[k] = hex.Corner(k) * length;
        m_SpineWidths[k] = width * size;
    }
}

void SpinedBlockLayout::BuildRegion(ScaledPolygonSet& set, float scale) const
{
    AddHex(set, m_Corners, scale);
    for (uint32_t k = 0; k < 6; ++k)
    {
        const ZhqVector2 e = m_SpineEnds[k];
        const float length = e.Length();
        // A spine without a usable length has no direction, and the division below would spoil its
        // points.
        if (!(length > 0.0f) || !std::isfinite(length))
            continue;
        const ZhqVector2 n = ZhqVector2(e.y, -e.x) * (m_SpineWidths[k] * scale / length);
        // Runs round the spine without crossing itself, from full half-width at the centre to a
        // quarter of it at the tip: 40 to each side becomes 10.
        const ZhqVector2 quad[4] = {n, e * scale + n * 0.25f, e * scale - n * 0.25f, n * -1.0f};
        ScaledPolygonSet::AddScaled(set, quad, 4, kSpineKind, PolygonOrientation::AsGiven);
    }
}

float SpinedBlockLayout::Score(float x, float y) const
{
    float nearest = std::numeric_limits<float>::max();
    for (uint32_t k = 0; k < 6; ++k)
    {
        const ZhqVector2 s = m_SpineEnds[k];
        const float ss = s.x * s.x + s.y * s.y;
        // The position along the spine, 0 at the centre and 1 at the tip. Clamping measures points
        // beyond the tip from the tip itself, which rounds off that end.
        const float t = ss > 0.0f ? std::clamp((x * s.x + y * s.y) / ss, 0.0f, 1.0f) : 0.0f;
        const float dx = x - t * s.x, dy = y - t * s.y;
        const float d2 = dx * dx + dy * dy;
        // Follows the same taper as the polygon in BuildRegion, with factors 1, 0.625 and 0.25 at
        // t = 0, 0.5 and 1. The two have to change together, or the score and the region would
        // disagree.
        const float w = m_SpineWidths[k] * (0.25f + 0.75f * (1.0f - t));
        if (d2 <= w * w && w > 0.0f)
            nearest = std::min(nearest, std::sqrt(d2) / w);
    }
    // A nearest value below the maximum means that at least one spine holds the point. How near it
    // is does not affect the score.
    const bool inside = InsideHex(x, y) || nearest < std::numeric_limits<float>::max();
    return Signed(inside, x, y);
}
