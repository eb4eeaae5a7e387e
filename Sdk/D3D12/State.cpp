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
#include <deque>
#include <map>
#include <mutex>
#include <typeinfo>

namespace
{
// Raised in the IUnknown constructor and lowered in its destructor, so it counts objects rather
// than references.
std::atomic<int64_t> g_liveObjects{0};
std::atomic<uint64_t> g_rejected{0};
// Serials are handed out in creation order and not reused, so a serial also marks a point in time:
// see ListLiveObjects.
std::atomic<uint64_t> g_nextSerial{1};

// Errors kept for TakeDeviceErrors; past this, one line says how many were dropped.
constexpr size_t kMaxKeptErrors = 4096;

// The test-set adapters and failure switches. Every access takes the lock, and readers copy out
// what they need before releasing it.
struct SharedState
{
    std::mutex lock;
    // Tells "nothing set" from "set to an empty list": with this true and no adapters,
    // GetAdapterSetups returns none instead of the default one.
    bool customAdapters = false;
    std::vector<D3D12Test::AdapterSetup> adapters;
    bool failures[size_t(D3D12Test::Failure::Count)] = {};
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

// Kept apart from SharedState under its own lock, so an error can be raised while another of this
// file's locks is held, as RegisterResource does with the registry's.
struct MessageState
{
    std::mutex lock;
    std::vector<std::string> errors;
    uint64_t dropped = 0;
    // Not owned: RaiseMessage walks these raw pointers, so a queue has to be unregistered before
    // it is destroyed.
    std::vector<D3D12Internal::InfoQueue*> queues;
    bool debugLayer = false;
};

MessageState& Messages()
{
    // Never destroyed: objects released during exit (static renderer parts) still find it.
    static MessageState* state = new MessageState();
    return *state;
}

// Indexed by the Failure value, so the order must follow that enum. The assertion below catches
// only a wrong count, not two swapped names.
const char* const kFailureNames[] = {"d3d12-factory",  "d3d12-device",     "d3d12-swapchain",
                                     "d3d12-resource", "d3d12-present",    "d3d12-debug",
                                     "d3d12-pipeline", "d3d12-copy-queue", "d3d12-compute-list"};
static_assert(sizeof(kFailureNames) / sizeof(kFailureNames[0]) == size_t(D3D12Test::Failure::Count));

// The class name without its namespaces ("Resource", "Device").
std::string ShortTypeName(const IUnknown* object)
{
    // typeid of the dereferenced pointer gives the object's dynamic type, not IUnknown.
    const char* mangled = typeid(*object).name();
    int status = 0;
    // The demangler allocates its result with malloc, hence the free once it is copied; on failure
    // it returns null, which free accepts, and the mangled name is used.
    char* demangled = abi::__cxa_demangle(mangled, nullptr, nullptr, &status);
    std::string name = status == 0 && demangled ? demangled : mangled;
    std::free(demangled);
    // For "D3D12Internal::Resource" the last "::" is at 13, so the name starts at 15: "Resource".
    size_t colon = name.rfind("::");
    return colon == std::string::npos ? name : name.substr(colon + 2);
}
} // namespace

bool operator==(const GUID& a, const GUID& b)
{
    return std::memcmp(&a, &b, sizeof(GUID)) == 0;
}

// Every object gets its serial here and is entered in the live registry under it; the destructor
// uses the same serial to take it out.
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

// The base answers for IID_IUnknown alone. On success the caller owns one more reference; on a
// refused interface the out pointer is null.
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
// A failure is on when either the test switch or the platform's request by name says so. The value
// indexes two arrays unchecked, so it must be below Count.
bool IsFailing(D3D12Test::Failure failure)
{
    {
        // The inner block ends the lock before the platform is asked.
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
    // Passed as an argument, not as the format, so a percent sign in the text is printed as it is.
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

// The one way all messages take: errors are kept for TakeDeviceErrors, and every registered queue
// gets the message whatever its severity. The lock is not recursive and is held during delivery,
// so nothing reached from DeliverToQueue may raise a message or register a queue.
void RaiseMessage(D3D12_MESSAGE_SEVERITY severity, D3D12_MESSAGE_ID id, const std::string& text)
{
    MessageState& messages = Messages();
    std::lock_guard<std::mutex> guard(messages.lock);
    // Lower values are graver: corruption is 0 and error 1, so both are kept, while warnings and
    // information go to the queues only.
    if (severity <= D3D12_MESSAGE_SEVERITY_ERROR)
    {
        // The first 4,096 texts are kept and later ones only counted, so the earliest errors
        // survive a flood.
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
    // Longer texts are cut to 511 characters and the terminator.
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

// Removes the first matching entry; a queue that is not registered changes nothing.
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

// The resource registry. An id names a slot of the table and the slot's generation, so a
// lookup (per bound view, per draw) is a few atomic loads and takes no lock; creation and
// release take the registry's lock. A released slot moves to the back of the free queue and
// its generation on, and free slots are reused only once many are waiting, so a stale id stays
// stale until its slot has come round 4,096 times. Ids stay below 2^32: a buffer's address is
// its id shifted up by 32.
namespace
{
constexpr uint32_t kSlotBits = 20; // about a million live resources
constexpr uint32_t kGenerations = 4096;
// The low 20 bits, 0xFFFFF. With 12 bits of generation above them, the largest id is (4095 << 20)
// | 0xFFFFF = 0xFFFFFFFF, which just fits in 32 bits.
constexpr uint64_t kSlotMask = (uint64_t(1) << kSlotBits) - 1;
constexpr uint32_t kSlotsPerPage = 4096;
// 1,048,576 / 4,096 = 256 pages, each allocated when its first slot is handed out.
constexpr uint32_t kPages = (1u << kSlotBits) / kSlotsPerPage;
constexpr size_t kReuseAfter = 1024; // free slots waiting before the first is reused

struct ResourceSlot
{
    // The full id of the resource now in the slot, or 0 while the slot is free. Lookups compare
    // against it to refuse stale ids.
    std::atomic<uint64_t> id{0};
    std::atomic<Resource*> resource{nullptr};
    uint32_t generation = 0; // of the next id; under the registry's lock
};

// Pages are never freed or moved, so a slot pointer obtained without the lock stays valid.
struct ResourcePage
{
    ResourceSlot slots[kSlotsPerPage];
};

struct ResourceRegistry
{
    std::mutex lock;
    std::atomic<ResourcePage*> pages[kPages] = {};
    uint32_t fresh = 1; // the next never-used slot; slot 0 is never used, so no id is 0
    // Oldest release at the front, so the slot that has rested longest is reused first.
    std::deque<uint32_t> released;
};

ResourceRegistry& Resources()
{
    // Never destroyed: resources released during exit still unregister.
    static ResourceRegistry* registry = new ResourceRegistry();
    return *registry;
}

// Null when the id is outside the table.
ResourceSlot* SlotOf(ResourceRegistry& registry, uint64_t id)
{
    // Id 0x00301005 splits into generation 3 and slot 0x1005 = 4101, which is page 1, entry 5. Id
    // 0 needs its own test because its generation and slot would otherwise look valid.
    const uint64_t slot = id & kSlotMask;
    if (id == 0 || (id >> kSlotBits) >= kGenerations)
        return nullptr;
    // Pairs with the release store in RegisterResource: whoever sees the page pointer also sees
    // its initialised slots.
    ResourcePage* page = registry.pages[slot / kSlotsPerPage].load(std::memory_order_acquire);
    return page ? &page->slots[slot % kSlotsPerPage] : nullptr;
}
} // namespace

// Gives the resource an id that FindResource resolves until UnregisterResource; 0 means the table
// is full. No reference is taken.
uint64_t RegisterResource(Resource* resource)
{
    ResourceRegistry& registry = Resources();
    std::lock_guard<std::mutex> guard(registry.lock);
    uint32_t slot = 0;
    // A released slot is taken when 1,024 or more wait, or when no unused slot is left. Short of
    // both, the table grows, which delays the return of an old id.
    if (registry.released.size() >= kReuseAfter || (registry.fresh > kSlotMask && !registry.released.empty()))
    {
        slot = registry.released.front();
        registry.released.pop_front();
    }
    else if (registry.fresh <= kSlotMask)
        slot = registry.fresh++;
    else
    {
        RaiseError("CreateCommittedResource: more than %llu live resources; the new one has no id",
                   (unsigned long long)kSlotMask);
        return 0;
    }
    std::atomic<ResourcePage*>& page = registry.pages[slot / kSlotsPerPage];
    if (!page.load(std::memory_order_relaxed))
        page.store(new ResourcePage(), std::memory_order_release);
    ResourceSlot& entry = page.load(std::memory_order_relaxed)->slots[slot % kSlotsPerPage];
    // Slot 5 gives id 5 on its first use and 0x100005 on its second; after generation 4095 it
    // starts again at 0.
    const uint64_t id = (uint64_t(entry.generation) << kSlotBits) | slot;
    entry.generation = (entry.generation + 1) % kGenerations;
    // The pointer is stored before the id, so a lookup that matches the new id cannot find the
    // slot still empty.
    entry.resource.store(resource, std::memory_order_release);
    entry.id.store(id, std::memory_order_release);
    return id;
}

void UnregisterResource(uint64_t id)
{
    ResourceRegistry& registry = Resources();
    std::lock_guard<std::mutex> guard(registry.lock);
    ResourceSlot* entry = SlotOf(registry, id);
    // Makes id 0, a stale id and a second release do nothing; otherwise the slot could enter the
    // queue twice and serve two resources.
    if (!entry || entry->id.load(std::memory_order_relaxed) != id)
        return;
    // The id goes first: a lookup that still reads the old pointer reads the id again after it.
    entry->id.store(0, std::memory_order_release);
    entry->resource.store(nullptr, std::memory_order_release);
    registry.released.push_back(uint32_t(id & kSlotMask));
}

// Lock-free lookup; null for an unknown or released id. The pointer comes without a reference, so
// the caller must know that the resource stays alive while it is used.
Resource* FindResource(uint64_t id)
{
    ResourceSlot* entry = SlotOf(Resources(), id);
    if (!entry || entry->id.load(std::memory_order_acquire) != id)
        return nullptr;
    Resource* resource = entry->resource.load(std::memory_order_acquire);
    // The second read catches a slot released, or released and reused, between the first check and
    // the pointer load; the pointer then may belong to another resource.
    return entry->id.load(std::memory_order_acquire) == id ? resource : nullptr;
}
} // namespace D3D12Internal

namespace D3D12Test
{
// Fills in the same capabilities for whatever description it is given, so tests that care only
// about the description need not set them.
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
    // A null pointer counts as zero adapters, whatever the count says.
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
    // The bound includes the terminator, so it is copied with the text.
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

// Clears the test switches only; IsFailing still reports what the platform requests by name.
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

// Hands over the kept errors and empties the store, so each is returned once. Dropped ones add a
// final line with their number, which then restarts at 0.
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

// Lists objects in creation order from the given serial on, inclusive. If GetNextSerial gave 120
// before some work, passing 120 lists what that work created and left alive.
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
        // Only objects derived from ID3D12Object carry a name; others are listed by type and
        // references.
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

// The Take calls are made for their side effect of emptying the logs. The rejected count, live
// count and serials run on, so tests should compare them with values read earlier.
void ResetAll()
{
    ResetAdapters();
    ResetOutputs();
    ClearFailures();
    ResetVideoMemory();
    ResetMultisampleQualityLevels();
    AnswerMultisampleLevels(false);
    ResetDebugLayer();
    ResetPresentImageFolder();
    TakeDeviceErrors();
    TakeDrawLog();
    TakeRecordedCallCount();
}
} // namespace D3D12Test

namespace D3D12Internal
{
// Takes the queue lock before the registry's. The registry lock keeps every resource registered
// during the walk, and it is not recursive, so ReleaseIfRepeated must not register or unregister a
// resource.
void ReleaseRepeatedStorage()
{
    // No command runs meanwhile: queues run their lists under this lock.
    std::lock_guard<std::recursive_mutex> queues(QueueLock());
    ResourceRegistry& registry = Resources();
    std::lock_guard<std::mutex> guard(registry.lock);
    // Slots from fresh on were never used, and freed slots hold a null pointer and are passed
    // over.
    for (uint32_t slot = 1; slot < registry.fresh; ++slot)
    {
        ResourcePage* page = registry.pages[slot / kSlotsPerPage].load(std::memory_order_acquire);
        if (Resource* resource =
                page ? page->slots[slot % kSlotsPerPage].resource.load(std::memory_order_acquire) : nullptr)
            resource->ReleaseIfRepeated();
    }
}
} // namespace D3D12Internal

void D3D12Test::LookForRepeatedStorage()
{
    D3D12Internal::ReleaseRepeatedStorage();
}
