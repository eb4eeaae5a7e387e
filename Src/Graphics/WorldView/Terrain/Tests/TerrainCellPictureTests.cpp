// The terrain cells on the software device: a small fixture map's cells, drawn by the cell pass
// through the world mesh path and a view-projection from straight above, make the checked-in
// picture (Fixtures/terrain_cells.png); Tools/PictureCheck/golden_picture_check.py (Pillow) compares them pixel
// by pixel within a small tolerance.
#include "Graphics/WorldView/FogOfWar/FOWContext.h"
#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"
#include "Graphics/WorldView/Terrain/TerrainRenderer.h"

#include "ArtFixtures.h"
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "TerrainFixtureMap.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/VisualEffectSystem/VFXParticles.h"
#include "Graphics/Scene/VisualEffectSystem/VFXRender.h"
#include "Graphics/Scene/VisualEffectSystem/VisualEffectSystem.h"
#include "Graphics/ShaderRegistry.h"
#include "Graphics/SubmissionList.h"
#include "Graphics/VertexFormatStrides.h"
#include "Particle/Particle_SDK/ParticleDefinitionBlob.h"
#include "ParticleKit/Tests/BlobFixture.h"
#include "Texture/ImageDesc.h"

#include "D3D12/D3D12Test.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cstring>
#include <functional>
#include <optional>
#include <filesystem>
#include <fstream>
#include <unistd.h>
#include <vector>

namespace TerrainCellPictureTests
{
constexpr uint32_t kWidth = 96, kHeight = 64;
constexpr int32_t kMapWidth = 12, kMapHeight = 8;
constexpr uint32_t kViewRecordBytes = 224;
constexpr uint32_t kFogRowsAt = 160;

// Straight down over the world box [x0, x1] x [y0, y1]; heights -100..100 map to depth 1..0.
ZhqMatrixRow TopDown(float x0, float y0, float x1, float y1)
{
    ZhqMatrixRow m = ZhqMatrixRow::Identity();
    m.mRow0 = {2.0f / (x1 - x0), 0.0f, 0.0f, 0.0f};
    m.mRow1 = {0.0f, 2.0f / (y1 - y0), 0.0f, 0.0f};
    m.mRow2 = {0.0f, 0.0f, -0.005f, 0.0f};
    m.mRow3 = {-(x0 + x1) / (x1 - x0), -(y0 + y1) / (y1 - y0), 0.5f, 1.0f};
    return m;
}

class TerrainCellPictureTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        ASSERT_TRUE(Graphics::ShaderRegistry::InitVertexFormats());
        ASSERT_TRUE(Graphics::Renderer::LoadShaderPackage(SCENE_GRAPHICS_SHADER_PACKAGE_DIR));
        Graphics::RenderTextureDesc colourDesc;
        colourDesc.width = kWidth;
        colourDesc.height = kHeight;
        colour = Graphics::Renderer::CreateRenderTexture(colourDesc, "Cells", 0);
        Graphics::DepthTargetDesc depthDesc;
        depthDesc.width = kWidth;
        depthDesc.height = kHeight;
        depth = Graphics::Renderer::CreateDepthTarget(depthDesc, 0);
        // The world view's view record: the view-projection first, the fog's rows from 160.
        viewConstants = Graphics::Renderer::CreateConstantSet(3, kViewRecordBytes);
        Graphics::CommandStreamDesc clearDesc = {};
        clearDesc.commandSets = 4;
        clears = Graphics::CommandStream::Create(clearDesc, 0);
        ASSERT_TRUE(colour != 0 && depth != 0 && viewConstants != 0 && clears != nullptr);
    }
    void TearDown() override
    {
        context.RemoveRenderer(renderer);
        context.Release(0);
        Graphics::SubmissionList::EndFrame();
        if (clears)
            Graphics::CommandStream::Destroy(clears);
        Graphics::Renderer::ReleaseConstantSet(viewConstants);
        Graphics::Renderer::ReleaseTexture(colour);
        Graphics::Renderer::ReleaseDepthTarget(depth);
        WorldViewRendererTest::TearDown();
    }

    // One frame of the cell pass over the cleared targets; the colour target's bytes.
    std::vector<uint8_t> Draw(const ZhqMatrixRow& viewProjection, const PlotVisibilityMap* fog = nullptr)
    {
        RenderView view;
        view.viewProjection = viewProjection;
        return Draw(view, fog);
    }
    std::vector<uint8_t> Draw(RenderView view, const PlotVisibilityMap* fog = nullptr,
                              const std::function<void()>& beforeCells = {},
                              const std::function<void()>& afterCells = {})
    {
        std::vector<uint8_t> pixels;
        uint8_t* block = Graphics::Renderer::MapBuffer(viewConstants);
        EXPECT_NE(block, nullptr);
        if (!block)
            return pixels;
        std::memcpy(block, &view.viewProjection, sizeof view.viewProjection);
        // The world map's view number: the cells keep the depth target it clears.
        view.viewId = 64;
        TerrainRenderSettings settings;
        settings.viewConstants = viewConstants;
        settings.fog = fog;
        EXPECT_TRUE(context.AddRenderer(renderer, settings));
        // A water plot every fifth along x + 2y, on the fixture's rows 0.75 apart.
        std::vector<uint8_t> water(size_t{kMapWidth} * kMapHeight);
        for (int32_t y = 0; y < kMapHeight; ++y)
            for (int32_t x = 0; x < kMapWidth; ++x)
                water[size_t(y) * kMapWidth + size_t(x)] = (x + 2 * y) % 5 == 0 ? 1 : 0;
        TerrainGroundMap ground;
        ground.water = water.data();
        ground.width = kMapWidth;
        ground.height = kMapHeight;
        ground.origin[0] = 0.5f;
        ground.origin[1] = 0.5f;
        ground.rowStep = 0.75f;
        EXPECT_TRUE(renderer.SetGroundColours(ground));
        D3D12Test::TakeDrawLog();
        static constexpr float kClear[4] = {0.2f, 0.2f, 0.2f, 1.0f};
        clears->Submit(clears->ClearRT(colour, kClear));
        clears->Submit(clears->ClearDS(depth, 1.0f, 0));
        if (beforeCells)
            beforeCells();
        renderer.CullAndBuildDrawList(0, view, 0);
        renderer.RenderCells(view, nullptr, nullptr, colour, depth);
        if (afterCells)
            afterCells();
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
        D3D12Test::FlushQueues();
        for (const D3D12Test::DrawLogEntry& entry : D3D12Test::TakeDrawLog())
            if (entry.kind == D3D12Test::DrawLogEntry::DrawIndexed && entry.targetCount == 1 && pixels.empty())
            {
                pixels.resize(size_t{kWidth} * kHeight * 4);
                EXPECT_TRUE(D3D12Test::ReadResourceBytes(entry.targets[0], 0, pixels.data(), pixels.size()));
            }
        return pixels;
    }

    // The fixture map's terrain, not wrapping (the map and the log capture last the test); its
    // world bounds.
    void BuildFixtureMap(float bounds[4])
    {
        context.SetMapInfo(kMapWidth, kMapHeight, 0);
        buildLog.emplace();
        ASSERT_TRUE(context.Build(flatMap.parameters, materials, nullptr, 0));
        context.GetWorldBounds(bounds);
    }
    TerrainFixtureMap flatMap{kMapWidth, kMapHeight, 16, false};
    std::optional<ArtFixtures::AnyLogCapture> buildLog;

    TerrainContext context;
    TerrainBuildMaterials materials;
    TerrainRenderer renderer;
    uint16_t colour = 0, depth = 0, viewConstants = 0;
    Graphics::CommandStream* clears = nullptr;
};

