/*
 * Drives a RouteSystem through its events and its synchronous step, then checks the grid records,
 * the pool and the fades. Each test builds one or more Routes fixtures, which load the route art
 * and create a grid, sends events, runs steps and reads the result. Passing 0 to a step applies
 * events without moving time on, which lets the fade tests choose the exact moment they look at.
 * The last two tests send out-of-range and pseudo-random events to check that storage stays
 * bounded and that equal input gives equal records.
 */
#include "Graphics/WorldView/Units/RouteSystem.h"
#include "Graphics/WorldView/Units/Tests/UnitArtTestSupport.h"

#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <functional>
#include <sstream>
#include <string>

namespace RouteSystemTests
{
using namespace WorldView;

constexpr int32_t kRoad = 1;
constexpr int32_t kRail = 2;

// Types other than road and rail hash to 0. An event with type 12345 therefore matches no
// description, and its record is expected to use the built-in one.
uint32_t TypeHash(int32_t index, void*)
{
    return index == kRoad ? Platform::HashString("ROUTE_ROAD") : index == kRail ? Platform::HashString("ROUTE_RAIL") : 0u;
}

// The fixture art: a road, a rail and a default description of their own.
struct Routes
{
    // Declared before the system, which is handed its address. Members are destroyed in reverse
    // order, and Shutdown runs in the destructor body, so the art is still alive in both cases.
    RouteArtData art;
    RouteSystem system;

    Routes(int32_t width = 8, int32_t height = 6)
    {
        AssetObjects::ArtDefSet set;
        EXPECT_TRUE(ArtTest::MergeDocuments({UnitArtTest::DataFile("Routes.artdef")}, set));
        AssetObjects::ResolveReferences(set);
        art.Load(set);
        // Checks that the fixture file really supplied these descriptions. If both were the
        // built-in one, the later comparisons between descriptions would prove nothing.
        EXPECT_NE(art.FindDescriptionByHash(Platform::HashString("ROUTE_ROAD")), &art.BuiltIn());
        EXPECT_NE(art.Default(), &art.BuiltIn());
        system.Load(&art, {TypeHash, nullptr});
        system.Create(width, height);
    }
    ~Routes() { system.Shutdown(); }
};

// The default connections, 0x5, set bits 0 and 2.
RouteEventData Event(int32_t type, uint64_t connections = 0x5, bool pillaged = false)
{
    return {connections, type, 0, static_cast<uint8_t>(pillaged), 0, 0};
}

// Writes one line per record in the order ForEachRecord visits them, so two equal dumps mean the
// same order as well as the same values. Floats are printed with the stream's default six
// significant digits.
std::string Dump(const RouteSystem& system)
{
    std::ostringstream out;
    system.Grid().ForEachRecord(
        [&](const RoutePlot& r)
        {
            out << "{\"x\":" << RouteGrid::KeyX(r.plot) << ",\"y\":" << RouteGrid::KeyY(r.plot)
                << ",\"c\":" << r.appliedConnections << ",\"t\":" << r.appliedRouteType << ",\"f\":" << int(r.appliedFlags)
                << ",\"v\":" << r.appliedVisibility << ",\"d\":" << int(r.dirty) << ",\"fade\":" << r.fade.value << "}\n";
        });
    return out.str();
}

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
    // Each row's events run first, then one step of zero length, then its check. Rows that need a
    // route already applied before their last event run an extra step of their own.
    const Row rows[] = {
        {"added and removed before the step: released at once",
         [&](Routes& r) { r.system.OnRouteAdded(a, Event(kRoad)); r.system.OnRouteRemoved(a); },
         [&](Routes& r) {
             EXPECT_EQ(r.system.Grid().Find(a), nullptr);
             EXPECT_EQ(r.system.Grid().Pool().InUse(), 0u);
         }},
        {"removed and added again: the old released, the new takes the cell",
         [&](Routes& r) {
             r.system.OnRouteAdded(a, Event(kRoad));
             r.system.RunSyncStep(0.0f);
             r.system.OnRouteRemoved(a);
             r.system.OnRouteAdded(a, Event(kRail));
         },
         [&](Routes& r) {
             ASSERT_NE(r.system.Grid().Find(a), nullptr);
             EXPECT_EQ(r.system.Grid().Find(a)->appliedRouteType, kRail);
             // One record in use shows that the removed road gave its record back; had it been
             // kept next to the rail's, the count would be 2.
             EXPECT_EQ(r.system.Grid().Pool().InUse(), 1u);
         }},
        {"same visibility starts no fade",
         [&](Routes& r) { r.system.OnRouteAdded(a, Event(kRoad)); r.system.OnRouteVisibilityChanged(a, 0, 1.0f, 0.0f); },
         [&](Routes& r) { EXPECT_TRUE(r.system.Fading().empty()); }},
        {"a building change on a plot without a route does nothing",
         [&](Routes& r) { r.system.TouchPlot(b); r.system.SetPlotDistrict(b, true); },
         [&](Routes& r) {
             EXPECT_EQ(r.system.Grid().Pool().InUse(), 0u);
             EXPECT_FALSE(r.system.HasPendingWork());
         }},
        {"a changed route type takes its description at the next step",
         [&](Routes& r) {
             r.system.OnRouteAdded(a, Event(kRoad));
             r.system.RunSyncStep(0.0f);
             r.system.OnRouteChanged(a, Event(kRail));
         },
         [&](Routes& r) {
             EXPECT_EQ(r.system.Grid().Find(a)->description, r.art.FindDescription(kRail, RouteTypeHashes{TypeHash, nullptr}));
             // Road and rail must have different descriptions, or the line above would also pass
             // for a route that kept its old one.
             EXPECT_NE(r.system.Grid().Find(a)->description, r.art.FindDescription(kRoad, RouteTypeHashes{TypeHash, nullptr}));
             EXPECT_EQ(r.system.Grid().Find(a)->appliedRouteType, kRail);
         }},
        {"neighbours of a changed plot are marked dirty",
         [&](Routes& r) {
             r.system.OnRouteAdded(a, Event(kRoad));
             r.system.OnRouteAdded(b, Event(kRoad));
         },
         [&](Routes& r) {
             // The runner has already stepped once by now, so the dirty flag outlives the
             // synchronous step. Both plots, (2,3) and (3,3), are still listed as keys to build.
             EXPECT_EQ(r.system.Grid().Find(b)->dirty, 1);
             EXPECT_TRUE(r.system.HasPendingWork());
             EXPECT_EQ(r.system.Grid().BuildKeys().size(), 2u);
         }},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.what);
        // A new fixture per row lets the checks count pool records from zero.
        Routes routes;
        row.events(routes);
        routes.system.RunSyncStep(0.0f);
        row.check(routes);
        EXPECT_TRUE(routes.system.Changed().empty());
    }
}

