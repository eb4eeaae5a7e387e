// The world view's listeners and the handlers of unit, city, district, building and wonder
// events, checked against the stand-ins' trace.
#include "Graphics/WorldView/Units/Tests/UnitContextTestArt.h"
#include "Graphics/WorldView/Terrain/Tests/ArtFixtures.h"
#include "Graphics/WorldView/Tests/WorldViewEventTestSupport.h"
#include "Graphics/WorldView/WorldViewEvents.h"
#include "Events/Core/ListenerList.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"
#include "Types/String/Global.h"
#include "Graphics/WorldView/Landmarks/DynamicGeometryConsumer.h"
#include "Graphics/WorldView/Landmarks/DynamicManager.h"
#include "Graphics/WorldView/Landmarks/LandmarkRecords.h"
#include "Graphics/WorldView/Landmarks/WorldViewDynamicGeometry.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Routes/RouteGrid.h"
#include "Graphics/WorldView/Routes/RouteSystem.h"
#include "Graphics/WorldView/Routes/WorldViewRoutes.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterPlotGrid.h"
#include "Graphics/WorldView/Terrain/Clutter/WorldViewClutter.h"
#include "Graphics/WorldView/Units/UnitContext.h"
#include "Graphics/WorldView/Units/UnitModelCallbacks.h"
#include "Graphics/WorldView/Units/UnitVisual.h"

#include <gtest/gtest.h>

#include <algorithm>

#include <functional>
#include <string_view>

namespace
{
using EventLines = std::vector<std::string>;
using namespace WorldViewEvents;

// The trace lines that start with one of the prefixes.
EventLines Pick(const EventLines& lines, std::initializer_list<const char*> prefixes)
{
    // An empty result is what most callers look for: it shows that the trace holds no line from
    // the named systems, so a handler that called a traced one would make the comparison fail.
    return TraceLinesWith(lines, prefixes);
}

// An anonymous request for the named impact, as NewEffects describes it.
std::string Effect(const char* impact)
{
    return std::string("0 0 ") + impact;
}

// How many of the list's linked slots hold the delegate.
size_t CountListener(const Events::EventDescriptor& descriptor, Events::ListenerDelegate listener)
{
    // A descriptor without a list counts as 0: the walk then starts at END and its body does not
    // run. A count, not a yes or no, is returned so that a double subscription shows as 2.
    const Events::ListenerList* list = descriptor.m_pListeners;
    size_t found = 0;
    for (uint32_t at = list ? list->m_uHead : Events::ListenerList::END; at != Events::ListenerList::END;
         at = list->m_pSlots[at].m_uNext)
    {
        // Both the bound object and the function have to match, as one function may be bound to
        // several objects. The links give the walk its order, so a slot's index says nothing about
        // its place in the list.
        const Events::ListenerSlot& slot = list->m_pSlots[at];
        found +=
            slot.IsInUse() && slot.m_pObject == listener.GetObject() && slot.m_pfnFunction == listener.GetFunction();
    }
    return found;
}

// The .def file is included with WORLDVIEW_LISTENER defined as one push_back, so each row of the
// list adds one count. The result follows the rows from top to bottom, while the handler is looked
// up by the row's order number.
std::vector<size_t> ListenerCounts()
{
    std::vector<size_t> counts;
#define WORLDVIEW_LISTENER(order, system, event, handler)                                                              \
    counts.push_back(CountListener(Events::DescriptorOf<event>(), WorldViewEvents::GetListener(order)));
#include "Graphics/WorldView/WorldViewEventList.def"
#undef WORLDVIEW_LISTENER
    return counts;
}

// Sends one record of each listed event, with its table defaults.
void SendEveryEventOnce(){
// The braces give each row its own record, so the same variable name can be used again and again.
// Since each row raises its event, two rows naming the same event would run its handlers twice,
// and the check for exactly one more call per listener would no longer hold.
#define WORLDVIEW_LISTENER(order, system, event, handler)                                                              \
    {                                                                                                                  \
        event::Data record{};                                                                                          \
        Events::Raise<event>(record);                                                                                  \
    }
#include "Graphics/WorldView/WorldViewEventList.def"
#undef WORLDVIEW_LISTENER
}

// Listener numbers start at 1 while the vector starts at 0: element i belongs to listener i + 1.
// The failure message in the subscription test adds 1 for the same reason.
std::vector<uint64_t> CallCounts()
{
    std::vector<uint64_t> calls;
    for (uint32_t order = 1; order <= WorldView_GetEventListenerCount(); ++order)
        calls.push_back(WorldViewEvents::GetListenerCalls(order));
    return calls;
}
} // namespace

TEST_F(WorldViewEventTest, EveryListenerIsSubscribedOncePerGameAndRemovedAtShutdown)
{
    // The number is written out by hand, so adding or removing a row in the .def file means
    // changing 78 throughout this test. It is an ASSERT because the comparisons below build
    // vectors of just this length.
    ASSERT_EQ(WorldView_GetEventListenerCount(), 78u);
    EXPECT_EQ(WorldView_GetSubscribedEventListeners(), 78u);
    EXPECT_EQ(ListenerCounts(), std::vector<size_t>(78, 1));

    WorldView_Shutdown();
    EXPECT_EQ(ListenerCounts(), std::vector<size_t>(78, 0));
    // The counts are read after the shutdown, so calls made earlier in the game do not matter.
    // They serve twice: unchanged after the events sent between games, and as the base for the
    // next game.
    const std::vector<uint64_t> before = CallCounts();
    SendEveryEventOnce();
    EXPECT_EQ(CallCounts(), before) << "no handler runs between games";

    ASSERT_TRUE(WorldView_Create(MakeCreateInfo(8, 6)));
    EXPECT_EQ(ListenerCounts(), std::vector<size_t>(78, 1));
    // The call counters run on across Create, so each must stand exactly one above its value from
    // between the games. The records carry nothing but defaults, which means each handler must
    // also cope with an event that names no real unit, city or plot.
    SendEveryEventOnce();
    const std::vector<uint64_t> after = CallCounts();
    for (size_t i = 0; i < after.size(); ++i)
        EXPECT_EQ(after[i], before[i] + 1) << "listener " << i + 1;

    // A second Create without a Shutdown keeps one of each.
    ASSERT_TRUE(WorldView_Create(MakeCreateInfo(8, 6)));
    EXPECT_EQ(ListenerCounts(), std::vector<size_t>(78, 1));
}

