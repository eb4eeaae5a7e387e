// District outlines, their road entries, the walls planned from the roads that reach them and
// the blocks that roads hide.
#include "Graphics/WorldView/Landmarks/DistrictOutline.h"
#include "Graphics/WorldView/Landmarks/DistrictRoadFit.h"
#include "Graphics/WorldView/Landmarks/DynamicSystem.h"
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "BLP/Entries/LandmarkEntry.h"
#include "Graphics/Common/Tests/PythonOracle.h"

#include <gtest/gtest.h>

#include <cmath>
#include <set>
#include <string>

namespace DistrictOutlineTests
{
using namespace WorldView;

// Builds point sets around one fixed centre, turns them into a ring of outline points with six
// road entries, and checks what the wall planner, the road attachments and the block hiding make
// of it. Most tests get their ring through Outline, which runs BuildDistrictOutline against the
// six Neighbours centres. The ring and its entries then feed PlanDistrictWalls or
// GetRoadAttachments, which refer to points by their index on the ring. The block-hiding test uses
// its own boxes and road polygon, and the walls fixture test runs an external program and compares
// its files.
const ZhqVector2 kCentre = {100.0f, 100.0f};

// Neighbour centres 64 units away, every 60 degrees.
struct Neighbours
{
    ZhqVector2 at[6];
    Neighbours()
    {
        for (int k = 0; k < 6; ++k)
        {
            // The 0.1 radian turn keeps the directions off the axes and off the corners of the
            // test shapes, so no neighbour is equally near two mirrored blocks. Neighbour 0 still
            // lies roughly towards +x and neighbour 3 towards -x, which the attachment test relies
            // on.
            const float a = static_cast<float>(k) * 3.14159265f / 3.0f + 0.1f;
            at[k] = {kCentre.x + 64.0f * std::cos(a), kCentre.y + 64.0f * std::sin(a)};
        }
    }
};

// The points are strictly convex, so each one becomes a hull vertex: n points give a ring of 4n,
// and 12 give 48.
std::vector<ZhqVector2> Circle(int n, float radius)
{
    std::vector<ZhqVector2> points;
    for (int i = 0; i < n; ++i)
    {
        const float a = static_cast<float>(i) * 2.0f * 3.14159265f / static_cast<float>(n);
        points.push_back({kCentre.x + radius * std::cos(a), kCentre.y + radius * std::sin(a)});
    }
    return points;
}

std::vector<ZhqVector2> Square(float half)
{
    return {{kCentre.x - half, kCentre.y - half},
            {kCentre.x + half, kCentre.y - half},
            {kCentre.x + half, kCentre.y + half},
            {kCentre.x - half, kCentre.y + half}};
}

// Reports a failed build without stopping the test, because a fatal assertion cannot be used in a
// function that returns a value. Callers that index into the ring should check its size first.
DistrictOutline Outline(std::vector<ZhqVector2> points)
{
    DistrictOutline outline;
    const Neighbours n;
    EXPECT_TRUE(BuildDistrictOutline(std::move(points), n.at, nullptr, false, outline));
    return outline;
}

// Compares x and y only; a difference in height goes unnoticed. A NaN coordinate never counts as
// the same.
bool Same(const ZhqVector3& a, const ZhqVector3& b)
{
    return std::fabs(a.x - b.x) < 1e-4f && std::fabs(a.y - b.y) < 1e-4f;
}

TEST(DistrictOutline, TheRingIsTheHullPushedOutWithEntriesSortedOnIt)
{
    // A square with a point inside and a near-duplicate corner.
    std::vector<ZhqVector2> points = Square(10.0f);
    points.push_back(kCentre);
    // Lies 0.004 from a real corner. It must be merged, not become a vertex of its own or replace
    // the corner.
    points.push_back({kCentre.x + 10.004f, kCentre.y + 10.0f});
    const DistrictOutline outline = Outline(points);
    ASSERT_EQ(outline.points.size(), 16u) << "4 hull vertices: 4h points";
    for (size_t i = 0; i < 16; i += 4)
    {
        // Hull vertices sit 1.5 further out along their diagonal.
        const float r = std::hypot(outline.points[i].x - kCentre.x, outline.points[i].y - kCentre.y);
        // The expected radius is about 15.642. Had the near-duplicate taken the corner's place it
        // would be about 15.645, which the 1e-3 tolerance rejects.
        EXPECT_NEAR(r, 10.0f * std::sqrt(2.0f) + 1.5f, 1e-3f) << i;
    }
    for (size_t i = 1; i < 16; i += 2)
    {
        const ZhqVector3& a = outline.points[i - 1];
        // The modulo closes the ring: point 15 lies between points 14 and 0.
        const ZhqVector3& b = outline.points[(i + 1) % 16];
        EXPECT_NEAR(outline.points[i].x, (a.x + b.x) / 2, 1e-4f);
        EXPECT_NEAR(outline.points[i].y, (a.y + b.y) / 2, 1e-4f);
    }
    for (int e = 0; e < 6; ++e)
    {
        EXPECT_EQ(outline.entries[e].index % 4, 2u) << "entries sit on the pushed side midpoints";
        if (e > 0)
        {
            // Equal indices are allowed because a square has four side midpoints for six entries,
            // so some entries must share one.
            EXPECT_LE(outline.entries[e - 1].index, outline.entries[e].index);
        }
        EXPECT_NEAR(std::hypot(outline.entries[e].direction.x, outline.entries[e].direction.y), 1.0f, 1e-4f);
    }
}

// The cases are no points, points on one line, three points so close that they merge, and a set
// with a single finite point. None of them spans an area.
TEST(DistrictOutline, DegenerateCandidatesGiveNoOutline)
{
    const Neighbours n;
    const float nan = std::nanf("");
    const std::vector<std::vector<ZhqVector2>> cases = {
        {},
        {{1, 1}, {2, 2}, {3, 3}, {4, 4}},
        {{1, 1}, {1.001f, 1}, {1, 1.001f}},
        {{nan, 0}, {0, nan}, {nan, nan}, {1, 1}},
    };
    for (size_t i = 0; i < cases.size(); ++i)
    {
        DistrictOutline outline;
        // Stale points are put in first, so the check below proves that a failed build clears the
        // outline and does not just leave it untouched.
        outline.points.resize(3);
        EXPECT_FALSE(BuildDistrictOutline(cases[i], n.at, nullptr, false, outline)) << i;
        EXPECT_TRUE(outline.points.empty()) << i;
    }
    // NaN points among good ones are dropped, not hulled.
    std::vector<ZhqVector2> points = Square(10.0f);
    points.push_back({nan, 100.0f});
    DistrictOutline outline;
    ASSERT_TRUE(BuildDistrictOutline(points, n.at, nullptr, false, outline));
    for (const ZhqVector3& p : outline.points)
        EXPECT_TRUE(std::isfinite(p.x) && std::isfinite(p.y));
}

TEST(DistrictOutline, ABlockReachingOutOfTheHexContributesNothing)
{
    FeatureGridMap map;
    WorldGrid::Init(map.grid, {8, 6}, false, 64);
    map.width = 8;
    map.height = 6;
    FeatureGrid grid;
    grid.Create(map, nullptr);
    const ZhqVector2 centre = grid.GetPlotCentre(3, 2);
    const ZhqVector2 inside[4] = {{centre.x - 5, centre.y - 5},
                                  {centre.x + 5, centre.y - 5},
                                  {centre.x + 5, centre.y + 5},
                                  {centre.x - 5, centre.y + 5}};
    ZhqVector2 reaching[4] = {inside[0], inside[1], inside[2], inside[3]};
    // Moves a single corner to the centre of the adjoining plot. One point outside is enough to
    // reject the whole set.
    reaching[2] = grid.GetNeighbourCentre(3, 2, 0);
    EXPECT_TRUE(PointsInPlotOf(&grid, centre, inside, 4));
    EXPECT_FALSE(PointsInPlotOf(&grid, centre, reaching, 4));
    EXPECT_TRUE(PointsInPlotOf(nullptr, centre, reaching, 4)) << "no grid: no test";
}

// Bit e of the mask stands for a road on entry e. Each road cuts the ring at its entry, so two
// roads leave two runs.
TEST(DistrictWalls, RoadsOnEntriesOneAndFourGiveTwoRunsAndTwoGates)
{
    const DistrictOutline outline = Outline(Circle(12, 10.0f));
    const size_t count = outline.points.size();
    ASSERT_EQ(count, 48u);
    std::set<uint32_t> indices;
    for (const RoadAttachmentEntry& entry : outline.entries)
        indices.insert(entry.index);
    // Two entries on the same ring point would make the run and gate checks below ambiguous. The
    // 12-sided shape has enough sides to keep them apart.
    ASSERT_EQ(indices.size(), 6u) << "six distinct entry points";
    const auto point = [&](int e) { return outline.points[outline.entries[e].index]; };

    const DistrictWallPlan roads = PlanDistrictWalls(outline, (1u << 1) | (1u << 4), 0.0f);
    ASSERT_EQ(roads.runs.size(), 2u);
    EXPECT_TRUE(Same(roads.runs[0].points.front(), point(1)));
    EXPECT_TRUE(Same(roads.runs[0].points.back(), point(4)));
    EXPECT_TRUE(Same(roads.runs[1].points.front(), point(4)));
    EXPECT_TRUE(Same(roads.runs[1].points.back(), point(1)));
    // Both cut points end one run and start the next, so they are counted twice: 48 + 2 = 50.
    EXPECT_EQ(roads.runs[0].points.size() + roads.runs[1].points.size(), count + 2) << "the ring once, ends shared";
    EXPECT_EQ(roads.runs[0].flags, 3u) << "both ends open";
    ASSERT_EQ(roads.towers.size(), 2u) << "no gate model: gates only";
    EXPECT_EQ(roads.towers[0].kind, kTowerKindGate);
    // Gates follow the order of the runs, each at the end of its run: the first run goes from
    // entry 1 to 4, the second wraps round from 4 to 1.
    EXPECT_TRUE(Same(roads.towers[0].position, point(4)));
    EXPECT_TRUE(Same(roads.towers[1].position, point(1)));
    EXPECT_EQ(roads.towers[1].facing, outline.entries[1].tangent);

    // No road: one run all the way round from the entry lowest in y, and one gate there.
    int lowest = 0;
    for (int e = 1; e < 6; ++e)
        if (point(e).y < point(lowest).y)
            lowest = e;
    const DistrictWallPlan none = PlanDistrictWalls(outline, 0, 0.0f);
    ASSERT_EQ(none.runs.size(), 1u);
    EXPECT_TRUE(Same(none.runs[0].points.front(), point(lowest)));
    EXPECT_TRUE(Same(none.runs[0].points.back(), point(lowest)));
    // The closed run repeats its starting point at the end, giving 49 points for a ring of 48.
    EXPECT_EQ(none.runs[0].points.size(), count + 1);
    ASSERT_EQ(none.towers.size(), 1u);
    EXPECT_TRUE(Same(none.towers[0].position, point(lowest)));
    // Connection indices beyond the six entries are no road.
    EXPECT_EQ(PlanDistrictWalls(outline, 1u << 9, 0.0f).runs.size(), 1u);
    EXPECT_TRUE(PlanDistrictWalls(DistrictOutline{}, 3, 1.0f).runs.empty());
}

TEST(DistrictWalls, CornersGetTowersAwayFromGatesAndStraightStretchesNone)
{
    const DistrictOutline outline = Outline(Square(10.0f));
    struct Case
    {
        float gateWidth;
        size_t corners;
    };
    // The side midpoints turn by under 14 degrees; the two corners beside the gate lie within
    // 12 units of it.
    for (const Case c : {Case{0.0f, 0}, Case{0.1f, 4}, Case{12.0f, 2}, Case{100.0f, 0}, Case{std::nanf(""), 0}})
    {
        // A pushed corner is 10 + 1.5/√2, about 11.06, from the centre on each axis. The gate is
        // on a side midpoint, so the corners beside it are about 11 away: width 12 drops those two
        // and keeps the far pair, more than 20 away, while 100 drops all four. A zero or NaN width
        // gives no towers at all.
        const DistrictWallPlan plan = PlanDistrictWalls(outline, 0, c.gateWidth);
        size_t towers = 0;
        for (const WallSetPiece& piece : plan.towers)
            if (piece.kind == kTowerKindTower)
            {
                ++towers;
                const float r = std::hypot(piece.position.x - kCentre.x, piece.position.y - kCentre.y);
                EXPECT_NEAR(r, 10.0f * std::sqrt(2.0f) + 1.5f, 1e-3f) << "at a corner";
            }
        EXPECT_EQ(towers, c.corners) << c.gateWidth;
    }
}

TEST(DistrictRoadFit, RoadsHideFillerBlocksButNotCoreBlocks)
{
    ZhqBoundBox box{{-2, -2, 0}, {2, 2, 1}};
    LandmarkEntry model;
    // The entry holds a bare pointer to the local box, so the box has to outlive every call that
    // reads the model.
    model.m_pBoundingBoxes = &box;
    model.m_nModelCount = 1;
    std::vector<DistrictBlock> blocks(4);
    for (DistrictBlock& block : blocks)
    {
        block.model = &model;
        block.visible = 0; // made visible again first
    }
    blocks[0].x = 10.0f; // core, on the road
    blocks[0].core = 1;
    blocks[1].x = 10.0f; // filler, on the road
    // With x = 10 the box spans 8 to 12, across the road's first leg, which runs from 0 to 14 at y
    // -1 to 1.
    blocks[2].x = 30.0f; // filler, the road's box reaches it but not the road
    blocks[3].x = 50.0f; // filler, far
    DistrictRoadFit::RoutePolygon road;
    // An L: its box reaches block 2, its shape does not.
    road.points = {{0, -1}, {14, -1}, {14, 10}, {32, 10}, {32, 12}, {12, 12}, {12, 1}, {0, 1}};
    // The bounds are filled in by hand and must be kept in step with the points above.
    road.min = {0, -1};
    road.max = {32, 12};
    // The result counts hidden blocks only; the core block on the same stretch of road adds
    // nothing.
    EXPECT_EQ(DistrictRoadFit::HideBlocksOnRoutes(blocks, {road}), 1u);
    EXPECT_EQ(blocks[0].visible, 1) << "core blocks stay";
    EXPECT_EQ(blocks[1].visible, 0);
    EXPECT_EQ(blocks[2].visible, 1);
    EXPECT_EQ(blocks[3].visible, 1);
    blocks[1].model = nullptr; // no bounds: nothing to test
    // Block 1 was the only one hidden before, so without its model the count falls to 0.
    EXPECT_EQ(DistrictRoadFit::HideBlocksOnRoutes(blocks, {road}), 0u);
}
} // namespace DistrictOutlineTests

