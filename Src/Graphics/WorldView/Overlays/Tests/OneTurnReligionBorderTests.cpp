// The one-turn and religion borders: their plot sets, values and rebuild requests, and what
// their draws carry.
#include "Graphics/WorldView/Overlays/OneTurnBorderOverlay.h"
#include "Graphics/WorldView/Overlays/ReligionBorderOverlay.h"
#include "Graphics/WorldView/Overlays/SplineBorderStyles.h"
#include "Graphics/WorldView/Overlays/Tests/BorderFixture.h"

#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/D3D12/CommandStreamD3D12.h"
#include "Graphics/Tests/RecordedFrame.h"
#include "Graphics/WorldView/Overlays/OverlayRenderContext.h"
#include "Graphics/WorldView/Overlays/OverlayTexture.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <array>
#include <cstring>
#include <set>
#include <string>
#include <vector>

namespace OneTurnReligionBorderTests
{
namespace
{
using BorderTestFixture::Map;

uint64_t Key(int x, int y)
{
    return Map::Key(x, y);
}

// Holds what a test needs from one draw, copied out of the recorded frame and the stream's state
// records so that it outlives both.
struct BorderDraw
{
    // 0 for a line draw and 1 for a fill draw.
    uint16_t method = 0;
    uint32_t primitives = 0;
    // The texture in slot 1, which the tests compare with the texture number of the style they
    // set.
    uint16_t secondTexture = 0;
    // The 64 constant bytes as floats: 0 to 3 and 4 to 7 hold the two line colours, 8 to 11 the
    // fill colour, and 12 and 13 the two numbers at the end of a style entry.
    std::array<float, 16> constants{};
};

// One render of the whole map: the set's name and its draws in order.
std::vector<BorderDraw> RenderAll(CultureBordersOverlay& overlay, std::string& setName)
{
    Graphics::CommandStream* stream = overlay.CreateCommandStream();
    EXPECT_NE(stream, nullptr);
    std::vector<BorderDraw> draws;
    if (stream == nullptr)
        return draws;
    OverlayRenderContext context;
    context.stream = stream;
    context.target = 2;
    // The rectangle reaches far past the small test maps on each side, so view culling drops no
    // chunk and the draw counts depend on the geometry alone.
    const float rect[4] = {-1.0e6f, -1.0e6f, 1.0e6f, 1.0e6f};
    std::memcpy(context.viewRect, rect, sizeof rect);
    EXPECT_NE(overlay.Render(context), Graphics::kNoRecord);
    // The stream has to be submitted before the frame is read back, or its set would not be among
    // the recorded ones.
    stream->SubmitAll();
    const GraphicsTest::RecordedFrame frame = GraphicsTest::RecordedFrame::Read();
    // This is a soft check, so the loop below still runs on a wrong count. With no set at all,
    // setName keeps the caller's text and the name check in the test fails as well.
    EXPECT_EQ(frame.sets.size(), 1u);
    for (const auto& set : frame.sets)
    {
        setName = set.name;
        EXPECT_EQ(set.record.surface.pipelineTemplate, 46u);
        for (const auto& range : set.ranges)
            for (const auto& draw : range.draws)
            {
                // The draw record holds an index into the stream's own state records with a flag
                // bit mixed in. The flag is masked off before indexing, otherwise the lookup would
                // land far outside the records.
                const Graphics::DrawState& state =
                    static_cast<const Graphics::CommandStreamD3D12*>(stream)
                        ->GetStateRecords()[draw.record.state & ~Graphics::kStreamStateBit];
                EXPECT_EQ(state.shaderPackage, 33u);
                EXPECT_EQ(state.textureCount, 2u);
                BorderDraw d;
                d.method = draw.record.method;
                d.primitives = state.primitiveCount;
                d.secondTexture = state.textures[1];
                EXPECT_EQ(draw.constants.size(), 64u);
                // EXPECT_EQ does not leave the function, so the size is tested again to keep the
                // copy from reading past a shorter constant block. The floats stay zero in that
                // case.
                if (draw.constants.size() == 64u)
                    std::memcpy(d.constants.data(), draw.constants.data(), 64);
                draws.push_back(d);
            }
    }
    // The frame ends and the stream goes only after the draws are copied, because the state
    // records read above belong to the stream.
    Graphics::SubmissionList::EndFrame();
    Graphics::CommandStream::Destroy(stream);
    return draws;
}

// Empties the shared style list when a test ends. Being a destructor it also runs when an ASSERT
// returns early, so a style added by one test cannot reach the next.
struct StyleReset
{
    ~StyleReset() { SplineBorderStyles::Clear(); }
};

// The distinct line chains of the given cells (kNone left out).
std::set<uint16_t> ChainsOf(const CultureBordersOverlay& overlay, int width,
                            std::initializer_list<std::pair<int, int>> plots)
{
    // Cells of one region share the chunk that starts their outline, so the size of this set is
    // the number of separate outlines among the given cells. Two cells of one region give 1, and
    // cells without a border give 0.
    std::set<uint16_t> chains;
    for (const auto& [x, y] : plots)
    {
        // Cells are stored row by row, so (4, 2) on a map 6 wide is cell 16. Nothing wraps or
        // checks the coordinates here, and callers must name plots on the map.
        const uint16_t chunk = overlay.GetCells()[static_cast<size_t>(x + y * width)].lineChunk;
        if (chunk != Borders::kNone)
            chains.insert(chunk);
    }
    return chains;
}
} // namespace

// Each case starts from an ownerless map 5 wide and 3 high, assigns its plots to owner 0 and lists
// the cells that should end up inside. Columns wrap when the map does, while rows never do.
TEST(OneTurnBorderOverlayTest, AssignPlotsWrapsSkipsOffMapPlotsAndAlwaysAsksForARebuild)
{
    struct Case
    {
        const char* name;
        bool wrap;
        std::vector<uint64_t> plots;
        // Must be in ascending order, since it is compared with a list gathered by scanning the
        // cells from 0. On this map (3, 2) is 3 + 2 * 5 = 13, and column -11 wraps to 4, which in
        // row 1 gives cell 9.
        std::vector<size_t> inside; // cells that end with owner 0
    } cases[] = {
        {"no plots", false, {}, {}},
        {"plain", false, {Key(1, 1), Key(3, 2)}, {6, 13}},
        {"west of the seam wraps", true, {Key(-1, 0)}, {4}},
        {"far west wraps", true, {Key(-11, 1)}, {9}},
        {"east of the seam wraps", true, {Key(6, 2)}, {11}},
        {"off the map unwrapped is skipped", false, {Key(-1, 0), Key(5, 1)}, {}},
        {"rows off the map are skipped", true, {Key(1, -1), Key(1, 3)}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Map map({".....", ".....", "....."}, c.wrap);
        OneTurnBorderOverlay overlay("OneTurnBorder");
        overlay.Load({});
        overlay.Create(map.params);
        overlay.AssignPlots(c.plots.data(), static_cast<uint32_t>(c.plots.size()), 0);
        // Holds for the empty list and for lists whose plots are all skipped too: the request does
        // not depend on a cell having changed.
        EXPECT_TRUE(overlay.IsRebuildRequested());
        std::vector<size_t> inside;
        for (size_t i = 0; i < overlay.GetCells().size(); ++i)
        {
            if (overlay.GetCells()[i].owner == 0)
                inside.push_back(i);
            // Neighbours are not marked: the builder sees owner changes itself.
            EXPECT_EQ(overlay.GetCells()[i].dirty, 0);
        }
        EXPECT_EQ(inside, c.inside);
        // Flush builds the borders at once, so line chunks exist exactly when at least one plot
        // landed on the map.
        overlay.Flush(0);
        EXPECT_EQ(overlay.GetLineChunks().empty(), c.inside.empty());
    }
}

// Two groups that do not touch are assigned, then one is released and finally the rest is cleared.
// After each step the chains show which outlines are left.
TEST(OneTurnBorderOverlayTest, ReleasedAndClearedPlotsDisappearAtTheNextUpdate)
{
    Map map({"......", "......", "......"}, false);
    OneTurnBorderOverlay parks("NationalParksBorder");
    parks.Load({});
    parks.Create(map.params);
    // The first group fills the top left corner and the second the bottom right, so they form two
    // outlines although both have owner 0.
    const uint64_t first[] = {Key(0, 0), Key(1, 0), Key(0, 1)};
    const uint64_t second[] = {Key(4, 2), Key(5, 2)};
    parks.AssignPlots(first, 3, 0);
    parks.AssignPlots(second, 2, 0);
    parks.Flush(0);
    EXPECT_EQ(ChainsOf(parks, 6, {{0, 0}, {4, 2}}).size(), 2u);

    parks.ReleasePlots(first, 3);
    EXPECT_TRUE(parks.IsRebuildRequested());
    // The release changes owners and asks for a rebuild, but the outlines go only when the overlay
    // is updated. Flush then completes the build before the chains are read.
    parks.Update(0);
    parks.Flush(0);
    EXPECT_TRUE(ChainsOf(parks, 6, {{0, 0}, {1, 0}, {0, 1}}).empty());
    EXPECT_EQ(ChainsOf(parks, 6, {{4, 2}}).size(), 1u);

    parks.ClearAll();
    // 64 is the owner value of a cell that belongs to nobody on this map, so clearing leaves no
    // owner behind.
    for (const auto& cell : parks.GetCells())
        EXPECT_EQ(cell.owner, 64u);
    // Cell 16 is plot (4, 2), still assigned when the clear ran. Unlike AssignPlots, ClearAll
    // marks such a cell dirty.
    EXPECT_EQ(parks.GetCells()[16].dirty, 1);
    parks.Flush(0);
    EXPECT_TRUE(ChainsOf(parks, 6, {{4, 2}, {5, 2}}).empty());
}

TEST(ReligionBorderOverlayTest, ValuesAreStoredAndOnlyChangesAskForARebuild)
{
    Map map({"....", "....", "...."}, true);
    map.params.splitByValue = 1;
    ReligionBorderOverlay overlay("ReligionBorder#1");
    overlay.Load({});
    overlay.Create(map.params);
    // On this map, 4 wide and 3 high, the first plot is cell 5 and column -1 wraps to 3, giving 3
    // + 2 * 4 = 11. Rows 3 and -1 are off the map and are dropped even though columns wrap.
    const uint64_t plots[] = {Key(1, 1), Key(-1, 2), Key(1, 3), Key(2, -1)};
    overlay.SetPlotsValue(plots, 4, 0);
    // A value of 0 comes back as 0x1000000: the top byte is 1 and the three colour bytes stay 0.
    EXPECT_EQ(overlay.GetCells()[5].value, 0x1000000);
    EXPECT_EQ(overlay.GetCells()[11].value, 0x1000000) << "x wrapped";
    EXPECT_EQ(overlay.GetCells()[5].dirty, 1);
    EXPECT_TRUE(overlay.IsRebuildRequested());
    // The flush uses up the request, so the check after the second identical call starts from a
    // clear flag.
    overlay.Flush(0);
    overlay.SetPlotsValue(plots, 4, 0);
    EXPECT_FALSE(overlay.IsRebuildRequested()) << "the same values again";
    // A count of 1 touches the first plot alone, which is why cell 11 keeps its old value below.
    overlay.SetPlotsValue(plots, 1, 0xFF00FF00u);
    EXPECT_TRUE(overlay.IsRebuildRequested());
    EXPECT_EQ(static_cast<uint32_t>(overlay.GetCells()[5].value), 0xFF00FF00u);
    EXPECT_EQ(overlay.GetCells()[11].value, 0x1000000);
}

// A region here is a run of neighbouring plots with the same value and the same owner. The test
// varies one while holding the other, then shows that an owner change stays hidden until a value
// change asks for a rebuild.
TEST(ReligionBorderOverlayTest, RegionsSplitByValueAndByOwnerAndOwnersAloneDoNotRebuild)
{
    Map map({"......", "......", "......"}, false);
    map.params.splitByValue = 1;
    map.params.showFill = 1;
    ReligionBorderOverlay overlay("ReligionBorder#1");
    overlay.Load({});
    overlay.Create(map.params);
    // Plots 0 to 2 of the middle row get owner 2 and plot 3 gets owner 5. With the values set
    // below, the row splits into plot 0, plots 1 and 2, and plot 3.
    for (int x = 0; x < 4; ++x)
        overlay.SetPlotOwner(Key(x, 1), x < 3 ? 2 : 5);
    EXPECT_FALSE(overlay.IsRebuildRequested()) << "owners alone";
    const uint64_t red[] = {Key(0, 1)};
    const uint64_t blue[] = {Key(1, 1), Key(2, 1), Key(3, 1)};
    overlay.SetPlotsValue(red, 1, 0xFF0000FFu);
    overlay.SetPlotsValue(blue, 3, 0xFFFF0000u);
    overlay.Flush(0);
    // One owner, two values: two regions; one value across two owners: two regions.
    EXPECT_EQ(ChainsOf(overlay, 6, {{0, 1}, {1, 1}}).size(), 2u);
    EXPECT_EQ(ChainsOf(overlay, 6, {{2, 1}, {3, 1}}).size(), 2u);
    EXPECT_EQ(ChainsOf(overlay, 6, {{1, 1}, {2, 1}}).size(), 1u);

    // The new owner shows at the next rebuild, which only a value change asks for.
    overlay.SetPlotOwner(Key(3, 1), 2);
    EXPECT_FALSE(overlay.IsRebuildRequested());
    // No rebuild is pending, so this update leaves the old chains standing and plot 3 is still a
    // region of its own.
    overlay.Update(0);
    EXPECT_EQ(ChainsOf(overlay, 6, {{2, 1}, {3, 1}}).size(), 2u);
    // Changing plot 0 is enough to bring in the new owner of plot 3: the rebuild covers the other
    // regions too, and plots 1 to 3 join into one.
    overlay.SetPlotsValue(red, 1, 0xFF00FF00u);
    overlay.Flush(0);
    EXPECT_EQ(ChainsOf(overlay, 6, {{1, 1}, {2, 1}, {3, 1}}).size(), 1u);
}

TEST(ReligionBorderOverlayTest, GovernmentOwnersAtOrAboveTheTableCountAreNone)
{
    Map map({"....", "...."}, false);
    // With a count of 3 the valid owners are 0 to 2, and 3 itself stands for no owner. Owner 40 is
    // therefore stored as 3 and not as given.
    map.params.ownerCount = 3;
    ReligionBorderOverlay overlay("ReligionBorder#3");
    overlay.Load({});
    overlay.Create(map.params);
    overlay.SetPlotOwner(Key(0, 0), 2);
    overlay.SetPlotOwner(Key(1, 0), 3);
    overlay.SetPlotOwner(Key(2, 0), 40);
    EXPECT_EQ(overlay.GetCells()[0].owner, 2u);
    EXPECT_EQ(overlay.GetCells()[1].owner, 3u);
    EXPECT_EQ(overlay.GetCells()[2].owner, 3u);
}

class OneTurnReligionRenderTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        // The border resources need a started renderer, so they are built after the base set-up
        // and released before the base tear-down.
        BuildBorderDrawResources(resources);
    }
    void TearDown() override
    {
        ReleaseBorderDrawResources(resources);
        WorldViewRendererTest::TearDown();
    }
    BorderDrawResources resources;
};

