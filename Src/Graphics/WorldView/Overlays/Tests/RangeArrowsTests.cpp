// The range arrows: the arc mesh, the arrows a lens record adds, focus and growth, and the two
// passes a map copy records.
#include "Graphics/WorldView/Overlays/RangeArrows.h"
#include "Graphics/WorldView/Overlays/Tests/BorderFixture.h"

#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/D3D12/CommandStreamD3D12.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Renderer.h"
#include "Graphics/Scene/RenderView.h"
#include "Graphics/Tests/RecordedFrame.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace RangeArrowsTests
{
namespace
{
// The parabola's heights at x = 300 j / 64 for a height of 50, evaluated in Python from
// z = h - (x - L / 2)^2 4 h / L^2.
constexpr float kHeights[65] = {
    0.0f,        3.07617188f, 6.0546875f,  8.93554688f, 11.71875f,   14.4042969f, 16.9921875f, 19.4824219f, 21.875f,
    24.1699219f, 26.3671875f, 28.4667969f, 30.46875f,   32.3730469f, 34.1796875f, 35.8886719f, 37.5f,       39.0136719f,
    40.4296875f, 41.7480469f, 42.96875f,   44.0917969f, 45.1171875f, 46.0449219f, 46.875f,     47.6074219f, 48.2421875f,
    48.7792969f, 49.21875f,   49.5605469f, 49.8046875f, 49.9511719f, 50.0f,       49.9511719f, 49.8046875f, 49.5605469f,
    49.21875f,   48.7792969f, 48.2421875f, 47.6074219f, 46.875f,     46.0449219f, 45.1171875f, 44.0917969f, 42.96875f,
    41.7480469f, 40.4296875f, 39.0136719f, 37.5f,       35.8886719f, 34.1796875f, 32.3730469f, 30.46875f,   28.4667969f,
    26.3671875f, 24.1699219f, 21.875f,     19.4824219f, 16.9921875f, 14.4042969f, 11.71875f,   8.93554688f, 6.0546875f,
    3.07617188f, 0.0f};

// Thickness and width are full measures that the overlay halves: 2 becomes a half thickness of 1
// and 8 a half width of 4. The name hash matters too, since arrows are added only when an art of
// exactly this name exists.
RangeArrowArt DefaultArt(float animSpeed = 1.0f)
{
    RangeArrowArt art;
    art.nameHash = Platform::HashString("DefaultRangeArrows");
    art.texture = 9;
    art.thickness = 2.0f;
    art.height = 40.0f;
    art.width = 8.0f;
    art.animSpeed = animSpeed;
    return art;
}

// The head model's draw: a state block the test makes.
uint32_t g_HeadState = 0;
// The model pointer is ignored, so whatever g_HeadState holds at the time of the draw is used. The
// state block has to be created before the frame is rendered.
uint32_t HeadStateOf(const void*)
{
    return g_HeadState;
}

// A 10 x 6 map of hexes 64 units wide.
void MakeResources(RangeArrowResources& resources, std::vector<RangeArrowArt> arts)
{
    // The whole list is replaced, so a test may call this again to change the art between cases.
    resources.arts = std::move(arts);
    resources.Create(BorderTestFixture::HexToWorld(), 10, 6);
}

// The world point of an arc-space point through an arrow's transform.
void ToWorld(const RangeArrow& arrow, float x, float y, float out[2])
{
    // Points are row vectors here: row 0 is where +x goes, row 1 where +y goes, and row 3 is the
    // arrow's start. Height is left out because the callers compare ground positions only.
    const ZhqMatrixRow& m = arrow.transform;
    out[0] = x * m.mRow0.x + y * m.mRow1.x + m.mRow3.x;
    out[1] = x * m.mRow0.y + y * m.mRow1.y + m.mRow3.y;
}
} // namespace

TEST(RangeArrowMeshTest, TheArcFollowsTheParabolaAndClosesItsTube)
{
    RangeArcVertex arc[RangeArrows::kArcVertices];
    // The arguments are length, peak height, half width and half thickness, so each ring spans y
    // from -4 to 4 and lies 1 above and below the parabola.
    RangeArrows::BuildArc(300.0f, 50.0f, 4.0f, 1.0f, arc);
    for (uint32_t j = 0; j <= RangeArrows::kSegments; ++j)
    {
        SCOPED_TRACE(j);
        const float x = 300.0f * static_cast<float>(j) / 64.0f;
        const float ys[4] = {-4.0f, 4.0f, 4.0f, -4.0f};
        const float dz[4] = {1.0f, 1.0f, -1.0f, -1.0f};
        const float vs[4] = {0.0f, 1.0f, 0.0f, 1.0f};
        // Four corners make a ring, in the order top left, top right, bottom right, bottom left,
        // taking -y as left. v runs 0, 1, 0, 1 around it, so the texture's v direction is reversed
        // on the underside.
        for (uint32_t k = 0; k < 4; ++k)
        {
            const RangeArcVertex& v = arc[4 * j + k];
            EXPECT_NEAR(v.x, x, 1e-4);
            EXPECT_EQ(v.y, ys[k]);
            EXPECT_NEAR(v.z, kHeights[j] + dz[k], 1e-4);
            EXPECT_FLOAT_EQ(v.u, static_cast<float>(j) / 64.0f);
            EXPECT_EQ(v.v, vs[k]);
        }
    }
    // Both ends on the ground.
    EXPECT_NEAR(arc[0].z - 1.0f, 0.0f, 1e-4);
    // The last vertex is corner 3 of ring 64, on the bottom face. The half thickness is therefore
    // added back here, where the first vertex, on the top face, has it taken off.
    EXPECT_NEAR(arc[RangeArrows::kArcVertices - 1].z + 1.0f, 0.0f, 1e-4);
    EXPECT_NEAR(arc[RangeArrows::kArcVertices - 1].x, 300.0f, 1e-4);

    uint16_t indices[RangeArrows::kArcIndices];
    RangeArrows::BuildArcIndices(indices);
    // One segment takes 24 indices, two triangles for each of the four sides, and joins ring 0
    // (vertices 0 to 3) to ring 1 (4 to 7). The sides come in the order top, -y, bottom, +y.
    const std::vector<uint16_t> first(indices, indices + 24);
    EXPECT_EQ(first, (std::vector<uint16_t>{0, 4, 5, 0, 5, 1, 3, 7, 4, 3, 4, 0, 3, 6, 7, 3, 2, 6, 2, 5, 6, 2, 1, 5}));
    // The pattern repeats with 4 added per segment. Segment 63 starts at vertex 252, so the
    // closing triangle 2, 1, 5 becomes 254, 253, 257.
    const std::vector<uint16_t> last(indices + RangeArrows::kArcIndices - 3, indices + RangeArrows::kArcIndices);
    EXPECT_EQ(last, (std::vector<uint16_t>{254, 253, 257}));
    for (uint16_t index : indices)
        EXPECT_LT(index, RangeArrows::kArcVertices);
}

TEST(RangeArrowMeshTest, AnArrowOfNoLengthStaysFinite)
{
    RangeArcVertex arc[RangeArrows::kArcVertices];
    // The parabola divides by the length squared, so evaluated plainly at length 0 it would give 0
    // / 0, which is not a number, and spoil every height.
    RangeArrows::BuildArc(0.0f, 50.0f, 4.0f, 1.0f, arc);
    for (const RangeArcVertex& v : arc)
        EXPECT_TRUE(std::isfinite(v.z));
}

// SetUp leaves the resources loaded but without arts or a map. A test goes on with MakeResources,
// Add, Focus and Update, in that order, before Render has an arc to draw.
class RangeArrowsTest : public WorldViewRendererTest
{
protected:
    // The renderer has to be up before anything is loaded, and the resources are loaded before the
    // arrows are given their address.
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        resources.Load();
        ASSERT_TRUE(arrows.Load(&resources));
    }
    // This undoes SetUp backwards: the arrows let go first, then the resources they point to, then
    // the renderer.
    void TearDown() override
    {
        arrows.Init();
        resources.Init();
        WorldViewRendererTest::TearDown();
    }
    // Each pair reads attacker column, attacker row, target column, target row. The copied list
    // lives only until this call returns.
    void Add(std::initializer_list<RangeArrowPair> pairs)
    {
        const std::vector<RangeArrowPair> list(pairs);
        arrows.AddArrows(list.data(), static_cast<uint32_t>(list.size()));
    }
    // What one recorded arc draw came to. The growth stays 0 if the constant block did not have
    // the expected size.
    struct ArcDraw
    {
        uint32_t primitives = 0;
        float growth = 0.0f;
        uint16_t texture = 0;
    };
    // One frame of one copy: the arc draws, and the set names in order.
    std::vector<ArcDraw> Render(float frameTime, std::vector<std::string>* names = nullptr)
    {
        RenderView view;
        view.frameTime = frameTime;
        const uint16_t constants[4] = {1, 1, 1, 1};
        arrows.Render(view, constants, 0);
        // The frame has to be read before EndCommandFrame, because the state records looked up
        // below belong to the stream which that call resets.
        const GraphicsTest::RecordedFrame frame = GraphicsTest::RecordedFrame::Read();
        EXPECT_EQ(GraphicsTest::DrawsOutsidePackage(frame, RangeArrows::kArcProgram, "WorldView RangedArrow"),
                  std::vector<uint16_t>{})
            << "the draws name an instance of the program";
        std::vector<ArcDraw> draws;
        for (const auto& set : frame.sets)
        {
            if (names)
                names->push_back(set.name);
            EXPECT_EQ(set.record.surface.pipelineTemplate, RangeArrows::kPass);
            for (const auto& range : set.ranges)
                for (const auto& draw : range.draws)
                {
                    // The head pass shares this loop for the name list and the pass check, but its
                    // draws have another constant block and must not be decoded as arcs.
                    if (set.name != "WorldView RangedArrow")
                        continue;
                    // The record's state carries a flag bit that marks it as the stream's own.
                    // Masking it off leaves the index into the stream's state records.
                    const Graphics::DrawState& state =
                        static_cast<const Graphics::CommandStreamD3D12*>(arrows.GetStream())
                            ->GetStateRecords()[draw.record.state & ~Graphics::kStreamStateBit];
                    EXPECT_EQ(state.shaderPackage, RangeArrows::kArcProgram);
                    EXPECT_EQ(state.indexBuffer, arrows.GetArcIndexBuffer());
                    EXPECT_EQ(state.vertexBuffer, arrows.GetArcVertexBuffer());
                    ArcDraw d;
                    d.primitives = state.primitiveCount;
                    d.texture = state.textures[0];
                    EXPECT_EQ(draw.constants.size(), sizeof(RangeArcConstants));
                    // The expectation above does not stop the test, so the size is tested again
                    // before copying. The growth sits at byte 80 of RangeArcConstants, and a
                    // change to that layout has to be followed here.
                    if (draw.constants.size() == sizeof(RangeArcConstants))
                        std::memcpy(&d.growth, draw.constants.data() + 80, sizeof d.growth);
                    draws.push_back(d);
                }
        }
        // The frame's end resets the arrows' stream for the next.
        Graphics::EndCommandFrame();
        return draws;
    }

    // Declared before the arrows so that it is destroyed after them, as they hold its address.
    RangeArrowResources resources;
    RangeArrows arrows;
};