namespace DistrictOutlineTests
{
TEST(WallsFixture, TheFixtureMapWritesTheSameWallsEachRunAndMatchesItsGoldenTable)
{
    const std::string python = WorldViewTest::PythonWith("json");
    // A missing Python with the json module fails the test; it does not skip it.
    ASSERT_FALSE(python.empty());
    const std::string folder = ::testing::TempDir() + "walls_svg_";
    std::string svgs, jsons;
    for (int run = 0; run < 2; ++run)
    {
        // Each run writes to its own folder, so the second cannot overwrite what it is compared
        // with.
        const std::string sub = folder + std::to_string(run);
        int status = 0;
        const std::string output =
            WorldViewTest::RunCapturingOutput("mkdir -p " + sub + " && " WALLS_SVG " " + sub, status);
        ASSERT_EQ(status, 0) << output;
        svgs += " " + sub + "/walls.svg";
        jsons += " " + sub + "/walls.json";
    }
    int status = 0;
    // Each list already starts with a space, so it can follow the command name directly. cmp
    // compares byte by byte and returns non-zero on any difference.
    std::string output = WorldViewTest::RunCapturingOutput("cmp" + svgs + " && cmp" + jsons, status);
    EXPECT_EQ(status, 0) << "the runs differ: " << output;
    output = WorldViewTest::RunCapturingOutput(python + " " LANDMARK_TESTS_DIR "/Fixtures/walls_check.py " + folder +
                                                   "0/walls.json " LANDMARK_TESTS_DIR "/Fixtures/walls_golden.json",
                                               status);
    EXPECT_EQ(status, 0) << output;
    // The exit status alone would not show how much was compared, so the message must also name
    // three districts.
    EXPECT_NE(output.find("walls agree (3 districts)"), std::string::npos) << output;
}
} // namespace DistrictOutlineTests

