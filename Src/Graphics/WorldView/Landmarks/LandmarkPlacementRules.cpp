/*
 * Works out where a landmark stands and how it is turned from the river, mountain and coast bits
 * of its plot. ReadPlotFeatures gathers the flags, outlines and centres from the grid once, and
 * the three placement rules then work from that struct without the grid. Each rule picks one of
 * the six edges, derives a rotation and a position from it, and builds the matrix through
 * LandmarkPlacement. When no edge qualifies, the result is an unrotated matrix.
 */
#include "Graphics/WorldView/Landmarks/LandmarkPlacementRules.h"

#include "Graphics/Common/Geometry2D.h"
#include "Types/Math/TinyMT.h"

#include <bit>
#include <cmath>
#include <limits>

namespace
{
constexpr float kSixtyDegrees = 1.04719755f;

bool HasEdge(uint32_t flags, uint32_t shift, int32_t edge)
{
    return (flags >> (shift + static_cast<uint32_t>(edge))) & 1u;
}

// Weights before the river bits: the noise alone breaks ties between equal rivers.
constexpr float kEdgeWeights[6] = {2.0f, 1.0f, 1.0f, 2.0f, 3.0f, 3.0f};

int32_t ChooseRiverEdge(const LandmarkPlotFeatures& plot, ZhqVector2 position)
{
    // Seeded by the plot alone, so buildings sharing a plot share the bank.
    const uint32_t plotBits = static_cast<uint32_t>(plot.y) | (static_cast<uint32_t>(plot.x) << 16);
    Math::TinyMT random(std::bit_cast<uint32_t>(position.x * position.y) ^ plotBits);
    int32_t best = 0;
    float bestWeight = -std::numeric_limits<float>::max();
    for (int32_t edge = 0; edge < 6; ++edge)
    {
        // A number is drawn for each edge, river or not, so an edge's noise does not depend on the
        // flags. With rivers on edges 0, 3 and 5, edge 5 wins by 3 to 2; with 0 and 3 alone, both
        // weigh 2 and the noise decides.
        const float river = HasEdge(plot.flags, FeatureFlags::kRiverShift, edge) ? 1.0f : 0.0f;
        const float weight = random.NextFloat() * 0.1f + river * kEdgeWeights[edge];
        if (weight > bestWeight)
        {
            bestWeight = weight;
            best = edge;
        }
    }
    return best;
}
} // namespace

LandmarkPlotFeatures ReadPlotFeatures(const FeatureGrid& grid, int32_t x, int32_t y)
{
    LandmarkPlotFeatures plot;
    plot.x = x;
    plot.y = y;
    const FeatureCell& cell = grid.GetCell(x, y);
    plot.flags = cell.flags;
    plot.extra = cell.extra;
    plot.centre = grid.GetPlotCentre(x, y);
    for (int32_t edge = 0; edge < 6; ++edge)
    {
        plot.edges[edge] = grid.GetEdgeOutline(cell, edge);
        plot.neighbourCentres[edge] = grid.GetNeighbourCentre(x, y, edge);
        plot.edgeMidpoints[edge] = grid.GetEdgeMidpoint(x, y, edge);
    }
    return plot;
}

ZhqMatrixRow LandmarkPlacement(float cosA, float sinA, float x, float y)
{
    ZhqMatrixRow m;
    ZhqMatrixRow::RotationZ(m, cosA, sinA);
    // Set after the rotation, so the translation stands whatever RotationZ wrote to this row.
    m.mRow3 = {x, y, 0.0f, 1.0f};
    return m;
}

