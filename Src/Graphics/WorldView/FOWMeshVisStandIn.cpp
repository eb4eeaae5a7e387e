/*
 * Gives the vis message queues one slot per job thread, at least one, and drains every slot on
 * each update, adding up the messages applied.
 */
#include "Graphics/VisManager/VisMessageApplier.h"
#include "Graphics/WorldView/UnitRouteStandIns.h"
#include "Platform/Jobs/JobManager.h"

#include <algorithm>

namespace WorldViewStandIn
{
void FOWMeshVisSystem::Load()
{
    Record("Load");
    // A repeated Load keeps the existing queues.
    if (queues.GetCount() == 0)
        queues.Init(static_cast<uint32_t>(std::max<int32_t>(1, Platform::JobManager::GetThreadCount())));
}

void FOWMeshVisSystem::UpdateVises(uint32_t)
{
    Record("UpdateVises");
    // Each slot's messages are applied with that slot's worker index.
    for (uint32_t slot = 0; slot < queues.GetCount(); ++slot)
        appliedMessages += Graphics::ApplyVisMessages(queues.Slot(slot), slot, nullptr, nullptr).applied;
}
} // namespace WorldViewStandIn
