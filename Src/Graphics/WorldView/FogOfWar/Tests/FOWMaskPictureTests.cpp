// The fog mask on the software device: a small map's mask, drawn by the fog's mask pass through
// its program and read back, against an independent Python model of the blend (the hex spline
// kernel computed there, not read from the table): never-seen plots full fog, seen ones fog
// alone, visible ones none, blended across the hexes' borders, off the map full fog.
#include "Graphics/WorldView/FogOfWar/FOWContext.h"

#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/ShaderRegistry.h"

#include "D3D12/D3D12Test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace FOWMaskPictureTests
{
constexpr uint32_t kSide = 64;
constexpr int32_t kMapWidth = 10, kMapHeight = 4;

class FOWMaskPictureTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        ASSERT_TRUE(Graphics::ShaderRegistry::InitVertexFormats());
        ASSERT_TRUE(Graphics::Renderer::LoadShaderPackage(SCENE_GRAPHICS_SHADER_PACKAGE_DIR));
        ASSERT_TRUE(FOWSystem_Load(m_Look));
        Graphics::RenderTextureDesc desc;
        desc.width = desc.height = kSide;
        desc.format = 28;
        m_Mask = Graphics::Renderer::CreateRenderTexture(desc, "FOWMask", 0);
        desc.format = 49;
        m_HeightMask = Graphics::Renderer::CreateRenderTexture(desc, "TerrainHeightMask", 0);
        ASSERT_TRUE(m_Mask != 0 && m_HeightMask != 0);
        WorldGrid::Init(m_Grid, {kMapWidth, kMapHeight}, false, 64);
        m_Map.Init(m_Grid);
    }
    void TearDown() override
    {
        Graphics::Renderer::ReleaseTexture(m_Mask);
        Graphics::Renderer::ReleaseTexture(m_HeightMask);
        FOWSystem_Shutdown(m_Look);
        WorldViewRendererTest::TearDown();
    }

    // One frame of the mask pass over the whole map; the mask target's bytes (empty: not drawn).
    std::vector<uint8_t> DrawMask(FOWContext& fog)
    {
        WorldViewFogFrame frame;
        frame.elapsed = 0.1f;
        frame.flags = 0x8u; // the view does not wrap
        frame.visibleMin[0] = m_Grid.boundsMin.x;
        frame.visibleMin[1] = m_Grid.boundsMin.y;
        frame.visibleMax[0] = m_Grid.boundsMax.x;
        frame.visibleMax[1] = m_Grid.boundsMax.y;
        fog.Update(frame);
        WorldViewFogRenderRecord view;
        std::copy(frame.visibleMin, frame.visibleMin + 2, view.visibleMin);
        std::copy(frame.visibleMax, frame.visibleMax + 2, view.visibleMax);
        const float spanX = view.visibleMax[0] - view.visibleMin[0], spanY = view.visibleMax[1] - view.visibleMin[1];
        view.maskProjection.mRow0 = {2.0f / spanX, 0.0f, 0.0f, 0.0f};
        view.maskProjection.mRow1 = {0.0f, 2.0f / spanY, 0.0f, 0.0f};
        view.maskProjection.mRow3 = {-(view.visibleMin[0] + view.visibleMax[0]) / spanX,
                                     -(view.visibleMin[1] + view.visibleMax[1]) / spanY, 0.0f, 1.0f};
        D3D12Test::TakeDrawLog();
        fog.Render(view);
        fog.SubmitMask();
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
        D3D12Test::FlushQueues();
        std::vector<uint8_t> pixels;
        for (const D3D12Test::DrawLogEntry& entry : D3D12Test::TakeDrawLog())
            if (entry.kind == D3D12Test::DrawLogEntry::Draw && entry.targetCount == 2 && pixels.empty())
            {
                pixels.resize(size_t{kSide} * kSide * 4);
                EXPECT_TRUE(D3D12Test::ReadResourceBytes(entry.targets[0], 0, pixels.data(), pixels.size()));
            }
        return pixels;
    }

    WorldViewFogCreateRecord Record()
    {
        WorldViewFogCreateRecord r;
        r.map = &m_Map;
        r.grid = &m_Grid;
        r.hexWidth = 64.0f;
        r.fogMask = m_Mask;
        r.terrainHeightMask = m_HeightMask;
        return r;
    }

    FOWSystem m_Look;
    WorldGrid m_Grid;
    PlotVisibilityMap m_Map;
    uint16_t m_Mask = 0, m_HeightMask = 0;
};

