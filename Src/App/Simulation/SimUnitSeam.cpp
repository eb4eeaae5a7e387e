/*
 * Lets the unit visuals read and drive the simulation's units and paths. While a path starts,
 * SetPathBeingPlaced names it; SetUpPaths then sizes its member list, OnMemberPathStart fills one
 * member's points and TimePaths sets end headings and timing. Later calls no longer use that
 * shared placing: FindRecord, AdvanceMember and DropCombatRecords look the unit up by key and work
 * on its queued paths. Index 0 of a path's member list is the unit's own path, so the visuals'
 * member n is index n + 1 throughout.
 */
#include "App/Simulation/SimUnitSeam.h"

#include "App/Simulation/SimPath.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/UnitSerial.h"
#include "App/Simulation/UnitVisualHandlerBridge.h"
#include "Graphics/WorldView/Units/UnitMovementTypes.h"

#include <algorithm>
#include <cmath>
#include <vector>

namespace AppSimulation
{
namespace
{
struct Placing
{
    uint64_t unitKey = 0;
    // Kept because the seam's calls carry no worker index, while BuildMemberPath needs one.
    uint32_t worker = 0;
    SimPath* path = nullptr;
};

Placing& CurrentPlacing()
{
    // There is one placing for the whole process, so two paths cannot be laid out in an
    // interleaved way.
    static Placing placing;
    return placing;
}

// The path of the seam's call: the one being placed for that unit.
SimPath* PlacedPathOf(uint64_t unitKey)
{
    const Placing& placing = CurrentPlacing();
    // The key has to match as well: a call for another unit during a placing gets null and leaves
    // this path alone.
    return placing.path != nullptr && placing.unitKey == unitKey ? placing.path : nullptr;
}

void CopyPoints(Spline& to, const std::vector<ZhqVector3>& points)
{
    // Append adds to what is there, so the old points go first.
    to.Clear();
    to.Append(points.data(), points.size());
}
} // namespace

void SetPathBeingPlaced(uint64_t unitKey, uint32_t worker, SimPath* path)
{
    // Replaces all three values at once; a null path ends the placing, after which PlacedPathOf
    // answers null for every unit.
    CurrentPlacing() = {unitKey, worker, path};
}

bool SimUnitSeam::QueryMovementParameters(uint64_t unitId, const UnitMovementType* type,
                                          UnitMovementParameters& out) const
{
    // A given movement type is the whole answer, and the handlers are not asked.
    if (type != nullptr)
    {
        out.easeIn = type->easeIn;
        out.easeOut = type->easeOut;
        out.totalTime = type->totalTime;
        out.memberDelay = type->memberDelay;
        out.rowDelay = type->rowDelay;
        out.subdivisions = type->subdivisions;
        return true;
    }
    SimMemberMovement movement;
    // When no handler answers, movement holds the defaults, so out is still filled (0.1 ease-out,
    // 0.75 per plot) although the result is false.
    const bool answered = SimUnitSystem::GetMemberMovement(unitId, 0, movement);
    out.easeIn = movement.AccelTime;
    out.easeOut = movement.DecelTime;
    out.totalTime = movement.TimePerPlot;
    out.memberDelay = movement.MemberDelay;
    out.rowDelay = movement.RowDelay;
    out.subdivisions = movement.Subdivisions;
    return answered;
}

float SimUnitSeam::WrapAngle(float radians) const
{
    // The qualification is needed: a bare WrapAngle would find this method and call itself without
    // end.
    return AppSimulation::WrapAngle(radians);
}

uint32_t SimUnitSeam::NextSerial() const
{
    return static_cast<uint32_t>(UnitSerial::Next());
}

bool SimUnitSeam::FindRecord(uint64_t unitId, UnitSimulationRecord& out) const
{
    const SimUnit* unit = SimUnitSystem::FindUnit(unitId);
    if (unit == nullptr)
        return false;
    // Starts from a fresh record so that nothing from the caller's earlier use of out survives,
    // above all in the combat part, which is filled only under a condition.
    out = UnitSimulationRecord{};
    out.flags = unit->Moved ? UnitSimulationRecord::kDriven : 0u;
    out.hasPosition = true;
    out.x = unit->X;
    out.y = unit->Y;
    // Only a path with member paths is the visuals' to advance.
    if (const SimPath* path = unit->GetFirstPath(); path != nullptr && path->Members.size() > 1)
    {
        out.combat.present = true;
        out.combat.active = path->Active;
        out.combat.keepHeight = path->Is3D;
        out.combat.dropWhenDone = true;
        out.combat.keepVisible = true;
    }
    return true;
}

bool SimUnitSeam::HoldsAnyRecord() const
{
    // Units without paths keep the position the visuals already have; only moving ones change.
    const std::span<SimUnit> units = SimUnitSystem::Units();
    return std::any_of(units.begin(), units.end(),
                       [](const SimUnit& unit) { return unit.Moved || !unit.PathIds.empty(); });
}

bool SimUnitSeam::AdvanceMember(uint64_t unitId, uint32_t member, float dt, bool, UnitMemberStep& out) const
{
    const SimUnit* unit = SimUnitSystem::FindUnit(unitId);
    // A unit or path that is gone counts as done, with out untouched, so the visuals do not wait
    // for it.
    SimPath* path = unit != nullptr ? unit->GetFirstPath() : nullptr;
    if (path == nullptr)
        return true;
    const uint32_t index = member + 1;
    // The visuals' present values go in and the advanced ones come back in the same variables.
    ZhqVector3 position = {out.x, out.y, out.z};
    float heading = out.heading;
    float lean = out.roll;
    // Quick movement is the path's own reading of the same option.
    const bool done = path->Advance(index, dt, position, heading, lean);
    out.x = position.x;
    out.y = position.y;
    out.z = position.z;
    out.heading = heading;
    out.roll = lean;
    if (index < path->Members.size())
    {
        const SimMemberPath& own = path->Members[index];
        const float length = PolylineLength(own.Points);
        // A path without travel time counts as fully travelled. Otherwise 0.5 s of 2 s gives f =
        // 0.25, and a length of 8 gives progress 2.
        const float f = own.TravelTime > 0.0f ? std::clamp(own.Elapsed / own.TravelTime, 0.0f, 1.0f) : 1.0f;
        out.length = length;
        out.progress = done ? length : f * length;
        // An empty path has no first or last point to read, so the heights stay as the caller
        // passed them.
        if (own.Points.GetCount() != 0)
        {
            out.startHeight = own.Points.GetPoints()[0].z;
            out.endHeight = LastPoint(own.Points).z;
        }
    }
    return done;
}

void SimUnitSeam::DropCombatRecords(uint64_t unitId, bool finishedOnly) const
{
    SimUnit* unit = SimUnitSystem::FindUnit(unitId);
    if (unit == nullptr)
        return;
    // Pops the oldest path, the one AdvanceMember works on, without testing its state here; the
    // caller has to know that it has finished.
    if (finishedOnly)
        unit->PopFrontPath();
    else
        unit->ClearPaths();
}

void SimUnitSeam::SetUpPaths(UnitCombatRecord& record, uint32_t count) const
{
    UnitSimulationAccess::SetUpPaths(record, count);
    // This call carries no unit key, so the placed path is taken without the check in
    // PlacedPathOf. The count includes the unit's own entry: 4 means 3 members. A count of 0 is
    // kept out because the unsigned subtraction would wrap.
    if (SimPath* path = CurrentPlacing().path; path != nullptr && count != 0)
        path->SetMemberCount(count - 1);
}

void SimUnitSeam::OnMemberPathStart(uint64_t unitId, uint32_t member, const UnitCombatPath& path, ZhqVector3 start,
                                    float heading, uint32_t) const
{
    SimPath* placed = PlacedPathOf(unitId);
    if (placed == nullptr || member + 1 >= placed->Members.size())
        return;
    SimMemberPath& own = placed->Members[member + 1];
    // The points have to be in place before BuildMemberPath is handed this member path.
    CopyPoints(own.Points, path.points);
    SimUnitSystem::BuildMemberPath(CurrentPlacing().worker, unitId, static_cast<int32_t>(member), own, start, heading,
                                   placed->MoveKindHash);
}

void SimUnitSeam::TimePaths(uint64_t unitId, UnitCombatRecord& record, float totalTime, std::span<const int32_t> rows,
                            float startDelay) const
{
    SimPath* placed = PlacedPathOf(unitId);
    if (placed == nullptr)
        return;
    // Members whose path was not rebuilt keep the visuals' points; every member its end heading.
    const size_t count = std::min(record.paths.size(), placed->Members.size());
    // Starts at 1 to leave the unit's own path alone; count is the shorter of the two lists, so
    // neither is read past its end.
    for (size_t i = 1; i < count; ++i)
    {
        SimMemberPath& own = placed->Members[i];
        // A member with no distance left to go stays without points.
        if (own.Points.GetCount() == 0 && record.paths[i].progress < record.paths[i].length)
            CopyPoints(own.Points, record.paths[i].points);
        own.FinalHeading = record.paths[i].endHeading;
    }
    // Rows by member index: the unit's own path is row 0.
    std::vector<int32_t> byMember(placed->Members.size(), 0);
    // Surplus rows are dropped and missing ones stay 0: rows {2, 1} for a list of four become {0,
    // 2, 1, 0}.
    for (size_t j = 0; j < rows.size() && j + 1 < byMember.size(); ++j)
        byMember[j + 1] = rows[j];
    const float delay = std::isfinite(startDelay) ? startDelay : 0.0f;
    SimUnitSystem::NormalizeMemberPaths(*placed, std::isfinite(totalTime) ? totalTime : 0.0f, byMember, delay);
}

void SimUnitSeam::RegisterCallbacks(const UnitVisualCallbacks* table) const
{
    AttachUnitVisuals(table);
}

void SimUnitSeam::RemoveCallbacks(const UnitVisualCallbacks* table) const
{
    DetachUnitVisuals(table);
}

const SimUnitSeam& GetSimUnitSeam()
{
    static const SimUnitSeam seam;
    return seam;
}
} // namespace AppSimulation
