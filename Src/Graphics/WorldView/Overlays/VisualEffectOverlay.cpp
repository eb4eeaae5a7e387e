/*
 * Makes the overlay's command stream for the calling worker's index and passes each render on to
 * the effect system.
 */
#include "Graphics/WorldView/Overlays/VisualEffectOverlay.h"

#include "Graphics/CommandStream.h"
#include "Graphics/WorldView/Overlays/OverlayRenderContext.h"
#include "Platform/Jobs/JobManager.h"

Graphics::CommandStream* VisualEffectOverlay::CreateCommandStream()
{
    Graphics::CommandStreamDesc desc = {};
    desc.extraRanges = 4096;
    desc.commandSets = 4096;
    desc.stateRecords = 4096;
    return Graphics::CommandStream::Create(desc, static_cast<uint32_t>(Platform::JobManager::GetWorkerIndex()));
}

uint32_t VisualEffectOverlay::Render(const OverlayRenderContext& context)
{
    // Without a system or a stream nothing is recorded; the result is kNoRecord either way.
    if (m_System != nullptr && context.stream != nullptr)
        m_System->DrawOverlay(context.viewIndex, context.target, context.viewport, *context.stream);
    return Graphics::kNoRecord;
}