TEST_F(RangeArrowsTest, PairsBecomeArrowsAimedTheShortWayAndOffMapPairsAreIgnored)
{
    MakeResources(resources, {DefaultArt()});
    // Only the first three pairs lie on the map. The others have an attacker in column -1, a
    // target in row 6 of rows 0 to 5, and a target in column 10, which is rejected and not wrapped
    // to column 0.
    Add({{2, 2, 4, 3}, {9, 2, 0, 2}, {1, 1, 8, 1}, {-1, 2, 3, 3}, {2, 2, 3, 6}, {2, 2, 10, 2}});
    const std::vector<RangeArrow>& held = arrows.GetArrows();
    ASSERT_EQ(held.size(), 3u);
    // The group is the target hex, with its row in the low 16 bits and its column above them.
    // Target column 4, row 3 gives 3 + 4 * 65536 = 262147.
    EXPECT_EQ(held[0].group, 3u | 4u << 16);
    EXPECT_FLOAT_EQ(held[0].halfWidth, 4.0f);
    EXPECT_FLOAT_EQ(held[0].halfThickness, 1.0f);
    // Adding an arrow builds no mesh. The count stays 0 until the arrow's group is focused and an
    // update follows.
    EXPECT_EQ(held[0].primitiveCount, 0u);
    // Across the seam the target is the copy next to the attacker: one hex east, one hex west.
    EXPECT_EQ(held[1].group, 2u);
    EXPECT_FLOAT_EQ(held[1].toWorld[0] - held[1].fromWorld[0], 64.0f);
    // From column 1 to column 8 is 7 hexes directly but only 3 the other way around a map 10 wide,
    // so the x distance is -3 * 64 = -192.
    EXPECT_FLOAT_EQ(held[2].toWorld[0] - held[2].fromWorld[0], -192.0f);
    // The transform turns +x toward the target and starts at the attacker.
    for (const RangeArrow& arrow : held)
    {
        const float dx = arrow.toWorld[0] - arrow.fromWorld[0], dy = arrow.toWorld[1] - arrow.fromWorld[1];
        float end[2];
        // The arc's end lies at x = length, y = 0 in its own space. For the second arrow that is
        // (64, 0), which has to land 64 units east of its attacker.
        ToWorld(arrow, std::sqrt(dx * dx + dy * dy), 0.0f, end);
        EXPECT_NEAR(end[0], arrow.toWorld[0], 1e-3);
        EXPECT_NEAR(end[1], arrow.toWorld[1], 1e-3);
    }
}

