#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/TerrainRenderer.h"

#include "ArtFixtures.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "TerrainFixtureMap.h"

#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Scene/PlotVisibilityMap.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/SubmissionList.h"
#include "Graphics/Tests/RecordedFrame.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <set>
#include <string>
#include <vector>

namespace
{
// An orthographic volume over the world box [x0, x1] x [y0, y1], every height inside.
ZhqMatrixRow OrthoOver(float x0, float y0, float x1, float y1)
{
    ZhqMatrixRow m = ZhqMatrixRow::Identity();
    m.mRow0 = {2.0f / (x1 - x0), 0.0f, 0.0f, 0.0f};
    m.mRow1 = {0.0f, 2.0f / (y1 - y0), 0.0f, 0.0f};
    m.mRow2 = {0.0f, 0.0f, 0.0f, 0.0f};
    m.mRow3 = {-(x0 + x1) / (x1 - x0), -(y0 + y1) / (y1 - y0), 0.5f, 1.0f};
    return m;
}

struct CellDraw
{
    int32_t x, y;
    uint32_t pass, mask, method;
};

std::vector<CellDraw> DrawsOf(const TerrainRenderer& renderer)
{
    std::vector<CellDraw> draws;
    const Graphics::CommandStreamNode* list = renderer.GetDrawList();
    for (uint32_t i = 0; i < list->GetDrawCount(); ++i)
    {
        const Graphics::DrawRecord& draw = list->GetDraws()[i];
        CellDraw out = {-1, -1, draw.maskA, draw.maskB, draw.method};
        if (draw.constants != nullptr)
        {
            std::memcpy(&out.x, draw.constants, 4);
            std::memcpy(&out.y, draw.constants + 4, 4);
        }
        draws.push_back(out);
    }
    return draws;
}

class TerrainRendererTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        TerrainFixtureMap fixture(24, 16);
        context.SetMapInfo(24, 16, 1);
        ArtFixtures::AnyLogCapture log;
        ASSERT_TRUE(context.Build(fixture.parameters, materials, nullptr, 0));
        cellCount = context.GetCellGrid().GetCellCount();
        fog.Create(24, 16);
        fog.SetAll(2);
        settings.fog = &fog;
        settings.mainColor = 1;
        view.viewProjection = OrthoOver(-1.0f, -1.0f, 25.0f, 15.0f);
    }
    void TearDown() override
    {
        context.RemoveRenderer(renderer);
        context.Release(0);
        WorldViewRendererTest::TearDown();
    }
    // One frame: cull, then the four passes with one view-constant buffer per map copy.
    GraphicsTest::RecordedFrame Frame()
    {
        Graphics::SubmissionList::EndFrame();
        context.RemoveRenderer(renderer);
        EXPECT_TRUE(context.AddRenderer(renderer, settings));
        renderer.ToggleFlags(toggles);
        renderer.SetDebugView(debugView);
        renderer.CullAndBuildDrawList(0, view, 0);
        const uint16_t constants[4] = {11, 12, 13, 14};
        const uint16_t resources[4] = {21, 22, 23, 24};
        renderer.RenderAODepth(view, constants, view.viewProjection);
        renderer.RenderShadows(view, constants);
        renderer.RenderOverlay(view, constants, 5);
        renderer.RenderCells(view, constants, resources);
        GraphicsTest::RecordedFrame frame = GraphicsTest::RecordedFrame::Read();
        std::vector<GraphicsTest::RecordedSet> own;
        for (GraphicsTest::RecordedSet& set : frame.sets)
            if (set.stream == renderer.GetStream())
                own.push_back(std::move(set));
        frame.sets = std::move(own);
        return frame;
    }

    TerrainContext context;
    TerrainBuildMaterials materials;
    TerrainRenderer renderer;
    TerrainRenderSettings settings;
    PlotVisibilityMap fog;
    RenderView view;
    uint8_t toggles = 0;
    int32_t debugView = 0;
    uint32_t cellCount = 0;
};

