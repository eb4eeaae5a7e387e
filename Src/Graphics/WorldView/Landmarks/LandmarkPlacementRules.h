#pragma once
// Where hero buildings and coast-facing districts stand: riverside buildings on the river bank
// of their plot facing along the river, mountainside buildings leaning into a neighbouring
// mountain, coast-aligned districts turned towards the shore nearest their city. The rules read
// one plot of the feature grid through LandmarkPlotFeatures, so they can be fed from a grid or
// from a fixture alike.
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Types/Math/ZhqMatrixRow.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>

// What the placement rules read of one plot.
struct LandmarkPlotFeatures
{
    int32_t x = 0;
    int32_t y = 0;
    uint32_t flags = 0; // river edges, flow sense, class-boundary edges, mountain edges
    uint32_t extra = 0; // one more bit per edge
    FeatureRun edges[6] = {};
    ZhqVector2 centre;
    ZhqVector2 neighbourCentres[6];
    ZhqVector2 edgeMidpoints[6];
};

// The plot's record (x wraps, y reflects at the map's edges).
LandmarkPlotFeatures ReadPlotFeatures(const FeatureGrid& grid, int32_t x, int32_t y);

// Rotation about the up axis by (cos, sin), then translation.
ZhqMatrixRow LandmarkPlacement(float cosA, float sinA, float x, float y);

// The river bank of the plot nearest the position, facing along the river. The flow side is
// written only when a river segment was found.
ZhqMatrixRow PlaceRiverside(const LandmarkPlotFeatures& plot, ZhqVector2 position, uint8_t& flowSide);
// Leans into the mountain edge further in +y. A plot without mountain edges keeps the identity
// rotation at the origin; the caller places such buildings.
ZhqMatrixRow PlaceMountainside(const LandmarkPlotFeatures& plot, bool& placed);
// The district turned towards the class-boundary edge nearest the city centre; the plain
// translation when the plot has none.
ZhqMatrixRow AlignToCoast(const LandmarkPlotFeatures& plot, ZhqVector2 position, ZhqVector2 cityCentre);
