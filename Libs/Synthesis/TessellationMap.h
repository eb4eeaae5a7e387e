#pragma once
// Adaptive meshing maps: per pyramid level, which triangles of the lattice exist and which
// of their edges split. Every cell (x, y) of a level is a lattice vertex owning two triangles;
// bits 0-3 of its map value hold triangle 0's code, bits 4-7 triangle 1's (byte 2 keeps the
// material slot in the material kind). Codes: 0 none, 1-6 edges split (bits 0-2), 7 whole
// triangle at this level, 8 subdivided into the next finer level.

#include "Synthesis/Grid.h"

#include <cstdint>

namespace Synthesis
{
struct CellRegionList;
struct JobContext;
struct MaterialTables;

inline constexpr uint32_t kTessLevels = 7;

struct TessLevelParams
{
    uint32_t firstLevel = 0;
    uint32_t endLevel = 0;
    struct Level
    {
        float cosThreshold = 1.0f;
        float bandLow = 0.0f;
        float bandHigh = 0.0f;
    } levels[kTessLevels];
};

// The height difference across a cell at which the normals tilt to the threshold angle.
float SlopeThreshold(float cosThreshold);
// The fan of six triangles around a vertex (height differences to its neighbours in
// neighbour order) is flat when every pair of normals is within the threshold angle.
bool IsFlat(const float (&deltas)[6], float cosThreshold);
// Each of the six triangles around the vertex that lies inside the level and has code 0
// becomes 7; safe against other jobs marking the same cells.
void MarkVertex(Grid& map, int32_t x, int32_t y);
// The k-th triangle around the vertex (lattice order, by column parity), when code 0.
void MarkVertexTriangle(Grid& map, int32_t x, int32_t y, uint32_t k);
// Triangles along material borders at a level of the slot map (slots in byte 2).
void MarkMaterialBorders(JobContext& context, const MaterialTables& tables, const CellRegionList& regions,
                         uint32_t level, GridPyramid& map);
} // namespace Synthesis
