// The farm layout: fitting shapes round blocked cells, the farmstead, plot models and
// decorations, the limits, hostile maps, and the road test that hides what routes cover.
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/WorldView/Landmarks/Tests/FarmLayoutFixture.h"
#include "Platform/Jobs/JobManager.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <set>
#include <sstream>

namespace FarmLayoutTests
{
using namespace FarmLayoutFixture;

// Positions in the table that FarmShapeName and Patterns().shapes share. They are plain numbers,
// so a change in the order of shapes has to be carried over here.
constexpr uint32_t kS1 = 0, kS5 = 4, kA3 = 10, kF1 = 24, kF2 = 25, kF3 = 26, kF4 = 27;

// Lists each item as shape, cell x, cell y, so that a failed comparison prints readable numbers.
// The items themselves store the cells first and the shape last.
std::vector<std::vector<int32_t>> Fitted(const FarmFittedShapes& fitted)
{
    std::vector<std::vector<int32_t>> out;
    for (uint32_t i = 0; i < fitted.count; ++i)
        out.push_back({fitted.items[i].shape, fitted.items[i].cellX, fitted.items[i].cellY});
    return out;
}

// The window is 16 by 16 cells from (-4, -4), so cells from -4 to 11 on each axis can be blocked.
// A cell outside it has no valid index.
FarmBlockedCells Blocked(const std::vector<std::pair<int32_t, int32_t>>& cells)
{
    FarmBlockedCells blocked;
    blocked.minX = -4;
    blocked.minY = -4;
    blocked.width = blocked.height = 16;
    for (const auto& [x, y] : cells)
        blocked.Block(static_cast<uint32_t>(blocked.IndexOf(x, y)));
    return blocked;
}

// Matches all three flag bits exactly, so an instance hidden by a route (flag 2) is not counted as
// a crop, and a farmstead's attached silo (5) counts neither as a farmstead (4) nor as a
// decoration (1).
uint32_t Main(const FarmRecord& farm, uint16_t bits)
{
    uint32_t n = 0;
    for (uint32_t i = 0; i < farm.instanceCount; ++i)
        n += (farm.instances[i].packed & 7) == bits ? 1 : 0;
    return n;
}

TEST(FarmLayout, BlockedShapesSplitByTheirLargerOptionOrDisappear)
{
    Map map;
    // F1's area serves as the unit: a whole S5 is expected to return 4 * f / 2, twice f, and a
    // surviving half returns f.
    const float f = map.definitions.Patterns().shapes[kF1].area;
    struct Case
    {
        const char* name;
        uint32_t shape;
        std::vector<std::pair<int32_t, int32_t>> blocked;
        std::vector<std::vector<int32_t>> fitted;
        float area;
    } cases[] = {
        {"free S5 stays whole", kS5, {}, {{kS5, 0, 0}}, 4 * f / 2},
        {"S5 blocked at its far corner: the first option's F2", kS5, {{1, 1}}, {{kF2, 0, 0}}, f},
        {"S5 blocked at its origin: the first option's F3", kS5, {{0, 0}}, {{kF3, 2, 0}}, f},
        {"S5 blocked where only the second option keeps F4", kS5, {{0, 1}}, {{kF4, 0, 0}}, f},
        {"S5 blocked where only the second option keeps F1", kS5, {{1, 0}}, {{kF1, 0, 0}}, f},
        {"S5 blocked twice over keeps nothing", kS5, {{0, 0}, {1, 1}}, {}, 0.0f},
        {"a blocked A3 has no options and disappears", kA3, {{0, 0}}, {}, 0.0f},
        {"a cell beside A3 leaves it whole", kA3, {{3, 3}}, {{kA3, 0, 0}}, map.definitions.Patterns().shapes[kA3].area},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // A new list for each case, because FitShape adds to what the list already holds.
        FarmFittedShapes fitted;
        const float area = FarmLayoutContext::FitShape(c.shape, 0, 0, Blocked(c.blocked), fitted, map.context);
        EXPECT_EQ(Fitted(fitted), c.fitted);
        EXPECT_FLOAT_EQ(area, c.area);
    }
    // Ties keep the list as it was: an earlier option is only replaced by more area.
    FarmFittedShapes fitted;
    // The order is cell x, cell y, a zero and the shape, so this is shape 3 at (7, 7). With (0, 0)
    // and (1, 1) blocked no option keeps any area, and the seeded item must come through alone.
    fitted.items[0] = {7, 7, 0, 3};
    fitted.count = 1;
    FarmLayoutContext::FitShape(kS5, 0, 0, Blocked({{0, 0}, {1, 1}}), fitted, map.context);
    EXPECT_EQ(Fitted(fitted), (std::vector<std::vector<int32_t>>{{3, 7, 7}}));
}

TEST(FarmLayout, S1SplitsByItsPositionsHashAndStaysWholeOnTheLastChoice)
{
    Map map;
    const uint32_t options = map.definitions.Patterns().shapes[kS1].splitCount;
    ASSERT_EQ(options, 6u);
    bool sawWhole = false, sawSplit = false;
    // Tries positions along row 0 until both outcomes have turned up, 64 at most.
    for (int32_t x = 0; x < 64 && !(sawWhole && sawSplit); ++x)
    {
        // There are options + 1 = 7 choices: a remainder of 0 to 5 picks that split, and 6 leaves
        // the shape whole.
        const uint32_t choice = FarmWangHash(static_cast<uint32_t>(x)) % (options + 1);
        FarmFittedShapes fitted;
        // An empty FarmBlockedCells blocks nothing, so every piece of the chosen split should
        // survive, in the split's own order.
        FarmLayoutContext::FitShape(kS1, x, 0, FarmBlockedCells{}, fitted, map.context);
        if (choice == options)
        {
            sawWhole = true;
            EXPECT_EQ(Fitted(fitted), (std::vector<std::vector<int32_t>>{{kS1, x, 0}})) << "choice 6 at " << x;
        }
        else
        {
            sawSplit = true;
            const FarmShapeSplit& split = map.definitions.Patterns().shapes[kS1].splits[choice];
            ASSERT_EQ(fitted.count, split.pieceCount) << "choice " << choice << " at " << x;
            for (uint32_t p = 0; p < split.pieceCount; ++p)
                EXPECT_EQ(fitted.items[p].cellX, x + split.pieces[p].dx);
        }
    }
    // Without this the loop could pass having checked only one of the two outcomes.
    EXPECT_TRUE(sawWhole && sawSplit);
}

TEST(FarmLayout, TheFarmsteadIsTheNearestFieldThatIsNoFiller)
{
    Map map;
    const FarmShapeTable& table = map.definitions.Patterns();
    const float origin[2] = {0.0f, 0.0f};
    const float c = 1.0f; // one world unit a cell: S5's point mean is its cell plus (1, 1)
    struct Case
    {
        const char* name;
        std::vector<std::vector<int32_t>> fitted; // shape, cell x, cell y
        // Index into the fitted list, or -1 for none. Distances run from (0, 0) to the point mean:
        // S5 at (-6, -1) has its mean at (-5, 0), 5 away, and beats S5 at (20, 0), whose mean (21,
        // 1) is about 21 away. S5 at (4, -1) has its mean at (5, 0), also 5 away, so the tie goes
        // to whichever comes first.
        int32_t farmstead;
    } cases[] = {
        {"a filler at the centre, a square further out", {{kF1, -1, -1}, {kS5, 10, 0}, {kF2, 0, 0}}, 1},
        {"the nearer of two squares", {{kS5, 20, 0}, {kS5, -6, -1}}, 1},
        {"equal distances keep the earlier", {{kS5, 4, -1}, {kS5, -6, -1}}, 0},
        {"fillers only", {{kF1, 0, 0}, {kF4, 2, 2}}, -1},
        {"nothing fitted", {}, -1},
        {"an angled shape counts", {{kF3, 0, 0}, {kA3, 30, 30}}, 1},
    };
    for (const Case& k : cases)
    {
        SCOPED_TRACE(k.name);
        FarmFittedShapes fitted;
        // The case rows start with the shape, while the items take the cells first, hence the
        // reordering.
        for (const auto& f : k.fitted)
            fitted.items[fitted.count++] = {f[1], f[2], 0, static_cast<uint16_t>(f[0])};
        EXPECT_EQ(ChooseFarmstead(fitted, table, c, origin, 0.0f, 0.0f), k.farmstead);
    }
}

TEST(FarmLayout, TheListsStopAtTheirLimits)
{
    // The second option gives the crops their 16 attached models, which is what drives the
    // instance list to its limit below.
    Map map(12, 10, true, {true, true});
    FarmFittedShapes fitted;
    // Forty free squares, four cells apart so that they do not overlap, are more than the list
    // takes; the surplus must be dropped without writing past the end.
    for (int32_t i = 0; i < 40; ++i)
        FarmLayoutContext::FitShape(kS5, 4 * i, 0, FarmBlockedCells{}, fitted, map.context);
    EXPECT_EQ(fitted.count, FarmFittedShapes::kMax);

    // Every field carries 16 attached models: the instances end at 128.
    uint32_t full = 0;
    for (int32_t y = 1; y < 9; ++y)
        for (int32_t x = 0; x < 12; ++x)
        {
            const FarmRecord farm = map.LaidOut(x, y);
            ASSERT_LE(farm.instanceCount, FarmRecord::kMaxInstances);
            // A crop and its 16 models need 17 entries: seven such fields use 119 and an eighth
            // would pass 128. Counting the full lists shows that the limit was really reached and
            // not merely respected by small farms.
            full += farm.instanceCount == FarmRecord::kMaxInstances ? 1 : 0;
        }
    EXPECT_GT(full, 0u) << "some farm fills its instance list";
}

TEST(FarmLayout, AFarmGetsFieldsOneFarmsteadThatIsNoFillerAndDecorations)
{
    Map map;
    uint32_t farmsteads = 0, fields = 0, decorations = 0;
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x)
        {
            SCOPED_TRACE(testing::Message() << "plot " << x << ", " << y);
            const FarmRecord farm = map.LaidOut(x, y);
            uint32_t mainFarmsteads = 0;
            for (uint32_t i = 0; i < farm.instanceCount; ++i)
            {
                const uint16_t packed = farm.instances[i].packed;
                const std::string name = map.AssetName(packed);
                const uint16_t kind = packed & 7;
                // Flag 4 marks the farmstead and flag 1 an attached or decorating model, so 4
                // alone is the farmstead itself and 5 its silo.
                if (kind == 4)
                {
                    ++mainFarmsteads;
                    // Searching backwards from position 0 can only match at the start, so a result
                    // of 0 means that the name begins with the prefix.
                    EXPECT_EQ(name.rfind("Barn_", 0), 0u) << name;
                    EXPECT_EQ(name.find("_F"), std::string::npos) << "a filler as farmstead: " << name;
                }
                // The silo is a "Barn_" too, because the fixture attaches the parent's own model.
                // The empty prefix matches any name; kind 4 has been checked above.
                const char* expected = kind == 0 ? "Crop_" : kind == 1 ? "Decor" : kind == 5 ? "Barn_" : "";
                EXPECT_EQ(name.rfind(expected, 0), 0u) << name << " as kind " << kind;
            }
            EXPECT_LE(mainFarmsteads, 1u);
            farmsteads += mainFarmsteads;
            // The farmstead takes the place of one fitted field, so it is counted along with the
            // crops.
            fields += Main(farm, 0) + mainFarmsteads;
            decorations += Main(farm, 1);

            // The same inputs give the same farm.
            const FarmRecord again = map.LaidOut(x, y);
            // Stops here on a mismatch, since the loop below indexes both lists by the first one's
            // count.
            ASSERT_EQ(again.instanceCount, farm.instanceCount);
            for (uint32_t i = 0; i < farm.instanceCount; ++i)
                EXPECT_TRUE(again.instances[i].cellX == farm.instances[i].cellX &&
                            again.instances[i].cellY == farm.instances[i].cellY &&
                            again.instances[i].packed == farm.instances[i].packed);
        }
    const uint32_t plots = static_cast<uint32_t>(map.width * map.height);
    EXPECT_EQ(farmsteads, plots) << "every plot of open ground has a farmstead";
    // The default map has 120 plots, so this asks for more than 240 fields, farmsteads included.
    EXPECT_GT(fields, 2 * plots);
    EXPECT_GT(decorations, 0u);
}

