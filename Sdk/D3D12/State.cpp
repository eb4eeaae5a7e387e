// The software device's process-wide state: adapters, failure switches, live objects and
// the resource registry behind views.
#include "Internal.h"

#include "Platform/StandInTrace.h"

#include <atomic>
#include <mutex>
#include <unordered_map>

namespace
{
std::atomic<int64_t> g_liveObjects{0};
std::atomic<uint64_t> g_rejected{0};
std::atomic<uint64_t> g_nextResourceId{1};

struct SharedState
{
    std::mutex lock;
    bool customAdapters = false;
    std::vector<DXGI_ADAPTER_DESC1> adapters;
    bool failures[size_t(D3D12Test::Failure::Count)] = {};
    std::unordered_map<uint64_t, D3D12Internal::Resource*> resources;
};

SharedState& State()
{
    static SharedState state;
    return state;
}

const char* const kFailureNames[] = {"d3d12-factory", "d3d12-device", "d3d12-swapchain", "d3d12-resource",
                                     "d3d12-present"};
static_assert(sizeof(kFailureNames) / sizeof(kFailureNames[0]) == size_t(D3D12Test::Failure::Count));
} // namespace

IUnknown::IUnknown()
{
    g_liveObjects.fetch_add(1);
}

IUnknown::~IUnknown()
{
    g_liveObjects.fetch_sub(1);
}

namespace D3D12Internal
{
bool IsFailing(D3D12Test::Failure failure)
{
    {
        SharedState& state = State();
        std::lock_guard<std::mutex> guard(state.lock);
        if (state.failures[size_t(failure)])
            return true;
    }
    return Platform::IsTestFailureRequested(kFailureNames[size_t(failure)]);
}

void CountRejected()
{
    g_rejected.fetch_add(1);
}

std::vector<DXGI_ADAPTER_DESC1> GetAdapters()
{
    SharedState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.customAdapters)
        return {D3D12Test::GetDefaultAdapter()};
    return state.adapters;
}

uint64_t RegisterResource(Resource* resource)
{
    uint64_t id = g_nextResourceId.fetch_add(1);
    SharedState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.resources[id] = resource;
    return id;
}

void UnregisterResource(uint64_t id)
{
    SharedState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.resources.erase(id);
}

Resource* FindResource(uint64_t id)
{
    SharedState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    auto found = state.resources.find(id);
    return found == state.resources.end() ? nullptr : found->second;
}
} // namespace D3D12Internal

namespace D3D12Test
{
void SetAdapters(const DXGI_ADAPTER_DESC1* adapters, UINT count)
{
    SharedState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.customAdapters = true;
    state.adapters.assign(adapters, adapters + (adapters ? count : 0));
}

void ResetAdapters()
{
    SharedState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.customAdapters = false;
    state.adapters.clear();
}

DXGI_ADAPTER_DESC1 GetDefaultAdapter()
{
    DXGI_ADAPTER_DESC1 desc{};
    const char16_t name[] = u"Aurevant Software Device";
    for (size_t i = 0; i < sizeof(name) / sizeof(name[0]); ++i)
        desc.Description[i] = name[i];
    desc.VendorId = 0xAE76;
    desc.DeviceId = 0x0006;
    desc.DedicatedVideoMemory = 256ull << 20;
    desc.SharedSystemMemory = 1ull << 30;
    desc.AdapterLuid = {1, 0};
    desc.Flags = DXGI_ADAPTER_FLAG_NONE; // an ordinary adapter, not a software rasteriser
    return desc;
}

void SetFailure(Failure failure, bool on)
{
    if (failure >= Failure::Count)
        return;
    SharedState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.failures[size_t(failure)] = on;
}

void ClearFailures()
{
    SharedState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    for (bool& failure : state.failures)
        failure = false;
}

int64_t GetLiveObjectCount()
{
    return g_liveObjects.load();
}

uint64_t GetRejectedCommandCount()
{
    return g_rejected.load();
}
} // namespace D3D12Test
