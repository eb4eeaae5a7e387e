/*
 * Tests the bookkeeping of RouteSystem: events are gathered as they arrive and reach the records
 * of the route grid at the next synchronous step. That is why the tests send events, run a step
 * and then read the grid. A step of length zero applies events without moving a fade along. The
 * asynchronous step is run just where plots have to be rebuilt, and dirty marks are cleared by
 * hand where a test wants to see new marks alone. Further tests cover the shared plot grid, the
 * map's edges, fades, repeatability and the shader set registry.
 */
#include "Graphics/WorldView/Routes/RouteSystem.h"
#include "Graphics/ArtDefs/Tests/ArtDefXmlBuilders.h"
#include "Graphics/ShaderRegistry.h"
#include "Graphics/ShaderSetRegistry.h"

#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <functional>
#include <random>
#include <set>
#include <sstream>
#include <string>

namespace RouteSystemTests
{
using namespace WorldView;

constexpr int32_t kRoad = 1;
constexpr int32_t kRail = 2;

// Turns a route type index into the hash by which its description is found. Every index but the
// two named ones gives 0, so an unknown type ends up with the built-in description. The pointer
// argument is not used.
uint32_t TypeHash(int32_t index, void*)
{
    return index == kRoad   ? Platform::HashString("ROUTE_ROAD")
           : index == kRail ? Platform::HashString("ROUTE_RAIL")
                            : 0u;
}

// The fixture art: a road, a rail and a default description of their own.
struct Routes
{
    // Declared before the system, which is given its address, so that it is destroyed after it.
    RouteArtData art;
    RouteSystem system;