ZhqMatrixRow PlaceRiverside(const LandmarkPlotFeatures& plot, ZhqVector2 position, uint8_t& flowSide)
{
    // The result of every early return below; flowSide is then left untouched, so the caller must
    // set it beforehand.
    const ZhqMatrixRow plain = LandmarkPlacement(1.0f, 0.0f, position.x, position.y);
    if (((plot.flags >> FeatureFlags::kRiverShift) & 0x3Fu) == 0)
        return plain;
    const int32_t edge = ChooseRiverEdge(plot, position);
    const FeatureRun run = plot.edges[edge];
    if (run.count < 2 || !run.points)
        return plain;
    bool found = false;
    float farthest = -1.0f;
    ZhqVector2 kept, direction;
    for (uint32_t i = 0; i + 1 < run.count; ++i)
    {
        const ZhqVector2 p0 = run.points[i], p1 = run.points[i + 1];
        const ZhqVector2 d = p1 - p0;
        const float length = std::sqrt(d.x * d.x + d.y * d.y);
        const ZhqVector2 toMid = (p0 + p1) * 0.5f - position;
        const float toMidLength = std::sqrt(toMid.x * toMid.x + toMid.y * toMid.y);
        if (!(length > 0.0f) || !(toMidLength > 0.0f))
            continue; // no direction to face along, or no side to face
        // The normal is the segment's direction turned clockwise, so point order matters. From
        // position (0, 0), the segment (1, -1) to (1, 1) has normal (1, 0) and passes with 1 >
        // 0.25; the same segment reversed gives -1 and is skipped.
        const ZhqVector2 n = {d.y / length, -d.x / length};
        if (!((toMid.x * n.x + toMid.y * n.y) / toMidLength > 0.25f))
            continue;
        ZhqVector2 closest;
        Math::ClosestPointOnSegment2D(closest, p0, p1, position);
        const ZhqVector2 away = closest - position;
        const float distanceSq = away.x * away.x + away.y * away.y;
        // Among the segments that pass, the one whose closest point lies farthest from the
        // position wins, not the nearest.
        if (distanceSq > farthest)
        {
            farthest = distanceSq;
            kept = closest;
            direction = d;
            found = true;
        }
    }
    if (!found)
        return plain;
    // Cannot be zero: only segments that passed the length test are kept. The cosine and sine
    // handed over below are the components of the kept segment's unit normal.
    const float length = std::sqrt(direction.x * direction.x + direction.y * direction.y);
    flowSide = HasEdge(plot.flags, FeatureFlags::kSecondRiverShift, edge) ? 1 : 0;
    return LandmarkPlacement(direction.y / length, -direction.x / length, kept.x, kept.y);
}

ZhqMatrixRow PlaceMountainside(const LandmarkPlotFeatures& plot, bool& placed)
{
    placed = false;
    if (((plot.flags >> FeatureFlags::kMountainShift) & 0x3Fu) == 0)
        return LandmarkPlacement(1.0f, 0.0f, 0.0f, 0.0f);
    int32_t best = -1;
    float bestY = -std::numeric_limits<float>::max();
    // The mountain edge whose midpoint has the greatest y wins; on a tie the lower edge number
    // stays.
    for (int32_t edge = 0; edge < 6; ++edge)
        if (HasEdge(plot.flags, FeatureFlags::kMountainShift, edge) && plot.edgeMidpoints[edge].y > bestY)
        {
            bestY = plot.edgeMidpoints[edge].y;
            best = edge;
        }
    placed = true;
    // Reached when no marked edge compared greater than the starting value, as with NaN midpoints;
    // the plot centre then still counts as placed.
    if (best < 0)
        return LandmarkPlacement(1.0f, 0.0f, plot.centre.x, plot.centre.y);
    const float angle = static_cast<float>(best) * kSixtyDegrees;
    // Three quarters of the way to the neighbour: centre (0, 0) and neighbour (0, 4) give (0, 3).
    const ZhqVector2 at = plot.neighbourCentres[best] * 0.75f + plot.centre * 0.25f;
    return LandmarkPlacement(std::cos(angle), std::sin(angle), at.x, at.y);
}

ZhqMatrixRow AlignToCoast(const LandmarkPlotFeatures& plot, ZhqVector2 position, ZhqVector2 cityCentre)
{
    const uint32_t boundary = (plot.flags >> FeatureFlags::kCoastShift) & 0x3Fu;
    // Finds the boundary edge nearest the city centre among those whose bit in extra equals
    // secondBit, or -1. Squared distances are enough for comparing.
    auto nearest = [&](bool secondBit) {
        int32_t best = -1;
        float bestDistance = std::numeric_limits<float>::max();
        for (int32_t edge = 0; edge < 6; ++edge)
        {
            if (!((boundary >> edge) & 1u) || (((plot.extra >> edge) & 1u) != 0) != secondBit)
                continue;
            const ZhqVector2 d = plot.edgeMidpoints[edge] - cityCentre;
            const float distance = d.x * d.x + d.y * d.y;
            if (best < 0 || distance < bestDistance)
            {
                bestDistance = distance;
                best = edge;
            }
        }
        return best;
    };
    // Edges with the extra bit clear take precedence however far away they are; those with it set
    // are tried only when there are none.
    int32_t edge = boundary ? nearest(false) : -1;
    if (boundary && edge < 0)
        edge = nearest(true);
    if (edge < 0)
        return LandmarkPlacement(1.0f, 0.0f, position.x, position.y);
    // One step of sixty degrees behind the edge number: edge 0 gives -60 degrees, edge 3 gives
    // 120. Only the rotation follows the coast; the position is kept.
    const float angle = static_cast<float>(edge) * kSixtyDegrees - kSixtyDegrees;
    return LandmarkPlacement(std::cos(angle), std::sin(angle), position.x, position.y);
}
