#pragma once
// Stand-in for the unit simulation's side of the unit art, until the simulation's unit paths
// land: a unit moving with a movement type takes that type's timing; one without takes the
// unit art's defaults; serials count from 1 for the process and no unit has a record (no
// unit is moved by a simulation yet). Set at start-up beside the world view's host.
#include "Graphics/WorldView/Units/UnitSimulationAccess.h"

namespace AppSimulation
{
class UnitSimulationStandIn final : public UnitSimulationAccess
{
public:
    bool QueryMovementParameters(uint64_t unitId, const UnitMovementType* type,
                                 UnitMovementParameters& out) const override;
    uint32_t NextSerial() const override;
    bool FindRecord(uint64_t unitId, UnitSimulationRecord& out) const override;

private:
    mutable uint32_t m_Serial = 0; // main thread only
};

// The process-wide one.
const UnitSimulationStandIn& GetUnitSimulationStandIn();
} // namespace AppSimulation
