#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Scene/Tests/CoveringView.h"
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/Scene/WorldView_DynLightContext.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <limits>
#include <random>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace
{
// A grid of 40 x 20 cells of 32 from (32, 0): the world rectangle (0, 0)-(1312, 640).
DynLightDesc FortyByTwenty()
{
    DynLightDesc desc;
    desc.minX = 0.0f;
    desc.minY = 0.0f;
    desc.maxX = 1312.0f;
    desc.maxY = 640.0f;
    desc.cellSize = 32.0f;
    return desc;
}

void Add(DynLightContext& lights, float x, float y, float radius, float z = 0.0f)
{
    const float colour[3] = {1.0f, 0.5f, 0.25f};
    lights.AddLight(radius, 7.0f, colour, ZhqVector3(x, y, z));
}

uint32_t Pair(const DynLightContext& lights, uint32_t cell, uint32_t which)
{
    return lights.GetCellTable()[size_t{cell} * 2 + which];
}

TEST(DynLightContext, InitSizesTheGridFromTheWorldRectangle)
{
    DynLightContext lights;
    ASSERT_TRUE(lights.Init({}, FortyByTwenty(), true));
    EXPECT_EQ(lights.GetCellsX(), 40);
    EXPECT_EQ(lights.GetCellsY(), 20);
    EXPECT_EQ(lights.GetCellCount(), 800u);
    EXPECT_EQ(lights.GetBufferCapacity(), 16u * 800u);
    EXPECT_EQ(lights.GetGrid().originX, 32.0f);
    EXPECT_EQ(lights.GetFlags(),
              DynLightContext::kFlagShown | DynLightContext::kFlagEnabled | DynLightContext::kFlagCreated);
    // Part of a cell counts as a cell.
    DynLightDesc ragged = FortyByTwenty();
    ragged.maxY = 641.0f;
    ASSERT_TRUE(lights.Init({}, ragged, false));
    EXPECT_EQ(lights.GetCellsY(), 21);
    EXPECT_EQ(lights.GetFlags() & DynLightContext::kFlagEnabled, 0u);
}

// The binning cases: each light's entries (cell, shift) and where the flattened copy lies.
TEST(DynLightContext, LightsLandInTheirCellsAndWrapAcrossTheSeam)
{
    struct Case
    {
        const char* name;
        float x, y, radius;
        std::vector<uint32_t> keys; // in creation order
    };
    const uint32_t R = DynLightContext::kShiftRight, L = DynLightContext::kShiftLeft;
    const Case cases[] = {
        {"radius 0 at a cell centre", 32.0f + 5 * 32.0f + 16.0f, 3 * 32.0f + 16.0f, 0.0f, {5 + 40 * 3}},
        {"reaching column -1", 32.0f + 4.0f, 16.0f, 8.0f, {39 | R, 0}},
        {"reaching column 40", 32.0f + 1280.0f - 4.0f, 16.0f, 8.0f, {39, 0 | L}},
        {"below the grid", 32.0f + 48.0f, -500.0f, 10.0f, {1}},
        {"above the grid", 32.0f + 48.0f, 5000.0f, 10.0f, {1 + 40 * 19}},
        {"two rows and two columns", 32.0f + 64.0f, 64.0f, 1.0f, {1 + 40, 1 + 80, 2 + 40, 2 + 80}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DynLightContext lights;
        ASSERT_TRUE(lights.Init({}, FortyByTwenty(), true));
        Add(lights, c.x, c.y, c.radius);
        std::vector<uint32_t> keys;
        for (const LightCellEntry& entry : lights.GetEntries())
            keys.push_back(entry.key);
        EXPECT_EQ(keys, c.keys);
        lights.Update(0, CoveringView());
        // Each copy carries the light moved by the grid's width when it crossed the seam.
        ASSERT_EQ(lights.GetFlattenedLights().size(), c.keys.size());
        for (const uint32_t key : c.keys)
        {
            const uint32_t cell = key & DynLightContext::kCellBits;
            ASSERT_EQ(Pair(lights, cell, 1) - Pair(lights, cell, 0), 1u) << cell;
            const float x = lights.GetFlattenedLights()[Pair(lights, cell, 0)].x;
            const float expected = (key & R) ? c.x + 1280.0f : (key & L) ? c.x - 1280.0f : c.x;
            EXPECT_EQ(x, expected) << cell;
        }
        EXPECT_TRUE(lights.GetLights().empty());
        EXPECT_TRUE(lights.GetEntries().empty());
    }
}

TEST(DynLightContext, OnlyLightsInAMapCopyOfTheViewAreKept)
{
    // The view over one strip of the map, shown twice: at the map's place and one wrap width
    // (800) to the left, so lights 800 to the right of the strip show too; a light between goes.
    RenderView view;
    view.wrapWidth = 800.0f;
    view.firstCopy = -1;
    view.lastCopy = 0;
    ZhqMatrixRow::OrthoOffCenter(view.viewProjection, 0.0f, 400.0f, 0.0f, 640.0f, 100.0f, -100.0f);
    DynLightContext lights;
    ASSERT_TRUE(lights.Init({}, FortyByTwenty(), true));
    Add(lights, 200.0f, 300.0f, 5.0f);         // the strip
    Add(lights, 600.0f, 300.0f, 5.0f);         // neither copy
    Add(lights, 395.0f, 100.0f, 10.0f);        // straddles the strip's right plane
    Add(lights, 1000.0f, 30.0f, 5.0f);         // the strip in the copy at -800
    Add(lights, 200.0f, 300.0f, 5.0f, 500.0f); // above both boxes
    lights.Update(0, view);
    std::set<float> xs;
    for (const DynLight& light : lights.GetFlattenedLights())
        xs.insert(light.x);
    EXPECT_EQ(xs, (std::set<float>{200.0f, 395.0f, 1000.0f}));
}

// The table and the flattened list against the Python model, for lights spread over the
// map and past its edges.
TEST(DynLightContext, TableAndListMatchTheReferenceModel)
{
    const DynLightDesc desc = FortyByTwenty();
    std::mt19937 random(1234);
    std::uniform_int_distribution<int> position(-200, 5600), height(-200, 2800), radius(0, 400);
    std::ostringstream json;
    json << "{\"originX\": 32, \"originY\": 0, \"maxX\": 1312, \"maxY\": 640, \"cell\": 32, \"lights\": [";
    DynLightContext lights;
    ASSERT_TRUE(lights.Init({}, desc, true));
    for (int i = 0; i < 300; ++i)
    {
        // Quarters, so that float and Python arithmetic agree exactly.
        const float x = position(random) * 0.25f, y = height(random) * 0.25f, r = radius(random) * 0.25f;
        Add(lights, x, y, r, 1.0f);
        json << (i ? ", " : "") << "[" << x << ", " << y << ", 1, " << r << ", 1, 0.5, 0.25, 7]";
    }
    json << "]}";
    lights.Update(0, CoveringView());

    const std::string input = testing::TempDir() + "dynlight_input.json";
    std::ofstream(input) << json.str();
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        WorldViewTest::PythonWith("json") + " " SCENE_GRAPHICS_FIXTURES_DIR "/dynlight_reference.py < " + input,
        status);
    ASSERT_EQ(status, 0) << output;
    // The model's numbers, in order: cellsX, cellsY, the table, then the list's floats.
    std::vector<double> numbers;
    std::istringstream lines(output);
    for (double value; lines >> value;)
        numbers.push_back(value);
    ASSERT_GE(numbers.size(), 2 + 1600u);
    EXPECT_EQ(numbers[0], 40.0);
    EXPECT_EQ(numbers[1], 20.0);
    const std::vector<uint32_t>& table = lights.GetCellTable();
    ASSERT_EQ(table.size(), 1600u);
    for (size_t i = 0; i < table.size(); ++i)
        ASSERT_EQ(table[i], numbers[2 + i]) << "table word " << i;
    const std::vector<DynLight>& flat = lights.GetFlattenedLights();
    ASSERT_EQ(numbers.size(), 2 + 1600 + flat.size() * 8);
    for (size_t i = 0; i < flat.size(); ++i)
    {
        const float* ours = &flat[i].x;
        for (int k = 0; k < 8; ++k)
            ASSERT_EQ(ours[k], numbers[2 + 1600 + i * 8 + k]) << "light " << i << " float " << k;
    }
    // The comparison sort gives the same runs (the order within a cell is free).
    DynLightContext compared;
    compared.SetSortMethod(DynLightContext::SortMethod::Comparison);
    ASSERT_TRUE(compared.Init({}, desc, true));
    std::mt19937 again(1234);
    for (int i = 0; i < 300; ++i)
    {
        const float x = position(again) * 0.25f, y = height(again) * 0.25f, r = radius(again) * 0.25f;
        Add(compared, x, y, r, 1.0f);
    }
    compared.Update(0, CoveringView());
    EXPECT_EQ(compared.GetCellTable(), table);
}

// Bad input never reaches the grid: no grid for a useless cell size or rectangle, no entries
// for lights that floor cannot convert, a clamped column range for huge radii.
TEST(DynLightContext, HostileInputIsRefusedWithoutHarm)
{
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    for (const float cell : {0.0f, -32.0f, nan, inf})
    {
        DynLightDesc desc = FortyByTwenty();
        desc.cellSize = cell;
        DynLightContext lights;
        EXPECT_FALSE(lights.Init({}, desc, true)) << cell;
        EXPECT_EQ(lights.GetCellCount(), 0u);
        Add(lights, 100.0f, 100.0f, 10.0f);
        lights.Update(0, CoveringView());
        EXPECT_TRUE(lights.GetLights().empty());
        EXPECT_TRUE(lights.GetCellTable().empty());
    }
    DynLightDesc empty = FortyByTwenty();
    empty.maxX = 20.0f; // left of the shifted origin
    DynLightContext none;
    EXPECT_FALSE(none.Init({}, empty, true));

    DynLightContext lights;
    ASSERT_TRUE(lights.Init({}, FortyByTwenty(), true));
    Add(lights, nan, 10.0f, 5.0f);
    Add(lights, 10.0f, inf, 5.0f);
    Add(lights, 10.0f, 10.0f, nan);
    Add(lights, 10.0f, 10.0f, -1.0f);
    Add(lights, 10.0f, 10.0f, 5.0f, -inf);
    EXPECT_TRUE(lights.GetLights().empty());
    EXPECT_EQ(lights.GetRefusedLightCount(), 5u);
    // A radius of 1e9 covers every row and three grid widths of columns, no more.
    Add(lights, 500.0f, 300.0f, 1.0e9f);
    EXPECT_EQ(lights.GetEntries().size(), 3u * 40u * 20u);
    lights.Update(0, CoveringView());
    EXPECT_EQ(lights.GetRefusedLightCount(), 0u); // counted once, in the update's line
    for (uint32_t cell = 0; cell < 800; ++cell)
        ASSERT_EQ(Pair(lights, cell, 1) - Pair(lights, cell, 0), 3u) << cell;
}

TEST(DynLightContext, DebugSwitchAndOptionStopAddingAndUpdating)
{
    DynLightContext lights;
    ASSERT_TRUE(lights.Init({}, FortyByTwenty(), true));
    Add(lights, 100.0f, 100.0f, 1.0f);
    lights.Update(0, CoveringView());
    const std::vector<uint32_t> table = lights.GetCellTable();
    lights.SetShown(false);
    Add(lights, 200.0f, 100.0f, 1.0f);
    EXPECT_TRUE(lights.GetLights().empty());
    lights.Update(0, CoveringView());
    EXPECT_EQ(lights.GetCellTable(), table); // the last contents stay
    lights.SetShown(true);
    lights.SetEnabled(false);
    EXPECT_TRUE(lights.GetCellTable().empty()); // storage freed
    Add(lights, 200.0f, 100.0f, 1.0f);
    EXPECT_TRUE(lights.GetLights().empty());
    lights.SetEnabled(true);
    EXPECT_EQ(lights.GetCellTable().size(), 1600u);
    lights.Shutdown();
    EXPECT_EQ(lights.GetFlags() & DynLightContext::kFlagCreated, 0u);
}

class DynLightResourceTest : public WorldViewRendererTest
{
};

// What reaches the two resources: the table every frame, the lights only when there are
// some, the buffer doubled to the next power-of-two multiple when a frame needs more.
TEST_F(DynLightResourceTest, UploadsTheTableAndGrowsTheBufferByDoubling)
{
    DynLightResources resources;
    ASSERT_TRUE(DynLightContext_CreateResources(resources));
    ASSERT_NE(resources.gridTexture, 0);
    ASSERT_NE(resources.lightBuffer, 0);
    Graphics::TextureRecord record;
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(resources.gridTexture, record));
    EXPECT_EQ(record.width, 2u);
    EXPECT_EQ(record.format, DynLightContext::kGridFormat);

    // Two cells: 32 lights fit the buffer.
    DynLightDesc small;
    small.minX = -32.0f;
    small.maxX = 64.0f;
    small.maxY = 32.0f;
    small.cellSize = 32.0f;
    DynLightContext lights;
    DynLightContext_Init(resources, &lights, small, 1);
    ASSERT_EQ(lights.GetCellCount(), 2u);
    EXPECT_EQ(lights.GetBufferCapacity(), 32u);
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(resources.gridTexture, record));
    EXPECT_EQ(record.width, 2u);
    EXPECT_EQ(record.height, 1u);

    // A frame without visible lights: an all-zero table, the buffer as it was.
    lights.Update(0, CoveringView());
    EXPECT_EQ(lights.GetCellTable(), std::vector<uint32_t>(4, 0u));
    EXPECT_EQ(lights.GetBufferCapacity(), 32u);

    // 70 lights in one cell: 32 -> 64 -> 128.
    for (int i = 0; i < 70; ++i)
        Add(lights, 8.0f, 8.0f, 1.0f);
    lights.Update(0, CoveringView());
    EXPECT_EQ(lights.GetBufferCapacity(), 128u);
    EXPECT_EQ(lights.GetFlattenedLights().size(), 70u);

    // Past the renderer's limit the rest is dropped and counted.
    lights.SetBufferLimit(100);
    for (int i = 0; i < 130; ++i)
        Add(lights, 8.0f, 8.0f, 1.0f);
    lights.Update(0, CoveringView());
    EXPECT_EQ(lights.GetFlattenedLights().size(), 100u);

    DynLightContext_Shutdown(&lights);
    DynLightContext_ReleaseResources(resources);
    EXPECT_EQ(resources.gridTexture, 0);
    EXPECT_EQ(resources.lightBuffer, 0);
}
} // namespace