TEST(FarmLayout, TheFarmsteadFootprintGoesToThePlotRelativeToItsCentre)
{
    Map map;
    const FarmRecord farm = map.LaidOut(5, 4);
    const FarmInstance* farmstead = nullptr;
    for (uint32_t i = 0; i < farm.instanceCount; ++i)
        if ((farm.instances[i].packed & 7) == 4)
            farmstead = &farm.instances[i];
    ASSERT_NE(farmstead, nullptr);
    PlotLargeItem items[kPlotLargeListSlots];
    ASSERT_EQ(map.plots.GetLargeItems({kPlotLargeListSlots, items}, Key(5, 4), kFarmsteadItemKinds), 1u);
    EXPECT_EQ(items[0].kind, 2);
    // The address itself is compared: the item refers to the landmark's own vertices, with their
    // number in payload[1].
    EXPECT_EQ(reinterpret_cast<const ZhqVector2*>(static_cast<uintptr_t>(items[0].payload[0])), map.footprint.data());
    EXPECT_EQ(items[0].payload[1], 4u);
    const ZhqVector2 centre = map.context.PlotCentre(5, 4);
    const float c = map.context.CellSize();
    // The cell's corner goes to world units and the plot's centre is taken off. A corner at x =
    // 300 on a plot centred at 320 would give a shift of -20.
    EXPECT_FLOAT_EQ(items[0].matrix[2][0], farmstead->cellX * c + map.context.cellOrigin[0] - centre.x);
    EXPECT_FLOAT_EQ(items[0].matrix[2][1], farmstead->cellY * c + map.context.cellOrigin[1] - centre.y);
    // A second layout replaces the footprint rather than adding one.
    map.LaidOut(5, 4);
    EXPECT_EQ(map.plots.GetLargeItems({kPlotLargeListSlots, items}, Key(5, 4), kFarmsteadItemKinds), 1u);
}

