#pragma once
// What DXGI and Direct3D 12 share: result codes and the reference-counted object base.
#include <atomic>
#include <cstdint>

using HRESULT = int32_t;
using UINT = uint32_t;
using UINT64 = uint64_t;
using BOOL = int32_t;
using FLOAT = float;
using HWND = uint64_t; // a Window::Handle

constexpr HRESULT S_OK = 0;
constexpr HRESULT S_FALSE = 1;
constexpr HRESULT E_FAIL = HRESULT(0x80004005u);
constexpr HRESULT E_INVALIDARG = HRESULT(0x80070057u);
constexpr HRESULT E_OUTOFMEMORY = HRESULT(0x8007000Eu);
constexpr HRESULT E_POINTER = HRESULT(0x80004003u);
constexpr HRESULT DXGI_ERROR_INVALID_CALL = HRESULT(0x887A0001u);
constexpr HRESULT DXGI_ERROR_NOT_FOUND = HRESULT(0x887A0002u);
constexpr HRESULT DXGI_ERROR_UNSUPPORTED = HRESULT(0x887A0004u);
constexpr HRESULT DXGI_ERROR_DEVICE_REMOVED = HRESULT(0x887A0005u);

constexpr bool SUCCEEDED(HRESULT result) { return result >= 0; }
constexpr bool FAILED(HRESULT result) { return result < 0; }

// Every object starts with one reference, owned by whoever created it.
class IUnknown
{
public:
    uint32_t AddRef() { return m_references.fetch_add(1) + 1; }
    // The current count (the swap chain checks its buffers are free before resizing).
    uint32_t GetReferenceCount() const { return m_references.load(); }
    uint32_t Release()
    {
        uint32_t left = m_references.fetch_sub(1) - 1;
        if (left == 0)
            delete this;
        return left;
    }

protected:
    IUnknown();
    virtual ~IUnknown();

private:
    std::atomic<uint32_t> m_references{1};
};
