#pragma once
// A fixture for the world view's tests: the stand-in trace on, a fake host, and the world
// view loaded, created and taken down through its real entry points.
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/Common/RenderSettings.h"
#include "Graphics/Scene/GameCamera.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/WorldView/WorldView.h"
#include "Graphics/WorldView/WorldViewHost.h"
#include "Graphics/WorldView/WorldViewState.h"
#include "Platform/StandInTrace.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

class FakeWorldViewHost : public WorldViewHost
{
public:
    bool HasGameView() const override { return gameView; }
    bool IsStrategicViewShown() const override { return strategicView; }
    bool IsSunShadowRequested() const override { return sunShadowRequested; }
    void GetRenderSize(int32_t& width, int32_t& height) const override
    {
        width = 1920;
        height = 1080;
    }
    int32_t GetCurrentTurn() const override { return turn; }
    bool IsLocalPlayerAlive() const override { return true; }
    int32_t GetLocalPlayerId() const override { return localPlayer; }
    bool HasOpenBordersWith(int32_t slot) const override { return slot % 2 == 0; }
    void GetEras(std::vector<WorldViewEra>& out) const override { out = eras; }
    void GetNationalParks(std::vector<WorldViewNationalPark>& out) const override { out = parks; }
    int32_t GetPlotVisibility(int32_t, int32_t) const override { return plotVisibility; }
    bool IsNationalParkPlot(int32_t, int32_t) const override { return false; }
    // Terrain hash `terrainHash` on the left half of the map, nothing elsewhere.
    void GetPlotTypeHashes(int32_t x, int32_t, uint32_t& terrain, uint32_t& feature, uint32_t& improvement) const override
    {
        terrain = x < leftHalfWidth ? terrainHash : 0u;
        feature = improvement = 0;
    }

    bool gameView = true;
    bool strategicView = false;
    bool sunShadowRequested = false;
    int32_t turn = 7;
    int32_t localPlayer = 0;
    int32_t plotVisibility = 1;
    int32_t leftHalfWidth = 4;
    uint32_t terrainHash = 0;
    std::vector<WorldViewEra> eras;
    std::vector<WorldViewNationalPark> parks;
};

class WorldViewCoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Platform::StandInTrace::Enable();
        WorldView_SetHost(&m_Host);
        m_Settings = RenderSettings{};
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
    RenderSettings m_Settings;
    GameCamera m_Camera;
    WorldViewSystems m_Systems;
};