TEST_F(TerrainRendererTest, EachPassRecordsOneSetPerMapCopyWithItsEntries)
{
    // Two copies of a map of no width: both see every cell.
    view.lastCopy = 1;
    const GraphicsTest::RecordedFrame frame = Frame();
    // The depth and overlay passes see the cells through view blocks of their own: one set for
    // both copies.
    const char* names[] = {"Terrain AO Depth Pass", "Terrain Shadow Pass", "Terrain Overlay Render",
                           "Terrain Cell Render", "Terrain Cell Render"};
    ASSERT_EQ(frame.sets.size(), std::size(names));
    for (size_t i = 0; i < std::size(names); ++i)
    {
        SCOPED_TRACE(names[i]);
        const GraphicsTest::RecordedSet& set = frame.sets[i];
        EXPECT_EQ(set.name, names[i]);
        const uint16_t copy = static_cast<uint16_t>(i < 3 ? 0 : i - 3);
        // The shader set, the copy's view constants and, for the cells, its resources.
        ASSERT_GE(set.bindings.size(), 2u);
        EXPECT_EQ(set.bindings[1], std::make_pair(uint16_t{1}, static_cast<uint16_t>(11 + copy)));
        if (i >= 3)
        {
            EXPECT_EQ(set.bindings.back(), std::make_pair(uint16_t{2}, static_cast<uint16_t>(21 + copy)));
        }
        ASSERT_EQ(set.ranges.size(), 1u);
        // No shadow volumes: the shadow set replays nothing; the others every cell of the map.
        const size_t expected = i == 1 ? 0u : cellCount;
        EXPECT_EQ(set.ranges[0].draws.size(), expected);
    }
    EXPECT_EQ(renderer.GetDrawUnits(), 2 * cellCount);
    EXPECT_LT(renderer.GetDrawUnits(), TerrainRenderer::kMaxDrawUnits);
    EXPECT_FALSE(renderer.IsDualPass());
}

// A view across the right edge of a wrapping map: the first copy sees the cells at the map's
// right edge, the second (one map width to the right) those at its left edge, none between.
TEST_F(TerrainRendererTest, AViewAcrossTheSeamDrawsTheEdgeCellsOfBothCopies)
{
    float bounds[4];
    context.GetWorldBounds(bounds);
    const float width = bounds[2] - bounds[0];
    view.viewProjection = OrthoOver(bounds[2] - 3.0f, bounds[1], bounds[2] + 3.0f, bounds[3]);
    view.firstCopy = 0;
    view.lastCopy = 1;
    view.wrapWidth = width;
    Frame();
    const int32_t columns = context.GetCellGrid().GetColumns();
    std::set<int32_t> first, second;
    for (const CellDraw& draw : DrawsOf(renderer))
    {
        if (draw.x < 0)
            continue;
        if (draw.mask & 0x1u)
            first.insert(draw.x);
        if (draw.mask & 0x10u)
            second.insert(draw.x);
    }
    ASSERT_FALSE(first.empty());
    ASSERT_FALSE(second.empty());
    EXPECT_GE(*first.begin(), columns / 2) << "the first copy draws the right edge";
    EXPECT_LT(*second.rbegin(), columns / 2) << "the second copy draws the left edge";
}

// Through the frame's view block (the instance's second set) every map copy would draw the
// same pixels: the cell pass draws each entry once, in one set; the other passes keep theirs.
TEST_F(TerrainRendererTest, CellsDrawnThroughTheViewBlockDrawOnceForEveryMapCopy)
{
    settings.viewConstants = Graphics::Renderer::CreateConstantSet(3, 160);
    ASSERT_NE(settings.viewConstants, 0);
    view.lastCopy = 1;
    const GraphicsTest::RecordedFrame frame = Frame();
    size_t cellSets = 0, otherSets = 0;
    for (const GraphicsTest::RecordedSet& set : frame.sets)
    {
        if (set.name != "Terrain Cell Render")
        {
            ++otherSets;
            continue;
        }
        ++cellSets;
        ASSERT_EQ(set.ranges.size(), 1u);
        EXPECT_EQ(set.ranges[0].draws.size(), cellCount);
    }
    EXPECT_EQ(cellSets, 1u);
    EXPECT_EQ(otherSets, 3u);
    context.RemoveRenderer(renderer);
    // The instance held its own reference: the block outlives the renderer.
    EXPECT_EQ(Graphics::Renderer::ReleaseConstantSet(settings.viewConstants), 0u);
}

