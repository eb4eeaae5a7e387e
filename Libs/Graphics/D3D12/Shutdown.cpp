// Renderer shut-down, the start in reverse: swap chain, the device-side context, the transient
// pool and resources, the live-object report, then the adapters and devices.
#include "Graphics/D3D12/Adapters.h"
#include "Graphics/D3D12/RendererSettings.h"
#include "Graphics/D3D12/ScreenModes.h"
#include "Graphics/D3D12/Startup.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"

#include "D3D12/D3D12.h"

#include <atomic>

namespace Graphics
{
namespace
{
std::atomic<bool> s_liveObjectsFound{false};

// True when the device still holds objects besides its own.
bool ReportLiveDeviceObjects(ID3D12Device* device)
{
    void* debugDevice = nullptr;
    if (!device || FAILED(device->QueryInterface(IID_ID3D12DebugDevice, &debugDevice)) || !debugDevice)
        return false;
    constexpr UINT kDetail = 2;
    const HRESULT result = static_cast<ID3D12DebugDevice*>(debugDevice)->ReportLiveDeviceObjects(kDetail);
    static_cast<ID3D12DebugDevice*>(debugDevice)->Release();
    return result == S_FALSE;
}
} // namespace

void Renderer::Shutdown()
{
    WaitForGPUIdle();
    Internal::DestroySwapChain();
    Internal::ReleaseResourceInterface();
    // The compute queues went with the device-side context.
    GetRendererSettings().computeQueuesCreated = false;
    const bool live = ReportLiveDeviceObjects(GetDeviceSlot(0).device);
    if (live)
        RendererLog::Info("Renderer::Shutdown(): device objects still alive");
    s_liveObjectsFound.store(live);
    ReleaseAdaptersAndDevices();
}

namespace Internal
{
bool ShutdownFoundLiveObjects()
{
    return s_liveObjectsFound.load();
}
} // namespace Internal
} // namespace Graphics
