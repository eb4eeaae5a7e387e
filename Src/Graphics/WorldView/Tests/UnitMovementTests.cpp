// Unit movement on the vis journal's alphas: paths from the simulation, quick-movement fades,
// circling rings, the plot's shown unit and the units that fading districts hide.
#include "Graphics/WorldView/Tests/UnitSystemTestSupport.h"

#include <functional>

namespace
{
using namespace UnitSystemTesting;
using namespace UnitContextTest;

// A simulation of the test's own: records by id, and members walking a straight path east
// from their position at a fixed speed.
class ScriptedSimulation final : public UnitSimulationAccess
{
public:
    // Answers false and leaves the output as the caller passed it, so movement values in these
    // tests come from the UnitMovementType put on the member type.
    bool QueryMovementParameters(uint64_t, const UnitMovementType*, UnitMovementParameters&) const override
    {
        return false;
    }
    // Increments before returning, so the first serial handed out is 1001.
    uint32_t NextSerial() const override { return ++serial; }
    // Unless told to answer as the stand-in does, every unit may have a record: the tests that
    // change a unit's members directly rely on every unit being stepped.
    bool HoldsAnyRecord() const override { return !answersRecords || !records.empty(); }
    // The caller gets a copy, so a test's later edit to the map shows at the next lookup. On a
    // miss the output is left untouched.
    bool FindRecord(uint64_t id, UnitSimulationRecord& out) const override
    {
        const auto found = records.find(id);
        if (found == records.end())
            return false;
        out = found->second;
        return true;
    }
    // Adds speed times dt to the stored progress, ten times as much under quick movement, and
    // clamps it at the path length. At speed 5, a quick step of 0.1 adds 5. The result is true
    // once the end is reached, and stays true on later calls until StartPath puts the progress
    // back to 0.
    bool AdvanceMember(uint64_t id, uint32_t member, float dt, bool quick, UnitMemberStep& out) const override
    {
        float& progress = progresses[{id, member}];
        progress = std::min(pathLength, progress + speed * dt * (quick ? 10.0f : 1.0f));
        out.length = pathLength;
        out.progress = progress;
        // Both lookups insert 0 for an unknown key, so a member that StartPath did not seed would
        // walk from x = 0. The step's y is not written here.
        out.x = startX[{id, member}] + progress;
        // Setting badX to NaN is the switch that spoils the reported x. Progress and the return
        // value carry on as usual, so the path can still finish.
        if (std::isnan(badX))
            out.x = badX;
        return progress >= pathLength;
    }
    // Clears just the combat part: position and flags stay in the record. The index operator
    // creates an empty record for an unknown id, which would also make HoldsAnyRecord true. The
    // count lets a test check that a finished path is dropped once.
    void DropCombatRecords(uint64_t id, bool) const override
    {
        ++drops;
        records[id].combat = {};
    }

