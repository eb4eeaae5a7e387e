/*
 * Plays unit movements from a queue of paths kept per unit. MoveAlong queues a path and asks the
 * registered callback tables to place the formation on it, TimePaths sets the timing of the newest
 * entry, AdvanceMember moves one member along the oldest, and DropCombatRecords removes entries. A
 * unit's combats and timings are parallel lists: entry i of one belongs to entry i of the other,
 * so they must grow and shrink together.
 */
#include "App/Simulation/UnitSimulationStandIn.h"

#include "App/Simulation/UnitVisualHandlerBridge.h"
#include "Graphics/WorldView/Units/UnitMovementTypes.h"
#include "Graphics/WorldView/Units/UnitVisualCallbacks.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr float kMaxBank = 0.7853982f; // 45 degrees
constexpr float kQuickFactor = 10.0f;

float PolylineLength(const std::vector<ZhqVector3>& points)
{
    // Length is measured in x and y only, as in PointAt, so distances along a path mean the same
    // in both; height is merely interpolated.
    float length = 0.0f;
    for (size_t i = 1; i < points.size(); ++i)
        length += std::hypot(points[i].x - points[i - 1].x, points[i].y - points[i - 1].y);
    return std::isfinite(length) ? length : 0.0f;
}

// The eased fraction of the way at time fraction t: speeding up over easeIn, slowing down
// over easeOut, even between.
float Eased(float t, float easeIn, float easeOut)
{
    t = std::clamp(t, 0.0f, 1.0f);
    float a = std::clamp(easeIn, 0.0f, 1.0f);
    float b = std::clamp(easeOut, 0.0f, 1.0f);
    // Ramps that overlap are scaled to fill the whole time: 0.9 and 0.6 become 0.6 and 0.4. b is
    // computed from the new a.
    if (a + b > 1.0f)
        a = a / (a + b), b = 1.0f - a;
    // Speed rises to peak, holds, then falls, and the area under it must be 1. With a and b both
    // 0.25, peak is 1 / 0.75 = 1.333, giving 0.167 at t = 0.25, 0.5 at t = 0.5 and 0.833 at t =
    // 0.75.
    const float peak = 1.0f / std::max(1.0f - 0.5f * a - 0.5f * b, 0.5f);
    // t is at least 0 here, so this branch implies a > 0 and the division is defined.
    if (t < a)
        return peak * t * t / (2.0f * a);
    if (t <= 1.0f - b || b <= 0.0f)
        return std::min(1.0f, peak * (0.5f * a + (t - a)));
    const float left = 1.0f - t;
    return 1.0f - peak * left * left / (2.0f * b);
}

// The point at distance s along the polyline, and the heading of its segment.
ZhqVector3 PointAt(const std::vector<ZhqVector3>& points, float s, float& heading)
{
    // Needs at least one point. A single point or a zero-length segment leaves heading as the
    // caller set it.
    if (points.size() == 1)
        return points.front();
    for (size_t i = 1; i < points.size(); ++i)
    {
        const ZhqVector3& a = points[i - 1];
        const ZhqVector3& b = points[i];
        const float segment = std::hypot(b.x - a.x, b.y - a.y);
        if (segment > 0.0f)
            heading = std::atan2(b.y - a.y, b.x - a.x);
        // The last segment takes whatever distance is left. For (0,0), (3,4), (3,10) and s = 7,
        // the first segment uses up 5, and the remaining 2 of 6 give (3,6).
        if (s <= segment || i + 1 == points.size())
        {
            const float f = segment > 0.0f ? std::clamp(s / segment, 0.0f, 1.0f) : 1.0f;
            return {a.x + (b.x - a.x) * f, a.y + (b.y - a.y) * f, a.z + (b.z - a.z) * f};
        }
        s -= segment;
    }
    return points.back();
}
} // namespace

