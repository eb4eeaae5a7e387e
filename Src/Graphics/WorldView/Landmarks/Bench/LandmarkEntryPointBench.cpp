// 10,000 SetLandmarkVisibility and SetBuildingState events on 2,000 records (1,000 landmarks,
// 1,000 buildings in 100 cities) against the same writes into a plain std::vector of the same
// records, in the same run. No goal: the entry points run per event, not per frame, and their
// look-ups walk the pools by design.
#include "Graphics/WorldView/Landmarks/DynamicManager.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Map/WorldInfo.h"
#include "Platform/TextHash.h"

#include <benchmark/benchmark.h>

#include <vector>

namespace
{
// Times pairs of visibility and building state calls on a filled LandmarkSystem, then the same
// index pattern and values as plain vector stores. Scene fills the system and runs it past its
// first updates before the clock starts. Both loops count kEvents items per iteration, so their
// items per second compare directly.
constexpr int32_t kWidth = 100;
constexpr int32_t kHeight = 50;
constexpr uint32_t kLandmarks = 1000;
constexpr uint32_t kCities = 100;
constexpr uint32_t kBuildingsPerCity = 10;
constexpr uint32_t kEvents = 10000;

// Packs x into the low half and y into the high half, so (3, 2) gives 0x0000000200000003. The
// casts through uint32_t stop a negative x from sign-extending into y.
uint64_t Plot(int32_t x, int32_t y)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(x)) | (uint64_t{static_cast<uint32_t>(y)} << 32);
}

// The system is declared after the art and the dynamic manager it is given pointers to, so it is
// destroyed before them.
struct Scene
{
    LandmarkArtConsumer art;
    WorldView::DynamicManager dynamic;
    LandmarkSystem system;
    const uint32_t landmarkType = Platform::HashString("Landmark_Bench");
    const uint32_t districtType = Platform::HashString("District_Bench");

    Scene()
    {
        // Art made in place: one landmark and one district, nothing to read.
        art.Data().landmarks.Append(landmarkType) = std::make_unique<LandmarkArt>();
        art.Data().districts.Append(districtType) = std::make_unique<DistrictArt>();
        WorldView::WorldInfo map;
        map.mapWidth = kWidth;
        map.mapHeight = kHeight;
        LandmarkCreateServices services;
        services.dynamic = &dynamic;
        system.Load(&art, nullptr, nullptr, nullptr);
        system.Create(map, services);
        for (uint32_t i = 0; i < kLandmarks; ++i)
            system.AddLandmark(Plot(static_cast<int32_t>(i % kWidth), static_cast<int32_t>(i / kWidth)), landmarkType);
        for (uint32_t c = 0; c < kCities; ++c)
        {
            // Cities fill row 20, clear of the landmarks in rows 0 to 9.
            const uint64_t plot = Plot(static_cast<int32_t>(c % kWidth), 20 + static_cast<int32_t>(c / kWidth));
            system.AddCity(c, plot, 0);
            system.AddDistrict(c, plot, districtType);
            for (uint32_t b = 0; b < kBuildingsPerCity; ++b)
                system.AddBuilding(c, plot, b + 1);
        }
        // Updates run before timing, so the first timed events do not meet a system still fresh
        // from the adds.
        system.Update(0, 0.0f);
        system.Update(0, 0.0f);
    }
    ~Scene() { system.Shutdown(0); }
};

void EntryPoints(benchmark::State& run)
{
    Scene scene;
    uint32_t round = 0;
    for (auto _ : run)
    {
        ++round;
        for (uint32_t e = 0; e < kEvents; e += 2)
        {
            // 7 shares no factor with 1,000, so the 5,000 pairs visit each landmark five times in
            // scattered order. The value, (round + e) % 3, differs between successive writes to
            // one record, so no write repeats the value before it.
            const uint32_t i = (e / 2 * 7) % kLandmarks;
            scene.system.SetLandmarkVisibility(Plot(static_cast<int32_t>(i % kWidth), static_cast<int32_t>(i / kWidth)),
                                               (round + e) % 3, 0.0f, 0.5f);
            const uint32_t city = i % kCities;
            // Building types were added as 1 to 10, hence the + 1: i = 237 means city 37, type 8.
            scene.system.SetBuildingState(city, i % kBuildingsPerCity + 1,
                                          static_cast<uint8_t>(1u << ((round + e) % 3)));
        }
        // The update that follows the events stays outside the clock, leaving only the calls
        // timed.
        run.PauseTiming();
        scene.system.Update(0, 0.0f);
        run.ResumeTiming();
    }
    run.SetItemsProcessed(static_cast<int64_t>(run.iterations()) * kEvents);
}
BENCHMARK(EntryPoints);

// The same records' wanted values written by index.
void PlainVector(benchmark::State& run)
{
    std::vector<LandmarkValues> landmarks(kLandmarks);
    std::vector<LandmarkLook> buildings(kCities * kBuildingsPerCity);
    uint32_t round = 0;
    for (auto _ : run)
    {
        ++round;
        for (uint32_t e = 0; e < kEvents; e += 2)
        {
            const uint32_t i = (e / 2 * 7) % kLandmarks;
            landmarks[i].visibility = (round + e) % 3;
            landmarks[i].fadeDuration = 0.5f;
            // City and building flatten to one index: i = 237 gives 37 * 10 + 7 = 377.
            buildings[(i % kCities) * kBuildingsPerCity + i % kBuildingsPerCity].state =
                static_cast<uint8_t>(1u << ((round + e) % 3));
        }
        // Exposes the buffers so the compiler cannot drop the stores as unused.
        benchmark::DoNotOptimize(landmarks.data());
        benchmark::DoNotOptimize(buildings.data());
    }
    run.SetItemsProcessed(static_cast<int64_t>(run.iterations()) * kEvents);
}
BENCHMARK(PlainVector);
} // namespace