    // The overrides that change this state are const, hence the mutable members. Tests also write
    // the maps directly to script a unit.
    mutable uint32_t serial = 1000;
    mutable std::map<uint64_t, UnitSimulationRecord> records;
    mutable std::map<std::pair<uint64_t, uint32_t>, float> progresses;
    mutable std::map<std::pair<uint64_t, uint32_t>, float> startX;
    mutable int drops = 0;
    // With a length of 100, distance travelled reads directly as a percentage of the path.
    float pathLength = 100.0f;
    float speed = 50.0f;
    float badX = 0.0f;
    bool answersRecords = false;
};

struct QuickHost final : WorldViewHost
{
    bool IsQuickMovement() const override { return quick; }
    bool quick = false;
};

// All three types are built from MEMBER_HULL, so a movement set through Hull() applies to each of
// them. The banner's display level of 5 lets it win a plot against the plain unit, and the
// flight's three members give one for each ring.
std::string MovementUnits()
{
    return UnitType("UNIT_BANNER", Ref("Formation", "FORM_BLOCK") + Int("DisplayLevel", 5),
                    Member("M1", "MEMBER_HULL", 1)) +
           UnitType("UNIT_PLAIN", Ref("Formation", "FORM_BLOCK"), Member("M1", "MEMBER_HULL", 1)) +
           UnitType("UNIT_FLIGHT", Ref("Formation", "FORM_BLOCK"), Member("M1", "MEMBER_HULL", 3));
}

class UnitMovementTest : public UnitSystemTest
{
protected:
    // The base fixture goes first because its art is then configured again with this file's units
    // and the one fading district.
    void SetUp() override
    {
        UnitSystemTest::SetUp();
        ConfigureArt(Document(
            MovementUnits(), true,
            Collection("UnitGlobals", Element("G", "", Collection("UnitFadingDistricts", Element("DISTRICT_FADE"))))));
        SetUnitSimulationAccess(&simulation);
        WorldView_SetHost(&host);
    }
    // The host is a member of this fixture, so it is detached before it can be destroyed and leave
    // a dangling pointer.
    void TearDown() override
    {
        WorldView_SetHost(nullptr);
        UnitSystemTest::TearDown();
    }
    // Hands out the live type, not a copy. Tests store the address of a local UnitMovementType in
    // its movement field and must set it back to null before that local goes out of scope. Without
    // a match the first type is returned, so the list must not be empty.
    UnitMemberType& Hull()
    {
        for (UnitMemberType& type : art.MemberTypes())
            if (type.name == "MEMBER_HULL")
                return type;
        return art.MemberTypes().front();
    }
    // Adds the unit, shows it and runs one frame before handing it out. The add is checked with
    // EXPECT because ASSERT cannot be used in a function that returns a value. The const_cast lets
    // tests write member fields directly, and callers keep the reference while adding further
    // units.
    UnitVisual& Shown(uint64_t id, const char* type, uint64_t plot = PlotKey(2, 3))
    {
        EXPECT_GE(units.AddUnit(0, id, plot, H(type), 0, 0, 0, 0, 0, 0), 0);
        units.SetVisible(0, id, true);
        Frame();
        return *const_cast<UnitVisual*>(units.Find(id));
    }
    // A path record for the unit: members walk east from where they stand.
    void StartPath(const UnitVisual& unit, bool keepVisible = true)
    {
        // The record takes the unit's own current position, so the unit stays put while its
        // members walk away from it.
        UnitSimulationRecord& record = simulation.records[unit.id];
        record.hasPosition = true;
        record.x = unit.position.x;
        record.y = unit.position.y;
        record.combat = {true, true, false, true, keepVisible};
        for (uint32_t m = 0; m < unit.members.size(); ++m)
        {
            // Progress is put back to 0 and the start taken from where the member stands now, so a
            // second path begins where the first one ended.
            simulation.progresses[{unit.id, m}] = 0.0f;
            simulation.startX[{unit.id, m}] = unit.members[m].position.x;
        }
    }
    // Looks the plot up from the unit's current position, so the id must belong to a unit that
    // still exists.
    uint64_t TopOf(uint64_t id)
    {
        const ZhqVector2 at = units.Find(id)->position;
        int32_t x = 0, y = 0;
        units.WorldToPlot(at.x, at.y, x, y);
        return units.GetPlotCell(x, y).topUnit;
    }

