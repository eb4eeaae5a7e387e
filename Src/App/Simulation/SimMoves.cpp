// Move requests and the per-tick step of the unit simulation's paths.
#include "App/Simulation/SimPath.h"

#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/SimulationHost.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cmath>

namespace AppSimulation
{
namespace
{
bool Finite(const ZhqVector3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}
} // namespace

namespace SimUnitSystem
{
namespace
{
// The owner is the low 16 bits of the key, read as signed, so 0xFFFF becomes -1.
int16_t OwnerOf(uint64_t unitKey)
{
    return static_cast<int16_t>(static_cast<uint16_t>(unitKey & 0xFFFFu));
}

// Puts the unit at the point and tells the listeners it arrived.
void Place(SimUnit& unit, const ZhqVector3& point)
{
    // A point that is not a number places nothing and reaches no event.
    if (!Finite(point))
        return;
    unit.X = point.x;
    unit.Y = point.y;
    unit.Z = point.z;
    PostPositionChanged(unit.UnitKey, point, false, true);
}

// The layout's wrap, then on a path near the seam a negative x moves up by a world width.
ZhqVector3 WrapForPath(const ZhqVector3& point, bool nearSeam, float worldWidth)
{
    ZhqVector3 wrapped;
    WrapPosition(wrapped, point);
    // In a world 1000 wide, x = -30 becomes 970, next to points at the far edge instead of a whole
    // world away.
    if (nearSeam && wrapped.x < 0.0f)
        wrapped.x += worldWidth;
    return wrapped;
}
} // namespace

// Queues a move but does not start it; StartPath does. The points extend the unit's newest path
// while that is still waiting, and open a new path when there is none or it is already running.
// Only a unit without paths can be placed directly, by passing animate as false.
void MoveTo(uint32_t worker, uint64_t unitKey, uint32_t count, const ZhqVector3* points, bool animate, bool moveFlag)
{
    SimUnit* unit = FindUnit(unitKey);
    if (unit == nullptr || count == 0 || points == nullptr)
        return;
    const ZhqVector3 last = points[count - 1];
    ZhqVector3 start = {unit->X, unit->Y, unit->Z};
    bool fresh = false;
    uint32_t id = 0;
    if (unit->PathIds.empty())
    {
        if (!animate)
        {
            Place(*unit, last);
            return;
        }
        id = SimPathPool::Allocate(0);
        unit->PushPath(id);
        fresh = true;
    }
    else
    {
        id = unit->PathIds.back();
        const SimPath* newest = SimPathPool::Get(id);
        if (newest == nullptr)
        {
            // The path was freed under the unit: it goes straight to where it was sent.
            unit->PathIds.pop_back();
            Place(*unit, last);
            return;
        }
        // A queued move continues from where the previous path ends, not from where the unit
        // stands now.
        if (!newest->Members.empty() && newest->Members.front().Points.GetCount() != 0)
            start = LastPoint(newest->Members.front().Points);
        // StartPath has already resampled and timed an active path, so points added to it now
        // would not be covered by its travel time.
        if (newest->Active)
        {
            id = SimPathPool::Allocate(0);
            unit->PushPath(id);
            fresh = true;
        }
    }
    SimPath& path = *SimPathPool::Get(id);
    path.MoveFlag = moveFlag;
    const SimulationHost& host = GetSimulationHost();
    // The path counts as visible when its destination is, or when the unit belongs to the local
    // player.
    path.Visible = IsPositionVisible(worker, last) || OwnerOf(unitKey) == host.GetLocalPlayerId();

    MapGridLayout layout;
    GetMapLayout(layout);
    const float width = layout.WorldWidth();
    bool nearSeam = false;
    if (layout.WrapMode == 1 && width > 0.0f && std::isfinite(width))
    {
        const Spline& own = path.Members.front().Points;
        const float firstX = own.GetCount() != 0 ? own.GetPoints()[0].x : start.x;
        // Decided once from the path's first point and then used for all of its points, so that
        // one path does not mix shifted and unshifted coordinates. In a world 1000 wide, a first x
        // beyond 250 on either side counts as near the seam.
        nearSeam = std::fabs(firstX) > width * 0.25f;
        start = WrapForPath(start, nearSeam, width);
    }
    auto wrapped = [&](const ZhqVector3& p) {
        return layout.WrapMode == 1 && width > 0.0f && std::isfinite(width) ? WrapForPath(p, nearSeam, width) : p;
    };

    uint32_t first = 0;
    // A first point within 1 of the start would only add a tiny segment. If it was the sole point,
    // a fresh path is left with just its start, and StartPath drops it.
    if ((wrapped(points[0]) - start).Length() < 1.0f)
        first = 1;
    Spline& own = path.Members.front().Points;
    if (fresh)
    {
        // A fresh path needs the start as its first point; a waiting one already ends there.
        own.AddPoint(start.x, start.y, start.z);
        if (first < count)
        {
            const ZhqVector3 to = wrapped(points[first]) - start;
            // The dot product with the heading is negative when the first leg leads behind the
            // unit. Only then are formation offsets requested, with no output taken.
            if (to.x * std::cos(unit->Heading) + to.y * std::sin(unit->Heading) < 0.0f)
                GetFormationOffsets(worker, unitKey, 1, 1, nullptr);
        }
    }
    bool dropped = false;
    for (uint32_t i = first; i < count; ++i)
    {
        if (own.GetCount() >= kSimMaxPendingPoints)
        {
            // The points already added stay, so the unit goes as far as they reach; the loss is
            // logged once after the loop.
            dropped = true;
            break;
        }
        const ZhqVector3 p = wrapped(points[i]);
        own.AddPoint(p.x, p.y, p.z);
    }
    if (dropped)
        Platform::LogLinePrintf(u"UnitSimulation.log",
                                " Unit %d-%d: a path holds at most %u points; the rest of the move is dropped.\r\n",
                                static_cast<int32_t>(OwnerOf(unitKey)),
                                static_cast<int32_t>(static_cast<uint32_t>(unitKey >> 32)), kSimMaxPendingPoints);
}

void MoveToPlot(uint32_t worker, uint64_t unitKey, uint64_t plotKey, bool animate, bool moveFlag)
{
    const ZhqVector3 point = PlotToWorld(plotKey);
    MoveTo(worker, unitKey, 1, &point, animate, moveFlag);
}

// Turns the newest waiting path into a running one: resamples it, sets its times and then notifies
// the listeners. Does nothing if that path already runs, so its progress is never reset by a
// second call.
void StartPath(uint32_t worker, uint64_t unitKey, float startElapsed, bool is3D, int32_t heldRecordId,
               uint32_t moveKindHash)
{
    SimUnit* unit = FindUnit(unitKey);
    if (unit == nullptr || unit->PathIds.empty())
        return;
    SimMemberMovement movement;
    GetMemberMovement(unitKey, 0, movement);
    const uint32_t id = unit->PathIds.back();
    SimPath* path = SimPathPool::Get(id);
    if (path != nullptr && path->Active)
        return;
    // A path needs two points to have a segment. The check also keeps n - 1 from being zero in the
    // division below.
    if (path == nullptr || path->Members.empty() || path->Members.front().Points.GetCount() < 2)
    {
        unit->PopBackPath();
        return;
    }
    SimMemberPath& own = path->Members.front();
    const uint32_t n = own.Points.GetCount();
    // Each segment cut into e equal pieces; a handler's subdivision count is bounded so that
    // the resampled path stays a few thousand points at most.
    const int64_t wanted = static_cast<int64_t>(movement.Subdivisions) + 1;
    // Three points with 4 subdivisions give e = 5 and (3 - 1) * 5 + 1 = 11 points. The sum is made
    // in 64 bits so that adding 1 cannot overflow.
    const uint32_t e = static_cast<uint32_t>(std::clamp<int64_t>(wanted, 1, 4 * kSimMaxPendingPoints / (n - 1)));
    const uint32_t resampled = (n - 1) * e + 1;
    path->ReservePoints(resampled);
    if (e > 1)
    {
        // A copy is needed because the original is cleared and refilled while its old points are
        // still being read.
        Spline old = own.Points;
        const ZhqVector3* p = old.GetPoints();
        own.Points.Clear();
        own.Points.AddPoint(p[0].x, p[0].y, p[0].z);
        for (uint32_t j = 0; j < (n - 1) * e; ++j)
        {
            // With e = 5, j = 7 falls in segment 1 at 3/5 of its length. The last piece of each
            // segment has f = 1, so the original corners are kept.
            const uint32_t segment = j / e;
            const float f = static_cast<float>((j % e) + 1) / static_cast<float>(e);
            const ZhqVector3 at = p[segment] + (p[segment + 1] - p[segment]) * f;
            own.Points.AddPoint(at.x, at.y, at.z);
        }
    }
    own.Elapsed = startElapsed;
    // Counts the original segments, not the resampled ones: three points at 0.5 per plot take 1.0
    // however finely they are cut.
    own.TravelTime = std::max(static_cast<float>(n - 1) * movement.TimePerPlot, 0.0f);
    path->MemberDelay = movement.MemberDelay;
    path->RowDelay = movement.RowDelay;
    // Caps acceleration and deceleration at half the travel time plus 1: a travel time of 1.0
    // allows at most 1.5. The floor of 0.01 below keeps both positive.
    const float h = own.TravelTime * 0.5f + 1.0f;
    path->AccelTime = std::max(std::min(movement.AccelTime, h), 0.01f);
    path->DecelTime = std::max(std::min(h, movement.DecelTime), 0.01f);
    path->TurnRate = movement.TurnRate;
    path->Is3D = is3D;
    path->HoldRecord(heldRecordId);
    path->MoveKindHash = moveKindHash;
    // Set once all the fields are filled in and before the notification, so listeners see a
    // complete, running path.
    path->Active = true;
    NotifyPathStarted(worker, unitKey, path);
}

// Advances the front path of every unit by one step, writes the result back to the unit and
// reports the movement.
void Update(float step)
{
    // A negative or non-finite step counts as no time passing, so paths neither run backwards nor
    // take in a NaN.
    if (!std::isfinite(step) || step < 0.0f)
        step = 0.0f;
    for (SimUnit& unit : Units())
    {
        // Cleared for every unit first, so those without a running path read as not moved in this
        // tick.
        unit.Moved = false;
        SimPath* path = unit.GetFirstPath();
        if (path == nullptr || !path->Active)
            continue;
        ZhqVector3 position = {unit.X, unit.Y, unit.Z};
        float heading = unit.Heading;
        float lean = 0.0f;
        const bool done = path->Advance(0, step, position, heading, lean);
        unit.X = position.x;
        unit.Y = position.y;
        unit.Z = position.z;
        unit.Heading = heading;
        unit.Moved = true;
        // Kept in a local because the path may be popped below. It also ends the reports: a path
        // with several members stays at the front after completion, and only its first completed
        // step posts an event.
        const bool wasComplete = path->Complete;
        path->Complete = done;
        if (done && path->Members.size() == 1)
            unit.PopFrontPath();
        if (!wasComplete && Finite(position))
            PostPositionChanged(unit.UnitKey, position, true, done);
    }
}
} // namespace SimUnitSystem
} // namespace AppSimulation
