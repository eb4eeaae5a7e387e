// The patch jobs' output: which instances reach the model vis, the fog-of-war meshes and the
// decals, the fades between them, and the same clutter on one thread and on eight.
#include "Graphics/WorldView/Terrain/Clutter/Tests/ClutterTestSupport.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Graphics/WorldView/Map/WorldViewNames.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/TextHash.h"
#include "Types/Math/TinyMT.h"
#include "ZhqModelFramework/AnimationRequest.h"

#include <gtest/gtest.h>

#include <cmath>
#include <map>
#include <string>

using namespace ClutterTests;

namespace ClutterPatchJobTests
{
// Three fake plant models: a tree with meshes and a decal, a bush with a fog-of-war mesh only,
// a rock with meshes but no fog-of-war mesh.
const uint8_t g_Models[3] = {};
const BLP::PackageEntryRef* Model(int index)
{
    return reinterpret_cast<const BLP::PackageEntryRef*>(&g_Models[index]);
}

DecalTemplate MakeTemplate()
{
    DecalTemplate t = {};
    t.rect[0] = t.rect[1] = -2.0f;
    t.rect[2] = t.rect[3] = 2.0f;
    t.vertexPool = 1;
    t.indexCount = 6;
    t.mask = 0x01000000u;
    t.priority = 1.0f;
    return t;
}
const DecalTemplate g_Template = MakeTemplate();
const DecalTemplate* const g_Templates[1] = {&g_Template};

// What the model vises draw of the three fake models. Patch jobs on several workers ask for
// them at once, so they are bound once, by the static's guarded start.
Graphics::ModelVisDrawDataModel* FakeVisModels()
{
    static Graphics::ModelVisDrawDataModel s_models[3];
    static const bool s_bound = [] {
        for (Graphics::ModelVisDrawDataModel& model : s_models)
            model.binding.model = &model.model;
        return true;
    }();
    (void)s_bound;
    return s_models;
}

// 1 to 3 for the fake model an instance draws, 0 for none.
int FakeModelOf(const Graphics::ModelVisInstance& instance)
{
    for (int i = 0; i < 3; ++i)
        if (instance.model == &FakeVisModels()[i].model)
            return i + 1;
    return 0;
}

void DescribeFake(const ModelLibrary*, const BLP::PackageEntryRef* model, ClutterModelInfo& info)
{
    info = ClutterModelInfo{};
    const int index = static_cast<int>(reinterpret_cast<const uint8_t*>(model) - g_Models);
    if (!model || index < 0 || index > 2)
        return;
    info.reference[0] = static_cast<uint8_t>(index + 1);
    info.visModel = &FakeVisModels()[index];
    info.hasMeshes = index != 1;
    info.modelCount = index == 2 ? 0 : 1;
    info.drawData = model;
    const float box[6] = {-1.0f, -1.0f, 0.0f, 1.0f, 1.0f, 4.0f};
    std::copy(std::begin(box), std::end(box), info.box);
    if (index == 0 || index == 1)
    {
        info.decals = g_Templates;
        info.decalCount = 1;
    }
}

FoliagePlant Plant(int model, uint32_t count, bool decal)
{
    FoliagePlant plant;
    plant.model = Model(model);
    plant.count = count;
    plant.priorityLevel = 0;
    plant.scale = 1.0f;
    plant.scaleVariation = 0.2f;
    plant.width = 1.0f;
    plant.radius = 0.5f;
    plant.flags = static_cast<uint8_t>(kPlantAllowOverlap | (decal ? kPlantShowDecal : 0) |
                                       static_cast<uint8_t>(FoliageRotateMode::AboutZ) << kPlantRotateShift);
    return plant;
}

void Fill(FoliageSet& set, uint32_t group, std::initializer_list<FoliagePlant> plants)
{
    FoliagePlantGroup& g = set.groups[group];
    for (const FoliagePlant& plant : plants)
    {
        g.plants[g.plantCount++] = plant;
        g.totalCount += plant.count;
    }
}

// Trees, bushes and rocks at both details.
FoliageSet& AddForest(ClutterMap& map, const char* name = "Forest")
{
    FoliageSet& set = map.AddSet(name);
    set.density = 1.0f;
    set.inverseEdgeFalloff = INFINITY;
    set.clipLow = -1e6f;
    set.clipHigh = 1e6f;
    for (uint32_t group : {0u, 1u})
        Fill(set, group, {Plant(0, 6, true), Plant(1, 4, true), Plant(2, 3, false)});
    return set;
}

struct Output
{
    const Graphics::ModelVis* model = nullptr;
    const ClutterVisRecord* record = nullptr;
    const Graphics::FOWMeshVis* fog = nullptr;
};

Output Read(const ClutterMap&, const ClutterPatch& patch)
{
    Output out;
    out.model = Graphics::ModelVisSystem::FindVis(patch.modelVis);
    out.record = static_cast<const ClutterVisRecord*>(Graphics::ModelVisSystem::FindRecord(patch.modelVis));
    out.fog = Graphics::FOWMeshVisSystem::FindVis(patch.fowVis);
    return out;
}

// The one opacity of every fog-of-war mesh instance, or -1 when they differ.
float FogOpacity(const Graphics::FOWMeshVis& vis)
{
    float value = vis.instances.empty() ? -1.0f : vis.instances[0].opacity;
    for (const Graphics::FOWMeshVisInstance& instance : vis.instances)
        if (instance.opacity != value)
            return -1.0f;
    return value;
}

// The one opacity every instance of the vis was given (the fade's), or -1 when they differ.
float Opacity(const Graphics::ModelVis& vis)
{
    float value = vis.instances.empty() ? -1.0f : vis.instances[0].opacity;
    for (const Graphics::ModelVisInstance& instance : vis.instances)
        if (instance.opacity != value)
            value = -1.0f;
    return value;
}

ClutterMap& WithFakeModels(ClutterMap& map)
{
    map.services.modelQuery = &DescribeFake;
    map.system.Load(map.services);
    return map;
}
} // namespace ClutterPatchJobTests