TEST(RouteSystem, DebugToggleAndArtChanges)
{
    Routes routes;
    const uint64_t a = RouteGrid::MakeKey(1, 1);
    routes.system.OnRouteAdded(a, Event(kRoad));
    routes.system.RunSyncStep(0.0f);
    const RouteDescription* own = routes.system.Grid().Find(a)->description;
    // The toggle can only be seen if the route's own description differs from the default, so the
    // test stops here when they are the same.
    ASSERT_NE(own, routes.art.Default());
    routes.system.ToggleDebugRoutes();
    routes.system.RunSyncStep(0.0f);
    EXPECT_EQ(routes.system.Grid().Find(a)->description, routes.art.Default());
    routes.system.ToggleDebugRoutes();
    routes.system.RunSyncStep(0.0f);
    EXPECT_EQ(routes.system.Grid().Find(a)->description, own);

    // An art change ends running fades at their end values.
    routes.system.OnRouteVisibilityChanged(a, 1, 1.0f, 0.0f);
    routes.system.RunSyncStep(0.0f);
    // A fade must be running before the art changes; otherwise the empty list below would pass
    // without testing anything.
    ASSERT_EQ(routes.system.Fading().size(), 1u);
    routes.system.OnArtChanged();
    const RoutePlot* record = routes.system.Grid().Find(a);
    EXPECT_TRUE(routes.system.Fading().empty());
    EXPECT_EQ(record->inFadeList, 0);
    EXPECT_FALSE(record->fade.active);
    // The fade lasts one second and no time has been stepped, so only the art change can have
    // brought the value to 1.
    EXPECT_FLOAT_EQ(record->fade.value, 1.0f);
}

