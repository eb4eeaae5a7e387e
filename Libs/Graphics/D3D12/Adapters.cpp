/*
 * Finds the usable D3D12 adapters, opens devices on the selected ones and describes the chosen
 * hardware to the log and telemetry. One static AdapterState holds the list of supported devices,
 * the open slots and the root signature choice. The list has to be filled first, by
 * CacheAllDeviceInfo or GetDeviceInfoList, because the adapter indices in a selection are
 * positions in it. SelectAdaptersAndDevices then acquires the adapters, creates and checks their
 * devices, and clamps the node counts. A failure at any of these steps releases all slots, so a
 * selection either succeeds whole or leaves nothing open.
 */
#include "Graphics/D3D12/Adapters.h"

#include "Graphics/D3D12/RootSignature.h"

#include "Graphics/DeviceDatabase.h"
#include "Graphics/RendererLog.h"

#include "D3D12/D3D12.h"
#include "Platform/Memory.h"
#include "Platform/Telemetry/Telemetry.h"
#include "Platform/Utf.h"

#include <cstring>
#include <string>
#include <vector>

namespace Graphics
{
namespace
{
// The position in the cache and the DXGI index differ once an adapter is refused: if DXGI adapter
// 0 fails the checks, adapter 1 becomes cache entry 0 with dxgiIndex 1.
struct CachedDevice
{
    DeviceInfo info;
    uint32_t dxgiIndex;
};

struct AdapterState
{
    // Grows by one element at a time, as adapters are few.
    std::vector<CachedDevice> cache;
    DeviceSlot slots[kDeviceSlots];
    // Set by device creation and cleared by a release, whereas allowRootSignature11 is the
    // caller's permission and outlives both.
    bool useRootSignature11 = false;
    bool allowRootSignature11 = true;
    uint32_t enumerations = 0;
};

AdapterState& State()
{
    static AdapterState state;
    return state;
}

template <class T> void SafeRelease(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// The length is bounded by capacity as well as by the terminator, so a description that fills its
// array is not read past the end.
std::string Narrow(const char16_t* wide, size_t capacity)
{
    size_t length = 0;
    while (length < capacity && wide[length])
        ++length;
    return Platform::Utf16ToUtf8(std::u16string_view(wide, length));
}

constexpr D3D_FEATURE_LEVEL kFeatureLevels[] = {D3D_FEATURE_LEVEL_12_1, D3D_FEATURE_LEVEL_12_0, D3D_FEATURE_LEVEL_11_1,
                                                D3D_FEATURE_LEVEL_11_0, D3D_FEATURE_LEVEL_10_1, D3D_FEATURE_LEVEL_10_0};

// Level 10_0 gives 7, 10_1 gives 9, anything else 10, and a failed query 0. CacheAllDeviceInfo
// passes a device created at level 11_0, which therefore gets 10 unless the query fails.
uint32_t FeatureClassOf(ID3D12Device* device)
{
    D3D12_FEATURE_DATA_FEATURE_LEVELS levels{};
    levels.NumFeatureLevels = sizeof(kFeatureLevels) / sizeof(kFeatureLevels[0]);
    levels.pFeatureLevelsRequested = kFeatureLevels;
    if (FAILED(device->CheckFeatureSupport(D3D12_FEATURE_FEATURE_LEVELS, &levels, sizeof(levels))))
        return 0;
    switch (levels.MaxSupportedFeatureLevel)
    {
    case D3D_FEATURE_LEVEL_10_0:
        return 7;
    case D3D_FEATURE_LEVEL_10_1:
        return 9;
    default:
        return 10;
    }
}

IDXGIFactory4* CreateFactory()
{
    void* factory = nullptr;
    if (FAILED(CreateDXGIFactory1(IID_IDXGIFactory4, &factory)))
        return nullptr;
    return static_cast<IDXGIFactory4*>(factory);
}

void ReleaseSlot(DeviceSlot& slot)
{
    // The info queue holds a reference on the device, so it goes first; otherwise the device count
    // logged below would include it.
    SafeRelease(slot.infoQueue);
    // Release returns the number of references left. A nonzero result means other code still holds
    // the object, which then outlives the slot.
    uint32_t deviceLeft = slot.device ? slot.device->Release() : 0;
    uint32_t adapterLeft = slot.adapter ? slot.adapter->Release() : 0;
    if (deviceLeft)
        RendererLog::Info("ReleaseAdaptersAndDevices():  Device refcount is: %u", deviceLeft);
    if (adapterLeft)
        RendererLog::Info("ReleaseAdaptersAndDevices():  Adapter refcount is: %u", adapterLeft);
    slot.device = nullptr;
    slot.adapter = nullptr;
    slot.adapterIndex = -1;
    slot.nodeCount = 0;
}

// A multi-bit field over 255 is stored as 0.
uint64_t Byte(uint64_t value)
{
    return value > 255 ? 0 : value;
}
} // namespace

// An empty cache counts as not yet enumerated. When no factory or no supported device was found,
// the next call therefore tries again.
void CacheAllDeviceInfo()
{
    AdapterState& state = State();
    if (!state.cache.empty())
        return;
    IDXGIFactory4* factory = CreateFactory();
    if (!factory)
    {
        static RendererLog::Site site;
        RendererLog::Counted(site, "CacheAllDeviceInfo: Failed to create DXGI factory\r\n");
        return;
    }
    ++state.enumerations;
    IDXGIAdapter* adapter = nullptr;
    for (uint32_t i = 0; factory->EnumAdapters(i, &adapter) != DXGI_ERROR_NOT_FOUND; ++i)
    {
        if (!adapter)
            continue;
        DXGI_ADAPTER_DESC desc{};
        adapter->GetDesc(&desc);
        RendererLog::Info("Enumerating device: %s", Narrow(desc.Description, 128).c_str());
        // A trial device, used only for the support checks and the feature class, and released at
        // the end of the pass. CreateD3DDevice makes the one that is kept.
        ID3D12Device* device = nullptr;
        if (FAILED(D3D12CreateDevice(adapter, D3D_FEATURE_LEVEL_11_0, &device)) || !device)
            RendererLog::Info("    D3D12CreateDevice failed.  No driver?");
        else if (CheckDeviceSupport(device))
        {
            // Zeroed first because the name loop writes no terminator; it stops one byte short of
            // the array instead. Keeping the low byte turns U+00E9 into 0xE9, but U+2122 into
            // 0x22, a quotation mark.
            CachedDevice record{};
            record.dxgiIndex = i;
            // The low byte of each unit, as the options screens expect plain bytes.
            for (size_t c = 0; c + 1 < sizeof(record.info.name) && c < 128 && desc.Description[c]; ++c)
                record.info.name[c] = char(desc.Description[c] & 0xFF);
            record.info.dedicatedVideoMemory = desc.DedicatedVideoMemory;
            record.info.dedicatedSystemMemory = desc.DedicatedSystemMemory;
            record.info.sharedSystemMemory = desc.SharedSystemMemory;
            record.info.featureClass = FeatureClassOf(device);
            record.info.vendorId = desc.VendorId;
            record.info.deviceId = desc.DeviceId;
            state.cache.reserve(state.cache.size() + 1);
            state.cache.push_back(record);
        }
        SafeRelease(device);
        SafeRelease(adapter);
    }
    factory->Release();
    RendererLog::Info("\r\n**%u supported devices found***", uint32_t(state.cache.size()));
    for (uint32_t i = 0; i < state.cache.size(); ++i)
    {
        const CachedDevice& record = state.cache[i];
        RendererLog::Info("   Device %u (DXGI index %u) ID: %u:  %s", i, record.dxgiIndex, record.info.deviceId,
                          record.info.name);
    }
}

// Fills the cache if needed, then copies at most capacity entries: with 3 devices and room for 2
// it returns 2. A null out returns 0, so it cannot be used to ask for the size.
uint32_t GetDeviceInfoList(DeviceInfo* out, uint32_t capacity)
{
    CacheAllDeviceInfo();
    AdapterState& state = State();
    uint32_t count = uint32_t(state.cache.size()) < capacity ? uint32_t(state.cache.size()) : capacity;
    for (uint32_t i = 0; out && i < count; ++i)
        out[i] = state.cache[i].info;
    return out ? count : 0;
}

// The index is a cache position, and -2 stands for position 0. Any other index outside the cache,
// -1 included, yields null. The caller owns the returned reference.
IDXGIAdapter1* GetAdapterAtIndex(int32_t index)
{
    AdapterState& state = State();
    if (state.cache.empty())
    {
        static RendererLog::Site site;
        RendererLog::Counted(site, "GetAdapterAtIndex called before device info was cached");
        return nullptr;
    }
    IDXGIFactory4* factory = CreateFactory();
    if (!factory)
        return nullptr;
    if (index == -2)
        index = 0;
    IDXGIAdapter1* adapter = nullptr;
    if (index >= 0 && size_t(index) < state.cache.size() &&
        FAILED(factory->EnumAdapters1(state.cache[size_t(index)].dxgiIndex, &adapter)))
    {
        static RendererLog::Site site;
        RendererLog::Counted(site, "DXGI could not find the requested adapter");
        adapter = nullptr;
    }
    factory->Release();
    return adapter;
}

// Expects an emptied slot, since the adapter pointer is overwritten without a release;
// SelectAdaptersAndDevices releases all slots beforehand. The index -2 is accepted for slot 0
// only.
bool AcquireAdapter(uint32_t slot, int32_t index)
{
    if (slot >= kDeviceSlots || (index == -2 && slot != 0))
        return false;
    IDXGIAdapter1* adapter = GetAdapterAtIndex(index);
    if (!adapter)
    {
        RendererLog::Info("No compatible adapter(s) found");
        return false;
    }
    DeviceSlot& target = State().slots[slot];
    void* adapter3 = nullptr;
    if (FAILED(adapter->QueryInterface(IID_IDXGIAdapter3, &adapter3)) || !adapter3)
    {
        RendererLog::Info("QueryInterface failed on adapter ");
        adapter->Release();
        return false;
    }
    // QueryInterface took a reference of its own, so the first one is dropped and the slot is left
    // owning exactly one.
    adapter->Release();
    target.adapter = static_cast<IDXGIAdapter3*>(adapter3);
    target.adapterIndex = index;
    return true;
}

// Applied twice: to decide which adapters are listed, and again to the device that is going to be
// used.
bool CheckDeviceSupport(ID3D12Device* device)
{
    D3D12_FEATURE_DATA_D3D12_OPTIONS options{};
    // A failed query leaves the tier at 0, below the minimum.
    device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS, &options, sizeof(options));
    if (options.ResourceBindingTier < D3D12_RESOURCE_BINDING_TIER_2)
    {
        RendererLog::Info("    Insufficient DX12 Support: Tier 2 Resource Binding Required ");
        return false;
    }
    D3D12_FEATURE_DATA_GPU_VIRTUAL_ADDRESS_SUPPORT address{};
    device->CheckFeatureSupport(D3D12_FEATURE_GPU_VIRTUAL_ADDRESS_SUPPORT, &address, sizeof(address));
    // 35 bits address 32 GiB. Here too a failed query leaves 0, and the device is refused.
    if (address.MaxGPUVirtualAddressBitsPerProcess < 35)
    {
        RendererLog::Info("    Insufficient GPU Virtual Address Space Per Process");
        return false;
    }
    return true;
}

// Needs an adapter placed by AcquireAdapter. On failure the device is null again but the adapter
// stays in the slot, and the caller has to release it.
bool CreateD3DDevice(uint32_t slotIndex)
{
    if (slotIndex >= kDeviceSlots)
        return false;
    AdapterState& state = State();
    DeviceSlot& slot = state.slots[slotIndex];
    if (!slot.adapter || slot.adapterIndex == -1)
        return false;
    HRESULT result = D3D12CreateDevice(slot.adapter, D3D_FEATURE_LEVEL_11_0, &slot.device);
    if (FAILED(result) || !slot.device)
    {
        static RendererLog::Site site;
        RendererLog::Counted(site, "CreateD3DDevice() D3D12CreateDevice failed with hresult: 0x%x", uint32_t(result));
        slot.device = nullptr;
        return false;
    }
    if (!CheckDeviceSupport(slot.device))
    {
        static RendererLog::Site site;
        RendererLog::Counted(site, "CreateD3DDevice() Device is below our minimum dx12 feature set");
        SafeRelease(slot.device);
        return false;
    }
    void* queue = nullptr;
    // The device offers this interface only while the debug layer is active, so without the layer
    // no filters are installed.
    if (SUCCEEDED(slot.device->QueryInterface(IID_ID3D12InfoQueue, &queue)) && queue)
    {
        RendererLog::Info("D3D12 debug layer detected");
        slot.infoQueue = static_cast<ID3D12InfoQueue*>(queue);
        // The clear-value mismatch warnings of render-target and depth clears: clears with
        // other values are intended.
        D3D12_MESSAGE_ID denied[] = {D3D12_MESSAGE_ID_CLEARRENDERTARGETVIEW_MISMATCHINGCLEARVALUE,
                                     D3D12_MESSAGE_ID_CLEARDEPTHSTENCILVIEW_MISMATCHINGCLEARVALUE};
        D3D12_INFO_QUEUE_FILTER filter{};
        filter.DenyList.NumIDs = 2;
        filter.DenyList.pIDList = denied;
        slot.infoQueue->AddStorageFilterEntries(&filter);
        slot.infoQueue->AddRetrievalFilterEntries(&filter);
    }
    // Whether the debug layer is on has no bearing on the root signature version.
    // The versioned serialiser must be exported too; "Using RS1.1" is logged when chosen.
    state.useRootSignature11 = Internal::ChooseRootSignature11(slot.device, state.allowRootSignature11);
    // Comes after the support check, so a refused device is not reported as selected.
    ReportSelectedDevice(slot.adapter, slot.device);
    return true;
}

// The device list and the permission flag are kept, so a new selection needs no new enumeration.
void ReleaseAdaptersAndDevices()
{
    AdapterState& state = State();
    for (DeviceSlot& slot : state.slots)
        ReleaseSlot(slot);
    state.useRootSignature11 = false;
}

bool SelectAdaptersAndDevices(AdapterSelection selection)
{
    AdapterState& state = State();
    int32_t w0 = selection.adapterIndex[0], w1 = selection.adapterIndex[1];
    // Slot 0 is mandatory, and -2 works only when slot 1 is unused: (-2, -1) is accepted, (-2, 1)
    // is refused. A refusal also closes whatever was open before.
    if (w0 == -1 || (w0 == -2 && w1 != -1))
    {
        ReleaseAdaptersAndDevices();
        return false;
    }
    DeviceSlot* slots = state.slots;
    // A request for -2 matches whatever adapter slot 0 already holds. The reverse does not apply:
    // a slot opened with -2 stores -2, so a later request for 0 counts as a change and reopens
    // everything.
    bool unchanged =
        w1 == slots[1].adapterIndex && (w0 == slots[0].adapterIndex || (w0 == -2 && slots[0].adapter != nullptr));
    if (!unchanged)
    {
        ReleaseAdaptersAndDevices();
        for (uint32_t i = 0; i < kDeviceSlots; ++i)
        {
            if (selection.adapterIndex[i] != -1 && !AcquireAdapter(i, selection.adapterIndex[i]))
            {
                ReleaseAdaptersAndDevices();
                return false;
            }
        }
    }
    // Slots that still have their device are skipped, so an unchanged selection creates nothing.
    for (uint32_t i = 0; i < kDeviceSlots; ++i)
    {
        if (slots[i].adapter && !slots[i].device && !CreateD3DDevice(i))
        {
            ReleaseAdaptersAndDevices();
            return false;
        }
    }
    for (uint32_t i = 0; i < kDeviceSlots; ++i)
    {
        // Asking for 2 nodes on a device with 1 gives 1, and a slot without a device gets 0. This
        // runs for unchanged selections too, so node counts can change without reopening a device.
        uint32_t available = slots[i].device ? slots[i].device->GetNodeCount() : 0;
        slots[i].nodeCount = selection.nodeCount[i] < available ? selection.nodeCount[i] : available;
    }
    return true;
}

// Packs single flags into bits 0 to 14 and one-byte fields at bits 32, 40, 48 and 56. A failed
// query leaves its bits at 0, which reads the same as an unsupported feature.
uint64_t GetFeatureBits0(IDXGIAdapter3* adapter, ID3D12Device* device)
{
    uint64_t bits = 0;
    D3D12_FEATURE_DATA_D3D12_OPTIONS options{};
    if (SUCCEEDED(device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS, &options, sizeof(options))))
    {
        const BOOL flags[] = {options.CrossAdapterRowMajorTextureSupported,
                              options.DoublePrecisionFloatShaderOps,
                              options.OutputMergerLogicOp,
                              options.PSSpecifiedStencilRefSupported,
                              options.ROVsSupported,
                              options.StandardSwizzle64KBSupported,
                              options.TypedUAVLoadAdditionalFormats,
                              options.VPAndRTArrayIndexFromAnyShaderFeedingRasterizerSupportedWithoutGSEmulation};
        // The array order is the bit order: ROVsSupported is fifth and sets bit 4, or 0x10.
        // Reordering the list would change the meaning of the reported value.
        for (uint32_t i = 0; i < 8; ++i)
            bits |= uint64_t(flags[i] != 0) << i;
        bits |= uint64_t((options.MinPrecisionSupport & D3D12_SHADER_MIN_PRECISION_SUPPORT_10_BIT) != 0) << 8;
        bits |= uint64_t((options.MinPrecisionSupport & D3D12_SHADER_MIN_PRECISION_SUPPORT_16_BIT) != 0) << 9;
        bits |= Byte(options.TiledResourcesTier) << 48;
        bits |= Byte(options.ConservativeRasterizationTier) << 56;
    }
    D3D12_FEATURE_DATA_ARCHITECTURE architecture{};
    architecture.NodeIndex = 0;
    if (SUCCEEDED(device->CheckFeatureSupport(D3D12_FEATURE_ARCHITECTURE, &architecture, sizeof(architecture))))
    {
        bits |= uint64_t(architecture.UMA != 0) << 10;
        bits |= uint64_t(architecture.TileBasedRenderer != 0) << 11;
        bits |= uint64_t(architecture.CacheCoherentUMA != 0) << 12;
    }
    D3D12_FEATURE_DATA_D3D12_OPTIONS1 options1{};
    if (SUCCEEDED(device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS1, &options1, sizeof(options1))))
    {
        bits |= uint64_t(options1.WaveOps != 0) << 13;
        bits |= uint64_t(options1.ExpandedComputeResourceStates != 0) << 14;
    }
    DXGI_ADAPTER_DESC2 desc{};
    // The adapter may be null, in which case both preemption fields stay 0; the device may not.
    if (adapter && SUCCEEDED(adapter->GetDesc2(&desc)))
    {
        bits |= Byte(desc.GraphicsPreemptionGranularity) << 32;
        bits |= Byte(desc.ComputePreemptionGranularity) << 40;
    }
    return bits;
}

