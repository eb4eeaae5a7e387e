/*
 * Checks the bridge that turns SimUnitSystem requests into calls through a UnitVisualCallbacks
 * table of numbered slots. Two recorders stand in for the visuals: RecordingVisuals fills a few
 * slots and keeps the arguments as fields, FullVisuals fills others and writes each call as a line
 * of text. A test attaches a table, adds a unit, makes requests and compares what the recorder
 * heard with what the caller got back. The handler sets are static state, so tables must be
 * detached before their recorder goes away.
 */
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/SimUnitSeam.h"
#include "App/Simulation/UnitVisualHandlerBridge.h"
#include "Graphics/WorldView/Units/UnitMovementTypes.h"
#include "Graphics/WorldView/Units/UnitVisualCallbacks.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <functional>
#include <string>
#include <type_traits>
#include <vector>

namespace UnitVisualHandlerBridgeTests
{
using namespace AppSimulation;

// Visuals that record what reaches them: only some slots filled, as a partial table may be.
struct RecordingVisuals
{
    uint64_t unit = 0;
    uint32_t worker = 0;
    int32_t member = 0;
    std::string state;
    float heading = 0.0f;
    uint32_t activity = 0;
    int32_t formation = 0;
    int32_t removed = 0;
    // Returned by the member count slot; tests change it to make the visuals give other answers,
    // including a negative one.
    int32_t count = 4;