TEST(FarmLayout, GroundAndObstaclesTheFieldsCannotTake)
{
    // Comparisons with NaN are false, so a check that only rejects heights found too low or too
    // high would let it through. The case expects neither fields nor decorations.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float ground;
        // Zero keeps the map's own sampler, whose low height is already 0; another value builds a
        // second sampler.
        float lowHeight;
        bool definitions;
        bool fields, decorations;
    } cases[] = {
        {"open ground", 1.0f, 0.0f, true, true, true},
        {"below the low height: no fields, but decorations within the farm heights", 1.0f, 3.0f, true, false, true},
        {"a hair below the low height, as flat land samples: on it", 3.0f - 2.3e-4f, 3.0f, true, true, true},
        {"above MaxHeight: shapes collected but every cell blocked", 12.0f, 0.0f, true, false, false},
        {"heights that are not numbers", nan, 0.0f, true, false, false},
        {"art without a farm definition", 1.0f, 0.0f, false, false, false},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Map map(12, 10, true, {c.definitions, false});
        map.SetHeights(c.ground);
        Engine::TerrainHeightParameters parameters;
        float minX, minY, maxX, maxY;
        map.heights.GetBounds(minX, minY, maxX, maxY);
        // Only the low height changes: the samples stay as set.
        if (c.lowHeight != 0.0f)
        {
            Engine::TerrainHeightSampler lowered;
            // Same sample counts and bounds as the map's sampler, so each sample lands on the same
            // ground and only the low height differs.
            parameters = {map.heights.GetGrid().GetWidth(),
                          map.heights.GetGrid().GetHeight(),
                          minX,
                          minY,
                          maxX,
                          maxY,
                          c.lowHeight,
                          0.0f};
            ASSERT_TRUE(lowered.Initialize(parameters, nullptr));
            for (uint32_t y = 0; y < parameters.height; ++y)
                for (uint32_t x = 0; x < parameters.width; ++x)
                    lowered.GetGrid().SetSample(x, y, c.ground);
            // The context borrows a local sampler, so the map's own is put back before this one is
            // destroyed at the end of the block.
            map.context.heights = &lowered;
            const FarmRecord farm = map.LaidOut(5, 4);
            // The sum counts crops and the farmstead together: either one means that a field was
            // placed.
            EXPECT_EQ(Main(farm, 0) + Main(farm, 4) > 0, c.fields);
            EXPECT_EQ(Main(farm, 1) > 0, c.decorations);
            map.context.heights = &map.heights;
            continue;
        }
        const FarmRecord farm = map.LaidOut(5, 4);
        EXPECT_EQ(Main(farm, 0) + Main(farm, 4) > 0, c.fields);
        EXPECT_EQ(Main(farm, 1) > 0, c.decorations);
        PlotLargeItem items[kPlotLargeListSlots];
        if (!c.fields)
        {
            EXPECT_EQ(map.plots.GetLargeItems({kPlotLargeListSlots, items}, Key(5, 4), kFarmsteadItemKinds), 0u)
                << "no farmstead, no footprint";
        }
    }
}

