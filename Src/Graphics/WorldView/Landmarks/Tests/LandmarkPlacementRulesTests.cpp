/*
 * Checks the rules that place a landmark beside a river, a mountain or a coast on one hexagonal
 * plot. A fixture builds a small land grid and reads the features of its middle plot, and each
 * case copies those features, swaps in its own flags and calls the rule it names. The resulting
 * matrix is compared with the edge and flow side the case expects. Inputs and results are also
 * collected as JSON and handed to a Python script that checks them again, where Python is
 * available. Two further tests cover a plot without mountains and a river line with repeated
 * points.
 */
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/WorldView/Landmarks/LandmarkPlacementRules.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <fstream>
#include <sstream>
#include <vector>

namespace PlacementTests
{
using namespace FeatureFlags;

// A land map of plain hexagons; the rules read plot (2, 2) with the flags of each case.
struct PlotFixture
{
    // A feature run is a count and a pointer, so copying plain does not copy its points. Keep the
    // fixture alive while a copy is in use.
    FeatureGrid grid;
    LandmarkPlotFeatures plain;
    PlotFixture()
    {
        FeatureGridMap map;
        WorldGrid::Init(map.grid, {5, 5}, false, 64);
        map.width = 5;
        map.height = 5;
        grid.Create(map, nullptr);
        // All plots get the land kind and no edge bits, before the edges are linked and the grid
        // is built. Plot (2, 2) is the middle of the 5 by 5 map, so its six neighbours all exist.
        for (int32_t y = 0; y < 5; ++y)
            for (int32_t x = 0; x < 5; ++x)
                grid.SetPlotFlags(x, y, kLand << kKindShift, 0);
        grid.LinkEdges();
        grid.Build();
        plain = ReadPlotFeatures(grid, 2, 2);
    }
};

// The helpers down to Mountain each give the bit of edge e, 0 to 5, within their group of flags;
// River(4), for example, is bit kRiverShift + 4.
constexpr uint32_t River(int e)
{
    return 1u << (kRiverShift + e);
}
// The flow bit of an edge is separate from its river bit. With River(4) chosen, Flow(4) set gives
// flow side 1 and clear gives 0; a flow bit on another edge has no say.
constexpr uint32_t Flow(int e)
{
    return 1u << (kSecondRiverShift + e);
}
constexpr uint32_t Boundary(int e)
{
    return 1u << (kCoastShift + e);
}
constexpr uint32_t Mountain(int e)
{
    return 1u << (kMountainShift + e);
}

// Coast is the fallback branch both in RuleName and where the test picks the function to call, so
// a new rule needs a branch of its own in both places.
enum class Rule
{
    Riverside,
    Mountainside,
    Coast
};

struct Case
{
    // Written into the JSON without escaping, so a name must not hold a double quote or a
    // backslash.
    const char* name;
    Rule rule;
    // Edge bits only; the test adds the land kind itself.
    uint32_t flags;
    // Bit e marks edge e as being of the second kind, which the coast rule takes only if no
    // unmarked boundary edge is left.
    uint32_t extra;
    // Offsets of the position (and the city centre) from the plot centre.
    ZhqVector2 position;
    ZhqVector2 city;
    bool dropEdge4 = false; // edge 4 without its polyline
    int expectEdge = -1;    // the edge faced or stood on; -1 for the plain translation
    int expectFlow = -1;    // the flow side (starts at 7, so 7 is "kept")
};

// An empty run is written as [], which is how the script sees an edge without its polyline.
void AppendRun(std::ostringstream& out, const FeatureRun& run)
{
    out << "[";
    for (uint32_t i = 0; i < run.count; ++i)
        out << (i ? "," : "") << "[" << run.points[i].x << "," << run.points[i].y << "]";
    out << "]";
}

void AppendPoint(std::ostringstream& out, ZhqVector2 p)
{
    out << "[" << p.x << "," << p.y << "]";
}

std::string RuleName(Rule rule)
{
    return rule == Rule::Riverside ? "riverside" : rule == Rule::Mountainside ? "mountainside" : "coast";
}
} // namespace PlacementTests

using namespace PlacementTests;

