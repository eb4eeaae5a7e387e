/*
 * Exercises the unit table, its geometry and its handler calls through SimUnitSystem, then drives
 * SimUnitIndex by itself against a plain map. SimUnitSystem is static, so units, handler sets and
 * the map layout outlive a test unless they are cleared; the fixture sets a known layout first and
 * undoes all three afterwards. A typical test adds units, calls an operation, and then looks at
 * the stored record, at the lines the recording handlers wrote down, or at both. Take hands over
 * those lines and starts afresh, so where it is called decides which calls an assertion covers.
 */
#include "App/Simulation/SimUnitIndex.h"
#include "App/Simulation/SimPath.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/Tests/SimUnitRecordingHandlers.h"

#include <gtest/gtest.h>

#include <cmath>
#include <functional>
#include <limits>
#include <unordered_map>

using namespace AppSimulation;
using SimUnitTest::RecordingHandlers;

namespace
{
// A unit key as the game core packs it: owner, component type, id.
uint64_t UnitKey(int16_t owner, int32_t id)
{
    // Each part goes through the unsigned type of its own width first; a negative owner or id
    // would otherwise sign-extend over the other fields. Owner fills bits 0 to 15, the type is
    // fixed at 1 and the id starts at bit 32: UnitKey(1, 8) gives 0x0000000800010001.
    return static_cast<uint64_t>(static_cast<uint16_t>(owner)) | (uint64_t{1} << 16) |
           (static_cast<uint64_t>(static_cast<uint32_t>(id)) << 32);
}

// An 80-plot map of spacing 1 that wraps, axes of a plain square grid so positions are easy.
MapGridLayout TestLayout(int32_t wrapMode = 1, int32_t width = 80)
{
    // Positions come out as Origin + q * AxisQ + r * AxisR + s * AxisS: q moves x by 1, r moves y
    // by 1 and x by 0.5, and only s moves z.
    MapGridLayout layout;
    layout.WrapMode = wrapMode;
    layout.PlotSpacing = 1.0f;
    layout.AxisQ = {1.0f, 0.0f, 0.0f};
    layout.AxisR = {0.5f, 1.0f, 0.0f};
    layout.AxisS = {0.0f, 0.0f, 0.25f};
    layout.Origin = {10.0f, 20.0f, 1.0f};
    layout.Width = width;
    return layout;
}

// The recorders start unregistered; a test that wants handler calls adds them itself, so the
// answers given without handlers can be tested with the same fixture.
class SimUnitSystemTest : public ::testing::Test
{
protected:
    void SetUp() override { SimUnitSystem::SetMapLayout(TestLayout()); }
    void TearDown() override
    {
        // The handler list holds pointers to sets inside this fixture, and Shutdown leaves that
        // list alone, so the sets have to be taken out before the fixture is destroyed.
        SimUnitSystem::RemoveHandlers(recorder.Set());
        SimUnitSystem::RemoveHandlers(second.Set());
        SimUnitSystem::Shutdown();
        SimUnitSystem::SetMapLayout(MapGridLayout{});
    }

