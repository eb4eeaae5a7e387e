#include "App/Simulation/UnitSimulationStandIn.h"

#include "Graphics/WorldView/Units/UnitMovementTypes.h"

namespace AppSimulation
{
bool UnitSimulationStandIn::QueryMovementParameters(uint64_t, const UnitMovementType* type,
                                                    UnitMovementParameters& out) const
{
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

bool UnitSimulationStandIn::FindRecord(uint64_t, UnitSimulationRecord&) const
{
    return false;
}

const UnitSimulationStandIn& GetUnitSimulationStandIn()
{
    static const UnitSimulationStandIn standIn;
    return standIn;
}
} // namespace AppSimulation
