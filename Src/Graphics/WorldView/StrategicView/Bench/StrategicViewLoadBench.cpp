// A map's load on an 84 x 54 map (every plot filled through the sources, variants drawn, parks
// placed, edge rows and blends) against writing the same terrain, rivers, owners and
// visibility straight through the grid's plot operations, in the same run. No goal: the ratio
// is reported.
#include "Graphics/WorldView/StrategicView/StrategicViewLoad.h"
#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewSpriteConsumer.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTerrainTypes.h"

#include <benchmark/benchmark.h>

#include <array>
#include <memory>
#include <random>
#include <vector>

namespace
{
using namespace StrategicView;

// Times two ways of filling the same map. BM_StrategicViewLoad sends it through
// StrategicView_LoadMap, which reads plots, parks and art from the source interfaces implemented
// here; BM_GridPlotOperationsOnly writes terrain, rivers, owners and visibility directly into a
// grid. Both take their plots from BenchMap, whose fixed seed gives them equal input. Fixture owns
// the data that the load's record and sources point to, so it has to outlive them.
constexpr int32_t kWidth = 84;
constexpr int32_t kHeight = 54;
// Sizes the art tables and bounds the random terrain types, so a generated plot always finds its
// art.
constexpr uint32_t kTerrainCount = 4;

// Lookups take two steps: a gameplay type gives a name hash, and the name hash gives the
// definition. Returned pointers lead into this object, so it must stay alive and in place while
// they are used.
struct BenchArt final : IStrategicViewTerrainArt
{
    std::array<uint32_t, kTerrainCount> names = {0xA1u, 0xA2u, 0xA3u, 0xA4u};
    std::array<StrategicViewTerrainType, kTerrainCount> types;
    std::array<uint32_t, 23> featureNames{};
    StrategicViewFeatureDef forest;
    StrategicViewSpriteDef sprite;
    BenchArt()
    {
        for (uint32_t i = 0; i < kTerrainCount; ++i)
        {
            types[i].nameHash = names[i];
            types[i].category = i;
            // Four variants with one shared sprite hash: there is a choice to draw, yet whichever
            // is drawn resolves to the one sprite below.
            types[i].entries.resize(4);
            for (auto& entry : types[i].entries)
                entry.spriteHash = 0xB1u;
        }
        // Each of the 23 slots names the same feature, so the lookup succeeds whatever slot is
        // read.
        featureNames.fill(0xC1u);
        forest.nameHash = 0xC1u;
        forest.render = true;
        forest.renderTerrainSprite = true;
        forest.entries.resize(4);
        sprite.nameHash = 0xB1u;
        sprite.render = true;
    }
    const uint32_t* TranslateTerrain(uint32_t terrainType) const override
    {
        return terrainType < kTerrainCount ? &names[terrainType] : nullptr;
    }
    const StrategicViewTerrainType* FindTerrainType(uint32_t nameHash) const override
    {
        for (const auto& type : types)
            if (type.nameHash == nameHash)
                return &type;
        return nullptr;
    }
    const std::array<uint32_t, 23>* TranslateFeature(int32_t featureType) const override
    {
        // BenchMap gives plots feature 0 or -1, and -1 ends here with null.
        return featureType == 0 ? &featureNames : nullptr;
    }
    const StrategicViewFeatureDef* FindFeature(uint32_t nameHash) const override
    {
        return nameHash == forest.nameHash ? &forest : nullptr;
    }
    const StrategicViewSpriteDef* FindTerrainSprite(uint32_t nameHash) const override
    {
        return nameHash == sprite.nameHash ? &sprite : nullptr;
    }
};

// Plots are stored row by row, so plot (x, y) is at y * 84 + x, with 4536 in total.
struct BenchMap final : IStrategicViewMapSource
{
    std::vector<StrategicViewMapPlot> plots;
    BenchMap() : plots(size_t(kWidth) * kHeight)
    {
        // The seed is fixed and the generator's sequence is set by the standard, so each run gets
        // the same map. The draws depend on their order: adding or moving one changes the plots
        // after it, and times are then no longer comparable with earlier ones.
        std::mt19937 random(7);
        for (auto& plot : plots)
        {
            plot.terrainType = random() % kTerrainCount;
            // About one plot in eight draws a second number, whose low six bits are one flag per
            // direction. That mask can itself be 0.
            plot.riverDirections = random() % 8 == 0 ? random() & 0x3F : 0;
            plot.visibility = int32_t(random() % 3);
            // Gives -1 to 7, where -1 means no owner. The eight owners match the eight colours in
            // Fixture, so raising the range needs more colours too.
            plot.owner = int32_t(random() % 9) - 1;
            plot.water = plot.terrainType == 3;
            plot.cliffDirections = random() % 16 == 0 ? 0x0E : 0;
            plot.featureType = random() % 5 == 0 ? 0 : -1;
        }
    }
    bool GetPlot(int32_t x, int32_t y, StrategicViewMapPlot& plot) override
    {
        // Copies the plot without a range check; the caller has to keep x and y inside the map.
        plot = plots[size_t(y) * kWidth + size_t(x)];
        return true;
    }
    void ReportMissingTerrain(uint32_t) override {}
    void ReportMissingFeature(int32_t) override {}
    int32_t GetMapWidth() const override { return kWidth; }
    // Neighbours on a hex map whose odd rows are shifted, which is why the column step depends on
    // the row's parity. Rows end at the top and bottom with -1, while columns wrap. Example: index
    // 0 in direction 4 steps to x = -1, which becomes 83; index 168 (x 0, y 2) in direction 3 goes
    // to row 1, column 83, index 167.
    int32_t AdjacentPlotIndex(int32_t index, int32_t direction) const override
    {
        const int32_t x = index % kWidth;
        const int32_t y = index / kWidth;
        const int32_t odd = y & 1;
        const int32_t dx[6] = {odd, 1, odd, odd - 1, -1, odd - 1};
        const int32_t dy[6] = {1, 0, -1, -1, 0, 1};
        if (y + dy[direction] < 0 || y + dy[direction] >= kHeight)
            return -1;
        // In C++ -1 % 84 is -1, so the width is added and the remainder taken again to reach 83.
        return (y + dy[direction]) * kWidth + ((x + dx[direction]) % kWidth + kWidth) % kWidth;
    }
    bool IsWater(int32_t index) const override { return plots[size_t(index)].water; }
};

// One park of 4 x 3 plots. Asking for any plot in it appends the same twelve indexes, from 1720 to
// 1891, to the caller's list without clearing it first; other plots give false.
struct BenchParks final : IStrategicViewParkSource
{
    bool GetParkPlots(int32_t x, int32_t y, std::vector<int32_t>& plots) override
    {
        if (x < 40 || x > 43 || y < 20 || y > 22)
            return false;
        for (int32_t py = 20; py <= 22; ++py)
            for (int32_t px = 40; px <= 43; ++px)
                plots.push_back(py * kWidth + px);
        return true;
    }
};

struct Fixture
{
    BenchArt art;
    BenchMap map;
    BenchParks parks;
    BlendEntry blend;
    BlendCornersEntry corner;
    std::vector<StrategicViewTerrainBlendArt> blends;
    std::vector<const BlendCornersEntry*> corners;
    std::vector<ZhqVector4> colours = std::vector<ZhqVector4>(8, ZhqVector4{0.5f, 0.25f, 0.125f, 1.0f});
    Fixture()
    {
        blend.m_eBlendType = 0xFFFFFFFFu;
        // This list and the corners list hold addresses of members of this object, so a copied
        // Fixture would still point into the first one.
        blends.push_back({0xA1u, &blend, {}, {}});
        corners.push_back(&corner);
    }
    StrategicViewLoadRecord Record() const
    {
        StrategicViewLoadRecord record;
        record.mapWidth = kWidth;
        record.mapHeight = kHeight;
        record.primaryColors = colours.data();
        record.secondaryColors = colours.data();
        record.colorCount = uint32_t(colours.size());
        return record;
    }
    // Hands out addresses of members, so the result is valid only while this Fixture lives.
    StrategicViewLoadSources Sources()
    {
        StrategicViewLoadSources sources;
        sources.map = &map;
        sources.parks = &parks;
        sources.terrainArt = &art;
        sources.forest = &art.sprite;
        sources.blends = &blends;
        sources.blendCorners = &corners;
        return sources;
    }
};

void BM_StrategicViewLoad(benchmark::State& run)
{
    Fixture fixture;
    auto state = std::make_unique<StrategicViewState>();
    // Done once, outside the timing; the loop repeats just the load and the release.
    state->Init(0);
    const StrategicViewLoadSources sources = fixture.Sources();
    for (auto _ : run)
    {
        benchmark::DoNotOptimize(StrategicView_LoadMap(*state, fixture.Record(), sources));
        // Empties the state so that the next pass loads from the start. It runs inside the timed
        // loop, so its cost is part of the result.
        state->ReleaseGame();
    }
}
BENCHMARK(BM_StrategicViewLoad)->Unit(benchmark::kMicrosecond);

// The same plots written straight through the grid.
void BM_GridPlotOperationsOnly(benchmark::State& run)
{
    Fixture fixture;
    StrategicViewCellGrid grid;
    for (auto _ : run)
    {
        // Also timed, as the counterpart of the sizing that belongs to loading a map.
        grid.Resize(kWidth, kHeight);
        for (int32_t y = kHeight - 1; y >= 0; --y)
            for (int32_t x = 0; x < kWidth; ++x)
            {
                const StrategicViewMapPlot& plot = fixture.map.plots[size_t(y) * kWidth + size_t(x)];
                const StrategicViewTerrainType& type = fixture.art.types[plot.terrainType];
                const uint64_t key = MakePlotKey(x, y);
                // Takes entry 0 directly where the load draws a variant; the art lookups are
                // skipped as well by indexing the type table.
                grid.SetPlotTerrain(key, int32_t(type.nameHash), 0, &type.entries[0].visible, &type.entries[0].revealed,
                                    StrategicView_TerrainCategory(type.category));
                // Plots hold rivers by direction but the grid takes edge bits, so the flags are
                // translated one at a time: 0x05 gives the edge bits of directions 0 and 2 joined
                // together.
                uint32_t rivers = 0;
                for (int32_t direction = 0; direction < 6; ++direction)
                    if (plot.riverDirections & (1u << direction))
                        rivers |= StrategicView_DirectionToEdgeBit(direction);
                if (rivers != 0)
                    grid.TogglePlotRivers(key, rivers);
                // Plots with owner -1 are skipped. The colour is the same for the others, so the
                // first one serves for all owners.
                if (plot.owner >= 0)
                    grid.SetPlotOwner(key, plot.owner, fixture.colours[0], fixture.colours[0]);
                grid.SetPlotVisibility(key, plot.visibility);
            }
        benchmark::DoNotOptimize(grid.GetCell(0, 0));
    }
}
BENCHMARK(BM_GridPlotOperationsOnly)->Unit(benchmark::kMicrosecond);
} // namespace
