#pragma once
// The steps of the terrain build that turn the map into synthesis work: the structures the
// passes read, the databases the world view reads, and the map passes themselves. Each has
// its own file; the build calls them in this order and times each.
#include <cstdint>
#include <vector>

namespace Synthesis
{
struct AllocatorRef;
struct Input;
struct LogLines;
struct MapPassList;
} // namespace Synthesis

class TerrainCellGrid;
class TerrainContext;
struct TerrainCellSourceMesh;
struct TerrainBuildMaterials;
struct TerrainBuildParameters;
struct TerrainRiverSourcePlot;
class TerrainWonderReceiver;

struct TerrainBuildStepArgs
{
    const TerrainBuildParameters& parameters;
    const TerrainBuildMaterials& materials;
    Synthesis::Input& input;
    Synthesis::MapPassList& passes;
    uint32_t passCapacity;
    const Synthesis::AllocatorRef& persistent;
    const Synthesis::AllocatorRef& temporary;
    Synthesis::LogLines& log;
    // Who shows the placed natural wonders and river sources, and the river-source list the
    // build hands back (both may be null).
    TerrainWonderReceiver* wonders = nullptr;
    std::vector<TerrainRiverSourcePlot>* riverSources = nullptr;
};

// The map's structures into the input's store.
void GenerateStructures(TerrainBuildStepArgs& args);
// The structures given back through the persistent reference.
void ReleaseStructures(TerrainBuildStepArgs& args);
// The height sampler, feature lines and edge database from the structures.
void BuildTerrainDatabases(TerrainBuildStepArgs& args, TerrainContext& context);
// The passes the synthesis runs before the export, allocated with new; the build deletes them.
// Without a material set every cell is land at one height.
void SetupMapPasses(TerrainBuildStepArgs& args);
// The list of a build without art: flat land of the first material, one cheap pass.
void SetupFlatLandPasses(TerrainBuildStepArgs& args);
inline constexpr float kFlatLandHeight = 2.0f;
// Quarter boxes of every cell from its box, until the cell meshes give tighter ones.
void SplitCellQuarters(TerrainCellGrid& grid);

// The terrain's texel margin: 4 doubled while 2^level, doubled alongside, stays below twice the
// texel reference, or halved while it stays above it.
float TerrainCacheMargin(int32_t maxLevel, uint32_t texelReference);

namespace TerrainBuildTest
{
// Tests refuse the build's arenas to reach the failure path; null allows them again.
using ArenaAllocate = bool (*)(uint64_t bytes);
void SetArenaAllocate(ArenaAllocate allocate);
bool ArenaRefused(uint64_t bytes);
// Tests put passes of their own in place of the map's; null brings the map's back.
using MapPassSetup = void (*)(TerrainBuildStepArgs& args);
void SetMapPasses(MapPassSetup setup);
MapPassSetup ActiveMapPasses();
// Tests fill the context's databases (its feature lines) as the structures will.
// Tests that play whole games build the terrain's heights without its cell meshes (the
// meshes of a large map are most of the build under the sanitizers); on by default.
void SetCellMeshes(bool on);
bool CellMeshesOn();
// They also build at the low synthesis detail (64 units a hex, a quarter of the cells), as the
// "TerrainSynthesisDetailLevel" option 2 asks; off by default.
void SetLowDetail(bool on);
bool LowDetailOn();
// Their builds of the heights alone take a persistent arena of this size (0, the default: the
// build parameters' own).
void SetPersistentArenaBytes(uint64_t bytes);
uint64_t PersistentArenaBytes();
// Tools see each cell mesh the export stores (on the tile jobs' threads, at once); null: none.
using CellMeshSink = void (*)(uint64_t cellKey, const TerrainCellSourceMesh& mesh);
void SetCellMeshSink(CellMeshSink sink);
CellMeshSink ActiveCellMeshSink();
using DatabaseFill = void (*)(TerrainContext& context);
void SetDatabaseFill(DatabaseFill fill);
DatabaseFill ActiveDatabaseFill();
} // namespace TerrainBuildTest
