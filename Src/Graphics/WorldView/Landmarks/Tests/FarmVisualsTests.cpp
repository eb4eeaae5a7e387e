// A laid-out farm's visuals on real vis systems: which instances reach the model vis and the
// fog meshes by their class and the fades, the state keys and random values, the blocker and
// decals, the release, and the fades that end a vis.
#include "Graphics/Scene/CullingVolumeSet.h"
#include "Graphics/WorldView/FogOfWar/FOWVisibilityGrid.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisDefinition.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Graphics/WorldView/Landmarks/FarmVisType.h"
#include "Graphics/WorldView/Landmarks/Tests/FarmLayoutFixture.h"
#include "Platform/TextHash.h"
#include "Terrain/TerrainDecalStore.h"
#include "Types/Math/TinyMT.h"

#include "Graphics/WorldView/Terrain/Tests/VisJournal.h"

#include <gtest/gtest.h>

namespace FarmVisualsTests
{
using namespace FarmLayoutFixture;

// Puts one laid-out farm on a map together with the systems that show it. The constructor stops
// after layout and route clearance, so a test can change visibility, fades, state or instances
// first and then call Build to see the effect.
struct Visuals
{
    explicit Visuals(const ArtOptions& options = {}) : map(12, 10, true, options)
    {
        const Graphics::ModelVisSystemDesc desc = {{16, 64, 16384, 1, 1, 0, 65536, 64}};
        EXPECT_TRUE(models.Init(nullptr, nullptr, &desc));
        meshes.Load();
        decals.Init({-2000, -2000, 4000, 4000}, 8, 8, &stores, "FarmSystem");
        visibility.Create(12, 10, 1, map.grid.worldToHex);
        visibility.SetAll(2);
        // The context only gets addresses of members here, so a Visuals object must stay where it
        // is and never be copied or moved.
        FarmLayoutContext& c = map.context;
        c.modelVis = &models;
        c.fogMeshVis = &meshes;
        c.decals = &decals;
        c.decalTemplates = &templates;
        c.visModels = &visModels;
        c.visibility = &visibility;
        // Layout makes the instances, and route clearance then works on them. Both are done before
        // a test builds visuals.
        farm = map.LaidOut(5, 4);
        map.context.ClearRoutes(farm, 0);
    }
    ~Visuals()
    {
        // The handles are given back and the queued changes applied while the systems still exist.
        // Only then are the systems themselves shut down.
        map.context.ReleaseVisuals(farm, 0);
        Apply();
        decals.ApplyPending();
        decals.Shutdown();
        templates.Clear();
        meshes.Release();
        models.Destruct();
    }
    void Build()
    {
        // Releasing first lets a test build several times. Otherwise a second build would meet the
        // handles of the first.
        map.context.ReleaseVisuals(farm, 0);
        map.context.BuildVisuals(farm, 0);
        Apply();
    }
    void Apply()
    {
        // The journal reads the queued changes before the systems carry them out, so it must come
        // ahead of the updates. Until Apply runs, neither a build nor a release shows up in the
        // journal.
        journal.DrainModels("ModelVisSystem", models);
        journal.DrainFogMeshes(meshes);
        journal.DrainDecals("FarmSystem", decals);
        models.UpdateVises();
        meshes.UpdateVises(0);
        decals.ApplyPending();
        map.blockers.Update();
    }
    const FarmVisRecord* Record() const
    {
        // The cast relies on the farm's model vis having been made with a FarmVisRecord. Without a
        // vis there is no record, and the result is null.
        return farm.modelVis ? static_cast<const FarmVisRecord*>(Graphics::ModelVisSystem::FindRecord(farm.modelVis))
                             : nullptr;
    }
    size_t FogInstances() const
    {
        const Graphics::FOWMeshVis* vis =
            farm.fogMeshVis ? Graphics::FOWMeshVisSystem::FindVis(farm.fogMeshVis) : nullptr;
        return vis ? vis->instances.size() : 0;
    }
    // Counts the instances whose packed bits under mask equal bits. Mask 5 with bits 1 finds those
    // with the lowest bit set and the bit of value 4 clear, which are the decorations. The bit of
    // value 2, set on instances covered by a route, does not matter there because the mask leaves
    // it out.
    uint32_t Count(uint16_t mask, uint16_t bits) const
    {
        uint32_t n = 0;
        for (uint32_t i = 0; i < farm.instanceCount; ++i)
            n += (farm.instances[i].packed & mask) == bits ? 1 : 0;
        return n;
    }
    // Instances with a landmark model: all but the decorations.
    uint32_t Modelled() const { return farm.instanceCount - Count(5, 1); }
    // Counts over the whole life of the journal, so a test that wants only new entries subtracts
    // an earlier count.
    size_t JournalLines(const char* system, const char* kind) const
    {
        size_t n = 0;
        for (const VisJournal::Entry& e : journal.Entries())
            n += e.system == system && e.kind == kind ? 1 : 0;
        return n;
    }