    RecordingHandlers recorder;
    RecordingHandlers second;
    const uint64_t a = UnitKey(0, 7);
    const uint64_t b = UnitKey(1, 8);
    const uint64_t c = UnitKey(2, 9);
};

// Covers three rules of the table: a second add with a present key is ignored, removal fills the
// gap with the last record, and a removed key can be added again as a fresh unit.
TEST_F(SimUnitSystemTest, AddingAndRemovingUnits)
{
    SimUnitSystem::AddUnit(0, a, SimUnitSystem::MakePlotKey(3, 5), 0x11u);
    SimUnit* unit = SimUnitSystem::FindUnit(a);
    ASSERT_NE(unit, nullptr);
    // Plot (3, 5): q 1, r 5, s -6; the plot's centre with z 0.
    EXPECT_FLOAT_EQ(unit->X, 10.0f + 1.0f + 2.5f);
    EXPECT_FLOAT_EQ(unit->Y, 20.0f + 5.0f);
    // The layout would give z = 1 - 6 * 0.25 = -0.5 for this plot; a new unit gets 0 instead,
    // while x and y come from the plot.
    EXPECT_FLOAT_EQ(unit->Z, 0.0f);
    EXPECT_FLOAT_EQ(unit->Heading, -2.0943952f);
    EXPECT_FALSE(unit->Visible);
    EXPECT_EQ(unit->StateHash, 0x11u);
    unit->PushPath(4);
    unit->Heading = 1.0f;

    SimUnitSystem::AddUnit(0, a, SimUnitSystem::MakePlotKey(9, 9), 0x22u);
    // The pointer is looked up again after the add because records live in one contiguous array,
    // where adding or removing may move them.
    unit = SimUnitSystem::FindUnit(a);
    EXPECT_EQ(SimUnitSystem::UnitCount(), 1u) << "a present key changes nothing";
    EXPECT_FLOAT_EQ(unit->Y, 25.0f);
    EXPECT_FLOAT_EQ(unit->Heading, 1.0f);
    EXPECT_EQ(unit->StateHash, 0x11u);
    EXPECT_EQ(unit->PathIds, std::vector<uint32_t>{4});

    // The table now holds a, b, c in slots 0, 1, 2. Removing a moves c from slot 2 to slot 0 and
    // leaves b in slot 1, so the index entry of c has to change along with the record and its path
    // list.
    SimUnitSystem::AddUnit(0, b, SimUnitSystem::MakePlotKey(0, 0), 0);
    SimUnitSystem::AddUnit(0, c, SimUnitSystem::MakePlotKey(1, 0), 0);
    SimUnitSystem::FindUnit(c)->PushPath(5);
    SimUnitSystem::FindUnit(c)->PushPath(6);
    SimUnitSystem::RemoveUnit(0, a);
    ASSERT_EQ(SimUnitSystem::UnitCount(), 2u);
    EXPECT_EQ(SimUnitSystem::FindUnit(a), nullptr);
    EXPECT_EQ(SimUnitSystem::Units()[0].UnitKey, c) << "the last record moves into the freed slot";
    EXPECT_EQ(SimUnitSystem::Units()[0].PathIds, (std::vector<uint32_t>{5, 6}));
    EXPECT_FLOAT_EQ(SimUnitSystem::Units()[0].X, 11.0f);
    EXPECT_EQ(SimUnitSystem::FindUnit(c), &SimUnitSystem::Units()[0]) << "the moved unit is found in its new slot";
    EXPECT_EQ(SimUnitSystem::FindUnit(b), &SimUnitSystem::Units()[1]);
    SimUnitSystem::AddUnit(0, a, SimUnitSystem::MakePlotKey(2, 0), 0);
    ASSERT_NE(SimUnitSystem::FindUnit(a), nullptr) << "a removed key can come back";
    EXPECT_FLOAT_EQ(SimUnitSystem::FindUnit(a)->X, 12.0f);
    EXPECT_TRUE(SimUnitSystem::FindUnit(a)->PathIds.empty());
    SimUnitSystem::RemoveUnit(0, UnitKey(9, 99)); // absent: nothing
    EXPECT_EQ(SimUnitSystem::UnitCount(), 3u);
}

TEST_F(SimUnitSystemTest, PlotsToCubeCoordinates)
{
    struct Case
    {
        int32_t x, y, q, r, s;
    };
    // q is x minus r halved and rounded down, r is y, and s is -q - r, so the three sum to 0. The
    // rows with negative y tell rounding down from truncation: (2, -3) gives q = 2 - (-2) = 4,
    // where truncation would give 3.
    const Case cases[] = {{3, 5, 1, 5, -6}, {0, 0, 0, 0, 0}, {4, 2, 3, 2, -5}, {0, -1, 1, -1, 0}, {2, -3, 4, -3, -1}};
    for (const Case& t : cases)
    {
        int32_t q = 0, r = 0, s = 0;
        SimUnitSystem::PlotToCube(SimUnitSystem::MakePlotKey(t.x, t.y), q, r, s);
        EXPECT_EQ(q, t.q) << t.x << "," << t.y;
        EXPECT_EQ(r, t.r) << t.x << "," << t.y;
        EXPECT_EQ(s, t.s) << t.x << "," << t.y;
    }
    const ZhqVector3 world = SimUnitSystem::PlotToWorld(SimUnitSystem::MakePlotKey(3, 5));
    EXPECT_FLOAT_EQ(world.z, 1.0f - 6.0f * 0.25f) << "the third axis and the origin take part";
}

TEST_F(SimUnitSystemTest, WrappingPositions)
{
    struct Case
    {
        const char* label;
        int32_t wrapMode;
        int32_t width;
        float x;
        bool positive;
        float expected;
    };
    // With width 80 the signed form keeps x between -40 and 40, so 45 becomes 45 - 80 = -35, and
    // 205 first loses two laps, 160, to reach the same 45. Both seams come back 0.005 inside the
    // range, 40 as 39.995, and keep their sign. With the positive flag set, -10 becomes 70
    // instead. Wrap mode 0 or width 0 returns x as it is.
    const Case cases[] = {
        {"past the half", 1, 80, 45.0f, false, -35.0f},
        {"the seam itself", 1, 80, 40.0f, false, 39.995f},
        {"the other seam", 1, 80, -40.0f, false, -39.995f},
        {"inside", 1, 80, 12.5f, false, 12.5f},
        {"more than a lap", 1, 80, 205.0f, false, 45.0f - 80.0f},
        {"below minus half", 1, 80, -50.0f, false, 30.0f},
        {"positive form", 1, 80, 45.0f, true, 45.0f},
        {"positive form, flag off", 1, 80, -10.0f, false, -10.0f},
        {"positive form, negative", 1, 80, -10.0f, true, 70.0f},
        {"no wrap", 0, 80, 45.0f, true, 45.0f},
        {"width 0", 1, 0, 45.0f, true, 45.0f},
    };
    for (const Case& t : cases)
    {
        SimUnitSystem::SetMapLayout(TestLayout(t.wrapMode, t.width));
        ZhqVector3 out = {0.0f, 0.0f, 0.0f};
        SimUnitSystem::WrapPositionPositive(out, {t.x, 3.0f, 4.0f}, t.positive);
        // The tolerance of 0.0001 absorbs float rounding yet still tells 39.995 from 40.
        EXPECT_NEAR(out.x, t.expected, 1e-4f) << t.label;
        EXPECT_FLOAT_EQ(out.y, 3.0f) << t.label;
        EXPECT_FLOAT_EQ(out.z, 4.0f) << t.label;
        EXPECT_TRUE(std::isfinite(out.x)) << t.label;
    }
}

TEST_F(SimUnitSystemTest, WithoutHandlersTheDefaultsAnswer)
{
    SimUnitSystem::AddUnit(0, a, 0, 0);
    SimMemberMovement movement;
    // The fields are filled with other values first, so the checks below prove that the call
    // writes its defaults over them even when it returns false.
    movement.TimePerPlot = 9.0f;
    movement.Subdivisions = 7;
    EXPECT_FALSE(SimUnitSystem::GetMemberMovement(a, 0, movement));
    EXPECT_FLOAT_EQ(movement.AccelTime, 0.0f);
    EXPECT_FLOAT_EQ(movement.DecelTime, 0.1f);
    EXPECT_FLOAT_EQ(movement.TimePerPlot, 0.75f);
    EXPECT_EQ(movement.Subdivisions, 1);
    EXPECT_FALSE(movement.UseClimbProfile);
    EXPECT_EQ(SimUnitSystem::GetMemberCount(0, a), 0u);
    EXPECT_TRUE(SimUnitSystem::IsPositionVisible(0, {1.0f, 2.0f, 3.0f}));
    // With nobody to create the unit, the requested key comes back unchanged, but no record is
    // made for it.
    EXPECT_EQ(SimUnitSystem::SpawnUnit(0, b, 0, 1, 2, 3, 4, 5), b);
    EXPECT_EQ(SimUnitSystem::FindUnit(b), nullptr) << "spawning adds nothing without an answer";
    SimMemberState state;
    EXPECT_FALSE(SimUnitSystem::GetMemberState(0, a, 0, state));
    float height = 5.0f;
    EXPECT_FLOAT_EQ(SimUnitSystem::GetGroundHeight(0, 1.0f, 2.0f, height), 0.0f);
    EXPECT_FLOAT_EQ(height, 0.0f);
}

TEST_F(SimUnitSystemTest, VisibilityAndTheLocalPlayer)
{
    SimUnitSystem::AddUnit(0, a, 0, 0);
    SimUnitSystem::AddUnit(0, b, 0, 0);
    SimUnitSystem::SetUnitVisible(0, a, true);
    SimUnitSystem::SetUnitVisible(0, b, true);
    // A change of local player hides every unit, whoever owns it: a belongs to 0 and b to 1, and
    // both are hidden. Each then needs its own SetUnitVisible to show again.
    SimUnitSystem::OnLocalPlayerChanged(0);
    EXPECT_FALSE(SimUnitSystem::FindUnit(a)->Visible);
    EXPECT_FALSE(SimUnitSystem::FindUnit(b)->Visible);
    SimUnitSystem::SetUnitVisible(0, b, true);
    EXPECT_FALSE(SimUnitSystem::FindUnit(a)->Visible) << "until its own visibility event";
    EXPECT_TRUE(SimUnitSystem::FindUnit(b)->Visible);
}

TEST_F(SimUnitSystemTest, HandlerListKeepsOrderAndOneEntryPerSet)
{
    SimUnitSystem::AddHandlers(recorder.Set());
    SimUnitSystem::AddHandlers(second.Set());
    SimUnitSystem::AddHandlers(recorder.Set());
    ASSERT_EQ(SimUnitSystem::Handlers().size(), 2u);
    EXPECT_EQ(SimUnitSystem::Handlers()[0], recorder.Set());
    SimUnitSystem::AddUnit(0, a, 0, 0);
    // The queries combine their answers in different ways: the member count comes from the first
    // set that can give it, visibility needs a yes from every set, and a created key is taken from
    // the last set that answers.
    recorder.memberCount = 3;
    second.memberCount = 5;
    EXPECT_EQ(SimUnitSystem::GetMemberCount(0, a), 3u) << "the first set with the delegate answers";
    EXPECT_TRUE(second.Take().empty()) << "later sets are not asked";
    recorder.pointVisible = true;
    second.pointVisible = false;
    EXPECT_FALSE(SimUnitSystem::IsPositionVisible(0, {0.0f, 0.0f, 0.0f})) << "every set must see the point";
    second.answerMovement = true;
    SimMemberMovement movement;
    EXPECT_TRUE(SimUnitSystem::GetMemberMovement(a, 2, movement));
    EXPECT_FLOAT_EQ(movement.TimePerPlot, 2.0f);
    // Both sets return a key other than the requested c. The unit is stored under the second one
    // and, unlike a unit from AddUnit, is visible at once.
    recorder.createdKey = UnitKey(5, 50);
    second.createdKey = UnitKey(6, 60);
    EXPECT_EQ(SimUnitSystem::SpawnUnit(0, c, 0, 1, 2, 3, 4, 5), UnitKey(6, 60)) << "the last answer holds";
    ASSERT_NE(SimUnitSystem::FindUnit(UnitKey(6, 60)), nullptr);
    EXPECT_TRUE(SimUnitSystem::FindUnit(UnitKey(6, 60))->Visible);
    EXPECT_EQ(SimUnitSystem::FindUnit(UnitKey(6, 60))->StateHash, 0xFFFFFFFFu);
    SimUnitSystem::RemoveHandlers(recorder.Set());
    ASSERT_EQ(SimUnitSystem::Handlers().size(), 1u);
    EXPECT_EQ(SimUnitSystem::Handlers()[0], second.Set());
}

// Every slot receives the worker index (7 here) and the arguments of its operation.
TEST_F(SimUnitSystemTest, EachSlotReceivesTheWorkerAndItsArguments)
{
    SimUnitSystem::AddHandlers(recorder.Set());
    SimUnitSystem::AddUnit(0, a, SimUnitSystem::MakePlotKey(1, 0), 0);
    const std::string k = SimUnitTest::Key(a);
    const ZhqVector3 point = {1.5f, 2.5f, 3.5f};
    std::vector<SimFormationOffset> offsets;
    SimMemberState state;
    SimMemberArtState art;
    SimMemberMovement movement;
    ZhqVector3 hit;
    float height = 0.0f;
    // The call is stored, not run, when the table is built; the loop runs each row just before its
    // check. The lambdas capture by reference, so the locals above have to outlive the table.
    struct Case
    {
        std::function<void()> call;
        std::string expected;
    };
    // In the records, a member number of 0 or more names one member; calls for a whole unit pass
    // -1 or -2 in its place. SetUnitPosition2D, TeleportToPlot and SetHexHeading send -1,
    // SetUnitPosition and SetUnitHeading send -2. GetMemberMovement takes no worker, so its line
    // has none. Damage is clamped to the range 0 to 100 before it is sent: 250 arrives as 100 and
    // -5 as 0. Keep DestroyUnit last, since it removes a and calls for an absent unit reach no
    // handler.
    const Case cases[] = {
        {[&] { SimUnitSystem::GetMemberMovement(a, 3, movement); }, "MemberMovement: " + k + " 3"},
        {[&] { SimUnitSystem::NotifyPathStarted(7, a, nullptr); }, "PathStarted: 7 " + k + " unit none"},
        {[&] { SimUnitSystem::SetAnimationState(7, a, "RUN"); }, "AnimationState: 7 " + k + " unit -1 RUN"},
        {[&] { SimUnitSystem::SetMemberAnimationState(7, a, 2, "IDLE"); }, "AnimationState: 7 " + k + " unit 2 IDLE"},
        {[&] { SimUnitSystem::SetMemberPosition2D(7, a, 1, 4.0f, 5.0f); }, "MemberPosition2D: 7 " + k + " unit 1 4 5"},
        {[&] { SimUnitSystem::SetUnitPosition2D(7, a, 6.0f, 7.0f); }, "MemberPosition2D: 7 " + k + " unit -1 6 7"},
        {[&] { SimUnitSystem::SetMemberPosition(7, a, 0, point); }, "MemberPosition: 7 " + k + " unit 0 1.5 2.5 3.5"},
        {[&] { SimUnitSystem::SetUnitPosition(7, a, point); }, "MemberPosition: 7 " + k + " unit -2 1.5 2.5 3.5"},
        {[&] { SimUnitSystem::TeleportToPlot(7, a, SimUnitSystem::MakePlotKey(0, 0)); },
         "MemberPosition: 7 " + k + " unit -1 10 20 1"},
        {[&] { SimUnitSystem::SetMemberHeading(7, a, 3, 0.5f); }, "MemberHeading: 7 " + k + " unit 3 0.5"},
        {[&] { SimUnitSystem::SetHexHeading(7, a, 1.25f); }, "MemberHeading: 7 " + k + " unit -1 1.25"},
        {[&] { SimUnitSystem::SetUnitHeading(7, a, 2.5f); }, "MemberHeading: 7 " + k + " unit -2 2.5"},
        {[&] { SimUnitSystem::SetMemberPitchRoll(7, a, 1, 0.25f, -0.5f); },
         "MemberPitchRoll: 7 " + k + " unit 1 0.25 -0.5"},
        {[&] { SimUnitSystem::SetMemberDamage(7, a, 2, 40); }, "MemberDamage: 7 " + k + " unit 2 40"},
        {[&] { SimUnitSystem::SetMemberDamage(7, a, 2, 250); }, "MemberDamage: 7 " + k + " unit 2 100"},
        {[&] { SimUnitSystem::SetMemberDamage(7, a, 2, -5); }, "MemberDamage: 7 " + k + " unit 2 0"},
        {[&] { SimUnitSystem::GetMemberState(7, a, 4, state); }, "MemberState: 7 " + k + " unit 4"},
        {[&] { SimUnitSystem::GetMemberArtState(7, a, 5, art); }, "MemberArtState: 7 " + k + " unit 5"},
        {[&] { SimUnitSystem::ChangeMemberArtVariation(7, a, 1, 9); }, "ChangeArtVariation: 7 " + k + " unit 1 9"},
        {[&] { SimUnitSystem::ChangeMemberArtAttachment(7, a, 1, 2, 3); },
         "ChangeArtAttachment: 7 " + k + " unit 1 2 3"},
        {[&] { SimUnitSystem::ChangeMemberArtAttachmentTint(7, a, 1, 2, 4); },
         "ChangeAttachmentTint: 7 " + k + " unit 1 2 4"},
        {[&] { SimUnitSystem::GetMemberCount(7, a); }, "MemberCount: 7 " + k + " unit"},
        {[&] { SimUnitSystem::SetFormation(7, a, -1); }, "Formation: 7 " + k + " unit -1"},
        {[&] { SimUnitSystem::SetActivity(7, a, 0xABCu); }, "Activity: 7 " + k + " unit abc"},
        {[&] { SimUnitSystem::GetFormationOffsets(7, a, 1, 1, &offsets); }, "FormationOffsets: 7 " + k + " 1 1 list"},
        {[&] { SimUnitSystem::SetMemberTarget(7, a, 2, b, 6); },
         "MemberTarget: 7 " + k + " 2 " + SimUnitTest::Key(b) + " 6"},
        {[&] { SimUnitSystem::SpawnUnit(7, b, 0x500000003ull, 0xA1, 2, 0xC3, 4, 5); },
         "CreateUnit: 7 " + SimUnitTest::Key(b) + " 500000003 a1 2 c3 4 5"},
        {[&] { SimUnitSystem::SetUnitState(7, a, 0xE3u); }, "UnitState: 7 " + k + " unit e3"},
        {[&] { SimUnitSystem::GetMemberHitOffset(hit, 7, a, 3, point); }, "MemberHitOffset: 7 " + k + " 3 1.5 2.5 3.5"},
        {[&] { SimUnitSystem::GetGroundHeight(7, 8.0f, 9.0f, height); }, "GroundHeight: 7 8 9"},
        {[&] { SimUnitSystem::IsPositionVisible(7, point); }, "PointVisible: 7 1.5 2.5 3.5"},
        {[&] { SimUnitSystem::DestroyUnit(7, a); }, "UnitDestroyed: 7 " + k},
    };
    for (const Case& t : cases)
    {
        t.call();
        // Take empties the recorder, so equality with a one-entry list also proves that the
        // operation made no other recorded call.
        EXPECT_EQ(recorder.Take(), std::vector<std::string>{t.expected});
    }
    EXPECT_EQ(SimUnitSystem::FindUnit(a), nullptr) << "destroying removes the unit";
}

TEST_F(SimUnitSystemTest, StoredValuesAndAbsentUnits)
{
    SimUnitSystem::AddHandlers(recorder.Set());
    SimUnitSystem::AddUnit(0, a, 0, 0);
    SimUnitSystem::SetHexHeading(0, a, 1.5f);
    SimUnitSystem::SetUnitPosition(0, a, {1.0f, 2.0f, 3.0f});
    SimUnitSystem::SetUnitState(0, a, 0x77u);
    const SimUnit* unit = SimUnitSystem::FindUnit(a);
    EXPECT_FLOAT_EQ(unit->Heading, 1.5f);
    EXPECT_FLOAT_EQ(unit->Z, 3.0f);
    EXPECT_EQ(unit->StateHash, 0x77u);
    SimUnitSystem::SetUnitPosition2D(0, a, 4.0f, 5.0f);
    EXPECT_FLOAT_EQ(unit->Z, 0.0f) << "the 2D form puts the unit on the ground plane";
    // Drops the lines of the calls above; the final Take then covers only the calls for c, which
    // was never added.
    recorder.Take();

    // A unit that is not simulated: nothing is called, queries answer nothing.
    SimMemberState state;
    SimMemberArtState art;
    ZhqVector3 hit = {9.0f, 9.0f, 9.0f};
    // The recorder is ready to answer, so a false result or a zero offset below comes from the
    // missing unit and not from a handler that declined.
    recorder.answerState = recorder.answerArt = true;
    recorder.hitOffset = {1.0f, 1.0f, 1.0f};
    SimUnitSystem::SetAnimationState(0, c, "RUN");
    SimUnitSystem::SetMemberHeading(0, c, 0, 1.0f);
    SimUnitSystem::SetMemberTarget(0, c, 0, a, 0);
    SimUnitSystem::DestroyUnit(0, c);
    EXPECT_FALSE(SimUnitSystem::GetMemberState(0, c, 0, state));
    EXPECT_FALSE(SimUnitSystem::GetMemberArtState(0, c, 0, art));
    EXPECT_EQ(SimUnitSystem::GetMemberCount(0, c), 0u);
    SimUnitSystem::GetMemberHitOffset(hit, 0, c, 0, {0.0f, 0.0f, 0.0f});
    EXPECT_FLOAT_EQ(hit.x, 0.0f) << "the offset starts at zero";
    EXPECT_TRUE(recorder.Take().empty());
}

TEST_F(SimUnitSystemTest, NonFiniteSettersDoNothing)
{
    SimUnitSystem::AddHandlers(recorder.Set());
    SimUnitSystem::AddUnit(0, a, 0, 0);
    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    // Each row puts a NaN or an infinity in just one argument: one bad component is enough to
    // reject the whole call, before the record or a handler sees it. Pitch and roll get a row each
    // since either may be the bad one.
    const std::function<void()> calls[] = {
        [&] { SimUnitSystem::SetHexHeading(0, a, nan); },
        [&] { SimUnitSystem::SetUnitHeading(0, a, inf); },
        [&] { SimUnitSystem::SetMemberHeading(0, a, 0, -inf); },
        [&] { SimUnitSystem::SetMemberPitchRoll(0, a, 0, nan, 0.0f); },
        [&] { SimUnitSystem::SetMemberPitchRoll(0, a, 0, 0.0f, inf); },
        [&] { SimUnitSystem::SetMemberPosition2D(0, a, 0, nan, 1.0f); },
        [&] {
            SimUnitSystem::SetMemberPosition(0, a, 0, {0.0f, 0.0f, nan});
        },
        [&] {
            SimUnitSystem::SetUnitPosition(0, a, {inf, 0.0f, 0.0f});
        },
        [&] { SimUnitSystem::SetUnitPosition2D(0, a, 0.0f, nan); },
    };
    for (const auto& call : calls)
        call();
    EXPECT_TRUE(recorder.Take().empty());
    const SimUnit* unit = SimUnitSystem::FindUnit(a);
    EXPECT_FLOAT_EQ(unit->Heading, -2.0943952f);
    EXPECT_TRUE(std::isfinite(unit->X) && std::isfinite(unit->Y) && std::isfinite(unit->Z));
}

TEST_F(SimUnitSystemTest, UpdateClearsMovedAndShutdownEmptiesTheTable)
{
    SimUnitSystem::AddHandlers(recorder.Set());
    SimUnitSystem::AddUnit(0, a, 0, 0);
    // The flag is raised by hand to show that Update itself lowers it, even with a time step of 0.
    SimUnitSystem::FindUnit(a)->Moved = true;
    SimUnitSystem::Update(0.0f);
    EXPECT_FALSE(SimUnitSystem::FindUnit(a)->Moved);
    SimUnitSystem::Shutdown();
    EXPECT_EQ(SimUnitSystem::UnitCount(), 0u);
    EXPECT_EQ(SimUnitSystem::Handlers().size(), 1u) << "the unit visuals remove their own set";
}
} // namespace