    ScriptedSimulation simulation;
    QuickHost host;
};

TEST_F(UnitMovementTest, TheShownUnitOfAPlotFollowsItsOrder)
{
    UnitVisual& plain = Shown(1, "UNIT_PLAIN");
    UnitVisual& banner = Shown(2, "UNIT_BANNER");
    // The steps build on each other: the selection of unit 1 and the banner's remaining path stay
    // in force to the end. This is why the last step, with both units driven and both with 10 left
    // to go, falls back to the selection and picks unit 1.
    const struct
    {
        const char* step;
        std::function<void()> change;
        uint64_t top;
    } kSteps[] = {
        {"the higher display level", [] {}, 2},
        {"selected more recently beats display level", [&] { units.SetSelected(1, true); }, 1},
        {"moving beats selection", [&] { banner.members[0].pathRemaining = 10.0f; }, 2},
        {"a simulation-driven unit beats a moving one",
         [&] { simulation.records[1].flags = UnitSimulationRecord::kDriven; }, 1},
        {"both driven and moving alike: selection again",
         [&] {
             simulation.records[2].flags = UnitSimulationRecord::kDriven;
             plain.members[0].pathRemaining = 10.0f;
         },
         1},
    };
    for (const auto& step : kSteps)
    {
        SCOPED_TRACE(step.step);
        step.change();
        // The steps write fields and records directly, so the plot is recomputed by hand. Asking
        // for unit 1 is enough, as both units stand on plot (2, 3).
        units.RecomputePlotOfUnit(1);
        EXPECT_EQ(TopOf(1), step.top);
    }
    units.RemoveUnit(0, 1, false);
    EXPECT_EQ(TopOf(2), 2u);
    units.RemoveUnit(0, 2, false);
    EXPECT_EQ(units.GetPlotCell(2, 3).topUnit, 0u) << "no unit with a model: 0";
}

TEST_F(UnitMovementTest, FadingDistrictsHideUnitsUnlessSelectedOrMoving)
{
    UnitVisual& unit = Shown(1, "UNIT_PLAIN");
    // Lets the fade-in finish, so the first step starts from full alpha and a later 0 can come
    // from the district alone.
    for (int i = 0; i < 12; ++i)
        Frame();
    ASSERT_FLOAT_EQ(unit.members[0].fadeAlpha[0], 1.0f);
    units.SetPlotDistrict(H("DISTRICT_FADE"), PlotKey(2, 3), 0, 0);
    EXPECT_TRUE(units.IsHiddenOnPlot(unit.position, 1));
    const struct
    {
        const char* step;
        bool selected;
        float remaining;
        float alpha; // after a second
    } kSteps[] = {
        {"standing in the district: faded out", false, 0.0f, 0.0f},
        {"selected: shown", true, 0.0f, 1.0f},
        {"still on its path: shown", false, 5.0f, 1.0f},
        {"arrived: faded out again", false, 0.0f, 0.0f},
    };
    for (const auto& step : kSteps)
    {
        SCOPED_TRACE(step.step);
        units.SetSelected(1, step.selected);
        // The remaining distance is written directly, with no path record behind it: above 0 the
        // unit counts as moving, at 0 as arrived.
        unit.members[0].pathRemaining = step.remaining;
        unit.settledInputs = -1; // the path step would have woken it
        // Eleven frames of 0.1 make 1.1 seconds, a little more than the second the steps allow, so
        // rounding in the summed steps cannot leave a fade just short of its end.
        for (int i = 0; i < 11; ++i)
            Frame(0.1f);
        EXPECT_NEAR(unit.members[0].fadeAlpha[0], step.alpha, 1e-6);
        ASSERT_NE(unit.vis, nullptr) << "a unit hidden by its plot keeps its model while the fade runs";
    }
    units.SetPlotDistrict(H("DISTRICT_OTHER"), PlotKey(2, 3), 0, 0);
    EXPECT_FALSE(units.IsHiddenOnPlot(unit.position, 1)) << "a district not listed hides nothing";
}

TEST_F(UnitMovementTest, SettledUnitsWakeWhenWhatTheyReadChanges)
{
    // No records: the update steps only units woken by a change.
    simulation.answersRecords = true;
    UnitVisual& plain = Shown(1, "UNIT_PLAIN");
    // Copied by value, since the first step moves the banner and a later one needs its old place
    // to send it back.
    const ZhqVector2 away = Shown(2, "UNIT_BANNER", PlotKey(5, 3)).position;
    for (int i = 0; i < 12; ++i)
        Frame();
    ASSERT_FLOAT_EQ(plain.members[0].fadeAlpha[0], 1.0f);
    // The changes come in pairs, one that hides the plain unit and one that undoes it, so each
    // step starts from the opposite alpha and a unit left asleep fails the check.
    const struct
    {
        const char* step;
        std::function<void()> change;
        float alpha; // after a second
    } kSteps[] = {
        {"the banner moves onto its plot and is shown instead",
         [&] { units.MoveUnit(0, 2, plain.position.x, plain.position.y); }, 0.0f},
        {"the banner leaves again", [&] { units.MoveUnit(0, 2, away.x, away.y); }, 1.0f},
        {"a wonder reveal hides it", [&] { units.BeginWonderReveal(); }, 0.0f},
        {"the reveal ends", [&] { units.EndWonderReveal(); }, 1.0f},
        {"a fading district on its plot", [&] { units.SetPlotDistrict(H("DISTRICT_FADE"), PlotKey(2, 3), 0, 0); },
         0.0f},
        {"the district is one that does not fade",
         [&] { units.SetPlotDistrict(H("DISTRICT_OTHER"), PlotKey(2, 3), 0, 0); }, 1.0f},
        {"hidden by the game", [&] { units.SetVisible(0, 1, false); }, 0.0f},
        {"shown by the game", [&] { units.SetVisible(0, 1, true); }, 1.0f},
    };
    for (const auto& step : kSteps)
    {
        SCOPED_TRACE(step.step);
        // Nothing resets settledInputs here, unlike in the district test: the call itself has to
        // wake the unit.
        step.change();
        for (int i = 0; i < 11; ++i)
            Frame(0.1f);
        EXPECT_NEAR(plain.members[0].fadeAlpha[0], step.alpha, 1e-6);
    }
}

TEST_F(UnitMovementTest, QuickMovementFadesOutAtAQuarterOfThePath)
{
    host.quick = true;
    UnitVisual& unit = Shown(1, "UNIT_PLAIN");
    for (int i = 0; i < 12; ++i)
        Frame();
    StartPath(unit);
    simulation.speed = 5.0f; // ten times as fast under quick movement: 50 per second
    // At 50 per second the distances are 5, 20, 25, 62.5 and 100. Alpha falls over the first 25
    // and rises over the remaining 75, so the third step lands exactly on the turning point.
    const struct
    {
        float dt;
        float travelled;
        float alpha;
    } kSteps[] = {
        {0.1f, 5.0f, 0.8f},   // 1 - 5 / 25
        {0.3f, 20.0f, 0.2f},  // 1 - 20 / 25
        {0.1f, 25.0f, 0.0f},  // at a quarter: fully transparent
        {0.75f, 62.5f, 0.5f}, // (62.5 - 25) / 75
        {0.75f, 100.0f, 1.0f} // arrived: shown in full
    };
    for (const auto& step : kSteps)
    {
        SCOPED_TRACE(step.travelled);
        const Lines posted = Frame(step.dt);
        EXPECT_NEAR(unit.members[0].pathLength - unit.members[0].pathRemaining, step.travelled, 1e-3);
        EXPECT_NEAR(unit.members[0].fadeAlpha[0], step.alpha, 1e-3);
        // The alpha must also be posted in the same frame, not just kept in the member. The text
        // is built from the actual value, so the tolerance above does not matter here.
        EXPECT_NE(std::find(posted.begin(), posted.end(), "UnitAlpha 0 " + Num(unit.members[0].fadeAlpha[0])),
                  posted.end());
    }
    EXPECT_EQ(unit.members[0].animation, "IDLE") << "arrived";
    // Exactly one drop over all five frames: the steps before arrival must leave the record alone.
    EXPECT_EQ(simulation.drops, 1) << "the finished record is dropped";
}

TEST_F(UnitMovementTest, PathsRunTheRunStatesAndIgnoreBadPositions)
{
    UnitMovementType walk;
    // Both values act as distances here. At speed 50, 10 along is still within the first 20 and so
    // starting, 30 is past it, and 75 leaves 25 to go, which is inside the last 30 and so
    // stopping.
    walk.runStartTime = 20.0f;
    walk.runStopTime = 30.0f;
    Hull().movement = &walk;
    UnitVisual& unit = Shown(1, "UNIT_PLAIN");
    StartPath(unit);
    // Read before the first step, because the final check compares the end of the path with where
    // the member stood.
    const float startX = unit.members[0].position.x;
    const struct
    {
        float dt;
        const char* state;
        const char* next;
    } kSteps[] = {
        {0.2f, "RUN_START", ""},    // 10 along: starting
        {0.4f, "RUN", ""},          // 30
        {0.6f, "RUN", ""},          // 60: 40 to go
        {0.3f, "RUN_STOP", "IDLE"}, // 75: stopping
        {0.6f, "RUN_STOP", "IDLE"}, // arrived while stopping: the chained IDLE comes next
    };
    for (const auto& step : kSteps)
    {
        SCOPED_TRACE(step.state);
        Frame(step.dt);
        EXPECT_EQ(unit.members[0].animation, step.state);
        EXPECT_EQ(unit.members[0].nextAnimation, step.next);
    }
    EXPECT_FLOAT_EQ(unit.members[0].position.x, startX + 100.0f);
    EXPECT_EQ(unit.members[0].animation, "RUN_STOP") << "arrived while stopping: the chained IDLE comes next";

    // The new path starts from the spot reached by the first, giving the bad step a known good
    // position to be compared with.
    StartPath(unit);
    simulation.badX = std::numeric_limits<float>::quiet_NaN();
    const ZhqVector3 before = unit.members[0].position;
    Frame(0.1f);
    EXPECT_EQ(unit.members[0].position.x, before.x) << "a position that is not a number is not taken";
    EXPECT_TRUE(std::isfinite(units.Find(1)->members[0].position.y));
    Hull().movement = nullptr;
}

TEST_F(UnitMovementTest, CirclingMembersFlyOnRingsAndCapTheirStep)
{
    UnitMovementType flight;
    flight.flyingHeight = 40.0f;
    // One unit of distance around the 64 ring takes its pace from this: 64 / 2 gives the 32 per
    // second that the last check relies on.
    flight.totalTime = 2.0f; // 32 per second
    flight.roll = 1.0f;
    Hull().movement = &flight;
    UnitVisual& unit = Shown(1, "UNIT_FLIGHT");
    units.SetActivity(0, 1, kUnitCirclingActivity);
    ASSERT_EQ(unit.circling, 1);
    // Long enough for each member to settle on its ring.
    for (int i = 0; i < 600; ++i)
        units.Update(0, 0.1f);
    Applied();
    // Each further member flies 8 closer in and 8 higher: rings of 64, 56 and 48 at heights of 40,
    // 48 and 56.
    const float rings[] = {64.0f, 56.0f, 48.0f};
    for (uint32_t m = 0; m < 3; ++m)
    {
        SCOPED_TRACE(m);
        const float dx = unit.members[m].position.x - unit.position.x;
        const float dy = unit.members[m].position.y - unit.position.y;
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), rings[m], 2.0f);
        EXPECT_NEAR(unit.members[m].position.z, 40.0f + 8.0f * static_cast<float>(m), 0.5f);
        EXPECT_EQ(unit.members[m].animation, "RUN");
        // 0.7854 is a quarter of pi, 45 degrees in radians, here scaled by a roll of 1.
        EXPECT_LE(std::fabs(unit.members[m].orientation.x), 0.7854f + 1e-4f) << "banked at most 45 degrees";
    }
    // Half a second moves as a tenth.
    const ZhqVector3 before = unit.members[0].position;
    Frame(0.5f);
    const float dx = unit.members[0].position.x - before.x;
    const float dy = unit.members[0].position.y - before.y;
    // The expected step is 3.2. A straight line between two points 3.2 apart along a ring of 64 is
    // about 0.0003 shorter than the arc, which the tolerance covers.
    EXPECT_NEAR(std::sqrt(dx * dx + dy * dy), 32.0f * 0.1f, 1e-3);
    Hull().movement = nullptr;
}
// A unit the simulation moves onto a plot becomes its top unit in the same frame: the unit
// already there (earlier in the list) starts hiding in that frame's member update, not a frame
// late.
TEST_F(UnitMovementTest, APlotsNewTopUnitShowsInTheSameFrame)
{
    // The plain unit has to be added first: being earlier in the list, it would be stepped before
    // the banner's move if moves and member updates were done unit by unit.
    UnitVisual& plain = Shown(1, "UNIT_PLAIN");
    UnitVisual& banner = Shown(2, "UNIT_BANNER", PlotKey(5, 3));
    for (int i = 0; i < 12; ++i)
        Frame();
    ASSERT_FLOAT_EQ(plain.members[0].fadeAlpha[0], 1.0f);
    ASSERT_FLOAT_EQ(banner.members[0].fadeAlpha[0], 1.0f);
    // The record holds just a position, with no combat path, so the unit itself is moved and its
    // members are not walked by the simulation.
    UnitSimulationRecord& record = simulation.records[2];
    record.hasPosition = true;
    record.x = plain.position.x;
    record.y = plain.position.y;
    Frame(0.1f);
    EXPECT_EQ(TopOf(1), 2u) << "the higher display level";
    // The second entry is the alpha being faded to and the first the current one, so the target
    // must be 0 at once while the current value has merely begun to drop.
    EXPECT_EQ(plain.members[0].fadeAlpha[1], 0.0f) << "hidden in the frame of the move";
    EXPECT_LT(plain.members[0].fadeAlpha[0], 1.0f);
    EXPECT_EQ(banner.members[0].fadeAlpha[1], 1.0f);
}