using namespace ClutterPatchJobTests;

TEST(ClutterPatchJob, AVisiblePatchDrawsItsMeshesAndPlacesEveryDecal)
{
    ClutterMap map(6, 4, false);
    WithFakeModels(map);
    map.grid.AddClutter(2, 1, AddForest(map).id, 0, true);
    map.Frame(0.0f);
    const ClutterPatch& patch = *map.Patch(2, 1, 0);
    ASSERT_GT(patch.instanceCount, 0u);
    const Output out = Read(map, patch);
    ASSERT_NE(out.model, nullptr);
    EXPECT_EQ(out.fog, nullptr) << "nothing is revealed but not visible";

    // Bushes have no meshes: the model vis draws the trees and rocks, in order, with ids of
    // (ordinal << 16) | candidate index.
    const size_t drawn = out.model->instances.size();
    ASSERT_GT(drawn, 0u);
    EXPECT_LT(drawn, patch.instanceCount);
    EXPECT_EQ(out.record->count, drawn) << "copies of the drawn instances sit behind the header";
    uint32_t last = 0;
    for (size_t n = 0; n < drawn; ++n)
    {
        const Graphics::ModelVisInstance& record = out.model->instances[n];
        EXPECT_EQ(record.id >> 16, n);
        EXPECT_TRUE(n == 0 || (record.id & 0xFFFF) > last);
        last = record.id & 0xFFFF;
        EXPECT_NE(FakeModelOf(record), 2) << "no bush";
        EXPECT_TRUE(record.IsRoot());
        EXPECT_EQ(record.meshMask, ~0u) << "every mesh of the model";
        float matrix[16];
        ASSERT_TRUE(ClutterVisInstanceTransform(out.record, record.id, matrix));
        EXPECT_FLOAT_EQ(matrix[12], out.record->Instances()[n].x);
        EXPECT_FLOAT_EQ(matrix[14], out.record->Instances()[n].height);
    }
    EXPECT_FALSE(ClutterVisInstanceTransform(out.record, static_cast<uint32_t>(drawn) << 16, nullptr));
    // The box holds every drawn model's box (4 units high, scaled by at most 1.2).
    EXPECT_LT(out.record->box[0], out.record->box[3]);
    EXPECT_GT(out.record->box[5], 3.0f);
    EXPECT_LT(out.record->box[5], 4.9f);

    // One idle request a drawn instance, its phase the next value of a generator seeded with 0.
    Math::TinyMT phases(0);
    ASSERT_EQ(out.model->kit.GetInstanceCount(), drawn);
    for (uint32_t n = 0; n < drawn; ++n)
    {
        const Graphics::ModelInstanceGroup::Animation& animation = out.model->kit.GetAnimation(n);
        EXPECT_EQ(animation.requests, 1u);
        EXPECT_EQ(animation.state, WorldViewNames::kClutterRequest.state);
        EXPECT_EQ(animation.source, WorldViewNames::kClutterRequest.name);
        EXPECT_EQ(animation.flags, 0x48);
        EXPECT_EQ(animation.choice, phases.NextFloat());
    }

    // Decals for trees and bushes, drawn or not: one each.
    ASSERT_NE(patch.decals, nullptr);
    uint32_t decorated = 0;
    for (uint32_t i = 0; i < drawn; ++i)
        decorated += FakeModelOf(out.model->instances[i]) == 1;
    EXPECT_EQ(patch.decalCount, patch.decals->used);
    EXPECT_GT(patch.decalCount, decorated) << "the undrawn bushes have decals too";
    EXPECT_EQ(
        map.system.GetDecals().GetStore().Query({map.system.GetGrid().boundsMin.x, map.system.GetGrid().boundsMin.y,
                                                 map.system.GetGrid().boundsMax.x, map.system.GetGrid().boundsMax.y},
                                                0xFF, nullptr, UINT32_MAX),
        patch.decalCount)
        << "applied at the end of the update";
}

