/*
 * Writes frame updates, plot visibility changes and movie stops to the call trace, and merely
 * counts fence calls.
 */
#include "Graphics/WorldView/CoreStandIns.h"
#include "Graphics/WorldView/LandmarkStandIns.h"
#include "Graphics/WorldView/UnitRouteStandIns.h"

namespace WorldViewStandIn
{
void AsyncSystem::Update(uint32_t worker, float elapsed)
{
    (void)worker;
    RecordF(GetName(), "Update", "%g", static_cast<double>(elapsed));
}

void LandmarkSystem::SetPlotVisibility(uint64_t plotKey, int32_t state)
{
    RecordF(GetName(), "SetPlotVisibility", "%llu %d", static_cast<unsigned long long>(plotKey), state);
}

void FencingSystem::AddFence(uint64_t plotKey, uint32_t fenceHash, int32_t state)
{
    (void)plotKey;
    (void)fenceHash;
    (void)state;
    ++fenceCalls;
}

void WonderMovieSystem::Update(uint32_t worker, float frameElapsed, int32_t turn)
{
    (void)worker;
    // Movie time runs only while kPlaying is set; the trace line below carries the turn, not the
    // elapsed time.
    if (state & kPlaying)
        elapsed += frameElapsed;
    RecordF(GetName(), "Update", "%d", turn);
}

void WonderMovieSystem::StopMovie()
{
    // Clears the playing bit alone; elapsed keeps its value.
    state &= ~kPlaying;
    Record("StopMovie");
}
} // namespace WorldViewStandIn
