// The GPU node count the application reads, replaceable by tests (a second node is needed to
// show the multi-GPU options, and the software device has one unless a test sets two).
#include "Graphics/Renderer.h"

#include "Graphics/D3D12/Adapters.h"
#include "D3D12/D3D12.h"

#include <atomic>

namespace Graphics
{
namespace
{
std::atomic<int32_t> s_nodeCountOverride{-1};
} // namespace

uint32_t Renderer::GetNodeCount()
{
    const int32_t count = s_nodeCountOverride.load();
    if (count >= 0)
        return static_cast<uint32_t>(count);
    ID3D12Device* device = GetDeviceSlot(0).device;
    return device ? device->GetNodeCount() : 0;
}

void Renderer::OutputTest::SetNodeCount(int32_t count)
{
    s_nodeCountOverride.store(count < 0 ? -1 : count);
}
} // namespace Graphics