TEST_F(TerrainCellPictureTest, TheFixtureMapsCellsMakeTheCheckedInPicture)
{
    float bounds[4];
    ASSERT_NO_FATAL_FAILURE(BuildFixtureMap(bounds));
    const std::vector<uint8_t> pixels = Draw(TopDown(bounds[0], bounds[1], bounds[2], bounds[3]));
    ASSERT_EQ(pixels.size(), size_t{kWidth} * kHeight * 4) << "the cell pass drew nothing";

    const std::string python = WorldViewTest::PythonWith("PIL");
    if (python.empty())
        GTEST_SKIP() << "python3 with Pillow compares the picture";
    const std::filesystem::path folder =
        std::filesystem::temp_directory_path() / ("terrain-cells-" + std::to_string(::getpid()));
    std::filesystem::create_directories(folder);
    const std::string raw = (folder / "cells.rgba").string();
    std::ofstream(raw, std::ios::binary)
        .write(reinterpret_cast<const char*>(pixels.data()), static_cast<std::streamsize>(pixels.size()));
    const std::string fixtures = SCENE_GRAPHICS_FIXTURES_DIR;
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " " + std::string(GOLDEN_PICTURE_CHECK) + " " + raw + " " + std::to_string(kWidth) + " " +
            std::to_string(kHeight) + " " + fixtures + "/terrain_cells.png" +
            // Set after a change that moves the picture, once a person has looked at it.
            (std::getenv("AUREVANT_WRITE_GOLDEN") ? " --write" : ""),
        status);
    std::filesystem::remove_all(folder);
    EXPECT_EQ(status, 0) << output;

    // The fog's edge through the map: cells under it draw quarter by quarter in their variants,
    // and the reference draws every variant alike, so the picture stays the same.
    PlotVisibilityMap fog;
    fog.Create(kMapWidth, kMapHeight);
    for (int32_t y = 0; y < kMapHeight; ++y)
        for (int32_t x = 0; x < kMapWidth; ++x)
            fog.SetVisibility(x < kMapWidth / 2 + y % 3 ? 2 : 0, MakeTerrainCellKey(x, y));
    context.RemoveRenderer(renderer);
    const std::vector<uint8_t> fogged = Draw(TopDown(bounds[0], bounds[1], bounds[2], bounds[3]), &fog);
    ASSERT_EQ(fogged.size(), pixels.size());
    size_t differing = 0;
    for (size_t i = 0; i < pixels.size(); ++i)
        differing += fogged[i] != pixels[i] ? 1 : 0;
    EXPECT_EQ(differing, 0u) << "of " << pixels.size() << " bytes";
}
// The depth passes draw the cells' depth alone into their 32-bit depth targets, each seen
// through its own view whatever the camera's: the shadow map through the view's light (the
// whole map, depth 0.25 at height 0), the ambient-occlusion occluder's depth through the
// occluder's view (the map in the target's left half, 0.75 at height 0). Over the map each holds
// the fixture's flat ground's depth (height 2, 0.01 nearer), off it the clear value; every draw
// ran the device's reference behaviour.
TEST_F(TerrainCellPictureTest, TheDepthPassesWriteTheCellsDepthThroughTheirOwnViews)
{
    float bounds[4];
    ASSERT_NO_FATAL_FAILURE(BuildFixtureMap(bounds));
    Graphics::DepthTargetDesc desc;
    desc.width = kWidth;
    desc.height = kHeight;
    desc.format = 40;
    const uint16_t shadowDepth = Graphics::Renderer::CreateDepthTarget(desc, 0);
    const uint16_t occluderDepth = Graphics::Renderer::CreateDepthTarget(desc, 0);
    ASSERT_TRUE(shadowDepth != 0 && occluderDepth != 0);
    RenderView view;
    view.viewProjection = TopDown(bounds[0], bounds[1], bounds[2], bounds[3]);
    view.viewId = 64;
    view.flags |= RenderView::kFlagShadows;
    view.lightDirection = ZhqVector3{0.0f, 0.0f, 1.0f};
    view.lightMatrix = view.viewProjection;
    view.lightMatrix.mRow3.z = 0.25f;
    ZhqMatrixRow occluder = TopDown(bounds[0], bounds[1], 2.0f * bounds[2] - bounds[0], bounds[3]);
    occluder.mRow3.z = 0.75f;
    uint8_t* block = Graphics::Renderer::MapBuffer(viewConstants);
    ASSERT_NE(block, nullptr);
    std::memcpy(block, &view.viewProjection, sizeof view.viewProjection);
    TerrainRenderSettings settings;
    settings.viewConstants = viewConstants;
    ASSERT_TRUE(context.AddRenderer(renderer, settings));

    D3D12Test::TakeDrawLog();
    const uint64_t withoutReference = D3D12Test::GetDrawsWithoutReferenceCount();
    clears->Submit(clears->ClearDS(shadowDepth, 1.0f, 0));
    clears->Submit(clears->ClearDS(occluderDepth, 1.0f, 0));
    renderer.CullAndBuildDrawList(0, view, 0);
    renderer.RenderShadows(view, nullptr, shadowDepth);
    renderer.RenderAODepth(view, nullptr, occluder, occluderDepth);
    Graphics::Renderer::SubmitFrame();
    Graphics::Renderer::IncFrame();
    D3D12Test::FlushQueues();
    // The depth targets in the order the passes drew into them: the shadow map's, the occluder's.
    std::vector<ID3D12Resource*> drawn;
    size_t draws = 0;
    for (const D3D12Test::DrawLogEntry& entry : D3D12Test::TakeDrawLog())
    {
        if (entry.kind != D3D12Test::DrawLogEntry::DrawIndexed)
            continue;
        ++draws;
        EXPECT_EQ(entry.targetCount, 0u) << "depth alone";
        if (entry.depth != nullptr && std::find(drawn.begin(), drawn.end(), entry.depth) == drawn.end())
            drawn.push_back(entry.depth);
    }
    EXPECT_GT(draws, 0u);
    EXPECT_EQ(D3D12Test::GetDrawsWithoutReferenceCount(), withoutReference);
    ASSERT_EQ(drawn.size(), 2u) << "a depth target per pass";
    std::array<std::vector<float>, 2> depths;
    for (size_t i = 0; i < 2; ++i)
    {
        depths[i].resize(size_t{kWidth} * kHeight);
        ASSERT_TRUE(D3D12Test::ReadResourceBytes(drawn[i], 0, depths[i].data(), depths[i].size() * sizeof(float)));
    }
    Graphics::Renderer::ReleaseDepthTarget(shadowDepth);
    Graphics::Renderer::ReleaseDepthTarget(occluderDepth);
    const auto depthAt = [&](size_t target, uint32_t column, uint32_t row) {
        return depths[target][size_t{row} * kWidth + column];
    };
    for (uint32_t row = kHeight / 4; row < 3 * kHeight / 4; row += 4)
    {
        SCOPED_TRACE("row " + std::to_string(row));
        for (uint32_t column = kWidth / 8; column < 7 * kWidth / 8; column += 4)
            EXPECT_NEAR(depthAt(0, column, row), 0.24f, 1e-4f) << "the light's view, column " << column;
        for (uint32_t column = kWidth / 16; column < 7 * kWidth / 16; column += 4)
            EXPECT_NEAR(depthAt(1, column, row), 0.74f, 1e-4f) << "the occluder's view, column " << column;
        for (uint32_t column = 9 * kWidth / 16; column < kWidth; column += 4)
            EXPECT_EQ(depthAt(1, column, row), 1.0f) << "off the map, column " << column;
    }
}

