#pragma once
// A fixture for the world view's tests: the stand-in trace on, a fake host, and the world
// view loaded, created and taken down through its real entry points.
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/Common/GraphicsOptions.h"
#include "Graphics/Scene/GameCamera.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/WorldView/WorldView.h"
#include "Graphics/WorldView/Map/Tests/FakeWorldViewHost.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Platform/StandInTrace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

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
    }

    void TearDown() override
    {
        WorldView_Unload();
        WorldView_SetHost(nullptr);
        Platform::StandInTrace::Disable();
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
    WorldViewSystems m_Systems;
};