    // The slots store this object's address, so the recorder must stay where it is while the table
    // is in use. A copied recorder would come with a table that still writes to the original.
    UnitVisualCallbacks Table()
    {
        UnitVisualCallbacks table;
        // The unary plus turns the captureless lambda into a plain function pointer, which the
        // cast in Put requires. State therefore arrives through the context pointer c.
        Put(
            table, 2, +[](void* c, uint32_t w, uint64_t id, int32_t m, const char* s) {
                auto& v = *static_cast<RecordingVisuals*>(c);
                v.worker = w, v.unit = id, v.member = m, v.state = s;
            });
        Put(
            table, 5, +[](void* c, uint32_t w, uint64_t id, int32_t m, float h) {
                auto& v = *static_cast<RecordingVisuals*>(c);
                v.worker = w, v.unit = id, v.member = m, v.heading = h;
            });
        // This slot takes no worker, so the count request leaves the recorded worker unchanged.
        Put(
            table, 13, +[](void* c, uint64_t) { return static_cast<RecordingVisuals*>(c)->count; });
        Put(
            table, 14, +[](void* c, uint32_t w, uint64_t, int32_t value) {
                auto& v = *static_cast<RecordingVisuals*>(c);
                v.worker = w, v.formation = value;
            });
        Put(
            table, 15, +[](void* c, uint32_t w, uint64_t, uint32_t a) {
                auto& v = *static_cast<RecordingVisuals*>(c);
                v.worker = w, v.activity = a;
            });
        Put(
            table, 19, +[](void* c, uint32_t w, uint64_t id) {
                auto& v = *static_cast<RecordingVisuals*>(c);
                v.worker = w, v.unit = id, ++v.removed;
            });
        return table;
    }
    template <class Fn> void Put(UnitVisualCallbacks& table, uint32_t slot, Fn function)
    {
        // The cast erases the signature, so the compiler cannot check a lambda against its slot.
        // Slot number and parameter list must match what the bridge calls, because calling through
        // another function type is undefined behaviour.
        table.slots[slot] = {this, reinterpret_cast<UnitVisualCallbacks::Function>(function)};
    }
};

class UnitVisualHandlerBridge : public ::testing::Test
{
protected:
    // Starts from a system without units or handler sets left over from an earlier test.
    void SetUp() override { SimUnitSystem::Shutdown(); }
    void TearDown() override
    {
        // Runs even for tests that already removed this table or never attached it, so detaching
        // an unknown table has to be harmless. It comes before Shutdown and before the table
        // itself is destroyed.
        DetachUnitVisuals(&table);
        SimUnitSystem::Shutdown();
    }
    RecordingVisuals visuals;
    // Initialised from visuals, so it has to be declared after it: members are initialised in
    // declaration order.
    UnitVisualCallbacks table = visuals.Table();
};

// Takes the route through the seam's RegisterCallbacks instead of calling AttachUnitVisuals
// directly, so the seam's forwarding is covered too. Requests use differing worker numbers, so
// that a value left from the previous call is not mistaken for a match.
TEST_F(UnitVisualHandlerBridge, RequestsReachTheVisualsWithWorkerAndArguments)
{
    GetSimUnitSeam().RegisterCallbacks(&table);
    SimUnitSystem::AddUnit(3, 77, SimUnitSystem::MakePlotKey(2, 2), 0);

    EXPECT_EQ(SimUnitSystem::GetMemberCount(3, 77), 4u);
    SimUnitSystem::SetMemberAnimationState(5, 77, 2, "ATTACK");
    EXPECT_EQ(visuals.worker, 5u);
    EXPECT_EQ(visuals.member, 2);
    EXPECT_EQ(visuals.state, "ATTACK");
    // Member -1 must arrive as it is, neither rejected nor turned into an index.
    SimUnitSystem::SetMemberHeading(6, 77, -1, 1.25f);
    EXPECT_EQ(visuals.worker, 6u);
    EXPECT_EQ(visuals.member, -1);
    EXPECT_FLOAT_EQ(visuals.heading, 1.25f);
    SimUnitSystem::SetFormation(7, 77, 3);
    EXPECT_EQ(visuals.formation, 3);
    SimUnitSystem::SetActivity(8, 77, 0xABCDu);
    EXPECT_EQ(visuals.worker, 8u);
    EXPECT_EQ(visuals.activity, 0xABCDu);
    // Destroying has two effects to check: the visuals hear exactly one removal, and the system
    // forgets the unit.
    SimUnitSystem::DestroyUnit(9, 77);
    EXPECT_EQ(visuals.removed, 1);
    EXPECT_EQ(visuals.unit, 77u);
    EXPECT_EQ(SimUnitSystem::FindUnit(77), nullptr);
    GetSimUnitSeam().RemoveCallbacks(&table);
}

// Attaching a table twice still gives one set, and a null table adds none, so callers need not
// track whether they have attached already.
TEST_F(UnitVisualHandlerBridge, OneSetPerTableAndDetachRestoresTheDefaults)
{
    AttachUnitVisuals(&table);
    AttachUnitVisuals(&table);
    AttachUnitVisuals(nullptr);
    ASSERT_EQ(SimUnitSystem::Handlers().size(), 1u);
    // Empty slots of the table stay absent in the set.
    EXPECT_FALSE(SimUnitSystem::Handlers()[0]->MemberPosition.Present());
    // An absent slot has to be visible as absent, so that the system can use its default instead
    // of calling a null function.
    EXPECT_FALSE(SimUnitSystem::Handlers()[0]->CreateUnit.Present());
    EXPECT_TRUE(SimUnitSystem::Handlers()[0]->MemberCount.Present());

    SimUnitSystem::AddUnit(0, 5, 0, 0);
    visuals.count = -3; // a bad answer counts as no members
    EXPECT_EQ(SimUnitSystem::GetMemberCount(0, 5), 0u);
    visuals.count = 2;
    EXPECT_EQ(SimUnitSystem::GetMemberCount(0, 5), 2u);

    DetachUnitVisuals(&table);
    EXPECT_TRUE(SimUnitSystem::Handlers().empty());
    // The unit still exists, but with no set left to ask, the count falls back to 0 instead of the
    // last answer, 2.
    EXPECT_EQ(SimUnitSystem::GetMemberCount(0, 5), 0u);
}
// Visuals with every other slot filled: each records its arguments as one line and answers what
// the test expects, so the translation of each slot shows.
struct FullVisuals
{
    // Holds the most recent call only, because Say clears it first.
    std::string line;

