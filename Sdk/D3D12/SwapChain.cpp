// The swap chain of the software device on a headless window: its buffers really flip, a
// present checks the shown buffer is in the present state (a debug-layer error otherwise) and
// follows DXGI's rules for sync intervals and tearing. The shown buffer can be written as a PNG
// file (PresentImages.cpp) and, on a display, is shown in the window (PresentWindow.cpp).
// Fullscreen is the window's desktop full screen there, and a state of the chain headless.
#include "Internal.h"
#include "PresentImages.h"
#include "PresentWindow.h"

#include "Window/Display.h"
#include "Window/Window.h"

#include <mutex>
#include <vector>

namespace D3D12Internal
{
namespace
{
// One process-wide slot holding the outcome that tests impose on presents. Both results are read
// and written under the lock, so a reader never sees a result paired with another call's removed
// reason.
struct InjectedPresent
{
    std::mutex lock;
    HRESULT result = S_OK;
    HRESULT removedReason = S_OK;
};

InjectedPresent& Injected()
{
    // A function-local static is built once, on first use, even when several threads arrive
    // together. Every chain shares it, so an injected result hits all of them.
    static InjectedPresent injected;
    return injected;
}

HRESULT InjectedPresentResult()
{
    InjectedPresent& injected = Injected();
    std::lock_guard<std::mutex> guard(injected.lock);
    return injected.result;
}
} // namespace

HRESULT PresentRemovedReason()
{
    InjectedPresent& injected = Injected();
    std::lock_guard<std::mutex> guard(injected.lock);
    // The reason counts only while the injected result is exactly DXGI_ERROR_DEVICE_REMOVED. With
    // any other injected failure, presents fail but this still reports S_OK.
    return injected.result == DXGI_ERROR_DEVICE_REMOVED ? injected.removedReason : S_OK;
}

// Holds a reference on the device and one on each buffer. The window is only a handle, so Present
// and SetFullscreenState check that it still exists before going on.
class SwapChain final : public IDXGISwapChain3
{
public:
    SwapChain(ID3D12Device* device, HWND window, const DXGI_SWAP_CHAIN_DESC1& desc)
        : m_device(device), m_window(window), m_desc(desc)
    {
        m_device->AddRef();
    }
    ~SwapChain() override
    {
        // The program's last frames are on disk when its window's chain goes.
        FlushPresentedImages();
        // The buffers go before the device reference that was taken in the constructor.
        ReleaseBuffers();
        m_device->Release();
    }