TEST(ClutterPatchJob, FadesSendEveryInstanceToBothVisesWithBlendingScalars)
{
    ClutterMap map(6, 4, false);
    WithFakeModels(map);
    map.grid.AddClutter(2, 1, AddForest(map).id, 0, true);
    map.system.OnPlotVisibilityChanged(2, 1, 2, 0.0f, 0.0f);
    map.Frame(0.0f);
    const ClutterPatch& patch = *map.Patch(2, 1, 0);
    const uint32_t instances = patch.instanceCount;

    // Visible to revealed over two seconds.
    map.system.OnPlotVisibilityChanged(2, 1, 1, 2.0f, 0.0f);
    map.Frame(0.5f);
    Output out = Read(map, patch);
    ASSERT_NE(out.model, nullptr);
    ASSERT_NE(out.fog, nullptr);
    // Trees and rocks have meshes, trees and bushes fog-of-war meshes.
    uint32_t trees = 0, bushes = 0, rocks = 0;
    for (const Graphics::ModelVisInstance& record : out.model->instances)
    {
        trees += FakeModelOf(record) == 1;
        rocks += FakeModelOf(record) == 3;
    }
    bushes = instances - trees - rocks;
    EXPECT_EQ(out.fog->instances.size(), trees + bushes);
    for (const Graphics::FOWMeshVisInstance& record : out.fog->instances)
    {
        EXPECT_EQ(record.mesh, nullptr) << "the fake models have no fog-of-war mesh data";
        EXPECT_EQ(record.batchCount, 1u);
        EXPECT_EQ(record.batchMask, 0xFFFFu) << "every batch of the mesh";
    }
    EXPECT_NEAR(Opacity(*out.model), 0.75f, 1e-6f);
    EXPECT_NEAR(FogOpacity(*out.fog), 0.25f, 1e-6f);
    EXPECT_TRUE(patch.Has(kClutterPatchPending));

    // The running fade only moves the scalars: the same visuals, not generated again.
    const void* modelVis = patch.modelVis;
    map.Frame(0.5f);
    out = Read(map, patch);
    EXPECT_EQ(patch.modelVis, modelVis);
    EXPECT_NEAR(Opacity(*out.model), 0.5f, 1e-6f);
    EXPECT_NEAR(FogOpacity(*out.fog), 0.5f, 1e-6f);

    // Dirty during the fade: generated again, the fade values carried on.
    ClutterPatchShape shape = patch.shape;
    map.system.SchedulePatch(*map.Patch(2, 1, 0), true);
    map.Frame(0.5f);
    EXPECT_NE(patch.modelVis, modelVis);
    out = Read(map, patch);
    ASSERT_NE(out.model, nullptr);
    EXPECT_NEAR(Opacity(*out.model), 0.25f, 1e-6f);
    // The kit hears of the instances only with their first change through it.
    for (uint32_t n = 0; n < out.model->kit.GetInstanceCount(); ++n)
        EXPECT_EQ(out.model->kit.GetAnimation(n).requests, 0u) << "no idle requests while the model fades";

    // The end of the fade out destroys the model vis; the fog-of-war meshes stay.
    map.Frame(1.0f);
    EXPECT_EQ(patch.modelVis, nullptr);
    EXPECT_NE(patch.fowVis, nullptr);
    EXPECT_FALSE(patch.Has(kClutterPatchPending));
    EXPECT_EQ(map.system.GetPendingJobCount(), 0u);
    EXPECT_EQ(map.models.GetVisCount(), 0u) << "the destroyed vis was freed by its message";
    (void)shape;
}

