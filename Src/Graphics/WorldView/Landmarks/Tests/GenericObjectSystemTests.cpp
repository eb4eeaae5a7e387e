// The scripted objects: running ids, the wrapped orientations and the setters' offsets, the
// asset search over the seven packages, plots and hexes on a real grid, and the visuals on a
// real model vis system and visual effect system.
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/Libraries/LightLibrary.h"
#include "Graphics/Libraries/ModelLibrary.h"
#include "Graphics/Libraries/VFXLibrary.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/Scene/VisualEffectSystem/VFXArtDefConsumer.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/Scene/WorldView_DynLightContext.h"
#include "Graphics/WorldView/Landmarks/GenericObjectSystem.h"
#include "Graphics/WorldView/Landmarks/GenericObjectVis.h"
#include "Platform/TextHash.h"

#include "Graphics/WorldView/Landmarks/Tests/GenericObjectTestAssets.h"

#include <gtest/gtest.h>

#include <cmath>
#include <numbers>

namespace
{
constexpr float kTurn = 2.0f * std::numbers::pi_v<float>;

float Rising(const void*, float x, float y)
{
    return x + y;
}

struct GenericObjectsTest : ::testing::Test
{
    GenericObjectsTest()
    {
        WorldGrid::Init(grid, {10, 8}, false, 64);
        objects.Create(grid, {nullptr, &Rising}, nullptr);
    }
    ~GenericObjectsTest() override { objects.Shutdown(0); }

    GenericObject Info(uint64_t id)
    {
        GenericObject out;
        EXPECT_TRUE(objects.FindInstance(id, out)) << id;
        return out;
    }

