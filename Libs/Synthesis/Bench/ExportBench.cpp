// The terrain export of one 256 x 256 tile (pyramid, slot pyramid, tessellation maps and both
// meshes of its 64 cells) on one thread and on eight job-manager threads; and the geometry
// mesh of a flat cell against writing the same number of vertices with a plain loop.

#include "Synthesis/CellMesh.h"
#include "Synthesis/HexGradientKernels.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/TessellationMap.h"
#include "Synthesis/TileExport.h"

#include "Platform/Jobs/JobManager.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <vector>

namespace
{
using namespace Synthesis;

constexpr Int2 kTile{256, 256};
constexpr Int2 kCell{32, 32};
constexpr uint32_t kLevels = 5;

// Holds the inputs, outputs and scratch memory of one tile. The context points at the arena and
// the arena at the buffer, all inside this object, so a fixture must stay where it was built.
struct ExportFixture
{
    AllocatorRef heap;
    JobData data;
    Tile tile;
    ExportBuffers buffers;
    HexGradientKernels kernels;
    MaterialTables tables;
    TessLevelParams levels;
    std::vector<float> heights;
    // 8 MiB of scratch memory.
    std::vector<uint8_t> scratchBuffer = std::vector<uint8_t>(8u << 20);
    LinearArena scratchArena;
    JobContext context;