// The overlay pass lays the map's overlay into the screen-space overlay where the cells lie: an
// overlay red over the map's west half and blue over its east half, seen by a view
// half again as wide as the map shows red and blue over the two halves of the map and leaves
// the target's clear colour beside it.
TEST_F(TerrainCellPictureTest, TheOverlayPassLaysTheMapsOverlayWhereTheCellsLie)
{
    float bounds[4];
    ASSERT_NO_FATAL_FAILURE(BuildFixtureMap(bounds));
    const float width = bounds[2] - bounds[0], height = bounds[3] - bounds[1];
    // Four texels of each, so the filtered texels away from the middle and the edges are plain.
    std::vector<uint8_t> texels;
    for (int i = 0; i < 8; ++i)
    {
        const std::array<uint8_t, 4> texel =
            i < 4 ? std::array<uint8_t, 4>{255, 0, 0, 255} : std::array<uint8_t, 4>{0, 0, 255, 255};
        texels.insert(texels.end(), texel.begin(), texel.end());
    }
    Texture::ImageDesc image{};
    image.Init(texels.data(), Texture::kImage2D, 28, 8, 1, 1, 1);
    const uint16_t overlay = Graphics::Renderer::CreateTextureFromImage(image, "PrimaryOverlay");
    Graphics::RenderTextureDesc targetDesc;
    targetDesc.width = kWidth;
    targetDesc.height = kHeight;
    targetDesc.format = 29;
    const uint16_t target = Graphics::Renderer::CreateRenderTexture(targetDesc, "ScreenSpaceOverlay", 0);
    ASSERT_TRUE(overlay != 0 && target != 0);
    RenderView view;
    view.viewProjection = TopDown(bounds[0] - 0.25f * width, bounds[1], bounds[2] + 0.25f * width, bounds[3]);
    view.viewId = 64;
    TerrainRenderSettings settings;
    settings.viewConstants = viewConstants;
    ASSERT_TRUE(context.AddRenderer(renderer, settings));
    const float rows[2][4] = {{1.0f / width, 0.0f, -bounds[0] / width, 0.0f},
                              {0.0f, -1.0f / height, bounds[3] / height, 0.0f}};
    renderer.SetOverlaySource(overlay, rows);

    D3D12Test::TakeDrawLog();
    const uint64_t withoutReference = D3D12Test::GetDrawsWithoutReferenceCount();
    static constexpr float kClear[4] = {0.0f, 0.0f, 0.0f, 0.0f};
    clears->Submit(clears->ClearRT(target, kClear));
    renderer.CullAndBuildDrawList(0, view, 0);
    renderer.RenderOverlay(view, nullptr, target);
    Graphics::Renderer::SubmitFrame();
    Graphics::Renderer::IncFrame();
    D3D12Test::FlushQueues();
    ID3D12Resource* drawn = nullptr;
    for (const D3D12Test::DrawLogEntry& entry : D3D12Test::TakeDrawLog())
        if (entry.kind == D3D12Test::DrawLogEntry::DrawIndexed && entry.targetCount == 1)
            drawn = entry.targets[0];
    EXPECT_EQ(D3D12Test::GetDrawsWithoutReferenceCount(), withoutReference);
    ASSERT_NE(drawn, nullptr) << "the overlay pass drew nothing";
    std::vector<uint8_t> pixels(size_t{kWidth} * kHeight * 4);
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(drawn, 0, pixels.data(), pixels.size()));
    Graphics::Renderer::ReleaseTexture(overlay);
    Graphics::Renderer::ReleaseTexture(target);
    const auto pixelAt = [&](uint32_t column, uint32_t row) {
        const uint8_t* p = &pixels[(size_t{row} * kWidth + column) * 4];
        return std::array<int, 4>{p[0], p[1], p[2], p[3]};
    };
    for (uint32_t row = kHeight / 4; row < 3 * kHeight / 4; row += 4)
    {
        SCOPED_TRACE("row " + std::to_string(row));
        for (uint32_t column = 0; column < kWidth / 8; column += 2)
            EXPECT_EQ(pixelAt(column, row), (std::array<int, 4>{0, 0, 0, 0})) << "west of the map, column " << column;
        for (uint32_t column = kWidth / 4; column < 2 * kWidth / 5; column += 2)
            EXPECT_EQ(pixelAt(column, row), (std::array<int, 4>{255, 0, 0, 255})) << "the west half, column " << column;
        for (uint32_t column = 3 * kWidth / 5; column < 3 * kWidth / 4; column += 2)
            EXPECT_EQ(pixelAt(column, row), (std::array<int, 4>{0, 0, 255, 255})) << "the east half, column " << column;
        for (uint32_t column = 7 * kWidth / 8; column < kWidth; column += 2)
            EXPECT_EQ(pixelAt(column, row), (std::array<int, 4>{0, 0, 0, 0})) << "east of the map, column " << column;
    }
}

