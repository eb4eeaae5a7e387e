#pragma once
// Terrain cell meshes from the tessellation maps: every marked lattice triangle becomes its
// pattern's triangles, vertices are shared within a cell through a vertex map, and the
// vertices then get their attributes (height and slope for the geometry mesh, the two
// dominant material slots for the material mesh).

#include "Synthesis/Grid.h"

#include <cstdint>

namespace Synthesis
{
struct MeshVertex // 16 bytes
{
    int32_t x;
    int32_t y;
    int32_t level;
    int32_t zero;
};
static_assert(sizeof(MeshVertex) == 16);

struct GeometryVertex // what terrain cells receive
{
    int16_t x;
    int16_t y;
    uint16_t height; // half float
    uint8_t slopeX;
    uint8_t slopeY;
};
static_assert(sizeof(GeometryVertex) == 8);

struct MaterialVertex
{
    int16_t x;
    int16_t y;
    uint8_t weight0;
    uint8_t weight1;
    uint8_t slot0;
    uint8_t slot1;
};
static_assert(sizeof(MaterialVertex) == 8);

struct CellOffsets
{
    uint32_t indexBase;  // i * 6c
    uint32_t vertexBase; // i * c
};

inline constexpr uint32_t kLevelCountsPerCell = 7;

// One mesh kind's arrays for every cell of a tile, preallocated at the limits.
struct MeshSet
{
    MeshVertex* vertices = nullptr;
    uint64_t* packed = nullptr;  // GeometryVertex or MaterialVertex, 8 bytes each
    Float2* slopes = nullptr;    // geometry only
    uint32_t* indices = nullptr; // 16-bit indices, two per word (even low, odd high)
    uint32_t* triangleCounts = nullptr;
    uint32_t* levelCounts = nullptr; // seven per cell
    uint32_t verticesPerCell = 0;
    uint32_t trianglesPerCell = 0;
    uint32_t cellCount = 0;

    bool Allocate(uint32_t cells, uint32_t vertexLimit, bool withSlopes, const AllocatorRef& reference);
    void Release(const AllocatorRef& reference);
    // Index at position p of a cell's range (p counts 16-bit entries from the cell's base).
    uint16_t IndexAt(const CellOffsets& cell, uint32_t position) const;
    void SetIndex(const CellOffsets& cell, uint32_t position, uint16_t value);
    GeometryVertex Geometry(uint64_t vertex) const;
    MaterialVertex Material(uint64_t vertex) const;
};
} // namespace Synthesis

namespace Synthesis
{
struct CellRegionList;
struct CellOffsets;
struct ExportBuffers;
struct HexGradientKernels;
struct JobContext;
struct JobData;
struct MaterialTables;
struct Tile;
struct TessLevelParams;

// Pattern of a 3-bit triangle code (0 draws nothing) and its triangle count.
uint32_t TrianglePattern(uint32_t code);
uint32_t PatternTriangleCount(uint32_t pattern);
// Lattice point `corner` (0-2) of triangle `index` of a pattern, in half-cell steps, for
// even or odd column + triangle slot.
Int2 PatternPoint(uint32_t pattern, bool odd, uint32_t index, uint32_t corner);

struct MeshBuildResult
{
    uint32_t droppedVertices = 0;  // points past a cell's vertex limit (their indices are 0)
    uint32_t droppedTriangles = 0; // patterns left out at a cell's triangle limit
};

// Whether the cells on the grid's first and last rows get the cover that takes their mesh past
// the grid's south and north edges, by half a row of the coarsest level, in every column: the
// lattice triangles alone leave notches up to that deep there. The drawn (geometry) meshes get
// it.
enum class GridEdges : uint8_t
{
    Lattice,
    Covered,
};

// The meshes of every cell region from the map pyramid's codes; the vertex map grid is the
// export buffers' border grid.
MeshBuildResult BuildMeshes(JobContext& context, MeshSet& mesh, const CellOffsets* offsets,
                            const CellRegionList& regions, const GridPyramid& map, Grid& vertexMap,
                            GridEdges edges = GridEdges::Lattice);
void PackGeometryVertices(JobContext& context, MeshSet& mesh, const CellOffsets* offsets, const CellRegionList& regions,
                          const GridPyramid& heights);
void ComputeMaterialWeights(JobContext& context, MeshSet& mesh, const CellOffsets* offsets,
                            const CellRegionList& regions, const GridPyramid& slots);

// The whole chain per tile: tessellation level by level, then the meshes and their vertex
// attributes. The regions are the buffers' (ComputeCellRegions first).
MeshBuildResult BuildGeometryMeshes(JobContext& context, const HexGradientKernels& kernels, ExportBuffers& buffers,
                                    const TessLevelParams& levels, float scale, JobData& data);
MeshBuildResult BuildMaterialMeshes(JobContext& context, const MaterialTables& tables, ExportBuffers& buffers,
                                    const TessLevelParams& levels, JobData& data);
} // namespace Synthesis
