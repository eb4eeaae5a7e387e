#pragma once
// A fixture for the world view's tests: the stand-in trace on, a fake host, and the world
// view loaded, created and taken down through its real entry points.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/Renderer.h"
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/Common/GraphicsOptions.h"
#include "Graphics/Scene/GameCamera.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/WorldView/WorldView.h"
#include "Graphics/WorldView/FogOfWar/WorldViewFog.h"
#include "Graphics/WorldView/Map/Tests/FakeWorldViewHost.h"
#include "Graphics/Scene/Lighting/GameLighting.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Platform/StandInTrace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

// The fog of war as the world view's tests see it: each call a trace line "FOWContext <call>".
class FakeWorldViewFog final : public WorldViewFog
{
public:
    void Release() override { Record("Release"); }
    bool Load() override
    {
        Record("Load");
        return true;
    }
    bool Create(const WorldViewFogCreateRecord& record) override
    {
        created = record;
        Record("Create");
        return true;
    }
    void Update(const WorldViewFogFrame& frame) override
    {
        lastFrame = frame;
        Record("Update");
    }
    void Render(const WorldViewFogRenderRecord& record) override
    {
        renderWorker = record.worker;
        Record("Render");
    }
    void SubmitMask() override {}
    void SubmitDecorations() override {}
    void Rebuild() override { Record("Rebuild"); }
    void FillSceneConstants(uint8_t*, size_t) const override {}
    void GetLookTextures(uint16_t& parchment, uint16_t& hatches) const override { parchment = hatches = 0; }
    void GetModelLookTextures(uint16_t& hatches, uint16_t& parchment) const override
    {
        hatches = kModelHatches;
        parchment = kModelParchment;
    }
    static constexpr uint16_t kModelHatches = 71, kModelParchment = 72;
    void Shutdown() override { Record("Shutdown"); }
    void SetMaskShown(bool shown) override { maskShown = shown; }
    bool IsMaskShown() const override { return maskShown; }

    WorldViewFogCreateRecord created;
    WorldViewFogFrame lastFrame;
    int32_t renderWorker = -1;
    bool maskShown = true;

private:
    static void Record(const char* call) { Platform::StandInTrace::Record("FOWContext", call); }
};

// The low profile with the small targets and the noon light the world-view tests were
// written against.
inline GraphicsOptions WorldViewTestOptions()
{
    GraphicsOptions options = GraphicsOptions::LowProfile();
    options.aoDepthResolution = 512;
    options.aoRenderResolution = 512;
    options.shadowmapResolution = 1024;
    options.overlayResolution = 1024;
    options.fowMaskResolution = 512;
    options.timeOfDaySetting = 12.0;
    return options;
}

class WorldViewCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::StandInTrace::Enable();
        WorldView_SetHost(&m_Host);
        m_Settings = WorldViewTestOptions();
        // The coarser of the terrain's two detail sets keeps the builds of small maps quick.
        m_Settings.terrainSynthesisDetailLevel = 2;
        m_Systems.camera = &m_Camera;
        m_Systems.plotVisibility = &PlotVisibilityMap::Get();
        m_Systems.fog = &m_Fog;
    }

    void TearDown() override
    {
        WorldView_Unload();
        WorldView_DetachFog(&m_Fog);
        WorldView_SetHost(nullptr);
        // Released draw lists return to the renderer's memory-node list only at frame ends;
        // without frames, a few dozen world views in one process would use the list up.
        Graphics::Renderer::FlushResources();
        Platform::StandInTrace::Disable();
        // The program's lighting goes back to no keyframes.
        AssetObjects::ArtDefSet none;
        Lighting::GameLighting::Get().Configure(none);
    }

    // The program's lighting gets one keyframe of that name: a white sun at an exposure of
    // e^exposureLog that climbs from the horizon at 6 to overhead at 12 and sets at 18.
    static void UseDayLighting(const char* name, float exposureLog = 0.0f)
    {
        using ArtTest::CollectionXml;
        using ArtTest::ElementXml;
        using ArtTest::FloatXml;
        auto point = [](const char* field, float hour, float value) {
            return ElementXml("P", FloatXml("Time", hour) + FloatXml(field, value));
        };
        const std::string children =
            CollectionXml("SunZenith", point("Zenith", 6, 90) + point("Zenith", 12, 0) + point("Zenith", 18, -90)) +
            CollectionXml("SunColor",
                          ElementXml("C", FloatXml("Time", 0) + FloatXml("Red_Intensity", 1) +
                                              FloatXml("Green_Intensity", 1) + FloatXml("Blue_Intensity", 1))) +
            CollectionXml("Exposure", point("ExposureValue", 0, exposureLog));
        const std::string keyframe = "<Element><m_ChildCollections>" + children +
                                     "</m_ChildCollections><m_Name text=\"" + name +
                                     "\"/><m_Fields><m_Values/></m_Fields></Element>";
        AssetObjects::ArtDefSet set;
        ASSERT_TRUE(ArtTest::MergeDocuments(
            {ArtTest::ArtDefDocument("GameLighting", CollectionXml("TimeOfDay", keyframe))}, set));
        Lighting::GameLighting::Get().Configure(set);
    }

    static WorldViewCreateInfo MakeCreateInfo(int32_t width = 8, int32_t height = 6)
    {
        WorldViewCreateInfo info;
        WorldGrid::Init(info.grid, {width > 0 ? width : 0, height > 0 ? height : 0}, false, 64);
        info.mapWidth = width;
        info.mapHeight = height;
        info.plotWidth = 64;
        return info;
    }

    void Load() { ASSERT_TRUE(WorldView_Load(0, &m_Settings, m_Systems)); }
    void LoadAndCreate(const WorldViewCreateInfo& info = MakeCreateInfo())
    {
        Load();
        ASSERT_TRUE(WorldView_Create(info));
        Platform::StandInTrace::Take();
    }

    // The trace lines since the last take, those starting with prefix only.
    static std::vector<std::string> Take(const char* prefix = "")
    {
        std::vector<std::string> kept;
        for (std::string& line : Platform::StandInTrace::Take())
            if (line.rfind(prefix, 0) == 0)
                kept.push_back(std::move(line));
        return kept;
    }

    static WorldViewInternal::WorldViewState& State() { return WorldViewInternal::GetWorldViewState(); }

    FakeWorldViewHost m_Host;
    GraphicsOptions m_Settings;
    GameCamera m_Camera;
    FakeWorldViewFog m_Fog;
    WorldViewSystems m_Systems;
};