// A view across a seam of a wrapping map shows two map copies side by side: left of the seam
// the map's right edge, right of it the map's left edge, one map width on. Across the right
// edge the copies are the map and the one after it; across the left edge the one before it
// and the map. Both sides show the ground of their own plots, and no column near the sides or
// the seam is left at the clear colour.
TEST_F(TerrainCellPictureTest, AViewAcrossTheSeamShowsTheMapOnBothSides)
{
    TerrainFixtureMap fixture(kMapWidth, kMapHeight, 16, true);
    context.SetMapInfo(kMapWidth, kMapHeight, 1);
    ArtFixtures::AnyLogCapture log;
    ASSERT_TRUE(context.Build(fixture.parameters, materials, nullptr, 0));
    const auto land = std::to_array(TerrainRenderer::kLandColour);
    const auto water = std::to_array(TerrainRenderer::kWaterColour);
    // Plots one unit apart: the map repeats every kMapWidth units.
    const float wrapWidth = static_cast<float>(kMapWidth);
    struct Seam
    {
        const char* name;
        float x;
        int32_t firstCopy;
    };
    for (const Seam& seam : {Seam{"right edge", wrapWidth, 0}, Seam{"left edge", 0.0f, -1}})
    {
        SCOPED_TRACE(seam.name);
        const float x0 = seam.x - 3.0f, x1 = seam.x + 3.0f, y0 = 1.0f, y1 = 5.0f;
        RenderView view;
        view.viewProjection = TopDown(x0, y0, x1, y1);
        view.firstCopy = seam.firstCopy;
        view.lastCopy = seam.firstCopy + 1;
        view.wrapWidth = wrapWidth;
        context.RemoveRenderer(renderer);
        const std::vector<uint8_t> pixels = Draw(view);
        ASSERT_EQ(pixels.size(), size_t{kWidth} * kHeight * 4) << "the cell pass drew nothing";
        auto pixelAt = [&](float x, float y) {
            const uint32_t column = static_cast<uint32_t>((x - x0) / (x1 - x0) * kWidth);
            const uint32_t row = static_cast<uint32_t>((y1 - y) / (y1 - y0) * kHeight);
            const uint8_t* p = &pixels[(size_t{row} * kWidth + column) * 4];
            return std::array<uint8_t, 4>{p[0], p[1], p[2], p[3]};
        };
        for (const float x : {x0 + 0.1f, seam.x - 0.2f, seam.x + 0.2f, x1 - 0.1f})
            for (uint32_t row = 0; row < kHeight; ++row)
            {
                const float y = y1 - (static_cast<float>(row) + 0.5f) * (y1 - y0) / kHeight;
                const std::array<uint8_t, 4> seen = pixelAt(x, y);
                ASSERT_TRUE(seen == land || seen == water) << "x " << x << ", row " << row;
            }
        // Plot centres by the ground map's rule (origin 0.5, rows 0.75 apart, odd rows half a
        // plot on), the right-edge plots one map width back from the left-edge ones.
        const int32_t plots[][2] = {{9, 2}, {9, 3}, {10, 3}, {10, 5}, {0, 2}, {1, 2}, {1, 3}, {1, 4}, {1, 5}};
        for (const auto& [px, py] : plots)
        {
            const float shift = px < kMapWidth / 2 ? seam.x : seam.x - wrapWidth;
            const float x = 0.5f + static_cast<float>(px) + ((py & 1) ? 0.5f : 0.0f) + shift;
            const float y = 0.5f + 0.75f * static_cast<float>(py);
            const bool isWater = (px + 2 * py) % 5 == 0;
            EXPECT_EQ(pixelAt(x, y), isWater ? water : land) << "plot (" << px << ", " << py << ")";
        }
    }
}

