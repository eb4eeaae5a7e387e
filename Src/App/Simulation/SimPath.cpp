#include "App/Simulation/SimPath.h"

#include "App/Simulation/CombatPath.h"
#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/UnitCombatArt.h"
#include "App/Simulation/SimulationHost.h"
#include "Platform/Log.h"

#include <algorithm>
#include <cmath>

namespace AppSimulation
{
namespace
{
constexpr float kQuickFactor = 10.0f;
constexpr float kMargin = 0.005f;
constexpr float kLeanDegrees = 45.0f;
constexpr float kDegrees = 3.14159265358979f / 180.0f;
constexpr uint32_t kInlineMembers = 17;
// Ids: the slot in the low bits, its generation above.
constexpr uint32_t kSlotBits = 20;
constexpr uint32_t kSlotMask = (1u << kSlotBits) - 1u;

struct PoolSlot
{
    SimPath path;
    uint32_t generation = 1;
};

std::vector<PoolSlot>& Pool()
{
    static std::vector<PoolSlot> pool;
    return pool;
}

bool Finite(const ZhqVector3& p)
{
    return std::isfinite(p.x) && std::isfinite(p.y) && std::isfinite(p.z);
}

uint32_t MakeId(uint32_t slot, uint32_t generation)
{
    return slot | (generation << kSlotBits);
}
} // namespace

// ---- the path ----

void SimPath::SetMemberCount(uint32_t n)
{
    if (Members.capacity() < kInlineMembers)
        Members.reserve(kInlineMembers);
    Members.resize(static_cast<size_t>(n) + 1);
}

void SimPath::ReservePoints(uint32_t n)
{
    for (SimMemberPath& member : Members)
        member.Points.Reserve(n);
}

void SimPath::Reset()
{
    // Destroying the members frees their point storage; the member list keeps its room.
    Members.clear();
    Active = InUse = Complete = MoveFlag = Visible = false;
    HoldRecord(0);
}

void SimPath::HoldRecord(int32_t id)
{
    // The game-core record table keeps no holder counts of its own yet: the path keeps the id
    // for whoever reads the record while the path plays.
    HeldRecordId = id;
}

float SimPath::SpeedFactor(float d, float l, float a, float decel)
{
    if (d > 0.0f && d < a)
    {
        const float k = (a - d) / a;
        return 1.0f - 0.4f * k * k;
    }
    if (d > l - decel)
    {
        const float k = std::min((d - (l - decel)) / decel, 1.0f);
        return 1.0f - 0.7f * k * k;
    }
    return 1.0f;
}

float SimPath::ClampLean(float turn, float step, float turnRate, float t)
{
    const float fade = std::clamp((1.0f - t) / 0.1f, 0.0f, 1.0f);
    const float limit = std::fabs(kLeanDegrees * turnRate) * kDegrees;
    return std::clamp(-(fade * turn / std::max(step, 0.01f)) * turnRate, -limit, limit);
}

bool SimPath::Advance(uint32_t member, float step, ZhqVector3& position, float& heading, float& lean)
{
    if (!std::isfinite(step))
        step = 0.0f;
    if (GetSimulationHost().IsQuickMovement())
        step *= kQuickFactor;
    if (member >= Members.size())
    {
        Active = Complete = true;
        return true;
    }
    SimMemberPath& path = Members[member];
    const float travel = path.TravelTime;
    bool done = true;
    float t = 1.0f;
    if (travel > 0.0f)
    {
        if (!Visible && path.Elapsed < travel)
            path.Elapsed = travel;
        path.Elapsed += SpeedFactor(path.Elapsed, travel, AccelTime, DecelTime) * step;
        const float f = std::max(path.Elapsed / travel, 0.0f);
        done = f >= 1.0f;
        t = std::min(f, 1.0f);
    }
    if (path.Points.GetCount() != 0 && path.Elapsed >= 0.0f)
    {
        ZhqVector3 at = SplineDatabase::SamplePosition(path.Points, t);
        if (!Is3D)
            at.z = 0.0f;
        SimUnitSystem::WrapPosition(at, at);
        const float now = SplineDatabase::SampleHeading(path.Points, t);
        if (Finite(at) && std::isfinite(now))
        {
            position = at;
            heading = now;
            const float before = SplineDatabase::SampleHeading(path.Points, std::max(t - step, 0.0f));
            lean = ClampLean(WrapAngle(now - before), step, TurnRate, t);
        }
        else
        {
            // A curve without a finite point stops where the member is.
            done = true;
            path.Elapsed = std::max(path.Elapsed, travel);
        }
    }
    if (done && member >= 1)
        heading = path.FinalHeading;
    return done;
}

bool SimPath::IsMemberMoving(uint32_t member) const
{
    if (member >= Members.size())
        return false;
    const SimMemberPath& path = Members[member];
    return path.Elapsed > kMargin && path.Elapsed < path.TravelTime - kMargin;
}

// ---- the pool ----

namespace SimPathPool
{
uint32_t Allocate(uint32_t extraMembers)
{
    std::vector<PoolSlot>& pool = Pool();
    size_t slot = 0;
    while (slot < pool.size() && pool[slot].path.InUse)
        ++slot;
    if (slot == pool.size())
    {
        if (pool.size() == pool.capacity())
            pool.reserve(std::max<size_t>(16, pool.capacity() * 2));
        pool.emplace_back();
    }
    PoolSlot& taken = pool[slot];
    taken.path.Reset();
    taken.path = SimPath{};
    taken.path.SetMemberCount(extraMembers);
    taken.path.InUse = true;
    return MakeId(static_cast<uint32_t>(slot), taken.generation);
}

SimPath* Get(uint32_t id)
{
    std::vector<PoolSlot>& pool = Pool();
    const uint32_t slot = id & kSlotMask;
    if (slot >= pool.size() || pool[slot].generation != (id >> kSlotBits) || !pool[slot].path.InUse)
        return nullptr;
    return &pool[slot].path;
}

void Free(uint32_t id)
{
    if (SimPath* path = Get(id))
    {
        path->Reset();
        PoolSlot& slot = Pool()[id & kSlotMask];
        // The next path of this slot gets another id.
        slot.generation = (slot.generation + 1) & ((1u << (32 - kSlotBits)) - 1u);
        if (slot.generation == 0)
            slot.generation = 1;
    }
}

void Clear()
{
    for (PoolSlot& slot : Pool())
        if (slot.path.InUse)
        {
            slot.path.Reset();
            slot.generation = slot.generation + 1 == (1u << (32 - kSlotBits)) ? 1 : slot.generation + 1;
        }
}

uint32_t InUseCount()
{
    uint32_t count = 0;
    for (const PoolSlot& slot : Pool())
        count += slot.path.InUse ? 1u : 0u;
    return count;
}
} // namespace SimPathPool

// ---- the unit's paths ----

SimPath* SimUnit::GetFirstPath() const
{
    return PathIds.empty() ? nullptr : SimPathPool::Get(PathIds.front());
}

bool SimUnit::PopFrontPath()
{
    if (PathIds.empty())
        return false;
    SimPathPool::Free(PathIds.front());
    PathIds.erase(PathIds.begin());
    return true;
}

bool SimUnit::PopBackPath()
{
    if (PathIds.empty())
        return false;
    SimPathPool::Free(PathIds.back());
    PathIds.pop_back();
    return true;
}

void SimUnit::ClearPaths()
{
    for (uint32_t id : PathIds)
        SimPathPool::Free(id);
    PathIds.clear();
}

// ---- moves ----

namespace SimUnitSystem
{
namespace
{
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
    if (nearSeam && wrapped.x < 0.0f)
        wrapped.x += worldWidth;
    return wrapped;
}
} // namespace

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
        if (!newest->Members.empty() && newest->Members.front().Points.GetCount() != 0)
            start = LastPoint(newest->Members.front().Points);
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
    path.Visible = IsPositionVisible(worker, last) || OwnerOf(unitKey) == host.GetLocalPlayerId();