TEST(WorldViewEventRulesTest, RevealTimingRingsOutwardAndHidesFromTheRim)
{
    // A revealerX of -9999 stands for no revealer, and code takes the values that VisibilityCode
    // returns. The revealer's y is 2 in each case, so the x and the distance alone tell the cases
    // apart.
    struct Case
    {
        const char* name;
        int32_t revealerX, distance;
        uint32_t code;
        int32_t radius;
        bool quick;
        float fade, delay;
    };
    // With no revealer the timing is a 0.5 fade at once, quick or not. With one, quick divides
    // fade and delay by ten. Codes 0 and 1 start at the rim: the rows fit 0.5 + 0.5 * (radius -
    // distance), with the difference kept from going below 0. Distance 1 of 3 gives 1.5, distance
    // 3 gives 0.5, and distance 5 still gives 0.5. Code 2 runs the other way, from 0 at the
    // revealer to 2 at distance 3.
    const Case cases[] = {
        {"no revealer", -9999, 3, 2, 3, false, 0.5f, 0.0f},
        {"no revealer, quick", -9999, 3, 0, 3, true, 0.5f, 0.0f},
        {"visible at 3", 4, 3, 2, 3, false, 1.0f, 2.0f},
        {"visible at 3, quick", 4, 3, 2, 3, true, 0.1f, 0.2f},
        {"visible at the revealer", 4, 0, 2, 3, false, 1.0f, 0.0f},
        {"hidden at 1 of 3", 4, 1, 0, 3, false, 1.0f, 1.5f},
        {"revealed at 1 of 3, quick", 4, 1, 1, 3, true, 0.1f, 0.15f},
        {"hidden at the radius", 4, 3, 0, 3, false, 1.0f, 0.5f},
        {"hidden beyond the radius", 4, 5, 0, 3, false, 1.0f, 0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const RevealTiming t = RevealTimingFor(c.revealerX, 2, c.distance, c.code, c.radius, c.quick);
        EXPECT_FLOAT_EQ(t.fade, c.fade);
        EXPECT_FLOAT_EQ(t.delay, c.delay);
    }
}

TEST(WorldViewEventRulesTest, WonderProgressStateCodesWrapAndVisibility)
{
    struct Remap
    {
        int32_t percent, low, high, expected;
    };
    // The percent is placed between low and high: 40 in 20..70 is 20 + 50 * 0.4 = 40. High is cut
    // at 100, so 40 in 20..150 is 20 + 80 * 0.4 = 52. A percent below 0 counts as 0, and one of
    // 100 or more comes back unchanged, as does the percent of a range whose low lies above its
    // high. The row with a negative low gives 100.
    const Remap remaps[] = {
        {40, 20, 70, 40},   {100, 20, 70, 100}, {130, 20, 70, 130}, {40, 70, 20, 40}, {40, 20, 150, 52},
        {40, -5, 100, 100}, {0, 20, 70, 20},    {-10, 20, 70, 20},  {99, 0, 100, 99},
    };
    for (const Remap& r : remaps)
        EXPECT_EQ(RemapWonderProgress(r.percent, r.low, r.high), r.expected)
            << r.percent << " in " << r.low << ".." << r.high;

    // The first argument decides alone and gives 4, whatever the second says. With the first one
    // false, the second gives 2 for a wonder but 8 for a building, so the two code sets must not
    // be mixed.
    EXPECT_EQ(WonderStateCode(true, true), 4u);
    EXPECT_EQ(WonderStateCode(true, false), 4u);
    EXPECT_EQ(WonderStateCode(false, true), 2u);
    EXPECT_EQ(WonderStateCode(false, false), 1u);
    EXPECT_EQ(BuildingStateCode(true, true), 4u);
    EXPECT_EQ(BuildingStateCode(false, true), 8u);
    EXPECT_EQ(BuildingStateCode(false, false), 1u);

    // The remainder of a negative number is negative in C++: -17 % 8 is -1, which has to be
    // brought up to 7. On a map that does not wrap, x comes back as it was, even when it lies off
    // the map, so the caller still has to deal with -1 or 8.
    EXPECT_EQ(WrapPlotX(-1, 8, true), 7);
    EXPECT_EQ(WrapPlotX(8, 8, true), 0);
    EXPECT_EQ(WrapPlotX(17, 8, true), 1);
    EXPECT_EQ(WrapPlotX(-17, 8, true), 7);
    EXPECT_EQ(WrapPlotX(-1, 8, false), -1);
    EXPECT_EQ(WrapPlotX(8, 8, false), 8);

    // Just 1 and 2 keep their value. Anything else, such as 3, -1 or 255, becomes 0 and so counts
    // as hidden.
    const int32_t visibilities[] = {0, 1, 2, 3, -1, 255};
    const uint32_t codes[] = {0, 1, 2, 0, 0, 0};
    for (size_t i = 0; i < std::size(visibilities); ++i)
        EXPECT_EQ(VisibilityCode(visibilities[i]), codes[i]) << visibilities[i];

    // Names hashed at compile time are compared with names hashed at run time, so the two
    // functions must agree on each string. If one changed without the other, lookups by a constant
    // would miss.
    for (const char* name : {"UNIT_CREATED", "NATIONAL_PARK_FENCE", "DEFAULT", "MoveCounter_Digit7", ""})
        EXPECT_EQ(Platform::HashStringConstexpr(name), Platform::HashString(name)) << name;
}

// The world view's unit context on a small art of its own for one test.
struct TestUnitArt
{
    // The unit context is handed a pointer to this member. The destructor's body runs before the
    // member is destroyed, so the context is back on the shared definitions by the time this art
    // goes.
    UnitArtDefinitions art;
    TestUnitArt()
    {
        UnitContextTest::Configure(art);
        WorldViewInternal::GetWorldViewState().units.Load(&art, &WorldViewInternal::GetWorldViewState().worldVis);
    }
    ~TestUnitArt()
    {
        // Unit 77 is normally gone by now, taken out by the test's own event. It is listed here
        // too so that a run that stops early leaves nothing behind for the next test.
        for (uint64_t id : {5, 6, 77})
            WorldViewInternal::GetWorldViewState().units.RemoveUnit(0, id, false);
        WorldViewInternal::GetWorldViewState().units.Load(&UnitArtDefinitions::Get(),
                                                          &WorldViewInternal::GetWorldViewState().worldVis);
    }
};

TEST_F(WorldViewEventTest, UnitEventsDriveTheUnitContext)
{
    m_Events.plotVisibility = 2;
    // This gives unit 91 a plot and leaves unit 92 without one. The corps and army case rests on
    // that difference: the first plays its effect, the second plays nothing.
    m_Events.unitPlots[91] = {4, 1};
    TestUnitArt units;
    Graphics::UnitContext& context = State().units;
    for (uint64_t id : {5, 6})
        ASSERT_NE(context.AddUnit(0, id, 0, Platform::HashString("UNIT_WARRIOR"), 0, 0, 0, 0, 0, 0), -1);
    // The unit is looked up again at each use instead of keeping a pointer, since the events sent
    // in between add and remove records. It gives null once the unit is gone, which the removal
    // case checks.
    const auto unit = [&context](uint64_t id) { return context.Find(id); };
    struct Case
    {
        const char* name;
        std::function<void()> send;
        EventLines expected;
        std::function<void()> check;
    };
    // The cases run in this order on the same units and build on one another. Unit 77 must be
    // added before it is removed, and the charges case leaves unit 5 with two fallen members,
    // which the last case then has to skip.
    const Case cases[] = {
        {"added",
         [] {
             auto r = Record<GameCoreEvent::UnitAddedToMap>();
             Put<uint64_t>(r, 8, 77);
             PutPlot(r, 16, 2, 3);
             // As the message bridge writes it: the type index, a zero, then the seven values
             // (art types, culture, era, damage, charges, formation class).
             Put<int32_t>(r, 24, 99);
             // Each field gets a different number, so two swapped offsets would show. The third
             // value, at offset 40, is the culture and must arrive as 3; era, damage, charges and
             // formation class follow as 4, 5, 6 and 7. The type 99 at offset 24 is one that has
             // no art of its own.
             const size_t at[7] = {32, 36, 40, 44, 48, 52, 56};
             for (int i = 0; i < 7; ++i)
                 Put<int32_t>(r, at[i], i + 1);
             Send<GameCoreEvent::UnitAddedToMap>(r);
         },
         {Effect("UNIT_CREATED")},
         [&] {
             const UnitVisual* added = unit(77);
             // An ASSERT inside a lambda leaves just the lambda. It keeps the lines below from
             // reading through null, but the loop goes on with the next case.
             ASSERT_NE(added, nullptr);
             EXPECT_EQ(added->typeHash, Platform::HashString("UNIT_WARRIOR")) << "unknown types fall back";
             EXPECT_EQ(added->culture, 3u);
             EXPECT_EQ(added->era, 4u);
             EXPECT_EQ(added->damage, 5);
             EXPECT_EQ(added->charges, 6);
             EXPECT_EQ(added->formationClass, 7u);
             const ZhqVector2 plot = context.PlotToWorld(2, 3);
             EXPECT_EQ(added->position.x, plot.x);
             EXPECT_EQ(added->position.y, plot.y);
         }},
        {"removed",
         [] {
             auto r = Record<GameCoreEvent::UnitRemovedFromMap>();
             Put<uint64_t>(r, 8, 77);
             Send<GameCoreEvent::UnitRemovedFromMap>(r);
         },
         {},
         [&] { EXPECT_EQ(unit(77), nullptr) << "without a model the record goes at once"; }},
        {"visible only at 2",
         [&] {
             auto r = Record<GameCoreEvent::UnitVisibilityChanged>();
             Put<uint64_t>(r, 8, 5);
             Put<int32_t>(r, 16, 2);
             Send<GameCoreEvent::UnitVisibilityChanged>(r);
             // The visible state has to be checked here, between the two sends, because the second
             // one overwrites it before the case's own check runs.
             EXPECT_TRUE(unit(5)->visible);
             Put<int32_t>(r, 16, 1);
             Send<GameCoreEvent::UnitVisibilityChanged>(r);
         },
         {},
         [&] { EXPECT_FALSE(unit(5)->visible); }},
        {"damage and charges",
         [] {
             // The damage goes first on purpose. The charges event that follows writes the damage
             // anew from the members left standing, so the 40 sent here ends up as 50: two of four
             // members.
             auto d = Record<GameCoreEvent::UnitDamageChanged>();
             Put<uint64_t>(d, 8, 5);
             Put<int32_t>(d, 16, 40);
             Send<GameCoreEvent::UnitDamageChanged>(d);
             auto c = Record<GameCoreEvent::UnitChargesChanged>();
             Put<uint64_t>(c, 8, 5);
             Put<int32_t>(c, 16, 2);
             Put<int32_t>(c, 20, 3);
             Send<GameCoreEvent::UnitChargesChanged>(c);
         },
         {},
         [&] {
             // The art shows charges as members: two charges of four members stand for 50.
             EXPECT_EQ(unit(5)->damage, 50);
             EXPECT_EQ(unit(5)->charges, 2);
             const auto standing = std::count_if(unit(5)->members.begin(), unit(5)->members.end(),
                                                 [](const UnitMemberVisual& m) { return m.state != kUnitDeadState; });
             EXPECT_EQ(standing, 2);
         }},
        {"formation enter and exit",
         [] {
             // One record names both units, at offsets 8 and 16, so the check looks at both of
             // them after they entered and left.
             auto e = Record<GameCoreEvent::UnitEnterFormation>();
             Put<uint64_t>(e, 8, 5);
             Put<uint64_t>(e, 16, 6);
             Send<GameCoreEvent::UnitEnterFormation>(e);
             auto x = Record<GameCoreEvent::UnitExitFormation>();
             Put<uint64_t>(x, 8, 5);
             Put<uint64_t>(x, 16, 6);
             Send<GameCoreEvent::UnitExitFormation>(x);
         },
         {},
         [&] {
             for (uint64_t id : {5, 6})
                 EXPECT_EQ(unit(id)->formationState, 0) << "entering passes 1, which never re-shuffles";
         }},
        {"corps of a known unit, army of an unknown one",
         [] {
             auto c = Record<GameCoreEvent::UnitFormCorps>();
             Put<uint64_t>(c, 8, 91);
             Send<GameCoreEvent::UnitFormCorps>(c);
             auto a = Record<GameCoreEvent::UnitFormArmy>();
             Put<uint64_t>(a, 8, 92);
             Send<GameCoreEvent::UnitFormArmy>(a);
         },
         {Effect("UNIT_CORPS_FORMED")},
         [] {}},
        {"great person",
         [] {
             auto r = Record<GameCoreEvent::UnitGreatPersonActivated>();
             Put<uint64_t>(r, 8, 5);
             Send<GameCoreEvent::UnitGreatPersonActivated>(r);
         },
         {},
         [&] {
             for (const UnitMemberVisual& member : unit(5)->members)
             {
                 if (member.state == kUnitDeadState)
                     continue; // the fallen play nothing
                 EXPECT_EQ(member.animation, "SPAWN");
                 EXPECT_EQ(member.nextAnimation, "IDLE");
             }
         }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Lines left by the setup or by the case before are thrown away here, for both the trace
        // and the effects. What is read after the send then belongs to this case alone.
        Take();
        NewEffects();
        c.send();
        EXPECT_EQ(Pick(Take(), {"UnitContext"}), EventLines{});
        EXPECT_EQ(NewEffects(), c.expected);
        c.check();
    }
    // Units 5 and 6 were put straight into the context, so the single entry comes from the
    // UnitAddedToMap event. It carries the hash of the fallback type and not the unknown index 99.
    ASSERT_EQ(m_Events.audioUnits.size(), 1u);
    EXPECT_EQ(m_Events.audioUnits[0], std::make_pair(uint64_t{77}, int64_t{Platform::HashString("UNIT_WARRIOR")}))
        << "the audio side hears the art type in use";
}

TEST_F(WorldViewEventTest, CityEventsAndProjectMoviesFollowTheGameKind)
{
    m_Events.plotVisibility = 2;
    // Building 1 is made a wonder and building 2 is not, which the last project case below relies
    // on.
    SetWonderArt({1});
    auto added = Record<GameCoreEvent::CityAddedToMap>();
    // This id is 65546 in decimal, the number the city is looked up by further down: the landmarks
    // use it whole. Its low 16 bits are 10 while the owner must come out as 9, so the owner is
    // read from offset 24 of the record and not from the id.
    Put<uint64_t>(added, 8, 0x00000001000Au);
    PutPlot(added, 16, 1, 1);
    Put<int32_t>(added, 24, 9);
    Send<GameCoreEvent::CityAddedToMap>(added);
    auto population = Record<GameCoreEvent::CityPopulationChanged>();
    Put<uint64_t>(population, 8, 0x00000001000Au);
    Put<int32_t>(population, 16, 4);
    Send<GameCoreEvent::CityPopulationChanged>(population);
    // Two events were sent and one effect is expected, so a change of population plays nothing.
    EXPECT_EQ(NewEffects(), (EventLines{Effect("CITY_CREATED")}));
    const CityRecord* city = State().landmarks.FindCity(65546);
    ASSERT_NE(city, nullptr);
    EXPECT_EQ(city->centrePlot, MakePlotKey(1, 1));
    EXPECT_EQ(city->owner, 9);
    EXPECT_EQ(city->wantedPopulation, 4u);

    struct Case
    {
        const char* name;
        bool network, hotSeat;
        int16_t owner;
        int32_t building;
        bool starts;
    };
    // The first two rows together show that it is the network flag that stops a project's movie; a
    // hot-seat game still plays it. Each of the last three rows changes one thing that is enough
    // to keep the movie from starting.
    const Case cases[] = {
        {"local wonder", false, false, 0, 1, true},  {"hot-seat game", false, true, 0, 1, true},
        {"network game", true, true, 0, 1, false},   {"another player's city", false, false, 3, 1, false},
        {"not a wonder", false, false, 0, 2, false},
    };
    // The wonder's movie on the project's plot.
    State().wonderMovies.system.AddWonder(0, 7, MakePlotKey(3, 2), BuildingHash(1), false);
    ASSERT_NE(Movie(3, 2), nullptr);
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Each case must begin with no movie running. Without these two lines the reveal started
        // by the first case would still be there in the cases that expect none.
        State().wonderMovies.system.EndReveal();
        State().wonderMovies.playing = false;
        m_Events.networkMultiplayer = c.network;
        m_Events.anyMultiplayer = c.hotSeat;
        auto project = Record<GameCoreEvent::CityProjectCompleted>();
        // The city's number goes into the upper 32 bits and the owner into the low 16: city 7 of
        // owner 3 is 0x700000003. The cast to uint16_t keeps a negative owner from spreading its
        // sign bits over the city's number.
        Put<uint64_t>(project, 8, (uint64_t{7} << 32) | static_cast<uint16_t>(c.owner));
        Put<int32_t>(project, 16, c.building);
        PutPlot(project, 24, 3, 2);
        Take();
        Send<GameCoreEvent::CityProjectCompleted>(project);
        EXPECT_EQ(State().wonderMovies.IsPlaying(), c.starts);
        const WonderMovies::WonderMovie* reveal = State().wonderMovies.RevealMovie();
        EXPECT_EQ(reveal != nullptr, c.starts) << "the plot's movie is in the reveal slot";
        if (reveal)
        {
            EXPECT_EQ(reveal->GetPlotKey(), MakePlotKey(3, 2));
        }
    }
}

TEST_F(WorldViewEventTest, DistrictEventsNeedLandmarkArtForTheLandmarkSystem)
{
    m_Events.plotVisibility = 2;
    const std::string key = Key(3, 2);
    // The city is at offset 32, the era at 40 and the culture at 44; percent, appeal and the
    // pillaged byte follow at 48, 52 and 56. Era is 1 and culture 0, so a handler that swapped
    // them would fail the checks against the translated values.
    auto district = [](int32_t type, int32_t percent, uint8_t pillaged) {
        auto r = Record<GameCoreEvent::DistrictAddedToMap>();
        Put<uint64_t>(r, 8, 55);
        PutPlot(r, 16, 3, 2);
        Put<int32_t>(r, 24, type);
        Put<uint64_t>(r, 32, 10);
        Put<int32_t>(r, 40, 1);
        Put<int32_t>(r, 44, 0);
        Put<int32_t>(r, 48, percent);
        Put<int32_t>(r, 52, 6);
        Put<uint8_t>(r, 56, pillaged);
        return r;
    };
    // The expected hashes are asked from the translation tables instead of being written out, so
    // the test checks that the handler uses the right table for each value and does not depend on
    // what the tables hold.
    const std::string eraArt = std::to_string(WorldViewTranslate::Get().GetEraLandmarkArtEra(1));
    const std::string aurevant = std::to_string(WorldViewTranslate::Get().GetAurevantNameHash(0));
    const std::string harbour = std::to_string(WorldViewTranslate::Get().GetDistrictNameHash(1));
    const uint32_t landmark = WorldViewTranslate::Get().GetDistrictLandmark(1);
    // The city goes in before the event, under the same id 10 that the record carries, so that the
    // district has a city to belong to.
    State().landmarks.AddCity(10, MakePlotKey(3, 2), 1);
    auto districtAt = [this]() { return State().landmarks.FindDistrict(MakePlotKey(3, 2)); };

    // The plot's road takes the district flag of each event.
    AddRoute(3, 2, 1);
    // The new road is committed before the event is sent, so the one changed plot counted after it
    // is the event's own doing.
    CommitRoutes();
    auto routeDistrict = [this]() {
        // A plot without a road answers false. The wanted flags are read because they take the new
        // value with the event, before any rebuild of the road.
        const WorldView::RoutePlot* route = State().routes.System().FindPlot(MakePlotKey(3, 2));
        return route && (route->wantedFlags & WorldView::RoutePlot::kDistrict) != 0;
    };
    // Type 1 at 50 percent is the one record here that reaches the clutter, the effects, the
    // routes, the units and the landmarks together, so each of them is checked after this single
    // send.
    auto harbourRecord = district(1, 50, 0);
    Send<GameCoreEvent::DistrictAddedToMap>(harbourRecord);
    EXPECT_NE(State().clutter.Plots().GetSlot(3, 2, 2)->flags & kClutterSlotSuppressed, 0u);
    EXPECT_EQ(Pick(Take(), {"LandmarkSystem", "RouteSystem", "UnitContext"}), EventLines{});
    EXPECT_EQ(NewEffects(), (EventLines{Effect("DISTRICT_CREATED")}));
    EXPECT_TRUE(routeDistrict());
    EXPECT_EQ(State().routes.System().Changed().size(), 1u);
    // The units know the district by its name hash, while the landmark record below holds a
    // different value from another table, the landmark hash. The text is turned back into a number
    // just for this comparison.
    EXPECT_EQ(State().units.GetPlotCell(3, 2).district, static_cast<uint32_t>(std::stoul(harbour)));
    EXPECT_EQ(State().units.GetPlotCell(3, 2).progress, 50);
    ASSERT_NE(districtAt(), nullptr);
    EXPECT_EQ(districtAt()->typeHash, landmark);
    EXPECT_EQ(districtAt()->wanted.state, 8) << "under construction";
    EXPECT_EQ(districtAt()->wanted.appeal, 6);
    EXPECT_EQ(std::to_string(districtAt()->wanted.era), eraArt);
    EXPECT_EQ(std::to_string(districtAt()->wanted.culture), aurevant);

    // Without landmark art only the routes and the units hear of it; a suppressing plot plays nothing.
    m_Events.suppressDistrictEffect = true;
    // The record says 100 percent, which would end the construction state if it reached the
    // landmarks. The state staying at 8 from the harbour before it shows that it does not.
    auto core = district(0, 100, 0);
    Send<GameCoreEvent::DistrictAddedToMap>(core);
    EXPECT_TRUE(Pick(Take(), {"LandmarkSystem", "RouteSystem"}).empty());
    EXPECT_TRUE(NewEffects().empty());
    EXPECT_TRUE(routeDistrict());
    EXPECT_EQ(districtAt()->wanted.state, 8) << "the core district has no landmark art";
    // The percent is 100 here as well, so the 4 comes from the pillaged byte alone: it goes before
    // the build progress.
    auto pillaged = district(1, 100, 1);
    Send<GameCoreEvent::DistrictAddedToMap>(pillaged);
    EXPECT_TRUE(NewEffects().empty());
    EXPECT_EQ(districtAt()->wanted.state, 4);

    struct Damage
    {
        uint32_t kind;
        int32_t damage;
        float fraction; // the district's after the event
    };
    // Just the first kind sets the district's damage: 30 of the maximum of 100 at offset 48 is
    // 0.3. The other two send 60 and 90, so if either were taken the fraction would turn to 0.6 or
    // 0.9 instead of staying at 0.3.
    for (const Damage& d : {Damage{0x5e97d629u, 30, 0.3f}, Damage{0x5e97d628u, 60, 0.3f}, Damage{0, 90, 0.3f}})
    {
        auto r = Record<GameCoreEvent::DistrictDamageChanged>();
        PutPlot(r, 16, 3, 2);
        Put<uint64_t>(r, 32, 10);
        Put<uint32_t>(r, 40, d.kind);
        Put<int32_t>(r, 44, d.damage);
        Put<int32_t>(r, 48, 100);
        Send<GameCoreEvent::DistrictDamageChanged>(r);
        EXPECT_FLOAT_EQ(districtAt()->wanted.damage, d.fraction) << std::hex << d.kind;
    }

    auto removed = Record<GameCoreEvent::DistrictRemovedFromMap>();
    PutPlot(removed, 16, 3, 2);
    Put<int32_t>(removed, 24, 1);
    Put<uint64_t>(removed, 32, 10);
    Send<GameCoreEvent::DistrictRemovedFromMap>(removed);
    // The removal has to undo what adding did in each system: the clutter comes back, the road
    // loses its flag and the units' cell returns to zero. The district record is gone at once,
    // unlike a building's, which stays marked until the frame update.
    EXPECT_EQ(State().clutter.Plots().GetSlot(3, 2, 2)->flags & kClutterSlotSuppressed, 0u);
    EXPECT_TRUE(Pick(Take(), {"LandmarkSystem", "RouteSystem", "UnitContext"}).empty());
    EXPECT_FALSE(routeDistrict());
    EXPECT_EQ(State().units.GetPlotCell(3, 2).district, 0u);
    EXPECT_EQ(State().units.GetPlotCell(3, 2).progress, 0);
    EXPECT_EQ(districtAt(), nullptr) << "removed";
}

TEST_F(WorldViewEventTest, BuildingsTakeTheirClassPath)
{
    // Building 0 is a wonder, 1 a wall-type building, 2 an ordinary landmark building.
    SetWonderArt({0});
    // Its wall set, read by the real consumer.
    LandmarkArtFixture::Art wallArt({ArtFixtures::Document(
        "DynamicGeometry",
        ArtFixtures::Collection(
            "WallSet",
            ArtFixtures::Element("GateWalls", ArtFixtures::Text("Gameplay Name", "BUILDING_GATE"),
                                 ArtFixtures::Collection("Era Art Set", ArtFixtures::Element("Default", "")))))});
    ASSERT_TRUE(wallArt.Read());
    State().dynamicGeometry.ArtConsumer().Configure(wallArt.Set());
    // The wall set is found through the building's name, so building 1 must hash to the gameplay
    // name in the art above. Checking it first keeps a changed building list from looking like a
    // fault in the walls.
    ASSERT_EQ(BuildingHash(1), Platform::HashString("BUILDING_GATE"));
    const auto walls = [this] { return State().dynamicGeometry.Manager().GetPlotCell(MakePlotKey(1, 2)); };
    // The art's default build range: progress 10 to 90, units hidden from 25.
    auto added = [](int32_t type, int32_t percent, uint8_t pillaged) {
        // Offsets belong to this event and do not carry over to the others: here the percent is at
        // 40 and the pillaged byte at 48, while BuildingChanged has the pillaged byte at 40 and
        // the percent at 44.
        auto r = Record<GameCoreEvent::BuildingAddedToMap>();
        PutPlot(r, 8, 1, 2);
        Put<uint64_t>(r, 16, 10);
        Put<int32_t>(r, 36, type);
        Put<int32_t>(r, 40, percent);
        Put<uint8_t>(r, 48, pillaged);
        return r;
    };
    auto pick = [&](const EventLines& lines) { return Pick(lines, {"UnitContext"}); };
    // City 10 with a harbour on the plot, whose applied era is still "DEFAULT".
    State().landmarks.AddCity(10, MakePlotKey(1, 2), 0);
    // The walls take their era from the district on the plot, so it has to exist before the wall
    // building is added.
    State().landmarks.AddDistrict(10, MakePlotKey(1, 2), WorldViewTranslate::Get().GetDistrictLandmark(1));
    auto building = [this](int32_t type) { return State().landmarks.FindBuilding(10, BuildingHash(type)); };

    auto wonder = added(0, 40, 0);
    Send<GameCoreEvent::BuildingAddedToMap>(wonder);
    EXPECT_TRUE(pick(Take()).empty());
    // This pointer is used for most of the test and follows the same movie through progress and
    // ruin. It ends with the wonder's removal, which is why the last check looks the movie up by
    // its plot again.
    const WonderMovies::WonderMovie* movie = Movie(1, 2);
    ASSERT_NE(movie, nullptr) << "the wonder's movie is built";
    EXPECT_EQ(movie->GetWonderKey(), 10u);
    EXPECT_EQ(movie->GetAssetState(), WonderMovies::kConstruction);
    // The art's range is applied to the percent: 10 + 80 * 0.4 = 42. The units' cell gets the same
    // remapped number, while its threshold is the art's plain 25 at this point.
    EXPECT_EQ(movie->GetProgress(), 42) << "40 % of the way from 10 to 90";
    EXPECT_EQ(State().units.GetPlotCell(1, 2).progress, 42);
    EXPECT_EQ(State().units.GetPlotCell(1, 2).threshold, 25);
    EXPECT_EQ(State().units.GetPlotCell(1, 2).fading, 1);
    EXPECT_EQ(building(0), nullptr) << "a wonder is the movies'";
    auto wall = added(1, 100, 0);
    Send<GameCoreEvent::BuildingAddedToMap>(wall);
    EXPECT_TRUE(pick(Take()).empty());
    EXPECT_EQ(walls().wallSet, Platform::HashString("GateWalls"));
    EXPECT_EQ(walls().era, WorldViewNames::Landmark::kDefault);
    EXPECT_EQ(walls().state, 1);
    EXPECT_EQ(State().landmarks.FindDistrict(MakePlotKey(1, 2))->wanted.wallRevision, 2u);
    // The building is complete and pillaged at once, and the pillaged flag wins. The state of 4
    // also sets up the progress checks below, which need a state that differs from the finished
    // one.
    auto ordinary = added(2, 100, 1);
    Send<GameCoreEvent::BuildingAddedToMap>(ordinary);
    EXPECT_TRUE(pick(Take()).empty());
    ASSERT_NE(building(2), nullptr);
    EXPECT_EQ(building(2)->wanted.state, 4) << "pillaged";

    auto progress = [](int32_t type, int32_t percent) {
        auto r = Record<GameCoreEvent::BuildingBuildProgressChanged>();
        PutPlot(r, 8, 1, 2);
        Put<uint64_t>(r, 16, 10);
        Put<int32_t>(r, 36, type);
        Put<int32_t>(r, 40, percent);
        Send<GameCoreEvent::BuildingBuildProgressChanged>(r);
    };
    // 60 percent becomes 10 + 80 * 0.6 = 58. This event also remaps the threshold, 10 + 80 * 0.25
    // = 30, where adding the wonder had left it at 25.
    progress(0, 60);
    EXPECT_EQ(movie->GetProgress(), 58);
    EXPECT_EQ(State().units.GetPlotCell(1, 2).threshold, 30) << "25 % of the way from 10 to 90";
    progress(2, 99);
    EXPECT_TRUE(pick(Take()).empty()) << "an ordinary building below 100 % changes nothing";
    EXPECT_EQ(building(2)->wanted.state, 4);
    // Reaching 100 percent sets the finished state 1, even over the pillaged state of 4 that the
    // building had until now.
    progress(2, 100);
    EXPECT_TRUE(pick(Take()).empty());
    EXPECT_EQ(building(2)->wanted.state, 1);

    // A pillaged building gets 4 whatever its percent; BuildingChanged goes by its class.
    for (int32_t type : {0, 1, 2})
    {
        // The same record goes out for a wonder, a wall and an ordinary building, so the type at
        // offset 36 alone decides where it ends up: in the movie, in the walls or in the landmark
        // record.
        auto r = Record<GameCoreEvent::BuildingChanged>();
        PutPlot(r, 8, 1, 2);
        Put<uint64_t>(r, 16, 10);
        Put<int32_t>(r, 36, type);
        Put<uint8_t>(r, 40, 1);
        Put<int32_t>(r, 44, 100);
        Send<GameCoreEvent::BuildingChanged>(r);
    }
    EXPECT_TRUE(pick(Take()).empty());
    EXPECT_EQ(movie->GetAssetState(), WonderMovies::kRuined);
    EXPECT_EQ(walls().state, 4) << "the walls are pillaged";
    EXPECT_EQ(building(2)->wanted.state, 4);

    auto removed = [](int32_t type) {
        auto r = Record<GameCoreEvent::BuildingRemovedFromMap>();
        PutPlot(r, 8, 1, 2);
        Put<uint64_t>(r, 16, 10);
        Put<int32_t>(r, 36, type);
        Send<GameCoreEvent::BuildingRemovedFromMap>(r);
    };
    // The wonder goes last so that the walls and the ordinary building can be checked while its
    // movie is still there. Nothing may be left tracked by the walls' manager after the three
    // removals.
    removed(1);
    removed(2);
    EXPECT_TRUE(pick(Take()).empty());
    EXPECT_EQ(walls().wallSet, 0u) << "the walls went with the building";
    removed(0);
    EXPECT_EQ(Movie(1, 2), nullptr) << "the wonder's movie went with it";
    EXPECT_EQ(State().dynamicGeometry.Manager().GetTrackedCount(), 0u);
    // A removal marks the record instead of erasing it at once, so FindBuilding still returns it.
    // Code that looks up a building has to check kRemoved when it needs to know whether the
    // building still stands.
    ASSERT_NE(building(2), nullptr) << "still pending: found until the frame update";
    EXPECT_NE(building(2)->flags & BuildingRecord::kRemoved, 0);
}

TEST_F(WorldViewEventTest, DistrictBuildingRestorePlacesEntriesInOrderAndRefreshesTheDistrict)
{
    SetWonderArt({0}); // progress 10 to 90, units hidden from 25
    // The city's lists: building 1 (the gate, affected by its district) is built here, building
    // 2 elsewhere; in progress, building 1 again.
    const int16_t plot = 2 + 8 * 1;
    // The lists are indexed by building type and hold a plot index, x plus the map width times y:
    // 2 + 8 * 1 = 10. A value of -1 means the building is nowhere, and plot + 1 puts building 2 on
    // the neighbouring plot.
    m_Events.built = {-1, plot, plot + 1};
    m_Events.inProgress = {-1, plot, -1};
    m_Events.districtPillaged = true;

    auto r = Record<GameCoreEvent::DistrictBuildingRestore>();
    Put<uint64_t>(r, 8, 55);
    PutPlot(r, 16, 2, 1);
    Put<int32_t>(r, 24, 1); // the harbour may affect its buildings
    Put<uint64_t>(r, 32, 10);
    Put<int32_t>(r, 40, 2);
    // {type, visibility, two values, percent, pillaged}: a wonder at 40 %, then building 2.
    const int32_t entries[2][6] = {{0, 2, 0, 0, 40, 0}, {2, 1, 0, 0, 100, 0}};
    // The entries start at offset 44 and take 24 bytes each, six 32-bit fields. The percent of the
    // second one is at 44 + 24 + 16 = 84.
    for (int e = 0; e < 2; ++e)
        for (int f = 0; f < 6; ++f)
            Put<int32_t>(r, 44 + e * 24 + f * 4, entries[e][f]);
    m_Events.plotVisibility = 2;
    State().landmarks.AddCity(10, MakePlotKey(2, 1), 0);
    State().landmarks.AddDistrict(10, MakePlotKey(2, 1), WorldViewTranslate::Get().GetDistrictLandmark(1));
    // The plot's road is queued for a rebuild.
    AddRoute(2, 1, 1);
    // Committed first, so the changed plot found after the restore was queued by the restore
    // itself.
    CommitRoutes();
    Send<GameCoreEvent::DistrictBuildingRestore>(r);
    ASSERT_EQ(State().routes.System().Changed().size(), 1u);
    EXPECT_EQ(State().routes.System().Changed()[0]->plot, MakePlotKey(2, 1));
    EXPECT_TRUE(Pick(Take(), {"RouteSystem", "LandmarkSystem", "UnitContext"}).empty());
    EXPECT_TRUE(NewEffects().empty()) << "a restore plays nothing";
    const WonderMovies::WonderMovie* movie = Movie(2, 1);
    ASSERT_NE(movie, nullptr);
    EXPECT_EQ(movie->GetAssetState(), WonderMovies::kConstruction);
    // The entry's 40 percent goes through the art's range as with a single add: 10 + 80 * 0.4 =
    // 42.
    EXPECT_EQ(movie->GetProgress(), 42);
    EXPECT_EQ(movie->GetDisplayMode(), WonderMovies::kShowModel) << "the entry's visibility applied at once";
    EXPECT_EQ(State().units.GetPlotCell(2, 1).threshold, 30) << "the third value remapped";
    EXPECT_EQ(State().units.GetPlotCell(2, 1).fading, 1);
    const BuildingRecord* restored = State().landmarks.FindBuilding(10, BuildingHash(2));
    ASSERT_NE(restored, nullptr);
    // State 1 follows from the entry's own 100 percent and its pillaged field of 0, although the
    // district is reported as pillaged.
    EXPECT_EQ(restored->wanted.state, 1);
    EXPECT_EQ(restored->wanted.visibility, 1u);
    // The refresh names building 1, which the landmarks do not hold: nothing is made for it.
    EXPECT_EQ(State().landmarks.FindBuilding(10, BuildingHash(1)), nullptr);

    // A count of 255 is cut at the 32 entries the record holds: the wonder entries all after
    // the first two.
    Put<int32_t>(r, 40, 255);
    // The zeroed entries from the third on read as type 0 at 0 percent. They come after the first
    // entry's 40 percent and replace its 42 with 10 + 80 * 0 = 10, which shows that the entries
    // are applied in order and that the last one for a building stays.
    m_Events.districtExists = false;
    Send<GameCoreEvent::DistrictBuildingRestore>(r);
    EXPECT_EQ(State().wonderMovies.system.GetMovieCount(), 1u) << "one movie a plot, however often it is added";
    EXPECT_EQ(Movie(2, 1)->GetProgress(), 10) << "the empty entries set 0 %";
}

namespace
{
// The local-machine posts the wonder movies make, in order.
struct MoviePosts
{
    // Each post is kept as one line of text, so a test can compare contents and order in one go.
    // Posts arrive when the local-machine queue is published, not when the movie makes them, so a
    // test has to publish before it reads this.
    EventLines posts;
    void OnCamera(const void* payload)
    {
        // The payload comes without a type, so this handler may be bound to Camera_SetPosition
        // alone. std::to_string writes the zoom with six decimals, which is why the expected lines
        // say 0.000000.
        const auto* camera = static_cast<const LocalMachineEvent::CameraSetPositionData*>(payload);
        posts.push_back("Camera " + std::to_string(camera->m_uFlags) + " " + std::to_string(camera->m_iHexX) + " " +
                        std::to_string(camera->m_iHexY) + " " + std::to_string(camera->m_fZoom));
    }
    void OnBegin(const void*) { posts.push_back("BeginWonderReveal"); }
    void OnEnd(const void*) { posts.push_back("EndWonderReveal"); }
};

// The hold is taken from inside the handler, as it applies to the record being dispatched at that
// moment. The sequence number is what identifies the record afterwards, for finding it and for
// letting it go.
struct HeldGameCoreRecord
{
    uint32_t sequence = 0;
    void OnEvent(const void*) { sequence = Events::HoldCurrentGameCoreEvent(); }
};

// A game-core record held once in the read buffer, as while it is being dispatched; null when
// it could not be held.
GameCoreEventKey* HoldATurnEnd(HeldGameCoreRecord& holder, const Events::ListenerDelegate& delegate)
{
    // The subscription has to come first, since it is the handler that takes the hold during
    // Publish. The listener list refers to the caller's holder, so the caller must keep it alive
    // until it unsubscribes.
    Events::Subscribe<GameCoreEvent::TurnEnd>(delegate);
    {
        GameCoreEventQueue::Posted<GameCoreEvent::TurnEnd> posted(g_EventSystemGameCore.m_Queue,
                                                                  GameCoreEvent::TurnEnd::Data());
    }
    // Publish runs the handler, which fills in holder.sequence; the lookup after it depends on
    // that value, so the two lines cannot change places.
    EventSystem_GameCore::Publish();
    return GameCoreEventQueue::FindBySequence(&g_EventSystemGameCore.m_Queue, holder.sequence);
}
} // namespace

// A reveal whose record something besides the movie holds (the UI's completion screen) plays to
// its end with its camera: it says so once, "EndWonderReveal" goes out then and not again at the
// stop, and it holds its last frame and the camera until the record is let go.
TEST_F(WorldViewEventTest, AHeldRevealPlaysToItsEndWithItsCameraAndSaysSoOnce)
{
    HeldGameCoreRecord holder;
    const auto holdDelegate = Events::ListenerDelegate::Bind<&HeldGameCoreRecord::OnEvent>(&holder);
    GameCoreEventKey* held = HoldATurnEnd(holder, holdDelegate);
    ASSERT_NE(held, nullptr);
    EventSystem_LocalMachine::Publish(); // what earlier tests posted
    MoviePosts posts;
    Events::Subscribe<LocalMachineEvent::BeginWonderReveal>(
        Events::ListenerDelegate::Bind<&MoviePosts::OnBegin>(&posts));
    Events::Subscribe<LocalMachineEvent::EndWonderReveal>(Events::ListenerDelegate::Bind<&MoviePosts::OnEnd>(&posts));

    // The fixture wonder with a camera path: a 10 s reveal.
    m_Wonders = std::make_unique<WonderMovieArtFixture::Wonders>(true);
    SetWonderArt({0});
    State().wonderMovies.system.AddWonder(0, 10, MakePlotKey(3, 2), BuildingHash(0), false);
    auto r = Record<GameCoreEvent::WonderCompleted>();
    // The event carries the sequence of the record that is already held, so the movie takes its
    // hold on the same record. That makes a count of 2 and gives the test a way to let its own
    // hold go later.
    r.m_uSequence = holder.sequence;
    PutPlot(r, 8, 3, 2);
    Put<uint64_t>(r, 16, 10);
    Put<int32_t>(r, 44, 100);
    // The callback is a lambda without captures, so it cannot reach a local variable unless that
    // is static. A static one keeps its text between runs, which is why it is cleared before use.
    static std::string s_log;
    s_log.clear();
    const auto previousLog =
        EXP_SetLogEventCallback([](const char16_t* name, const void* text, uint32_t length, uint32_t) {
            if (name && std::u16string_view(name) == u"Renderer.log" && text)
                s_log.append(static_cast<const char*>(text), length);
        });
    Send<GameCoreEvent::WonderCompleted>(r);
    ASSERT_TRUE(State().wonderMovies.IsPlaying());
    ASSERT_EQ(held->m_iHoldCount, 2) << "the screen's hold and the movie's";
    RenderView view;
    view.frameTime = 0.5f;
    int frames = 0;
    // The 10 s reveal needs 20 frames of half a second. The limit of 30 makes a reveal that does
    // not finish fail the checks below instead of looping forever, and the null check ends the
    // loop if the movie stops early.
    for (; frames < 30 && State().wonderMovies.RevealMovie() && !State().wonderMovies.RevealMovie()->IsFinished();
         ++frames)
        WorldView_UpdateWonderMovie(0, view);
    ASSERT_TRUE(State().wonderMovies.IsPlaying()) << s_log;
    EXPECT_TRUE(State().wonderMovies.RevealMovie()->IsFinished());
    EXPECT_GE(frames, 20) << "10 s at half a second a frame";
    EXPECT_TRUE(m_Camera.IsLocked()) << "the reveal's camera placed the game's";
    // Held on: the last frame stays, said once.
    for (int more = 0; more < 3; ++more)
        WorldView_UpdateWonderMovie(0, view);
    EXPECT_TRUE(State().wonderMovies.IsPlaying());
    EXPECT_TRUE(m_Camera.IsLocked());
    EventSystem_LocalMachine::Publish();
    EXPECT_EQ(posts.posts, (EventLines{"BeginWonderReveal", "EndWonderReveal"}));
    const std::string end =
        " Wonder movie: the reveal at plot (3, 2) played to its end, 10.00 s; its camera placed in ";
    ASSERT_NE(s_log.find(end), std::string::npos) << s_log;
    // The second search starts one character after the first hit, so it finds nothing unless the
    // line was written twice.
    EXPECT_EQ(s_log.find(end, s_log.find(end) + 1), std::string::npos) << "said once";

    // The screen lets the record go: the movie stops, gives the camera back, posts no second end.
    Events::ReleaseGameCoreEvent(holder.sequence);
    WorldView_UpdateWonderMovie(0, view);
    // The log callback is put back after the last update, as the line about the end of the movie
    // is written there and still has to be caught.
    EXP_SetLogEventCallback(previousLog);
    EXPECT_FALSE(State().wonderMovies.IsPlaying());
    EXPECT_FALSE(m_Camera.IsLocked());
    EXPECT_NE(s_log.find(" Wonder movie: ended at plot (3, 2) after "), std::string::npos) << s_log;
    // The queue is published once more so that a second end post, if the stop made one, would
    // reach the list before it is compared.
    EventSystem_LocalMachine::Publish();
    EXPECT_EQ(posts.posts, (EventLines{"BeginWonderReveal", "EndWonderReveal"}));

    EventSystem_GameCore::Publish();
    // The listener goes before holder does, as holder lives on this function's stack.
    Events::Unsubscribe<GameCoreEvent::TurnEnd>(holdDelegate);
}

TEST_F(WorldViewEventTest, WonderMoviesHoldTheirRecordAndASecondStopsTheFirst)
{
    // A game-core record held in the read buffer, as while it is being dispatched.
    HeldGameCoreRecord holder;
    const auto holdDelegate = Events::ListenerDelegate::Bind<&HeldGameCoreRecord::OnEvent>(&holder);
    GameCoreEventKey* held = HoldATurnEnd(holder, holdDelegate);
    ASSERT_NE(held, nullptr);
    ASSERT_EQ(held->m_iHoldCount, 1);

    EventSystem_LocalMachine::Publish(); // what earlier tests posted
    MoviePosts posts;
    Events::Subscribe<LocalMachineEvent::Camera_SetPosition>(
        Events::ListenerDelegate::Bind<&MoviePosts::OnCamera>(&posts));
    Events::Subscribe<LocalMachineEvent::BeginWonderReveal>(
        Events::ListenerDelegate::Bind<&MoviePosts::OnBegin>(&posts));
    Events::Subscribe<LocalMachineEvent::EndWonderReveal>(Events::ListenerDelegate::Bind<&MoviePosts::OnEnd>(&posts));

    SetWonderArt({0});
    // Both movies belong to city 10 and show the same building, so the plot alone tells them
    // apart. This is what the lookup of a finished wonder has to go by.
    for (int32_t x : {3, 5})
        State().wonderMovies.system.AddWonder(0, 10, MakePlotKey(x, 2), BuildingHash(0), false);
    auto completed = [&](int32_t x, int32_t percent) {
        auto r = Record<GameCoreEvent::WonderCompleted>();
        r.m_uSequence = holder.sequence;
        PutPlot(r, 8, x, 2);
        Put<uint64_t>(r, 16, 10);
        Put<int32_t>(r, 36, 0);
        Put<int32_t>(r, 40, 0);
        Put<int32_t>(r, 44, percent);
        Send<GameCoreEvent::WonderCompleted>(r);
    };
    // The refused starts come first, while nothing is playing, so that a movie started by mistake
    // would be seen. Unlike a finished project, a finished wonder stays without its movie in a
    // hot-seat game.
    completed(3, 99);
    EXPECT_FALSE(State().wonderMovies.IsPlaying()) << "99 % plays no movie";
    m_Events.anyMultiplayer = true;
    completed(3, 100);
    EXPECT_FALSE(State().wonderMovies.IsPlaying()) << "no movie in a hot-seat game";
    m_Events.anyMultiplayer = false;

    static std::string s_log;
    s_log.clear();
    const auto previousLog =
        EXP_SetLogEventCallback([](const char16_t* name, const void* text, uint32_t length, uint32_t) {
            if (name && std::u16string_view(name) == u"Renderer.log" && text)
                s_log.append(static_cast<const char*>(text), length);
        });
    completed(3, 100);
    EXP_SetLogEventCallback(previousLog);
    EXPECT_NE(s_log.find(" Wonder movie: started at plot (3, 2) of city 10"), std::string::npos) << s_log;
    ASSERT_TRUE(State().wonderMovies.IsPlaying());
    EXPECT_EQ(held->m_iHoldCount, 2);
    // The camera is locked by hand so that there is something to give back. The check further down
    // can then tell that stopping the first movie unlocked it.
    m_Camera.Lock();
    // Starting the second movie stops the first one. The first lets its hold go and the second
    // takes one on the same record, so the count goes back to 2; a count of 3 would mean a hold
    // was left behind.
    completed(5, 100);
    EXPECT_TRUE(State().wonderMovies.IsPlaying());
    EXPECT_EQ(State().wonderMovies.plotKey, MakePlotKey(5, 2));
    ASSERT_NE(State().wonderMovies.RevealMovie(), nullptr);
    EXPECT_EQ(State().wonderMovies.RevealMovie()->GetPlotKey(), MakePlotKey(5, 2));
    EXPECT_NE(Movie(3, 2), nullptr) << "the first movie went back to the list";
    EXPECT_EQ(held->m_iHoldCount, 2) << "the first movie let its hold go";
    EXPECT_FALSE(m_Camera.IsLocked()) << "the first movie's stop gave the camera back";

    // Stopping leaves the test's own hold and empties the reveal slot. The movie goes back to the
    // list and is not destroyed, so both are still counted.
    WorldView_StopWonderMovie(0);
    EXPECT_EQ(held->m_iHoldCount, 1);
    EXPECT_EQ(State().wonderMovies.RevealMovie(), nullptr);
    EXPECT_EQ(State().wonderMovies.system.GetMovieCount(), 2u);
    EventSystem_LocalMachine::Publish();
    // The closing camera post carries the zoom the camera was asked for, so it is read from the
    // camera and written by the same function as in OnCamera to make the texts match.
    const std::string zoom = std::to_string(m_Camera.GetRequestedZoom());
    // Each movie posts a camera line with zoom 0 and its begin, then a camera line with the
    // requested zoom and its end. The four lines of plot (3, 2) come before those of plot (5, 2),
    // which shows that the first movie is stopped before the second one starts.
    EXPECT_EQ(posts.posts,
              (EventLines{"Camera 3 3 2 0.000000", "BeginWonderReveal", "Camera 3 3 2 " + zoom, "EndWonderReveal",
                          "Camera 3 5 2 0.000000", "BeginWonderReveal", "Camera 3 5 2 " + zoom, "EndWonderReveal"}));

    // A game view in another state starts nothing.
    m_Events.gameViewState = 1;
    // The same call started a movie earlier in this test, so the view state is what keeps it from
    // starting now.
    completed(3, 100);
    EXPECT_FALSE(State().wonderMovies.IsPlaying());

    Events::ReleaseGameCoreEvent(holder.sequence);
    EventSystem_GameCore::Publish();
    Events::Unsubscribe<GameCoreEvent::TurnEnd>(holdDelegate);
}
