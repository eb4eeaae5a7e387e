/*
 * Passes each call's name to the trace recorder and does nothing more; the view given to Update is
 * ignored.
 */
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
