// The strategic view's flat fog: parchment hexagons over never-seen plots only, squeezed onto
// the map, then the decorations (whatever the visibility) and the compass lines.
#include "Graphics/WorldView/StrategicView/Draw/FOWStratContext.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/Tests/RecordedFrame.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewRenderContext.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
std::vector<std::string> SetNames(const Graphics::CommandStream* stream)
{
    std::vector<std::string> names;
    for (uint32_t i = 0; stream && i < stream->GetSetCount(); ++i)
        names.push_back(stream->GetSets()[i].name ? stream->GetSets()[i].name : "?");
    return names;
}

class FOWStratContextTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        ASSERT_TRUE(FOWSystem_Load(m_Look));
        WorldGrid::Init(m_Grid, {12, 8}, false, 64);
        m_Map.Init(m_Grid);
        m_Geometry.hexToWorld = m_Grid.hexToWorld;
        m_Geometry.worldToHex = m_Grid.worldToHex;
        m_Geometry.rect[0] = m_Grid.boundsMin.x;
        m_Geometry.rect[1] = m_Grid.boundsMin.y;
        m_Geometry.rect[2] = m_Grid.boundsMax.x;
        m_Geometry.rect[3] = m_Grid.boundsMax.y;
        m_Geometry.width = 12;
        m_Geometry.height = 8;
        m_Geometry.hexWidth = 64.0f;
        // One decoration kind, a compass rose, so lines are built too.
        m_Look.fullFogDecorations.resize(1);
        FOWSpriteEntry& rose = m_Look.fullFogDecorations[0];
        rose.width = rose.height = rose.radius = 20.0f;
        rose.weight = 0.05f;
        rose.textureNameHash = Platform::HashString("FOW_Deco_Compass");
        m_Look.compassLineSeparation = 90.0f;
        m_Look.compassLineWidth = 4.0f;
    }
    void TearDown() override
    {
        Graphics::EndCommandFrame();
        m_Context.Destroy();
        m_Fog.Shutdown();
        FOWSystem_Shutdown(m_Look);
        WorldViewRendererTest::TearDown();
    }
    void Start()
    {
        ASSERT_TRUE(m_Fog.Load(m_Look));
        ASSERT_TRUE(m_Context.Create(0)); // its geometry pool needs the fog's vertex format
        ASSERT_TRUE(m_Fog.Create(&m_Map, m_Geometry));
    }
    FOWStratView View(uint32_t copies)
    {
        FOWStratView view;
        view.colourTarget = 2;
        view.copyCount = copies;
        view.copyOffsets = m_Offsets;
        view.copyViewConstants = m_Context.m_ahCopyConstants[StrategicView::kCopyView];
        std::copy(std::begin(m_Geometry.rect), std::end(m_Geometry.rect), view.view);
        return view;
    }
    FOWSystem m_Look;
    WorldGrid m_Grid;
    PlotVisibilityMap m_Map;
    FOWStratGeometry m_Geometry;
    FOWStratContext m_Fog;
    StrategicView::StrategicViewRenderContext m_Context;
    float m_Offsets[2][2] = {{0.0f, 0.0f}, {768.0f, 0.0f}};
};
} // namespace

TEST_F(FOWStratContextTest, OnlyNeverSeenPlotsGetParchmentAndTheSetsComeInOrder)
{
    m_Map.SetAll(0);
    Start();
    EXPECT_EQ(m_Fog.GetSpriteSeed(), m_Map.GetWaterHash());
    ASSERT_GT(m_Fog.GetCompassLines().GetQuadCount(), 0u);
    m_Map.GetStates()[5] = 1;  // revealed
    m_Map.GetStates()[20] = 2; // visible
    EXPECT_EQ(m_Fog.Render(View(2), m_Context), 12u * 8u - 2u);
    const std::vector<std::string> names = SetNames(m_Context.m_pStreamSmall);
    const std::vector<std::string> expected = {"ClearRT",
                                               "FOWBackground",
                                               "FOWBackground",
                                               "FOWSprites StratView",
                                               "FOWCompassLines StratView",
                                               "FOWCompassLines StratView"};
    EXPECT_EQ(names, expected);
}