TEST(LandmarkPlacement, RulesMatchTheirCasesAndAnIndependentScript)
{
    PlotFixture f;
    // An expected edge of -2 matches neither branch below, so for the case settled by noise the
    // choice of edge is checked by the script alone. In the coast cases the city at x = -500 picks
    // edge 3 over edge 0, marking edge 3 as second kind moves the choice to edge 0, and marking
    // both hands it back to the city.
    const Case cases[] = {
        {"rivers on 0 and 4 take edge 4 with its flow",
         Rule::Riverside,
         River(0) | River(4) | Flow(4),
         0,
         {},
         {},
         false,
         4,
         1},
        {"edge 4's flow clear gives the right side",
         Rule::Riverside,
         River(0) | River(4) | Flow(0),
         0,
         {},
         {},
         false,
         4,
         0},
        {"rivers on 1 and 2 are settled by the noise",
         Rule::Riverside,
         River(1) | River(2),
         0,
         {5, 3},
         {},
         false,
         -2,
         -2},
        {"the chosen edge without a polyline keeps the position",
         Rule::Riverside,
         River(4) | Flow(4),
         0,
         {},
         {},
         true,
         -1,
         7},
        {"segments facing away keep the position", Rule::Riverside, River(0) | Flow(0), 0, {200, 0}, {}, false, -1, 7},
        {"no river keeps the position", Rule::Riverside, Boundary(0), 0, {3, -2}, {}, false, -1, 7},
        {"mountains on 1 and 3 lean into the higher one",
         Rule::Mountainside,
         Mountain(1) | Mountain(3),
         0,
         {},
         {},
         false,
         1,
         -1},
        {"one mountain edge", Rule::Mountainside, Mountain(4), 0, {}, {}, false, 4, -1},
        {"water on 0 and 3 turns to the side of the city",
         Rule::Coast,
         Boundary(0) | Boundary(3),
         0,
         {},
         {-500, 0},
         false,
         3,
         -1},
        {"the same plot with its city on the other side",
         Rule::Coast,
         Boundary(0) | Boundary(3),
         0,
         {},
         {500, 0},
         false,
         0,
         -1},
        {"edges of the second kind only when no other",
         Rule::Coast,
         Boundary(0) | Boundary(3),
         1u << 3,
         {},
         {-500, 0},
         false,
         0,
         -1},
        {"both of the second kind",
         Rule::Coast,
         Boundary(0) | Boundary(3),
         (1u << 0) | (1u << 3),
         {},
         {-500, 0},
         false,
         3,
         -1},
        {"no class boundary keeps the plain translation",
         Rule::Coast,
         River(2) | Mountain(1),
         0,
         {4, 4},
         {-500, 0},
         false,
         -1,
         -1},
    };
    std::ostringstream json;
    // Nine significant digits are enough to read a float back exactly; the default of six would
    // give the script slightly different inputs.
    json.precision(9);
    json << "{\"cases\":[";
    bool first = true;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        LandmarkPlotFeatures plot = f.plain;
        plot.flags = (kLand << kKindShift) | c.flags;
        plot.extra = c.extra;
        if (c.dropEdge4)
            plot.edges[4] = {};
        const ZhqVector2 position = plot.centre + c.position, city = plot.centre + c.city;
        // The flow side is only ever 0 or 1 in these cases, so a 7 left afterwards shows that the
        // rule did not write it.
        uint8_t flow = 7;
        bool placed = true;
        ZhqMatrixRow m;
        if (c.rule == Rule::Riverside)
            m = PlaceRiverside(plot, position, flow);
        else if (c.rule == Rule::Mountainside)
            m = PlaceMountainside(plot, placed);
        else
            m = AlignToCoast(plot, position, city);
        // Only the mountainside rule can clear this; for the other two it holds trivially.
        EXPECT_TRUE(placed);
        EXPECT_FLOAT_EQ(m.mRow3.z, 0.0f);
        EXPECT_FLOAT_EQ(m.mRow2.z, 1.0f);
        if (c.expectFlow >= 0)
        {
            EXPECT_EQ(flow, c.expectFlow);
        }
        if (c.expectEdge == -1)
        {
            EXPECT_FLOAT_EQ(m.mRow0.x, 1.0f);
            EXPECT_FLOAT_EQ(m.mRow0.y, 0.0f);
            EXPECT_FLOAT_EQ(m.mRow3.x, position.x);
            EXPECT_FLOAT_EQ(m.mRow3.y, position.y);
        }
        else if (c.expectEdge >= 0 && c.rule == Rule::Riverside)
        {
            // On the chosen edge's bank, facing along it.
            const FeatureRun run = plot.edges[c.expectEdge];
            // Guards the use of points[1] below: the line and direction checks assume an edge of a
            // single segment.
            ASSERT_EQ(run.count, 2u);
            const ZhqVector2 d = run.points[1] - run.points[0];
            const ZhqVector2 at = ZhqVector2{m.mRow3.x, m.mRow3.y} - run.points[0];
            // The cross product is zero when the position lies on the edge's line. It equals the
            // distance from the line times the edge length, hence the looser tolerance.
            EXPECT_NEAR(d.x * at.y - d.y * at.x, 0.0f, 1e-2f) << "on the edge's line";
            const float length = std::sqrt(d.x * d.x + d.y * d.y);
            // The expected x axis is the edge direction turned a quarter clockwise and normalised:
            // d = (0, 2) gives (1, 0).
            EXPECT_NEAR(m.mRow0.x, d.y / length, 1e-5f);
            EXPECT_NEAR(m.mRow0.y, -d.x / length, 1e-5f);
        }
        else if (c.expectEdge >= 0)
        {
            // Edges are 60 degrees apart (1.04719755 radians), and the coast rule sits one step
            // back. Mountain edge 4 gives 240 degrees, while coast edge 3 gives 180 - 60 = 120.
            const float angle = float(c.expectEdge) * 1.04719755f - (c.rule == Rule::Coast ? 1.04719755f : 0.0f);
            EXPECT_NEAR(m.mRow0.x, std::cos(angle), 1e-5f);
            EXPECT_NEAR(m.mRow0.y, std::sin(angle), 1e-5f);
        }
        // The seed depends on the plot (and the plot's position) only: a second building agrees.
        if (c.rule == Rule::Riverside)
        {
            uint8_t again = 7;
            EXPECT_EQ(PlaceRiverside(plot, position, again), m);
            EXPECT_EQ(again, flow);
        }
        json << (first ? "" : ",") << "{\"name\":\"" << c.name << "\",\"rule\":\"" << RuleName(c.rule)
             << "\",\"x\":2,\"y\":2,\"flags\":" << plot.flags << ",\"extra\":" << plot.extra << ",\"edges\":[";
        first = false;
        for (int e = 0; e < 6; ++e)
        {
            json << (e ? "," : "");
            AppendRun(json, plot.edges[e]);
        }
        json << "],\"centre\":";
        AppendPoint(json, plot.centre);
        json << ",\"neighbours\":[";
        for (int e = 0; e < 6; ++e)
        {
            json << (e ? "," : "");
            AppendPoint(json, plot.neighbourCentres[e]);
        }
        json << "],\"midpoints\":[";
        for (int e = 0; e < 6; ++e)
        {
            json << (e ? "," : "");
            AppendPoint(json, plot.edgeMidpoints[e]);
        }
        json << "],\"position\":";
        AppendPoint(json, position);
        json << ",\"city\":";
        AppendPoint(json, city);
        // The cast matters: a uint8_t would be streamed as a character, not as a number.
        json << ",\"flow\":" << int(flow) << ",\"result\":[" << m.mRow0.x << "," << m.mRow0.y << "," << m.mRow3.x << ","
             << m.mRow3.y << "]}";
    }
    json << "]}";

    // The checks above have already run and still count; without Python only the comparison with
    // the script is skipped.
    const std::string python = WorldViewTest::PythonWith("json");
    if (python.empty())
        GTEST_SKIP() << "no python3";
    const std::string path = ::testing::TempDir() + "landmark_placement_cases.json";
    // The temporary stream closes at the end of this statement, so the file is complete before the
    // script opens it.
    std::ofstream(path) << json.str();
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " " LANDMARK_TESTS_DIR "/Fixtures/landmark_placement.py " + path, status);
    EXPECT_EQ(status, 0) << output;
    // The 13 is the number of entries in cases and has to change with them.
    EXPECT_NE(output.find("13 placements checked, 0 differ"), std::string::npos) << output;
    std::remove(path.c_str());
}

