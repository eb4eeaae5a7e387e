// Regenerating the blocks of a city with 7 spined districts (its centre ring), against the
// block placer's Place calls alone for as many blocks of the same shapes into the same kind of
// regions (each district's hex, three quarters of it taken), in the same run. No goal: the ratio
// says what the layouts, obstacles, finishing and culling add to the placement itself.
#include "Graphics/WorldView/Landmarks/Tests/CityBlockFixture.h"

#include <benchmark/benchmark.h>

namespace
{
struct Scene
{
    CityBlockFixture::CityFixture city{CityGeneratorMode::HexSpined};
    std::vector<size_t> placedPerDistrict;

    Scene()
    {
        const int32_t ring[7][2] = {{5, 5}, {6, 6}, {4, 5}, {6, 4}, {5, 4}, {6, 5}, {5, 6}};
        for (const auto& plot : ring)
            city.AddDistrict(plot[0], plot[1]);
        city.city.appliedPopulation = 500;
        city.Generate();
        for (const auto& d : city.districts)
            placedPerDistrict.push_back(d->blocks.size());
    }
};

void BM_RegenerateCityBlocks(benchmark::State& state)
{
    Scene scene;
    for (auto _ : state)
    {
        const CityBlockGeneration::Totals totals = scene.city.Generate();
        benchmark::DoNotOptimize(totals.placed);
    }
    size_t blocks = 0;
    for (size_t n : scene.placedPerDistrict)
        blocks += n;
    state.counters["blocks"] = static_cast<double>(blocks);
}

void BM_PlacerCallsAlone(benchmark::State& state)
{
    Scene scene;
    const HexTransform hex = HexTransform::FromMap(scene.city.context.map);
    const CityBlockGroup& group = scene.city.generator.blockGroups.ValueAt(0);
    for (auto _ : state)
    {
        for (size_t d = 0; d < scene.city.districts.size(); ++d)
        {
            const DistrictRecord& district = *scene.city.districts[d];
            CityBlock regions;
            regions.area.scale = 0.1f;
            ZhqVector2 corners[6];
            for (uint32_t k = 0; k < 6; ++k)
                corners[k] = hex.Corner(k) * 0.75f;
            ScaledPolygonSet::AddScaled(regions.area, corners, 6, 7, PolygonOrientation::Clockwise);
            HexBlockLayout layout;
            layout.Create(static_cast<int32_t>(static_cast<uint32_t>(district.plot)),
                          static_cast<int32_t>(district.plot >> 32), 1.25f, hex);
            PlacementCost cost = layout.Cost();
            for (size_t i = 0; i < scene.placedPerDistrict[d]; ++i)
            {
                PlacementResult result{};
                const uint8_t mask = i < scene.placedPerDistrict[d] / 2 ? 3 : 4;
                benchmark::DoNotOptimize(const_cast<BlockPlacer&>(group.shapeSet).Place(regions, cost, mask, result));
            }
            PolygonSet::Release(regions.area.set);
        }
    }
}
} // namespace

BENCHMARK(BM_RegenerateCityBlocks)->Unit(benchmark::kMicrosecond);
BENCHMARK(BM_PlacerCallsAlone)->Unit(benchmark::kMicrosecond);
