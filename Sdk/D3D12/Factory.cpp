// The DXGI side: the factory and its adapters (swap chains: SwapChain.cpp, outputs: Outputs.cpp).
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
        bool known = iid == IID_IUnknown || iid == IID_IDXGIAdapter || iid == IID_IDXGIAdapter1 ||
                     ((iid == IID_IDXGIAdapter2 || iid == IID_IDXGIAdapter3) && !m_setup.lacksAdapter3);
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
        return CreateSwapChainObject(queue, window, *desc, swapChain);
    }
    HRESULT MakeWindowAssociation(HWND window, UINT) override
    {
        return window == 0 || Window::IsWindow(window) ? S_OK : DXGI_ERROR_INVALID_CALL;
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