// The circling bank's limit comes from the roll's size: a negative roll banks the other way
// within the same limit, 0 does not bank, a huge roll stays a finite angle and one that is no
// number banks as 0 (no undefined clamp under the sanitizers).
TEST_F(UnitMovementTest, CirclingBanksWithinTheLimitOfTheRollsSize)
{
    UnitMovementType flight;
    flight.flyingHeight = 40.0f;
    flight.totalTime = 2.0f;
    flight.roll = 0.05f;
    Hull().movement = &flight;
    const struct
    {
        const char* name;
        float roll;
    } kRolls[] = {{"positive", 0.05f},
                  {"negative", -0.05f},
                  {"zero", 0.0f},
                  {"huge", 1e30f},
                  {"no number", std::numeric_limits<float>::quiet_NaN()}};
    float banks[5] = {};
    for (size_t r = 0; r < std::size(kRolls); ++r)
    {
        SCOPED_TRACE(kRolls[r].name);
        // The type is shared, so units from earlier rounds take on this roll too. Each bank is
        // therefore read within its own round.
        flight.roll = kRolls[r].roll;
        const uint64_t id = 10 + r;
        // Plots three apart keep the five units from competing to be the one shown on a plot.
        UnitVisual& unit = Shown(id, "UNIT_FLIGHT", PlotKey(2 + static_cast<int32_t>(r) * 3, 5));
        units.SetActivity(0, id, kUnitCirclingActivity);
        for (int i = 0; i < 200; ++i)
            units.Update(0, 0.1f);
        Applied();
        banks[r] = unit.members[0].orientation.x;
        // This is the check that covers the huge roll, whose bank is not compared with a number
        // below.
        for (const UnitMemberVisual& member : unit.members)
            EXPECT_TRUE(std::isfinite(member.orientation.x));
    }
    EXPECT_GT(std::fabs(banks[0]), 1e-3f) << "it turns, so it banks";
    // The limit is 45 degrees times the roll's size: 0.7854 * 0.05 is about 0.0393 radians.
    EXPECT_LE(std::fabs(banks[0]), 0.7854f * 0.05f + 1e-4f);
    EXPECT_NEAR(banks[1], -banks[0], 1e-4f) << "the same bank the other way";
    EXPECT_EQ(banks[2], 0.0f);
    EXPECT_EQ(banks[4], 0.0f) << "a roll that is no number banks as 0";
    Hull().movement = nullptr;
}
} // namespace