    // Joins the arguments with single spaces, left to right: Say("movement", 5, 0) leaves
    // "movement 5 0". The emptiness test before each append is what avoids a leading space.
    template <class... Args> void Say(Args... args)
    {
        line.clear();
        ((line += (line.empty() ? "" : " ") + Text(args)), ...);
    }
    static std::string Text(const std::string& value) { return value; }
    static std::string Text(const char* value) { return value; }
    static std::string Text(bool value) { return value ? "true" : "false"; }
    // Catches the numeric types, as the plain overloads win for strings and bool. %g drops
    // trailing zeros, so 9.0f is written as "9" and 0.5f as "0.5"; the expected strings below
    // depend on that.
    template <class T> static std::string Text(T value)
    {
        char text[32];
        if constexpr (std::is_floating_point_v<T>)
            std::snprintf(text, sizeof text, "%g", static_cast<double>(value));
        else
            std::snprintf(text, sizeof text, "%lld", static_cast<long long>(value));
        return text;
    }

    UnitVisualCallbacks Table()
    {
        UnitVisualCallbacks table;
        Put(
            table, 0, +[](void* c, uint64_t id, int32_t m, UnitMovementType& out) {
                Of(c).Say("movement", id, m);
                // Each field gets a value of its own, so two fields swapped in translation would
                // show in the answer.
                out.easeIn = 0.5f, out.easeOut = 0.25f, out.totalTime = 1.5f, out.roll = 0.75f, out.flyingHeight = 9.0f;
                out.subdivisions = 3;
                return true;
            });
        Put(
            table, 3, +[](void* c, uint32_t w, uint64_t id, int32_t m, ZhqVector2 p) {
                Of(c).Say("position", w, id, m, p.x, p.y);
            });
        Put(
            table, 4, +[](void* c, uint32_t w, uint64_t id, int32_t m, ZhqVector3 p) {
                Of(c).Say("point", w, id, m, p.x, p.y, p.z);
            });
        Put(
            table, 6, +[](void* c, uint64_t id, int32_t m, float p, float r) { Of(c).Say("pitchroll", id, m, p, r); });
        Put(
            table, 7, +[](void* c, uint64_t id, int32_t m, int32_t state) { Of(c).Say("damage", id, m, state); });
        Put(
            table, 8, +[](void* c, uint32_t w, uint64_t id, int32_t m, UnitMemberQuery& out) {
                Of(c).Say("query", w, id, m);
                out.animation = "RUN", out.state = 40, out.position = {1, 2, 3}, out.memberTypeHash = 77,
                out.artTypeHash = 88;
                // Answers true for member 0 alone, which lets the return value be checked as well
                // as the filled query.
                return m == 0;
            });
        Put(
            table, 9, +[](void* c, uint64_t id, int32_t m, UnitMemberDescription& out) {
                Of(c).Say("describe", id, m);
                // One attachment with a second word and one without, to cover both forms of the
                // text that the bridge splits.
                out.artType = "UNIT_A", out.memberType = "MEMBER_B", out.attachments = {"SWORD RED:2", "SHIELD"};
                return true;
            });
        Put(
            table, 16, +[](void* c, uint32_t w, uint64_t id, bool mirror, bool flip, std::vector<ZhqVector3>* out) {
                Of(c).Say("slots", w, id, mirror, flip);
                // The output list is optional, so the recorder tolerates null.
                if (out != nullptr)
                    out->push_back({4, 5, 6});
            });
        Put(
            table, 17, +[](void* c, uint64_t id, int32_t m, uint64_t target, int32_t v) {
                Of(c).Say("target", id, m, target, v);
            });
        Put(
            table, 18,
            +[](void* c, uint32_t w, uint64_t id, uint64_t plot, uint32_t art, int32_t d, uint32_t cu, uint32_t e,
                int32_t ch) {
                Of(c).Say("spawn", w, id, plot, art, d, cu, e, ch);
                // An answer derived from the argument: unit 5 gives 1005, which a default or
                // echoed id would not match.
                return id + 1000;
            });
        Put(
            table, 20, +[](void* c, uint32_t w, uint64_t id, uint32_t s) { Of(c).Say("class", w, id, s); });
        Put(
            table, 21, +[](void* c, uint64_t id, int32_t m, ZhqVector3 at) {
                Of(c).Say("hit", id, m, at.x);
                return ZhqVector3{7, 8, 9};
            });
        Put(
            table, 22, +[](void* c, ZhqVector2 p, float& water) {
                Of(c).Say("ground", p.x, p.y);
                water = 0.5f;
                return 12.5f;
            });
        Put(
            table, 23, +[](void* c, ZhqVector3 p) {
                Of(c).Say("view", p.x);
                // Visible below x 100, so the test can get both answers by choosing the point.
                return p.x < 100.0f;
            });
        return table;
    }
    static FullVisuals& Of(void* c) { return *static_cast<FullVisuals*>(c); }
    template <class Fn> void Put(UnitVisualCallbacks& table, uint32_t slot, Fn function)
    {
        table.slots[slot] = {this, reinterpret_cast<UnitVisualCallbacks::Function>(function)};
    }
};

TEST_F(UnitVisualHandlerBridge, EverySlotTranslatesItsArgumentsAndAnswers)
{
    // Lives only in this test, as does its table, while the attached set refers to them; the
    // detach at the end is therefore part of the test's correctness.
    FullVisuals full;
    UnitVisualCallbacks fullTable = full.Table();
    AttachUnitVisuals(&fullTable);
    SimUnitSystem::AddUnit(0, 5, 0, 0);
    // A row pairs a request with the line the recorder should hear and the text the caller should
    // get back; requests without a result use an empty answer.
    struct Case
    {
        const char* name;
        std::function<std::string()> call;
        std::string heard;
        std::string answer;
    };
    const Case cases[] = {
        {"movement",
         [] {
             // The names differ on the two sides: easeIn becomes AccelTime, easeOut DecelTime,
             // totalTime TimePerPlot, roll TurnRate and flyingHeight FlightHeight.
             SimMemberMovement m;
             SimUnitSystem::GetMemberMovement(5, 0, m);
             return FullVisuals::Text(m.AccelTime) + " " + FullVisuals::Text(m.DecelTime) + " " +
                    FullVisuals::Text(m.TimePerPlot) + " " + FullVisuals::Text(m.TurnRate) + " " +
                    FullVisuals::Text(m.FlightHeight) + " " + FullVisuals::Text(m.Subdivisions);
         },
         "movement 5 0", "0.5 0.25 1.5 0.75 9 3"},
        {"position 2D",
         [] {
             SimUnitSystem::SetMemberPosition2D(3, 5, 1, 2.5f, -1.0f);
             return std::string();
         },
         "position 3 5 1 2.5 -1", ""},
        {"position",
         [] {
             SimUnitSystem::SetMemberPosition(4, 5, 2, {1, 2, 3});
             return std::string();
         },
         "point 4 5 2 1 2 3", ""},
        {"pitch and roll",
         [] {
             // The worker, here 0, is dropped, because this slot's signature has no place for it.
             // The same holds for damage and member target.
             SimUnitSystem::SetMemberPitchRoll(0, 5, 1, 0.25f, 0.5f);
             return std::string();
         },
         "pitchroll 5 1 0.25 0.5", ""},
        {"damage",
         [] {
             // The request asks for 250 but the visuals hear 100, so the value is limited on the
             // way to the slot.
             SimUnitSystem::SetMemberDamage(0, 5, 1, 250);
             return std::string();
         },
         "damage 5 1 100", ""},
        {"member state",
         [] {
             // The damage state is the query's state, 40, and Z is the third component of the
             // position {1, 2, 3}.
             SimMemberState state;
             const bool answered = SimUnitSystem::GetMemberState(6, 5, 0, state);
             return FullVisuals::Text(answered) + " " + state.AnimState + " " + FullVisuals::Text(state.DamageState) +
                    " " + FullVisuals::Text(state.Z) + " " + FullVisuals::Text(state.MemberTypeHash) + " " +
                    FullVisuals::Text(state.UnitTypeHash);
         },
         "query 6 5 0", "true RUN 40 3 77 88"},
        {"member art state",
         [] {
             SimMemberArtState art;
             SimUnitSystem::GetMemberArtState(0, 5, 0, art);
             // The first word becomes the name and the rest the tint: "SWORD RED:2" gives SWORD
             // and RED:2, while "SHIELD" has an empty tint.
             return art.UnitType + " " + art.Type + " " + art.Attachments.at(0).Name + "/" +
                    art.Attachments.at(0).TintColor + " " + art.Attachments.at(1).Name + "/" +
                    art.Attachments.at(1).TintColor;
         },
         "describe 5 0", "UNIT_A MEMBER_B SWORD/RED:2 SHIELD/"},
        {"formation offsets",
         [] {
             std::vector<SimFormationOffset> offsets;
             // The two 1 arguments arrive as the flags mirror and flip, and the slot's {4, 5, 6}
             // comes back as one offset with Y 5.
             SimUnitSystem::GetFormationOffsets(2, 5, 1, 1, &offsets);
             return FullVisuals::Text(offsets.size()) + " " + FullVisuals::Text(offsets.at(0).Y);
         },
         "slots 2 5 true true", "1 5"},
        {"member target",
         [] {
             SimUnitSystem::SetMemberTarget(0, 5, 3, 99, 4);
             return std::string();
         },
         "target 5 3 99 4", ""},
        {"spawn", [] { return FullVisuals::Text(SimUnitSystem::SpawnUnit(1, 5, 42, 7, 8, 9, 10, 11)); },
         "spawn 1 5 42 7 8 9 10 11", "1005"},
        {"unit state",
         [] {
             // Written in hexadecimal here but heard in decimal: 0x23C8F020 is 600371232.
             SimUnitSystem::SetUnitState(3, 5, 0x23C8F020u);
             return std::string();
         },
         "class 3 5 600371232", ""},
        {"hit offset",
         [] {
             // The slot returns a vector by value while the system hands it back through the out
             // parameter; 7 and 9 show that the slot's answer replaced the initial one.
             ZhqVector3 out;
             SimUnitSystem::GetMemberHitOffset(out, 0, 5, 1, {2, 0, 0});
             return FullVisuals::Text(out.x) + " " + FullVisuals::Text(out.z);
         },
         "hit 5 1 2", "7 9"},
        {"ground height",
         [] {
             float water = 0.0f;
             const float ground = SimUnitSystem::GetGroundHeight(0, 3.0f, 4.0f, water);
             return FullVisuals::Text(ground) + " " + FullVisuals::Text(water);
         },
         "ground 3 4", "12.5 0.5"},
        {"point visible",
         [] {
             // Two calls in one row, and Say keeps just the last, so the expected line names 500
             // and not 50.
             const bool near = SimUnitSystem::IsPositionVisible(0, {50, 0, 0});
             const bool far = SimUnitSystem::IsPositionVisible(0, {500, 0, 0});
             return FullVisuals::Text(near) + " " + FullVisuals::Text(far);
         },
         "view 500", "true false"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Without this, a request that reaches no slot could be compared with the line of the
        // previous row.
        full.line.clear();
        // Has to precede the check of the line, since running the call is what fills it.
        EXPECT_EQ(c.call(), c.answer);
        EXPECT_EQ(full.line, c.heard);
    }
    // TearDown detaches the fixture's own table, not this one, so it is removed before full and
    // fullTable go out of scope.
    DetachUnitVisuals(&fullTable);
}
} // namespace UnitVisualHandlerBridgeTests
