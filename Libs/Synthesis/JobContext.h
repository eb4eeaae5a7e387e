#pragma once
// What a tile job hands every pass: its grids (the job data), the tile being processed, and
// the executor through which a pass spreads one tile's work over sub-jobs.

#include "Synthesis/Grid.h"
#include "Synthesis/LinearArena.h"
#include "Synthesis/MapPass.h"
#include "Synthesis/Tiling.h"

#include "Platform/Jobs/Job.h"

#include <atomic>
#include <cstdint>

namespace Synthesis
{
struct GlobalData;
struct CellRegionList;
struct MaterialTables;
struct MeshSet;
struct CellOffsets;
struct HexGradientKernels;

struct JobData
{
    GridPyramid pyramid0;
    GridPyramid pyramid1;
    HeightGrid height;
    Grid ids; // material identifiers; cleared at the start of every tile
};

struct JobContext
{
    uint32_t workerIndex = 0;
    uint32_t threadCount = 1;
    uint32_t jobIndex = 0;
    uint32_t jobCount = 1;
    Platform::JobSet jobSet;
    int32_t jobList = 0;
    bool multithreaded = false;
    AllocatorRef scratch;

    // Runs the sub-jobs and returns when all have finished: on the job manager when the
    // context is multithreaded (and has a job list), else one after another with worker 0.
    // The caller allocates the records from `scratch` inside a mark and frees them after.
    void RunSubJobs(Platform::Job* const* jobs, uint32_t count, const char* name);

    // The terrain export's steps over one tile (HexPyramid.cpp, TileExport.cpp).
    // Levels 1 to n - 1 of pyramid0 from level 0; n = levelCount, or the pyramid's when 0.
    void BuildPyramid(JobData& data, uint32_t levelCount);
    // Every cell of the height grid's current area, dequantised into the destination (float),
    // on sub-jobs of at least 32,768 cells when multithreaded.
    void CopySubregion(Grid& destination, const HeightGrid& heights);
    // Level 0 of the slot pyramid: each material identifier's slot (byte 2), 0 when absent.
    void MaterialIdDownsample(const Grid& ids, Grid& slots, const MaterialTables& tables);
    // Level k >= 1 by the weighted vote of a source cell and its six neighbours.
    void MaterialIdDownsampleLevel(GridPyramid& slots, uint32_t level);
    // Tessellation maps (TessellationMap.cpp): marks a level's triangles from the heights of
    // pyramid0 into pyramid1; completes the children of subdivided triangles; derives a
    // coarser level's codes from the finer one (lastLevel: the range's end level).
    void TessMapBaseLevel(const CellRegionList& regions, float cosThreshold, float bandLow, float bandHigh,
                          JobData& data, uint32_t level);
    void TessMapComplete(const CellRegionList& regions, uint32_t level, GridPyramid& map);
    void TessMapDerive(const CellRegionList& regions, uint32_t level, uint32_t lastLevel, GridPyramid& map);
    // Each mesh vertex's slope from the centred gradient kernel on the height pyramid
    // (CellMesh.cpp).
    void ComputeVertexSlopes(MeshSet& mesh, const CellOffsets* offsets, const CellRegionList& regions,
                             const HexGradientKernels& kernels, float scale, const GridPyramid& heights);
};

struct Tile
{
    uint32_t index = 0;
    Rect padded;
    Rect core;
    Rect localCore; // the core relative to the padded rectangle's corner
    WorldCorners paddedWorld;
    WorldCorners coreWorld;
    Int2 paddedSize;

    // The terrain cells of the core (whole cells only), row by row, with their rectangles per
    // level (TileExport.cpp). Cells beyond the list's capacity are left out.
    void ComputeCellRegions(uint32_t levelCount, Int2 cellSize, Int2 outerOffset, Int2 outerSize,
                            CellRegionList& list) const;
};

// One of the four tile-job slots of a synthesis: it takes tiles from the run's shared
// counter until none are left.
class TileJob : public Platform::Job
{
public:
    ~TileJob() override;
    void Execute(int32_t workerIndex) override;

    JobData data;
    uint32_t tileIndex = 0;
    JobContext context;
    const GlobalData* global = nullptr;
    MapPassList passes;
    void* scratch = nullptr;
    LinearArena scratchArena;
    std::atomic<int32_t>* tileCounter = nullptr;
};
} // namespace Synthesis