TEST(ClutterPatchJob, LowDetailDrawsTheSubstitutesSmallGroup)
{
    ClutterMap map(6, 4, false);
    WithFakeModels(map);
    FoliageSet& forest = AddForest(map);
    FoliageSet& sparse = map.AddSet("Sparse");
    sparse.density = 1.0f;
    sparse.inverseEdgeFalloff = INFINITY;
    sparse.clipLow = -1e6f;
    sparse.clipHigh = 1e6f;
    Fill(sparse, 0, {Plant(2, 2, false)});
    Fill(sparse, 1, {Plant(0, 9, false)});
    forest.lowendSubstitute = &sparse;
    map.grid.AddClutter(3, 2, forest.id, 0, true);
    map.Frame(0.0f);
    const ClutterPatch& patch = *map.Patch(3, 2, 0);
    const uint32_t high = patch.instanceCount;
    ASSERT_NE(patch.decals, nullptr) << "the forest's trees and bushes";
    map.system.SetDetail(0);
    map.Frame(0.0f);
    EXPECT_GT(patch.instanceCount, 0u);
    EXPECT_LT(patch.instanceCount, high);
    const Output out = Read(map, patch);
    ASSERT_NE(out.model, nullptr);
    EXPECT_EQ(out.model->instances.size(), patch.instanceCount);
    for (const Graphics::ModelVisInstance& record : out.model->instances)
        EXPECT_EQ(FakeModelOf(record), 3) << "rocks of the substitute's group 0";
    EXPECT_EQ(patch.decals, nullptr);
}

TEST(ClutterPatchJob, DisablingAndRemovingClearTheVisuals)
{
    ClutterMap map(6, 4, false);
    WithFakeModels(map);
    map.grid.AddClutter(2, 2, AddForest(map).id, 1, true);
    map.Frame(0.0f);
    ASSERT_NE(map.Patch(2, 2, 1)->modelVis, nullptr);
    map.grid.SetEnabled(2, 2, 1, false);
    map.Frame(0.0f);
    const ClutterPatch* patch = map.Patch(2, 2, 1);
    EXPECT_EQ(patch->modelVis, nullptr);
    EXPECT_EQ(patch->decals, nullptr);
    EXPECT_EQ(patch->instanceCount, 0u);
    map.grid.SetEnabled(2, 2, 1, true);
    map.Frame(0.0f);
    EXPECT_NE(patch->modelVis, nullptr);
    map.grid.RemoveClutter(2, 2, 1);
    map.Frame(0.0f);
    EXPECT_EQ(map.models.GetVisCount(), 0u);
    EXPECT_EQ(map.system.GetLiveCount(), 0u);
    EXPECT_EQ(map.system.GetDecals().GetStore().Query({-1e6f, -1e6f, 1e6f, 1e6f}, 0xFF, nullptr, UINT32_MAX), 0u);
}

