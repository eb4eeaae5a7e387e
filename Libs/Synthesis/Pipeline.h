#pragma once
// One terrain synthesis: the grid cut into tiles with aprons, every map pass set up once,
// up to four "Tile Synthesis" jobs taking tiles until none are left, everything released by
// popping arena marks, and the timing and memory lines collected for "SynthesisLog.log".
// The result is what the passes wrote; it depends only on the input, not on the threads.

#include "Synthesis/AllocatorRef.h"
#include "Synthesis/Grid.h"
#include "Synthesis/MapPass.h"
#include "Synthesis/Tiling.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Synthesis
{
struct HexMap;
struct JobContext;
struct JobData;
struct LogLines;
struct StructureSlot;
struct Tile;

struct Settings
{
    int32_t depth = 0; // pyramid depth: depth + 1 levels, apron at least 2^(depth + 1)
    Int2 minApron;
    uint32_t jobScratchBytes = 0;
    uint64_t reserved = 0;
    Int2 gridSize;
    Int2 blockSize;
    Int2 tileSize;
    ZhqMatrixRow matrices[6] = {}; // the fourth maps a synthesis cell to the world plane
    float minHeight = 0.0f;
    float maxHeight = 1.0f;
    uint64_t words[3] = {};
    bool compute = false;
    bool multithreaded = false;
    uint32_t jobCount = 1; // 1 to 4; other values are clamped

    static constexpr int32_t kMaxDepth = 14;
    // The largest grid taken: 32,768 x 32,768 cells, a 256-plot-wide map at 128 units a hex.
    static constexpr int64_t kMaxCells = int64_t(32768) * 32768;
    const ZhqMatrixRow& CellToWorld() const { return matrices[3]; }
};

// What the terrain context hands the passes. The parameters are carried, not read.
struct InputParameters
{
    ZhqMatrixRow matrices[6] = {};
    float minHeight = 0.0f;
    float maxHeight = 0.0f;
    uint64_t values[8] = {};
};

struct Input
{
    InputParameters parameters;
    const HexMap* hexMap = nullptr;
    uint32_t structureCapacity = 0;
    uint32_t structureCount = 0;
    StructureSlot* structures = nullptr;
    // Filled in the pipeline's own copy.
    TileSet tiles;
    Int2 gridSize;
};

struct GlobalData
{
    uint32_t levelCount = 0;
    Tiling tiling;
    TileSet tiles;
    const Settings* settings = nullptr;
};

// False, before anything is allocated, for settings that cannot make a grid (a tile size of
// 0 or less, a negative or too large grid, a depth outside 0 to 14, a height range that is
// empty or not finite), and when a grid or buffer cannot be had; one line in the log names
// why. A grid of width or height 0 has no tiles and succeeds.
bool SynthesizeTerrain(const Settings& settings, const Input& input, const MapPassList& passes,
                       AllocatorRef& mainReference, const AllocatorRef& temporaryReference, LogLines& log);

// The settings check SynthesizeTerrain makes; null when they are usable, else why not.
const char* CheckSettings(const Settings& settings);
// The apron of the settings: the larger of 2^(depth + 1) and the minimum, per axis.
Int2 ApronOf(const Settings& settings);

// Runs every pass on one tile, timing each into its slot's build seconds.
void ProcessTileWithPasses(JobContext& context, const Tile& tile, JobData& data, const MapPassList& passes);
} // namespace Synthesis