// The view's number is not a set flag: the world view's 64 would discard the depth target
// the frame cleared, for every view number the passes' sets keep their targets.
TEST_F(TerrainRendererTest, TheViewsNumberLeavesTheSetsTargetsAlone)
{
    constexpr uint32_t kTargetBits = Graphics::kSetClearDepth | Graphics::kSetClearTargets |
                                     Graphics::kSetClearStencil | Graphics::kSetDiscardDepth |
                                     Graphics::kSetDiscardTargets;
    for (const uint8_t viewId : {uint8_t{0}, uint8_t{64}, uint8_t{0xFF}})
    {
        view.viewId = viewId;
        const GraphicsTest::RecordedFrame frame = Frame();
        ASSERT_FALSE(frame.sets.empty());
        for (const GraphicsTest::RecordedSet& set : frame.sets)
            EXPECT_EQ(set.flags & kTargetBits, 0u) << set.name << ", view " << int{viewId};
    }
}

// A view that sees only the outer half of a cell's edge hexes, beyond the box joining the hex
// centres, still draws the cell: culling takes the mesh's own bounds.
TEST_F(TerrainRendererTest, ACellSeenOnlyByItsEdgeHexesIsDrawn)
{
    Frame();
    const TerrainCell& cell = context.GetCellGrid().GetCells()[0];
    ASSERT_GT(cell.meshBox.maxY, cell.box.maxY) << "the fixture's first cell reaches past its box";
    const float y0 = cell.box.maxY + 0.25f * (cell.meshBox.maxY - cell.box.maxY);
    const float x0 = 0.5f * (cell.meshBox.minX + cell.meshBox.maxX);
    view.viewProjection = OrthoOver(x0, y0, x0 + 0.01f, cell.meshBox.maxY);
    Frame();
    bool drawn = false;
    for (const CellDraw& draw : DrawsOf(renderer))
        drawn = drawn || (draw.x == cell.x && draw.y == cell.y);
    EXPECT_TRUE(drawn);
}

// The ground colours come from the water plots; a map the texture cannot be made of (no plots,
// no steps, odd rows shifted by more than half a plot) binds none.
TEST_F(TerrainRendererTest, GroundColoursAreMadeFromTheWaterPlots)
{
    Frame();
    const uint8_t water[6] = {1, 0, 0, 0, 0, 1};
    TerrainGroundMap ground;
    ground.water = water;
    ground.width = 3;
    ground.height = 2;
    EXPECT_TRUE(renderer.SetGroundColours(ground));
    EXPECT_NE(renderer.GetGroundTexture(), 0);
    struct Case
    {
        const char* name;
        TerrainGroundMap map;
    };
    TerrainGroundMap none = ground, empty = ground, flat = ground, skewed = ground;
    none.water = nullptr;
    empty.width = 0;
    flat.rowStep = 0.0f;
    skewed.oddRowShift = 2.0f; // two whole plots
    for (const Case& c : {Case{"no plots", none}, Case{"no width", empty}, Case{"no row step", flat},
                          Case{"a shift past half a plot", skewed}})
    {
        EXPECT_FALSE(renderer.SetGroundColours(c.map)) << c.name;
        EXPECT_EQ(renderer.GetGroundTexture(), 0) << c.name;
    }
}

