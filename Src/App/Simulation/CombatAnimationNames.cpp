/*
 * Picks the name of the animation a combat participant should play from plain input values. The
 * foot, air and naval choosers first ask one shared action chooser, and an empty name from it
 * means that movement decides instead. Attack and death names come from static lists that are
 * filled on first use, and an index past a list's end falls back to a broader list or a general
 * state name.
 */
#include "App/Simulation/CombatAnimationNames.h"

#include "App/Simulation/CombatNames.h"
#include "App/Simulation/SimulationMath.h"

#include <cmath>
#include <cstdio>

namespace CombatAnimationNames
{
namespace
{
// Each list: its first name and how many follow it as "<first>_1" to "<first>_<n>".
struct ListRow
{
    const char* first;
    uint32_t numbered;
};
// Rows are indexed by List value, so their order must match the enum. The assert below checks only
// the count. Each plain list is followed by its _P and _S lists, which SideListOf relies on.
constexpr ListRow kRows[] = {
    {"DEATH", 31}, {"ATTACK", 4}, {"ATTACK_P", 4}, {"ATTACK_S", 4}, {"HERO", 4},
    {"HERO_P", 4}, {"HERO_S", 4}, {"DEFEND", 4},   {"DEFEND_P", 4}, {"DEFEND_S", 4},
};
static_assert(sizeof kRows / sizeof kRows[0] == static_cast<size_t>(List::kCount));

constexpr float kDegrees = Math::kPi / 180.0f;

std::vector<String::Global>& Lists(List list)
{
    static std::vector<String::Global> lists[static_cast<size_t>(List::kCount)];
    return lists[static_cast<size_t>(list)];
}

const String::Global& Name(CombatNames::State state)
{
    return CombatNames::StateName(state);
}

String::Global IdleChoice(const AnimationInput& in)
{
    return in.idleOverride.IsEmpty() ? Name(CombatNames::State::kIdleCombat) : in.idleOverride;
}

// The class's lists: side lists first (when a side is given), then the plain one.
List PlainListOf(uint32_t attackClass)
{
    return attackClass == 1 ? List::kHero : attackClass == 2 ? List::kDefend : List::kAttack;
}

List SideListOf(List plain, Broadside side)
{
    // Port is one past the plain list and starboard two, so ATTACK leads to ATTACK_P or ATTACK_S.
    const auto base = static_cast<uint8_t>(plain);
    return static_cast<List>(base + (side == Broadside::kPort ? 1 : 2));
}

String::Global FromClass(List plain, uint32_t index, Broadside side)
{
    if (side != Broadside::kNone)
    {
        const String::Global sided = At(SideListOf(plain, side), index);
        if (!sided.IsEmpty())
            return sided;
    }
    return At(plain, index);
}
} // namespace

void BuildCombatAnimationLists()
{
    for (size_t l = 0; l < static_cast<size_t>(List::kCount); ++l)
    {
        std::vector<String::Global>& names = Lists(static_cast<List>(l));
        // A filled list is left alone, so a repeated call adds no duplicates and references handed
        // out by GetList stay valid.
        if (!names.empty())
            continue;
        names.emplace_back(kRows[l].first);
        for (uint32_t k = 1; k <= kRows[l].numbered; ++k)
        {
            char text[32];
            std::snprintf(text, sizeof text, "%s_%u", kRows[l].first, k);
            names.emplace_back(text);
        }
    }
}

const std::vector<String::Global>& GetList(List list)
{
    // This has to come before Lists, which indexes its array without a check.
    if (static_cast<size_t>(list) >= static_cast<size_t>(List::kCount))
    {
        static const std::vector<String::Global> none;
        return none;
    }
    if (Lists(list).empty())
        BuildCombatAnimationLists();
    return Lists(list);
}

String::Global At(List list, size_t index)
{
    const std::vector<String::Global>& names = GetList(list);
    // Index 0 is the bare name and k is "<first>_k", so DEATH takes 0 to 31 and index 32 gives an
    // empty name.
    return index < names.size() ? names[index] : String::Global();
}

Broadside BroadsideOf(float heading, float toTargetX, float toTargetY)
{
    const ZhqVector3 ahead = Math::DirectionFromAngle(heading);
    // The sign of the 2D cross product tells the side: ahead (1, 0) with the target at (0, 1)
    // gives 1, which is port. A target straight ahead or astern gives 0 and counts as starboard.
    return ahead.x * toTargetY - ahead.y * toTargetX > 0.0f ? Broadside::kPort : Broadside::kStarboard;
}

String::Global DeathName(uint32_t variant)
{
    const String::Global name = At(List::kDeath, variant);
    return name.IsEmpty() ? Name(CombatNames::State::kDeath) : name;
}

String::Global AttackName(uint32_t attackClass, uint32_t index, Broadside side)
{
    if (attackClass == 1 || attackClass == 2)
    {
        const String::Global name = FromClass(PlainListOf(attackClass), index, side);
        if (!name.IsEmpty())
            return name;
    }
    // Reached by the other classes, and by classes 1 and 2 when their own lists have no such
    // index. Index 7 is past every attack list, so it ends at the general attack state.
    const String::Global name = FromClass(List::kAttack, index, side);
    return name.IsEmpty() ? Name(CombatNames::State::kAttack) : name;
}

String::Global ChooseActionAnimation(const AnimationInput& in)
{
    // Death is tested first, so it wins even while the participant is waiting.
    if (in.dead)
        return DeathName(in.deathVariant);
    if (in.actionType == 0 || in.waiting)
        return String::Global();
    switch (in.actionType)
    {
    case 1:
    case 5:
        if (in.attackHasTarget)
            return AttackName(in.attackClass, in.attackIndex, in.broadside);
        break;
    case 4:
        return Name(CombatNames::State::kDodge);
    case 2:
        return Name(CombatNames::State::kReact);
    case 3:
        return Name(CombatNames::State::kReactRanged);
    case 7:
        if (!in.actionName.IsEmpty())
            return in.actionName;
        break;
    default:
        break;
    }
    // An attack without a target, an action 7 without a name and an unknown type end here. The
    // result is a real name, so the callers do not go on to movement.
    return Name(CombatNames::State::kIdleCombat);
}

String::Global ChooseFootAnimation(const AnimationInput& in)
{
    const String::Global action = ChooseActionAnimation(in);
    if (!action.IsEmpty())
        return action;
    // Heading error is in radians. An error of 0.1 (about 5.7 degrees) starts a turn when
    // standing, but a runner needs more than 90 degrees.
    const float turnLimit = (in.running ? 90.0f : 5.0f) * kDegrees;
    if (in.turning && in.usesTurnAnims && std::fabs(in.headingError) > turnLimit)
        return Name(in.headingError > 0.0f ? CombatNames::State::kTurnLeft : CombatNames::State::kTurnRight);
    if (!in.running)
        return IdleChoice(in);
    const float dx = in.goalX - in.positionX, dy = in.goalY - in.positionY;
    const float distance = std::sqrt(dx * dx + dy * dy);
    if (in.smallMove)
    {
        // The negated comparison also sends a NaN distance to idle.
        if (!(distance > std::sqrt(Math::kCombatEpsilon)))
            return IdleChoice(in);
        const ZhqVector3 ahead = Math::DirectionFromAngle(in.heading);
        // The dot product with the facing decides: a goal behind, or exactly to the side, plays
        // the backward step.
        return Name(ahead.x * dx + ahead.y * dy > 0.0f ? CombatNames::State::kForward : CombatNames::State::kBackward);
    }
    // The floor of 1 avoids dividing by zero: distance 3 at speed 0 counts as 3 seconds left.
    const float timeLeft = distance / std::fmax(in.speed, 1.0f);
    // The stop animation is itself in this set, so once begun it is kept on later calls instead of
    // flipping back to the run.
    const bool wasRunning = in.lastSent == Name(CombatNames::State::kRun) ||
                            in.lastSent == Name(CombatNames::State::kRunCombatStop) ||
                            in.lastSent == Name(CombatNames::State::kRunCombat);
    if (timeLeft < in.runStopTime && wasRunning)
        return Name(CombatNames::State::kRunCombatStop);
    return in.runOverride.IsEmpty() ? Name(CombatNames::State::kRunCombat) : in.runOverride;
}

String::Global ChooseAirAnimation(const AnimationInput& in, const FlightInput& flight)
{
    const String::Global action = ChooseActionAnimation(in);
    if (!action.IsEmpty())
        return action;
    if (!flight.flying)
        return IdleChoice(in);
    // Take-off and landing animations apply only below three quarters of the flight altitude, for
    // example below 15 when it is 20.
    const float lowFlight = 0.75f * flight.flightAltitude;
    if (flight.sinceTakeOff < in.runStartTime && flight.takeOffHeight < lowFlight)
        return Name(CombatNames::State::kRunCombatStart);
    if (!flight.pathDone && in.runStopTime > Math::kCombatEpsilon && flight.pathEndHeight < lowFlight &&
        flight.remainingLength / std::fmax(in.speed, 5.0f) < in.runStopTime)
        return Name(CombatNames::State::kRunCombatStop);
    return in.runOverride.IsEmpty() ? Name(CombatNames::State::kRunCombat) : in.runOverride;
}

String::Global ChooseNavalAnimation(const AnimationInput& in, const SailingInput& sailing)
{
    const String::Global action = ChooseActionAnimation(in);
    if (!action.IsEmpty())
        return action;
    const String::Global& idle = Name(CombatNames::State::kIdleCombat);
    const String::Global& run = Name(CombatNames::State::kRunCombat);
    // Checked before the timings, since with no length remaining the stop test below would
    // otherwise hold for any usable stop time.
    if (sailing.atPathEnd)
        return sailing.moving ? run : idle;
    const float speed = std::fmax(in.speed, 1.0f);
    // Stopping is tested before starting, so it wins on a short path. With length 10, speed 5,
    // stop time 1.5 and start time 1, a ship 3 along has 1.4 seconds left and plays the stop,
    // although only 0.6 seconds have passed.
    if (in.runStopTime > Math::kCombatEpsilon && (sailing.totalLength - sailing.travelled) / speed < in.runStopTime)
        return Name(CombatNames::State::kRunCombatStop);
    if (in.runStartTime > Math::kCombatEpsilon && sailing.travelled / speed < in.runStartTime)
        return Name(CombatNames::State::kRunCombatStart);
    return sailing.moving ? run : idle;
}
} // namespace CombatAnimationNames