TEST(LandmarkPlacement, MountainsideWithoutMountainsIsLeftToTheCaller)
{
    PlotFixture f;
    // Starts true so that the call itself has to clear it.
    bool placed = true;
    const ZhqMatrixRow m = PlaceMountainside(f.plain, placed);
    EXPECT_FALSE(placed);
    EXPECT_EQ(m, LandmarkPlacement(1.0f, 0.0f, 0.0f, 0.0f));
}

TEST(LandmarkPlacement, DegenerateRiverSegmentsAreSkipped)
{
    PlotFixture f;
    LandmarkPlotFeatures plot = f.plain;
    plot.flags = River(4);
    // Repeated points and a point at the position itself: no direction, no NaN.
    const ZhqVector2 points[] = {plot.centre, plot.centre, plot.edges[4].points[0], plot.edges[4].points[0],
                                 plot.edges[4].points[1]};
    // The run only points at the local array, which therefore has to outlive the call. Of its four
    // segments two have zero length, and normalising those would divide by zero.
    plot.edges[4] = {5, points};
    uint8_t flow = 7;
    const ZhqMatrixRow m = PlaceRiverside(plot, plot.centre, flow);
    for (float v : {m.mRow0.x, m.mRow0.y, m.mRow3.x, m.mRow3.y})
        EXPECT_TRUE(std::isfinite(v));
    // Flow(4) is not set, so a usable segment on edge 4 gives 0; a 7 would mean that all segments
    // had been rejected.
    EXPECT_EQ(flow, 0) << "the last segment is usable";
}
