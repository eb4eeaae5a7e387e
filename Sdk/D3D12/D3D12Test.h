#pragma once
// Test switches of the software device: the adapter list and injected failures. Failures can
// also be named in AUREVANT_TEST_FAIL: "d3d12-factory", "d3d12-device", "d3d12-swapchain",
// "d3d12-resource", "d3d12-present".
#include "D3D12/DXGI.h"

namespace D3D12Test
{
enum class Failure : uint32_t
{
    CreateFactory,
    CreateDevice,
    CreateSwapChain,
    CreateResource,
    Present,
    Count
};

// Replaces the adapter list (count 0: no adapter at all). ResetAdapters restores the one
// ordinary adapter of the software device.
void SetAdapters(const DXGI_ADAPTER_DESC1* adapters, UINT count);
void ResetAdapters();
DXGI_ADAPTER_DESC1 GetDefaultAdapter();

void SetFailure(Failure failure, bool on);
void ClearFailures();

// Objects alive (for leak checks) and command lists that were executed while still open,
// or commands that named a view or resource that no longer exists.
int64_t GetLiveObjectCount();
uint64_t GetRejectedCommandCount();
} // namespace D3D12Test
