// Present: the back buffer is brought to the present state on node 0's direct queue, shown
// with the vsync flag (tearing allowed in a window without vsync), and the next buffer takes
// the back-buffer handle. A failed present is logged; nothing is recreated.
#include "Graphics/D3D12/Adapters.h"
#include "Graphics/D3D12/CmdList.h"
#include "Graphics/D3D12/CmdListPool.h"
#include "Graphics/D3D12/CommandTranslator.h"
#include "Graphics/D3D12/DebugMessages.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/D3D12/ScreenModes.h"
#include "Graphics/D3D12/SwapChain.h"
#include "Graphics/D3D12/TextureRecord.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"

#include "D3D12/D3D12.h"

#include <atomic>

namespace Graphics
{
namespace
{
// Atomic so that the setting can be changed on one thread while another presents.
std::atomic<bool> s_vsync{true};

// The back buffer's transition to the common (present) state, recorded and run on node 0's
// direct queue. Nothing to do while the records are released.
void TransitionBackBufferToPresent()
{
    const uint16_t handle = SwapChain::GetTextureHandle();
    if (handle == 0 || !SwapChain::HasBackBuffers())
        return;
    // A null record or a missing queue skips the transition; Present goes on without it.
    TrackedResource* record = GetTextureSlot(handle).record;
    GPUQueue& queue = GPUQueue::Get(0, kGfxQueue);
    if (!record || !queue.queue)
        return;
    CmdList* list = CmdListPool::Acquire(0, D3D12_COMMAND_LIST_TYPE_DIRECT);
    if (!list)
        return;
    // When Begin fails nothing is recorded or executed, but the list still goes back to the pool
    // below.
    if (list->Begin(D3D12_COMMAND_LIST_TYPE_DIRECT, Internal::GetSharedRootSignature(), 0))
    {
        // In D3D12 the common and the present state have the same value, so a transition to common
        // makes the buffer presentable.
        CommandTranslator::Get(D3D12_COMMAND_LIST_TYPE_DIRECT, 0).TransitionToCommon(*list, *record);
        // The states are snapshotted and resolved after the transition is recorded and before the
        // list is executed.
        list->SnapshotStates();
        list->ResolveStates();
        queue.ExecuteCommandLists(1, &list);
    }
    CmdListPool::Release(list);
}

// Only "device removed" has a further reason to ask the device for; a reset or any other code is
// logged directly. Each message has its own static site, so one kind of failure is counted apart
// from the others.
void LogPresentFailure(HRESULT result)
{
    if (result == DXGI_ERROR_DEVICE_RESET)
    {
        static RendererLog::Site reset;
        RendererLog::Counted(reset, "Renderer::Present(): DXGI Error: Device reset");
        return;
    }
    if (result != DXGI_ERROR_DEVICE_REMOVED)
    {
        static RendererLog::Site other;
        RendererLog::Counted(other, "Present failed with HRESULT: 0x%x", uint32_t(result));
        return;
    }
    ID3D12Device* device = GetDeviceSlot(0).device;
    // Without a device the reason stays S_OK, which falls to the default case and is logged as
    // 0x0.
    const HRESULT reason = device ? device->GetDeviceRemovedReason() : S_OK;
    switch (reason)
    {
    case DXGI_ERROR_INVALID_CALL:
    {
        static RendererLog::Site site;
        RendererLog::Counted(site, "Renderer::Present(): DXGI Error: Invalid Call");
        break;
    }
    case DXGI_ERROR_DEVICE_REMOVED:
    {
        static RendererLog::Site site;
        RendererLog::Counted(site, "Renderer::Present(): DXGI Error: Device Removed");
        break;
    }
    case DXGI_ERROR_DEVICE_HUNG:
    {
        static RendererLog::Site site;
        RendererLog::Counted(site, "Renderer::Present(): DXGI Error: Device Hung");
        break;
    }
    case DXGI_ERROR_DEVICE_RESET:
    {
        static RendererLog::Site site;
        RendererLog::Counted(site, "Renderer::Present(): DXGI Error: Device Reset");
        break;
    }
    case DXGI_ERROR_DRIVER_INTERNAL_ERROR:
    {
        static RendererLog::Site site;
        RendererLog::Counted(site, "Renderer::Present(): DXGI Error: Driver Internal Error");
        break;
    }
    default:
    {
        static RendererLog::Site site;
        RendererLog::Counted(site, "Renderer::Present(): DXGI Device removed with reason: 0x%x", uint32_t(reason));
        break;
    }
    }
}
} // namespace

bool Renderer::Present()
{
    IDXGISwapChain3* swapChain = SwapChain::Get();
    if (!swapChain)
        return false;
    const bool fullscreen = SwapChain::IsFullscreenNow(Internal::GetWantFullscreen());
    // Must be submitted before the swap chain's Present, which needs the buffer in the present
    // state.
    TransitionBackBufferToPresent();
    // Read once, so that the interval and the flag agree even if SetVSync runs in between.
    const bool vsync = s_vsync.load();
    // DXGI accepts the tearing flag only with interval 0 and outside exclusive fullscreen. Vsync
    // gives (1, 0), a window without vsync (0, tearing), fullscreen without vsync (0, 0).
    const HRESULT result = swapChain->Present(vsync ? 1 : 0, !vsync && !fullscreen ? DXGI_PRESENT_ALLOW_TEARING : 0);
    // Done after Present, which moves the swap chain on to its next buffer, and also when Present
    // failed.
    SwapChain::SelectBackBuffer(SwapChain::GetCurrentBackBufferIndex());
    // The debug messages of every device slot are drained before the failure is logged, so they
    // come ahead of it.
    for (uint32_t slot = 0; slot < kDeviceSlots; ++slot)
    {
        if (ID3D12InfoQueue* infoQueue = GetDeviceSlot(slot).infoQueue)
            DrainDebugMessages(infoQueue);
    }
    if (FAILED(result))
        LogPresentFailure(result);
    // Success codes other than S_OK, such as DXGI_STATUS_OCCLUDED, count as presented.
    return SUCCEEDED(result);
}

void Renderer::SetVSync(bool vsync)
{
    s_vsync.store(vsync);
}

bool Renderer::GetVSync()
{
    return s_vsync.load();
}
} // namespace Graphics