    Map map;
    Graphics::ModelVisSystem models;
    Graphics::FOWMeshVisSystem meshes;
    TerrainDecalStoreList stores;
    DecalManager decals;
    LandmarkVisuals::LandmarkDecalTemplates templates;
    Graphics::ModelVisDrawDataModels visModels;
    FOWVisibilityGrid visibility;
    VisJournal::Journal journal;
    FarmRecord farm;
};

TEST(FarmVisuals, ClassesAndFadesChooseTheVisualsWhileBlockerAndDecalsTakeEverything)
{
    // Without fades visibility 2 gives the model vis, 1 the fog meshes and 0 neither. In a hidden
    // farm a running fade brings in the other visual: the model fade gives fog meshes and the fog
    // mesh fade gives models, so both appear only when both run.
    struct Case
    {
        const char* name;
        uint8_t visibility;
        bool modelFade, fogFade;
        bool model, fog;
    } cases[] = {
        {"hidden without fades", 0, false, false, false, false},
        {"visible", 2, false, false, true, false},
        {"revealed", 1, false, false, false, true},
        {"hidden while the models fade out", 0, true, false, false, true},
        {"hidden while the fog meshes fade", 0, false, true, true, false},
        {"hidden with both fading", 0, true, true, true, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Visuals v;
        ASSERT_GT(v.farm.instanceCount, 0u);
        // The farm was laid out while visible. Visibility is changed only now, and the next build
        // must pick it up without a new layout.
        v.visibility.SetAll(c.visibility);
        // The last argument says whether the fade runs. With false the fade has its values but
        // must not keep a visual alive.
        v.farm.modelFade.Start(0.0f, 1.0f, 0.25f, 1.0f, c.modelFade);
        v.farm.fogMeshFade.Start(0.0f, 1.0f, 0.75f, 0.0f, c.fogFade);
        v.Build();
        EXPECT_EQ(v.farm.modelVis != nullptr, c.model);
        EXPECT_EQ(v.farm.fogMeshVis != nullptr, c.fog);
        if (c.model)
        {
            ASSERT_NE(v.Record(), nullptr);
            EXPECT_EQ(v.Record()->transformCount, v.farm.instanceCount);
        }
        if (c.fog)
        {
            EXPECT_EQ(v.FogInstances(), v.Modelled()) << "decorations have no fog meshes";
        }
        ASSERT_NE(v.farm.blocker, nullptr);
        // Each fixture model has one triangle, so the index count is three for each instance with
        // a model. It is the same in every case, hidden ones included.
        EXPECT_EQ(v.farm.blocker->shape.triangles.indexCount, 3 * v.Modelled());
        EXPECT_EQ(v.farm.blocker->flags & kBlockerKindMask, 4u);
        ASSERT_NE(v.farm.decals, nullptr);
        // The instances without the bit of value 4 are crops and decorations. Taking off the
        // decorations leaves the crops, and each of them has one decal.
        EXPECT_EQ(v.farm.decals->used, v.Count(4, 0) - v.Count(7, 1)) << "one decal a crop";
    }
}

TEST(FarmVisuals, RouteCoveredInstancesLeaveBothVisualsButKeepTriangles)
{
    Visuals v;
    // Hide half the crops as a road would.
    uint32_t hidden = 0;
    // Every second instance is looked at and those with the bit of value 4 are skipped, so the
    // number hidden is counted and not assumed to be half.
    for (uint32_t i = 0; i < v.farm.instanceCount; i += 2)
        if ((v.farm.instances[i].packed & 4) == 0)
        {
            v.farm.instances[i].packed |= 2;
            ++hidden;
        }
    // With nothing hidden the counts below would match without testing anything.
    ASSERT_GT(hidden, 0u);
    v.Build();
    ASSERT_NE(v.Record(), nullptr);
    EXPECT_EQ(v.Record()->transformCount, v.farm.instanceCount - hidden);
    EXPECT_EQ(v.farm.blocker->shape.triangles.indexCount, 3 * v.Modelled()) << "triangles of the hidden too";
    // Kept from the build with models, to show that the switch to fog meshes leaves the decals
    // alone.
    const uint32_t decalsBefore = v.farm.decals->used;

    v.visibility.SetAll(1);
    v.Build();
    EXPECT_EQ(v.farm.modelVis, nullptr);
    uint32_t shownModelled = 0;
    // The fog meshes leave an instance out for either of two reasons, a route over it or being a
    // decoration, so both bits are tested.
    for (uint32_t i = 0; i < v.farm.instanceCount; ++i)
        shownModelled += (v.farm.instances[i].packed & 2) == 0 && (v.farm.instances[i].packed & 5) != 1 ? 1 : 0;
    EXPECT_EQ(v.FogInstances(), shownModelled);
    EXPECT_EQ(v.farm.decals->used, decalsBefore) << "decals of the hidden too";

    // While a fade runs both visuals hold every instance, the hidden as well.
    v.farm.modelFade.Start(0.0f, 1.0f, 1.0f, 0.0f, true);
    v.farm.fogMeshFade.Start(0.0f, 1.0f, 0.0f, 1.0f, true);
    v.Build();
    ASSERT_NE(v.Record(), nullptr);
    EXPECT_EQ(v.Record()->transformCount, v.farm.instanceCount);
    EXPECT_EQ(v.FogInstances(), v.Modelled());
}

TEST(FarmVisuals, StateKeysCentreAndTheRandomValuesOfEachBuild)
{
    // Only the single states have a key of their own. State 3 sets the bits of both 1 and 2 and
    // falls back to ANY, just as state 0 does.
    struct Case
    {
        uint8_t state;
        const char* key;
    } cases[] = {{4, "PILLAGED"},     {0, "ANY"},      {1, "WORKED"}, {2, "UNWORKED"},
                 {8, "CONSTRUCTION"}, {16, "UNBUILT"}, {3, "ANY"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.key);
        Visuals v;
        // The build reads the state from the snapshot, so it is set there directly and no job is
        // needed to carry it over.
        v.farm.snapshot.state = c.state;
        v.Build();
        const Graphics::ModelVis* vis = Graphics::ModelVisSystem::FindVis(v.farm.modelVis);
        ASSERT_NE(vis, nullptr);
        ASSERT_EQ(vis->materialParameters.size(), v.farm.instanceCount);
        std::vector<float> first;
        // A second generator with the same seed replays the build's values. It draws once for each
        // instance in order, so an extra or missing draw in the build would shift all values after
        // it.
        Math::TinyMT random(0);
        for (uint32_t k = 0; k < vis->materialParameters.size(); ++k)
        {
            const auto& [id, parameter] = vis->materialParameters[k];
            // Both halves of the id hold the instance's number: instance 3 has the id 0x00030003.
            EXPECT_EQ(id, k << 16 | k);
            EXPECT_EQ(parameter.stateHash, Platform::HashString(c.key));
            EXPECT_EQ(parameter.secondHash, Platform::HashString("ANY"));
            // The top 24 bits of the draw are scaled to at least 0 and below 1. The largest,
            // 16777215 / 16777216, still fits a float exactly and is not rounded up to 1.
            EXPECT_EQ(parameter.random, static_cast<float>(random.NextUInt() >> 8) * 0x1p-24f);
            first.push_back(parameter.random);
        }
        const ZhqVector2 centre = v.map.context.PlotCentre(5, 4);
        EXPECT_FLOAT_EQ(v.Record()->centre[0], centre.x);
        EXPECT_FLOAT_EQ(v.Record()->centre[1], centre.y);
        EXPECT_FLOAT_EQ(v.Record()->centre[2], 1.5f) << "the sampler's base height";
        EXPECT_EQ(v.farm.decals->mask, c.state) << "the decal layer is the state";

        // The generator starts again from its seed on each build, so a farm that is rebuilt keeps
        // its look.
        v.Build();
        vis = Graphics::ModelVisSystem::FindVis(v.farm.modelVis);
        ASSERT_EQ(vis->materialParameters.size(), first.size());
        for (size_t k = 0; k < first.size(); ++k)
            EXPECT_EQ(vis->materialParameters[k].second.random, first[k]) << "a rebuild repeats the values";
    }
}

TEST(FarmVisuals, InstanceTransformsStandOnTheGroundAndTheVisClassPlacesThem)
{
    Visuals v;
    v.Build();
    const Graphics::ModelVis* vis = Graphics::ModelVisSystem::FindVis(v.farm.modelVis);
    ASSERT_NE(vis, nullptr);
    FarmInstanceTransform transforms[FarmRecord::kMaxInstances];
    // Works out the transforms a second time straight from the farm, to compare with those the vis
    // class reads from its own record.
    const uint32_t n = v.map.context.ComputeInstanceTransforms(transforms, FarmRecord::kMaxInstances, v.farm);
    for (uint32_t i = 0; i < n; ++i)
    {
        float world[16];
        // The function takes a vis it may change, while FindVis gives a const one, hence the cast.
        PlaceFarmInstance(0, const_cast<Graphics::ModelVis&>(*vis), i << 16 | i, 0, world);
        EXPECT_FLOAT_EQ(world[12], transforms[i].world[12]);
        EXPECT_FLOAT_EQ(world[13], transforms[i].world[13]);
        // Elements 12 to 14 are the position. The ground's height is added only when the instance
        // is placed, so the stored transforms are one unit lower here while x and y agree.
        EXPECT_FLOAT_EQ(world[14], transforms[i].world[14] + 1.0f) << "the ground's height added";
    }
    float world[16];
    // The upper half of the id chooses the instance. The lower half is 0, a valid number, so the
    // identity result must come from the 200.
    PlaceFarmInstance(0, const_cast<Graphics::ModelVis&>(*vis), 200u << 16, 0, world);
    EXPECT_EQ(world[12], 0.0f) << "an id past the record is placed at the identity";
    EXPECT_EQ(world[0], 1.0f);
}

TEST(FarmVisuals, FadesWriteWeightsAndOneEndingAtZeroDestroysItsVis)
{
    struct Case
    {
        const char* name;
        float to;
        bool kept;
    } cases[] = {{"ending at 0", 0.0f, false}, {"ending at 1", 1.0f, true}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Visuals v;
        // Runs over one second from the opposite end: from 1 down to 0 in the first case, from 0
        // up to 1 in the second.
        v.farm.modelFade.Start(0.0f, 1.0f, 1.0f - c.to, c.to, true);
        v.Build();
        ASSERT_NE(v.farm.modelVis, nullptr);
        // Half way through, the fade is active and the vis must still be there, even in the case
        // that ends at 0.
        v.map.context.AdvanceFades(v.farm, 0, 0.5f);
        EXPECT_EQ(v.farm.modelFade.active, 1);
        EXPECT_NE(v.farm.modelVis, nullptr);
        v.Apply();
        // The count so far is taken after Apply, so deletes that belong to the build are not
        // blamed on the end of the fade.
        const size_t deletes = v.JournalLines("ModelVisSystem", "Delete");
        // Together 1.25 seconds, past the end of the fade. The handle is cleared in this call, and
        // the delete reaches the journal only with the Apply below.
        v.map.context.AdvanceFades(v.farm, 0, 0.75f);
        EXPECT_EQ(v.farm.modelFade.active, 0);
        EXPECT_EQ(v.farm.modelVis != nullptr, c.kept);
        v.Apply();
        EXPECT_EQ(v.JournalLines("ModelVisSystem", "Delete") - deletes, c.kept ? 0u : 1u);
    }
}

TEST(FarmVisuals, ReleaseClearsEveryHandleAndTheBlockerStopsBlocking)
{
    Visuals v;
    v.Build();
    ASSERT_TRUE(v.farm.modelVis && v.farm.blocker && v.farm.decals);
    // The handles must be null as soon as the call returns, before the systems have seen the
    // release.
    v.map.context.ReleaseVisuals(v.farm, 0);
    EXPECT_EQ(v.farm.modelVis, nullptr);
    EXPECT_EQ(v.farm.fogMeshVis, nullptr);
    EXPECT_EQ(v.farm.blocker, nullptr);
    EXPECT_EQ(v.farm.decals, nullptr);
    v.Apply();
    // Exactly one, because the release inside Build found no decal set to remove.
    EXPECT_EQ(v.JournalLines("FarmSystem", "RemoveDecalSet"), 1u);
    EXPECT_GE(v.JournalLines("ModelVisSystem", "Delete"), 1u);
    // Releasing again touches nothing.
    v.map.context.ReleaseVisuals(v.farm, 0);
}

// The farm's blocker sits at its plot, far from the origin; a query inside one of its
// triangles finds it, one beside them does not.
TEST(FarmVisuals, TheFarmBlockerIsFoundAtItsPlot)
{
    Visuals v;
    v.Build();
    ASSERT_NE(v.farm.blocker, nullptr);
    const ZhqVector2* points = v.farm.blocker->shape.triangles.points;
    // The first triangle's centroid, and a point well off the plot.
    const float xs[2] = {(points[0].x + points[1].x + points[2].x) / 3, points[0].x - 500.0f};
    const float ys[2] = {(points[0].y + points[1].y + points[2].y) / 3, points[0].y - 500.0f};
    // Guards the test itself: near the origin, triangles kept relative to the plot instead of the
    // map could be hit as well.
    EXPECT_GT(std::fabs(xs[0]) + std::fabs(ys[0]), 150.0f) << "plots away from the origin";
    uint8_t hits[2] = {0, 0};
    BlockerQuery query = {};
    query.blocked = {2, hits};
    query.xs = {2, xs};
    query.ys = {2, ys};
    // The box has to span both points, so that the far one is really tested and not left out from
    // the start.
    query.box = {std::min(xs[0], xs[1]), std::min(ys[0], ys[1]), std::max(xs[0], xs[1]), std::max(ys[0], ys[1])};
    // The same kind the farm's blocker has in its flags. Another kind would find nothing.
    query.kinds = 4;
    query.pointCount = 2;
    v.map.blockers.QueryBlockers(query);
    EXPECT_NE(hits[0], 0);
    EXPECT_EQ(hits[1], 0);
}

TEST(FarmVisuals, BlockerVerticesPastSixteenBitIndicesLeaveTheBlockerOut)
{
    // The vertices of all instances go into one list, so the highest index is instances times
    // vertices, less one. With a full record, 500 vertices each stay within 65535 and 1000 do not;
    // the blocker is then left out whole instead of having its indices wrap round.
    struct Case
    {
        uint32_t vertices;
        bool blocker;
    } cases[] = {{500, true}, {1000, false}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.vertices);
        Visuals v({true, true});
        // The limit depends on the instance count, so the two cases mean what they say only with a
        // full record.
        ASSERT_EQ(v.farm.instanceCount, FarmRecord::kMaxInstances) << "16 attached models on every field";
        std::vector<ZhqVector2> many(c.vertices, ZhqVector2{0.0f, 0.0f});
        many[1] = {1.0f, 0.0f};
        many[2] = {0.0f, 1.0f};
        // The triangle uses the model's last vertex, which makes the last instance reach the
        // highest index there is.
        const uint16_t last[3] = {0, 1, static_cast<uint16_t>(c.vertices - 1)};
        v.map.crop.m_Obstruction.pTriangleVertices = many.data();
        v.map.crop.m_Obstruction.nTriangleVertices = c.vertices;
        v.map.crop.m_Obstruction.pTriangleIndices = last;
        // Barns get the same outline as crops, so that every model adds the same number of
        // vertices.
        v.map.barn.m_Obstruction = v.map.crop.m_Obstruction;
        v.Build();
        EXPECT_EQ(v.farm.blocker != nullptr, c.blocker);
        if (v.farm.blocker)
        {
            const auto& triangles = v.farm.blocker->shape.triangles;
            const uint16_t top = triangles.indices[triangles.indexCount - 1];
            EXPECT_EQ(top, FarmRecord::kMaxInstances * c.vertices - 1) << "the last instance's last vertex";
        }
        // The vertex arrays are destroyed before v, so the farm is released while the models still
        // point at live memory.
        v.map.context.ReleaseVisuals(v.farm, 0);
        v.Apply();
    }
}

// A farm is culled as one sphere of 38 units round its plot centre: a view whose plane lies 30
// units behind the centre still sees it, one 50 units behind does not.
// The farm's draw record is the instance's 64-byte object-to-world matrix for every pass kind
// (the bytes ModelVisSystemTests pins for that writer), taken from the record's transform of
// the instance: the software device's model path places the farm's models by it.
TEST(FarmVisuals, EveryPassKindsDrawRecordIsTheInstancesObjectToWorldMatrix)
{
    const Graphics::ModelVisDefinition& definition = FarmVisDefinition();
    // The list is walked by its own size, so a pass kind added later is checked as well.
    for (size_t kind = 0; kind < definition.drawSetups.size(); ++kind)
        EXPECT_EQ(definition.drawSetups[kind], &Graphics::ModelVisDrawSetup::WriteObjectToWorld) << kind;
    EXPECT_EQ(definition.transform, &PlaceFarmInstance);
    EXPECT_EQ(definition.viewMask, &FarmViewMask);
}

TEST(FarmVisuals, TheViewMaskTestsTheFarmSphereAgainstEachView)
{
    Visuals v;
    v.Build();
    const Graphics::ModelVis* vis = Graphics::ModelVisSystem::FindVis(v.farm.modelVis);
    ASSERT_NE(vis, nullptr);
    const float x = v.Record()->centre[0];
    CullingVolumeSet volumes;
    volumes.Reset();
    const float offsets[3] = {30.0f, -50.0f, -30.0f}; // the centre's distance in front of each plane
    for (uint32_t slot = 0; slot < 3; ++slot)
    {
        // The plane faces along x. Its distance at the farm's centre is x + offset - x, which
        // leaves just the offset.
        const ZhqPlane plane{1.0f, 0.0f, 0.0f, offsets[slot] - x};
        volumes.SetPlanes(slot, &plane, 1);
    }
    const RenderView view{};
    // Checked before volumes are set: every bit is on, so a farm is drawn in all views when
    // nothing can cull it.
    EXPECT_EQ(FarmViewMask(*vis, view), ~0u) << "without volumes every view";
    SetFarmCullingVolumes(&volumes);
    // A view keeps the farm while the distance is above -38. The offsets 30 and -30 pass and -50
    // fails, which leaves bits 0 and 2.
    EXPECT_EQ(FarmViewMask(*vis, view), 0b101u);
    // The pointer is kept outside this test, while volumes is a local, so it is taken back before
    // volumes goes away.
    SetFarmCullingVolumes(nullptr);
}
} // namespace FarmVisualsTests