namespace AppSimulation
{
bool UnitSimulationStandIn::QueryMovementParameters(uint64_t unitId, const UnitMovementType* type,
                                                    UnitMovementParameters& out) const
{
    // Declared outside the if because type may point at it until the end of the method.
    UnitMovementType asked;
    if (type == nullptr && MovementOf(unitId, asked))
        type = &asked;
    if (type == nullptr)
        return false;
    out.easeIn = type->easeIn;
    out.easeOut = type->easeOut;
    out.totalTime = type->totalTime;
    out.memberDelay = type->memberDelay;
    out.rowDelay = type->rowDelay;
    out.subdivisions = type->subdivisions;
    return true;
}

uint32_t UnitSimulationStandIn::NextSerial() const
{
    return ++m_Serial;
}

bool UnitSimulationStandIn::MovementOf(uint64_t unitId, UnitMovementType& out) const
{
    // Tables are asked in the order they were registered, and the first that answers wins.
    for (const UnitVisualCallbacks* table : m_Tables)
    {
        const auto query = table->Get<UnitVisualCallbacks::MovementParameters>(0);
        if (query != nullptr && query(table->Context(0), unitId, 0, out))
            return true;
    }
    return false;
}

bool UnitSimulationStandIn::FindRecord(uint64_t unitId, UnitSimulationRecord& out) const
{
    const auto found = m_Units.find(unitId);
    if (found == m_Units.end())
        return false;
    out = found->second.record;
    const bool combat = !found->second.combats.empty();
    out.combat.present = combat;
    out.combat.active = combat;
    out.combat.dropWhenDone = combat;
    out.combat.keepVisible = combat;
    return true;
}

bool UnitSimulationStandIn::AdvanceMember(uint64_t unitId, uint32_t member, float dt, bool quick,
                                          UnitMemberStep& out) const
{
    const auto found = m_Units.find(unitId);
    // True means there is nothing left to play, so a unit or member without a path counts as
    // finished.
    if (found == m_Units.end() || found->second.combats.empty())
        return true;
    UnitCombatRecord& record = found->second.combats.front();
    Timing& timing = found->second.timings.front();
    // Path 0 is the unit's own, put there by MoveAlong; member 0 therefore uses path 1.
    const size_t index = static_cast<size_t>(member) + 1;
    if (index >= record.paths.size() || record.paths[index].points.empty())
        return true;
    UnitCombatPath& path = record.paths[index];
    const float step = (std::isfinite(dt) ? std::max(dt, 0.0f) : 0.0f) * (quick ? kQuickFactor : 1.0f);
    // Keeps times already counted and adds zeros for paths that TimePaths has not sized.
    timing.elapsed.resize(record.paths.size(), 0.0f);
    timing.delays.resize(record.paths.size(), 0.0f);
    timing.elapsed[index] += step;
    const float moving = std::max(timing.elapsed[index] - timing.delays[index], 0.0f);
    const float t = moving / std::max(timing.totalTime, 0.01f);
    const float length = PolylineLength(path.points);
    path.length = length;
    path.progress = length * Eased(t, timing.easeIn, timing.easeOut);
    // out.heading is also an input: it must still hold the heading of the previous step.
    const float before = out.heading;
    float heading = before;
    const ZhqVector3 at = PointAt(path.points, path.progress, heading);
    if (t >= 1.0f)
        heading = path.endHeading;
    out.x = at.x;
    out.y = at.y;
    out.z = at.z;
    // Takes the short way round: from 3.0 to -3.0 the difference of -6.0 becomes a turn of about
    // 0.28.
    const float turn = std::remainder(heading - before, 6.2831853f);
    const float rate = step > 0.0f ? turn / step : 0.0f;
    const float bank = kMaxBank * timing.roll;
    // Rolls against the sign of the turn, within 45 degrees times the roll factor. With roll 0.5
    // and a rate of 1, -0.5 is limited to -0.393. fabs keeps the bounds in order for a negative
    // factor.
    out.roll = std::clamp(-(rate * timing.roll), -std::fabs(bank), std::fabs(bank));
    out.heading = heading;
    out.length = length;
    out.progress = t >= 1.0f ? length : path.progress;
    out.startHeight = path.points.front().z;
    out.endHeight = path.points.back().z;
    if (t >= 1.0f)
        path.progress = length;
    return t >= 1.0f;
}

void UnitSimulationStandIn::DropCombatRecords(uint64_t unitId, bool finishedOnly) const
{
    const auto found = m_Units.find(unitId);
    if (found == m_Units.end() || found->second.combats.empty())
        return;
    Unit& unit = found->second;
    if (!finishedOnly)
    {
        unit.combats.clear();
        unit.timings.clear();
    }
    else
    {
        // AdvanceMember plays the front entry, so that is the one to remove; the next one then
        // starts.
        unit.combats.erase(unit.combats.begin());
        unit.timings.erase(unit.timings.begin());
    }
    // This also discards the unit's stored position, so FindRecord returns false afterwards.
    if (unit.combats.empty())
        m_Units.erase(found);
}

void UnitSimulationStandIn::TimePaths(uint64_t unitId, UnitCombatRecord& record, float totalTime,
                                      std::span<const int32_t> rows, float startDelay) const
{
    const auto found = m_Units.find(unitId);
    if (found == m_Units.end() || found->second.timings.empty())
        return;
    // The newest timing is used, so record must be the entry queued last.
    Timing& timing = found->second.timings.back();
    UnitMovementType movement;
    if (MovementOf(unitId, movement))
    {
        timing.easeIn = movement.easeIn;
        timing.easeOut = movement.easeOut;
        timing.roll = movement.roll;
        timing.totalTime = movement.totalTime;
    }
    // A usable time from the caller overrides the movement type's.
    if (std::isfinite(totalTime) && totalTime > 0.0f)
        timing.totalTime = totalTime;
    timing.startDelay = std::isfinite(startDelay) ? std::max(startDelay, 0.0f) : 0.0f;
    timing.elapsed.assign(record.paths.size(), 0.0f);
    timing.delays.assign(record.paths.size(), timing.startDelay);
    // rows[j] is the row of member j, hence path j + 1. With start delay 0.5, row delay 0.3 and
    // rows 0, 1, 2, the members wait 0.5, 0.8 and 1.1.
    for (size_t j = 0; j < rows.size() && j + 1 < timing.delays.size(); ++j)
        timing.delays[j + 1] += static_cast<float>(std::max(rows[j], 0)) * movement.rowDelay;
}

void UnitSimulationStandIn::RegisterCallbacks(const UnitVisualCallbacks* table) const
{
    if (table != nullptr && std::find(m_Tables.begin(), m_Tables.end(), table) == m_Tables.end())
        m_Tables.push_back(table);
    AttachUnitVisuals(table);
}

void UnitSimulationStandIn::RemoveCallbacks(const UnitVisualCallbacks* table) const
{
    // The list holds bare pointers, so a table has to be removed here before it is destroyed.
    m_Tables.erase(std::remove(m_Tables.begin(), m_Tables.end(), table), m_Tables.end());
    DetachUnitVisuals(table);
}

bool UnitSimulationStandIn::MoveAlong(uint32_t worker, uint64_t unitId, std::vector<ZhqVector3> points) const
{
    // Points that are not numbers make no path: the members stay where they are.
    points.erase(std::remove_if(points.begin(), points.end(),
                                [](const ZhqVector3& p) {
                                    return !std::isfinite(p.x) || !std::isfinite(p.y) || !std::isfinite(p.z);
                                }),
                 points.end());
    if (points.empty())
        return false;
    Unit& unit = m_Units[unitId];
    UnitCombatRecord record;
    UnitCombatPath own;
    own.points = std::move(points);
    own.length = PolylineLength(own.points);
    record.paths.push_back(own);
    // Queued before the callbacks run so that TimePaths can find the new timing at the back.
    unit.combats.push_back(std::move(record));
    unit.timings.emplace_back();
    // Refers into the combats vector, which must not grow while the callbacks run.
    UnitCombatRecord& placed = unit.combats.back();
    bool answered = false;
    for (const UnitVisualCallbacks* table : m_Tables)
    {
        const auto place = table->Get<UnitVisualCallbacks::PlaceCombatFormation>(1);
        if (place != nullptr && place(table->Context(1), worker, unitId, placed))
        {
            answered = true;
            break;
        }
    }
    // With no formation placed, the new entry is taken back and earlier movements of the unit stay
    // queued.
    if (!answered)
    {
        unit.combats.pop_back();
        unit.timings.pop_back();
        if (unit.combats.empty())
            m_Units.erase(unitId);
        return false;
    }
    // The unit stands at the end of its path from now on.
    unit.record.hasPosition = true;
    unit.record.x = placed.paths.front().points.back().x;
    unit.record.y = placed.paths.front().points.back().y;
    return true;
}

void UnitSimulationStandIn::Clear() const
{
    // Registered tables stay, so units can be moved again without registering anew.
    m_Units.clear();
}

const UnitSimulationStandIn& GetUnitSimulationStandIn()
{
    static const UnitSimulationStandIn standIn;
    return standIn;
}
} // namespace AppSimulation