    Routes(int32_t width = 8, int32_t height = 6)
    {
        AssetObjects::ArtDefSet set;
        EXPECT_TRUE(ArtTest::MergeDocuments({ArtXml::ReadFile(ROUTES_TEST_DATA_DIR "/Routes.artdef")}, set));
        AssetObjects::ResolveReferences(set);
        art.Load(set);
        // Without a road and a default of its own in the art file, the lookups would give the
        // built-in description, and the tests that tell descriptions apart would prove nothing.
        EXPECT_NE(art.FindDescriptionByHash(Platform::HashString("ROUTE_ROAD")), &art.BuiltIn());
        EXPECT_NE(art.Default(), &art.BuiltIn());
        system.Load(&art, {TypeHash, nullptr});
        system.Create(width, height);
    }
    ~Routes() { system.Shutdown(); }
};

// The type is the first argument here, but the connections are the first field. The default 0x5
// sets bits 0 and 2; tests pass 0x9, bits 0 and 3, to tell a later event from an earlier one.
RouteEventData Event(int32_t type, uint64_t connections = 0x5, bool pillaged = false)
{
    return {connections, type, 0, static_cast<uint8_t>(pillaged), 0, 0};
}

// Writes one line per record in the order the grid visits them, so two dumps are equal only if the
// order agrees as well as the values. The fade goes through the stream's default six digits, and
// smaller differences do not show.
std::string Dump(const RouteSystem& system)
{
    std::ostringstream out;
    system.Grid().ForEachRecord([&](const RoutePlot& r) {
        out << "{\"x\":" << RouteGrid::KeyX(r.plot) << ",\"y\":" << RouteGrid::KeyY(r.plot)
            << ",\"c\":" << r.appliedConnections << ",\"t\":" << r.appliedRouteType << ",\"f\":" << int(r.appliedFlags)
            << ",\"v\":" << r.appliedVisibility << ",\"d\":" << int(system.Grid().IsDirty(r.plot))
            << ",\"fade\":" << r.fade.value << "}\n";
    });
    return out.str();
}

// Each row gets a system of its own, sends its events, and is checked after one more step of
// length zero. Rows that need a route already held run a step of their own between the events.
TEST(RouteSystem, EntryPointsAndTheSynchronousStep)
{
    const uint64_t a = RouteGrid::MakeKey(2, 3);
    const uint64_t b = RouteGrid::MakeKey(3, 3);
    struct Row
    {
        const char* what;
        std::function<void(Routes&)> events;
        std::function<void(Routes&)> check;
    };
    const Row rows[] = {
        {"added and removed before the step: released at once",
         [&](Routes& r) {
             // No step has seen the route yet when it is removed, so neither a record nor a count
             // may be left of it.
             r.system.OnRouteAdded(a, Event(kRoad));
             r.system.OnRouteRemoved(a);
         },
         [&](Routes& r) {
             EXPECT_EQ(r.system.Grid().Find(a), nullptr);
             EXPECT_EQ(r.system.PlotCount(), 0u);
         }},
        {"removed and added again: the old released, the new takes the cell",
         [&](Routes& r) {
             // The step in the middle makes the road a held route. Its removal and the new route
             // then meet in one step, which has to release the old record and give the same cell
             // to the rail, with the count ending at 1.
             r.system.OnRouteAdded(a, Event(kRoad));
             r.system.RunSyncStep(0.0f);
             r.system.OnRouteRemoved(a);
             r.system.OnRouteAdded(a, Event(kRail));
         },
         [&](Routes& r) {
             ASSERT_NE(r.system.Grid().Find(a), nullptr);
             EXPECT_EQ(r.system.Grid().Find(a)->appliedRouteType, kRail);
             EXPECT_EQ(r.system.PlotCount(), 1u);
         }},
        {"added, removed and added again before the step: the second route takes the cell",
         [&](Routes& r) {
             r.system.OnRouteAdded(a, Event(kRoad));
             r.system.OnRouteRemoved(a);
             r.system.OnRouteAdded(a, Event(kRail, 0x9));
         },
         [&](Routes& r) {
             ASSERT_NE(r.system.Grid().Find(a), nullptr);
             EXPECT_EQ(r.system.Grid().Find(a)->appliedRouteType, kRail);
             EXPECT_EQ(r.system.Grid().Find(a)->appliedConnections, 0x9u);
             EXPECT_EQ(r.system.PlotCount(), 1u);
         }},
        {"a held route removed and added twice in one frame: the last route takes the cell",
         [&](Routes& r) {
             // The first and the last route are both roads. The connections 0x9 and the pillaged
             // flag show that the record is the last one, and not the first left in place.
             r.system.OnRouteAdded(a, Event(kRoad));
             r.system.RunSyncStep(0.0f);
             r.system.OnRouteRemoved(a);
             r.system.OnRouteAdded(a, Event(kRail));
             r.system.OnRouteRemoved(a);
             r.system.OnRouteAdded(a, Event(kRoad, 0x9, true));
         },
         [&](Routes& r) {
             ASSERT_NE(r.system.Grid().Find(a), nullptr);
             EXPECT_EQ(r.system.Grid().Find(a)->appliedRouteType, kRoad);
             EXPECT_EQ(r.system.Grid().Find(a)->appliedConnections, 0x9u);
             EXPECT_EQ(r.system.Grid().Find(a)->appliedFlags, RoutePlot::kPillaged);
             EXPECT_EQ(r.system.PlotCount(), 1u);
         }},
        {"a route added where one is live, new or held, changes nothing",
         [&](Routes& r) {
             // Plot a gets its second route while the first is still new, plot b after a step has
             // taken the first in. In both cases the second event is dropped: the connections stay
             // 0x5 and do not become 0x9.
             r.system.OnRouteAdded(a, Event(kRoad));
             r.system.OnRouteAdded(a, Event(kRail, 0x9));
             r.system.OnRouteAdded(b, Event(kRoad));
             r.system.RunSyncStep(0.0f);
             r.system.OnRouteAdded(b, Event(kRail, 0x9));
         },
         [&](Routes& r) {
             for (const uint64_t plot : {a, b})
             {
                 ASSERT_NE(r.system.Grid().Find(plot), nullptr);
                 EXPECT_EQ(r.system.Grid().Find(plot)->appliedRouteType, kRoad);
                 EXPECT_EQ(r.system.Grid().Find(plot)->wantedConnections, 0x5u);
             }
             EXPECT_EQ(r.system.PlotCount(), 2u);
         }},
        {"same visibility starts no fade",
         [&](Routes& r) {
             // A new route starts at visibility 0, so setting 0 is no change, even with a duration
             // of one second.
             r.system.OnRouteAdded(a, Event(kRoad));
             r.system.OnRouteVisibilityChanged(a, 0, 1.0f, 0.0f);
         },
         [&](Routes& r) { EXPECT_TRUE(r.system.Fading().empty()); }},
        {"an unusual visibility given again leaves its running fade alone",
         [&](Routes& r) {
             r.system.OnRouteAdded(a, Event(kRoad));
             r.system.RunSyncStep(0.0f);
             // Value 7 fades towards 0.5. The zero step starts the fade, and half of its one
             // second brings it to 0.25. The same value given again must not be listed as a
             // change.
             r.system.OnRouteVisibilityChanged(a, 7, 1.0f, 0.0f);
             r.system.RunSyncStep(0.0f);
             r.system.RunSyncStep(0.5f);
             r.system.OnRouteVisibilityChanged(a, 7, 1.0f, 0.0f);
             EXPECT_TRUE(r.system.Changed().empty());
         },
         [&](Routes& r) {
             // Half way from hidden (0) to the other values' 0.5.
             EXPECT_NEAR(r.system.Grid().Find(a)->fade.value, 0.25f, 1e-5f);
             EXPECT_EQ(r.system.Grid().Find(a)->appliedVisibility, 7);
         }},
        {"a route added over a removed one starts hidden, whatever the old one's visibility",
         [&](Routes& r) {
             // Old and new route are both set to 2. If the new one took over the old one's 2, its
             // own call would count as no change and no fade would be active. A fade of zero
             // duration is still active after the step that starts it.
             r.system.OnRouteAdded(a, Event(kRoad));
             r.system.OnRouteVisibilityChanged(a, 2, 0.0f, 0.0f);
             r.system.RunSyncStep(0.0f);
             r.system.OnRouteRemoved(a);
             r.system.OnRouteAdded(a, Event(kRail));
             r.system.OnRouteVisibilityChanged(a, 2, 0.0f, 0.0f);
         },
         [&](Routes& r) {
             ASSERT_NE(r.system.Grid().Find(a), nullptr);
             EXPECT_EQ(r.system.Grid().Find(a)->appliedRouteType, kRail);
             EXPECT_EQ(r.system.Grid().Find(a)->appliedVisibility, 2);
             EXPECT_TRUE(r.system.Grid().Find(a)->fade.active);
         }},
        {"a building change on a plot without a route does nothing",
         [&](Routes& r) {
             // Neither call may create a record or leave work behind, since there is no route to
             // rebuild.
             r.system.TouchPlot(b);
             r.system.SetPlotDistrict(b, true);
         },
         [&](Routes& r) {
             EXPECT_EQ(r.system.PlotCount(), 0u);
             EXPECT_FALSE(r.system.HasPendingWork());
         }},
        {"a changed route type takes its description at the next step",
         [&](Routes& r) {
             // The route stays and its description is swapped. The second comparison makes sure
             // that road and rail differ in the fixture's art at all.
             r.system.OnRouteAdded(a, Event(kRoad));
             r.system.RunSyncStep(0.0f);
             r.system.OnRouteChanged(a, Event(kRail));
         },
         [&](Routes& r) {
             EXPECT_EQ(r.system.Grid().Find(a)->description,
                       r.art.FindDescription(kRail, RouteTypeHashes{TypeHash, nullptr}));
             EXPECT_NE(r.system.Grid().Find(a)->description,
                       r.art.FindDescription(kRoad, RouteTypeHashes{TypeHash, nullptr}));
             EXPECT_EQ(r.system.Grid().Find(a)->appliedRouteType, kRail);
         }},
        {"neighbours of a changed plot are marked dirty",
         [&](Routes& r) {
             // The two plots lie side by side. Nothing has cleared the marks, so they and the
             // pending work are still there after the step.
             r.system.OnRouteAdded(a, Event(kRoad));
             r.system.OnRouteAdded(b, Event(kRoad));
         },
         [&](Routes& r) {
             EXPECT_TRUE(r.system.Grid().IsDirty(b));
             EXPECT_TRUE(r.system.HasPendingWork());
             EXPECT_EQ(r.system.Grid().BuildKeys().size(), 2u);
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        Routes routes;
        row.events(routes);
        routes.system.RunSyncStep(0.0f);
        row.check(routes);
        EXPECT_TRUE(routes.system.Changed().empty());
    }
}

// The plot grid: other systems' items (kinds 0 and 1) rebuild the routes around them, and a
// released plot takes its own items (kinds 3 and 4) with it.
TEST(RouteSystem, PlotGridItemsMarkPlotsAndGoWithTheirRoute)
{
    // Declared before the routes, whose system is given its address, so that it outlives them. Its
    // 8 x 6 plots match the fixture's default map.
    PlotGrid plotGrid;
    ASSERT_TRUE(plotGrid.Create(8, 6, true));
    Routes routes;
    // The fixture has loaded without a plot grid; this second load with the same art adds it.
    routes.system.Load(&routes.art, {TypeHash, nullptr}, &plotGrid);
    const uint64_t a = RouteGrid::MakeKey(3, 2);
    const uint64_t beside = RouteGrid::MakeKey(4, 2);
    const uint64_t far = RouteGrid::MakeKey(0, 5);
    for (const uint64_t plot : {a, beside, far})
        routes.system.OnRouteAdded(plot, Event(kRoad));
    // Brings the three routes to rest: taken in, built and applied, with the marks cleared. From
    // here on a rebuild comes from the items a row adds.
    routes.system.RunSyncStep(0.0f);
    routes.system.RunAsyncStep();
    routes.system.RunSyncStep(0.0f);
    routes.system.ClearDirtyMarks();
    ASSERT_FALSE(routes.system.HasPendingWork());

    struct Row
    {
        const char* what;
        uint8_t kind;
        bool large;
        bool marks;
    };
    // Kinds 0 and 1 mark the plot, whether the item is small or large. Kind 3 belongs to the
    // routes themselves, so it must not make them build again.
    const Row rows[] = {{"a landmark point", 0, false, true},
                        {"a wonder-movie placement", 1, false, true},
                        {"a landmark footprint", 0, true, true},
                        {"a farmstead footprint", 2, true, false},
                        {"a route polygon", 3, true, false}};
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        PlotSmallItem small = {{0, 0}, 0, row.kind};
        PlotLargeItem large = {};
        large.kind = row.kind;
        if (row.large)
            plotGrid.AddLargeItems(a, {1, &large});
        else
            plotGrid.AddSmallItems(a, {1, &small});
        // Picked up by the job's step as well as by the synchronous one, and built at once.
        routes.system.RunAsyncStep();
        // A plot counts as rebuilt if it has a build entry with the phase B flag; a plot without
        // an entry counts as not rebuilt.
        const auto rebuilt = [&](uint64_t plot) {
            const RouteBuildPlot* build = routes.system.Grid().BuildPlotAt(plot);
            return build && (build->flags & RouteBuildPlot::kPhaseB) != 0;
        };
        EXPECT_EQ(rebuilt(a), row.marks);
        EXPECT_EQ(rebuilt(beside), row.marks) << "and its neighbours";
        EXPECT_FALSE(rebuilt(far));
        // The masks hold one bit per kind, so 3 stands for kinds 0 and 1, and 0xFF for kinds 0 to
        // 7.
        EXPECT_FALSE(plotGrid.IsPlotDirty(a, 3, 3)) << "kinds 0 and 1 are taken";
        // Returns to rest for the next row. The dirty kinds are cleared after the items are taken
        // out, so that no mark from adding or removing them is carried over.
        routes.system.RunSyncStep(0.0f);
        routes.system.ClearDirtyMarks();
        plotGrid.RemoveSmallItems(a, 0xFF);
        plotGrid.RemoveLargeItems(a, 0xFF);
        plotGrid.ClearDirtyKinds(0xFF, 0xFF);
    }

    // The plot's route polygon and connection point go with it; another kind stays.
    PlotLargeItem polygon = {};
    polygon.kind = 3;
    // The last field is the kind: the first point is of kind 4 and goes with the route, the second
    // is of kind 0 and must be the one left.
    PlotSmallItem points[2] = {{{0, 0}, 7, 4}, {{0, 0}, 9, 0}};
    plotGrid.AddLargeItems(a, {1, &polygon});
    plotGrid.AddSmallItems(a, {2, points});
    routes.system.OnRouteRemoved(a);
    routes.system.RunSyncStep(0.0f);
    EXPECT_EQ(routes.system.Grid().Find(a), nullptr);
    EXPECT_EQ(plotGrid.FindEntry(a)->largeCount, 0u);
    ASSERT_EQ(plotGrid.FindEntry(a)->smallCount, 1u);
    EXPECT_EQ(plotGrid.FindEntry(a)->smallList[0].kind, 0);

    // A new route removed before its step never touches the plot grid (a build may run).
    plotGrid.AddLargeItems(far, {1, &polygon});
    // This plot has been held since the start. Its polygon is still there after the three events
    // and goes when the step releases the old record.
    routes.system.OnRouteRemoved(far);
    routes.system.OnRouteAdded(far, Event(kRoad));
    routes.system.OnRouteRemoved(far);
    EXPECT_EQ(plotGrid.FindEntry(far)->largeCount, 1u);
    routes.system.RunSyncStep(0.0f);
    EXPECT_EQ(plotGrid.FindEntry(far)->largeCount, 0u) << "the grid's record went at the step";
    // The fixture's destructor shuts the system down again, so Shutdown has to bear a second call.
    routes.system.Shutdown();
}

// Neighbours beyond the first and last rows, and across the seam of a map that does not wrap,
// are off the map: a connection towards them reaches no route, and marking stops at the edge.
TEST(RouteSystem, NeighboursOffTheMapHaveNoRoute)
{
    struct Row
    {
        const char* what;
        bool wrap;
        int32_t x, y;
        // The rows show the directions: 1 is left and 4 is right in the same row, 5 and 0 lie in
        // row y + 1, 3 and 2 in row y - 1. Odd rows sit half a plot to the right, so an even row
        // loses 1, 3 and 5 at the left edge, and an odd row loses 0, 2 and 4 at the right edge.
        // The corner (0, 0) is in the first row, which is even, and keeps 0 and 4.
        uint8_t routes; // bit d: a route in direction d
    };
    // A route on every plot of a 6 x 4 map: every on-map direction has one.
    const Row rows[] = {
        {"inside", false, 2, 1, 0x3F},
        {"first row: no directions 3 and 2", false, 2, 0, 0x3F & ~(1u << 3) & ~(1u << 2)},
        {"last row (odd): no directions 0 and 5", false, 2, 3, 0x3F & ~(1u << 0) & ~(1u << 5)},
        {"left edge of a flat map", false, 0, 2, 0x3F & ~(1u << 1) & ~(1u << 5) & ~(1u << 3)},
        {"left edge of a wrapping map", true, 0, 2, 0x3F},
        {"right edge of an odd row, flat", false, 5, 1, 0x3F & ~(1u << 4) & ~(1u << 0) & ~(1u << 2)},
        {"right edge of an odd row, wrapping", true, 5, 1, 0x3F},
        {"a corner", false, 0, 0, (1u << 0) | (1u << 4)},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        RouteArtData art;
        RouteSystem system;
        system.Load(&art, {});
        system.Create(6, 4, row.wrap);
        for (int32_t y = 0; y < 4; ++y)
            for (int32_t x = 0; x < 6; ++x)
                system.OnRouteAdded(RouteGrid::MakeKey(x, y), Event(kRoad, ~0ull));
        system.RunSyncStep(0.0f);
        const uint64_t plot = RouteGrid::MakeKey(row.x, row.y);
        EXPECT_EQ(system.Grid().NeighbourRoutes(plot), row.routes);
        // Marking reaches the plot and exactly its on-map neighbours.
        system.ClearDirtyMarks();
        // The marks from adding all 24 plots have just been cleared, so what is dirty after the
        // step comes from this touch.
        system.TouchPlot(plot);
        system.RunSyncStep(0.0f);
        uint8_t marked = 0;
        // FindNeighbour gives null off the map, and the dirty mark is then not asked for.
        for (uint32_t d = 0; d < 6; ++d)
            if (system.Grid().FindNeighbour(plot, d) && system.Grid().IsDirty(system.Grid().Neighbour(plot, d)))
                marked = static_cast<uint8_t>(marked | (1u << d));
        // Counts over the whole map, to catch marks that went too far. Inside the map this is 1 +
        // 6 = 7 plots, in the corner 1 + 2 = 3.
        uint32_t dirty = 0;
        system.Grid().ForEachRecord([&](const RoutePlot& r) { dirty += system.Grid().IsDirty(r.plot); });
        EXPECT_EQ(marked, row.routes);
        EXPECT_EQ(dirty, 1u + static_cast<uint32_t>(__builtin_popcount(row.routes)));
        system.Shutdown();
    }
}

// A step marks each changed plot and its neighbours on the map, whether it marks them plot by
// plot (a few changes) or spreads the marks over the map in one pass (many), and lists every
// route in the build keys column by column.
TEST(RouteSystem, MarksReachChangedPlotsAndTheirNeighbours)
{
    struct Row
    {
        const char* what;
        int32_t width, height;
        bool wrap;
        // The sum of the two decides how the marks are made: 6 + 2 = 8 changes stay below the 25
        // of an 800-plot map, 90 + 10 = 100 do not. On the 9 x 7 maps the limit is about 2, and 23
        // changes are well past it.
        size_t touched, removed;
    };
    // One pass from one changed plot in 32 of the map on: 25 on the 40 x 20 maps.
    const Row rows[] = {
        {"a few on a large map: plot by plot", 40, 20, true, 6, 2},
        {"many on a large map: one pass", 40, 20, true, 90, 10},
        {"many on a flat map", 40, 20, false, 90, 10},
        {"odd width, flat", 9, 7, false, 20, 3},
        {"odd width, wrapping", 9, 7, true, 20, 3},
        {"one column", 1, 6, true, 3, 1},
        {"two columns, flat", 2, 5, false, 3, 1},
        {"one row", 12, 1, true, 5, 1},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        RouteArtData art;
        RouteSystem system;
        system.Load(&art, {});
        system.Create(row.width, row.height, row.wrap);
        // With a fixed seed a failing row can be run again on the same plots.
        std::mt19937 random(11);
        // Routes on about three plots in four.
        for (int32_t y = 0; y < row.height; ++y)
            for (int32_t x = 0; x < row.width; ++x)
                if (random() % 4 != 0)
                    system.OnRouteAdded(RouteGrid::MakeKey(x, y), Event(kRoad));
        system.RunSyncStep(0.0f);
        system.ClearDirtyMarks();
        std::vector<uint64_t> held;
        system.Grid().ForEachRecord([&](const RoutePlot& r) { held.push_back(r.plot); });
        // The loop below indexes this many held plots. The smallest map has 6 plots and needs 4 of
        // them to carry a route.
        ASSERT_GE(held.size(), row.touched + row.removed);
        // After the shuffle the first entries are removed and the next ones touched, so no plot is
        // both.
        std::shuffle(held.begin(), held.end(), random);

        // The expected marks, worked out from the neighbour lookup. A removed plot is not entered
        // for itself, but its neighbours are. If it gets in as the neighbour of another plot, that
        // changes nothing, because only the records left after the step are compared.
        std::set<uint64_t> marked;
        for (size_t i = 0; i < row.touched + row.removed; ++i)
        {
            if (i < row.removed)
                system.OnRouteRemoved(held[i]);
            else
            {
                system.TouchPlot(held[i]);
                marked.insert(held[i]);
            }
            for (uint32_t d = 0; d < 6; ++d)
                if (const RoutePlot* neighbour = system.Grid().FindNeighbour(held[i], d))
                    marked.insert(neighbour->plot);
        }
        system.RunSyncStep(0.0f);
        std::vector<uint64_t> columns;
        system.Grid().ForEachRecord([&](const RoutePlot& r) {
            // Compared both ways: a plot outside the expected set must not be dirty either.
            EXPECT_EQ(system.Grid().IsDirty(r.plot), marked.count(r.plot) == 1)
                << RouteGrid::KeyX(r.plot) << "," << RouteGrid::KeyY(r.plot);
            columns.push_back(r.plot);
        });
        // Sorted by x and then by y, so (0, 5) comes before (1, 0). The test thus does not lean on
        // the order in which the grid visits its records.
        std::sort(columns.begin(), columns.end(), [](uint64_t a, uint64_t b) {
            return std::pair(RouteGrid::KeyX(a), RouteGrid::KeyY(a)) <
                   std::pair(RouteGrid::KeyX(b), RouteGrid::KeyY(b));
        });
        const auto keys = system.Grid().BuildKeys();
        EXPECT_EQ(std::vector<uint64_t>(keys.begin(), keys.end()), columns);
        system.Shutdown();
    }
}

TEST(RouteSystem, DebugToggleAndArtChanges)
{
    Routes routes;
    const uint64_t a = RouteGrid::MakeKey(1, 1);
    routes.system.OnRouteAdded(a, Event(kRoad));
    routes.system.RunSyncStep(0.0f);
    const RouteDescription* own = routes.system.Grid().Find(a)->description;
    // If the road already used the default description, the toggle would change nothing that could
    // be seen.
    ASSERT_NE(own, routes.art.Default());
    // While debug routes are on, the road's record points at the default description; the second
    // toggle gives its own back. The records are read after a step each time.
    routes.system.ToggleDebugRoutes();
    routes.system.RunSyncStep(0.0f);
    EXPECT_EQ(routes.system.Grid().Find(a)->description, routes.art.Default());
    routes.system.ToggleDebugRoutes();
    routes.system.RunSyncStep(0.0f);
    EXPECT_EQ(routes.system.Grid().Find(a)->description, own);

    // An art change ends running fades at their end values.
    routes.system.OnRouteVisibilityChanged(a, 1, 1.0f, 0.0f);
    // The zero step starts the one-second fade without moving it along, so it is still running
    // when the art changes.
    routes.system.RunSyncStep(0.0f);
    ASSERT_EQ(routes.system.Fading().size(), 1u);
    // Checked without a step in between: the list of fades is empty, and the record's own note of
    // being in that list has to agree with it.
    routes.system.OnArtChanged();
    const RoutePlot* record = routes.system.Grid().Find(a);
    EXPECT_TRUE(routes.system.Fading().empty());
    EXPECT_EQ(record->inFadeList, 0);
    EXPECT_FALSE(record->fade.active);
    EXPECT_FLOAT_EQ(record->fade.value, 1.0f);
}

TEST(RouteSystem, RevealFadesFollowTheirRamps)
{
    // Visibility 1 stands for the fade value 1, 0 and 2 stand for 0, and the 5 used here for 0.5.
    // The results fit a straight ramp: start + (end - start) * (at - delay) / duration, with the
    // quotient held between 0 and 1. From 5 to 1 at half a second this is 0.5 + 0.5 * 0.5 = 0.75.
    // With a delay of 0.5, one second gives (1 - 0.5) / 1 = 0.5.
    struct Row
    {
        int32_t from, to;
        float duration, delay;
        float at;
        float value;
    };
    const Row rows[] = {
        {0, 1, 1.0f, 0.0f, 0.5f, 0.5f},                                  // hidden to revealed over a second
        {0, 1, 0.1f, 0.0f, 0.05f, 0.5f},                                 // quick movement
        {0, 1, 1.0f, 0.5f, 0.5f, 0.0f},                                  // still in its delay
        {0, 1, 1.0f, 0.5f, 1.0f, 0.5f},  {1, 2, 1.0f, 0.0f, 2.0f, 0.0f}, // revealed to visible: the meshes go
        {0, 2, 1.0f, 0.0f, 0.5f, 0.0f},                                  // both ends 0
        {5, 1, 1.0f, 0.0f, 0.5f, 0.75f},                                 // from another value's 0.5
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.from) + " to " + std::to_string(row.to) + " at " + std::to_string(row.at));
        Routes routes;
        const uint64_t a = RouteGrid::MakeKey(4, 2);
        routes.system.OnRouteAdded(a, Event(kRoad));
        // A route starts at 0, so another starting value has to be reached first. The first zero
        // step starts the zero-length fade and the second ends it.
        if (row.from != 0)
        {
            routes.system.OnRouteVisibilityChanged(a, row.from, 0.0f, 0.0f);
            routes.system.RunSyncStep(0.0f);
            routes.system.RunSyncStep(0.0f);
        }
        routes.system.OnRouteVisibilityChanged(a, row.to, row.duration, row.delay);
        // Takes in the change at time zero, so that the next step moves the fade by exactly the
        // row's time.
        routes.system.RunSyncStep(0.0f);
        routes.system.RunSyncStep(row.at);
        EXPECT_NEAR(routes.system.Grid().Find(a)->fade.value, row.value, 1e-5f);
    }
}