namespace
{
// The slot index against a plain map through adds, replacements and removals that wrap around
// the probe array and break clusters.
TEST(SimUnitIndexTest, AgreesWithAMapThroughAddsAndRemovals)
{
    AppSimulation::SimUnitIndex index;
    std::unordered_map<uint64_t, uint32_t> reference;
    // A xorshift generator with a fixed seed repeats the same 20000 steps on every run, so a
    // failure can be reproduced from the step it prints. The seed must not be 0, a state xorshift
    // never leaves.
    uint64_t state = 88172645463325252ull;
    const auto next = [&state] {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return state;
    };
    for (uint32_t step = 0; step < 20000; ++step)
    {
        // Few distinct keys, so removals hit present ones and clusters form.
        const uint64_t key = (next() % 300) << 32 | 0x10000u;
        // About one step in three erases, whether or not the key is present; the others insert it
        // or overwrite its value. The value is the step number, which tells a stale entry from a
        // fresh one.
        if (next() % 3 == 0)
        {
            index.Erase(key);
            reference.erase(key);
        }
        else
        {
            index.Set(key, step);
            reference[key] = step;
        }
        // Every 97th step looks up all 300 keys, absent ones included; this catches an erase that
        // cuts a probe chain and hides a key stored behind it.
        if (step % 97 == 0)
            for (uint64_t probe = 0; probe < 300; ++probe)
            {
                const uint64_t k = probe << 32 | 0x10000u;
                auto found = reference.find(k);
                ASSERT_EQ(index.Find(k), found != reference.end() ? found->second : AppSimulation::SimUnitIndex::kNone)
                    << "step " << step << " key " << probe;
            }
    }
    index.Clear();
    EXPECT_EQ(index.Find((uint64_t{5} << 32) | 0x10000u), AppSimulation::SimUnitIndex::kNone);
}
} // namespace