    explicit ExportFixture(bool flat)
    {
        data.pyramid0.Allocate(kTile, kLevels, heap);
        data.pyramid1.Allocate(kTile, kLevels, heap);
        data.ids.Allocate(kTile, heap);
        buffers.Allocate(kTile, kCell, heap);
        // The padded area and the core are the same rectangle, so the tile has no margin around
        // it.
        tile.padded = Rect{0, 0, kTile.x, kTile.y};
        tile.core = tile.padded;
        tile.paddedSize = kTile;
        tile.ComputeCellRegions(kLevels, kCell, Int2{}, Int2{}, buffers.regions);
        heights.resize(static_cast<size_t>(kTile.x) * kTile.y);
        for (int32_t y = 0; y < kTile.y; ++y)
            for (int32_t x = 0; x < kTile.x; ++x)
            {
                // The uneven surface is a single hill, 20 high at (128, 120), which falls to about
                // 7.4 some 55 cells away, where the squared distance reaches 3000. The flat one is
                // 3 everywhere.
                const float dx = static_cast<float>(x - 128), dy = static_cast<float>(y - 120);
                heights[static_cast<size_t>(y) * kTile.x + x] =
                    flat ? 3.0f : 20.0f * std::exp(-(dx * dx + dy * dy) / 3000.0f);
                // The grid may be wider in memory than the tile, so its rows are stepped by pitch,
                // while heights is packed. The material changes at x = 100, inside the cells that
                // span 96 to 127, so those hold both materials.
                data.ids.Cells()[static_cast<size_t>(y) * data.ids.pitch + x] = x < 100 ? 1u : 2u;
            }
        const ExportMaterial materials[] = {{1, 10, 1}, {2, 20, 2}};
        tables.Setup(kernels, materials, 2);
        levels.firstLevel = 0;
        levels.endLevel = kLevels - 1;
        for (auto& level : levels.levels)
            level = TessLevelParams::Level{0.995f, 1e9f, -1e9f};
        scratchArena.Init(scratchBuffer.data(), scratchBuffer.size(), false);
        context.scratch = AllocatorRef{&scratchArena, 16, 0, 0};
    }
    ~ExportFixture()
    {
        // Everything goes back through the same reference it was allocated with.
        buffers.Release(heap);
        data.pyramid0.Release(heap);
        data.pyramid1.Release(heap);
        data.ids.Release(heap);
    }
    // Fills the finest level, then builds the pyramid from it and the meshes from the pyramid;
    // this order is required, since each step reads what the one before left in data. The copy of
    // the heights is part of the measured time.
    void Export()
    {
        Grid& level0 = data.pyramid0.levels[0];
        for (int32_t y = 0; y < kTile.y; ++y)
            for (int32_t x = 0; x < kTile.x; ++x)
                level0.Floats()[static_cast<size_t>(y) * level0.pitch + x] =
                    heights[static_cast<size_t>(y) * kTile.x + x];
        context.BuildPyramid(data, 0);
        BuildGeometryMeshes(context, kernels, buffers, levels, 1.0f, data);
        BuildMaterialMeshes(context, tables, buffers, levels, data);
    }
};

void BM_ExportTile(benchmark::State& state)
{
    const auto threads = static_cast<int32_t>(state.range(0));
    Platform::JobManager::Init(threads);
    {
        // The inner scope destroys the fixture before the job manager is shut down.
        ExportFixture fixture(false);
        fixture.context.multithreaded = threads > 1;
        fixture.context.threadCount = static_cast<uint32_t>(threads);
        // On one thread there is no job list, and 0 stands for that in the check before freeing.
        fixture.context.jobList = threads > 1 ? Platform::JobManager::CreateJobList() : 0;
        for (auto _ : state)
            fixture.Export();
        uint64_t triangles = 0;
        // The triangles are added up after the timed loop, from the buffers the last export left,
        // so counting does not affect the result.
        for (uint32_t i = 0; i < fixture.buffers.regions.count; ++i)
            triangles += fixture.buffers.geometry.triangleCounts[i];
        state.counters["geometry_triangles"] = static_cast<double>(triangles);
        if (fixture.context.jobList)
            Platform::JobManager::FreeJobList(fixture.context.jobList);
        Platform::JobManager::DestroyJobSet(&fixture.context.jobSet);
    }
    Platform::JobManager::Shutdown();
}
// Wall-clock time is used because the CPU time of the calling thread would leave out the work done
// on the others.
BENCHMARK(BM_ExportTile)->Arg(1)->Arg(8)->Unit(benchmark::kMillisecond)->UseRealTime();

// A flat cell: the coarsest level's pattern-1 pairs only. The baseline writes the same number
// of mesh vertices and indices with a plain loop.
void BM_FlatCellMesh(benchmark::State& state)
{
    ExportFixture fixture(true);
    // One full export, outside the timing, prepares the pyramid, offsets and border that
    // BuildMeshes is given below.
    fixture.Export();
    // Limits the work to the first cell, the same one whose counts are reported at the end.
    CellRegionList one{fixture.buffers.regions.regions, 1, 1};
    for (auto _ : state)
    {
        BuildMeshes(fixture.context, fixture.buffers.geometry, fixture.buffers.offsets, one, fixture.data.pyramid1,
                    fixture.buffers.border);
        benchmark::DoNotOptimize(fixture.buffers.geometry.vertices);
    }
    state.counters["vertices"] = fixture.buffers.geometry.levelCounts[0];
    state.counters["triangles"] = fixture.buffers.geometry.triangleCounts[0];
}
BENCHMARK(BM_FlatCellMesh)->Unit(benchmark::kMicrosecond);

void BM_FlatCellPlainLoop(benchmark::State& state)
{
    ExportFixture fixture(true);
    // Exports once to learn the vertex and triangle counts, so that both benchmarks write equal
    // amounts.
    fixture.Export();
    const uint32_t vertices = fixture.buffers.geometry.levelCounts[0];
    const uint32_t triangles = fixture.buffers.geometry.triangleCounts[0];
    MeshSet& mesh = fixture.buffers.geometry;
    for (auto _ : state)
    {
        for (uint32_t v = 0; v < vertices; ++v)
            mesh.vertices[v] = MeshVertex{static_cast<int32_t>(v & 15), static_cast<int32_t>(v >> 4), 3, 0};
        for (uint32_t n = 0; n < 3 * triangles; ++n)
            mesh.SetIndex(fixture.buffers.offsets[0], n, static_cast<uint16_t>(n % vertices));
        benchmark::DoNotOptimize(mesh.vertices);
        // Makes the compiler treat the writes as observed; otherwise it could drop stores that the
        // next pass overwrites.
        benchmark::ClobberMemory();
    }
}
BENCHMARK(BM_FlatCellPlainLoop)->Unit(benchmark::kMicrosecond);
} // namespace
