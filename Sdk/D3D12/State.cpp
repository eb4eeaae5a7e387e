// The software device's process-wide state: adapters, failure switches, live objects, device
// errors and the resource registry behind views.
#include "Internal.h"

#include "Platform/StandInTrace.h"

#include <atomic>
#include <cstdarg>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <cxxabi.h>
#include <map>
#include <mutex>
#include <typeinfo>
#include <unordered_map>

namespace
{
std::atomic<int64_t> g_liveObjects{0};
std::atomic<uint64_t> g_rejected{0};
std::atomic<uint64_t> g_nextResourceId{1};
std::atomic<uint64_t> g_nextSerial{1};

// Errors kept for TakeDeviceErrors; past this, one line says how many were dropped.
constexpr size_t kMaxKeptErrors = 4096;

struct SharedState
{
    std::mutex lock;
    bool customAdapters = false;
    std::vector<D3D12Test::AdapterSetup> adapters;
    bool failures[size_t(D3D12Test::Failure::Count)] = {};
    std::unordered_map<uint64_t, D3D12Internal::Resource*> resources;
};

SharedState& State()
{
    // Never destroyed: objects released during exit (static renderer parts) still find it.
    static SharedState* state = new SharedState();
    return *state;
}

// Live objects by serial, for the reports; its own lock, taken in every constructor.
struct LiveRegistry
{
    std::mutex lock;
    std::map<uint64_t, IUnknown*> objects;
};

LiveRegistry& Live()
{
    // Never destroyed: objects released during exit (static renderer parts) still find it.
    static LiveRegistry* registry = new LiveRegistry();
    return *registry;
}

struct MessageState
{
    std::mutex lock;
    std::vector<std::string> errors;
    uint64_t dropped = 0;
    std::vector<D3D12Internal::InfoQueue*> queues;
    bool debugLayer = false;
};

MessageState& Messages()
{
    // Never destroyed: objects released during exit (static renderer parts) still find it.
    static MessageState* state = new MessageState();
    return *state;
}

const char* const kFailureNames[] = {"d3d12-factory", "d3d12-device", "d3d12-swapchain", "d3d12-resource",
                                     "d3d12-present", "d3d12-debug", "d3d12-pipeline", "d3d12-copy-queue",
                                     "d3d12-compute-list"};
static_assert(sizeof(kFailureNames) / sizeof(kFailureNames[0]) == size_t(D3D12Test::Failure::Count));

// The class name without its namespaces ("Resource", "Device").
std::string ShortTypeName(const IUnknown* object)
{
    const char* mangled = typeid(*object).name();
    int status = 0;
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}
} // namespace