TEST_F(RangeArrowsTest, WithoutTheDefaultArtNoArrowIsAdded)
{
    RangeArrowArt other = DefaultArt();
    other.nameHash = Platform::HashString("OtherRangeArrows");
    // An empty list and a list holding only another name behave alike: no other art is taken in
    // place of the default one.
    for (const std::vector<RangeArrowArt>& arts : {std::vector<RangeArrowArt>{}, std::vector<RangeArrowArt>{other}})
    {
        MakeResources(resources, arts);
        Add({{2, 2, 4, 3}});
        EXPECT_TRUE(arrows.GetArrows().empty());
    }
}

TEST_F(RangeArrowsTest, FocusBuildsTheFirstArcOfTheGroupAndAddingWaitsForTheNextFocus)
{
    MakeResources(resources, {DefaultArt()});
    // A hex no arrow targets: nothing is built or drawn.
    arrows.Focus(4, 3);
    arrows.Update(0);
    EXPECT_TRUE(Render(0.1f).empty());
    // Arrows added while focused wait for the next focus.
    arrows.Focus(4, 3);
    // Both arrows target column 4, row 3 and so share a group, which lets the test see which of
    // them gets the arc.
    Add({{2, 2, 4, 3}, {3, 1, 4, 3}});
    arrows.Update(0);
    EXPECT_EQ(arrows.GetArrows()[0].primitiveCount, 0u);
    EXPECT_TRUE(Render(0.1f).empty());
    // Focusing the hex that is already focused is not skipped: it picks up the waiting arrows. It
    // also keeps the time they have already grown.
    arrows.Focus(4, 3);
    arrows.Update(0);
    EXPECT_EQ(arrows.GetArrows()[0].primitiveCount, RangeArrows::kArcTriangles);
    EXPECT_EQ(arrows.GetArrows()[1].primitiveCount, 0u) << "one arc at a time";
    // The staged arc is the first arrow's parabola.
    RangeArcVertex expected[RangeArrows::kArcVertices];
    const RangeArrow& first = arrows.GetArrows()[0];
    const float dx = first.toWorld[0] - first.fromWorld[0], dy = first.toWorld[1] - first.fromWorld[1];
    RangeArrows::BuildArc(std::sqrt(dx * dx + dy * dy), 40.0f, 4.0f, 1.0f, expected);
    // This compares bytes, not nearly equal floats, so the expected arc has to be built from the
    // same length and the halved art sizes 4 and 1.
    EXPECT_EQ(std::memcmp(expected, arrows.GetArcVertices(), sizeof expected), 0);
    std::vector<std::string> names;
    const std::vector<ArcDraw> draws = Render(0.25f, &names);
    // The arc's set comes before the head's, and the head's set is recorded even though this art
    // has no head model.
    EXPECT_EQ(names, (std::vector<std::string>{"WorldView RangedArrow", "WorldView RangedArrowHead"}));
    ASSERT_EQ(draws.size(), 1u);
    // 64 segments of 8 triangles each.
    EXPECT_EQ(draws[0].primitives, 512u);
    EXPECT_EQ(draws[0].texture, 9u);
    // The growth runs from the focus on: the frame before the arc was built counts too.
    EXPECT_FLOAT_EQ(draws[0].growth, 0.35f);
}

