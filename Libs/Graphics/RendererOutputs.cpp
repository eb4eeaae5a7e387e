// Display modes and GPU nodes of the renderer stand-in: a fixed mode list (the software
// device has no outputs) and the device's node count, both replaceable by tests.
#include "Graphics/Renderer.h"

#include "Graphics/D3D12/Adapters.h"
#include "D3D12/D3D12.h"

#include <iterator>
#include <mutex>

namespace Graphics
{
namespace
{
constexpr Renderer::DisplayMode kDefaultModes[] = {
    {800, 600, 60},
    {1024, 768, 60},
    {1280, 720, 60},
    {1920, 1080, 60},
};

struct OutputState
{
    std::mutex lock;
    Renderer::DisplayMode modes[Renderer::kMaxDisplayModes] = {};
    uint32_t modeCount = 0;
    bool custom = false;
    int32_t nodeCount = -1;
};

OutputState& Outputs()
{
    static OutputState state;
    return state;
}
} // namespace

uint32_t Renderer::GetDisplayModes(DisplayMode* modes, uint32_t capacity)
{
    OutputState& state = Outputs();
    std::lock_guard<std::mutex> guard(state.lock);
    const DisplayMode* list = state.custom ? state.modes : kDefaultModes;
    const uint32_t count = state.custom ? state.modeCount : static_cast<uint32_t>(std::size(kDefaultModes));
    for (uint32_t i = 0; modes && i < count && i < capacity; ++i)
        modes[i] = list[i];
    return count;
}

uint32_t Renderer::GetNodeCount()
{
    {
        OutputState& state = Outputs();
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.nodeCount >= 0)
            return static_cast<uint32_t>(state.nodeCount);
    }
    ID3D12Device* device = GetDeviceSlot(0).device;
    return device ? device->GetNodeCount() : 0;
}

void Renderer::OutputTest::SetDisplayModes(const DisplayMode* modes, uint32_t count)
{
    OutputState& state = Outputs();
    std::lock_guard<std::mutex> guard(state.lock);
    state.custom = modes != nullptr;
    state.modeCount = 0;
    for (uint32_t i = 0; modes && i < count && i < kMaxDisplayModes; ++i)
        state.modes[state.modeCount++] = modes[i];
}

void Renderer::OutputTest::SetNodeCount(int32_t count)
{
    OutputState& state = Outputs();
    std::lock_guard<std::mutex> guard(state.lock);
    state.nodeCount = count < 0 ? -1 : count;
}
} // namespace Graphics
