// The world view's effect system against the program: its libraries registered with the art
// provider while loaded, and day and night switching where the light environment says.
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/Libraries/VFXLibrary.h"
#include "Graphics/Scene/Lighting/GameLighting.h"
#include "Graphics/WorldView/Tests/WorldViewTestSupport.h"
#include "Platform/TextHash.h"
#include "Graphics/Scene/VisualEffectSystem/VFXArtDefConsumer.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Platform/Utf.h"

#include <gtest/gtest.h>

namespace WorldViewEffectsTests
{
TEST_F(WorldViewCoreTest, EffectAndLightLibrariesAreRegisteredWhileLoaded)
{
    AssetLibraryRegistry& provider = AssetLibraryRegistry::Get();
    Load();
    EXPECT_EQ(provider.FindLibrary("VFX"), &VFXLibrary::Get());
    AssetLibrary* lights = provider.FindLibrary("Light");
    ASSERT_NE(lights, nullptr);
    EXPECT_EQ(State().effectArt.GetLightRegistry()->GetLibrary(), lights);
    WorldView_Unload();
    EXPECT_EQ(provider.FindLibrary("VFX"), nullptr);
    EXPECT_EQ(provider.FindLibrary("Light"), nullptr);
}

// One keyframe whose night begins above a light-map weight of 0.3: a weight of 0.4 is night
// there, though day at the system's own default of 0.5.
TEST_F(WorldViewCoreTest, EffectsSwitchToNightAtTheLightEnvironmentsThreshold)
{
    const std::string keyframe = ArtTest::ElementXml("TestDusk", ArtTest::FloatXml("Night Threshold", 0.3f));
    AssetObjects::ArtDefSet set;
    ASSERT_TRUE(ArtTest::MergeDocuments(
        {ArtTest::ArtDefDocument("GameLighting", ArtTest::CollectionXml("TimeOfDay", keyframe))}, set));
    Lighting::GameLighting::Get().Configure(set);
    WorldViewCreateInfo info = MakeCreateInfo();
    info.lightingHash = Platform::HashString("TestDusk");
    LoadAndCreate(info);
    Graphics::VisualEffectSystem& effects = State().effects;
    RenderView view;
    view.lighting.lightMapWeight = 0.4f;
    view.frameTime = 0.016f;
    WorldViewInternal::UpdateEffects(State(), 0, view);
    EXPECT_FLOAT_EQ(effects.GetNightThreshold(), 0.3f);
    EXPECT_EQ(effects.GetCurrentTag(), Graphics::VisualEffectSystem::NightTag());
    view.lighting.lightMapWeight = 0.2f;
    WorldViewInternal::UpdateEffects(State(), 0, view);
    EXPECT_EQ(effects.GetCurrentTag(), Graphics::VisualEffectSystem::DayTag());
}
// The effect consumer reads the "VFX" art of a pass, and as its listener has the system
// configured again (its figures start over).
TEST_F(WorldViewCoreTest, TheVFXArtReachesTheImpactTableAndTheSystem)
{
    LoadAndCreate();
    ArtTest::TempFolder folder;
    ArtTest::MemoryProvider provider;
    provider.Consumer("VFX", {"VFX.artdef"}, {});
    const std::string art = ArtTest::CollectionXml("NormalVFX", ArtTest::ElementXml("BOOM", ""));
    const std::string path = folder.Write("VFX.artdef", ArtTest::ArtDefDocument("VFX", art));
    provider.ArtDefFiles("VFX.artdef", {Platform::Utf8ToUtf16(path)});
    ASSERT_TRUE(ArtDefManager::Setup(&provider));
    ArtDefManager& manager = *ArtDefManager::Get();
    WorldView_RegisterArtDefConsumers(manager);
    State().effects.GetStatsForTests().requestsApplied = 5;
    manager.IssueAllLoads();
    manager.WaitForLoads();
    const Graphics::ImpactTable& impacts = State().effectArt.GetImpacts();
    ASSERT_EQ(impacts.plain.size(), 1u);
    EXPECT_EQ(impacts.plain[0].nameHash, Platform::HashString("BOOM"));
    EXPECT_EQ(State().effects.GetStats().requestsApplied, 0u) << "configured again after the change";
    EXPECT_TRUE(State().effects.IsConfigured());
    ArtDefManager::Shutdown();
}
} // namespace WorldViewEffectsTests