    // Expects m_buffers to be empty and m_desc to have passed Complete, as it appends without
    // clearing. It either makes all BufferCount buffers or leaves none.
    HRESULT MakeBuffers()
    {
        for (UINT i = 0; i < m_desc.BufferCount; ++i)
        {
            D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, 0, 0, 1, 1};
            D3D12_RESOURCE_DESC desc{};
            desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
            desc.Width = m_desc.Width;
            desc.Height = m_desc.Height;
            desc.DepthOrArraySize = 1;
            desc.MipLevels = 1;
            desc.Format = m_desc.Format;
            desc.SampleDesc = {1, 0};
            desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
            ID3D12Resource* buffer = nullptr;
            // Buffers start in the present state, so a first Present with no barrier before it
            // passes the state check.
            HRESULT result = m_device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc,
                                                               D3D12_RESOURCE_STATE_PRESENT, nullptr, &buffer);
            if (FAILED(result))
            {
                // Drops the buffers made before the failing one; GetBuffer and Present then answer
                // DXGI_ERROR_INVALID_CALL.
                ReleaseBuffers();
                return result;
            }
            m_buffers.push_back(buffer);
        }
        m_current = 0;
        return S_OK;
    }

    HRESULT GetBuffer(UINT index, ID3D12Resource** buffer) override
    {
        if (!buffer)
            return E_POINTER;
        *buffer = nullptr;
        if (index >= m_buffers.size())
            return DXGI_ERROR_INVALID_CALL;
        // The caller gets its own reference and must release it before ResizeBuffers, which
        // refuses while one is outstanding.
        m_buffers[index]->AddRef();
        *buffer = m_buffers[index];
        return S_OK;
    }
    UINT GetCurrentBackBufferIndex() override { return m_current; }

    // Failures come in a fixed order: lost window or forced failure, injected result, then bad
    // arguments. None of them, nor a test present, moves the current buffer, the count or the
    // record.
    HRESULT Present(UINT syncInterval, UINT flags) override
    {
        if (!Window::IsWindow(m_window) || IsFailing(D3D12Test::Failure::Present))
            return DXGI_ERROR_DEVICE_REMOVED;
        // Only failing codes are taken over; an injected success, S_OK included, lets the present
        // run normally.
        const HRESULT injected = InjectedPresentResult();
        if (FAILED(injected))
            return injected;
        if (syncInterval > 4)
            return DXGI_ERROR_INVALID_CALL;
        // Tearing needs a chain made for it, no sync interval and a window (DXGI refuses it in
        // fullscreen).
        if ((flags & DXGI_PRESENT_ALLOW_TEARING) &&
            (!(m_desc.Flags & DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING) || syncInterval != 0 || m_fullscreen))
            return DXGI_ERROR_INVALID_CALL;
        // A test present stops here, after the argument checks and before a buffer is touched.
        if (flags & DXGI_PRESENT_TEST)
            return S_OK;
        if (m_buffers.empty())
            return DXGI_ERROR_INVALID_CALL;
        auto* shown = static_cast<Resource*>(m_buffers[m_current]);
        // Each buffer has one mip and one array slice, so subresource 0 is the whole of it.
        if (shown->GetState(0) != D3D12_RESOURCE_STATE_PRESENT)
            RaiseCheck(D3D12_MESSAGE_ID_RESOURCE_STATE_DISALLOWS_COMMAND,
                       "Present: back buffer %u is in state 0x%x, not the present state", m_current,
                       shown->GetState(0));
        WritePresentedImage(*shown);
        ReleaseRepeatedStorage();
        ShowPresentedImage(m_window, *shown, syncInterval);
        m_record.lastSyncInterval = syncInterval;
        m_record.lastFlags = flags;
        m_record.presentedBuffers.push_back(m_current);
        // Steps through the buffers in a ring: with three, the indices run 0, 1, 2, 0. The modulo
        // cannot divide by zero because an empty list returned earlier.
        m_current = (m_current + 1) % UINT(m_buffers.size());
        ++m_presents;
        return S_OK;
    }

    HRESULT ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format, UINT flags) override
    {
        for (ID3D12Resource* buffer : m_buffers)
        {
            // A count of 1 is the chain's own reference. The loop ends before anything changes, so
            // a refusal leaves every buffer in place.
            if (buffer->GetReferenceCount() != 1)
                return DXGI_ERROR_INVALID_CALL;
        }
        // Works on a copy so that m_desc and the old buffers survive if Complete rejects the new
        // values. A count of 0 or an unknown format keeps the present one, a zero size is taken
        // from the window, and the flags are always replaced.
        DXGI_SWAP_CHAIN_DESC1 desc = m_desc;
        if (bufferCount)
            desc.BufferCount = bufferCount;
        if (format != DXGI_FORMAT_UNKNOWN)
            desc.Format = format;
        desc.Width = width;
        desc.Height = height;
        desc.Flags = flags;
        HRESULT result = Complete(m_window, desc);
        if (FAILED(result))
            return result;
        ReleaseBuffers();
        m_desc = desc;
        // The old buffers are already gone here, so a failure leaves the chain without any. On
        // success the current index restarts at 0, while the present count and the record carry
        // on.
        return MakeBuffers();
    }
    HRESULT ResizeTarget(const DXGI_MODE_DESC* mode) override
    {
        if (!mode)
            return DXGI_ERROR_INVALID_CALL;
        // The request is only noted for TakeSwapChainRecord; neither the window nor the buffers
        // change size.
        m_record.targets.push_back(*mode);
        return S_OK;
    }
    HRESULT GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) override
    {
        if (!desc)
            return E_POINTER;
        *desc = m_desc;
        return S_OK;
    }
    HRESULT SetFullscreenState(BOOL fullscreen, void*) override
    {
        if (!Window::IsWindow(m_window))
            return DXGI_ERROR_INVALID_CALL;
        // A display that refuses the change leaves the chain as it was.
        if (!Window::SetWindowFullscreen(m_window, fullscreen != 0))
            return DXGI_ERROR_UNSUPPORTED;
        m_fullscreen = fullscreen ? 1 : 0;
        // Counts each accepted call, even one that asks for the state the chain is already in.
        ++m_record.fullscreenChanges;
        return S_OK;
    }
    HRESULT GetFullscreenState(BOOL* fullscreen, IDXGIOutput** output) override
    {
        if (fullscreen)
            *fullscreen = m_fullscreen;
        // The output is null while windowed; both out parameters may be left null by the caller.
        if (output)
        {
            *output = nullptr;
            if (m_fullscreen)
                MakeOutput(0, output);
        }
        return S_OK;
    }
    HRESULT GetContainingOutput(IDXGIOutput** output) override { return MakeOutput(0, output); }
    UINT64 GetPresentCount() override { return m_presents; }

    const D3D12Test::SwapChainRecord& GetRecord() const { return m_record; }
    void ForgetRecord() { m_record = D3D12Test::SwapChainRecord{}; }

    // Fills a zero size from the window and checks the rest.
    static HRESULT Complete(HWND window, DXGI_SWAP_CHAIN_DESC1& desc)
    {
        if (desc.Width == 0 || desc.Height == 0)
        {
            Window::Rect client{};
            if (!Window::GetClientRect(window, client))
                return DXGI_ERROR_INVALID_CALL;
            // Each side is filled on its own: width 0 and height 600 on a 1280 by 720 client area
            // become 1280 by 600.
            if (desc.Width == 0)
                desc.Width = UINT(client.right - client.left);
            if (desc.Height == 0)
                desc.Height = UINT(client.bottom - client.top);
        }
        // The second zero test catches a window whose client area is itself empty.
        if (desc.Width == 0 || desc.Height == 0 || desc.Width > 16384 || desc.Height > 16384 || desc.BufferCount < 2 ||
            desc.BufferCount > 16 || desc.SampleDesc.Count != 1 || DXGIFormatBytesPerPixel(desc.Format) == 0 ||
            DXGIFormatIsDepth(desc.Format))
            return DXGI_ERROR_INVALID_CALL;
        return S_OK;
    }

