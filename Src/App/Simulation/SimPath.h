#pragma once
// Movement paths of the unit simulation. The game reports a move as one plot at a time and
// then its completion: the plots collect in a pending path, which starts on completion and
// advances each tick with an ease-in and an ease-out. When a path starts the unit visuals build
// one path per member (turn-limited, with an optional flight-height profile, staggered starts)
// and advance them with the same stepping function. Main thread only.
#include "App/Simulation/SimSpline.h"
#include "App/Simulation/SimUnitRecords.h"

#include <cstdint>
#include <span>
#include <vector>

namespace AppSimulation
{
// The movement kind whose flight profile keeps its height to the end.
inline constexpr uint32_t kSimMoveKindNoDescent = 0x5FF1BBDFu;
// A pending path keeps at most this many points: far beyond a move across the largest map.
inline constexpr uint32_t kSimMaxPendingPoints = 1024;

// One member's path: member 0 is the unit's own, member k >= 1 the visuals' member k - 1.
struct SimMemberPath
{
    Spline Points;
    float TravelTime = 0.0f; // seconds at full speed; 0 or less: done at once
    float Elapsed = 0.0f;    // negative: the start is still delayed
    float FinalHeading = 0.0f;
};

struct SimPath
{
    std::vector<SimMemberPath> Members;
    float MemberDelay = 0.0f;
    float RowDelay = 0.0f;
    float AccelTime = 0.0f;
    float DecelTime = 0.0f;
    float TurnRate = 0.0f;
    int32_t HeldRecordId = 0;
    bool RecordHeld = false; // the record was in the game-core queue and its hold count was raised
    bool Is3D = false;
    bool Active = false;
    bool InUse = false;
    bool Complete = false;
    bool MoveFlag = false; // kept for the handler sets
    bool Visible = false;  // invisible paths finish in one step
    uint32_t MoveKindHash = 0;

    // Member 0 plus n members.
    void SetMemberCount(uint32_t n);
    void ReservePoints(uint32_t n);
    // Frees the slot and everything the path holds.
    void Reset();
    // Releases the record held so far and holds the game-core record with this sequence id, so
    // that it stays queued while the path plays (0 holds nothing).
    void HoldRecord(int32_t id);
    // Steps member i by `step` seconds (ten times that under quick movement): the new position
    // (unchanged before a delayed start, or when the curve gives no finite point), heading and
    // lean; true once the member is done.
    bool Advance(uint32_t member, float step, ZhqVector3& position, float& heading, float& lean);
    bool IsMemberMoving(uint32_t member) const;

    // The ease profile at elapsed d of a path of travel time l.
    static float SpeedFactor(float elapsed, float travelTime, float accelTime, float decelTime);
    // The lean for a heading change of `turn` over a step, limited to 45 degrees times the rate.
    static float ClampLean(float turn, float step, float turnRate, float t);
};

// Path ids name a pooled slot and its generation: an id kept after its path was freed never
// finds the slot's next path.
namespace SimPathPool
{
uint32_t Allocate(uint32_t extraMembers);
// Null for a freed or unknown id.
SimPath* Get(uint32_t id);
void Free(uint32_t id);
// Every path reset; the storage stays for the next game.
void Clear();
uint32_t InUseCount();
} // namespace SimPathPool

namespace SimUnitSystem
{
// Appends world points to the unit's pending path, or places the unit at once (no animation).
void MoveTo(uint32_t worker, uint64_t unitKey, uint32_t count, const ZhqVector3* points, bool animate, bool moveFlag);
void MoveToPlot(uint32_t worker, uint64_t unitKey, uint64_t plotKey, bool animate, bool moveFlag);
// Starts the unit's newest pending path.
void StartPath(uint32_t worker, uint64_t unitKey, float startElapsed, bool is3D, int32_t heldRecordId,
               uint32_t moveKindHash);
// Once per game-view tick: every unit's first active path advances by the step (seconds).
void Update(float step);
// A member's control points become a turn-limited path from the start pose.
void BuildMemberPath(uint32_t worker, uint64_t unitKey, int32_t member, SimMemberPath& path, const ZhqVector3& start,
                     float startHeading, uint32_t moveKindHash);
// Travel times from the members' lengths and the time per plot; staggered start delays by
// member and row (rows indexed by member index, missing rows 0).
void NormalizeMemberPaths(SimPath& path, float timePerPlot, std::span<const int32_t> rows, float extraDelay);
} // namespace SimUnitSystem
} // namespace AppSimulation