    WorldGrid grid;
    GenericObjectSystem objects;
};

TEST_F(GenericObjectsTest, IdsRunFromZeroAndAreNeverReused)
{
    EXPECT_EQ(objects.CreateInstance("Nothing", 0, 0, 0), 0u);
    EXPECT_EQ(objects.CreateInstance("Nothing", 1, 0, 0), 1u);
    objects.DestroyInstance(0, 0);
    EXPECT_EQ(objects.CreateInstance("Nothing", 2, 0, 0), 2u);
    GenericObject first;
    ASSERT_TRUE(objects.GetInstanceByIndex(0, first));
    EXPECT_EQ(first.id, 1u);
    EXPECT_FALSE(objects.GetInstanceByIndex(2, first));
    objects.DestroyAllInstances(0);
    EXPECT_EQ(objects.GetInstanceCount(), 0u);
    EXPECT_EQ(objects.CreateInstance("Nothing", 0, 0, 0), 3u) << "the count does not restart";
    // Coordinates that are not numbers create nothing and use no id.
    EXPECT_EQ(objects.CreateInstance("Nothing", NAN, 0, 0), GenericObjectSystem::kNoId);
    EXPECT_EQ(objects.CreateInstanceOnGround(0, 1, INFINITY), GenericObjectSystem::kNoId);
    EXPECT_EQ(objects.GetNextId(), 4u);
}

TEST_F(GenericObjectsTest, OrientationsWrapAndTheDrawnTransformKeepsItsOffset)
{
    const uint64_t id = objects.CreateInstance("Nothing", 0, 0, 0);
    const struct
    {
        float angle;
        float stored;
    } rows[] = {
        {0.5f, 0.5f},
        {7.0f, 7.0f - kTurn},
        {-1.0f, kTurn - 1.0f},
        {-10.0f, -10.0f + kTurn}, // one turn only: still negative
        {20.0f, 20.0f - 3.0f * kTurn},
        {0.0f, 0.0f},
    };
    for (const auto& row : rows)
    {
        objects.SetInstanceOrientation(id, row.angle);
        EXPECT_NEAR(Info(id).orientation, row.stored, 1e-5f) << row.angle;
        // Turned by the same step from where it was: here, where the instance points.
        EXPECT_NEAR(Info(id).subInstance.orientation, row.stored, 1e-5f) << row.angle;
        EXPECT_TRUE(Info(id).dirty);
    }
    objects.SetInstanceOrientation(id, NAN);
    EXPECT_EQ(Info(id).orientation, 0.0f);
}

TEST_F(GenericObjectsTest, SettersMoveTheDrawnTransformByTheSameStep)
{
    const uint64_t id = objects.CreateInstance("Nothing", 1, 2, 9);
    objects.SetInstancePosition(id, 5, 6, 7);
    EXPECT_EQ(Info(id).position[2], 7.0f);
    EXPECT_EQ(Info(id).subInstance.x, 5.0f);
    EXPECT_EQ(Info(id).subInstance.z, 7.0f);
    objects.SetInstancePositionOnGround(id, 3, 4);
    EXPECT_EQ(Info(id).position[2], 7.0f) << "the ground under (3, 4)";
    EXPECT_EQ(Info(id).subInstance.z, 7.0f);
    objects.SetInstanceScale(id, 2.5f);
    objects.SetInstanceScale(id, -2.0f); // finite: kept
    EXPECT_EQ(Info(id).scale, -2.0f);
    EXPECT_EQ(Info(id).subInstance.scale, -2.0f);
    objects.SetInstanceScale(id, NAN);
    objects.SetInstancePosition(id, INFINITY, 0, 0);
    EXPECT_EQ(Info(id).scale, -2.0f);
    EXPECT_EQ(Info(id).position[0], 3.0f);
    // An id that names nothing changes nothing.
    objects.SetInstancePosition(99, 1, 1, 1);
    objects.DestroyInstance(0, 99);
    EXPECT_EQ(objects.GetInstanceCount(), 1u);
    EXPECT_EQ(objects.CreateInstanceOnGround(0, 1, 2), 1u);
    EXPECT_EQ(Info(1).position[2], 3.0f);
}

TEST_F(GenericObjectsTest, PlotsStandAtTheirHexCentreAndDestroyAtEmptiesTheHex)
{
    const ZhqVector2 centre = WorldGrid::GetPlotCentre(grid, 3, 2);
    const uint64_t a = objects.CreateInstanceAtPlot(0, 3, 2);
    EXPECT_EQ(Info(a).position[0], centre.x);
    EXPECT_EQ(Info(a).position[2], centre.x + centre.y);
    // Three in the hex (two in a row, one off its centre), one in the next.
    objects.CreateInstance("Nothing", centre.x + 3.0f, centre.y - 2.0f, 0);
    const ZhqVector2 next = WorldGrid::GetPlotCentre(grid, 4, 2);
    const uint64_t other = objects.CreateInstance("Nothing", next.x, next.y, 0);
    objects.CreateInstanceAtPlot(0, 3, 2);
    objects.DestroyInstancesAt(0, 3, 2);
    ASSERT_EQ(objects.GetInstanceCount(), 1u);
    EXPECT_EQ(Info(other).position[0], next.x);
}

TEST_F(GenericObjectsTest, AssetsAreFoundInPackageOrderAndUnknownNamesMakeEmptyInstances)
{
    GenericObjectTestAssets assets;
    assets.Add("Unit", {"Scout", "Tower"});
    assets.Add("CityBuildings", {"Tower", "Well"});
    EXPECT_EQ(objects.GetAssetCount(), 4u);
    const char* names[] = {"Tower", "Well", "Scout", "Tower", ""};
    for (uint32_t i = 0; i < std::size(names); ++i)
        EXPECT_EQ(objects.GetAssetName(i), names[i]) << i;
    EXPECT_EQ(objects.GetAssetNameByHash(Platform::HashString("Scout")), "Scout");
    EXPECT_EQ(objects.GetAssetNameByHash(Platform::HashString("Nothing")), "");
    // "CityBuildings" comes first; plain libraries hold no models, so nothing is drawn.
    const uint64_t tower = objects.CreateInstance("Tower", 0, 0, 0);
    const uint64_t nothing = objects.CreateInstance("Nothing", 0, 0, 0);
    EXPECT_EQ(Info(tower).package, AssetLibraryRegistry::Get().FindLibrary("CityBuildings"));
    EXPECT_EQ(Info(tower).modelEntry, nullptr);
    EXPECT_EQ(Info(nothing).package, nullptr);
    EXPECT_FALSE(Info(nothing).isEffect || Info(nothing).isLight);
}

// The effect system's libraries: effects and lights are told again every frame under the
// system's key, a light stands one unit higher, and destruction stops them.
struct EffectRegistry final : Graphics::VFXEffectRegistry
{
    const VFXEffectRecord* FindEffect(uint32_t hash) const override
    {
        return library->FindEntryByHash(hash) ? &record : nullptr;
    }
    const VFXEffectRecord* DefaultEffect() const override { return nullptr; }
    AssetLibrary* GetLibrary() const override { return library; }
    AssetLibrary* library = nullptr;
    VFXEffectRecord record;
};
struct LightRegistry final : Graphics::VFXLightRegistry
{
    const LightEntry* FindLight(uint32_t hash) const override
    {
        return library->FindEntryByHash(hash) ? &entry : nullptr;
    }
    const LightEntry* DefaultLight() const override { return nullptr; }
    AssetLibrary* GetLibrary() const override { return library; }
    AssetLibrary* library = nullptr;
    LightEntry entry;
};

TEST_F(GenericObjectsTest, EffectsAndLightsAreToldEveryFrameAndStoppedOnDestroy)
{
    GenericObjectTestAssets assets;
    EffectRegistry effectRegistry;
    LightRegistry lightRegistry;
    effectRegistry.library = &assets.Add("VFX", {"Sparks"});
    lightRegistry.library = &assets.Add("Light", {"Lamp"});
    Graphics::VFXArtDefConsumer consumer;
    consumer.SetRegistries(&effectRegistry, &lightRegistry);
    Graphics::VisualEffectSystem effects;
    effects.SetOwner(&consumer);
    DynLightContext lights;
    effects.SetDynamicLights(&lights);
    effects.SetLightsOn(true);
    objects.Load(nullptr, nullptr, &effects);
    // The objects let go of the effect system before it goes, however the test ends.
    struct Unload
    {
        GenericObjectSystem& objects;
        ~Unload()
        {
            objects.Shutdown(0);
            objects.Init();
        }
    } unload{objects};

    const uint64_t sparks = objects.CreateInstance("Sparks", 1, 2, 3);
    const uint64_t lamp = objects.CreateInstance("Lamp", 1, 2, 5);
    EXPECT_TRUE(Info(sparks).isEffect);
    EXPECT_TRUE(Info(lamp).isLight);
    EXPECT_EQ(Info(lamp).position[2], 6.0f);
    // On the ground or at a plot, too: one above the ground (x + y here).
    const uint32_t lampHash = Platform::HashString("Lamp");
    EXPECT_EQ(Info(objects.CreateInstanceOnGround(lampHash, 1, 2)).position[2], 4.0f);
    const ZhqVector2 centre = WorldGrid::GetPlotCentre(grid, 3, 2);
    EXPECT_EQ(Info(objects.CreateInstanceAtPlot(lampHash, 3, 2)).position[2], centre.x + centre.y + 1.0f);
    EXPECT_EQ(Info(objects.CreateInstance("Tower", 1, 2, 5)).position[2], 5.0f) << "not a light";
    objects.DestroyInstance(0, 2);
    objects.DestroyInstance(0, 3);
    objects.DestroyInstance(0, 4);
    objects.SetInstanceOrientation(sparks, std::numbers::pi_v<float> / 2.0f);
    objects.Update(0);
    objects.Update(0);
    const std::vector<Graphics::VFXRequest> requests = effects.PeekRequests();
    ASSERT_EQ(requests.size(), 4u) << "both, each frame";
    EXPECT_EQ(requests[0].key.owner, reinterpret_cast<uintptr_t>(&objects));
    EXPECT_EQ(requests[0].key.id, sparks);
    EXPECT_EQ(requests[0].flags & Graphics::VFXRequestFlags::kEffect, Graphics::VFXRequestFlags::kEffect);
    EXPECT_EQ(requests[1].key.id, lamp);
    EXPECT_EQ(requests[1].flags & Graphics::VFXRequestFlags::kLight, Graphics::VFXRequestFlags::kLight);
    EXPECT_EQ(requests[1].position[2], 6.0f);
    EXPECT_NEAR(requests[0].rotation[0][1], 1.0f, 1e-6f) << "turned a quarter about the vertical";
    EXPECT_TRUE(Info(sparks).dirty);

    objects.DestroyInstance(0, sparks);
    const std::vector<Graphics::VFXKey> stops = effects.PeekStops();
    ASSERT_EQ(stops.size(), 1u);
    EXPECT_EQ(stops[0].id, sparks);
    objects.Shutdown(0);
    EXPECT_EQ(effects.PeekStops().size(), 2u);
    consumer.ClearRegistries();
}

// Model entries get a vis of their own whose record follows the setters; destruction and an
// art reload remake or remove it.
TEST_F(GenericObjectsTest, ModelsGetAVisThatFollowsTheSetters)
{
    ModelLibrary library("Unit"); // before the loader that fills it, so it outlives it
    GenericObjectTestAssets assets;
    assets.Add("Unit", {"Scout"}, &library);
    Graphics::ModelVisSystem models;
    const Graphics::ModelVisSystemDesc desc = {{16, 64, 16384, 1, 1, 0, 65536, 64}};
    ASSERT_TRUE(models.Init(nullptr, nullptr, &desc));
    objects.Load(nullptr, &models, nullptr);
    struct Unload
    {
        GenericObjectSystem& objects;
        Graphics::ModelVisSystem& models;
        ~Unload()
        {
            objects.Shutdown(0);
            objects.Init();
            models.Destruct();
        }
    } unload{objects, models};

    const uint64_t scout = objects.CreateInstance("Scout", 1, 2, 3);
    ASSERT_NE(Info(scout).modelEntry, nullptr);
    objects.Update(0);
    models.UpdateVises();
    ASSERT_NE(Info(scout).modelVis, nullptr);
    EXPECT_TRUE(Info(scout).created);
    EXPECT_FALSE(Info(scout).dirty);
    EXPECT_EQ(models.GetVisCount(), 1u);

    objects.SetInstancePosition(scout, 10, 20, 30);
    objects.SetInstanceScale(scout, 2.0f);
    objects.Update(0);
    models.UpdateVises();
    const auto* record =
        static_cast<const GenericObjectVisRecord*>(Graphics::ModelVisSystem::FindRecord(Info(scout).modelVis));
    ASSERT_NE(record, nullptr);
    EXPECT_EQ(record->instance[0], 10.0f);
    EXPECT_EQ(record->subInstances[0].z, 30.0f);
    EXPECT_EQ(record->subInstances[0].scale, 2.0f);
    EXPECT_EQ(record->boundsMax[1], 20.0f);

    // A reloaded art definition: the next rebuild makes the vis anew; without one nothing.
    objects.RebuildVisuals(0);
    Graphics::VisHandle* before = Info(scout).modelVis;
    objects.OnArtChanged();
    objects.RebuildVisuals(0);
    models.UpdateVises();
    EXPECT_NE(Info(scout).modelVis, nullptr);
    EXPECT_EQ(models.GetVisCount(), 1u) << (before == Info(scout).modelVis ? "same handle" : "new handle");

    objects.DestroyInstance(0, scout);
    models.UpdateVises();
    EXPECT_EQ(models.GetVisCount(), 0u);

    // A move noted before an earlier instance goes still reaches the one that was moved.
    const uint64_t first = objects.CreateInstance("Scout", 0, 0, 0);
    const uint64_t last = objects.CreateInstance("Scout", 0, 0, 0);
    objects.Update(0);
    objects.SetInstancePosition(last, 7, 8, 9);
    objects.DestroyInstance(0, first);
    objects.Update(0);
    models.UpdateVises();
    const auto* moved =
        static_cast<const GenericObjectVisRecord*>(Graphics::ModelVisSystem::FindRecord(Info(last).modelVis));
    ASSERT_NE(moved, nullptr);
    EXPECT_EQ(moved->subInstances[0].x, 7.0f);
    EXPECT_FALSE(Info(last).dirty);
    EXPECT_EQ(models.GetVisCount(), 1u);
}

// The drawn sub-instance walks with the root motion; the instance stays where it was put.
TEST(GenericObjectVisRecordTest, RootMotionMovesTheDrawnSubInstanceOnly)
{
    GenericObjectVisRecord record;
    record.subInstanceCount = 1;
    record.subInstances[0] = {10.0f, 20.0f, 0.0f, std::numbers::pi_v<float> / 2.0f, 2.0f, {}};
    record.instance[0] = 10.0f;
    float world[16];
    // One unit forward along the model's x axis, no turn: 2 units (the scale) along world y.
    const float walk[6] = {0.0f, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    ASSERT_TRUE(record.BuildInstanceTransform(0, walk, world));
    EXPECT_NEAR(record.subInstances[0].x, 10.0f, 1e-5f);
    EXPECT_NEAR(record.subInstances[0].y, 22.0f, 1e-5f);
    EXPECT_NEAR(record.subInstances[0].orientation, std::numbers::pi_v<float> / 2.0f, 1e-5f);
    EXPECT_NEAR(world[12], 10.0f, 1e-5f);
    EXPECT_NEAR(world[13], 22.0f, 1e-5f);
    EXPECT_NEAR(world[1], 2.0f, 1e-5f) << "x axis along world y, scaled";
    EXPECT_EQ(record.instance[0], 10.0f);
    EXPECT_NEAR(record.boundsMax[1], 22.0f, 1e-5f);
    // Below the threshold, not finite, or past the count: no step.
    const float tiny[6] = {0.0f, 0.0f, 0.0f, 0.05f, 0.0f, 0.0f};
    const float broken[6] = {NAN, 0.0f, 0.0f, 1.0f, 0.0f, 0.0f};
    record.BuildInstanceTransform(0, tiny, world);
    record.BuildInstanceTransform(0, broken, world);
    EXPECT_NEAR(record.subInstances[0].y, 22.0f, 1e-5f);
    EXPECT_FALSE(record.BuildInstanceTransform(1, walk, world));
    // A quarter turn about the vertical: the heading follows.
    const float turn[6] = {0.0f, 0.0f, std::numbers::pi_v<float> / 2.0f, 0.0f, 0.0f, 0.0f};
    record.BuildInstanceTransform(0, turn, world);
    EXPECT_NEAR(std::fabs(record.subInstances[0].orientation), std::numbers::pi_v<float>, 1e-4f);
}

TEST(GenericObjectVisRecordTest, TransformMessagesCarryOnlyWhatFits)
{
    GenericObject object;
    object.position[0] = 4.0f;
    object.subInstance = {4.0f, 5.0f, 6.0f, 0.25f, 3.0f, {}};
    float payload[kGenericObjectTransformFloats];
    WriteGenericObjectTransforms(object, payload);
    EXPECT_EQ(payload[0], 2.0f);
    GenericObjectVisRecord record;
    record.ApplyTransforms(payload, sizeof payload);
    EXPECT_EQ(record.subInstanceCount, 1u);
    EXPECT_EQ(record.subInstances[0].scale, 3.0f);
    EXPECT_EQ(record.instance[0], 4.0f);
    // A count of 1 (no sub-instance), a short or a hostile message change nothing.
    GenericObjectVisRecord untouched;
    float lone[9] = {1.0f, 7, 7, 7, 7, 7, 0, 0, 0};
    untouched.ApplyTransforms(lone, sizeof lone);
    untouched.ApplyTransforms(payload, 8);
    payload[0] = 1e30f;
    untouched.ApplyTransforms(payload, sizeof payload - 4); // one sub-instance short
    EXPECT_EQ(untouched.subInstanceCount, 0u);
    EXPECT_EQ(untouched.instance[0], 0.0f);
}
} // namespace
