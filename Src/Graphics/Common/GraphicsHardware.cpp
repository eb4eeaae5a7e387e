/*
 * Builds one shared list of graphics adapters, rates each entry from the device database and moves
 * the preferred ones to the front. Detection runs on an explicit call or on the first request, and
 * callers get a pointer into the shared list, not a copy. Reordering leaves each entry's
 * adapterIndex alone, so the selection step can still name the chosen adapter to the renderer.
 * Unrated devices and multiple ranked GPUs are queued as telemetry along the way. The list has no
 * lock, so detection must not overlap with readers.
 */
#include "Graphics/Common/GraphicsHardware.h"

#include "Graphics/D3D12/Adapters.h"
#include "Graphics/Renderer.h"

#include "Platform/Telemetry/Telemetry.h"

#include <algorithm>
#include <cstring>
#include <iterator>
#include <string>

namespace
{
struct AdapterList
{
    GraphicsAdapterInfo entries[kMaxGraphicsAdapters];
    uint32_t count = 0;
    // Kept apart from count, so a machine that yields no adapter is not detected again on each
    // request.
    bool detected = false;
};

AdapterList& List()
{
    static AdapterList list;
    return list;
}

bool IsSoftware(const GraphicsAdapterInfo& adapter)
{
    return (adapter.flags & GraphicsAdapterInfo::kFlagSoftware) != 0;
}

Telemetry::EventRecord HardwareEvent(const char* name)
{
    Telemetry::EventRecord record;
    Telemetry::EventRecord::Init(record, 4);
    Telemetry::EventRecord::SetCategory(record, "Hardware");
    Telemetry::EventRecord::SetName(record, name);
    return record;
}

void ReportUnknownDevice(const GraphicsAdapterInfo& adapter)
{
    Telemetry::EventRecord record = HardwareEvent("UnknownDevice");
    Telemetry::EventRecord::AddUInt64(record, "VendorID", adapter.vendorId);
    Telemetry::EventRecord::AddUInt64(record, "DeviceID", adapter.deviceId);
    Telemetry::EventRecord::AddUInt64(record, "SubSysID", adapter.subsystemId);
    Telemetry::EventRecord::AddUInt64(record, "RevisionID", adapter.revisionId);
    Telemetry::EventRecord::AddUInt64(record, "DedicatedSysMem", adapter.dedicatedSystemMemory);
    Telemetry::EventRecord::AddUInt64(record, "DedicatedVidMem", adapter.dedicatedVideoMemory);
    Telemetry::EventRecord::AddUInt64(record, "SharedMem", adapter.sharedSystemMemory);
    const std::string name(adapter.name, strnlen(adapter.name, 254));
    Telemetry::EventRecord::AddString(record, "DeviceName", name.c_str());
    Telemetry::QueueEvent(record);
}

// Fills all four slots whatever the count: two GPUs use slots 0 and 1 and leave zeros in 2 and 3.
// With six, GPUCount says 6 but the ids stop at the fourth.
void ReportMultipleGpus(const GraphicsAdapterInfo* entries, uint32_t gpuCount)
{
    Telemetry::EventRecord record = HardwareEvent("Graphics_MGPU");
    Telemetry::EventRecord::AddUInt64(record, "GPUCount", gpuCount);
    static const char* const kNames[4][2] = {{"DeviceID_0", "VendorID_0"},
                                             {"DeviceID_1", "VendorID_1"},
                                             {"DeviceID_2", "VendorID_2"},
                                             {"DeviceID_3", "VendorID_3"}};
    for (uint32_t i = 0; i < 4; ++i)
    {
        const bool present = i < gpuCount;
        Telemetry::EventRecord::AddUInt64(record, kNames[i][0], present ? entries[i].deviceId : 0);
        Telemetry::EventRecord::AddUInt64(record, kNames[i][1], present ? entries[i].vendorId : 0);
    }
    Telemetry::QueueEvent(record);
}

GraphicsAdapterInfo FromDeviceInfo(const Graphics::DeviceInfo& device, uint32_t index)
{
    GraphicsAdapterInfo adapter{};
    // Copies the whole 256-byte array, so the source must be at least that long. Zeroing the last
    // byte keeps the name terminated even when the source fills it.
    std::memcpy(adapter.name, device.name, sizeof(adapter.name));
    adapter.name[sizeof(adapter.name) - 1] = 0;
    adapter.dedicatedVideoMemory = device.dedicatedVideoMemory;
    adapter.dedicatedSystemMemory = device.dedicatedSystemMemory;
    adapter.sharedSystemMemory = device.sharedSystemMemory;
    adapter.vendorId = device.vendorId;
    adapter.deviceId = device.deviceId;
    Graphics::DeviceClass rating{};
    Graphics::DeviceDatabase::Lookup(device.deviceId, device.vendorId, rating);
    adapter.performanceLevel = static_cast<int32_t>(rating.performanceClass);
    adapter.flags = rating.flags;
    adapter.adapterIndex = index;
    return adapter;
}

// Moves matching entries to the front and returns their number. The partition is stable, so
// repeated calls on a shrinking prefix refine the earlier order instead of undoing it.
template <typename Predicate> uint32_t PartitionFirst(GraphicsAdapterInfo* begin, uint32_t count, Predicate keep)
{
    return static_cast<uint32_t>(std::stable_partition(begin, begin + count, keep) - begin);
}
} // namespace