// Packs eight one-byte fields, lowest first: shader model, root signature version, total, minimum
// and maximum lane counts, then the cross-node sharing, resource heap and resource binding tiers.
uint64_t GetFeatureBits1(ID3D12Device* device)
{
    uint64_t bits = 0;
    D3D12_FEATURE_DATA_SHADER_MODEL model{D3D_SHADER_MODEL_5_1};
    bool modelOk = SUCCEEDED(device->CheckFeatureSupport(D3D12_FEATURE_SHADER_MODEL, &model, sizeof(model)));
    // The high nibble is the major version and the low one the minor, so the fallback 0x51 means
    // 5.1.
    bits |= Byte(modelOk ? uint64_t(model.HighestShaderModel) : 0x51);
    D3D12_FEATURE_DATA_ROOT_SIGNATURE root{D3D_ROOT_SIGNATURE_VERSION_1_1};
    bool rootOk = SUCCEEDED(device->CheckFeatureSupport(D3D12_FEATURE_ROOT_SIGNATURE, &root, sizeof(root)));
    // Version 1.0 has the value 1 and 1.1 the value 2, so a failed query is reported as 1.0.
    bits |= Byte(rootOk ? uint64_t(root.HighestVersion) : 1) << 8;
    D3D12_FEATURE_DATA_D3D12_OPTIONS1 options1{};
    if (SUCCEEDED(device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS1, &options1, sizeof(options1))))
    {
        // A device with 2048 lanes is reported as 0 here. Unchecked, 2048 shifted by 16 would set
        // bit 27, inside the minimum lane count.
        bits |= Byte(options1.TotalLaneCount) << 16;
        bits |= Byte(options1.WaveLaneCountMin) << 24;
        bits |= Byte(options1.WaveLaneCountMax) << 32;
    }
    D3D12_FEATURE_DATA_D3D12_OPTIONS options{};
    // If this query fails, the heap and binding tiers fall back to 1, the lowest, and the sharing
    // tier stays 0.
    if (SUCCEEDED(device->CheckFeatureSupport(D3D12_FEATURE_D3D12_OPTIONS, &options, sizeof(options))))
    {
        bits |= Byte(options.CrossNodeSharingTier) << 40;
        bits |= Byte(options.ResourceHeapTier) << 48;
        bits |= Byte(options.ResourceBindingTier) << 56;
    }
    else
        bits |= (uint64_t(1) << 48) | (uint64_t(1) << 56);
    return bits;
}