TEST(RouteSystem, HostileEventsStayBounded)
{
    Routes routes(106, 66);
    // Every connection bit, unknown types, plots far off the map.
    const RouteEventData wild{~0ull, 12345, 1, 1, 1, 0};
    // (105, 65) is the last plot of the map, and (106, 66) lies just past it.
    for (const auto& [x, y] : std::initializer_list<std::pair<int32_t, int32_t>>{
             {-1, -1}, {-1000000, 5}, {INT32_MAX, INT32_MIN}, {105, 65}, {106, 66}})
        routes.system.OnRouteAdded(RouteGrid::MakeKey(x, y), wild);
    routes.system.RunSyncStep(0.0f);
    // Type 12345 hashes to 0, and its record gets the built-in description, not the default one of
    // the art.
    routes.system.Grid().ForEachRecord([&](const RoutePlot& r) { EXPECT_EQ(r.description, &routes.art.BuiltIn()); });

    // The map has 106 * 66 = 6996 plots, so the 25000 rounds come to each plot three or four times
    // before a single step takes it all in. The cast to an unsigned type lets the product wrap.
    for (int32_t i = 0; i < 25000; ++i)
    {
        const uint64_t plot = RouteGrid::MakeKey(i % 106, (i / 106) % 66);
        routes.system.OnRouteAdded(plot, Event(kRoad, static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull));
        routes.system.OnRouteRemoved(plot);
    }
    routes.system.RunSyncStep(0.0f);
    EXPECT_TRUE(routes.system.Changed().empty());
    EXPECT_LE(routes.system.PlotCount(), 106u * 66u);
    // Counts the records one by one, because PlotCount and the grid must not drift apart.
    uint32_t held = 0;
    routes.system.Grid().ForEachRecord([&](const RoutePlot&) { ++held; });
    EXPECT_EQ(held, routes.system.PlotCount());

    // Events after a shutdown, or before any map, find room or nothing.
    routes.system.Shutdown();
    // Create is not called again after the shutdown. The system still takes this one route,
    // whereas the one below, which never had a map, takes none.
    routes.system.OnRouteAdded(RouteGrid::MakeKey(3, 3), wild);
    routes.system.OnRouteVisibilityChanged(RouteGrid::MakeKey(3, 3), 1, 1.0f, 0.0f);
    routes.system.RunSyncStep(0.0f);
    EXPECT_EQ(routes.system.PlotCount(), 1u);
    RouteSystem bare;
    bare.OnRouteAdded(RouteGrid::MakeKey(0, 0), wild);
    bare.TouchPlot(RouteGrid::MakeKey(0, 0));
    bare.RunSyncStep(0.0f);
    EXPECT_EQ(bare.PlotCount(), 0u);
    EXPECT_FALSE(bare.HasPendingWork());
}

