// One frame of the landmark system (fades, update, the job's layout hand-over, and the next
// update that builds the visuals) with 50 records changed, among 2,000 landmarks and among 50
// landmarks in all, in the same run. Goal: the 2,000-record frame at most 2x the 50-record
// frame, as the update's cost follows the records that changed. The entry points and the vis
// systems' apply run outside the timing.
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Graphics/WorldView/Landmarks/DynamicManager.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Map/WorldInfo.h"
#include "Platform/TextHash.h"

#include <benchmark/benchmark.h>

namespace
{
constexpr int32_t kWidth = 100;
constexpr int32_t kHeight = 50;
constexpr uint32_t kChanged = 50;

uint64_t Plot(uint32_t i)
{
    return static_cast<uint64_t>(i % kWidth) | (uint64_t{i / kWidth} << 32);
}

struct FrameScene
{
    LandmarkArtConsumer art;
    WorldView::DynamicManager dynamic;
    Graphics::ModelVisSystem models;
    Graphics::FOWMeshVisSystem meshes;
    LandmarkEntry entry;
    LandmarkAsset asset;
    LandmarkSystem system;
    const uint32_t landmarkType = Platform::HashString("Landmark_Bench");
    uint32_t count;

    explicit FrameScene(uint32_t records) : count(records)
    {
        art.Data().landmarks.Append(landmarkType) = std::make_unique<LandmarkArt>();
        const Graphics::ModelVisSystemDesc desc = {{16, 64, 16384, 1, 1, 0, 65536, 64}};
        models.Init(nullptr, nullptr, &desc);
        meshes.Load();
        asset.model = &entry;
        WorldView::WorldInfo map;
        map.mapWidth = kWidth;
        map.mapHeight = kHeight;
        LandmarkCreateServices services;
        services.dynamic = &dynamic;
        system.Load(&art, &models, &meshes, nullptr);
        system.Create(map, services);
        system.SetLayoutGeneration(false); // the frame update alone, as before layouts came
        for (uint32_t i = 0; i < count; ++i)
        {
            system.AddLandmark(Plot(i), landmarkType);
            const_cast<LandmarkRecord*>(system.FindLandmark(Plot(i)))->visuals.variant = &asset;
            system.SetLandmarkVisibility(Plot(i), 2, 0.0f, 0.0f);
        }
        for (int i = 0; i < 3; ++i)
            Frame();
        Apply();
    }
    ~FrameScene()
    {
        system.Shutdown(0);
        Apply();
        meshes.Release();
        models.Destruct();
    }
    void Frame()
    {
        system.UpdateFades(0, 1.0f / 60.0f);
        system.Update(0, 1.0f / 60.0f);
        if (system.HasPendingWork())
            system.RunLayoutPass(0);
    }
    void Apply()
    {
        models.UpdateVises();
        meshes.UpdateVises(0);
    }
};

void ChangedFrame(benchmark::State& run, uint32_t records)
{
    FrameScene scene(records);
    uint32_t round = 0;
    for (auto _ : run)
    {
        ++round;
        // 50 records spread over the map take a new resource: a layout and new visuals each.
        // The entry points look records up by plot (a walk of the pool), so they are not timed.
        run.PauseTiming();
        for (uint32_t c = 0; c < kChanged; ++c)
            scene.system.SetLandmarkResource(Plot((c * records) / kChanged), round);
        run.ResumeTiming();
        scene.Frame();
        scene.Frame();
        run.PauseTiming();
        scene.Apply();
        run.ResumeTiming();
    }
    run.SetItemsProcessed(static_cast<int64_t>(run.iterations()) * kChanged);
}

void FiftyChangedOfTwoThousand(benchmark::State& run)
{
    ChangedFrame(run, 2000);
}
BENCHMARK(FiftyChangedOfTwoThousand);

void FiftyChangedOfFifty(benchmark::State& run)
{
    ChangedFrame(run, 50);
}
BENCHMARK(FiftyChangedOfFifty);
} // namespace
