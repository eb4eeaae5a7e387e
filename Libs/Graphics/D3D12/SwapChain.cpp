// The swap chain and its back-buffer records. Each record is a texture resource record (its
// tracking part first, so state tracking treats it as any texture), the texture record and the
// slot entry; selecting a buffer copies them to the swap chain's texture handle and points the
// handle's render-target view at the buffer.
#include "Graphics/D3D12/SwapChain.h"

#include "Graphics/D3D12/DescriptorHeaps.h"
#include "Graphics/D3D12/Descriptions.h"
#include "Graphics/D3D12/FrameStep.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/TextureRecord.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"
#include "Graphics/ResourceList.h"
#include "Texture/Texture.h"

#include <algorithm>
#include <cstdio>
#include <vector>

namespace Graphics
{
namespace
{
struct BackBufferRecord
{
    // slot.record points at this member of the same object, so moving the object leaves that
    // pointer behind. CreateBackBuffers therefore refills every buffer's record after it has
    // resized the vector.
    TextureResourceRecord resource;
    DeviceTextureRecord texture;
    TextureSlot slot;
};

struct SwapChainState
{
    // 0 while no handle is taken. ReleaseBackBuffers keeps it, so users of the handle need no new
    // one after a resize.
    uint16_t textureHandle = 0;
    DXGI_SWAP_CHAIN_DESC1 desc{};
    bool windowed = true;
    IDXGISwapChain3* swapChain = nullptr;
    // Records move when the vector grows: only while the GPU is idle and no list holds them.
    std::vector<BackBufferRecord> backBuffers;
    bool haveBuffers = false;
};

SwapChainState& State()
{
    static SwapChainState state;
    return state;
}

// The handle's table entries name nothing: users of the handle skip their work.
void ClearHandle(uint16_t handle)
{
    // The table accessors wrap out-of-range handles, so without this test handle 32,768 would wipe
    // entry 0.
    if (handle == 0 || handle >= kTextureHandles)
        return;
    GetTextureSlot(handle) = TextureSlot{};
    GetTextureRecord(handle) = DeviceTextureRecord{};
}

void FillRecord(BackBufferRecord& record, ID3D12Resource* buffer, const DXGI_SWAP_CHAIN_DESC1& desc, uint16_t handle)
{
    TrackedResource::Init(record.resource.tracked);
    // The record takes over the reference that GetBuffer added; ReleaseBackBuffers gives it up.
    record.resource.tracked.resource[0] = buffer;
    // COMMON has the same value as D3D12's PRESENT state, the state a buffer must be in when it is
    // presented.
    record.resource.tracked.nodeState[0] = D3D12_RESOURCE_STATE_COMMON;
    record.resource.staging = nullptr;
    record.resource.flags = TextureResourceRecord::kRenderTarget;
    record.resource.free = 0;

    DeviceTextureRecord& texture = record.texture;
    texture = DeviceTextureRecord{};
    texture.writable = 1;
    texture.sampleCount = 1;
    texture.sampleQuality = 0;
    texture.mipCount = 1;
    texture.width = desc.Width;
    texture.height = uint16_t(desc.Height);
    texture.depth = 1;
    texture.arrayLayers = 1;
    texture.byteSize = Texture::GetSurfaceSize(desc.Format, desc.Width, desc.Height, 1, 1);
    texture.bytesPerElement = Texture::GetBitsPerPixel(desc.Format) / 8;
    texture.format = desc.Format;
    texture.kind = kTexture2D;
    texture.texture.rtv = D3D12_RENDER_TARGET_VIEW_DESC{};
    texture.texture.rtv.Format = desc.Format;
    texture.texture.rtv.ViewDimension = D3D12_RTV_DIMENSION_TEXTURE2D;
    texture.texture.resourceFormat = desc.Format;
    texture.texture.creationFlags = 4;
    texture.texture.source = kSourceCreated;
    texture.texture.viewFlags = 0;
    // This names the handle's table entry, not record.slot, because SelectBackBuffer copies this
    // texture record into the table.
    texture.texture.slot = &GetTextureSlot(handle);

    record.slot = TextureSlot{};
    record.slot.record = &record.resource.tracked;
}
} // namespace

HRESULT SwapChain::Create(const DXGI_SWAP_CHAIN_DESC1& desc, bool windowed, IDXGIFactory4* factory,
                          ID3D12CommandQueue* queue, uint64_t window)
{
    RendererLog::Info("Creating SwapChain");
    SwapChainState& state = State();
    IDXGISwapChain3* swapChain = nullptr;
    const HRESULT result = factory && queue
                               ? factory->CreateSwapChainForHwnd(queue, window, &desc, nullptr, nullptr, &swapChain)
                               : DXGI_ERROR_INVALID_CALL;
    if (FAILED(result) || !swapChain)
    {
        // state.swapChain still holds an earlier chain, if there was one, so Destroy takes that
        // down and returns its handle.
        Destroy();
        return FAILED(result) ? result : E_FAIL;
    }
    state.swapChain = swapChain;
    swapChain->GetDesc1(&state.desc); // the size filled in from the window
    state.windowed = windowed;
    // When the buffers fail, the chain stays in the state, where a later Destroy finds and
    // releases it.
    return CreateBackBuffers() ? S_OK : E_FAIL;
}

void SwapChain::Destroy()
{
    SwapChainState& state = State();
    if (state.swapChain)
    {
        RendererLog::Info("Destroying SwapChain");
        // The GPU may still be drawing into the buffers, so their references can be dropped only
        // after it has finished.
        Renderer::WaitForGPUIdle();
        ReleaseBackBuffers();
        state.backBuffers.clear();
        state.backBuffers.shrink_to_fit();
        BOOL fullscreen = 0;
        IDXGIOutput* output = nullptr;
        // DXGI does not allow a swap chain to be released while it is fullscreen. The call also
        // hands back a reference to the output, which is released below.
        if (SUCCEEDED(state.swapChain->GetFullscreenState(&fullscreen, &output)) && fullscreen)
            state.swapChain->SetFullscreenState(0, nullptr);
        if (output)
            output->Release();
        state.swapChain->Release();
        state.swapChain = nullptr;
    }
    if (state.textureHandle)
    {
        // The entries are wiped before the handle goes back, so its next owner does not find the
        // old chain's data.
        ClearHandle(state.textureHandle);
        ResourceList::Get(ResourceKind::Texture).ReturnResource(state.textureHandle);
        state.textureHandle = 0;
    }
    state.haveBuffers = false;
}

bool SwapChain::CreateBackBuffers()
{
    SwapChainState& state = State();
    if (!state.swapChain)
        return false;
    const uint32_t count = state.desc.BufferCount;
    // The vector only grows here; after a drop from 3 buffers to 2, the third record stays behind
    // without a resource.
    if (state.backBuffers.size() < count)
    {
        if (state.backBuffers.capacity() < count)
            state.backBuffers.reserve(std::max<size_t>(count, state.backBuffers.capacity() * 2));
        state.backBuffers.resize(count);
    }
    if (state.textureHandle == 0)
    {
        const uint32_t handle = ResourceList::Get(ResourceKind::Texture).AddResource();
        // 0 means the list is full. The upper limit keeps the handle inside the texture tables.
        if (handle == 0 || handle >= kTextureHandles)
        {
            static RendererLog::Site noHandle;
            RendererLog::Counted(noHandle, "SwapChain: no texture handle is left for the back buffer");
            return false;
        }
        state.textureHandle = uint16_t(handle);
    }
    for (uint32_t i = 0; i < count; ++i)
    {
        ID3D12Resource* buffer = nullptr;
        if (FAILED(state.swapChain->GetBuffer(i, &buffer)) || !buffer)
        {
            // Buffers 0 to i - 1 already hold references, so they are released before leaving.
            ReleaseBackBuffers();
            return false;
        }
        char name[32];
        std::snprintf(name, sizeof(name), "SwapChain_%u", i);
        SetDebugName(buffer, name);
        FillRecord(state.backBuffers[i], buffer, state.desc, state.textureHandle);
    }
    state.haveBuffers = true;
    // Must follow haveBuffers, because SelectBackBuffer returns early while it is false.
    SelectBackBuffer(GetCurrentBackBufferIndex());
    return true;
}

// DXGI refuses to resize the buffers while references to them are held, so this has to run first.
// A second call finds null pointers and releases nothing.
void SwapChain::ReleaseBackBuffers()
{
    SwapChainState& state = State();
    for (BackBufferRecord& record : state.backBuffers)
    {
        if (ID3D12Resource*& resource = record.resource.tracked.resource[0])
        {
            resource->Release();
            resource = nullptr;
        }
        record.slot.record = nullptr;
    }
    state.haveBuffers = false;
    ClearHandle(state.textureHandle);
}

void SwapChain::SelectBackBuffer(uint32_t index)
{
    SwapChainState& state = State();
    const uint16_t handle = state.textureHandle;
    if (!state.haveBuffers || handle == 0 || index >= state.backBuffers.size())
        return;
    BackBufferRecord& record = state.backBuffers[index];
    // The current index moves with Present, so the handle goes on naming the earlier buffer until
    // this runs again.
    GetTextureSlot(handle) = record.slot;
    GetTextureRecord(handle) = record.texture;
    ID3D12Device* device = GetRenderContext().device;
    const DescriptorHeap& views = GetNodeDescriptorHeaps(0).renderTargetViews;
    // The same descriptor is rewritten at each switch. D3D12 reads a render-target descriptor when
    // the bind command is recorded, so lists recorded earlier keep their buffer.
    if (device && views.heap)
        device->CreateRenderTargetView(record.resource.tracked.resource[0], &record.texture.texture.rtv,
                                       views.At(handle));
}

bool SwapChain::ResizeTarget(const DXGI_MODE_DESC& mode)
{
    SwapChainState& state = State();
    const HRESULT result = state.swapChain ? state.swapChain->ResizeTarget(&mode) : DXGI_ERROR_INVALID_CALL;
    if (FAILED(result))
    {
        static RendererLog::Site failed;
        RendererLog::Counted(failed, "Calling ResizeTarget() on the swap chain failed! Error: 0x%x", uint32_t(result));
        return false;
    }
    return true;
}

bool SwapChain::SetFullscreen(bool fullscreen)
{
    SwapChainState& state = State();
    // Without a chain there is nothing to switch; this counts as success and leaves `windowed`
    // alone.
    if (!state.swapChain)
        return true;
    const HRESULT result = state.swapChain->SetFullscreenState(fullscreen ? 1 : 0, nullptr);
    if (FAILED(result))
    {
        static RendererLog::Site failed;
        RendererLog::Counted(failed, "Calling SetFullscreen() on the swap chain failed! Error: 0x%x", uint32_t(result));
        return false;
    }
    state.windowed = !fullscreen;
    return true;
}

bool SwapChain::IsFullscreenNow(bool fallback)
{
    SwapChainState& state = State();
    BOOL fullscreen = 0;
    // DXGI is asked instead of `windowed`, since the system can end fullscreen without a call to
    // SetFullscreen.
    if (!state.swapChain || FAILED(state.swapChain->GetFullscreenState(&fullscreen, nullptr)))
        return fallback;
    return fullscreen != 0;
}

uint32_t SwapChain::GetCurrentBackBufferIndex()
{
    SwapChainState& state = State();
    // 0 is also the answer without a chain; Internal::GetSwapChainIndex tells the two cases apart.
    return state.swapChain ? state.swapChain->GetCurrentBackBufferIndex() : 0;
}

HRESULT SwapChain::GetContainingOutput(IDXGIOutput** output)
{
    SwapChainState& state = State();
    if (!output)
        return E_POINTER;
    *output = nullptr;
    // On success the caller owns a reference to the output and must release it.
    return state.swapChain ? state.swapChain->GetContainingOutput(output) : DXGI_ERROR_INVALID_CALL;
}

IDXGISwapChain3* SwapChain::Get()
{
    return State().swapChain;
}

uint16_t SwapChain::GetTextureHandle()
{
    return State().textureHandle;
}

const DXGI_SWAP_CHAIN_DESC1& SwapChain::GetDesc()
{
    return State().desc;
}

void SwapChain::SetDescSize(uint32_t width, uint32_t height)
{
    // Changes the stored copy alone, not the chain. GetBackBufferWidth and GetBackBufferHeight
    // report it at once, and the next CreateBackBuffers puts it in the records.
    State().desc.Width = width;
    State().desc.Height = height;
}

bool SwapChain::HasBackBuffers()
{
    return State().haveBuffers;
}

bool Internal::GetSwapChainIndex(uint32_t& index)
{
    if (!SwapChain::Get())
        return false;
    index = SwapChain::GetCurrentBackBufferIndex();
    return true;
}

TextureHandle Renderer::GetBackBuffer()
{
    return SwapChain::GetTextureHandle();
}

uint32_t Renderer::GetBackBufferWidth()
{
    return SwapChain::GetDesc().Width;
}

uint32_t Renderer::GetBackBufferHeight()
{
    return SwapChain::GetDesc().Height;
}
} // namespace Graphics