// The terrain art's materials reach the cells' baked pages: with every material's base colour
// from the art's package, the baked cells show it; after the package's materials change and the
// art is read again (a hot reload: the material table is rebuilt and the context told), the next
// bakes give every cell the new colour, and none keeps the old one.
TEST_F(TerrainCellPictureTest, AReloadedTerrainArtsMaterialShowsInTheRebakedCells)
{
    constexpr uint32_t kOld = 0xFF3070C0u, kNew = 0xFFC06020u; // (192, 112, 48), (32, 96, 192)
    ArtFixtures::Fixture art;
    ArtFixtures::AddDefaultTerrainEntries(art.Blocks());
    ArtFixtures::SetDefaultTerrainBaseColours(art.Blocks(), kOld);
    TerrainMaterialSet set;
    set.SetBlockReader(&art);
    ASSERT_TRUE(art.Load(ArtFixtures::DefaultTerrainArt()));
    set.Configure(art.Set());
    set.BuildMaterialTable();
    materials.materialSet = &set;
    materials.records = set.GetGPUMaterials();
    materials.materialCount = set.GetMaterialCount();
    set.LoadElementData(0);
    // Four cells, all baked in one frame.
    TerrainFixtureMap small(4, 4, 16, false);
    small.parameters.maxBakesPerFrame = 8;
    context.SetMapInfo(4, 4, 0);
    buildLog.emplace();
    ASSERT_TRUE(context.Build(small.parameters, materials, nullptr, 0));
    set.FreeElementData();
    ASSERT_EQ(context.GetCellGrid().GetCellCount(), 4u);
    float bounds[4];
    context.GetWorldBounds(bounds);
    // The share of the map's pixels within a few steps of the colour.
    const auto share = [](const std::vector<uint8_t>& pixels, uint32_t rgba) {
        size_t near = 0;
        for (size_t i = 0; i + 4 <= pixels.size(); i += 4)
        {
            bool close = true;
            for (int c = 0; c < 3; ++c)
                close = close && std::abs(int(pixels[i + c]) - int(rgba >> (8 * c) & 0xFF)) <= 6;
            near += close ? 1 : 0;
        }
        return double(near) / double(pixels.size() / 4);
    };
    // Frames of a view over the whole map until no cell is left to bake.
    RenderView whole;
    whole.viewProjection = TopDown(bounds[0], bounds[1], bounds[2], bounds[3]);
    whole.firstCopy = whole.lastCopy = 0;
    whole.camera.mRow3 = {bounds[0], bounds[1], 40.0f, 1.0f};
    const auto bakeAndDraw = [&] {
        for (uint32_t frame = 0; frame < context.GetCellGrid().GetCellCount(); ++frame)
        {
            context.Update(0, whole);
            Graphics::Renderer::SubmitFrame();
            Graphics::Renderer::IncFrame();
            if (context.GetLastBakes().empty())
                break;
        }
        context.RemoveRenderer(renderer);
        return Draw(TopDown(bounds[0], bounds[1], bounds[2], bounds[3]));
    };
    const std::vector<uint8_t> before = bakeAndDraw();
    ASSERT_EQ(before.size(), size_t{kWidth} * kHeight * 4) << "the cell pass drew nothing";
    EXPECT_GT(share(before, kOld), 0.9);
    EXPECT_EQ(share(before, kNew), 0.0);

    ArtFixtures::SetDefaultTerrainBaseColours(art.Blocks(), kNew);
    ASSERT_TRUE(art.Load(ArtFixtures::DefaultTerrainArt()));
    set.Configure(art.Set());
    context.OnArtDefsChanged(0);
    const std::vector<uint8_t> after = bakeAndDraw();
    EXPECT_GT(share(after, kNew), 0.9);
    EXPECT_EQ(share(after, kOld), 0.0);
    context.Release(0);
    set.ReleaseMaterialTable();
}

