// Renderer start-up: adapters and devices, the mode check, the device-side context of the
// resource manager (queues, translators, list pools, upload lists, descriptor heaps and
// residency), the built-in objects, the transient pool and the swap chain.
#include "Graphics/D3D12/Startup.h"

#include "Graphics/D3D12/Adapters.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/D3D12/RendererSettings.h"
#include "Graphics/D3D12/ResourceManagerStartup.h"
#include "Graphics/D3D12/ScreenModes.h"
#include "Graphics/D3D12/StateTables.h"
#include "Graphics/D3D12/TransientPool.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"
#include "Graphics/SubmissionList.h"

#include "D3D12/D3D12.h"

namespace Graphics
{
namespace
{
constexpr uint32_t kDx9Argb = 1001;
constexpr uint32_t kDx9Xrgb = 1002;
constexpr uint32_t kRgba8 = 28;
constexpr uint32_t kDirectListsPerNode = 1024;
constexpr uint32_t kComputeListsPerNode = 256;
uint32_t s_preallocatedLists[2] = {kDirectListsPerNode, kComputeListsPerNode};

void EnableDebugLayer()
{
    RendererLog::Info("Startup params has requested forced enable of debug layer");
    void* debug = nullptr;
    if (FAILED(D3D12GetDebugInterface(IID_ID3D12Debug, &debug)) || !debug)
    {
        RendererLog::Info("Unable to force on Debug layer.  D3D12GetDebugInterface failed");
        return;
    }
    // The layer only applies to devices made after it is on.
    const DeviceSlot& slot = GetDeviceSlot(0);
    if (slot.adapter || slot.device)
    {
        RendererLog::Info("Tearing down existing device so debug layer can be applied");
        ReleaseAdaptersAndDevices();
    }
    static_cast<ID3D12Debug*>(debug)->EnableDebugLayer();
    static_cast<ID3D12Debug*>(debug)->Release();
}
} // namespace

void Internal::SetPreallocatedListCounts(uint32_t direct, uint32_t compute)
{
    s_preallocatedLists[0] = direct;
    s_preallocatedLists[1] = compute;
}

int32_t Renderer::Startup(const StartupParams& params)
{
    static RendererLog::Site noDevice;
    static RendererLog::Site badMode;
    static RendererLog::Site noSwapChain;
    static RendererLog::Site noNode;
    if (Internal::IsResourceInterfaceStarted())
        return 0;
    CacheAllDeviceInfo();

    RendererSettings& settings = GetRendererSettings();
    settings = RendererSettings();
    settings.threadMode = int32_t(params.threadMode);
    settings.multiGpu = params.adapterSelection.nodeCount[0] > 1;
    const uint32_t backBufferFormat =
        params.backBufferFormat == kDx9Argb || params.backBufferFormat == kDx9Xrgb ? kRgba8 : params.backBufferFormat;
    SetAllowRootSignature11(params.allowRootSignature11 != 0);

    if (params.forceDebugLayer)
        EnableDebugLayer();

    AdapterSelection selection{};
    for (uint32_t i = 0; i < kDeviceSlots; ++i)
    {
        selection.adapterIndex[i] = params.adapterSelection.adapterIndex[i];
        selection.nodeCount[i] = params.adapterSelection.nodeCount[i];
    }
    if (!SelectAdaptersAndDevices(selection) || !GetDeviceSlot(0).device)
    {
        RendererLog::Counted(noDevice, "Renderer::Startup(): Failed to create DXGI adapter or device!");
        ReleaseAdaptersAndDevices();
        return 1;
    }

    const bool fullScreen = params.windowed == 0;
    Internal::SetBackBufferFormat(backBufferFormat, params.depthFormat);
    SetVSync(params.vsync != 0);
    const int32_t mode = Internal::CheckScreenMode(params.width, params.height, int32_t(params.msaaSampleCount), 0,
                                                   params.refreshRate, fullScreen, params.window);
    if (mode != 0)
    {
        RendererLog::Counted(badMode, "Renderer::Startup(): Failed to set screen mode!");
        ReleaseAdaptersAndDevices();
        return mode;
    }

    if (UseRootSignature11())
        RendererLog::Info("Using RS1.1");

    // Queues, translators, list pools, upload lists, descriptor heaps and residency of each node.
    const DeviceSlot& slot = GetDeviceSlot(0);
    ResourceManagerStart start;
    start.nodeCount = slot.nodeCount;
    start.computeQueues = params.asyncCompute != 0;
    start.directLists = s_preallocatedLists[0];
    start.computeLists = s_preallocatedLists[1];
    if (slot.nodeCount == 0)
    {
        // No node means no queue to run anything on: the start cannot go on.
        settings.copyQueuesCreated = settings.copyQueue = true;
        settings.computeQueuesCreated = settings.asyncCompute = start.computeQueues;
        RendererLog::Counted(noNode, "Renderer::Startup(): The device has no GPU node to start on!");
        ReleaseAdaptersAndDevices();
        return 1;
    }
    ResourceManagerStarted started;
    if (!StartResourceManager(slot.device, slot.adapter, start, &started) ||
        !Internal::AttachResourceInterfaceDevice(slot.device))
    {
        Shutdown();
        return 1;
    }
    settings.copyQueuesCreated = started.copyQueues;
    // Copy sets stay on the direct queue: the list pools hold direct and compute lists only.
    settings.copyQueue = false;
    settings.computeQueuesCreated = settings.asyncCompute = started.computeQueues;
    settings.nodeCount = GetRenderContext().nodeCount;

    if (!InitResourceTables() || !TransientPool::Init())
    {
        Shutdown();
        return 1;
    }

    const int32_t swapChain = Internal::SetScreenMode(params.width, params.height, int32_t(params.msaaSampleCount), 0,
                                                      params.refreshRate, fullScreen, params.window);
    if (swapChain != 0)
    {
        RendererLog::Counted(noSwapChain, "Renderer::Startup(): Failed to set screen mode!");
        Shutdown();
        return swapChain;
    }
    WaitForGPUIdle();
    // The shader package is loaded after start-up: nothing of an earlier one may stay behind.
    Internal::ClearStateTables();
    Internal::ShutdownPipelines();
    SubmissionList::EndFrame();
    Internal::MarkResourceInterfaceStarted();
    return 0;
}
} // namespace Graphics
