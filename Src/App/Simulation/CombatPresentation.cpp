#include "App/Simulation/CombatPresentation.h"

#include "Platform/StandInTrace.h"

namespace CombatVis
{
void BeginGame()
{
    Platform::StandInTrace::Record("CombatVis", "BeginGame");
}

void Update(const RenderView& view)
{
    (void)view;
    Platform::StandInTrace::Record("CombatVis", "Update");
}

void EndGame()
{
    Platform::StandInTrace::Record("CombatVis", "EndGame");
}
} // namespace CombatVis

namespace UnitSim
{
void Update(uint32_t worker, const RenderView& view)
{
    (void)worker;
    (void)view;
    Platform::StandInTrace::Record("UnitSim", "Update");
}
} // namespace UnitSim

namespace UnitSim
{
void Setup()
{
    Platform::StandInTrace::Record("UnitSim", "Setup");
}

void Shutdown()
{
    Platform::StandInTrace::Record("UnitSim", "Shutdown");
}

void FillCreateInfo(WorldViewCreateInfo& info)
{
    (void)info;
    Platform::StandInTrace::Record("UnitSim", "FillCreateInfo");
}
} // namespace UnitSim