// A frame under the fog: the fog's mask pass over the map's plots, never seen in the west,
// seen before in the middle and visible in the east, then the cell pass. The never-seen plots
// show the look's parchment and none of the lit ground, the seen ones the ground under the
// look's hatches, the visible ones the lit ground exactly as without the fog.
TEST_F(TerrainCellPictureTest, TheFogsMaskLaysParchmentAndHatchesOverTheGround)
{
    float bounds[4];
    ASSERT_NO_FATAL_FAILURE(BuildFixtureMap(bounds));
    const ZhqMatrixRow viewProjection = TopDown(bounds[0], bounds[1], bounds[2], bounds[3]);
    const std::vector<uint8_t> clear = Draw(viewProjection);
    ASSERT_EQ(clear.size(), size_t{kWidth} * kHeight * 4);

    // The plots as the ground map lays them: centres at (0.5 + x + (y odd ? 0.5 : 0), 0.5 + 0.75 y).
    WorldGrid grid;
    grid.columns = kMapWidth;
    grid.rows = kMapHeight;
    grid.hexToWorld = ZhqMatrixRow::Identity();
    grid.hexToWorld.mRow0 = {1.0f, 0.0f, 0.0f, 0.0f};
    grid.hexToWorld.mRow1 = {0.5f, 0.75f, 0.0f, 0.0f};
    grid.hexToWorld.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
    grid.hexToWorld.mRow3 = {0.5f, 0.5f, 0.0f, 1.0f};
    grid.worldToHex = ZhqMatrixRow::Identity();
    grid.worldToHex.mRow0 = {1.0f, 0.0f, -1.0f, 0.0f};
    grid.worldToHex.mRow1 = {-2.0f / 3, 4.0f / 3, -2.0f / 3, 0.0f};
    grid.worldToHex.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
    grid.worldToHex.mRow3 = {-1.0f / 6, -2.0f / 3, 5.0f / 6, 1.0f};
    grid.boundsMin = {bounds[0], bounds[1], 0.0f};
    grid.boundsMax = {bounds[2], bounds[3], 0.0f};
    PlotVisibilityMap plots;
    plots.Create(kMapWidth, kMapHeight);
    for (int32_t y = 0; y < kMapHeight; ++y)
        for (int32_t x = 0; x < kMapWidth; ++x)
            plots.SetVisibility(x < 4 ? 0 : x < 8 ? 1 : 2, MakeTerrainCellKey(x, y));

    // The look: a plain parchment, hatch strokes every half unit, dark hatch strokes.
    FOWSystem look;
    ASSERT_TRUE(FOWSystem_Load(look));
    static constexpr uint8_t kParchment[4] = {220, 200, 150, 255};
    std::vector<uint8_t> parchmentTexels;
    for (int i = 0; i < 16; ++i)
        parchmentTexels.insert(parchmentTexels.end(), kParchment, kParchment + 4);
    Texture::ImageDesc image{};
    image.Init(parchmentTexels.data(), Texture::kImage2D, 28, 4, 4, 1, 1);
    look.fullFogParchment = Graphics::Renderer::CreateTextureFromImage(image, "Parchment");
    uint8_t stripes[4] = {255, 0, 0, 0};
    image.Init(stripes, Texture::kImage2D, 61, 4, 1, 1, 1);
    Graphics::Renderer::ReleaseTexture(look.terrainHatches);
    look.terrainHatches = Graphics::Renderer::CreateTextureFromImage(image, "Hatches");
    ASSERT_TRUE(look.fullFogParchment != 0 && look.terrainHatches != 0);
    const float hatchColour[4] = {0.1f, 0.05f, 0.0f, 1.0f}, hatchUV[4] = {2.0f, 0.0f, 0.0f, 2.0f},
                parchmentUV[4] = {1.0f, 0.0f, 0.0f, 1.0f};

    Graphics::RenderTextureDesc maskDesc;
    maskDesc.width = maskDesc.height = 64;
    const uint16_t mask = Graphics::Renderer::CreateRenderTexture(maskDesc, "FOWMask", 0);
    maskDesc.format = 49;
    const uint16_t heightMask = Graphics::Renderer::CreateRenderTexture(maskDesc, "TerrainHeightMask", 0);
    ASSERT_TRUE(mask != 0 && heightMask != 0);
    FOWContext fog(look);
    ASSERT_TRUE(fog.Load());
    // A frame recorded before the map is created only clears the fog's targets.
    fog.Render(WorldViewFogRenderRecord{});
    WorldViewFogCreateRecord record;
    record.map = &plots;
    record.grid = &grid;
    record.hexWidth = 1.0f;
    record.fogMask = mask;
    record.terrainHeightMask = heightMask;
    ASSERT_TRUE(fog.Create(record));
    fog.SubmitMask();
    fog.SubmitDecorations();
    WorldViewFogFrame frame;
    frame.flags = 0x8u;
    frame.visibleMin[0] = bounds[0], frame.visibleMin[1] = bounds[1];
    frame.visibleMax[0] = bounds[2], frame.visibleMax[1] = bounds[3];
    fog.Update(frame);
    WorldViewFogRenderRecord maskView;
    std::copy(frame.visibleMin, frame.visibleMin + 2, maskView.visibleMin);
    std::copy(frame.visibleMax, frame.visibleMax + 2, maskView.visibleMax);
    maskView.maskProjection = TopDown(bounds[0], bounds[1], bounds[2], bounds[3]);

    RenderView view;
    view.viewProjection = viewProjection;
    context.RemoveRenderer(renderer);
    const std::vector<uint8_t> fogged = Draw(view, &plots, [&] {
        uint8_t* block = Graphics::Renderer::MapBuffer(viewConstants);
        ASSERT_NE(block, nullptr);
        std::memcpy(block, &viewProjection, sizeof viewProjection);
        const float rows[4][4] = {
            {bounds[0], bounds[1], 1.0f / (bounds[2] - bounds[0]), 1.0f / (bounds[3] - bounds[1])},
            {hatchColour[0], hatchColour[1], hatchColour[2], hatchColour[3]},
            {hatchUV[0], hatchUV[1], hatchUV[2], hatchUV[3]},
            {parchmentUV[0], parchmentUV[1], parchmentUV[2], parchmentUV[3]}};
        std::memcpy(block + kFogRowsAt, rows, sizeof rows);
        fog.Render(maskView);
        fog.SubmitMask();
        fog.SubmitDecorations();
        uint16_t parchment = 0, hatches = 0;
        fog.GetLookTextures(parchment, hatches);
        renderer.SetFogTextures(mask, parchment, hatches);
    });
    ASSERT_EQ(fogged.size(), clear.size()) << "the fogged cell pass drew nothing";
    // "Renderer.log" names the passes of the game's first frame, not the clears before the map.
    std::vector<std::string> firstFrames;
    for (const std::string& line : buildLog->Lines())
        if (line.find("Fog of war: the game's first frame recorded") != std::string::npos)
            firstFrames.push_back(line);
    ASSERT_EQ(firstFrames.size(), 1u);
    EXPECT_NE(firstFrames[0].find("\"FOWMask\""), std::string::npos) << firstFrames[0];
    fog.Release();
    FOWSystem_Shutdown(look);
    Graphics::Renderer::ReleaseTexture(look.fullFogParchment);
    Graphics::Renderer::ReleaseTexture(mask);
    Graphics::Renderer::ReleaseTexture(heightMask);

    // The pixels of a plot's inner part (within a fifth of a unit of its centre).
    const auto plotPixels = [&](const std::vector<uint8_t>& pixels, int32_t px, int32_t py) {
        std::vector<std::array<int, 3>> out;
        const float cx = 0.5f + static_cast<float>(px) + ((py & 1) ? 0.5f : 0.0f), cy = 0.5f + 0.75f * py;
        for (uint32_t row = 0; row < kHeight; ++row)
            for (uint32_t column = 0; column < kWidth; ++column)
            {
                const float x = bounds[0] + (column + 0.5f) * (bounds[2] - bounds[0]) / kWidth;
                const float y = bounds[3] - (row + 0.5f) * (bounds[3] - bounds[1]) / kHeight;
                if (std::abs(x - cx) > 0.2f || std::abs(y - cy) > 0.2f)
                    continue;
                const uint8_t* p = &pixels[(size_t{row} * kWidth + column) * 4];
                out.push_back({p[0], p[1], p[2]});
            }
        return out;
    };
    for (int32_t py = 1; py < kMapHeight - 1; ++py)
    {
        SCOPED_TRACE("row " + std::to_string(py));
        for (int32_t px : {1, 2})
            for (const auto& p : plotPixels(fogged, px, py))
                for (int c = 0; c < 3; ++c)
                    EXPECT_NEAR(p[c], kParchment[c], 3) << "never seen: parchment, plot " << px;
        for (int32_t px : {5, 6})
        {
            const auto lit = plotPixels(clear, px, py), seen = plotPixels(fogged, px, py);
            ASSERT_EQ(lit.size(), seen.size());
            int dark = 0, asLit = 0;
            for (size_t i = 0; i < lit.size(); ++i)
            {
                EXPECT_GT(std::abs(seen[i][0] - int(kParchment[0])) + std::abs(seen[i][1] - int(kParchment[1])), 40)
                    << "seen before: no parchment, plot " << px;
                for (int c = 0; c < 3; ++c)
                    EXPECT_LE(seen[i][c], lit[i][c] + 1) << "hatches only darken, plot " << px;
                dark += seen[i][1] < lit[i][1] / 2 ? 1 : 0;
                asLit += std::abs(seen[i][1] - lit[i][1]) <= 24 ? 1 : 0;
            }
            EXPECT_GT(dark, 0) << "strokes over the ground, plot " << px;
            EXPECT_GT(asLit, 0) << "the ground between the strokes, plot " << px;
        }
        for (int32_t px : {10})
            EXPECT_EQ(plotPixels(fogged, px, py), plotPixels(clear, px, py)) << "visible: the lit ground, plot " << px;
    }
}

