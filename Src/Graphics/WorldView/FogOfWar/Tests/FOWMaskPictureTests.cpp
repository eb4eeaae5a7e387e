// The fog mask on the software device: a small map's mask, drawn by the fog's mask pass through
// its program and read back, against an independent Python model of the blend (the hex spline
// kernel computed there, not read from the table): never-seen plots full fog, seen ones fog
// alone, visible ones none, blended across the hexes' borders, off the map full fog.
#include "Graphics/WorldView/FogOfWar/FOWContext.h"

#include "App/Engine/TerrainFeaturelineDatabase.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/ShaderRegistry.h"
#include "Texture/ImageDesc.h"

#include "D3D12/D3D12Test.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <functional>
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
    std::vector<uint8_t> DrawMask(FOWContext& fog,
                                  const std::function<void(WorldViewFogRenderRecord&)>& decorations = {})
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
        if (decorations)
            decorations(view);
        D3D12Test::TakeDrawLog();
        fog.Render(view);
        fog.SubmitMask();
        if (decorations)
            fog.SubmitDecorations();
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
        D3D12Test::FlushQueues();
        std::vector<uint8_t> pixels;
        decorated.clear();
        heightMask.clear();
        for (const D3D12Test::DrawLogEntry& entry : D3D12Test::TakeDrawLog())
        {
            // The mask's draws (no vertices, two targets), then the decorations' (indexed quads).
            const bool isMask = entry.kind == D3D12Test::DrawLogEntry::Draw && entry.targetCount == 2;
            const bool isDecoration = entry.kind == D3D12Test::DrawLogEntry::DrawIndexed && entry.targetCount == 1;
            std::vector<uint8_t>& out = isMask ? pixels : decorated;
            if ((isMask || isDecoration) && out.empty())
            {
                out.resize(size_t{kSide} * kSide * 4);
                EXPECT_TRUE(D3D12Test::ReadResourceBytes(entry.targets[0], 0, out.data(), out.size()));
            }
            if (isMask && heightMask.empty())
            {
                heightMask.resize(size_t{kSide} * kSide * 2);
                EXPECT_TRUE(D3D12Test::ReadResourceBytes(entry.targets[1], 0, heightMask.data(), heightMask.size()));
            }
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
    std::vector<uint8_t> decorated;  // the decorations' target after the last frame (empty: none drawn)
    std::vector<uint8_t> heightMask; // the mask's second target (R8G8) after the last frame

    // The texel of the mask's targets under a plot's centre.
    size_t TexelAt(int32_t x, int32_t y) const
    {
        const ZhqVector2 c = WorldGrid::GetPlotCentre(m_Grid, x, y);
        const float u = (c.x - m_Grid.boundsMin.x) / (m_Grid.boundsMax.x - m_Grid.boundsMin.x);
        const float v = 1.0f - (c.y - m_Grid.boundsMin.y) / (m_Grid.boundsMax.y - m_Grid.boundsMin.y);
        return static_cast<size_t>(u * kSide) + static_cast<size_t>(v * kSide) * kSide;
    }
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
        const size_t t = TexelAt(x, y);
        return std::vector<uint8_t>(pixels.begin() + 4 * t, pixels.begin() + 4 * t + 4);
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

// The height mask: red 1 over the plots seen and not hidden by the world view's flags (bit 0x40),
// 0 over the never-seen ones and the hidden ones, blended across the hexes' borders; green 0.
TEST_F(FOWMaskPictureTest, TheHeightMaskTakesTheSeenPlotsTheFlagsDoNotHide)
{
    uint8_t* states = m_Map.GetStates();
    for (int32_t y = 0; y < kMapHeight; ++y)
        for (int32_t x = 0; x < kMapWidth; ++x)
            states[x + y * kMapWidth] = static_cast<uint8_t>(x < 3 ? 0 : x < 6 ? 1 : 2);
    // Hidden: a visible plot and a seen one, among neighbours that are not.
    std::vector<uint8_t> flags(size_t{kMapWidth} * kMapHeight, 0);
    flags[8 + 1 * kMapWidth] = 0x40;
    flags[4 + 2 * kMapWidth] = 0x40 | 0x01;
    flags[7 + 2 * kMapWidth] = 0x01; // another bit hides nothing
    WorldViewFogCreateRecord record = Record();
    record.flagGrid = flags.data();
    record.flagWidth = kMapWidth;
    record.flagHeight = kMapHeight;
    FOWContext fog(m_Look);
    ASSERT_TRUE(fog.Load());
    ASSERT_TRUE(fog.Create(record));
    ASSERT_FALSE(DrawMask(fog).empty()) << "the mask pass drew nothing";
    ASSERT_EQ(heightMask.size(), size_t{kSide} * kSide * 2);

    struct Case
    {
        int32_t x, y;
        int low, high;
        const char* what;
    };
    static constexpr Case kCases[] = {
        {1, 1, 0, 2, "never seen"},          {4, 1, 253, 255, "seen"},
        {8, 2, 253, 255, "visible"},         {7, 2, 253, 255, "visible, another flag bit"},
        {8, 1, 0, 40, "visible but hidden"}, {4, 2, 0, 40, "seen but hidden"},
    };
    for (const Case& c : kCases)
    {
        const uint8_t* texel = &heightMask[2 * TexelAt(c.x, c.y)];
        EXPECT_GE(texel[0], c.low) << c.what;
        EXPECT_LE(texel[0], c.high) << c.what;
        EXPECT_EQ(texel[1], 0) << c.what;
    }
    // Across the border of the never-seen plots and the seen ones the value climbs through the
    // middle: the blend, not a step.
    uint32_t between = 0;
    const size_t row = TexelAt(3, 1) / kSide;
    for (size_t i = 0; i < kSide; ++i)
        between += heightMask[2 * (i + row * kSide)] > 40 && heightMask[2 * (i + row * kSide)] < 215 ? 1 : 0;
    EXPECT_GT(between, 0u);
    fog.Release();
}

// The decorations over the fog: one full-fog decoration a plot, each drawn where its plot lies
// under the full fog (the sprite field's visibility test, then the mask's full fog at its place),
// none over the plots seen before or visible.
TEST_F(FOWMaskPictureTest, FullFogDecorationsShowOnlyOverTheNeverSeenPlots)
{
    uint8_t* states = m_Map.GetStates();
    for (int32_t y = 0; y < kMapHeight; ++y)
        for (int32_t x = 0; x < kMapWidth; ++x)
            states[x + y * kMapWidth] = static_cast<uint8_t>(x < 4 ? 0 : x < 7 ? 1 : 2);
    static constexpr uint8_t kRed[4] = {255, 0, 0, 255};
    std::vector<uint8_t> texels;
    for (int i = 0; i < 16; ++i)
        texels.insert(texels.end(), kRed, kRed + 4);
    Texture::ImageDesc image{};
    image.Init(texels.data(), Texture::kImage2D, 28, 4, 4, 1, 1);
    const uint16_t red = Graphics::Renderer::CreateTextureFromImage(image, "Decoration");
    ASSERT_NE(red, 0);
    m_Look.fullFogDecorations.resize(1);
    FOWSpriteEntry& sprite = m_Look.fullFogDecorations[0];
    sprite.weight = 1.0f; // one a plot
    sprite.width = sprite.height = 24.0f;
    sprite.radius = 17.0f;
    sprite.texture = red;

    Graphics::RenderTextureDesc colourDesc;
    colourDesc.width = colourDesc.height = kSide;
    const uint16_t colour = Graphics::Renderer::CreateRenderTexture(colourDesc, "Main", 0);
    Graphics::DepthTargetDesc depthDesc;
    depthDesc.width = depthDesc.height = kSide;
    const uint16_t depth = Graphics::Renderer::CreateDepthTarget(depthDesc, 0);
    const uint16_t viewConstants = Graphics::Renderer::CreateConstantSet(3, 224);
    Graphics::CommandStreamDesc clearDesc = {};
    clearDesc.commandSets = 4;
    Graphics::CommandStream* clears = Graphics::CommandStream::Create(clearDesc, 0);
    ASSERT_TRUE(colour != 0 && depth != 0 && viewConstants != 0 && clears != nullptr);

    FOWContext fog(m_Look);
    ASSERT_TRUE(fog.Load());
    ASSERT_TRUE(fog.Create(Record()));
    ASSERT_FALSE(fog.GetSprites().GetInstances().empty());
    // The view from straight above the map, its mask over the same ground (the view block's
    // view-projection, then the fog's rows from 160: the mask's minimum and 1 / extent).
    const float x0 = m_Grid.boundsMin.x, y0 = m_Grid.boundsMin.y, x1 = m_Grid.boundsMax.x, y1 = m_Grid.boundsMax.y;
    ZhqMatrixRow viewProjection = ZhqMatrixRow::Identity();
    viewProjection.mRow0 = {2.0f / (x1 - x0), 0.0f, 0.0f, 0.0f};
    viewProjection.mRow1 = {0.0f, 2.0f / (y1 - y0), 0.0f, 0.0f};
    viewProjection.mRow2 = {0.0f, 0.0f, -0.005f, 0.0f};
    viewProjection.mRow3 = {-(x0 + x1) / (x1 - x0), -(y0 + y1) / (y1 - y0), 0.5f, 1.0f};
    uint8_t* block = Graphics::Renderer::MapBuffer(viewConstants);
    ASSERT_NE(block, nullptr);
    std::memset(block, 0, 224);
    std::memcpy(block, &viewProjection, sizeof viewProjection);
    const float maskRow[4] = {x0, y0, 1.0f / (x1 - x0), 1.0f / (y1 - y0)};
    std::memcpy(block + 160, maskRow, sizeof maskRow);
    static constexpr float kBlack[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    clears->Submit(clears->ClearRT(colour, kBlack));
    clears->Submit(clears->ClearDS(depth, 1.0f, 0));
    const std::vector<uint8_t> mask = DrawMask(fog, [&](WorldViewFogRenderRecord& view) {
        view.colourTarget = colour;
        view.depthTarget = depth;
        view.viewConstants = viewConstants;
    });
    ASSERT_FALSE(mask.empty());
    const std::vector<uint8_t>& pixels = decorated;
    ASSERT_EQ(pixels.size(), size_t{kSide} * kSide * 4) << "no decoration was drawn";

    // Red where the decorations lie over never-seen plots, nothing east of them.
    uint32_t westRed = 0, eastRed = 0;
    for (uint32_t j = 0; j < kSide; ++j)
        for (uint32_t i = 0; i < kSide; ++i)
        {
            const uint8_t* p = &pixels[4 * (i + j * kSide)];
            const float x = x0 + (i + 0.5f) * (x1 - x0) / kSide;
            const bool isRed = p[0] > 128 && p[1] < 64;
            westRed += isRed && x < WorldGrid::GetPlotCentre(m_Grid, 3, 0).x ? 1 : 0;
            eastRed += isRed && x > WorldGrid::GetPlotCentre(m_Grid, 5, 0).x ? 1 : 0;
        }
    EXPECT_GT(westRed, 20u);
    EXPECT_EQ(eastRed, 0u);

    fog.Release();
    Graphics::CommandStream::Destroy(clears);
    Graphics::Renderer::ReleaseConstantSet(viewConstants);
    Graphics::Renderer::ReleaseDepthTarget(depth);
    Graphics::Renderer::ReleaseTexture(colour);
    Graphics::Renderer::ReleaseTexture(red);
}

// The coast mask: a coast line across the map lays its band into the mask's blue channel, 1 on
// the line, falling off to 0 at the extrude distance on its left (north of a line drawn east),
// nothing on its other side.
TEST_F(FOWMaskPictureTest, TheCoastLineLaysItsBandIntoTheMasksBlue)
{
    uint8_t* states = m_Map.GetStates();
    for (int32_t i = 0; i < kMapWidth * kMapHeight; ++i)
        states[i] = 1;
    m_Look.coastalWavesExtrude = 40.0f;
    m_Look.coastalWavesTiling = 32.0f;
    const float lineY = 0.5f * (m_Grid.boundsMin.y + m_Grid.boundsMax.y);
    Engine::TerrainFeaturelineDatabase lines;
    ASSERT_TRUE(lines.Initialize(1024));
    lines.BeginLine(1, 0);
    for (int i = 0; i < 10; ++i)
    {
        const float t = static_cast<float>(i) / 9.0f;
        const float point[2] = {m_Grid.boundsMin.x + t * (m_Grid.boundsMax.x - m_Grid.boundsMin.x), lineY};
        lines.AddPoint(point, 2);
    }
    const Engine::SplineSet coast(&lines);
    WorldViewFogCreateRecord record = Record();
    record.coastSplines = &coast;
    FOWContext fog(m_Look);
    ASSERT_TRUE(fog.Load());
    ASSERT_TRUE(fog.Create(record));
    const std::vector<uint8_t> pixels = DrawMask(fog);
    ASSERT_EQ(pixels.size(), size_t{kSide} * kSide * 4) << "the mask pass drew nothing";

    // The blue of the column in the map's middle at world y.
    const auto blueAt = [&](float y) {
        const float v = 1.0f - (y - m_Grid.boundsMin.y) / (m_Grid.boundsMax.y - m_Grid.boundsMin.y);
        const size_t j = std::min<size_t>(static_cast<size_t>(v * kSide), kSide - 1);
        return static_cast<int>(pixels[4 * (kSide / 2 + j * kSide) + 2]);
    };
    const float texel = (m_Grid.boundsMax.y - m_Grid.boundsMin.y) / kSide;
    EXPECT_GE(blueAt(lineY + 0.5f * texel), 230) << "on the line";
    EXPECT_NEAR(blueAt(lineY + 20.0f), 128, 24) << "half the extrude distance out";
    EXPECT_EQ(blueAt(lineY + 40.0f + 2.0f * texel), 0) << "past the extrude distance";
    EXPECT_EQ(blueAt(lineY - 2.0f * texel), 0) << "the line's other side";
    // The fog's weights stay as the mask pass left them: seen plots, fog without full fog.
    EXPECT_EQ(pixels[4 * (kSide / 2 + (kSide / 2 - 4) * kSide) + 0], 0);
    EXPECT_GE(pixels[4 * (kSide / 2 + (kSide / 2 - 4) * kSide) + 1], 250);
    fog.Release();
}
} // namespace FOWMaskPictureTests