TEST(RouteSystem, SameEventsGiveTheSameRecords)
{
    // Each run builds its own system and starts from the same seed, so a difference between the
    // dumps would point to hidden state, such as an order that depends on addresses.
    const auto run = [] {
        Routes routes(20, 12);
        uint64_t seed = 7;
        for (int32_t i = 0; i < 2000; ++i)
        {
            // A linear congruential generator in unsigned 64-bit arithmetic, which wraps by
            // definition. Plot and event kind are taken from the high bits, as the low bits of
            // such a generator repeat after short periods.
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            const uint64_t plot =
                RouteGrid::MakeKey(static_cast<int32_t>((seed >> 33) % 20), static_cast<int32_t>((seed >> 45) % 12));
            switch ((seed >> 60) % 4)
            {
            case 0:
                routes.system.OnRouteAdded(plot, Event(kRoad, seed));
                break;
            case 1:
                routes.system.OnRouteChanged(plot, Event(kRail, seed >> 3, true));
                break;
            case 2:
                routes.system.OnRouteRemoved(plot);
                break;
            default:
                routes.system.OnRouteVisibilityChanged(plot, static_cast<int32_t>(seed % 3), 1.0f, 0.1f);
                break;
            }
            // Steps come at 0, 97, 194 and so on up to 1940, so dozens of events pile up on the
            // 240 plots between two steps. The last 59 events wait for the step after the loop.
            if (i % 97 == 0)
                routes.system.RunSyncStep(0.25f);
        }
        routes.system.RunSyncStep(0.25f);
        return Dump(routes.system);
    };
    const std::string first = run();
    // Two empty dumps would be equal too, so the comparison needs this check.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, run());
}
} // namespace RouteSystemTests

