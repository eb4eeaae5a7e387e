// The member paths the unit visuals build when a path starts: turn-limited curves with an
// optional flight profile, timed by length and staggered by member and row.
#include "App/Simulation/SimPath.h"

#include "App/Simulation/CombatPath.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/UnitCombatArt.h"

#include <algorithm>
#include <cmath>

namespace AppSimulation::SimUnitSystem
{
namespace
{
constexpr float kMargin = 0.005f;
constexpr float kDegrees = 3.14159265358979f / 180.0f;
constexpr float kDefaultTurnRadius = 6.0f;
constexpr float kSampleSpacing = 3.0f;
// Up to a length of 144 the samples lie about 3 apart; longer curves are sampled more coarsely
// instead of getting more points.
constexpr uint32_t kMaxMemberSamples = 48;
constexpr float kClimbLimit = 5.0f;

// The member's combat art gives its turning radius: from its speed and turn rate when it is
// naval (or asks so with a negative radius), else its vehicle radius; 6 otherwise.
float TurnRadiusOf(const SimMemberState& state)
{
    const UnitCombatArt& art = UnitCombatArt::Get();
    const uint32_t* combat = art.FindMemberTypeCombat(state.MemberTypeHash);
    const MemberCombatDef* member = combat != nullptr ? art.FindMemberCombat(*combat) : nullptr;
    if (member == nullptr)
        return kDefaultTurnRadius;
    if (member->IsNaval || member->VehicleTurnRadius < -kMargin)
    {
        // Radius is speed over angular rate in radians: speed 60 at 90 degrees per second gives
        // about 38.2. A rate near zero would make it huge, so the default applies.
        const float rate = static_cast<float>(member->TurnRate) * kDegrees;
        return rate > kMargin ? member->Speed / rate : kDefaultTurnRadius;
    }
    return member->VehicleTurnRadius > kMargin ? member->VehicleTurnRadius : kDefaultTurnRadius;
}
} // namespace

// Replaces the member's polyline with samples of a curve it can turn along. Every early return
// comes before the points are cleared, so a member that fails a check keeps the path it had.
void BuildMemberPath(uint32_t worker, uint64_t unitKey, int32_t member, SimMemberPath& path, const ZhqVector3& start,
                     float startHeading, uint32_t moveKindHash)
{
    const SimUnit* unit = FindUnit(unitKey);
    // The test for a negative member has to precede the cast, which would turn it into a large
    // index.
    if (unit == nullptr || !unit->Visible || member < 0 ||
        static_cast<uint32_t>(member) >= GetMemberCount(worker, unitKey))
        return;
    SimMemberState state;
    if (!GetMemberState(worker, unitKey, member, state) || state.DamageState > 99)
        return;
    unit = FindUnit(unitKey); // the handlers may not move units, but the record is read again
    if (unit == nullptr)
        return;
    SimMemberMovement movement;
    GetMemberMovement(unitKey, 0, movement);
    const float above = state.Z - unit->Z;
    const float flight = movement.FlightHeight;
    const bool keepHeight = flight > kMargin && moveKindHash == kSimMoveKindNoDescent;
    const float radius = TurnRadiusOf(state);
    if (path.Points.GetCount() < 2 || !(radius > kMargin) || !std::isfinite(startHeading))
        return;

    CombatPath curve;
    curve.BuildFromPolyline({path.Points.GetPoints(), path.Points.GetCount()}, start,
                            {std::cos(startHeading), std::sin(startHeading), 0.0f}, radius);
    const float length = curve.Length();
    if (!std::isfinite(length))
        return;
    // A length of 30 gives 10 samples and 300 is capped at 48. Below 3 there are none, and the
    // path is just its end point.
    const uint32_t samples =
        static_cast<uint32_t>(std::min(static_cast<float>(kMaxMemberSamples), std::floor(length / kSampleSpacing)));
    // Has to be read before Clear empties the same spline.
    const ZhqVector3 last = LastPoint(path.Points);
    path.Points.Clear();
    const float weight = movement.UseClimbProfile ? 2.5f : 1.0f;
    // A hop no longer than half the flight height stays flat unless the climb profile is used: at
    // height 40, a length of 20 gets no lift and 25 does.
    const bool lift = flight > kMargin && !(flight * 0.5f >= length && !movement.UseClimbProfile);
    for (uint32_t j = 0; j < samples; ++j)
    {
        // Dividing by samples + 1 keeps the samples short of the end, where the exact last point
        // is added, and avoids a division by zero.
        const float along = static_cast<float>(j) * length / static_cast<float>(samples + 1);
        ZhqVector3 at = curve.PositionAt(along);
        if (lift)
        {
            const float climb = above <= kClimbLimit ? std::clamp(weight * along / flight, 0.0f, 1.0f) : 0.0f;
            const float descent = keepHeight ? 0.0f : std::clamp((length - along) * weight * 0.5f / flight, 0.0f, 1.0f);
            // The smaller share wins, so the path rises, levels off and sinks. At flight height
            // 40, weight 1 and length 100, a point 10 along has climb 0.25 and full descent share,
            // and is raised by 10.
            at.z += std::min(climb, descent) * flight;
        }
        path.Points.AddPoint(at.x, at.y, at.z);
    }
    // The end point is stored unchanged and without lift, so the member finishes exactly where it
    // was sent.
    path.Points.AddPoint(last.x, last.y, last.z);
}

// Sets each member's travel time from its path length and shifts its elapsed time by its place in
// the order. It subtracts from Elapsed, so a second call would add the delay again.
void NormalizeMemberPaths(SimPath& path, float timePerPlot, std::span<const int32_t> rows, float extraDelay)
{
    uint32_t k = 0;
    for (size_t i = 0; i < path.Members.size(); ++i)
    {
        SimMemberPath& member = path.Members[i];
        if (member.Points.GetCount() == 0)
            continue;
        // The time is per 64 units of length: 128 units at 0.5 take 1.0.
        member.TravelTime = PolylineLength(member.Points) * timePerPlot / 64.0f;
        const int32_t row = i < rows.size() ? rows[i] : 0;
        // The first two members with points get no member delay, the third gets one and the fourth
        // two. The test for k > 0 prevents the unsigned subtraction from wrapping. Members without
        // points take no place in this count.
        member.Elapsed -= static_cast<float>(k > 0 ? k - 1 : 0) * path.MemberDelay +
                          static_cast<float>(row) * path.RowDelay + extraDelay;
        ++k;
    }
}
} // namespace AppSimulation::SimUnitSystem
