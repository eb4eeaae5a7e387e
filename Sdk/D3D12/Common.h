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
constexpr HRESULT DXGI_ERROR_MORE_DATA = HRESULT(0x887A0003u);
constexpr HRESULT DXGI_ERROR_DEVICE_HUNG = HRESULT(0x887A0006u);
constexpr HRESULT DXGI_ERROR_DEVICE_RESET = HRESULT(0x887A0007u);
constexpr HRESULT DXGI_ERROR_DRIVER_INTERNAL_ERROR = HRESULT(0x887A0020u);
constexpr HRESULT E_NOINTERFACE = HRESULT(0x80004002u);

// Interface and private-data identifiers. The values of the interface ids are our own.
struct GUID
{
    uint32_t Data1;
    uint16_t Data2;
    uint16_t Data3;
    uint8_t Data4[8];
};
using IID = GUID;
bool operator==(const GUID& a, const GUID& b);

// Our own values: the interfaces the client asks for by id.
constexpr IID IID_IUnknown{0xAE760000u, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0}};
constexpr IID IID_IDXGIFactory4{0xAE760001u, 0, 0, {0, 0, 0, 0, 0, 0, 0, 1}};
constexpr IID IID_IDXGIAdapter{0xAE760002u, 0, 0, {0, 0, 0, 0, 0, 0, 0, 2}};
constexpr IID IID_IDXGIAdapter1{0xAE760003u, 0, 0, {0, 0, 0, 0, 0, 0, 0, 3}};
constexpr IID IID_IDXGIAdapter2{0xAE760004u, 0, 0, {0, 0, 0, 0, 0, 0, 0, 4}};
constexpr IID IID_IDXGIAdapter3{0xAE760005u, 0, 0, {0, 0, 0, 0, 0, 0, 0, 5}};
constexpr IID IID_ID3D12Device{0xAE760010u, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0x10}};
constexpr IID IID_ID3D12Debug{0xAE760011u, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0x11}};
constexpr IID IID_ID3D12InfoQueue{0xAE760012u, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0x12}};
constexpr IID IID_ID3D12DebugDevice{0xAE760013u, 0, 0, {0, 0, 0, 0, 0, 0, 0, 0x13}};

constexpr bool SUCCEEDED(HRESULT result)
{
    return result >= 0;
}
constexpr bool FAILED(HRESULT result)
{
    return result < 0;
}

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
    // A new reference to the interface asked for, or E_NOINTERFACE (object null).
    virtual HRESULT QueryInterface(const IID& iid, void** object);
    // Creation order of live objects, for the live-object reports (D3D12Test.h).
    uint64_t GetSerial() const { return m_serial; }

protected:
    IUnknown();
    virtual ~IUnknown();

private:
    std::atomic<uint32_t> m_references{1};
    uint64_t m_serial = 0;
};