// The effects' particles drawn after the cells into the same targets, through their camera
// view's pipeline (tested against the depth, not writing it): of two emitters the same distance
// from the flat ground, the one under it is hidden by the ground between it and the camera,
// the one above it shows its particles over the ground.
constexpr uint64_t kParticleKey = 5;
std::vector<Graphics::VFXDefinitionBlob> g_ParticleBlobs;
std::vector<Graphics::VFXDefinitionBlob> ParticleDefinitions(void*)
{
    return g_ParticleBlobs;
}

TEST_F(TerrainCellPictureTest, TheGroundBetweenTheCameraAndAnEmitterHidesItsParticlesAnEmitterAboveItShows)
{
    float bounds[4];
    ASSERT_NO_FATAL_FAILURE(BuildFixtureMap(bounds));
    // Straight down from 100 units above the map's middle, as TopDown projects it.
    const float cx = 0.5f * (bounds[0] + bounds[2]), cy = 0.5f * (bounds[1] + bounds[3]);
    RenderView view;
    ZhqMatrixRow::Translation(view.camera, cx, cy, 100.0f);
    ZhqMatrixRow::Translation(view.view, -cx, -cy, -100.0f);
    ZhqMatrixRow scale = ZhqMatrixRow::Identity();
    scale.mRow0.x = 2.0f / (bounds[2] - bounds[0]);
    scale.mRow1.y = 2.0f / (bounds[3] - bounds[1]);
    scale.mRow2.z = -0.005f;
    view.viewProjection = ZhqMatrixRow::Multiply(view.view, scale);
    view.lightMatrix = view.overlayViewProjection = view.viewProjection;
    view.target.width = kWidth;
    view.target.height = kHeight;
    view.frameTime = 0.05f;
    view.lightDirection = ZhqVector3{0.0f, 0.0f, 1.0f};

    ASSERT_TRUE(Graphics::ShaderRegistry::InitVertexFormats());
    Graphics::RegisterVertexFormatStride(Particle::kParticleVertexFormat, sizeof(Particle::ParticleVertex));
    // The particle system reads the blob in place while it runs.
    BlobFixture::Blob blob = BlobFixture::Write(
        R"({"chunks": [{"type": 0, "name": "E", "emitter": {"burst": 8, "renderType": 1, "extents": [1, 1, 0, 0],)"
        R"( "colour": [1, 1, 1, 1], "parameter0": [1, 0.5, 0.25, 1], "parameter1": [1, 0.5, 0.25, 1],)"
        R"( "parameter2": [1, 0.5, 0.25, 1], "parameter3": [1, 0.5, 0.25, 1], "floats": {"108": 100}}}]})");
    ASSERT_TRUE(Particle::PrepareDefinitionBlob(blob.Data(), blob.Size(), kParticleKey));
    g_ParticleBlobs = {{"Effect", blob.Data(), blob.Size(), kParticleKey, nullptr}};
    Particle::ParticleSystem particles;
    Graphics::ParticleSystemEffects start{particles};
    Graphics::VisualEffectSystem effects;
    Graphics::VFXRender render{effects};
    start.SetStartSource(nullptr, &ParticleDefinitions);
    start.SetRender(&render);
    start.SetViewConstants(viewConstants);
    effects.SetParticles(&start);
    render.SetParticleSystem(&particles);
    effects.Configure(Graphics::VFXSettingsForDetailLevel(0));
    ASSERT_TRUE(render.ParticlesReady());
    // The two emitters a third of the way in from each side, 5 units under and over the ground.
    const float left = bounds[0] + (bounds[2] - bounds[0]) / 3, right = bounds[2] - (bounds[2] - bounds[0]) / 3;
    for (const auto& [x, z] : {std::pair{left, -5.0f}, std::pair{right, 5.0f}})
    {
        Particle::ParticleEffectParams params;
        params.assetKey = kParticleKey;
        params.matrix[12] = x;
        params.matrix[13] = cy;
        params.matrix[14] = z;
        int32_t index = -1;
        particles.CreateEffect(params, index);
        ASSERT_GE(index, 0);
    }
    Graphics::VFXViewSetup setup;
    Graphics::BuildViewSetup(view, setup);
    const uint64_t undrawn = D3D12Test::GetUndrawnReferenceCount();
    uint32_t submitted = 0;
    const std::vector<uint8_t> pixels = Draw(view, nullptr, {}, [&] {
        for (int frame = 0; frame < 3; ++frame)
            render.SetupRender(0, setup, Graphics::VFXTextureRecord{}, Graphics::VFXTextureRecord{}, 0, 0);
        const uint16_t handles[2] = {colour, depth};
        submitted = render.SubmitParticles(0, 0, handles, 1, -1, nullptr, 0);
    });
    effects.Release();
    effects.SetParticles(nullptr);
    g_ParticleBlobs.clear();
    ASSERT_EQ(pixels.size(), size_t{kWidth} * kHeight * 4) << "the cell pass drew nothing";
    EXPECT_GT(submitted, 0u) << "the particles' sets";
    EXPECT_EQ(D3D12Test::GetUndrawnReferenceCount(), undrawn);
    auto pixelAt = [&](float x, float y) {
        const auto column = static_cast<uint32_t>((x - bounds[0]) / (bounds[2] - bounds[0]) * kWidth);
        const auto row = static_cast<uint32_t>((bounds[3] - y) / (bounds[3] - bounds[1]) * kHeight);
        const uint8_t* p = &pixels[(size_t{row} * kWidth + column) * 4];
        return std::array<int, 3>{p[0], p[1], p[2]};
    };
    const auto isParticle = [](const std::array<int, 3>& p) {
        return std::abs(p[0] - 0xFF) <= 2 && std::abs(p[1] - 0x80) <= 2 && std::abs(p[2] - 0x40) <= 2;
    };
    const std::array<int, 3> under = pixelAt(left, cy), over = pixelAt(right, cy);
    EXPECT_FALSE(isParticle(under)) << "under the ground: " << under[0] << " " << under[1] << " " << under[2];
    EXPECT_TRUE(isParticle(over)) << "over the ground: " << over[0] << " " << over[1] << " " << over[2];
    EXPECT_FALSE(isParticle(pixelAt(cx, cy))) << "the ground between the emitters";
}
} // namespace TerrainCellPictureTests