TEST_F(FOWStratContextTest, ARevealedMapDrawsNoParchmentButClearsAndDrawsTheDecorations)
{
    m_Map.SetAll(1);
    Start();
    ASSERT_FALSE(m_Fog.GetSprites().GetInstances().empty());
    EXPECT_EQ(m_Fog.Render(View(1), m_Context), 0u);
    const std::vector<std::string> names = SetNames(m_Context.m_pStreamSmall);
    ASSERT_GE(names.size(), 2u);
    EXPECT_EQ(names[0], "ClearRT");
    EXPECT_NE(std::find(names.begin(), names.end(), "FOWSprites StratView"), names.end());
    // Without a visibility grid every decoration in view is drawn, revealed land or not.
    const auto selected = m_Fog.GetSprites().Select(m_Geometry.rect, m_Offsets, 1, nullptr);
    EXPECT_EQ(selected.size(), m_Fog.GetSprites().GetInstances().size());

    // Rebuild places the same sprites again (same seed).
    const size_t before = m_Fog.GetSprites().GetInstances().size();
    m_Fog.Rebuild();
    EXPECT_EQ(m_Fog.GetSprites().GetInstances().size(), before);
}

TEST_F(FOWStratContextTest, EdgeHexesAreSqueezedOntoTheMap)
{
    // A rectangle one hex inside the grid's bounds, so the edge hexes reach past it.
    for (int i = 0; i < 2; ++i)
    {
        m_Geometry.rect[i] += 64.0f;
        m_Geometry.rect[i + 2] -= 64.0f;
    }
    const float* rect = m_Geometry.rect;
    struct Case
    {
        int32_t x, y;
        bool wraps;
        bool xInside; // every corner's x inside the rectangle
    } cases[] = {{0, 3, false, true},  {11, 4, false, true}, {0, 3, true, false},
                 {11, 4, true, false}, {5, 0, true, true},   {5, 7, true, true}};
    for (const Case& c : cases)
    {
        FOWBackgroundVertex v[6];
        FOWStrat_BackgroundHex(m_Geometry, c.x, c.y, c.wraps, v);
        bool inside = true;
        for (const FOWBackgroundVertex& vertex : v)
        {
            inside = inside && vertex.x >= rect[0] && vertex.x <= rect[2];
            EXPECT_GE(vertex.y, rect[1]) << c.x << "," << c.y;
            EXPECT_LE(vertex.y, rect[3]) << c.x << "," << c.y;
        }
        EXPECT_EQ(inside, c.xInside) << c.x << "," << c.y << " wraps " << c.wraps;
    }
}

TEST_F(FOWStratContextTest, RebuildAndRenderBeforeCreateDoNothing)
{
    ASSERT_TRUE(m_Fog.Load(m_Look));
    ASSERT_TRUE(m_Context.Create(0));
    m_Fog.Rebuild();
    EXPECT_EQ(m_Fog.Render(View(1), m_Context), 0u);
    EXPECT_TRUE(SetNames(m_Context.m_pStreamSmall).empty());
    EXPECT_FALSE(m_Fog.Create(nullptr, m_Geometry));
}

// The compass lines, as the device will draw them: four per rose (90 degrees apart), each a band
// of the line's width from the rose's rim to the map's edge in its direction.
TEST_F(FOWStratContextTest, TheCompassLinesRunFromEachRosesRimToTheMapsEdge)
{
    m_Map.SetAll(0);
    Start();
    const auto& positions = m_Fog.GetSprites().GetCompassPositions();
    const auto& extents = m_Fog.GetSprites().GetCompassExtents();
    ASSERT_FALSE(positions.empty());
    ASSERT_EQ(extents.size(), positions.size());
    // Static buffers read back once the frame's uploads ran.
    Graphics::Renderer::IncFrame();
    const std::vector<uint8_t> bytes =
        Graphics::Renderer::ReadVertexBufferData(m_Fog.GetCompassLines().GetVertexBuffer());
    const size_t roses = std::min<size_t>(positions.size(), 256 / 4);
    ASSERT_EQ(bytes.size(), roses * 4 * 4 * 5 * sizeof(float));
    std::vector<float> v(bytes.size() / sizeof(float));
    std::memcpy(v.data(), bytes.data(), bytes.size());
    const float x0 = m_Geometry.rect[0], y0 = m_Geometry.rect[1], x1 = m_Geometry.rect[2], y1 = m_Geometry.rect[3];
    const float hw = m_Look.compassLineWidth / 2;
    for (size_t i = 0; i < roses; ++i)
    {
        const float px = positions[i][0], py = positions[i][1], radius = extents[i][0];
        // East, north, west, south: the direction and the distance to the edge it meets.
        const struct
        {
            float dx, dy, reach;
        } rays[4] = {{1, 0, x1 - px}, {0, 1, y1 - py}, {-1, 0, px - x0}, {0, -1, py - y0}};
        for (size_t j = 0; j < 4; ++j)
        {
            const auto& ray = rays[j];
            const float sx = px + ray.dx * radius, sy = py + ray.dy * radius;
            const float ex = px + ray.dx * ray.reach, ey = py + ray.dy * ray.reach;
            const float nx = -ray.dy * hw, ny = ray.dx * hw; // half the width, to the line's left
            const float expected[4][2] = {
                {sx - nx, sy - ny}, {sx + nx, sy + ny}, {ex + nx, ey + ny}, {ex - nx, ey - ny}};
            for (size_t c = 0; c < 4; ++c)
            {
                const float* vertex = &v[((i * 4 + j) * 4 + c) * 5];
                EXPECT_NEAR(vertex[0], expected[c][0], 0.01f) << "rose " << i << " line " << j << " corner " << c;
                EXPECT_NEAR(vertex[1], expected[c][1], 0.01f) << "rose " << i << " line " << j << " corner " << c;
            }
        }
    }
}