    MapGridLayout layout;
    GetMapLayout(layout);
    const float width = layout.WorldWidth();
    bool nearSeam = false;
    if (layout.WrapMode == 1 && width > 0.0f && std::isfinite(width))
    {
        const Spline& own = path.Members.front().Points;
        const float firstX = own.GetCount() != 0 ? own.GetPoints()[0].x : start.x;
        nearSeam = std::fabs(firstX) > width * 0.25f;
        start = WrapForPath(start, nearSeam, width);
    }
    auto wrapped = [&](const ZhqVector3& p) {
        return layout.WrapMode == 1 && width > 0.0f && std::isfinite(width) ? WrapForPath(p, nearSeam, width) : p;
    };

    uint32_t first = 0;
    if ((wrapped(points[0]) - start).Length() < 1.0f)
        first = 1;
    Spline& own = path.Members.front().Points;
    if (fresh)
    {
        own.AddPoint(start.x, start.y, start.z);
        if (first < count)
        {
            const ZhqVector3 to = wrapped(points[first]) - start;
            if (to.x * std::cos(unit->Heading) + to.y * std::sin(unit->Heading) < 0.0f)
                GetFormationOffsets(worker, unitKey, 1, 1, nullptr);
        }
    }
    bool dropped = false;
    for (uint32_t i = first; i < count; ++i)
    {
        if (own.GetCount() >= kSimMaxPendingPoints)
        {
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
    const uint32_t e = static_cast<uint32_t>(std::clamp<int64_t>(wanted, 1, 4 * kSimMaxPendingPoints / (n - 1)));
    const uint32_t resampled = (n - 1) * e + 1;
    path->ReservePoints(resampled);
    if (e > 1)
    {
        Spline old = own.Points;
        const ZhqVector3* p = old.GetPoints();
        own.Points.Clear();
        own.Points.AddPoint(p[0].x, p[0].y, p[0].z);
        for (uint32_t j = 0; j < (n - 1) * e; ++j)
        {
            const uint32_t segment = j / e;
            const float f = static_cast<float>((j % e) + 1) / static_cast<float>(e);
            const ZhqVector3 at = p[segment] + (p[segment + 1] - p[segment]) * f;
            own.Points.AddPoint(at.x, at.y, at.z);
        }
    }
    own.Elapsed = startElapsed;
    own.TravelTime = std::max(static_cast<float>(n - 1) * movement.TimePerPlot, 0.0f);
    path->MemberDelay = movement.MemberDelay;
    path->RowDelay = movement.RowDelay;
    const float h = own.TravelTime * 0.5f + 1.0f;
    path->AccelTime = std::max(std::min(movement.AccelTime, h), 0.01f);
    path->DecelTime = std::max(std::min(h, movement.DecelTime), 0.01f);
    path->TurnRate = movement.TurnRate;
    path->Is3D = is3D;
    path->HoldRecord(heldRecordId);
    path->MoveKindHash = moveKindHash;
    path->Active = true;
    NotifyPathStarted(worker, unitKey, path);
}

void Update(float step)
{
    if (!std::isfinite(step) || step < 0.0f)
        step = 0.0f;
    for (SimUnit& unit : Units())
    {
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
        const bool wasComplete = path->Complete;
        path->Complete = done;
        if (done && path->Members.size() == 1)
            unit.PopFrontPath();
        if (!wasComplete && Finite(position))
            PostPositionChanged(unit.UnitKey, position, true, done);
    }
}

// ---- member paths ----

namespace
{
constexpr float kDefaultTurnRadius = 6.0f;
constexpr float kSampleSpacing = 3.0f;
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
        const float rate = static_cast<float>(member->TurnRate) * kDegrees;
        return rate > kMargin ? member->Speed / rate : kDefaultTurnRadius;
    }
    return member->VehicleTurnRadius > kMargin ? member->VehicleTurnRadius : kDefaultTurnRadius;
}
} // namespace