namespace ClutterPatchJobTests
{
// Instance count per plot and an FNV-1a hash of every drawn record, in plot order.
struct Summary
{
    std::vector<uint32_t> counts;
    uint32_t hash = 0;
    bool operator==(const Summary&) const = default;
};

Summary RunFixtureMap(int32_t threads)
{
    Platform::JobManager::Init(threads);
    Summary summary;
    std::vector<uint8_t> drawn; // every drawn record, in plot order
    {
        ClutterMap map(24, 16, true);
        WithFakeModels(map);
        FoliageSet& forest = AddForest(map);
        FoliageSet& grass = AddForest(map, "Grass");
        map.SetBlends(forest, {&grass});
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 24; ++x)
                if ((x * 7 + y * 3) % 5 != 0)
                    map.grid.AddClutter(x, y, ((x / 3 + y / 2) % 2 ? forest : grass).id, (x + y) % 2, true);
        map.Frame(0.0f);
        for (int32_t y = 0; y < 16; ++y)
            for (int32_t x = 0; x < 24; ++x)
                for (int32_t slot = 0; slot < 2; ++slot)
                {
                    const ClutterPatch* patch = map.Patch(x, y, slot);
                    summary.counts.push_back(patch ? patch->instanceCount : 0u);
                    const ClutterVisRecord* record = patch ? static_cast<const ClutterVisRecord*>(
                                                                 Graphics::ModelVisSystem::FindRecord(patch->modelVis))
                                                           : nullptr;
                    const uint8_t* bytes = record ? reinterpret_cast<const uint8_t*>(record->Instances()) : nullptr;
                    if (bytes)
                        drawn.insert(drawn.end(), bytes, bytes + record->count * sizeof(ClutterInstance));
                }
    }
    summary.hash = Platform::HashBytesFNV1a(drawn.data(), drawn.size());
    Platform::JobManager::Shutdown();
    return summary;
}
} // namespace ClutterPatchJobTests

TEST(ClutterPatchJob, TheFixtureMapGrowsTheSameClutterOnOneThreadAndOnEight)
{
    const Summary one = RunFixtureMap(1);
    const Summary eight = RunFixtureMap(8);
    uint32_t total = 0;
    for (uint32_t count : one.counts)
        total += count;
    EXPECT_GT(total, 1000u);
    EXPECT_TRUE(one == eight);
    EXPECT_TRUE(RunFixtureMap(8) == eight) << "and across runs";
}

