#pragma once
// Stand-in for the unit simulation until the simulation's unit paths land: records by unit id
// with their combat path records, members advanced along their paths with easing (ten times
// as fast under quick movement), the registered callback tables of the unit visuals (called
// until one answers), and the serial counter from 1. Set at start-up beside the world view's
// host. Main thread only.
#include "Graphics/WorldView/Units/UnitSimulationAccess.h"

#include <map>
#include <vector>

namespace AppSimulation
{
class UnitSimulationStandIn final : public UnitSimulationAccess
{
public:
    bool QueryMovementParameters(uint64_t unitId, const UnitMovementType* type,
                                 UnitMovementParameters& out) const override;
    uint32_t NextSerial() const override;
    bool FindRecord(uint64_t unitId, UnitSimulationRecord& out) const override;
    bool HoldsAnyRecord() const override { return !m_Units.empty(); }
    bool AdvanceMember(uint64_t unitId, uint32_t member, float dt, bool quick, UnitMemberStep& out) const override;
    void DropCombatRecords(uint64_t unitId, bool finishedOnly) const override;
    void TimePaths(uint64_t unitId, UnitCombatRecord& record, float totalTime, std::span<const int32_t> rows,
                   float startDelay) const override;
    void RegisterCallbacks(const UnitVisualCallbacks* table) const override;
    void RemoveCallbacks(const UnitVisualCallbacks* table) const override;

    // Moves the unit along the points (world x, y, height): the callbacks place its members
    // along the path; false when no table answers. The record drops itself when done.
    bool MoveAlong(uint32_t worker, uint64_t unitId, std::vector<ZhqVector3> points) const;
    // Forgets every record (a new game).
    void Clear() const;
    size_t TableCount() const { return m_Tables.size(); }

private:
    struct Timing
    {
        float totalTime = 0.75f;
        float easeIn = 0.0f;
        float easeOut = 0.1f;
        float roll = 0.0f;
        float startDelay = 0.0f;
        std::vector<float> elapsed; // per member path
        std::vector<float> delays;  // per member path
    };
    struct Unit
    {
        UnitSimulationRecord record;
        std::vector<UnitCombatRecord> combats;
        std::vector<Timing> timings;
    };
    // The movement type of slot 0 of the first table that answers.
    bool MovementOf(uint64_t unitId, UnitMovementType& out) const;

    mutable uint32_t m_Serial = 0;
    mutable std::map<uint64_t, Unit> m_Units;
    mutable std::vector<const UnitVisualCallbacks*> m_Tables;
};

// The process-wide one.
const UnitSimulationStandIn& GetUnitSimulationStandIn();
} // namespace AppSimulation
