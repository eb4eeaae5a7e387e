/*
 * Steps unit members along their curves and keeps the paths in one pool shared by the units. A
 * path is taken with Allocate, found by id through Get, stepped member by member with Advance and
 * given back by Free, which also lets go of its held game-core record. Units store ids rather than
 * pointers, so the id of a freed path gives null. A pointer from Get must not be kept across
 * Allocate, which may move the slots.
 */
#include "App/Simulation/SimPath.h"

#include "App/Simulation/SimUnitSystem.h"
#include "App/Simulation/SimulationHost.h"
#include "Events/EventSystem_GameCore.h"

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
// Member 0 plus 16 others fit before the list has to grow.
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
    // Slot 5 in generation 3 gives 3 * 1048576 + 5 = 3145733. The slot is not masked, so it has to
    // stay below 2^20.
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
    // RecordHeld is true only after a successful hold, so each release matches one hold.
    if (RecordHeld)
        Events::ReleaseGameCoreEvent(static_cast<uint32_t>(HeldRecordId));
    HeldRecordId = id;
    RecordHeld = id != 0 && Events::HoldGameCoreEvent(static_cast<uint32_t>(id));
}

float SimPath::SpeedFactor(float d, float l, float a, float decel)
{
    // The ease-in rises from 0.6 to 1: with a = 1 and d = 0.5, k is 0.5 and the factor 0.9. At d
    // <= 0 it is skipped, so a start delay counts down without it, and a = 0 never divides.
    if (d > 0.0f && d < a)
    {
        const float k = (a - d) / a;
        return 1.0f - 0.4f * k * k;
    }
    // The ease-out falls to 0.3, never to 0, so the path still reaches its end. With l = 4, decel
    // = 1 and d = 3.5 the factor is 0.825.
    if (d > l - decel)
    {
        const float k = std::min((d - (l - decel)) / decel, 1.0f);
        return 1.0f - 0.7f * k * k;
    }
    return 1.0f;
}

float SimPath::ClampLean(float turn, float step, float turnRate, float t)
{
    // The lean fades out over the last tenth of the path: t = 0.95 leaves half of it.
    const float fade = std::clamp((1.0f - t) / 0.1f, 0.0f, 1.0f);
    const float limit = std::fabs(kLeanDegrees * turnRate) * kDegrees;
    // The floor of 0.01 keeps a zero step from dividing by zero. Turn 0.02 over step 0.02 at rate
    // 0.5 gives -0.5, which the limit of 22.5 degrees cuts to -0.393.
    return std::clamp(-(fade * turn / std::max(step, 0.01f)) * turnRate, -limit, limit);
}

bool SimPath::Advance(uint32_t member, float step, ZhqVector3& position, float& heading, float& lean)
{
    if (!std::isfinite(step))
        step = 0.0f;
    if (GetSimulationHost().IsQuickMovement())
        step *= kQuickFactor;
    // A member without a path counts as done and marks the whole path complete; position, heading
    // and lean stay untouched.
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
        // An unseen member skips the rest of its way, a start delay included, and is done in this
        // call.
        if (!Visible && path.Elapsed < travel)
            path.Elapsed = travel;
        path.Elapsed += SpeedFactor(path.Elapsed, travel, AccelTime, DecelTime) * step;
        // During a start delay Elapsed is negative, so f is 0 and the member is not done.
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
        // Position, heading and lean change together or not at all.
        if (Finite(at) && std::isfinite(now))
        {
            position = at;
            heading = now;
            const float before = SplineDatabase::SampleHeading(path.Points, std::max(t - step, 0.0f));
            // Without the wrap, a turn across pi would look like a full circle: 3.1 - (-3.1) = 6.2
            // becomes -0.083.
            lean = ClampLean(WrapAngle(now - before), step, TurnRate, t);
        }
        else
        {
            // A curve without a finite point stops where the member is.
            done = true;
            // With Elapsed at the end, IsMemberMoving also reports the member as standing.
            path.Elapsed = std::max(path.Elapsed, travel);
        }
    }
    // Member 0 keeps the heading of its curve; the others turn to their own final heading.
    if (done && member >= 1)
        heading = path.FinalHeading;
    return done;
}

bool SimPath::IsMemberMoving(uint32_t member) const
{
    if (member >= Members.size())
        return false;
    const SimMemberPath& path = Members[member];
    // The margins count a member just started or about to arrive as standing. A travel time of
    // 0.01 or less therefore never counts as moving.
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
    // Reset runs first to release a held record, because the assignment below overwrites the flag
    // that remembers it. The assignment then restores the timings and rates that Reset leaves
    // alone.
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
    // The generation rejects ids from earlier uses of the slot, and InUse rejects a slot that is
    // currently free.
    if (slot >= pool.size() || pool[slot].generation != (id >> kSlotBits) || !pool[slot].path.InUse)
        return nullptr;
    return &pool[slot].path;
}

void Free(uint32_t id)
{
    if (SimPath* path = Get(id))
    {
        // This clears InUse, so freeing the same id again finds nothing and does not advance the
        // generation twice.
        path->Reset();
        PoolSlot& slot = Pool()[id & kSlotMask];
        // The next path of this slot gets another id.
        slot.generation = (slot.generation + 1) & ((1u << (32 - kSlotBits)) - 1u);
        // Generations run from 1 to 4095 and skip 0, so no path gets the id 0.
        if (slot.generation == 0)
            slot.generation = 1;
    }
}

void Clear()
{
    // Free slots keep their generation, as it already moved on when they were freed.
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
    // An id whose path is already gone is still taken off the list, and the result is still true.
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
} // namespace AppSimulation