TEST_F(OneTurnReligionRenderTest, TwoGroupsDrawTwoClosedLinesInTheStyleColourAndNoFill)
{
    StyleReset reset;
    SplineBorderStyles::List().push_back(
        {Platform::HashString("RangedAttackBorder"), 17, {0.25f, 0.5f, 0.75f, 1.0f}, 0.3f, 0.9f});
    Map map({".......", ".0...0.", "......."}, false);
    OneTurnBorderOverlay overlay("RangedAttackBorder");
    map.CreateOn(overlay, resources);
    // The style is looked up by the hash of the label, so the overlay's label and the name hashed
    // into the list above must match.
    overlay.SetStyle(Platform::HashString(overlay.GetLabel()));
    // A fill switched on by hand is still never drawn.
    overlay.SetShowFill(true);
    overlay.Flush(0);
    std::string name;
    const std::vector<BorderDraw> draws = RenderAll(overlay, name);
    EXPECT_EQ(name, "WorldView OneTurnBorder");
    // Two loops, each its own chain (a loop takes two chunks of at most 256 vertices).
    EXPECT_EQ(ChainsOf(overlay, 7, {{1, 1}, {5, 1}}).size(), 2u);
    EXPECT_EQ(draws.size(), 4u);
    for (const BorderDraw& d : draws)
    {
        EXPECT_EQ(d.method, 0u) << "lines only";
        EXPECT_GT(d.primitives, 0u);
        EXPECT_EQ(d.secondTexture, 17u);
        // The style colour appears twice, as first and second line colour. The fill colour stays
        // zero, and the style's 0.3 and 0.9 follow in slots 12 and 13.
        const std::array<float, 16> expected = {0.25f, 0.5f, 0.75f, 1.0f, 0.25f, 0.5f, 0.75f, 1.0f,
                                                0.0f,  0.0f, 0.0f,  0.0f, 0.3f,  0.9f, 0.0f,  0.0f};
        EXPECT_EQ(d.constants, expected);
    }
    // The overlay is shut down while the renderer still runs, before TearDown releases the shared
    // resources.
    overlay.Shutdown(0);
}

