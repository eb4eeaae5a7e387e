#pragma once
// Districts drawn by a wall set (their type is a wall set's gameplay name): one wall run from the
// city centre's edge facing the district to a source beside it (a river or shore edge, a
// mountain edge or a neighbour flagged as a source), with a Tower where it leaves the city, a
// BuildingTower halfway and, at an open source, a Gate and a wheel.
#include "Graphics/WorldView/Landmarks/WallCurve.h"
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

// The point of the polyline nearest to p and the direction of its segment (the first segment on
// ties); false for fewer than two points.
bool NearestPointOnPolyline2D(ZhqVector2 p, const ZhqVector2* points, uint32_t count, ZhqVector2& out,
                              ZhqVector2& direction);

struct WallSetPiece
{
    uint8_t kind;
    ZhqVector3 position;
    ZhqVector2 facing;
};

// What a wall-set district lays out: the pieces in the order they are added, then the run.
struct WallSetDistrictPlan
{
    std::vector<WallSetPiece> towers;
    WallCurve curve;
};

// False (an empty plan) without a qualifying edge or flagged neighbour, or for positions that are
// not finite. The opening width pulls an open source back for its gate; the piece height is what
// a mountain must rise above the city edge by.
bool PlanWallSetDistrict(uint64_t districtPlot, ZhqVector2 districtCentre, uint64_t cityCentrePlot, float openingWidth,
                         float pieceHeight, const FeatureGrid& grid, const Engine::TerrainHeightSampler* heights,
                         WallSetDistrictPlan& plan);

// Adds the pieces to the district's plot (its earlier pieces cleared by the caller). Nothing is
// placed without a qualifying edge or flagged neighbour, or for positions that are not finite.
void LayOutWallSetDistrict(uint64_t districtPlot, ZhqVector2 districtCentre, uint64_t cityCentrePlot,
                           DynamicManager& manager, const FeatureGrid& grid,
                           const Engine::TerrainHeightSampler* heights);
} // namespace WorldView
