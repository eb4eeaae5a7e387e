#pragma once
// What every map pass shares: the table of pass classes, per-tile block lists built once at
// set-up, the block-job frame of ProcessTile, and the hex-class block predicate.

#include "Synthesis/AllocatorRef.h"
#include "Synthesis/Tiling.h"

#include "Types/Math/ZhqMatrixRow.h"

#include <cstddef>
#include <cstdint>

namespace Synthesis
{
struct HexMap;
struct JobContext;
struct Tile;

// The twelve pass classes: name, the map passes they serve, the sub-job name (null when a
// tile is done at once) and block size (0 for none).
struct PassClass
{
    const char* name;
    const char* mapPasses;
    const char* subJobName;
    int32_t blockSize;
};
const PassClass* PassClasses(uint32_t& count);
const PassClass* FindPassClass(const char* name);

struct BlockEntry
{
    Rect rectangle; // half-open, in synthesis cells
    uint32_t flagsA;
    uint32_t flagsB; // non-zero: a boundary block, run on the workers
};

// Writes the entry's flag words; true keeps the block.
using BlockPredicate = bool (*)(void* user, BlockEntry& entry);

struct TileBlockRange
{
    uint32_t first;
    uint32_t end;
};

struct TileBlockList
{
    TileBlockRange* ranges = nullptr; // one per tile, in tile order
    BlockEntry* entries = nullptr;    // none when no block is kept
    uint32_t entryCount = 0;
    uint32_t tileCount = 0;

    // The blocks of every tile's padded rectangle, counted from the padded bounds' corner; a
    // partial last column or row gives no block. Kept when the predicate says so (all of
    // them without one).
    bool Build(const TileSet& tiles, Int2 blockSize, BlockPredicate predicate, void* user,
               const AllocatorRef& persistent, const AllocatorRef& temporary);
    bool BuildAll(const TileSet& tiles, Int2 blockSize, const AllocatorRef& persistent, const AllocatorRef& temporary)
    {
        return Build(tiles, blockSize, nullptr, nullptr, persistent, temporary);
    }
    void Release(const AllocatorRef& persistent);
};

// One block of a tile's work: called with that thread's copy of the pass's parameters.
using BlockFunction = void (*)(const void* threadParameters, const BlockEntry& block);

// The ProcessTile frame: a mark on the scratch arena, one parameter copy per thread, one job
// per block of the tile (boundary blocks first on the workers and interior blocks on the
// calling thread when `interiorOnCaller`), all finished before it returns. False when the
// scratch had no room (nothing ran).
bool RunBlockJobs(JobContext& context, const Tile& tile, const TileBlockList& list, const char* subJobName,
                  BlockFunction function, const void* parameters, size_t parameterBytes, bool interiorOnCaller);
// The same frame over blocks a pass lists for one tile itself.
bool RunBlockEntries(JobContext& context, const BlockEntry* entries, uint32_t count, const char* subJobName,
                     BlockFunction function, const void* parameters, size_t parameterBytes, bool interiorOnCaller);

using HexPredicate = bool (*)(const HexMap& map, const void* parameter, int32_t column, int32_t row);

// The hex's class bits meet both masks of the parameter (two 32-bit words).
bool HexClassTest(const HexMap& map, const void* parameter, int32_t column, int32_t row);
// Four masks (m1, m2, m3, m4): the hex meets (m1, m2) and a neighbour on the map meets (m3, m4),
// with a river on the hex or on the edge a neighbour shares with it.
bool HexClassNearRiverTest(const HexMap& map, const void* parameter, int32_t column, int32_t row);
// The hex meets (m1, m2), has no river edge, and no neighbour meets (m3, m4) or has a river on
// the edge it shares with the hex.
bool HexClassAwayFromRiverTest(const HexMap& map, const void* parameter, int32_t column, int32_t row);

// Flags B bit l: some hex near a corner of the block passes layer l's predicate.
struct LayerPredicate
{
    static constexpr uint32_t kMaxLayers = 32;
    ZhqMatrixRow cellToHex;
    const HexMap* map = nullptr;
    HexPredicate predicates[kMaxLayers] = {};
    const void* parameters[kMaxLayers] = {};
    uint32_t layerCount = 0;

    static bool Test(void* self, BlockEntry& entry);
};
} // namespace Synthesis