TEST_F(RangeArrowsTest, GrowthRunsAtTheArtSpeedAndUnfocusResetsOnlyTheFirstArrow)
{
    struct Case
    {
        // Growth gains speed times frame time and stops at 1. At speed 2 a frame of 0.25 s adds
        // 0.5, so the third frame would reach 1.5 and is held at 1.
        float animSpeed;
        std::vector<float> growth; // per frame of 0.25 s
    } cases[] = {
        {2.0f, {0.5f, 1.0f, 1.0f}},
        // Without a speed the arc shows whole at once.
        {0.0f, {1.0f, 1.0f, 1.0f}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.animSpeed);
        // The arrows of the previous case go first, since Add only appends and the draws below
        // would otherwise come from the old ones.
        arrows.Clear();
        MakeResources(resources, {DefaultArt(c.animSpeed)});
        Add({{2, 2, 4, 3}, {3, 1, 4, 3}});
        arrows.Focus(4, 3);
        arrows.Update(0);
        for (float growth : c.growth)
        {
            const std::vector<ArcDraw> draws = Render(0.25f);
            ASSERT_EQ(draws.size(), 1u);
            EXPECT_FLOAT_EQ(draws[0].growth, growth);
        }
    }
    // Both arrows of the group grew; unfocusing resets the first only, so refocusing replays it.
    EXPECT_FLOAT_EQ(arrows.GetArrows()[0].animTime, 0.0f) << "speed 0 never grows";
    arrows.Clear();
    MakeResources(resources, {DefaultArt(1.0f)});
    Add({{2, 2, 4, 3}, {3, 1, 4, 3}});
    arrows.Focus(4, 3);
    arrows.Update(0);
    // The draws are of no interest here. The frame is rendered to move both arrows of the group to
    // 0.25 s, although only the first one is drawn.
    Render(0.25f);
    arrows.Unfocus();
    EXPECT_EQ(arrows.GetFocus(), RangeArrows::kNoFocus);
    EXPECT_FLOAT_EQ(arrows.GetArrows()[0].animTime, 0.0f);
    EXPECT_FLOAT_EQ(arrows.GetArrows()[1].animTime, 0.25f);
    // The first arrow starts again from 0, so its next frame shows 0.25. Had its time been kept,
    // the frame would show 0.5.
    arrows.Focus(4, 3);
    arrows.Update(0);
    const std::vector<ArcDraw> replay = Render(0.25f);
    ASSERT_EQ(replay.size(), 1u);
    EXPECT_FLOAT_EQ(replay[0].growth, 0.25f);
}
TEST_F(RangeArrowsTest, TheHeadRidesTheArcToTheTargetWhenTheArtHasOne)
{
    // Only the address counts, as a value that is not null: HeadStateOf never looks at the model.
    static const int kModel = 0;
    Graphics::DrawState head = {};
    head.shaderPackage = 70;
    head.primitiveCount = 12;
    g_HeadState = Graphics::Renderer::CreateStateBlock(head);
    arrows.SetHeadDraw(&HeadStateOf);
    for (const bool withHead : {true, false})
    {
        SCOPED_TRACE(withHead);
        arrows.Clear();
        // Speed 0 shows the arc whole in the first frame, which puts the head at the very end of
        // the arc without rendering several frames.
        RangeArrowArt art = DefaultArt(0.0f);
        art.headModel = withHead ? &kModel : nullptr;
        MakeResources(resources, {art});
        Add({{2, 2, 4, 3}});
        arrows.Focus(4, 3);
        arrows.Update(0);
        RenderView view;
        view.frameTime = 0.25f;
        const uint16_t constants[4] = {1, 1, 1, 1};
        // Rendered directly because the fixture's Render returns arc draws only and ends the frame
        // before the head's constants could be read.
        arrows.Render(view, constants, 0);
        std::vector<std::vector<uint8_t>> heads;
        const GraphicsTest::RecordedFrame frame = GraphicsTest::RecordedFrame::Read();
        EXPECT_EQ(GraphicsTest::DrawsOutsidePackage(frame, RangeArrowResources::kHeadHandleSetTag,
                                                    "WorldView RangedArrowHead"),
                  std::vector<uint16_t>{})
            << "the draws name an instance of the program";
        for (const auto& set : frame.sets)
            if (set.name == "WorldView RangedArrowHead")
                for (const auto& range : set.ranges)
                    for (const auto& draw : range.draws)
                        heads.push_back(draw.constants);
        Graphics::EndCommandFrame();
        // This has to stop the test on a mismatch, since heads[0] is read below.
        ASSERT_EQ(heads.size(), withHead ? 1u : 0u);
        if (!withHead)
            continue;
        ASSERT_EQ(heads[0].size(), sizeof(RangeHeadConstants));
        RangeHeadConstants block;
        std::memcpy(&block, heads[0].data(), sizeof block);
        // Grown whole, the head sits on the target's centre, on the ground.
        const RangeArrow& arrow = arrows.GetArrows()[0];
        EXPECT_NEAR(block.world.mRow3.x, arrow.toWorld[0], 1e-3);
        EXPECT_NEAR(block.world.mRow3.y, arrow.toWorld[1], 1e-3);
        EXPECT_NEAR(block.world.mRow3.z, 0.0f, 1e-3);
        EXPECT_EQ(block.scale0[0], 1.0f);
        EXPECT_EQ(block.scale1[1], 1.0f);
    }
    // Released only after both cases, because the callback hands out the same block in each.
    Graphics::Renderer::ReleaseStateBlock(g_HeadState);
}
} // namespace RangeArrowsTests
