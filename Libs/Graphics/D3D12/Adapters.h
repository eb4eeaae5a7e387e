#pragma once
// The machine's adapters and the renderer's two device slots. The adapters that meet the
// renderer's minimum (resource binding tier 2, 35 bits of GPU virtual address per process)
// are listed once per run in the device-info cache; a selection opens one or two of them with
// a device each. Slot 0's device is the one every other part of the renderer uses.
// Main thread only.
#include <cstdint>

class IDXGIAdapter1;
class IDXGIAdapter3;
class ID3D12Device;
class ID3D12InfoQueue;

namespace Graphics
{
// Per slot: the cache index of the wanted adapter (-1 leaves the slot empty; -2, slot 0
// only, is the default adapter, cache entry 0) and the number of GPU nodes wanted.
struct AdapterSelection
{
    int32_t adapterIndex[2];
    uint32_t nodeCount[2];
};

// The public record of one supported adapter.
struct DeviceInfo
{
    char name[256]; // the low byte of each UTF-16 unit, terminated
    uint64_t dedicatedVideoMemory;
    uint64_t dedicatedSystemMemory;
    uint64_t sharedSystemMemory;
    uint32_t featureClass; // 7 for 10_0, 9 for 10_1, 10 for 11_0 and above, 0 when unknown
    uint32_t vendorId;
    uint32_t deviceId;
};

struct DeviceSlot
{
    IDXGIAdapter3* adapter = nullptr;
    ID3D12Device* device = nullptr;
    ID3D12InfoQueue* infoQueue = nullptr; // when the debug layer is on
    int32_t adapterIndex = -1;
    uint32_t nodeCount = 0;
};

constexpr uint32_t kDeviceSlots = 2;

// Fills the cache once; later calls do nothing.
void CacheAllDeviceInfo();
// Copies min(count, capacity) cache records in order and returns that number.
uint32_t GetDeviceInfoList(DeviceInfo* out, uint32_t capacity);
// A new reference to the adapter of cache entry index (-2: entry 0), or null.
IDXGIAdapter1* GetAdapterAtIndex(int32_t index);
// Makes the slots hold the selected adapters with a device each; a failure leaves both empty.
bool SelectAdaptersAndDevices(AdapterSelection selection);
bool AcquireAdapter(uint32_t slot, int32_t index);
bool CreateD3DDevice(uint32_t slot);
// The renderer's minimum feature test.
bool CheckDeviceSupport(ID3D12Device* device);
// Empties both slots (logs the counts of objects still referenced elsewhere).
void ReleaseAdaptersAndDevices();
// The "Renderer.log" lines and the "Hardware"/"Graphics_DX12" telemetry event of a new device.
void ReportSelectedDevice(IDXGIAdapter3* adapter, ID3D12Device* device);

const DeviceSlot& GetDeviceSlot(uint32_t slot);
// Root signature 1.1 is in use: the device offers it and the start-up parameters permit it.
bool UseRootSignature11();
void SetAllowRootSignature11(bool allow);

// The two 64-bit feature words of the telemetry event.
uint64_t GetFeatureBits0(IDXGIAdapter3* adapter, ID3D12Device* device);
uint64_t GetFeatureBits1(ID3D12Device* device);

namespace AdaptersTest
{
// Forgets the cache, so a test can enumerate another adapter list (the renderer never does).
void ForgetDeviceInfo();
// Times the cache was filled (enumerations run).
uint32_t GetEnumerationCount();
} // namespace AdaptersTest
} // namespace Graphics