void BuildMemberPath(uint32_t worker, uint64_t unitKey, int32_t member, SimMemberPath& path, const ZhqVector3& start,
                     float startHeading, uint32_t moveKindHash)
{
    const SimUnit* unit = FindUnit(unitKey);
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
    const uint32_t samples = static_cast<uint32_t>(std::min(static_cast<float>(kMaxMemberSamples),
                                                            std::floor(length / kSampleSpacing)));
    const ZhqVector3 last = LastPoint(path.Points);
    path.Points.Clear();
    const float weight = movement.UseClimbProfile ? 2.5f : 1.0f;
    const bool lift = flight > kMargin && !(flight * 0.5f >= length && !movement.UseClimbProfile);
    for (uint32_t j = 0; j < samples; ++j)
    {
        const float along = static_cast<float>(j) * length / static_cast<float>(samples + 1);
        ZhqVector3 at = curve.PositionAt(along);
        if (lift)
        {
            const float climb = above <= kClimbLimit ? std::clamp(weight * along / flight, 0.0f, 1.0f) : 0.0f;
            const float descent =
                keepHeight ? 0.0f : std::clamp((length - along) * weight * 0.5f / flight, 0.0f, 1.0f);
            at.z += std::min(climb, descent) * flight;
        }
        path.Points.AddPoint(at.x, at.y, at.z);
    }
    path.Points.AddPoint(last.x, last.y, last.z);
}

void NormalizeMemberPaths(SimPath& path, float timePerPlot, std::span<const int32_t> rows, float extraDelay)
{
    uint32_t k = 0;
    for (size_t i = 0; i < path.Members.size(); ++i)
    {
        SimMemberPath& member = path.Members[i];
        if (member.Points.GetCount() == 0)
            continue;
        member.TravelTime = PolylineLength(member.Points) * timePerPlot / 64.0f;
        const int32_t row = i < rows.size() ? rows[i] : 0;
        member.Elapsed -= static_cast<float>(k > 0 ? k - 1 : 0) * path.MemberDelay +
                          static_cast<float>(row) * path.RowDelay + extraDelay;
        ++k;
    }
}
} // namespace SimUnitSystem
} // namespace AppSimulation