TEST(FarmLayout, FeatureLineBlockersTakeCellsAndDecorationsAway)
{
    Map map;
    // Laid out before the polygon is added, because the blocker stays in the map and affects every
    // later layout. This farm shows that the plot is not empty by itself.
    const FarmRecord open = map.LaidOut(5, 4);
    const ZhqVector2 centre = map.context.PlotCentre(5, 4);
    // A river across the whole plot blocks every cell and candidate under it.
    map.BlockPolygon({{centre.x - 100, centre.y - 100},
                      {centre.x + 100, centre.y - 100},
                      {centre.x + 100, centre.y + 100},
                      {centre.x - 100, centre.y + 100}});
    const FarmRecord flooded = map.LaidOut(5, 4);
    EXPECT_GT(open.instanceCount, 0u);
    // The outline reaches 100 units each way from the centre of a 64-unit plot, so the farmstead
    // and attached models must go as well as the crops.
    EXPECT_EQ(flooded.instanceCount, 0u);
}

TEST(FarmLayout, EveryPlotOfALargeMapIncludingTheSeamLaysOutWithinTheLimits)
{
    Map map(40, 40, true);
    uint32_t farms = 0;
    // Runs one plot past each edge, 42 by 42 keys in all. Columns -1 and 40 cross the wrapped
    // seam, and rows -1 and 40 lie off the map.
    for (int32_t y = -1; y <= 40; ++y)
        for (int32_t x = -1; x <= 40; ++x)
        {
            const FarmRecord farm = map.LaidOut(x, y);
            ASSERT_LE(farm.instanceCount, FarmRecord::kMaxInstances);
            farms += farm.instanceCount > 0 ? 1 : 0;
        }
    // Only the 1,600 plots on the map have to yield a farm; the keys outside it need only stay
    // within the limit.
    EXPECT_GE(farms, 40u * 40u);

    // Plots thousands of cells out: a cell past 16 bits places nothing rather than wrapping.
    Map wide(3000, 4, false);
    EXPECT_GT(wide.LaidOut(10, 1).instanceCount, 0u);
    // At about 12 cells a plot, column 2999 starts near cell 36,000, above the 32,767 that a
    // signed 16-bit cell can hold.
    EXPECT_EQ(wide.LaidOut(2999, 1).instanceCount, 0u) << "cells near 36,000";
}