bool operator==(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

IUnknown::IUnknown()
{
    g_liveObjects.fetch_add(1);
    m_serial = g_nextSerial.fetch_add(1);
    LiveRegistry& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    live.objects[m_serial] = this;
}

IUnknown::~IUnknown()
{
    g_liveObjects.fetch_sub(1);
    LiveRegistry& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    live.objects.erase(m_serial);
}

HRESULT IUnknown::QueryInterface(const IID& iid, void** object)
{
    if (!object)
        return E_POINTER;
    *object = nullptr;
    if (!(iid == IID_IUnknown))
        return E_NOINTERFACE;
    AddRef();
    *object = this;
    return S_OK;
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

void CountRejected(const char* what)
{
    g_rejected.fetch_add(1);
    RaiseError("%s", what);
}

void CountRejectedAs(D3D12_MESSAGE_ID id, const char* what)
{
    g_rejected.fetch_add(1);
    RaiseMessage(D3D12_MESSAGE_SEVERITY_ERROR, id, what);
}

std::vector<D3D12Test::AdapterSetup> GetAdapterSetups()
{
    SharedState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    if (!state.customAdapters)
        return {D3D12Test::GetDefaultAdapterSetup()};
    return state.adapters;
}

std::vector<DXGI_ADAPTER_DESC1> GetAdapters()
{
    std::vector<DXGI_ADAPTER_DESC1> out;
    for (const D3D12Test::AdapterSetup& setup : GetAdapterSetups())
        out.push_back(setup.desc);
    return out;
}

void RaiseMessage(D3D12_MESSAGE_SEVERITY severity, D3D12_MESSAGE_ID id, const std::string& text)
{
    MessageState& messages = Messages();
    std::lock_guard<std::mutex> guard(messages.lock);
    if (severity <= D3D12_MESSAGE_SEVERITY_ERROR)
    {
        if (messages.errors.size() < kMaxKeptErrors)
            messages.errors.push_back(text);
        else
            ++messages.dropped;
    }
    for (InfoQueue* queue : messages.queues)
        DeliverToQueue(queue, severity, id, text);
}

void RaiseError(const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    RaiseMessage(D3D12_MESSAGE_SEVERITY_ERROR, D3D12_MESSAGE_ID_SOFTWARE_DEVICE_ERROR, text);
}

void RaiseCheck(D3D12_MESSAGE_ID id, const char* format, ...)
{
    char text[512];
    va_list arguments;
    va_start(arguments, format);
    std::vsnprintf(text, sizeof(text), format, arguments);
    va_end(arguments);
    RaiseMessage(D3D12_MESSAGE_SEVERITY_ERROR, id, text);
}

void RegisterInfoQueue(InfoQueue* queue)
{
    MessageState& messages = Messages();
    std::lock_guard<std::mutex> guard(messages.lock);
    messages.queues.push_back(queue);
}

void UnregisterInfoQueue(InfoQueue* queue)
{
    MessageState& messages = Messages();
    std::lock_guard<std::mutex> guard(messages.lock);
    for (size_t i = 0; i < messages.queues.size(); ++i)
    {
        if (messages.queues[i] == queue)
        {
            messages.queues.erase(messages.queues.begin() + long(i));
            break;
        }
    }
}

bool DebugLayerEnabled()
{
    MessageState& messages = Messages();
    std::lock_guard<std::mutex> guard(messages.lock);
    return messages.debugLayer;
}

void EnableDebugLayerForDevices()
{
    MessageState& messages = Messages();
    std::lock_guard<std::mutex> guard(messages.lock);
    messages.debugLayer = true;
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
AdapterSetup MakeAdapterSetup(const DXGI_ADAPTER_DESC1& desc)
{
    AdapterSetup setup{};
    setup.desc = desc;
    setup.graphicsPreemptionGranularity = 1;
    setup.computePreemptionGranularity = 2;
    setup.nodeCount = 1;
    setup.maxFeatureLevel = D3D_FEATURE_LEVEL_12_1;
    setup.options.ResourceBindingTier = D3D12_RESOURCE_BINDING_TIER_3;
    setup.options.TiledResourcesTier = 0;
    setup.options.ResourceHeapTier = 2;
    setup.options.DoublePrecisionFloatShaderOps = 1;
    setup.options.MaxGPUVirtualAddressBitsPerResource = 40;
    setup.options.MinPrecisionSupport = D3D12_SHADER_MIN_PRECISION_SUPPORT_16_BIT;
    setup.virtualAddress = {40, 40};
    setup.architecture.UMA = 0;
    setup.options1 = {0, 0, 0, 0, 1, 0};
    setup.highestShaderModel = D3D_SHADER_MODEL_5_1;
    setup.highestRootSignature = D3D_ROOT_SIGNATURE_VERSION_1_1;
    std::snprintf(setup.driverVersion, sizeof(setup.driverVersion), "%s", "26.12.0.6");
    return setup;
}

AdapterSetup GetDefaultAdapterSetup()
{
    return MakeAdapterSetup(GetDefaultAdapter());
}

void SetAdapterSetups(const AdapterSetup* adapters, UINT count)
{
    SharedState& state = State();
    std::lock_guard<std::mutex> guard(state.lock);
    state.customAdapters = true;
    state.adapters.assign(adapters, adapters + (adapters ? count : 0));
}

void SetAdapters(const DXGI_ADAPTER_DESC1* adapters, UINT count)
{
    std::vector<AdapterSetup> setups;
    for (UINT i = 0; adapters && i < count; ++i)
        setups.push_back(MakeAdapterSetup(adapters[i]));
    SetAdapterSetups(setups.data(), UINT(setups.size()));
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

void ResetDebugLayer()
{
    MessageState& messages = Messages();
    std::lock_guard<std::mutex> guard(messages.lock);
    messages.debugLayer = false;
}

bool IsDebugLayerEnabled()
{
    return D3D12Internal::DebugLayerEnabled();
}

std::vector<std::string> TakeDeviceErrors()
{
    MessageState& messages = Messages();
    std::lock_guard<std::mutex> guard(messages.lock);
    std::vector<std::string> errors;
    errors.swap(messages.errors);
    if (messages.dropped)
        errors.push_back(std::to_string(messages.dropped) + " more errors not kept");
    messages.dropped = 0;
    return errors;
}

int64_t GetLiveObjectCount()
{
    return g_liveObjects.load();
}

uint64_t GetRejectedCommandCount()
{
    return g_rejected.load();
}

uint64_t GetNextSerial()
{
    return g_nextSerial.load();
}

std::vector<std::string> ListLiveObjects(uint64_t sinceSerial)
{
    std::vector<std::string> out;
    LiveRegistry& live = Live();
    std::lock_guard<std::mutex> guard(live.lock);
    for (auto it = live.objects.lower_bound(sinceSerial); it != live.objects.end(); ++it)
    {
        IUnknown* object = it->second;
        std::string line = ShortTypeName(object);
        line += " refs=" + std::to_string(object->GetReferenceCount());
        if (auto* named = dynamic_cast<ID3D12Object*>(object))
        {
            const char16_t* name = named->GetName();
            std::string narrow;
            for (size_t i = 0; name[i]; ++i)
                narrow += name[i] < 0x80 ? char(name[i]) : '?';
            if (!narrow.empty())
                line += " name=" + narrow;
        }
        out.push_back(line);
    }
    return out;
}

void ResetAll()
{
    ResetAdapters();
    ResetOutputs();
    ClearFailures();
    ResetVideoMemory();
    ResetMultisampleQualityLevels();
    ResetDebugLayer();
    TakeDeviceErrors();
    TakeDrawLog();
    TakeRecordedCallCount();
}
} // namespace D3D12Test