private:
    void ReleaseBuffers()
    {
        for (ID3D12Resource* buffer : m_buffers)
            buffer->Release();
        m_buffers.clear();
    }

    ID3D12Device* m_device;
    HWND m_window;
    DXGI_SWAP_CHAIN_DESC1 m_desc;
    std::vector<ID3D12Resource*> m_buffers;
    // Index of the buffer the next Present shows.
    UINT m_current = 0;
    UINT64 m_presents = 0;
    BOOL m_fullscreen = 0;
    // What happened since the record was last taken; presentedBuffers gains one index per
    // completed present until then.
    D3D12Test::SwapChainRecord m_record;
};

HRESULT CreateSwapChainObject(ID3D12CommandQueue* queue, HWND window, const DXGI_SWAP_CHAIN_DESC1& desc,
                              IDXGISwapChain3** swapChain)
{
    DXGI_SWAP_CHAIN_DESC1 completed = desc;
    HRESULT result = SwapChain::Complete(window, completed);
    if (FAILED(result))
        return result;
    // From here the chain owns its resources, so the failure path below lets go of it through
    // Release. The out pointer is written only on success.
    auto* chain = new SwapChain(GetQueueDevice(queue), window, completed);
    result = chain->MakeBuffers();
    if (FAILED(result))
    {
        chain->Release();
        return result;
    }
    *swapChain = chain;
    return S_OK;
}
} // namespace D3D12Internal

D3D12Test::SwapChainRecord D3D12Test::TakeSwapChainRecord(IDXGISwapChain3* swapChain)
{
    // The cast gives null for a null pointer or another implementation of the interface, and the
    // caller then gets an empty record.
    auto* own = dynamic_cast<D3D12Internal::SwapChain*>(swapChain);
    if (!own)
        return SwapChainRecord{};
    // A copy is needed, since GetRecord returns a reference to the member that ForgetRecord
    // resets.
    SwapChainRecord record = own->GetRecord();
    own->ForgetRecord();
    return record;
}

// Stays in force for every chain until called again; passing S_OK ends the injection.
void D3D12Test::SetPresentResult(HRESULT result, HRESULT removedReason)
{
    D3D12Internal::InjectedPresent& injected = D3D12Internal::Injected();
    std::lock_guard<std::mutex> guard(injected.lock);
    injected.result = result;
    injected.removedReason = removedReason;
}