// Route polygons over the plot: an independent even-odd test in Python decides which
// instances they cover; farmsteads stay whatever covers them.
TEST(FarmLayout, RouteClearanceHidesWhatThePolygonsCoverButNeverTheFarmstead)
{
    const std::string python = WorldViewTest::PythonWith("json");
    if (python.empty())
        GTEST_SKIP() << "no python3";
    Map map;
    // Not const, as ClearRoutes later changes the flags of these instances in place.
    FarmRecord farm = map.LaidOut(5, 4);
    const ZhqVector2 centre = map.context.PlotCentre(5, 4);
    // A road through the plot centre and a bend crossing itself (even-odd leaves its knot open).
    std::vector<ZhqVector2> road = {{centre.x - 90, centre.y - 6},
                                    {centre.x + 90, centre.y - 2},
                                    {centre.x + 90, centre.y + 8},
                                    {centre.x - 90, centre.y + 6}};
    // The two slanted edges cross at 5 units under the centre in y, making a bow tie: the
    // triangles to its left and right count as inside, the wedges above and below the crossing as
    // outside.
    std::vector<ZhqVector2> bend = {{centre.x - 30, centre.y + 20},
                                    {centre.x + 30, centre.y - 30},
                                    {centre.x + 30, centre.y + 20},
                                    {centre.x - 30, centre.y - 30}};
    // And a yard over the farmstead.
    FarmInstanceTransform before[FarmRecord::kMaxInstances];
    // Elements 12 and 13 of each world matrix hold the position, needed here to put the yard over
    // the farmstead before the routes exist.
    map.context.ComputeInstanceTransforms(before, FarmRecord::kMaxInstances, farm);
    std::vector<ZhqVector2> yard;
    // Stops at the first instance with flag 4, as the yard is no longer empty from then on.
    for (uint32_t i = 0; i < farm.instanceCount && yard.empty(); ++i)
        if (farm.instances[i].packed & 4)
        {
            const float x = before[i].world[12], y = before[i].world[13];
            yard = {{x - 1, y - 1}, {x + 1, y - 1}, {x + 1, y + 1}, {x - 1, y + 1}};
        }
    ASSERT_FALSE(yard.empty());
    const std::vector<ZhqVector2>* outlines[3] = {&road, &bend, &yard};
    PlotLargeItem items[3] = {};
    for (int i = 0; i < 3; ++i)
    {
        const std::vector<ZhqVector2>& outline = *outlines[i];
        // The payload is a bare address and a count, so the three outlines must stay alive and
        // unchanged until the items are removed near the end.
        items[i].payload[0] = reinterpret_cast<uintptr_t>(outline.data());
        items[i].payload[1] = outline.size();
        // An identity matrix, because the outlines are already in world coordinates.
        items[i].matrix[0][0] = items[i].matrix[1][1] = items[i].matrix[2][2] = 1.0f;
        items[i].kind = 3;
    }
    map.plots.AddLargeItems(Key(5, 4), {3, items});
    map.context.ClearRoutes(farm, 0);

    FarmInstanceTransform transforms[FarmRecord::kMaxInstances];
    const uint32_t n = map.context.ComputeInstanceTransforms(transforms, FarmRecord::kMaxInstances, farm);
    // Hidden instances still get a transform, so transform i, point i and instance i all belong
    // together.
    ASSERT_EQ(n, farm.instanceCount);
    std::ostringstream json;
    // Nine significant digits carry a float through text unchanged. With fewer, a point close to
    // an edge could fall on the other side for Python.
    json.precision(9);
    json << "{\"polygons\":[";
    for (int i = 0; i < 3; ++i)
    {
        json << (i ? "," : "") << "[";
        const std::vector<ZhqVector2>& outline = *outlines[i];
        for (size_t k = 0; k < outline.size(); ++k)
            json << (k ? "," : "") << "[" << outline[k].x << "," << outline[k].y << "]";
        json << "]";
    }
    json << "],\"points\":[";
    for (uint32_t i = 0; i < n; ++i)
        json << (i ? "," : "") << "[" << transforms[i].world[12] << "," << transforms[i].world[13] << "]";
    json << "]}";
    const std::string file = testing::TempDir() + "farm_routes.json";
    // The temporary stream is destroyed at the end of this statement, which closes the file before
    // Python opens it.
    std::ofstream(file) << json.str();
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " " + LANDMARK_TESTS_DIR "/Fixtures/farm_route_cover.py " + file, status);
    ASSERT_EQ(status, 0) << output;
    ASSERT_EQ(output.size(), n + 1) << output; // one 0/1 a point, then a newline

    uint32_t hidden = 0, coveredFarmsteads = 0;
    for (uint32_t i = 0; i < n; ++i)
    {
        const bool covered = output[i] == '1';
        const bool farmstead = (farm.instances[i].packed & 4) != 0;
        // Checked both ways: a covered field must have flag 2, and an uncovered field or any
        // farmstead must not.
        EXPECT_EQ((farm.instances[i].packed & 2) != 0, covered && !farmstead) << "instance " << i;
        hidden += covered && !farmstead ? 1 : 0;
        coveredFarmsteads += covered && farmstead ? 1 : 0;
    }
    // These two counts keep the loop from passing on a layout where nothing was covered at all.
    EXPECT_GT(hidden, 0u) << "the road crosses fields";
    EXPECT_GT(coveredFarmsteads, 0u) << "the yard covers the farmstead";

    // Without the routes the bits clear again.
    map.plots.RemoveLargeItems(Key(5, 4), kRoutePolygonItemKinds);
    // ClearRoutes works the flag out afresh, so it must also take it off instances that it hid
    // before.
    map.context.ClearRoutes(farm, 0);
    for (uint32_t i = 0; i < farm.instanceCount; ++i)
        EXPECT_EQ(farm.instances[i].packed & 2, 0);
}