namespace DistrictOutlineTests
{
TEST(DistrictOutline, RoadAttachmentsSitOnTheEntriesOrFallBackToBlocksAndTheCentre)
{
    const Neighbours n;
    const DistrictOutline outline = Outline(Circle(12, 10.0f));
    RoadAttachment out[6];
    GetRoadAttachments(outline, kCentre, n.at, {}, out);
    for (uint32_t i = 0; i < 6; ++i)
    {
        const ZhqVector3& p = outline.points[outline.entries[i].index];
        // Attachment positions are relative to the district centre, while outline points are in
        // world coordinates.
        EXPECT_NEAR(out[i].position.x, p.x - kCentre.x, 1e-4f);
        EXPECT_NEAR(out[i].position.y, p.y - kCentre.y, 1e-4f);
        EXPECT_EQ(out[i].direction, outline.entries[i].direction);
        EXPECT_EQ(out[i].index, i);
    }
    // Without an outline: the block nearest each neighbour, else the centre.
    const std::vector<RoadAttachmentBlock> blocks = {{{kCentre.x + 20, kCentre.y}}, {{kCentre.x - 20, kCentre.y}}};
    GetRoadAttachments(DistrictOutline{}, kCentre, n.at, blocks, out);
    EXPECT_EQ(out[0].position, (ZhqVector2{20.0f, 0.0f})) << "neighbour 0 lies towards +x";
    EXPECT_EQ(out[3].position, (ZhqVector2{-20.0f, 0.0f}));
    // A large model (layout class 8 and up) nearer the neighbour is no place for the road: the
    // block of class 7 beyond it is taken, and with only large models the centre.
    const std::vector<RoadAttachmentBlock> classed = {
        {{kCentre.x + 30, kCentre.y}, 8}, {{kCentre.x + 10, kCentre.y}, 7}, {{kCentre.x - 30, kCentre.y}, 9}};
    GetRoadAttachments(DistrictOutline{}, kCentre, n.at, classed, out);
    EXPECT_EQ(out[0].position, (ZhqVector2{10.0f, 0.0f}));
    // With both large models passed over, the class-7 block at +10 is the only candidate left, so
    // even the neighbour on the opposite side gets it.
    EXPECT_EQ(out[3].position, (ZhqVector2{10.0f, 0.0f})) << "the class-9 block towards -x is skipped";
    GetRoadAttachments(DistrictOutline{}, kCentre, n.at, {{{kCentre.x + 30, kCentre.y}, 8}}, out);
    EXPECT_EQ(out[0].position, (ZhqVector2{0.0f, 0.0f}));
    GetRoadAttachments(DistrictOutline{}, kCentre, n.at, {}, out);
    for (uint32_t i = 0; i < 6; ++i)
    {
        EXPECT_EQ(out[i].position, (ZhqVector2{0.0f, 0.0f}));
        const ZhqVector2 towards = n.at[i] - kCentre;
        // Neighbours are 64 units from the centre, so dividing by 64 gives the unit vector. The
        // direction stays valid even when the position falls back to the centre.
        EXPECT_NEAR(out[i].direction.x, towards.x / 64.0f, 1e-4f);
        EXPECT_NEAR(out[i].direction.y, towards.y / 64.0f, 1e-4f);
    }
}
} // namespace DistrictOutlineTests
