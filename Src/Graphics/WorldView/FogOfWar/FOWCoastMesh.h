#pragma once
// The coastlines of the fog: the coast mask's segments and joins, thinned from the terrain's
// coast lines, and each frame the coast hexes in view on which mid fog draws wave stripes.
#include "Graphics/WorldView/FogOfWar/FOWFade.h"

#include <cstdint>
#include <vector>

namespace Engine
{
class SplineSet;
}

struct FOWCoastGeometry
{
    std::vector<float> points; // x, y per kept point
    std::vector<uint32_t> segmentIndices;
    std::vector<uint32_t> joinIndices;
};

// The kept points of a line of n points: 0, 1, every fifth from 2 below n - 2, n - 2, n - 1;
// none for 3 points or fewer.
std::vector<uint32_t> FOWCoast_KeptPoints(uint32_t n);
// Kind-1 lines only.
FOWCoastGeometry FOWCoast_Build(const Engine::SplineSet& splines);

struct FOWCoastHex
{
    int32_t x, y;  // the plot (column wrapped)
    int32_t drawX; // the column the hex is drawn at (not wrapped)
};
// At most kMaxHexes coast hexes of the rect (upper bounds excluded) on which it or a
// neighbour is in mid fog.
constexpr uint32_t kFOWMaxCoastHexes = 1024;
std::vector<FOWCoastHex> FOWCoast_SelectHexes(const PlotVisibilityMap& map, const FOWPlotRect& rect, bool wraps);

class FOWCoastMesh
{
public:
    // The coast constant block in its resource set; false when they cannot be made.
    bool Create();
    // The buffers of the map's coast geometry, and the hex buffers.
    void Build(const FOWCoastGeometry& geometry, float extrude, float tiling);
    void ReleaseGeometry();
    void Release();

    uint16_t constants = 0;
    uint16_t resourceSet = 0;
    uint32_t segmentIndexBuffer = 0;
    uint32_t joinIndexBuffer = 0;
    uint16_t points = 0;
    uint32_t segmentState = 0;
    uint32_t joinState = 0;
    uint32_t segmentTriangles = 0;
    uint32_t joinTriangles = 0;
    uint32_t hexVertices = 0;
    uint32_t hexIndices = 0;
};