TEST_F(FOWMaskPictureTest, TheMaskBlendsEachHexsEntriesAsTheModelDoes)
{
    // Never seen in the west, seen in the middle (a shallow plot among them), visible in the east.
    uint8_t* states = m_Map.GetStates();
    for (int32_t y = 0; y < kMapHeight; ++y)
        for (int32_t x = 0; x < kMapWidth; ++x)
            states[x + y * kMapWidth] = static_cast<uint8_t>(x < 2 ? 0 : x < 6 ? 1 : 2);
    states[2 + 1 * kMapWidth] |= PlotVisibilityMap::kShallowWater;
    FOWContext fog(m_Look);
    ASSERT_TRUE(fog.Load());
    ASSERT_TRUE(fog.Create(Record()));
    const std::vector<uint8_t> pixels = DrawMask(fog);
    ASSERT_EQ(pixels.size(), size_t{kSide} * kSide * 4) << "the mask pass drew nothing";

    // A texel at a plot's centre is that plot's entry alone where its neighbours agree.
    const auto at = [&](int32_t x, int32_t y) {
        const ZhqVector2 c = WorldGrid::GetPlotCentre(m_Grid, x, y);
        const float u = (c.x - m_Grid.boundsMin.x) / (m_Grid.boundsMax.x - m_Grid.boundsMin.x);
        const float v = 1.0f - (c.y - m_Grid.boundsMin.y) / (m_Grid.boundsMax.y - m_Grid.boundsMin.y);
        const size_t i = static_cast<size_t>(u * kSide), j = static_cast<size_t>(v * kSide);
        return std::vector<uint8_t>(pixels.begin() + 4 * (i + j * kSide), pixels.begin() + 4 * (i + j * kSide) + 4);
    };
    EXPECT_EQ(at(8, 1), (std::vector<uint8_t>{0, 0, 0, 255})) << "visible";
    const std::vector<uint8_t> seen = at(4, 2);
    EXPECT_LE(seen[0], 2);
    EXPECT_GE(seen[1], 253);
    EXPECT_GE(seen[3], 253);

    const std::string python = WorldViewTest::PythonWith("sys");
    if (python.empty())
        GTEST_SKIP() << "python3 models the mask";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("fog-mask-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string raw = (folder / "mask.rgba").string();
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    std::string plots;
    char hex[3];
    for (int32_t i = 0; i < kMapWidth * kMapHeight; ++i)
    {
        std::snprintf(hex, sizeof hex, "%02x", states[i]);
        plots += hex;
    }
    const ZhqMatrixRow& m = m_Grid.hexToWorld;
    std::string command = python + " " + FOG_ORACLES_DIR + "/fog_mask_model.py " + raw + " " + std::to_string(kSide) +
                          " " + std::to_string(kMapWidth) + " " + std::to_string(kMapHeight) + " " + plots;
    for (float value : {m_Grid.boundsMin.x, m_Grid.boundsMin.y, m_Grid.boundsMax.x, m_Grid.boundsMax.y, m.mRow0.x,
                        m.mRow0.y, m.mRow1.x, m.mRow1.y, m.mRow2.x, m.mRow2.y, m.mRow3.x, m.mRow3.y})
        command += " " + std::to_string(value);
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(command, status);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(status, 0) << output;
    fog.Release();
}
} // namespace FOWMaskPictureTests
