// The type-to-art tables: Configure, the creation steps over a 106 x 66 map (landmark grid,
// terrain description with feature flags and water plots, resolution of every plot), and
// lookups in the in-place array map against std::unordered_map holding the same pairs.
#include "Graphics/WorldView/Landmarks/PlotLandmarkState.h"
#include "Graphics/WorldView/Map/TerrainDescriptionGrid.h"
#include "Graphics/WorldView/Map/Tests/TranslateFixture.h"
#include "Graphics/WorldView/Map/WaterPlotMap.h"

#include <benchmark/benchmark.h>

#include <unordered_map>

using namespace TranslateFixture;

std::filesystem::path TranslateFixture::ArtFolder()
{
    // The fixtures beside the map's tests; the release build names them from the repository
    // root, so the benchmark runs from there.
    return std::filesystem::path(__FILE__).parent_path().parent_path() / "Map" / "Tests" / "Data";
}

namespace
{
constexpr int32_t kWidth = 106;
constexpr int32_t kHeight = 66;

void Configure(benchmark::State& run)
{
    // The catalog and art are made once, outside the timing. ReadTypes sits inside the loop, so
    // its cost is part of the result.
    const FakeCatalog catalog = SmallCatalog();
    const FixtureArt art = SmallArt();
    // There is no return here: with an error set before it starts, the range-for over the state
    // runs no iterations.
    if (!art.Read())
        run.SkipWithError("the art fixtures did not read");
    WorldViewTranslate translate;
    for (auto _ : run)
    {
        translate.Configure(art, ReadTypes(catalog));
        benchmark::DoNotOptimize(translate.terrainClutter.Count());
    }
}
BENCHMARK(Configure);

// Plots are stored row by row, so (x, y) is at y * 106 + x. The pattern is pure arithmetic, which
// gives every run the same map.
std::vector<WorldViewPlotInfo> PatternMap()
{
    std::vector<WorldViewPlotInfo> plots(static_cast<size_t>(kWidth * kHeight));
    for (int32_t y = 0; y < kHeight; ++y)
        for (int32_t x = 0; x < kWidth; ++x)
        {
            WorldViewPlotInfo& plot = plots[static_cast<size_t>(y * kWidth + x)];
            // Cycles through indices 0 to 4: plot (2, 1) gets 17 % 5 = 2.
            plot.terrain = (x * 7 + y * 3) % 5;
            // One plot in four along a row has a feature, and -1 marks the rest: (4, 0) gets 4 % 3
            // = 1, while (1, 0) gets -1.
            plot.feature = (x + y) % 4 == 0 ? (x % 3) : -1;
            plot.lake = (x + 3 * y) % 17 == 0;
            plot.cliff[0] = x % 5 == 4;
            // Whole rows share the river and crossing flags: y = 3, 10, 17 and so on.
            plot.crossing[2] = plot.river[1] = y % 7 == 3;
            plot.flow[1] = 4;
        }
    return plots;
}

void CreateSteps(benchmark::State& run)
{
    const FakeCatalog catalog = SmallCatalog();
    const GameplayTypes types = ReadTypes(catalog);
    WorldViewTranslate translate;
    translate.Configure(SmallArt(), types);
    const std::vector<WorldViewPlotInfo> plots = PatternMap();
    const TerrainFeatureArt art;
    // The input holds addresses of the plots, types and art, so these locals have to outlive the
    // loop that uses it.
    const TerrainMapInput input{kWidth, kHeight, true, &plots, &types, &art};
    TerrainTypeFacts facts;
    ReadTerrainTypeFacts({{Type("TERRAIN_DEEP"), 0, 1}, {Type("TERRAIN_DUNES"), 1, 0}}, {{Type("FEATURE_WOODS"), 1}},
                         facts);
    for (auto _ : run)
    {
        // The grids are local to one iteration, so building and destroying them is timed along
        // with the steps.
        PlotLandmarkGrid landmarks;
        landmarks.Create(kWidth, kHeight, true);
        landmarks.Bind(&translate, nullptr);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                // Dereferenced without a check because both loops stay inside the size given to
                // Create.
                PlotLandmarkState& record = *landmarks.At(x, y);
                record.terrainType = plots[static_cast<size_t>(y * kWidth + x)].terrain;
                record.featureType = plots[static_cast<size_t>(y * kWidth + x)].feature;
                record.featureVisibility = 2;
            }
        TerrainDescriptionGrid grid;
        // The order matters: the grid is built, then given its water feature classes, and only
        // then handed to the water map's Fill.
        grid.Build(input);
        grid.ApplyWaterFeatureClasses(input);
        FeatureGridFlags flags;
        BuildFeatureGridFlags(input, facts, translate, flags);
        WaterPlotMap water;
        water.Create(kWidth, kHeight, true);
        water.Fill(grid, input, {});
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                landmarks.RefreshPlotState(x, y);
        benchmark::DoNotOptimize(flags.words.data());
    }
}
BENCHMARK(CreateSteps)->Unit(benchmark::kMicrosecond);

// Keys as the tables hold them: hashes and small indices mixed; every lookup hits.
std::vector<int32_t> Keys(int32_t count)
{
    std::vector<int32_t> keys;
    // Odd positions give small indices and even ones the hash of their decimal text: a count of 4
    // gives hash("0"), 0, hash("2"), 1.
    for (int32_t i = 0; i < count; ++i)
        keys.push_back(i % 2 ? i / 2 : static_cast<int32_t>(GameCore::MakeHash(std::to_string(i).c_str())));
    return keys;
}

void ArrayMapLookup(benchmark::State& run)
{
    // The count has to be at least 1, since the loop below reads keys[next] without checking for
    // an empty list.
    const std::vector<int32_t> keys = Keys(static_cast<int32_t>(run.range(0)));
    TypeArtTable table;
    for (int32_t key : keys)
        table.Set(key, key ^ 0x5A5A);
    size_t next = 0;
    for (auto _ : run)
    {
        benchmark::DoNotOptimize(table.Find(keys[next]));
        // Wraps to the first key after the last. The comparison keeps an integer division out of
        // the timed loop.
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
}
BENCHMARK(ArrayMapLookup)->Arg(4)->Arg(8)->Arg(16);

void UnorderedMapLookup(benchmark::State& run)
{
    const std::vector<int32_t> keys = Keys(static_cast<int32_t>(run.range(0)));
    std::unordered_map<int32_t, int32_t> table;
    for (int32_t key : keys)
        table[key] = key ^ 0x5A5A;
    size_t next = 0;
    for (auto _ : run)
    {
        auto found = table.find(keys[next]);
        // The iterator itself is kept alive; the mapped value is not read here.
        benchmark::DoNotOptimize(found);
        next = next + 1 == keys.size() ? 0 : next + 1;
    }
}
// The sizes match those of ArrayMapLookup, so each result has a counterpart with the same pairs.
BENCHMARK(UnorderedMapLookup)->Arg(4)->Arg(8)->Arg(16);
} // namespace