namespace RouteSystemTests
{
// The Renderer.log lines written while it lives.
struct RendererLogLines
{
    // The callback is a static function that gets no object, so the text has to be static too.
    // Clearing it here gives each use a fresh start, but two of these must not live at the same
    // time.
    RendererLogLines()
    {
        Text().clear();
        EXP_SetLogEventCallback(&Capture);
    }
    ~RendererLogLines() { EXP_SetLogEventCallback(nullptr); }
    static std::string& Text()
    {
        static std::string text;
        return text;
    }
    // Keeps only what goes to Renderer.log. The text comes with its length and is appended by it,
    // not up to a closing zero.
    static void Capture(const char16_t* name, const void* text, uint32_t length, uint32_t)
    {
        if (name && std::u16string_view(name) == u"Renderer.log" && text)
            Text().append(static_cast<const char*>(text), length);
    }
    // Counts the places where the text occurs, inside longer lines too, so a caller can leave out
    // whatever a line starts with.
    size_t Count(const std::string& line) const
    {
        size_t n = 0;
        for (size_t at = Text().find(line); at != std::string::npos; at = Text().find(line, at + 1))
            ++n;
        return n;
    }
};

// The route art's two sets go into the renderer's registry at load, named in Renderer.log; a
// second system finds the names taken and leaves them; release takes out only what it added.
TEST(RouteSystem, RegistersItsTwoShaderSetsAndReleasesOnlyItsOwn)
{
    Graphics::ShaderSetRegistry registry;
    // Starts listening before the first set is registered, or the expected line would be missed.
    RendererLogLines log;
    RouteSystem first, second;
    first.RegisterShaderSets(registry);
    // The decal set's number is looked up by name, so the test need not know it. The doodad set's
    // number is a constant, and the line expected below names it as 37.
    const int32_t decals = Graphics::ShaderRegistry::FindNamedShaderSet("TerrainDecalShader")->package;
    EXPECT_EQ(registry.Find("RouteDecalMaterial"), decals);
    EXPECT_EQ(registry.Find("RouteDoodad"), int32_t(RouteSystem::kDoodadShaderSet));
    EXPECT_EQ(log.Count(" Route shader sets registered: RouteDecalMaterial (set " + std::to_string(decals) +
                        "), RouteDoodad (set 37); the registry holds 2"),
              1u);
    first.RegisterShaderSets(registry);
    EXPECT_EQ(registry.Count(), 2u) << "a second load registers them again, once";

    second.RegisterShaderSets(registry);
    EXPECT_EQ(log.Count(" Route shader set \"RouteDoodad\" not registered: the name is taken"), 1u);
    // The second system releases first, while both names are still there, so that taking out
    // another system's sets would show as a lower count.
    second.UnregisterShaderSets(registry);
    EXPECT_EQ(registry.Count(), 2u) << "not its to take out";
    first.UnregisterShaderSets(registry);
    EXPECT_EQ(registry.Count(), 0u);
    // A lookup gives kNone for a name that is no longer registered.
    EXPECT_EQ(registry.Find("RouteDoodad"), Graphics::ShaderSetRegistry::kNone);
}
} // namespace RouteSystemTests
