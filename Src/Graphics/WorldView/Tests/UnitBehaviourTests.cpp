// Unit behaviour on the vis journal: animation states and activities, selection, damage and
// charges as members, the embarked swap, and the plot's shown unit.
#include "GameCore/GameCore_Hash.h"
#include "Graphics/WorldView/Tests/UnitSystemTestSupport.h"

namespace
{
using namespace UnitSystemTesting;
using namespace UnitContextTest;

// Members are numbered through the groups in the order given here: in UNIT_SQUAD 0 to 2 are foot
// and 3 is the hull. The standing strings and the "UnitHideGroup 3" row in the tests depend on
// that.
std::string BehaviourUnits()
{
    return UnitType("UNIT_SQUAD", Ref("Formation", "FORM_BLOCK"),
                    Member("M1", "MEMBER_FOOT", 3) + Member("M2", "MEMBER_HULL", 1)) +
           UnitType("UNIT_BANNER", Ref("Formation", "FORM_BLOCK") + Int("DisplayLevel", 5),
                    Member("M1", "MEMBER_HULL", 1)) +
           UnitType("UNIT_PLAIN", Ref("Formation", "FORM_BLOCK"), Member("M1", "MEMBER_HULL", 1));
}

// Three shapes of activity: one with a single animation, one with an extra animation for spent
// charges, and one whose activation animation goes first and leaves "WORK" as the next state.
std::string BehaviourActivities()
{
    const auto activity = [](const std::string& name, const std::string& values) { return Element(name, values); };
    return ArtTest::ArtDefDocument(
        "UnitActivities",
        Collection("UnitActivity",
                   activity("ACTIVITY_FORTIFY", Text("Animation", "FORTIFY")) +
                       activity("ACTIVITY_EXPEND", Text("Animation", "READY") + Text("ExpendAnimation", "EXPEND")) +
                       activity("ACTIVITY_ACTIVATE",
                                Text("Animation", "WORK") + Text("UnitActivationAnimation", "ACTIVATE"))));
}

// A journal row of a state request: "UnitAnimation group state".
std::string RequestRow(uint32_t group, const char* state)
{
    // Rows are compared as whole strings, so the hash has to be written the way the journal writes
    // numbers.
    return "UnitAnimation " + std::to_string(group) + " " + Num(double(H(state)));
}

class UnitBehaviourTest : public UnitSystemTest
{
protected:
    void SetUp() override
    {
        UnitSystemTest::SetUp();
        AssetObjects::ArtDefSet set;
        ArtTest::MergeDocuments(
            {::UnitContextTest::Document(BehaviourUnits()), ::UnitContextTest::Eras(), BehaviourActivities()}, set);
        // Comes after the base SetUp. The types not defined in this file, such as UNIT_WARRIOR and
        // UNIT_LANDER, come from the shared test support.
        art.Configure(set);
    }
    // Gives write access to the type held by the art, so a change stays in force for the units
    // that follow in the same test. An unknown name fails the test but still returns a valid
    // reference.
    UnitMemberType& MemberType(const char* name)
    {
        for (UnitMemberType& type : art.MemberTypes())
            if (type.name == name)
                return type;
        ADD_FAILURE() << name;
        return art.MemberTypes().front();
    }
    // A shown unit whose model has had its first frame.
    const UnitVisual* Shown(uint64_t id, const char* type, int32_t charges = 0, uint64_t plot = PlotKey(2, 3),
                            int32_t damage = 0)
    {
        // The frame at the end also takes the rows that showing the unit posts, so the next
        // Applied() in a test holds what the test itself caused.
        EXPECT_GE(units.AddUnit(0, id, plot, H(type), 0, damage, 0, 0, charges, 0), 0);
        units.SetVisible(0, id, true);
        Frame();
        return units.Find(id);
    }
    // Only the state requests of a list, as "UnitAnimation group state" (phases and flags cut).
    static Lines Requests(const Lines& lines)
    {
        Lines out;
        // rfind with position 0 is a starts-with test; the blank in the prefix keeps out kinds
        // that merely begin with the same word.
        for (const std::string& line : lines)
            if (line.rfind("UnitAnimation ", 0) == 0)
            {
                std::istringstream in(line);
                std::string kind, group, state;
                in >> kind >> group >> state;
                out.push_back(kind + " " + group + " " + state);
            }
        return out;
    }
    // One character a member, in index order. The unit must exist, as the result of Find is used
    // unchecked.
    std::string Standing(uint64_t id) const
    {
        std::string out;
        for (const UnitMemberVisual& member : units.Find(id)->members)
            out += member.state == kUnitDeadState ? '.' : 'X';
        return out;
    }
};

// Follows one unit from a played state through a queued one to the deadline. The steps build on
// each other: the members must be busy with "SPAWN" for "FORTIFY" to be queued, and the clock
// starts at the first frame after that.
TEST_F(UnitBehaviourTest, StatesChainAndTheDeadlinePlaysTheNext)
{
    Shown(1, "UNIT_WARRIOR");
    // Great-person activation: every member "SPAWN", from the last; idle states start at the
    // member's phase (flags 72), others not.
    units.PlayAnimationOnUnit(0, 1, "SPAWN", "IDLE");
    Lines posted = Applied();
    EXPECT_EQ(Requests(posted),
              (Lines{RequestRow(3, "SPAWN"), RequestRow(2, "SPAWN"), RequestRow(1, "SPAWN"), RequestRow(0, "SPAWN")}));
    ASSERT_FALSE(posted.empty());
    // The flags are the last field of a row, so the text after the last blank is compared.
    EXPECT_EQ(posted.front().substr(posted.front().rfind(' ') + 1), "0") << "SPAWN is no idle state";

    units.PlayAnimationOnUnit(0, 1, "SPAWN", "IDLE");
    EXPECT_EQ(Requests(Applied()), Lines{}) << "the same state posts nothing";
    EXPECT_EQ(units.Find(1)->members[0].nextAnimation, "IDLE") << "and keeps its next state";

    // Only-when-no-next with no next: busy members queue the state instead.
    units.PlayAnimation(0, *const_cast<UnitVisual*>(units.Find(1)), "FORTIFY", -1, "", false, false, true);
    EXPECT_EQ(Requests(Applied()), Lines{});
    // The queued state replaces the "IDLE" that was waiting, while the current one plays on.
    EXPECT_EQ(units.Find(1)->members[2].nextAnimation, "FORTIFY");
    EXPECT_EQ(units.Find(1)->members[2].animation, "SPAWN");

    // The next state waits for the 5-second deadline (armed at the first frame).
    EXPECT_EQ(Requests(Frame(1.0f)), Lines{}) << "armed";
    EXPECT_EQ(Requests(Frame(4.5f)), Lines{}) << "4.5 s after arming";
    // Read before the frame that starts the chained state, to compare with afterwards.
    const float phase = units.Find(1)->members[0].timeOffset;
    // 4.5 + 1 = 5.5 s after arming, past the deadline. Chained states are posted from member 0
    // upwards, whereas the "SPAWN" call went from the last member down.
    EXPECT_EQ(Requests(Frame(1.0f)), (Lines{RequestRow(0, "FORTIFY"), RequestRow(1, "FORTIFY"),
                                            RequestRow(2, "FORTIFY"), RequestRow(3, "FORTIFY")}));
    EXPECT_EQ(units.Find(1)->members[0].timeOffset, phase) << "a chained state keeps the phase";
    EXPECT_EQ(units.Find(1)->members[0].nextAnimation, "");
    EXPECT_EQ(Requests(Frame(10.0f)), Lines{}) << "nothing more is chained";
}

// The steps run in order on one unit, and each expectation depends on what the steps before it
// left. No Frame is called between them, so after the activation the members stay busy with
// "ACTIVATE" and later activities can do no more than queue a state.
TEST_F(UnitBehaviourTest, ActivitiesChooseAnimationsAndCirclingIgnoresThem)
{
    Shown(1, "UNIT_WARRIOR");
    const uint32_t fortify = GameCore::MakeHash("ACTIVITY_FORTIFY");
    const uint32_t activate = GameCore::MakeHash("ACTIVITY_ACTIVATE");
    const uint32_t endsCircling = 0xB29E7722u;
    const struct
    {
        const char* step;
        uint32_t activity;
        Lines requests;
        int32_t circling;
        uint32_t stored;
        const char* next; // of member 0
    } kSteps[] = {
        {"fortify plays its animation",
         fortify,
         {RequestRow(3, "FORTIFY"), RequestRow(2, "FORTIFY"), RequestRow(1, "FORTIFY"), RequestRow(0, "FORTIFY")},
         0,
         fortify,
         ""},
        {"the same activity again does nothing", fortify, {}, 0, fortify, ""},
        {"an activation plays first, its animation next",
         activate,
         {RequestRow(0, "ACTIVATE"), RequestRow(1, "ACTIVATE"), RequestRow(2, "ACTIVATE"), RequestRow(3, "ACTIVATE")},
         0,
         activate,
         "WORK"},
        {"busy members queue the circling unit's IDLE", kUnitCirclingActivity, {}, 1, kUnitCirclingActivity, "IDLE"},
        {"a circling unit ignores other activities", fortify, {}, 1, kUnitCirclingActivity, "IDLE"},
        {"only one activity ends circling", endsCircling, {}, 0, endsCircling, "IDLE"},
        {"then activities apply again", fortify, {}, 0, fortify, "FORTIFY"},
    };
    // An empty request list is a check as well: it shows that the activity was stored or ignored
    // without a row being posted. Ending the circling leaves the queued "IDLE" alone, and the next
    // activity then overwrites it.
    for (const auto& step : kSteps)
    {
        SCOPED_TRACE(step.step);
        units.SetActivity(0, 1, step.activity);
        EXPECT_EQ(Requests(Applied()), step.requests);
        EXPECT_EQ(units.Find(1)->circling, step.circling);
        EXPECT_EQ(units.Find(1)->activity, step.stored);
        EXPECT_EQ(units.Find(1)->members[0].nextAnimation, step.next);
    }
    Shown(2, "UNIT_WARRIOR");
    units.SetActivity(0, 2, kUnitCirclingActivity);
    EXPECT_EQ(Requests(Applied()), Lines{}) << "idle members are already in the circling unit's IDLE";
    EXPECT_EQ(units.Find(2)->circling, 1);
    // Neither call has an expectation; they pass by returning, the second one with a null next
    // state.
    units.SetActivity(0, 99, fortify); // an id never added
    units.PlayAnimationOnUnit(0, 99, "RUN", nullptr);
}

TEST_F(UnitBehaviourTest, ShowingAUnitAsksForItsActivityAnimation)
{
    // Goes without Shown, whose frame would swallow the very rows checked here.
    ASSERT_GE(Add(1, "UNIT_WARRIOR"), 0);
    units.SetVisible(0, 1, true);
    EXPECT_EQ(Requests(Applied()),
              (Lines{RequestRow(0, "IDLE"), RequestRow(1, "IDLE"), RequestRow(2, "IDLE"), RequestRow(3, "IDLE")}));
    // Hidden and shown again with no frame between, so the model has had no chance to go.
    units.SetVisible(0, 1, false);
    units.SetVisible(0, 1, true);
    EXPECT_EQ(Requests(Applied()), Lines{}) << "the model is still there: nothing asked again";
}

TEST_F(UnitBehaviourTest, SelectionPicksTheShownUnitOfAPlot)
{
    // Both units stand on the default plot (2, 3), so they compete for its one shown unit.
    Shown(1, "UNIT_PLAIN");
    Shown(2, "UNIT_PLAIN");
    const ZhqVector2 at = units.Find(1)->position;
    int32_t x = 0, y = 0;
    units.WorldToPlot(at.x, at.y, x, y);
    EXPECT_EQ(units.GetPlotCell(x, y).topUnit, 2u) << "the later one";
    units.SetSelected(1, true);
    EXPECT_EQ(units.GetPlotCell(x, y).topUnit, 1u) << "selected more recently";
    // The serial ranks units by how recently they were selected. If reselecting raised it, a
    // repeated call would change the ranking.
    const uint32_t serial = units.Find(1)->selectionSerial;
    units.SetSelected(1, true);
    EXPECT_EQ(units.Find(1)->selectionSerial, serial) << "reselecting does nothing";
    units.SetSelected(1, false);
    // 0 means that no unit is selected; the plot's top unit is kept apart from the selection.
    EXPECT_EQ(units.GetSelectedUnit(), 0u);
    EXPECT_EQ(units.GetPlotCell(x, y).topUnit, 1u) << "deselecting keeps the top unit";
    units.SetSelected(2, true);
    EXPECT_EQ(units.GetPlotCell(x, y).topUnit, 2u);
    // On a shared plot a unit other than the top one counts as hidden.
    EXPECT_TRUE(units.IsHiddenOnPlot(at, 1));
    EXPECT_FALSE(units.IsHiddenOnPlot(at, 2));
}

// Members as "X" standing, "." fallen; the squad is three foot and one hull member.
TEST_F(UnitBehaviourTest, DamageFellsAndHealingRevivesMembers)
{
    // Damage is a percentage of the members that can be hurt. With the hull left out, 34 leaves
    // 66% of three, 1.98, so two foot stand. With four members, 50 leaves two and 75 leaves one.
    // Values below 0 act as 0 and values above 100 as 100.
    const struct
    {
        const char* name;
        bool hullNoDamage;
        bool hullDiesLast;
        std::vector<std::pair<int32_t, std::string>> steps;
    } kCases[] = {
        {"undamageable hull: 34 keeps two of three, 100 kills all, healing needs no hull",
         true,
         false,
         {{34, "XX.X"}, {100, "...."}, {0, "XXX."}}},
        {"the last to die falls last and rises first",
         false,
         true,
         {{50, "X..X"}, {75, "...X"}, {100, "...."}, {75, "...X"}, {0, "XXXX"}}},
        {"hostile damage is clamped", false, false, {{-5, "XXXX"}, {1000000000, "...."}, {INT32_MIN, "XXXX"}}},
    };
    uint64_t id = 10;
    for (const auto& c : kCases)
    {
        SCOPED_TRACE(c.name);
        // Both flags are written in each case, because the type is shared and a value from the
        // case before would still hold.
        MemberType("MEMBER_HULL").noDamage = c.hullNoDamage;
        MemberType("MEMBER_HULL").diesLast = c.hullDiesLast;
        // A new id for each case, so the steps start from an undamaged unit.
        Shown(++id, "UNIT_SQUAD");
        for (const auto& [damage, standing] : c.steps)
        {
            SCOPED_TRACE(damage);
            units.SetDamage(0, id, damage);
            EXPECT_EQ(Standing(id), standing);
        }
    }
}

TEST_F(UnitBehaviourTest, FallenMembersFadeOutAndTheirModelsGo)
{
    Shown(1, "UNIT_SQUAD");
    // Lets the members fade in fully; the second half of the test shows that a member still unseen
    // is handled differently.
    for (int i = 0; i < 12; ++i)
        Frame();
    units.SetDamage(0, 1, 34);
    EXPECT_EQ(Standing(1), "XXX.");
    EXPECT_EQ(Applied(), Lines{}) << "a member still seen is not hidden at once";
    int hidden = 0;
    // Counts over twelve frames, so a row posted twice would fail the test as well as one that is
    // missing.
    for (int i = 0; i < 12; ++i)
        for (const std::string& line : Frame())
            hidden += line == "UnitHideGroup 3" ? 1 : 0;
    EXPECT_EQ(hidden, 1) << "hidden once its alpha is gone";
    EXPECT_EQ(units.Find(1)->members[3].fadeAlpha[0], 0.0f);

    Shown(2, "UNIT_SQUAD");
    units.SetDamage(0, 2, 100);
    const Lines at = Applied();
    EXPECT_EQ(
        std::count_if(at.begin(), at.end(), [](const std::string& l) { return l.rfind("UnitHideGroup", 0) == 0; }), 4)
        << "members not yet faded in go at once";
}

TEST_F(UnitBehaviourTest, HealingSpawnsIntoTheLowestFreeSlot)
{
    // The last to die is the first to rise, so the hull, member 3, comes back before a foot
    // member.
    MemberType("MEMBER_HULL").diesLast = true;
    Shown(1, "UNIT_SQUAD", 0, PlotKey(2, 3), 100);
    EXPECT_EQ(Standing(1), "....") << "made with damage 100";
    // Clears the rows of the unit's making before the healing is checked.
    Applied();
    units.SetDamage(0, 1, 75);
    EXPECT_EQ(Standing(1), "...X");
    EXPECT_EQ(Requests(Applied()), Lines{RequestRow(3, "SPAWN")});
    EXPECT_EQ(units.Find(1)->members[3].nextAnimation, "IDLE") << "the activity's animation follows";
    units.SetDamage(0, 1, 50);
    EXPECT_EQ(Standing(1), "X..X");
    std::vector<int32_t> slots;
    for (const UnitMemberVisual& member : units.Find(1)->members)
        if (member.state != kUnitDeadState)
            slots.push_back(member.formationSlot);
    // Once sorted, comparing the two ends is enough, as exactly two members stand.
    std::sort(slots.begin(), slots.end());
    EXPECT_EQ(slots.size(), 2u);
    EXPECT_NE(slots.front(), slots.back()) << "no two members share a slot";
}

// Charges are shown through damage: two of three leave a third missing, 33.3%, which is stored as
// 34 and fells one member. The last argument of SetCharges is a reference count, and a charge
// counts as spent when the new count is below it.
TEST_F(UnitBehaviourTest, ChargesShowAsMembersAndSpendingPlaysTheExpend)
{
    Shown(1, "UNIT_SPEARMAN_Classic", 2);
    EXPECT_EQ(Standing(1), "XX.") << "three members, two charges";
    EXPECT_EQ(units.Find(1)->damage, 34);
    units.SetActivity(0, 1, GameCore::MakeHash("ACTIVITY_EXPEND"));
    Applied();
    // 1 is below 2, so a charge is spent. Member 1 falls, plays "EXPEND" and has the activity's
    // own animation, "READY", queued behind it.
    units.SetCharges(0, 1, 1, 2);
    EXPECT_EQ(Standing(1), "X..");
    EXPECT_EQ(Requests(Applied()), Lines{RequestRow(1, "EXPEND")}) << "the member that fell plays it";
    EXPECT_EQ(units.Find(1)->members[1].nextAnimation, "READY");
    units.SetCharges(0, 1, 1, 1);
    EXPECT_EQ(Requests(Applied()), Lines{}) << "not below the reference: nothing spent";
    // Five charges are more than the three members, so all stand. 5 is still below 6, so a charge
    // was spent with no member falling.
    units.SetCharges(0, 1, 5, 6);
    EXPECT_EQ(Standing(1), "XXX");
    const Lines spent = Requests(Applied());
    ASSERT_FALSE(spent.empty());
    // Just the last row is compared, as the members that rise may post rows before it.
    EXPECT_EQ(spent.back(), RequestRow(0, "EXPEND")) << "none lost: the first member spends";
}

TEST_F(UnitBehaviourTest, EmbarkingSwapsLandUnitsAndKeepsFliers)
{
    UnitMovementType flying;
    // The member type keeps a pointer to this local, so it is set back to null before the land
    // unit's case, which needs a type that can't fly.
    flying.flyingHeight = 40.0f;
    {
        SCOPED_TRACE("a flier");
        MemberType("MEMBER_FOOT").movement = &flying;
        const UnitVisual* lander = Shown(1, "UNIT_LANDER");
        // An unchanged pointer shows that the flier kept its model and was not swapped.
        const void* vis = lander->vis;
        units.SetFormationClass(0, 1, kUnitEmbarkedClass);
        EXPECT_EQ(units.Units().size(), 1u);
        EXPECT_EQ(units.Find(1)->vis, vis);
        EXPECT_EQ(units.Find(1)->formationClass, kUnitEmbarkedClass);
        // Removed without a death, so that the count of two below means the ship and the old
        // visual.
        units.RemoveUnit(0, 1, false);
        MemberType("MEMBER_FOOT").movement = nullptr;
    }
    SCOPED_TRACE("a land unit");
    Shown(2, "UNIT_LANDER");
    // Moved off the centre first; otherwise the check that the ship stands at the centre would
    // pass without any placing.
    units.MoveUnit(0, 2, units.Find(2)->position.x + 10.0f, units.Find(2)->position.y);
    units.SetActivity(0, 2, GameCore::MakeHash("ACTIVITY_FORTIFY"));
    units.SetFormationClass(0, 2, kUnitEmbarkedClass);
    ASSERT_EQ(units.Units().size(), 2u);
    const UnitVisual* ship = units.Find(2);
    ASSERT_NE(ship, nullptr);
    EXPECT_EQ(ship->typeHash, H("UNIT_SHIP"));
    EXPECT_EQ(ship->activity, GameCore::MakeHash("ACTIVITY_FORTIFY"));
    EXPECT_TRUE(ship->visible);
    const ZhqVector2 centre = units.PlotToWorld(2, 3);
    EXPECT_EQ(ship->position.x, centre.x) << "at the centre of its plot";
    EXPECT_EQ(ship->position.y, centre.y);
    // The first temporary id has the complement of 256 in the high half and the unit's id in the
    // low half: 0xFFFFFEFF00000002. It is built by hand because MakeTemporaryId, asked after the
    // swap, would pass over the id already taken.
    const uint64_t temp = units.MakeTemporaryId(2) == 2 ? 0 : (static_cast<uint64_t>(~256u) << 32) | 2u;
    const UnitVisual* old = units.Find(temp);
    ASSERT_NE(old, nullptr) << "the old visual took the first temporary id";
    EXPECT_TRUE(old->removing);
    EXPECT_EQ(old->typeHash, H("UNIT_LANDER"));
    // At most 40 frames of 0.1 s, so a visual that never goes ends the loop after 4 s and fails
    // the next check.
    for (int i = 0; i < 40 && units.Find(temp) != nullptr; ++i)
        Frame(0.1f);
    EXPECT_EQ(units.Find(temp), nullptr) << "faded out and taken off";
    EXPECT_NE(units.Find(2), nullptr);
}

TEST_F(UnitBehaviourTest, TemporaryIdsRunOutAndTheSwapIsSkipped)
{
    ASSERT_GE(Add(7, "UNIT_LANDER"), 0);
    EXPECT_EQ(units.MakeTemporaryId(7), (static_cast<uint64_t>(~256u) << 32) | 7u);
    // Occupies the ids for 256 to 1279, which is 1024 of them, each with 7 in its low half.
    for (uint32_t i = 256; i < 256 + 1024; ++i)
        ASSERT_GE(
            units.AddUnit(0, (static_cast<uint64_t>(~i) << 32) | 7u, PlotKey(1, 1), H("UNIT_SHIP"), 0, 0, 0, 0, 0, 0),
            0);
    EXPECT_EQ(units.MakeTemporaryId(7), 7u) << "all 1024 in use: the id itself";
    EXPECT_NE(units.MakeTemporaryId(8), 8u) << "another player's ids are free";
    units.SetVisible(0, 7, true);
    // The class change must leave this count alone: with no free id for the old visual, the unit
    // keeps its type and just the class is updated.
    const size_t before = units.Units().size();
    units.SetFormationClass(0, 7, kUnitEmbarkedClass);
    EXPECT_EQ(units.Units().size(), before) << "no replacement visual";
    EXPECT_EQ(units.Find(7)->typeHash, H("UNIT_LANDER"));
    EXPECT_EQ(units.Find(7)->formationClass, kUnitEmbarkedClass) << "the class is stored";
}
} // namespace