// Binary mode keeps line endings as written, so the comparison is byte for byte. A file that
// cannot be opened gives an empty string, which the caller rejects.
std::string ReadFile(const std::string& path)
{
    std::ifstream in(path, std::ios::binary);
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

// The fixture farm beside a road and a river through the farm system's jobs: the same bytes on
// one worker and on eight, and the fields, models and farmstead of the golden table.
TEST(FarmLayout, TheFixtureFarmIsTheSameOnOneAndEightWorkersAndMatchesItsGoldenTable)
{
    const std::string python = WorldViewTest::PythonWith("xml.etree.ElementTree");
    if (python.empty())
        GTEST_SKIP() << "no python3";
    std::string folders[3];
    // The third run repeats the first one's worker count, so output that varies from run to run
    // shows up apart from output that depends on the number of workers.
    const char* workers[3] = {"1", "8", "1"};
    for (int i = 0; i < 3; ++i)
    {
        // A folder for each run, so that no run overwrites the files of another.
        folders[i] = testing::TempDir() + "farm_layout_" + std::to_string(i);
        std::filesystem::create_directories(folders[i]);
        int status = 0;
        const std::string output = WorldViewTest::RunCapturingOutput(
            std::string(FARM_LAYOUT_SVG) + " " + folders[i] + " " + workers[i], status);
        ASSERT_EQ(status, 0) << output;
    }
    for (const char* file : {"/farm_layout.svg", "/farm_layout.json"})
    {
        const std::string first = ReadFile(folders[0] + file);
        EXPECT_FALSE(first.empty());
        EXPECT_EQ(first, ReadFile(folders[1] + file)) << file << " on eight workers";
        EXPECT_EQ(first, ReadFile(folders[2] + file)) << file << " on a second run";
    }
    int status = 0;
    const std::string output =
        WorldViewTest::RunCapturingOutput(python + " " LANDMARK_TESTS_DIR "/Fixtures/farm_layout_check.py " +
                                              folders[0] + " " LANDMARK_TESTS_DIR "/Fixtures/farm_layout_golden.json",
                                          status);
    EXPECT_EQ(status, 0) << output;
}
} // namespace FarmLayoutTests
