// The DXGI side: the factory, its adapters and swap chains on the headless window.
#include "Internal.h"

#include "Window/Window.h"

#include <algorithm>
#include <cstddef>
#include <cstring>
#include <vector>

namespace D3D12Internal
{
namespace
{
class Adapter final : public IDXGIAdapter3
{
public:
    explicit Adapter(const D3D12Test::AdapterSetup& setup) : m_setup(setup) {}
    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        bool known = iid == IID_IUnknown || iid == IID_IDXGIAdapter || iid == IID_IDXGIAdapter1
                     || ((iid == IID_IDXGIAdapter2 || iid == IID_IDXGIAdapter3) && !m_setup.lacksAdapter3);
        if (!known)
            return E_NOINTERFACE;
        AddRef();
        *object = static_cast<IDXGIAdapter3*>(this);
        return S_OK;
    }
    HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) override
    {
        if (!desc)
            return E_INVALIDARG;
        std::memcpy(desc, &m_setup.desc, sizeof(*desc)); // the same fields, in the same order
        return S_OK;
    }
    HRESULT GetDesc1(DXGI_ADAPTER_DESC1* desc) override
    {
        if (!desc)
            return E_INVALIDARG;
        *desc = m_setup.desc;
        return S_OK;
    }
    HRESULT GetDesc2(DXGI_ADAPTER_DESC2* desc) override
    {
        if (!desc)
            return E_INVALIDARG;
        std::memcpy(desc, &m_setup.desc, sizeof(m_setup.desc));
        desc->GraphicsPreemptionGranularity = m_setup.graphicsPreemptionGranularity;
        desc->ComputePreemptionGranularity = m_setup.computePreemptionGranularity;
        return S_OK;
    }
    HRESULT EnumOutputs(UINT index, IDXGIOutput** output) override { return MakeOutput(index, output); }
    HRESULT QueryVideoMemoryInfo(UINT nodeIndex, DXGI_MEMORY_SEGMENT_GROUP group,
                                 DXGI_QUERY_VIDEO_MEMORY_INFO* info) override
    {
        if (nodeIndex >= m_setup.nodeCount)
            return DXGI_ERROR_INVALID_CALL;
        return QueryVideoMemory(nodeIndex, group, info);
    }

    const D3D12Test::AdapterSetup& GetSetup() const { return m_setup; }

private:
    D3D12Test::AdapterSetup m_setup;
};
static_assert(offsetof(DXGI_ADAPTER_DESC1, AdapterLuid) == offsetof(DXGI_ADAPTER_DESC, AdapterLuid));
static_assert(offsetof(DXGI_ADAPTER_DESC2, Flags) == offsetof(DXGI_ADAPTER_DESC1, Flags));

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
        ReleaseBuffers();
        m_device->Release();
    }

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
            HRESULT result = m_device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc,
                                                               D3D12_RESOURCE_STATE_PRESENT, nullptr, &buffer);
            if (FAILED(result))
            {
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
        m_buffers[index]->AddRef();
        *buffer = m_buffers[index];
        return S_OK;
    }
    UINT GetCurrentBackBufferIndex() override { return m_current; }
    HRESULT Present(UINT, UINT flags) override
    {
        if (!Window::IsWindow(m_window) || IsFailing(D3D12Test::Failure::Present))
            return DXGI_ERROR_DEVICE_REMOVED;
        if (flags & DXGI_PRESENT_TEST)
            return S_OK;
        m_current = (m_current + 1) % UINT(m_buffers.size());
        ++m_presents;
        return S_OK;
    }
    HRESULT ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format, UINT flags) override
    {
        for (ID3D12Resource* buffer : m_buffers)
        {
            if (buffer->GetReferenceCount() != 1)
                return DXGI_ERROR_INVALID_CALL;
        }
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
        return MakeBuffers();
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
        m_fullscreen = fullscreen ? 1 : 0;
        return S_OK;
    }
    HRESULT GetFullscreenState(BOOL* fullscreen, void** output) override
    {
        if (fullscreen)
            *fullscreen = m_fullscreen;
        if (output)
            *output = nullptr;
        return S_OK;
    }
    HRESULT GetContainingOutput(IDXGIOutput** output) override { return MakeOutput(0, output); }
    UINT64 GetPresentCount() override { return m_presents; }

    // Fills a zero size from the window and checks the rest.
    static HRESULT Complete(HWND window, DXGI_SWAP_CHAIN_DESC1& desc)
    {
        if (desc.Width == 0 || desc.Height == 0)
        {
            Window::Rect client{};
            if (!Window::GetClientRect(window, client))
                return DXGI_ERROR_INVALID_CALL;
            if (desc.Width == 0)
                desc.Width = UINT(client.right - client.left);
            if (desc.Height == 0)
                desc.Height = UINT(client.bottom - client.top);
        }
        if (desc.Width == 0 || desc.Height == 0 || desc.Width > 16384 || desc.Height > 16384
            || desc.BufferCount < 2 || desc.BufferCount > 16 || desc.SampleDesc.Count != 1
            || DXGIFormatBytesPerPixel(desc.Format) == 0 || DXGIFormatIsDepth(desc.Format))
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
    UINT m_current = 0;
    UINT64 m_presents = 0;
    BOOL m_fullscreen = 0;
};