// A view wider than the map sees every cell in two copies. Copies at one offset share a
// cell's colour entries; copies at two offsets each get entries of their own, whose record
// carries the copy's offset (bytes 32 and 36) for the world path to move the cell by.
TEST_F(TerrainRendererTest, ColourEntriesCarryTheOffsetOfTheirMapCopy)
{
    float bounds[4];
    context.GetWorldBounds(bounds);
    const float width = bounds[2] - bounds[0];
    struct Case
    {
        const char* name;
        int32_t firstCopy;
        float wrapWidth;
        std::map<uint32_t, float> offsetByMask; // the entries' view bits (4i) to their x offset
    };
    const Case cases[] = {
        {"two copies at one place", 0, 0.0f, {{0x11u, 0.0f}}},
        {"the map and the copy after it", 0, width, {{0x01u, 0.0f}, {0x10u, width}}},
        {"the copy before the map and the map", -1, width, {{0x01u, -width}, {0x10u, 0.0f}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        view.firstCopy = c.firstCopy;
        view.lastCopy = c.firstCopy + 1;
        view.wrapWidth = c.wrapWidth;
        // Both copies' volumes hold the whole map.
        const float left = bounds[0] + static_cast<float>(std::min(c.firstCopy, 0)) * c.wrapWidth;
        view.viewProjection = OrthoOver(left - 1.0f, bounds[1] - 1.0f, left + 2.0f * width + 1.0f, bounds[3] + 1.0f);
        Frame();
        std::map<uint32_t, uint32_t> entries;
        const Graphics::CommandStreamNode* list = renderer.GetDrawList();
        for (uint32_t i = 0; i < list->GetDrawCount(); ++i)
        {
            const Graphics::DrawRecord& draw = list->GetDraws()[i];
            if (draw.maskA != TerrainRenderer::kPassColour)
                continue;
            const uint32_t copies = draw.maskB & 0x11u;
            ASSERT_EQ(c.offsetByMask.count(copies), 1u) << "mask " << draw.maskB;
            ASSERT_NE(draw.constants, nullptr);
            float offset[2];
            std::memcpy(offset, draw.constants + 32, sizeof offset);
            EXPECT_EQ(offset[0], c.offsetByMask.at(copies)) << "mask " << draw.maskB;
            EXPECT_EQ(offset[1], 0.0f);
            ++entries[copies];
        }
        for (const auto& [mask, offset] : c.offsetByMask)
            EXPECT_EQ(entries[mask], cellCount) << "mask " << mask;
    }
}

TEST_F(TerrainRendererTest, CellsSeenOnlyByTheShadowMapGetOnlyAShadowEntry)
{
    view.viewProjection = OrthoOver(100.0f, 100.0f, 110.0f, 110.0f);
    view.flags |= RenderView::kFlagShadows;
    view.lightMatrix = OrthoOver(-1.0f, -1.0f, 25.0f, 15.0f);
    Frame();
    const std::vector<CellDraw> draws = DrawsOf(renderer);
    ASSERT_EQ(draws.size(), cellCount);
    for (const CellDraw& draw : draws)
    {
        EXPECT_EQ(draw.pass, TerrainRenderer::kPassShadow);
        EXPECT_EQ(draw.method, TerrainRenderer::kStateShadow);
        EXPECT_EQ(draw.mask, 0x4u);
    }
    EXPECT_EQ(renderer.GetDrawUnits(), cellCount);
}

TEST_F(TerrainRendererTest, ColourVariantsFollowTheFogAndTheDebugViews)
{
    struct Case
    {
        const char* name;
        uint8_t toggles;
        int32_t debugView;
        bool plainVariant;
        uint32_t method; // of every colour entry away from the fog's edge
    };
    const Case cases[] = {
        {"regular, visible plots", 0, 0, false, 1 | 2},
        {"plainer variant", 0, 0, true, 0 | 2},
        {"source mips", TerrainRenderer::kFlagSourceMips, 0, false, 7},
        {"decal mips over a debug view", TerrainRenderer::kFlagDecalMips, 2, false, 7},
        {"base colour", 0, 1, false, 6},
        {"fog mask", 0, 2, false, 10},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        toggles = c.toggles;
        debugView = c.debugView;
        settings.flags = c.plainVariant ? TerrainRenderer::kFlagPlainVariant : 0;
        Frame();
        // Cells past the map's last row have no plots under them and keep the base variant.
        const auto& lists = context.GetCellPlotLists();
        const int32_t columns = context.GetCellGrid().GetColumns();
        uint32_t colours = 0;
        for (const CellDraw& draw : DrawsOf(renderer))
            if (draw.pass == TerrainRenderer::kPassColour)
            {
                ++colours;
                const TerrainContext::CellPlotList& list = lists[static_cast<size_t>(draw.y * columns + draw.x)];
                const bool plots = list.count[0] && list.count[1] && list.count[2] && list.count[3];
                const uint32_t base = c.plainVariant ? 0u : 1u;
                EXPECT_EQ(draw.method, plots || c.method > 3 ? c.method : base) << draw.x << "," << draw.y;
            }
        EXPECT_EQ(colours, cellCount);
    }
}

TEST_F(TerrainRendererTest, ACellAtTheFogsEdgeIsColouredPerQuadrant)
{
    // One hidden plot in the middle of the map: the quarters over it differ from the rest.
    fog.SetVisibility(0, MakeTerrainCellKey(12, 8));
    Frame();
    std::map<std::pair<int32_t, int32_t>, std::set<uint32_t>> methods;
    std::map<std::pair<int32_t, int32_t>, uint32_t> entries;
    for (const CellDraw& draw : DrawsOf(renderer))
        if (draw.pass == TerrainRenderer::kPassColour)
        {
            methods[{draw.x, draw.y}].insert(draw.method);
            ++entries[{draw.x, draw.y}];
        }
    uint32_t split = 0;
    for (const auto& [cell, used] : methods)
    {
        if (entries[cell] == 1)
        {
            EXPECT_TRUE(used == std::set<uint32_t>{3u} || used == std::set<uint32_t>{1u});
            continue;
        }
        ++split;
        EXPECT_GT(used.size(), 1u) << cell.first << "," << cell.second;
        // Quarters with the hidden plot among visible ones keep the base variant.
        EXPECT_TRUE(used.count(1u)) << cell.first << "," << cell.second;
    }
    EXPECT_GE(split, 1u);
}

TEST_F(TerrainRendererTest, NoMapCopyRecordsNoSetsAndAnUnbuiltContextDrawsNothing)
{
    view.firstCopy = 1;
    EXPECT_TRUE(Frame().sets.empty());
    EXPECT_EQ(renderer.GetDrawList()->GetDrawCount(), 0u);

    view.firstCopy = 0;
    context.Release(0);
    EXPECT_FALSE(renderer.IsInitialised()) << "the context's release releases its renderers";
    EXPECT_TRUE(context.GetRenderers().empty());
    const GraphicsTest::RecordedFrame frame = Frame();
    EXPECT_EQ(renderer.GetDrawList()->GetDrawCount(), 0u);
    for (const GraphicsTest::RecordedSet& set : frame.sets)
        for (const GraphicsTest::RecordedRange& range : set.ranges)
            EXPECT_TRUE(range.draws.empty());
}
} // namespace

// A colour entry's page rectangle (bytes 48-63) is the rectangle its cell was baked over, the
// cell's box moved by the bake offset, so a decal baked at a world point shows at that point; a
// cell whose page still waits for its bake names none (its page holds nothing yet).
TEST_F(TerrainRendererTest, ColourEntriesLayTheirPageOverTheRectangleItWasBakedOver)
{
    const float* offset = context.GetBakeOffset();
    ASSERT_TRUE(offset[0] != 0.0f && offset[1] != 0.0f) << "an offset that tells the rectangles apart";
    TerrainCell* cells = context.GetCellGrid().GetCells();
    for (uint32_t i = 0; i < cellCount; ++i)
        cells[i].flags &= static_cast<uint8_t>(~kTerrainCellBakeNeeded);
    cells[0].flags |= kTerrainCellBakeNeeded;
    Frame();
    const Graphics::CommandStreamNode* list = renderer.GetDrawList();
    uint32_t entries = 0;
    for (uint32_t i = 0; i < list->GetDrawCount(); ++i)
    {
        const Graphics::DrawRecord& draw = list->GetDraws()[i];
        if (draw.maskA != TerrainRenderer::kPassColour || draw.constants == nullptr)
            continue;
        int32_t x = 0, y = 0;
        std::memcpy(&x, draw.constants, 4);
        std::memcpy(&y, draw.constants + 4, 4);
        const TerrainCell* cell = context.GetCellGrid().GetCell(MakeTerrainCellKey(x, y));
        ASSERT_NE(cell, nullptr);
        const float w = cell->box.maxX - cell->box.minX, h = cell->box.maxY - cell->box.minY;
        float rect[4];
        std::memcpy(rect, draw.constants + 48, sizeof rect);
        const bool waits = cell == &cells[0];
        EXPECT_FLOAT_EQ(rect[0], waits ? 0.0f : cell->box.minX + offset[0] * w) << "cell " << x << "," << y;
        EXPECT_FLOAT_EQ(rect[1], waits ? 0.0f : cell->box.minY + offset[1] * h) << "cell " << x << "," << y;
        EXPECT_FLOAT_EQ(rect[2], waits ? 0.0f : cell->box.maxX + offset[0] * w) << "cell " << x << "," << y;
        EXPECT_FLOAT_EQ(rect[3], waits ? 0.0f : cell->box.maxY + offset[1] * h) << "cell " << x << "," << y;
        ++entries;
    }
    EXPECT_EQ(entries, cellCount);
}