// Ranks by narrowing a prefix of the array. Take another vendor at level 4, AMD at 8 (unrated) and
// NVIDIA at 6: the vendor step gives AMD, NVIDIA, other; the rating step then gives NVIDIA, AMD,
// other.
void DetectGraphicsAdapters(bool allowSoftware)
{
    AdapterList& list = List();
    // Must come before FromDeviceInfo, which looks each device up in this table.
    Graphics::DeviceDatabase::Load();
    Graphics::DeviceInfo devices[kMaxGraphicsAdapters];
    const uint32_t count = Graphics::GetDeviceInfoList(devices, kMaxGraphicsAdapters);
    GraphicsAdapterInfo* entries = list.entries;
    for (uint32_t i = 0; i < count; ++i)
    {
        entries[i] = FromDeviceInfo(devices[i], i);
        if (entries[i].performanceLevel == GraphicsAdapterInfo::kUnratedLevel)
            ReportUnknownDevice(entries[i]);
    }
    uint32_t n = allowSoftware ? count : PartitionFirst(entries, count, [](auto& a) { return !IsSoftware(a); });
    list.detected = true;
    list.count = n;
    if (n == 0)
        return;
    if (allowSoftware)
    {
        // Software adapters stay only when nothing else exists.
        const uint32_t hardware = PartitionFirst(entries, n, [](auto& a) { return !IsSoftware(a); });
        if (hardware != 0)
            n = hardware;
    }
    uint32_t m =
        PartitionFirst(entries, n, [](auto& a) { return a.vendorId == kVendorAMD || a.vendorId == kVendorNVIDIA; });
    if (m == 0)
        m = n;
    const uint32_t rated =
        PartitionFirst(entries, m, [](auto& a) { return a.performanceLevel != GraphicsAdapterInfo::kUnratedLevel; });
    if (rated != 0)
        m = rated;
    // Sorts the first m entries only; those behind them keep the order the partitions left.
    std::stable_sort(entries, entries + m, [](auto& a, auto& b) { return a.performanceLevel > b.performanceLevel; });
    // Counts inside the ranked prefix, so one NVIDIA card beside another vendor's GPU is not
    // reported as two.
    const uint32_t gpus =
        static_cast<uint32_t>(std::count_if(entries, entries + m, [](auto& a) { return !IsSoftware(a); }));
    if (gpus >= 2)
        ReportMultipleGpus(entries, gpus);
}

void GetGraphicsAdapters(const GraphicsAdapterInfo*& adapters, uint32_t& count)
{
    AdapterList& list = List();
    if (!list.detected)
        DetectGraphicsAdapters(false);
    adapters = list.entries;
    count = list.count;
}

void CompleteAdapterInfo(SelectedGraphicsAdapter* selected, SelectedGraphicsAdapter* adapterInfo,
                         uint32_t backBufferFormat)
{
    if (!selected || !adapterInfo)
        return;
    Graphics::AdapterSelection selection{};
    selection.adapterIndex[0] = static_cast<int32_t>(selected->info.adapterIndex);
    selection.adapterIndex[1] = -1;
    selection.nodeCount[0] = 1;
    Graphics::SelectAdaptersAndDevices(selection);
    // Asks about the current device, so the selection above has to come first.
    adapterInfo->maxMSAASampleCount = static_cast<int32_t>(Graphics::Renderer::GetMaxMSAASampleCount(backBufferFormat));
    adapterInfo->driver = Graphics::DeviceDatabase::GetDriverVersion(selected->info.deviceId, selected->info.vendorId,
                                                                     selected->info.name);
    // The mark is set but not cleared here, so the record must arrive with it at zero.
    if (selected->info.performanceLevel == GraphicsAdapterInfo::kUnratedLevel)
        adapterInfo->unratedDevice = 1;
}

namespace GraphicsHardwareTest
{
// Pointers handed out earlier still point into the list, but now see its cleared entries.
void Forget()
{
    List() = AdapterList();
    Graphics::AdaptersTest::ForgetDeviceInfo();
}
} // namespace GraphicsHardwareTest