TEST(RouteSystem, RevealFadesFollowTheirRamps)
{
    struct Row
    {
        int32_t from, to;
        float duration, delay;
        float at;
        float value;
    };
    // Visibility 1 ends at value 1, while 0 and 2 end at 0. A fade from 0 to 1 has the value (at -
    // delay) / duration, kept between 0 and 1: 0.05 / 0.1 is 0.5, and (1.0 - 0.5) / 1.0 is 0.5.
    const Row rows[] = {
        {0, 1, 1.0f, 0.0f, 0.5f, 0.5f},   // hidden to revealed over a second
        {0, 1, 0.1f, 0.0f, 0.05f, 0.5f},  // quick movement
        {0, 1, 1.0f, 0.5f, 0.5f, 0.0f},   // still in its delay
        {0, 1, 1.0f, 0.5f, 1.0f, 0.5f},
        {1, 2, 1.0f, 0.0f, 2.0f, 0.0f},   // revealed to visible: the meshes go
        {0, 2, 1.0f, 0.0f, 0.5f, 0.0f},   // both ends 0
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::to_string(row.from) + " to " + std::to_string(row.to) + " at " + std::to_string(row.at));
        Routes routes;
        const uint64_t a = RouteGrid::MakeKey(4, 2);
        routes.system.OnRouteAdded(a, Event(kRoad));
        // Rows that start from 0 need no setup. The others first reach their starting visibility
        // through a fade of zero duration, with two steps to settle it before the measured fade.
        if (row.from != 0)
        {
            routes.system.OnRouteVisibilityChanged(a, row.from, 0.0f, 0.0f);
            routes.system.RunSyncStep(0.0f);
            routes.system.RunSyncStep(0.0f);
        }
        routes.system.OnRouteVisibilityChanged(a, row.to, row.duration, row.delay);
        // This step starts the fade without moving time on, so the next one measures its time from
        // the very beginning.
        routes.system.RunSyncStep(0.0f);
        routes.system.RunSyncStep(row.at);
        EXPECT_NEAR(routes.system.Grid().Find(a)->fade.value, row.value, 1e-5f);
    }
}

TEST(RouteSystem, HostileEventsStayBounded)
{
    // On a grid of 106 by 66, (105, 65) is the last plot and (106, 66) lies just outside both
    // edges.
    Routes routes(106, 66);
    // Every connection bit, unknown types, plots far off the map.
    const RouteEventData wild{~0ull, 12345, 1, 1, 1, 0};
    for (const auto& [x, y] : std::initializer_list<std::pair<int32_t, int32_t>>{
             {-1, -1}, {-1000000, 5}, {INT32_MAX, INT32_MIN}, {105, 65}, {106, 66}})
        routes.system.OnRouteAdded(RouteGrid::MakeKey(x, y), wild);
    routes.system.RunSyncStep(0.0f);
    routes.system.Grid().ForEachRecord([&](const RoutePlot& r) { EXPECT_EQ(r.description, &routes.art.BuiltIn()); });

    // The grid has 106 * 66 = 6996 plots, so 25000 rounds go over it three times and into a
    // fourth, using each plot repeatedly. The multiplication wraps in unsigned arithmetic and
    // scatters the connection bits.
    for (int32_t i = 0; i < 25000; ++i)
    {
        const uint64_t plot = RouteGrid::MakeKey(i % 106, (i / 106) % 66);
        routes.system.OnRouteAdded(plot, Event(kRoad, static_cast<uint64_t>(i) * 0x9E3779B97F4A7C15ull));
        routes.system.OnRouteRemoved(plot);
    }
    routes.system.RunSyncStep(0.0f);
    EXPECT_TRUE(routes.system.Changed().empty());
    EXPECT_LE(routes.system.Grid().Pool().InUse(), 106u * 66u);
    uint32_t held = 0;
    routes.system.Grid().ForEachRecord([&](const RoutePlot&) { ++held; });
    // Records reachable through the grid must equal those the pool counts as used. A surplus in
    // the pool would be records lost on removal.
    EXPECT_EQ(held, routes.system.Grid().Pool().InUse());
}

TEST(RouteSystem, SameEventsGiveTheSameRecords)
{
    const auto run = []
    {
        // Each run starts with a new system and the same seed, so any difference must come from
        // the system itself.
        Routes routes(20, 12);
        uint64_t seed = 7;
        for (int32_t i = 0; i < 2000; ++i)
        {
            // Unsigned overflow is defined to wrap, so the sequence is the same wherever the test
            // runs. Different bit ranges of the seed then pick the plot and the event.
            seed = seed * 6364136223846793005ull + 1442695040888963407ull;
            const uint64_t plot = RouteGrid::MakeKey(static_cast<int32_t>((seed >> 33) % 20), static_cast<int32_t>((seed >> 45) % 12));
            switch ((seed >> 60) % 4)
            {
            case 0: routes.system.OnRouteAdded(plot, Event(kRoad, seed)); break;
            case 1: routes.system.OnRouteChanged(plot, Event(kRail, seed >> 3, true)); break;
            case 2: routes.system.OnRouteRemoved(plot); break;
            default: routes.system.OnRouteVisibilityChanged(plot, static_cast<int32_t>(seed % 3), 1.0f, 0.1f); break;
            }
            // Steps fall at i = 0, 97, 194 and so on, so many events pile up between two steps,
            // and the quarter second leaves fades partly done.
            if (i % 97 == 0)
                routes.system.RunSyncStep(0.25f);
        }
        routes.system.RunSyncStep(0.25f);
        return Dump(routes.system);
    };
    const std::string first = run();
    // Two empty dumps would also be equal, so the first must hold at least one record.
    EXPECT_FALSE(first.empty());
    EXPECT_EQ(first, run());
}
} // namespace RouteSystemTests