class Factory final : public IDXGIFactory4
{
public:
    HRESULT EnumAdapters(UINT index, IDXGIAdapter** adapter) override
    {
        IDXGIAdapter1* found = nullptr;
        HRESULT result = EnumAdapters1(index, adapter ? &found : nullptr);
        if (adapter)
            *adapter = found;
        return result;
    }
    HRESULT EnumAdapters1(UINT index, IDXGIAdapter1** adapter) override
    {
        if (!adapter)
            return E_INVALIDARG;
        *adapter = nullptr;
        std::vector<D3D12Test::AdapterSetup> adapters = GetAdapterSetups();
        if (index >= adapters.size())
            return DXGI_ERROR_NOT_FOUND;
        *adapter = new Adapter(adapters[index]);
        return S_OK;
    }

    HRESULT CreateSwapChainForHwnd(ID3D12CommandQueue* queue, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                   const void*, void*, IDXGISwapChain3** swapChain) override
    {
        if (!swapChain)
            return E_POINTER;
        *swapChain = nullptr;
        if (!queue || !desc || !Window::IsWindow(window))
            return DXGI_ERROR_INVALID_CALL;
        if (IsFailing(D3D12Test::Failure::CreateSwapChain))
            return E_FAIL;
        DXGI_SWAP_CHAIN_DESC1 completed = *desc;
        HRESULT result = SwapChain::Complete(window, completed);
        if (FAILED(result))
            return result;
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
};
} // namespace

const D3D12Test::AdapterSetup* SetupOfAdapter(IUnknown* adapter)
{
    auto* known = dynamic_cast<Adapter*>(adapter);
    return known ? &known->GetSetup() : nullptr;
}
} // namespace D3D12Internal

HRESULT CreateDXGIFactory1(const IID& iid, void** factory)
{
    if (!factory)
        return E_POINTER;
    *factory = nullptr;
    if (!(iid == IID_IDXGIFactory4))
        return E_NOINTERFACE;
    IDXGIFactory4* made = nullptr;
    HRESULT result = CreateDXGIFactory2(0, &made);
    *factory = made;
    return result;
}

bool DXGIGetDriverVersion(IDXGIAdapter* adapter, char* text, size_t capacity)
{
    if (!text || capacity == 0)
        return false;
    text[0] = 0;
    const D3D12Test::AdapterSetup* setup = D3D12Internal::SetupOfAdapter(adapter);
    if (!setup)
        return false;
    size_t length = strnlen(setup->driverVersion, sizeof(setup->driverVersion));
    length = std::min(length, capacity - 1);
    std::memcpy(text, setup->driverVersion, length);
    text[length] = 0;
    return true;
}

HRESULT CreateDXGIFactory2(UINT, IDXGIFactory4** factory)
{
    if (!factory)
        return E_POINTER;
    *factory = nullptr;
    if (D3D12Internal::IsFailing(D3D12Test::Failure::CreateFactory))
        return E_FAIL;
    *factory = new D3D12Internal::Factory();
    return S_OK;
}
