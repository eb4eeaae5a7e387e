// The clutter system's update regenerating every patch of a 40 x 25 map (1,000 plot patches)
// through its jobs, vis messages and decal sets, on one job-manager thread and on eight (same
// run). The message apply is timed with it: it runs on the update thread.
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterPlotGrid.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterSystem.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Platform/Jobs/JobManager.h"
#include "Terrain/TerrainDecalStore.h"

#include <benchmark/benchmark.h>

#include <cmath>
#include <cstring>

namespace
{
// Times a full regeneration of the clutter on a map through ClutterSystem, including the handover
// of its results to the model and fog vis systems. Stub callbacks stand in for the asset side:
// FindForest resolves the one foliage set and DescribeTree gives the same tree for any model. The
// systems are set up and run once before the clock starts; each iteration then marks all patches
// dirty, updates, and applies the messages. The object lifetimes matter, since the clutter system
// works with pointers to the others.
constexpr int32_t kWidth = 40, kHeight = 25;

// Only its address is used, as a non-null model entry for the plants. It is not a real entry, so
// DescribeTree ignores that argument and nothing may read through it.
const uint8_t g_Model = 0;

// A tree the vises accept: a model of no submeshes.
const Graphics::ModelVisDrawDataModel& TreeModel()
{
    static Graphics::ModelVisDrawDataModel s_tree;
    // Points into the object itself, so the static must stay where it is; a copy would still refer
    // to the original's model.
    s_tree.binding.model = &s_tree.model;
    return s_tree;
}

void DescribeTree(const ModelLibrary*, const BLP::PackageEntryRef*, ClutterModelInfo& info)
{
    // Reset first, so fields not set below hold their defaults whatever the caller passed in.
    info = ClutterModelInfo{};
    info.visModel = &TreeModel();
    info.hasMeshes = true;
    info.modelCount = 1;
    const float box[6] = {-1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 6.0f};
    std::memcpy(info.box, box, sizeof(box));
}

FoliageSet MakeForest()
{
    FoliageSet set;
    std::strcpy(set.name, "Forest");
    set.id = 1;
    set.density = 1.0f;
    set.inverseEdgeFalloff = 4.0f;
    // Limits this wide keep the height band from cutting plants, so the ground does not thin out
    // the load.
    set.clipLow = -1e6f;
    set.clipHigh = 1e6f;
    // Each group gets the same three plants with a total of 16 + 12 + 12 = 40.
    for (FoliagePlantGroup& group : set.groups)
        for (uint32_t count : {16u, 12u, 12u})
        {
            FoliagePlant& plant = group.plants[group.plantCount++];
            plant.model = reinterpret_cast<const BLP::PackageEntryRef*>(&g_Model);
            plant.count = count;
            plant.priorityLevel = 0;
            plant.scale = 1.0f;
            plant.scaleVariation = 0.2f;
            plant.width = 2.0f;
            plant.radius = 1.5f;
            // The shift binds tighter than the bar, so this is the overlap flag joined with a
            // rotate value of 1.
            plant.flags = kPlantAllowOverlap | 1u << kPlantRotateShift;
            group.totalCount += count;
        }
    return set;
}

const FoliageSet& Forest()
{
    static const FoliageSet set = MakeForest();
    return set;
}

// The pointer stays valid for the whole run because Forest() returns a static. An unknown id gives
// null.
const FoliageSet* FindForest(const void*, uint32_t id)
{
    return id == Forest().id ? &Forest() : nullptr;
}

void BM_ClutterSystemRegeneratesAllPatches(benchmark::State& state)
{
    Platform::JobManager::Init(static_cast<int32_t>(state.range(0)));
    {
        // These objects live in an inner block so that their destructors run before the job
        // manager shuts down.
        TerrainDecalStoreList stores;
        Graphics::ModelVisSystem models;
        Graphics::FOWMeshVisSystem fogMeshes;
        models.Init(nullptr, nullptr, nullptr);
        fogMeshes.Load();
        ClutterSystem system;
        ClutterPlotGrid grid;
        ClutterCreateInfo info;
        WorldGrid::Init(info.grid, {kWidth, kHeight}, true, 64);
        // Read from the grid bounds, so WorldGrid::Init has to come first.
        info.decalWorld = {info.grid.boundsMin.x, info.grid.boundsMin.y, info.grid.boundsMax.x, info.grid.boundsMax.y};
        info.decalColumns = 16;
        info.decalRows = 16;
        info.decalStores = &stores;
        system.Init();
        system.Create(info);
        ClutterServices services;
        services.lookup = &FindForest;
        services.models = &models;
        services.fogMeshes = &fogMeshes;
        services.modelQuery = &DescribeTree;
        system.Load(services);
        // The plot grid is given the system, which is already created and loaded, before any
        // clutter is added through it.
        grid.Init(kWidth, kHeight, true, &system);
        for (int32_t y = 0; y < kHeight; ++y)
            for (int32_t x = 0; x < kWidth; ++x)
                grid.AddClutter(x, y, Forest().id, 0, true);
        // The first generation stays outside the timed loop, so the iterations measure
        // regenerating patches that already exist.
        system.Update(0.0f);
        models.UpdateVises();
        uint64_t instances = 0;
        for (auto _ : state)
        {
            // Every patch dirty, as after a detail change.
            system.ForEachPatch(
                [&](const ClutterPatch& patch) { system.SchedulePatch(const_cast<ClutterPatch&>(patch), true); });
            // Runs the scheduled work; the two calls after it apply the vis changes. Instance
            // counts are summed last, once the update has finished.
            system.Update(0.0f);
            models.UpdateVises();
            fogMeshes.UpdateVises(0);
            system.ForEachPatch([&](const ClutterPatch& patch) { instances += patch.instanceCount; });
        }
        state.counters["instances/patch"] =
            benchmark::Counter(static_cast<double>(instances) /
                               (static_cast<double>(kWidth * kHeight) * static_cast<double>(state.iterations())));
        // The clutter system goes first, while the grid, the models and the fog system it was
        // given still exist.
        system.Shutdown();
        grid.Shutdown();
        models.Reset();
    }
    Platform::JobManager::Shutdown();
}
// Real time is measured because the jobs run on other threads, so one and eight threads can be
// compared.
BENCHMARK(BM_ClutterSystemRegeneratesAllPatches)
    ->Arg(1)
    ->Arg(8)
    ->Unit(benchmark::kMillisecond)
    ->UseRealTime()
    ->MinTime(1.0);
} // namespace
