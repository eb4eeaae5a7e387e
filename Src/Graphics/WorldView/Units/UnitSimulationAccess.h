#pragma once
// The one seam between the unit visuals and the unit simulation of the application: the
// movement parameters the simulation times paths with, its angle wrap, its serial counter
// (the seeds of layouts and members) and its per-unit record. The application sets its
// implementation at start-up beside the world view's host; without one the defaults below
// answer.
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <span>
#include <vector>

struct UnitMovementType;
struct UnitVisualCallbacks;

// One path of a combat record: path 0 is the unit's, path j + 1 member j's.
struct UnitCombatPath
{
    std::vector<ZhqVector3> points;
    float length = 0.0f;
    float progress = 0.0f;
    float endHeading = 0.0f;
    bool wrap = false; // the start lies far from x = 0: the simulation's wrap rule applies
};

struct UnitCombatRecord
{
    std::vector<UnitCombatPath> paths;
    uint32_t activity = 0;
};

// What a movement takes; without an answer EaseIn 0, EaseOut 0.1, TotalTime 0.75,
// Subdivisions 1 and 0 for the rest.
struct UnitMovementParameters
{
    float easeIn = 0.0f;
    float easeOut = 0.1f;
    float totalTime = 0.75f;
    float memberDelay = 0.0f;
    float rowDelay = 0.0f;
    int32_t subdivisions = 1;
};

// The first combat path record of a unit: one path per member.
struct UnitCombatPathState
{
    bool present = false;
    bool active = false;
    bool keepHeight = false;
    bool dropWhenDone = false;
    bool keepVisible = false;
};

// What the simulation holds of a unit the update reads.
struct UnitSimulationRecord
{
    static constexpr uint32_t kDriven = 1u; // bit 0: the simulation moves the unit
    static constexpr uint32_t kHide = 2u;   // bit 1: fade the unit out
    uint32_t flags = 0;
    bool hasPosition = false;
    float x = 0.0f;
    float y = 0.0f;
    UnitCombatPathState combat;
};

// A member's step along its path: where it is now, and its path's measures.
struct UnitMemberStep
{
    float x = 0.0f;
    float y = 0.0f;
    float z = 0.0f;
    float heading = 0.0f;
    float roll = 0.0f;
    float length = 0.0f;
    float progress = 0.0f;
    float startHeight = 0.0f;
    float endHeight = 0.0f;
};

class UnitSimulationAccess
{
public:
    virtual ~UnitSimulationAccess() = default;
    // Fills `out` for the unit moving with `type` (null: none); false leaves the defaults.
    virtual bool QueryMovementParameters(uint64_t unitId, const UnitMovementType* type,
                                         UnitMovementParameters& out) const = 0;
    // The angle in [-pi, pi]; not a number gives 0.
    virtual float WrapAngle(float radians) const;
    // The next value of the simulation's serial counter; without a simulation a process-wide
    // counter from 1.
    virtual uint32_t NextSerial() const;
    // False when the simulation holds nothing of the unit.
    virtual bool FindRecord(uint64_t unitId, UnitSimulationRecord& out) const;
    // False only when FindRecord answers false for every unit: the update then visits just the
    // units with work pending. Whoever overrides FindRecord overrides this too.
    virtual bool HoldsAnyRecord() const;
    // Moves member `member` along its path of the unit's first combat record by dt (ten times
    // as far under quick movement) and fills `out`; true once the member has arrived (also
    // without a path, when `out` is left as it is).
    virtual bool AdvanceMember(uint64_t unitId, uint32_t member, float dt, bool quick, UnitMemberStep& out) const;
    // Drops the unit's finished combat records (all of them unless finishedOnly).
    virtual void DropCombatRecords(uint64_t unitId, bool finishedOnly) const;
    // Gives the record `count` empty paths.
    virtual void SetUpPaths(UnitCombatRecord& record, uint32_t count) const;
    // Times the record's member paths: the movement's total time, each member's row and a
    // start delay.
    virtual void TimePaths(uint64_t unitId, UnitCombatRecord& record, float totalTime, std::span<const int32_t> rows,
                           float startDelay) const;
    // A member's path starts anew at `start`.
    virtual void OnMemberPathStart(uint64_t unitId, uint32_t member, const UnitCombatPath& path, ZhqVector3 start,
                                   float heading, uint32_t activity) const;
    // The unit visuals' callback table; registering one twice keeps one entry.
    virtual void RegisterCallbacks(const UnitVisualCallbacks* table) const;
    virtual void RemoveCallbacks(const UnitVisualCallbacks* table) const;
};

// Null goes back to the defaults. Main thread, before and after games.
void SetUnitSimulationAccess(const UnitSimulationAccess* access);
// The set implementation, or the defaults.
const UnitSimulationAccess& GetUnitSimulationAccess();
