#pragma once
// The map-wide databases the terrain build fills from its structures: the feature-line
// database (ridges, coast, rivers, river decal points, cliff clutter), the hex edge store (the
// coast and river chains' edges and corners) and the hand-over of placed natural wonders and
// river sources to whoever shows them.
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>
#include <vector>

namespace Engine
{
class GameSplineDatabase;
class TerrainFeaturelineDatabase;
struct SplinePoint;
} // namespace Engine
namespace Synthesis
{
struct AllocatorRef;
struct ChainIndexPayload;
struct FeatureLineGraph;
struct InstanceListPayload;
struct LogLines;
struct StructureSlot;
} // namespace Synthesis
struct TerrainRiverSourcePlot;

// Receives the natural wonders and river sources the build placed.
class TerrainWonderReceiver
{
public:
    // The plots a wonder occupies (keys: column low, row high), its rotation and its name hash.
    virtual void AddNaturalWonder(const uint64_t* plotKeys, uint32_t count, uint32_t rotation, uint32_t nameHash) = 0;
    virtual void AddRiverSource(uint64_t plotKey, uint32_t rotation, uint32_t nameHash) = 0;

protected:
    ~TerrainWonderReceiver() = default;
};

// How a structure becomes lines of one kind.
struct TerrainLineConversion
{
    struct Channel
    {
        int32_t graphChannel = -1; // -1: none (0)
        float scale = 1.0f;
        float offset = 0.0f;
        float lower = -3.4028235e38f;
        float upper = 3.4028235e38f;
    };
    uint8_t kind = 0;
    ZhqMatrixRow toWorld; // grid cube (a, b, -a - b) to the world, first two columns
    float wrap[2] = {};   // one map width in grid cube coordinates
    uint32_t channelCount = 0;
    Channel channels[8];
    float heightOffset = 0.0f; // added to decal point heights
};

// A graph's lines: from every end along the parents, then every pure loop (closed with three
// more points, so its last four points repeat its first four).
void AddGraphLines(Engine::TerrainFeaturelineDatabase& lines, const Synthesis::FeatureLineGraph& graph,
                   const TerrainLineConversion& conversion, const Synthesis::AllocatorRef& temporary);
// One line per instance group (two floats a point; kind 4). False, with nothing added, when
// the kind's point size is not two.
bool AddInstanceLines(Engine::TerrainFeaturelineDatabase& lines, const Synthesis::InstanceListPayload& instances,
                      const TerrainLineConversion& conversion);
// One line per group of decal points: position, height and heading (four floats; kind 3).
bool AddDecalLines(Engine::TerrainFeaturelineDatabase& lines, const Synthesis::InstanceListPayload& instances,
                   const TerrainLineConversion& conversion);

// How chain nodes (grid coordinates) become edge and corner points.
struct TerrainEdgeConversion
{
    ZhqMatrixRow gridToWorld;
    ZhqMatrixRow plotToGrid;    // plot cube (x, y, -x - y, 1) to grid
    float wrap[2] = {};         // one map width in grid coordinates
    int32_t origin[2] = {0, 0}; // subtracted from the chain entries' q and r
};

// Of the point and its copies one map width to either side, the one nearest to the hex's
// centre, in the world.
Engine::SplinePoint NearestWrappedPosition(const float point[2], int32_t hexX, int32_t hexY,
                                           const TerrainEdgeConversion& conversion);
// The edges and corners along every chain of the index (lines of eight nodes a hex edge);
// the number of chains skipped because their line does not fit their entries.
uint32_t AddChainEdges(Engine::GameSplineDatabase& edges, const Synthesis::FeatureLineGraph& graph,
                       const Synthesis::ChainIndexPayload& chains, const TerrainEdgeConversion& conversion);

struct TerrainDatabaseInput
{
    const Synthesis::StructureSlot* structures = nullptr;
    uint32_t structureCount = 0;
    ZhqMatrixRow gridToWorld;
    ZhqMatrixRow plotToGrid; // matrices 2 and 6 of the build parameters, multiplied
    int64_t gridWidth = 0;
    int32_t mapWidth = 0, mapHeight = 0;
    bool wrap = false;
    int32_t origin[2] = {0, 0}; // the map's first plot in cube coordinates
    float riverDepth = 0.0f;    // the material set's 1.5 plus its river channel height
    float riverTop = 3.5f;      // the bed heights' upper bound
};

// Every conversion in order; missing structures skip their step, and without a receiver no
// wonder or river source is handed on (the list stays empty). Without an edge store the
// chains' edges are left out.
void FillTerrainDatabases(const TerrainDatabaseInput& input, Engine::TerrainFeaturelineDatabase& lines,
                          Engine::GameSplineDatabase* edges, TerrainWonderReceiver* wonders,
                          std::vector<TerrainRiverSourcePlot>* riverSources, const Synthesis::AllocatorRef& temporary,
                          Synthesis::LogLines& log);
