// The animation names of combat participants: the numbered lists, the attack and death names
// by class, index and broadside side, and the choices of foot, air and naval members.
#include "App/Simulation/CombatAnimationNames.h"
#include "App/Simulation/SimulationMath.h"

#include <gtest/gtest.h>

#include <string>

namespace
{
using namespace CombatAnimationNames;

std::string Text(const String::Global& name)
{
    return name.IsEmpty() ? std::string("<none>") : std::string(name.c_str());
}

// Turns degrees into radians, the unit of headingError: 60.0f * kDegrees is about 1.047.
constexpr float kDegrees = Math::kPi / 180.0f;

// Builds the lists twice, because the second call must neither append nor replace anything: an
// appending build would leave 64 death names instead of 32.
TEST(CombatAnimationNames, ListsHoldTheirFamiliesInOrderAndBuildOnce)
{
    BuildCombatAnimationLists();
    // Copied before the second build, so the comparison below is between the two states and not
    // between an entry and itself.
    const String::Global first17 = At(List::kDeath, 17);
    BuildCombatAnimationLists();
    EXPECT_EQ(GetList(List::kDeath).size(), 32u);
    EXPECT_EQ(At(List::kDeath, 17), first17) << "a second build leaves the lists alone";
    EXPECT_EQ(first17, String::Global("DEATH_17")) << "interned: the same text is the same name";
    // Index 0 is the bare family name and index n adds "_n". An index equal to the list's size
    // gives an empty name (32 for deaths, 5 for attacks), and so does kCount, which stands after
    // the real lists.
    const struct
    {
        List list;
        size_t index;
        const char* name;
    } kRows[] = {
        {List::kDeath, 0, "DEATH"},
        {List::kDeath, 31, "DEATH_31"},
        {List::kDeath, 32, "<none>"},
        {List::kAttack, 0, "ATTACK"},
        {List::kAttack, 4, "ATTACK_4"},
        {List::kAttack, 5, "<none>"},
        {List::kAttackPort, 2, "ATTACK_P_2"},
        {List::kAttackStarboard, 0, "ATTACK_S"},
        {List::kHero, 4, "HERO_4"},
        {List::kHeroPort, 1, "HERO_P_1"},
        {List::kHeroStarboard, 3, "HERO_S_3"},
        {List::kDefend, 0, "DEFEND"},
        {List::kDefendPort, 4, "DEFEND_P_4"},
        {List::kDefendStarboard, 4, "DEFEND_S_4"},
        {List::kCount, 0, "<none>"},
    };
    // The list is printed as a number beside the index, since the table has no row names and the
    // text alone would not tell which lookup failed.
    for (const auto& row : kRows)
        EXPECT_EQ(Text(At(row.list, row.index)), row.name) << int(row.list) << " " << row.index;
    for (List list : {List::kAttack, List::kAttackPort, List::kHero, List::kDefendStarboard})
        EXPECT_EQ(GetList(list).size(), 5u);
}

// Class 1 selects HERO and class 2 DEFEND; the other classes tried, 0 and 7, select ATTACK. An
// index past the family's end does not fall back to the family's own first name: class 1 with
// index 5 gives "ATTACK", not "HERO".
TEST(CombatAnimationNames, AttackAndDeathNamesFallBackInTheirOrder)
{
    // In the last row only the class falls back: class 7 becomes ATTACK, while the starboard side
    // and index 1 are kept, giving "ATTACK_S_1".
    const struct
    {
        uint32_t attackClass;
        uint32_t index;
        Broadside side;
        const char* name;
    } kRows[] = {
        {0, 0, Broadside::kNone, "ATTACK"},     {0, 3, Broadside::kNone, "ATTACK_3"},
        {1, 4, Broadside::kNone, "HERO_4"},     {1, 5, Broadside::kNone, "ATTACK"},
        {2, 2, Broadside::kNone, "DEFEND_2"},   {2, 9, Broadside::kNone, "ATTACK"},
        {1, 1, Broadside::kPort, "HERO_P_1"},   {2, 3, Broadside::kStarboard, "DEFEND_S_3"},
        {0, 2, Broadside::kPort, "ATTACK_P_2"}, {7, 1, Broadside::kStarboard, "ATTACK_S_1"},
    };
    for (const auto& row : kRows)
        EXPECT_EQ(Text(AttackName(row.attackClass, row.index, row.side)), row.name)
            << row.attackClass << " " << row.index << " " << int(row.side);
    EXPECT_EQ(Text(DeathName(0)), "DEATH");
    EXPECT_EQ(Text(DeathName(17)), "DEATH_17");
    // 32 is the first index past the list. The largest uint32_t below would expose a bound check
    // that wraps, such as index + 1 < size, where the sum becomes 0 and passes.
    EXPECT_EQ(Text(DeathName(32)), "DEATH");
    EXPECT_EQ(Text(DeathName(0xFFFFFFFFu)), "DEATH");
}

TEST(CombatAnimationNames, BroadsideSideFollowsTheCrossProduct)
{
    // Heading 0 looks along +x: +y is to the left (port); straight ahead counts as starboard.
    EXPECT_EQ(BroadsideOf(0.0f, 1.0f, 1.0f), Broadside::kPort);
    EXPECT_EQ(BroadsideOf(0.0f, 1.0f, -1.0f), Broadside::kStarboard);
    // The cross product is exactly 0 here, so this line fixes which way the tie goes.
    EXPECT_EQ(BroadsideOf(0.0f, 10.0f, 0.0f), Broadside::kStarboard);
    // A quarter turn looks along +y, which puts -x on the left: cos * dy - sin * dx = 0 * 0 - 1 *
    // (-1) = 1, positive, so port. With dy at 0, a choice made from the sign of y alone would
    // fail.
    EXPECT_EQ(BroadsideOf(Math::kPi * 0.5f, -1.0f, 0.0f), Broadside::kPort);
}

// The rows pin the order of precedence: death first, then a running action, then turning, then
// movement or idling. A change that swaps two of these steps shows up as a named row.
TEST(CombatAnimationNames, FootChoicesByActionTurnAndRun)
{
    const String::Global run("RUN_COMBAT");
    const String::Global idleOverride("IDLE_GUARD");
    const String::Global named("CHEER");
    struct Row
    {
        const char* name;
        AnimationInput in;
        const char* expected;
    };
    // Starts each row from the same input, standing at the origin with the goal 100 units along
    // +x, so a row states just what it changes. The far goal keeps the running rows clear of the
    // stopping distance unless they move it closer.
    const auto with = [](auto change) {
        AnimationInput in;
        in.positionX = 0.0f, in.positionY = 0.0f;
        in.goalX = 100.0f, in.goalY = 0.0f;
        change(in);
        return in;
    };
    // The first row also sets an attack, so it proves that death wins over an action. The row with
    // action 6 shows the reverse: the dead flag selects a death name, not the action's number.
    const Row kRows[] = {
        {"dead, variant 17", with([](AnimationInput& in) { in.dead = true, in.deathVariant = 17, in.actionType = 1; }),
         "DEATH_17"},
        {"dead, no variant", with([](AnimationInput& in) { in.dead = true; }), "DEATH"},
        {"hero attack 4", with([](AnimationInput& in) { in.actionType = 1, in.attackClass = 1, in.attackIndex = 4; }),
         "HERO_4"},
        {"counter-attack, defensive 1",
         with([](AnimationInput& in) { in.actionType = 5, in.attackClass = 2, in.attackIndex = 1; }), "DEFEND_1"},
        {"waiting attack: the movement decides", with([](AnimationInput& in) { in.actionType = 1, in.waiting = true; }),
         "IDLE_COMBAT"},
        {"dodge", with([](AnimationInput& in) { in.actionType = 4; }), "DODGE"},
        {"reaction", with([](AnimationInput& in) { in.actionType = 2; }), "REACT"},
        {"ranged reaction", with([](AnimationInput& in) { in.actionType = 3; }), "REACT_RANGED"},
        {"named action", with([&](AnimationInput& in) { in.actionType = 7, in.actionName = named; }), "CHEER"},
        {"death action of the living", with([](AnimationInput& in) { in.actionType = 6; }), "IDLE_COMBAT"},
        {"ship's attack without a target",
         with([](AnimationInput& in) { in.actionType = 1, in.attackHasTarget = false; }), "IDLE_COMBAT"},
        {"standing turn of 60 degrees with turn animations", with([](AnimationInput& in) {
             // A positive heading error is a turn to the left, a negative one to the right. The
             // turn animation needs both usesTurnAnims and a large enough angle.
             in.turning = true, in.usesTurnAnims = true, in.headingError = 60.0f * kDegrees;
         }),
         "TURN_L"},
        {"the same clockwise", with([](AnimationInput& in) {
             in.turning = true, in.usesTurnAnims = true, in.headingError = -60.0f * kDegrees;
         }),
         "TURN_R"},
        {"the same without turn animations",
         with([](AnimationInput& in) { in.turning = true, in.headingError = 60.0f * kDegrees; }), "IDLE_COMBAT"},
        {"standing turn of 4 degrees", with([](AnimationInput& in) {
             // Same flags as the 60 degree row, but the angle is too small for a turn animation;
             // the limit for a standing member lies between 4 and 60 degrees.
             in.turning = true, in.usesTurnAnims = true, in.headingError = 4.0f * kDegrees;
         }),
         "IDLE_COMBAT"},
        {"running turn of 60 degrees", with([](AnimationInput& in) {
             // Running raises the limit: 60 degrees, enough when standing, keeps the run going,
             // and the next row's 100 degrees breaks it.
             in.turning = true, in.usesTurnAnims = true, in.running = true, in.headingError = 60.0f * kDegrees;
         }),
         "RUN_COMBAT"},
        {"running turn of 100 degrees", with([](AnimationInput& in) {
             in.turning = true, in.usesTurnAnims = true, in.running = true, in.headingError = 100.0f * kDegrees;
         }),
         "TURN_L"},
        {"idle override", with([&](AnimationInput& in) { in.idleOverride = idleOverride; }), "IDLE_GUARD"},
        {"small step ahead", with([](AnimationInput& in) { in.running = true, in.smallMove = true; }), "FORWARD"},
        {"small step behind",
         with([](AnimationInput& in) { in.running = true, in.smallMove = true, in.heading = Math::kPi; }), "BACKWARD"},
        {"small step at the goal",
         with([](AnimationInput& in) { in.running = true, in.smallMove = true, in.goalX = 0.01f; }), "IDLE_COMBAT"},
        {"running far", with([](AnimationInput& in) { in.running = true, in.runStopTime = 0.5f; }), "RUN_COMBAT"},
        {"running, stopping soon after running", with([&](AnimationInput& in) {
             // The stop animation needs the run to have been the last one sent. The next row has
             // the same goal at 20 units and the same stop time but no lastSent, and keeps
             // "RUN_COMBAT".
             in.running = true, in.runStopTime = 0.5f, in.goalX = 20.0f, in.lastSent = run;
         }),
         "RUN_COMBAT_STOP"},
        {"running, near but not yet running",
         with([](AnimationInput& in) { in.running = true, in.runStopTime = 0.5f, in.goalX = 20.0f; }), "RUN_COMBAT"},
        {"run override", with([](AnimationInput& in) { in.running = true, in.runOverride = String::Global("CHARGE"); }),
         "CHARGE"},
    };
    for (const Row& row : kRows)
        EXPECT_EQ(Text(ChooseFootAnimation(row.in)), row.expected) << row.name;
}

TEST(CombatAnimationNames, AirAndNavalChoicesAlongTheirPaths)
{
    // At speed 100 the 0.5 s start and stop times each cover 50 units, so the 20 units left in the
    // landing row fall inside the stop.
    AnimationInput air;
    air.speed = 100.0f;
    air.runStartTime = 0.5f;
    air.runStopTime = 0.5f;
    // The rows come in pairs that differ in one value. The take-offs differ in the third, 10
    // against 60, so height ends the start animation; the landings differ in the sixth, 0 against
    // 60, so the stop plays just for a path that ends on the ground.
    const struct
    {
        const char* name;
        FlightInput flight;
        const char* expected;
    } kFlights[] = {
        {"on the ground", {false, 0.0f, 0.0f, 64.0f, true, 0.0f, 0.0f}, "IDLE_COMBAT"},
        {"taking off low", {true, 0.2f, 10.0f, 64.0f, false, 64.0f, 500.0f}, "RUN_COMBAT_START"},
        {"taking off high", {true, 0.2f, 60.0f, 64.0f, false, 64.0f, 500.0f}, "RUN_COMBAT"},
        {"landing soon", {true, 2.0f, 0.0f, 64.0f, false, 0.0f, 20.0f}, "RUN_COMBAT_STOP"},
        {"ending its path aloft", {true, 2.0f, 0.0f, 64.0f, false, 60.0f, 20.0f}, "RUN_COMBAT"},
        {"path done", {true, 2.0f, 0.0f, 64.0f, true, 0.0f, 0.0f}, "RUN_COMBAT"},
    };
    for (const auto& row : kFlights)
        EXPECT_EQ(Text(ChooseAirAnimation(air, row.flight)), row.expected) << row.name;

    AnimationInput ship;
    ship.speed = 10.0f;
    ship.runStartTime = 1.0f;
    ship.runStopTime = 1.0f;
    // Set so that the stopped row can prove it is ignored: ships idle with "IDLE_COMBAT", where a
    // foot member would take the override.
    ship.idleOverride = String::Global("IDLE_GUARD");
    // Speed 10 with times of 1.0 s gives 10 units for each end of the path. Of 100 units, 5 sailed
    // lies in the start, 95 in the stop and 50 in neither.
    const struct
    {
        const char* name;
        SailingInput sailing;
        const char* expected;
    } kSailings[] = {
        {"at the end, still moving", {true, true, 0.0f, 0.0f}, "RUN_COMBAT"},
        {"at the end, stopped (no override)", {true, false, 0.0f, 0.0f}, "IDLE_COMBAT"},
        {"just set off", {false, true, 5.0f, 100.0f}, "RUN_COMBAT_START"},
        {"under way", {false, true, 50.0f, 100.0f}, "RUN_COMBAT"},
        {"nearly there", {false, true, 95.0f, 100.0f}, "RUN_COMBAT_STOP"},
    };
    for (const auto& row : kSailings)
        EXPECT_EQ(Text(ChooseNavalAnimation(ship, row.sailing)), row.expected) << row.name;
    // The same sailing input gave "RUN_COMBAT" above; with an attack set, the action wins over the
    // movement and the broadside picks the starboard list.
    ship.actionType = 1;
    ship.broadside = Broadside::kStarboard;
    EXPECT_EQ(Text(ChooseNavalAnimation(ship, {false, true, 50.0f, 100.0f})), "ATTACK_S");
}
} // namespace
