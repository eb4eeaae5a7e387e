// The resource report the console asks for: one line per resource list with its live,
// pending and free handles, so a leak shows as a live count that keeps growing.
#include "Graphics/Renderer.h"
#include "Graphics/ResourceList.h"

#include "Platform/Log.h"

namespace Graphics
{
void Renderer::RequestResourceReport()
{
    constexpr const char16_t* kReport = u"Graphics_Resources.log";
    Platform::LogLinePrintf(kReport, " Resource report, frame %u\r\n", GetFrameCounter());
    for (uint32_t kind = 0; kind < uint32_t(ResourceKind::Count); ++kind)
    {
        const ResourceList& list = ResourceList::Get(ResourceKind(kind));
        uint32_t live = 0;
        for (uint32_t handle = 1; handle < list.GetHighWater(); ++handle)
            live += list.IsLive(handle) ? 1 : 0;
        Platform::LogLinePrintf(kReport, " %-16s live %u, pending %u, free %u, capacity %u\r\n", list.GetInfo().name,
                                live, list.GetPendingCount(), list.GetFreeCount(), list.GetCapacity());
    }
}
} // namespace Graphics