TEST_F(OneTurnReligionRenderTest, ReligionFillsComeFirstAtHalfTheLinesOpacity)
{
    StyleReset reset;
    SplineBorderStyles::List().push_back({Platform::HashString("ReligionBorder"), 12, {1, 1, 1, 1}, 0.5f, 1.0f});
    struct Case
    {
        const char* name;
        uint32_t value;
        // The value holds red in its lowest byte and opacity in its highest. For 0xC8996633 red is
        // 0x33 = 51, or 0.2, and opacity is 0xC8 = 200. The fill gets half of that, 100, and an
        // opacity of 1 halves to 0 in whole numbers.
        std::array<float, 4> line, fill;
    } cases[] = {
        {"a colour", 0xC8996633u, {0.2f, 0.4f, 0.6f, 200.0f / 255.0f}, {0.2f, 0.4f, 0.6f, 100.0f / 255.0f}},
        // Zero is stored as 0x1000000: an almost invisible line and no fill.
        {"zero", 0, {0.0f, 0.0f, 0.0f, 1.0f / 255.0f}, {0.0f, 0.0f, 0.0f, 0.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Map map({"....", ".33.", "...."}, false);
        map.params.showFill = 1;
        map.params.splitByValue = 1;
        ReligionBorderOverlay overlay("ReligionBorder#1");
        map.CreateOn(overlay, resources);
        overlay.SetStyle(Platform::HashString("ReligionBorder"));
        const uint64_t plots[] = {Key(1, 1), Key(2, 1)};
        overlay.SetPlotsValue(plots, 2, c.value);
        overlay.Flush(0);
        std::string name;
        const std::vector<BorderDraw> draws = RenderAll(overlay, name);
        EXPECT_EQ(name, "WorldView CultureBorders");
        // This has to stop the test on failure, because front() and back() below are undefined on
        // an empty list.
        ASSERT_GE(draws.size(), 2u);
        EXPECT_EQ(draws.front().method, 1u) << "fills first";
        EXPECT_EQ(draws.back().method, 0u);
        for (const BorderDraw& d : draws)
        {
            EXPECT_EQ(d.secondTexture, 12u);
            EXPECT_FLOAT_EQ(d.constants[12], 0.5f);
            EXPECT_FLOAT_EQ(d.constants[13], 1.0f);
            // Fills and lines use separate colour slots: a fill leaves the first colour zero and
            // sets the third, while a line sets the first two alike and leaves the third zero.
            for (int i = 0; i < 4; ++i)
                if (d.method == 1)
                {
                    EXPECT_FLOAT_EQ(d.constants[static_cast<size_t>(i)], 0.0f);
                    EXPECT_FLOAT_EQ(d.constants[8 + static_cast<size_t>(i)], c.fill[static_cast<size_t>(i)]);
                }
                else
                {
                    EXPECT_FLOAT_EQ(d.constants[static_cast<size_t>(i)], c.line[static_cast<size_t>(i)]);
                    EXPECT_FLOAT_EQ(d.constants[4 + static_cast<size_t>(i)], c.line[static_cast<size_t>(i)]);
                    EXPECT_FLOAT_EQ(d.constants[8 + static_cast<size_t>(i)], 0.0f);
                }
        }
        overlay.Shutdown(0);
    }
}
} // namespace OneTurnReligionBorderTests