TEST(ClutterPatchJob, HostileSetsAndReloads)
{
    struct Case
    {
        const char* name;
        void (*shape)(FoliageSet& set);
    };
    const Case cases[] = {
        {"no plants", [](FoliageSet& set) { set.groups[0] = set.groups[1] = FoliagePlantGroup{}; }},
        {"density NaN", [](FoliageSet& set) { set.density = NAN; }},
        {"density 1e9", [](FoliageSet& set) { set.density = 1e9f; }},
        {"scale 0",
         [](FoliageSet& set) {
             for (FoliagePlant& plant : set.groups[1].plants)
                 plant.scale = 0.0f;
         }},
        {"32 plants",
         [](FoliageSet& set) {
             FoliagePlantGroup& group = set.groups[1];
             for (uint16_t i = group.plantCount; i < kFoliageMaxPlants; ++i)
             {
                 group.plants[i] = Plant(i % 3, 40, true);
                 group.totalCount += 40;
             }
             group.plantCount = kFoliageMaxPlants;
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ClutterMap map(6, 4, true);
        WithFakeModels(map);
        FoliageSet& set = AddForest(map);
        c.shape(set);
        // The top row, the seam on both sides, and a point set straddling the seam.
        for (auto [x, y] : std::initializer_list<std::pair<int, int>>{{0, 3}, {5, 0}, {0, 0}, {5, 3}, {-1, 2}})
            map.grid.AddClutter(x, y, set.id, 0, true);
        const WorldGrid& grid = map.system.GetGrid();
        const float points[3][2] = {
            {grid.boundsMin.x - 5.0f, grid.boundsMin.y}, {grid.boundsMin.x + 5.0f, 0.0f}, {NAN, INFINITY}};
        ClutterPatchShape shape;
        shape.points = {&points[0][0], 2, 3, kClutterNoColumn, kClutterNoColumn};
        const ClutterPlot plots[2] = {{0, 0}, {5, 0}};
        ASSERT_NE(map.system.CreatePatch(set.id, ClutterMode::Points, shape, 7, plots, 2), nullptr);
        map.Frame(0.0f);
        map.system.ForEachPatch(
            [](const ClutterPatch& patch) { EXPECT_LE(patch.instanceCount, kClutterMaxCandidates); });

        // The art is configured again while patches wait: every set record is replaced.
        map.system.RebuildAll();
        const std::string name = set.name;
        map.sets.clear();
        map.system.OnArtDefsChanged(1);
        AddForest(map, name.c_str());
        map.Frame(0.0f);
        map.system.ForEachPatch([&](const ClutterPatch& patch) { EXPECT_EQ(patch.set, &map.sets.front()); });
        // And once more, with the set gone: the patches stay, with nothing drawn.
        map.sets.clear();
        map.system.OnArtDefsChanged(1);
        map.Frame(0.0f);
        map.system.ForEachPatch([](const ClutterPatch& patch) {
            EXPECT_EQ(patch.set, nullptr);
            EXPECT_EQ(patch.modelVis, nullptr);
        });
        EXPECT_EQ(map.system.GetLiveCount(), 6u);
    }
}

// A blocker added over one plot regenerates, in a blocker job, only the patches whose last
// candidates it meets; the next frames leave them alone.
TEST(ClutterPatchJob, NewBlockersRegenerateThePatchesUnderThem)
{
    ClutterMap map(6, 4, false);
    const WorldGrid& grid = map.system.GetGrid();
    BlockerDatabase blockers;
    blockers.Init({{grid.boundsMin.x, grid.boundsMin.y, grid.boundsMax.x, grid.boundsMax.y}, 64});
    map.services.blockers = &blockers;
    WithFakeModels(map);
    FoliageSet& forest = AddForest(map);
    forest.flags |= kFoliageClipBuildings;
    map.grid.AddClutter(1, 1, forest.id, 0, true);
    map.grid.AddClutter(4, 2, forest.id, 0, true);
    blockers.Update();
    map.Frame(0.0f);
    ClutterPatch& under = *map.Patch(1, 1, 0);
    ClutterPatch& away = *map.Patch(4, 2, 0);
    ASSERT_GT(under.instanceCount, 0u);
    const void* awayVis = away.modelVis;

    // A building's square over all of plot (1, 1).
    const ZhqVector2 centre = WorldGrid::GetPlotCentre(grid, 1, 1);
    const ZhqVector2 corners[4] = {{centre.x - 80.0f, centre.y - 80.0f},
                                   {centre.x + 80.0f, centre.y - 80.0f},
                                   {centre.x + 80.0f, centre.y + 80.0f},
                                   {centre.x - 80.0f, centre.y + 80.0f}};
    const uint16_t indices[6] = {0, 1, 2, 0, 2, 3};
    ASSERT_NE(blockers.AddTriangleBlocker(corners, 4, indices, 2, 1u << 2, nullptr), nullptr);
    blockers.Update();
    map.Frame(0.0f);
    EXPECT_EQ(under.instanceCount, 0u) << "every candidate is under the building";
    EXPECT_EQ(under.modelVis, nullptr);
    EXPECT_EQ(away.modelVis, awayVis) << "a patch the change does not meet keeps its visuals";
    EXPECT_FALSE(under.Has(kClutterPatchPending));

    map.grid.SetSuppressed(4, 2, 0, true); // any later change still schedules as before
    map.Frame(0.0f);
    EXPECT_EQ(away.modelVis, nullptr);
    blockers.Shutdown();
}
