#pragma once
// What the terrain export prepares on every tile: the terrain cells the tile's core covers
// with their rectangles per level, float heights from the quantised grid, the material slot
// pyramid, a height map at world points, and the per-job buffers the meshes are built in.

#include "Synthesis/CellMesh.h"
#include "Synthesis/Grid.h"
#include "Synthesis/Tiling.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Synthesis
{
struct HexGradientKernels;
struct JobContext;
struct Tile;

inline constexpr uint32_t kMaterialSlots = 64;
inline constexpr uint32_t kMaxRegionLevels = 6;

struct ExportMaterial
{
    uint32_t id = 0;
    uint32_t priority = 1000;
    uint32_t maxLevel = 3;
};

struct MaterialTables
{
    uint32_t materialIds[kMaterialSlots];
    uint32_t priority[kMaterialSlots];
    uint32_t maxLevel[kMaterialSlots];

    MaterialTables() { Reset(); }
    void Reset();
    // Builds the gradient kernels, then slot i takes material i (at most 64).
    void Setup(HexGradientKernels& kernels, const ExportMaterial* materials, uint32_t count);
    // The slot a stored value names for lookups: 64 or more counts as slot 1.
    static uint32_t UsableSlot(uint32_t slot) { return slot < kMaterialSlots ? slot : 1u; }
};

struct CellRegion
{
    int32_t cellX = 0;
    int32_t cellY = 0;
    int32_t origin[3] = {0, 0, 0}; // axial (x, y - (x >> 1)) in the padded grid, then -(x + y')
    uint32_t levelCount = 0;
    Rect inner[kMaxRegionLevels];
    Rect outer[kMaxRegionLevels];
};

struct CellRegionList
{
    CellRegion* regions = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;
};

struct HeightSamples
{
    int32_t shift = 0;
    Int2 size;
    ZhqMatrixRow matrix;
    Grid values;

    bool Allocate(Int2 maxCore, const ZhqMatrixRow& cellMatrix, int32_t sampleShift, const AllocatorRef& reference);
    void Release(const AllocatorRef& reference);
};

struct ExportBuffers
{
    Grid border; // (cell width + 128) x (cell height + 128): the vertex map while meshing
    CellRegionList regions;
    CellOffsets* offsets = nullptr; // per cell
    MeshSet geometry;
    MeshSet material;
    HeightSamples heightSamples;

    // Sizes come from settings: products are checked, and false (with nothing held) when they
    // do not fit or the memory cannot be had.
    bool Allocate(Int2 maxCore, Int2 cellSize, const AllocatorRef& reference);
    void Release(const AllocatorRef& reference);
};

// The height map at world points of the tile's core, from level 0 of the pyramid (cells
// outside the level clamp to its edge).
void SampleHeights(const JobContext& context, HeightSamples& map, const GridPyramid& heights, const Tile& tile);
// The same samples read from the tile's quantised heights, as level 0 holds them once copied:
// for an export that builds no meshes and so needs no level 0. A tile of one height fills the
// samples with it.
void SampleHeights(const JobContext& context, HeightSamples& map, const HeightGrid& heights, const Tile& tile);
} // namespace Synthesis