void ReportSelectedDevice(IDXGIAdapter3* adapter, ID3D12Device* device)
{
    if (!adapter || !device)
        return;
    Telemetry::EventRecord record;
    Telemetry::EventRecord::Init(record, 4);
    Telemetry::EventRecord::SetCategory(record, "Hardware");
    Telemetry::EventRecord::SetName(record, "Graphics_DX12");
    DXGI_ADAPTER_DESC2 desc{};
    adapter->GetDesc2(&desc);
    std::string name = Narrow(desc.Description, 128);
    Telemetry::EventRecord::AddUInt64(record, "VendorID", desc.VendorId);
    Telemetry::EventRecord::AddUInt64(record, "DeviceID", desc.DeviceId);
    Telemetry::EventRecord::AddUInt64(record, "SubSysID", desc.SubSysId);
    Telemetry::EventRecord::AddUInt64(record, "RevisionID", desc.Revision);
    Telemetry::EventRecord::AddUInt64(record, "DedicatedSysMem", desc.DedicatedSystemMemory);
    Telemetry::EventRecord::AddUInt64(record, "DedicatedVidMem", desc.DedicatedVideoMemory);
    Telemetry::EventRecord::AddUInt64(record, "SharedMem", desc.SharedSystemMemory);
    // 128 UTF-16 units can take up to 384 bytes in UTF-8, so the event gets at most 254 bytes of
    // the name; the log line gets all of it.
    std::string shortName = name.substr(0, 254);
    Telemetry::EventRecord::AddString(record, "DeviceName", shortName.c_str());
    uint32_t nodes = device->GetNodeCount();
    Telemetry::EventRecord::AddUInt64(record, "NodeCount", nodes);
    Telemetry::EventRecord::AddUInt64(record, "FeatureBits0", GetFeatureBits0(adapter, device));
    Telemetry::EventRecord::AddUInt64(record, "FeatureBits1", GetFeatureBits1(device));
    DriverVersionInfo driver = DeviceDatabase::GetDriverVersion(desc.DeviceId, desc.VendorId, name.c_str());
    Telemetry::EventRecord::AddString(record, "D3DDriverVersion", driver.driverVersion);
    // Memory sizes in full: adapters have more than 4 GiB.
    RendererLog::Info("Selected GPU device:\r\n    Device: %s\r\n    DeviceID: %x\r\n    SubsystemId: %x\r\n    "
                      "RevisionId: %x\r\n    Driver Version: %s\r\n    DedicatedVidMem: %llu\r\n    DedicatedSysMem: "
                      "%llu\r\n    SharedMem: %llu\r\n    Nodes: %u\r\n",
                      name.c_str(), desc.DeviceId, desc.SubSysId, desc.Revision, driver.driverVersion,
                      (unsigned long long)desc.DedicatedVideoMemory, (unsigned long long)desc.DedicatedSystemMemory,
                      (unsigned long long)desc.SharedSystemMemory, nodes);
    Telemetry::QueueEvent(record);
    // Divides by 2^30, so 17179869184 bytes print as 16.00GB.
    RendererLog::Info("Physical system memory size: %.2fGB",
                      double(Platform::GetPhysicalMemorySize()) / double(1ull << 30));
}

// An index out of range gives slot 0. The reference is to live state that a later selection or
// release changes, and the pointers in it carry no extra reference for the caller.
const DeviceSlot& GetDeviceSlot(uint32_t slot)
{
    return State().slots[slot < kDeviceSlots ? slot : 0];
}

bool UseRootSignature11()
{
    return State().useRootSignature11;
}

// Takes effect at the next device creation; a device already open keeps the choice made for it.
void SetAllowRootSignature11(bool allow)
{
    State().allowRootSignature11 = allow;
}

namespace AdaptersTest
{
// Clears the list only; open slots and the enumeration count stay. Until CacheAllDeviceInfo runs
// again, GetAdapterAtIndex returns null.
void ForgetDeviceInfo()
{
    State().cache.clear();
}

uint32_t GetEnumerationCount()
{
    return State().enumerations;
}
} // namespace AdaptersTest
} // namespace Graphics
