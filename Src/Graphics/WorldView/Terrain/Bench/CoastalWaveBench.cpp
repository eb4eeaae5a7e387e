// The coastal waves' two costs against plain loops over the same data, in the same run: one
// frame's update of 3,072 waves against advancing 3,072 timers, and the placement along the
// coasts of a 128 x 80 map of islands (the water from its plots, as in the game) against one
// pass computing the coast points' normals.
#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSystem.h"
#include "Graphics/WorldView/Map/WaterPlotMap.h"
#include "Graphics/WorldView/Terrain/WaterPlotWaveQuery.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
using namespace CoastalWaves;

// Islands of radius 200 every 800 units across and 768 down a 128 x 80 map of 64-unit plots
// (8,192 x 3,840 units), so the sea off every coast stays on the map.
constexpr float kSpacing = 800.0f, kSpacingY = 768.0f, kRadius = 200.0f;
constexpr int32_t kColumns = 10, kRows = 5;
constexpr int32_t kPlotsX = 128, kPlotsY = 80;

// The game's water query over the map's plots (64 units apart, rows 48 apart): a plot whose
// centre lies within 160 of an island's centre is land, so each hex island sits inside its
// coastline and the probes off the coast cross open sea.
struct IslandPlots
{
    WaterPlotMap plots;
    WaterPlotWaveQuery query;
    IslandPlots()
    {
        plots.Create(kPlotsX, kPlotsY, true);
        for (int32_t row = 0; row < kPlotsY; ++row)
            for (int32_t column = 0; column < kPlotsX; ++column)
            {
                const float x = 64.0f * static_cast<float>(column) + 32.0f * static_cast<float>(row & 1);
                const float y = 48.0f * static_cast<float>(row);
                const float dx = x - (std::floor(x / kSpacing) + 0.5f) * kSpacing;
                const float dy = y - (std::floor(y / kSpacingY) + 0.5f) * kSpacingY;
                plots.SetWaterClass(column, row, dx * dx + dy * dy < 160.0f * 160.0f ? kWaterNone : kWaterShallows);
            }
        ZhqMatrixRow worldToHex = ZhqMatrixRow::Identity();
        worldToHex.mRow0 = {1.0f / 64.0f, 0.0f, -1.0f / 64.0f, 0.0f};
        worldToHex.mRow1 = {-1.0f / 96.0f, 1.0f / 48.0f, -1.0f / 96.0f, 0.0f};
        worldToHex.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
        query.Set(&plots, worldToHex, kPlotsX, true);
    }
};

WaveSettingsEntry Settings()
{
    WaveSettingsEntry s;
    s.waveLength = 128.0f;
    s.waveWidth = 10.0f;
    s.startDistance = 40.0f;
    s.cycleTimeMin = 3.0f;
    s.cycleTimeMax = 5.0f;
    s.restartDelayMin = 2.0f;
    s.restartDelayMax = 4.0f;
    s.crestPagesU = s.crestPagesV = 2;
    s.crestPagesInUse = 4;
    return s;
}

// A digest of everything a placement leaves (waves, states, crash lists, chunk boxes and the
// last chunk's strips), so a faster placement that places other waves shows in the counters.
double PlacementDigest(CoastalWaveSystem& waves)
{
    uint64_t h = 1469598103934665603ull;
    const auto add = [&h](const void* data, size_t bytes) {
        const unsigned char* p = static_cast<const unsigned char*>(data);
        for (size_t i = 0; i < bytes; ++i)
            h = (h ^ p[i]) * 1099511628211ull;
    };
    add(waves.GetWaves().data(), waves.GetWaves().size() * sizeof(CoastalWave));
    add(waves.GetStates().data(), waves.GetStates().size() * sizeof(WaveState));
    add(waves.GetCrashLists().data(), waves.GetCrashLists().size() * sizeof(WaveCrashList));
    add(waves.GetChunks().data(), waves.GetChunks().size() * sizeof(WaveChunk));
    add(waves.GetLastChunkVertices().data(), waves.GetLastChunkVertices().size() * sizeof(WaveVertex));
    add(waves.GetLastChunkIndices().data(), waves.GetLastChunkIndices().size() * sizeof(uint16_t));
    return static_cast<double>(h >> 12); // exact in a double
}

// Closed coasts around every island, a point every 8 units (the last four repeat the first).
void AddIslands(Engine::TerrainFeaturelineDatabase& lines)
{
    const int32_t points = static_cast<int32_t>(2.0f * 3.14159265f * kRadius / 8.0f);
    for (int32_t row = 0; row < kRows; ++row)
        for (int32_t column = 0; column < kColumns; ++column)
        {
            lines.BeginLine(CoastalWaveSystem::kCoastlineKind, 0);
            const float cx = (static_cast<float>(column) + 0.5f) * kSpacing;
            const float cy = (static_cast<float>(row) + 0.5f) * kSpacingY;
            for (int32_t i = 0; i < points + 4; ++i)
            {
                const float a = 6.2831853f * static_cast<float>(i % points) / static_cast<float>(points);
                const float p[2] = {cx + kRadius * std::cos(a), cy - kRadius * std::sin(a)};
                lines.AddPoint(p, 2);
            }
        }
}

