#pragma once
// A walled city's districts: a convex outline around the base model and the core blocks, six
// road attachment points on it, and after the route build wall runs between the road entries
// with gates where roads arrive and towers at the corners.
#include "Graphics/WorldView/Landmarks/WallCurve.h"
#include "Graphics/WorldView/Landmarks/WallSetDistrictLayout.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <vector>

class FeatureGrid;
namespace Engine
{
class TerrainHeightSampler;
}

namespace WorldView
{
class DynamicManager;

struct RoadAttachmentEntry
{
    ZhqVector2 direction; // to the neighbour hex, unit
    ZhqVector2 tangent;   // from the entry's outline point to the next, unit
    uint32_t index = 0;   // of the entry's outline point
};

struct DistrictOutline
{
    std::vector<ZhqVector3> points; // empty: no outline
    RoadAttachmentEntry entries[6] = {};
};

// The hull ring of the candidate points (merged within 0.01), pushed 1.5 units out, its road
// entries towards the six neighbour centres and the outline of 4h points at ground height.
// False, with an empty outline, for fewer than three usable points (none, collinear, or not
// finite).
bool BuildDistrictOutline(std::vector<ZhqVector2> candidates, const ZhqVector2 neighbourCentres[6],
                          const Engine::TerrainHeightSampler* heights, bool wrapX, DistrictOutline& outline);

// The six road attachment points offered to the route build, relative to the centre, with their
// directions and entry numbers: on the outline's entries, or without an outline at the block
// nearest to each neighbour (the first on ties) among the blocks of a layout class below 8 (the
// large models are no place for a road to end), or at the centre when there is none.
struct RoadAttachment
{
    ZhqVector2 position;
    ZhqVector2 direction;
    uint32_t index;
};
struct RoadAttachmentBlock
{
    ZhqVector2 position;
    int32_t layoutClass = 0;
};
constexpr int32_t kRoadAttachmentLayoutClasses = 8;
void GetRoadAttachments(const DistrictOutline& outline, ZhqVector2 centre, const ZhqVector2 neighbourCentres[6],
                        const std::vector<RoadAttachmentBlock>& blocks, RoadAttachment out[6]);

// Whether every point lies in the same plot as the centre (no grid: all do).
bool PointsInPlotOf(const FeatureGrid* grid, ZhqVector2 centre, const ZhqVector2* points, uint32_t count);

// The wall runs (both ends open) and the towers of a district: gates where the connected entries
// (bit g for entry g) meet the outline, or, with none, one at the entry lowest in y; corner
// towers where the outline turns by more than about 14 degrees away from the gates (none for a
// gate width that is not positive).
struct DistrictWallPlan
{
    std::vector<WallCurve> runs;
    std::vector<WallSetPiece> towers;
};
DistrictWallPlan PlanDistrictWalls(const DistrictOutline& outline, uint32_t connected, float gateWidth);

// Clears the plot's pieces and adds the plan's (nothing more without an outline).
void BuildDistrictWalls(const DistrictOutline& outline, uint32_t connected, uint64_t plot, DynamicManager& manager);
} // namespace WorldView