// Each map copy draws every decoration at its place plus the copy's offset, into the fog's own
// vertex buffer when the view names none.
TEST_F(FOWStratContextTest, EveryMapCopyDrawsEachDecorationAtItsOffset)
{
    m_Map.SetAll(0);
    Start();
    const std::vector<FOWSpriteInstance>& instances = m_Fog.GetSprites().GetInstances();
    ASSERT_FALSE(instances.empty());
    ASSERT_LE(2 * instances.size(), kFOWMaxDrawnSprites);
    FOWStratView view = View(2);
    view.view[2] += m_Offsets[1][0]; // the view spans both copies
    m_Fog.Render(view, m_Context);
    ASSERT_NE(m_Fog.GetSpriteVertexBuffer(), 0u);
    const std::vector<uint8_t> bytes = Graphics::Renderer::ReadVertexBufferData(m_Fog.GetSpriteVertexBuffer());
    ASSERT_GE(bytes.size(), 2 * instances.size() * 4 * 5 * sizeof(float));
    std::vector<float> v(2 * instances.size() * 4 * 5);
    std::memcpy(v.data(), bytes.data(), v.size() * sizeof(float));
    // The middle of each written quad.
    std::vector<std::pair<float, float>> centres;
    for (size_t q = 0; q < 2 * instances.size(); ++q)
    {
        float x = 0, y = 0;
        for (size_t c = 0; c < 4; ++c)
        {
            x += v[(q * 4 + c) * 5] / 4;
            y += v[(q * 4 + c) * 5 + 1] / 4;
        }
        centres.emplace_back(x, y);
    }
    for (const FOWSpriteInstance& s : instances)
        for (uint32_t copy = 0; copy < 2; ++copy)
        {
            const float x = s.x + m_Offsets[copy][0], y = s.y + m_Offsets[copy][1];
            const bool drawn = std::any_of(centres.begin(), centres.end(), [&](const auto& centre) {
                return std::fabs(centre.first - x) < 0.01f && std::fabs(centre.second - y) < 0.01f;
            });
            EXPECT_TRUE(drawn) << "the decoration at (" << s.x << ", " << s.y << ") in copy " << copy;
        }
}

// The decorations and compass lines draw with their program's instance over the view block of
// their map copy, which the device's path places their corners by (a plain handle set holds no
// view block, and the device drew nothing of them).
TEST_F(FOWStratContextTest, DecorationsAndCompassLinesDrawOverTheirCopysViewBlock)
{
    m_Map.SetAll(0);
    Start();
    ASSERT_GT(m_Fog.GetCompassLines().GetQuadCount(), 0u);
    m_Fog.Render(View(2), m_Context);
    FOWStratContext::Submit(m_Context);
    const uint16_t* copyViews = m_Context.m_ahCopyConstants[StrategicView::kCopyView];
    uint32_t sprites = 0, lines = 0, lineSet = 0;
    for (const auto& set : GraphicsTest::RecordedFrame::Read().sets)
    {
        const bool decoration = set.name == "FOWSprites StratView";
        if (!decoration && set.name != "FOWCompassLines StratView")
            continue;
        // The sprites' one set takes the first copy's block; the lines' sets one copy each.
        const uint16_t copyView = copyViews[decoration ? 0 : lineSet++];
        for (const auto& range : set.ranges)
            for (const auto& draw : range.draws)
            {
                uint32_t package = 0, count = 0;
                uint16_t held[4] = {};
                ASSERT_TRUE(
                    Graphics::Renderer::GetShaderPackageInstanceInfo(draw.record.shaderSet, package, held, count))
                    << set.name << " draws with a plain handle set";
                EXPECT_EQ(package, 11u) << set.name;
                EXPECT_EQ((std::vector<uint16_t>(held, held + count)), (std::vector<uint16_t>{copyView, copyView}))
                    << set.name;
                ++(decoration ? sprites : lines);
            }
    }
    EXPECT_GT(sprites, 0u);
    EXPECT_EQ(lines, 2 * m_Fog.GetCompassLines().GetQuadCount());
}