// The placement in eight lanes where the processor has them (wide), or in four.
void PlaceWaves(benchmark::State& state, bool wide)
{
    Engine::TerrainFeaturelineDatabase lines;
    lines.Initialize(1 << 16);
    AddIslands(lines);
    static IslandPlots s_Water;
    CoastalWaveSystem waves;
    waves.SetWideLanes(wide);
    waves.SetSettings({Settings()});
    for (auto _ : state)
    {
        waves.Create(&lines, &s_Water.query, nullptr, nullptr, 0, {0.0f, 8192.0f, 8192.0f});
        benchmark::DoNotOptimize(waves.GetWaveCount());
        waves.Shutdown();
    }
    waves.Create(&lines, &s_Water.query, nullptr, nullptr, 0, {0.0f, 8192.0f, 8192.0f});
    state.counters["waves"] = waves.GetWaveCount();
    state.counters["digest"] = PlacementDigest(waves);
}
void WavePlacement(benchmark::State& state)
{
    PlaceWaves(state, true);
}
BENCHMARK(WavePlacement)->Unit(benchmark::kMicrosecond);

void WavePlacementFourLanes(benchmark::State& state)
{
    PlaceWaves(state, false);
}
BENCHMARK(WavePlacementFourLanes)->Unit(benchmark::kMicrosecond);

// What the placement above does not pay again: the plots' distances to land, made by the first
// ray after the water is set (once per map in the game, again when its plots change).
void WaveWaterDistances(benchmark::State& state)
{
    static IslandPlots s_Water;
    ZhqMatrixRow worldToHex = ZhqMatrixRow::Identity();
    worldToHex.mRow0 = {1.0f / 64.0f, 0.0f, -1.0f / 64.0f, 0.0f};
    worldToHex.mRow1 = {-1.0f / 96.0f, 1.0f / 48.0f, -1.0f / 96.0f, 0.0f};
    worldToHex.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
    for (auto _ : state)
    {
        s_Water.query.Set(&s_Water.plots, worldToHex, kPlotsX, true);
        benchmark::DoNotOptimize(s_Water.query.FirstLandAlong(400.0f, 400.0f, 1.0f, 0.0f, 10.0f, 1, 14));
    }
}
BENCHMARK(WaveWaterDistances)->Unit(benchmark::kMicrosecond);

void PlainCoastNormals(benchmark::State& state)
{
    Engine::TerrainFeaturelineDatabase lines;
    lines.Initialize(1 << 16);
    AddIslands(lines);
    const Engine::SplineSet set(&lines);
    for (auto _ : state)
    {
        float sum = 0.0f;
        for (int32_t j = 0; j < set.GetCount(); ++j)
        {
            const float* p = set.GetPoints(j);
            for (int32_t i = 0; i + 1 < set.GetPointCount(j); ++i)
            {
                const float tx = p[2 * i + 2] - p[2 * i], ty = p[2 * i + 3] - p[2 * i + 1];
                const float length = std::sqrt(tx * tx + ty * ty);
                sum += -ty / length + tx / length;
            }
        }
        benchmark::DoNotOptimize(sum);
    }
}
BENCHMARK(PlainCoastNormals)->Unit(benchmark::kMicrosecond);

// 207 straight coasts of 15 waves: 3,105 placed, 3,072 kept.
struct UpdateFixture
{
    UpdateFixture()
    {
        lines.Initialize(1 << 16);
        for (int32_t k = 0; k < 207; ++k)
        {
            lines.BeginLine(CoastalWaveSystem::kCoastlineKind, 0);
            for (int32_t i = 0; i < 15 * 16 + 3; ++i)
            {
                const float p[2] = {10.0f * static_cast<float>(i), 100.0f * static_cast<float>(k)};
                lines.AddPoint(p, 2);
            }
        }
        WaveSettingsEntry s = Settings();
        s.waveLength = 160.0f;
        waves.SetSettings({s});
        waves.Create(&lines, nullptr, nullptr, nullptr, 0, {-1.0e9f, 1.0e9f, 1.0e9f});
    }
    Engine::TerrainFeaturelineDatabase lines;
    CoastalWaveSystem waves;
};

void WaveUpdate(benchmark::State& state)
{
    UpdateFixture f;
    for (auto _ : state)
    {
        f.waves.Update(1.0f / 60.0f);
        benchmark::ClobberMemory();
    }
    state.counters["waves"] = f.waves.GetWaveCount();
}
BENCHMARK(WaveUpdate);

void PlainTimers(benchmark::State& state)
{
    UpdateFixture f;
    std::vector<float> elapsed(f.waves.GetWaveCount()), cycle(f.waves.GetWaveCount());
    for (size_t i = 0; i < elapsed.size(); ++i)
    {
        elapsed[i] = f.waves.GetStates()[i].elapsed;
        cycle[i] = 1.0f / f.waves.GetStates()[i].inverseCycle;
    }
    for (auto _ : state)
    {
        for (size_t i = 0; i < elapsed.size(); ++i)
        {
            elapsed[i] += 1.0f / 60.0f;
            if (elapsed[i] >= cycle[i])
                elapsed[i] -= cycle[i];
        }
        benchmark::ClobberMemory();
    }
}
BENCHMARK(PlainTimers);
} // namespace
