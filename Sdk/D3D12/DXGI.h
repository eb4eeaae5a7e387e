#pragma once
// DXGI: formats, the factory with its adapter list, and swap chains on a window.
// Adapters come from the software device's list (one ordinary adapter unless a test sets
// another list, D3D12Test.h).
#include "D3D12/Common.h"

#include <cstddef>

enum DXGI_FORMAT : uint32_t
{
    DXGI_FORMAT_UNKNOWN = 0,
    DXGI_FORMAT_R32G32B32A32_FLOAT = 2,
    DXGI_FORMAT_R16G16B16A16_FLOAT = 10,
    DXGI_FORMAT_R32G8X24_TYPELESS = 19,
    DXGI_FORMAT_D32_FLOAT_S8X24_UINT = 20,
    DXGI_FORMAT_R32_FLOAT_X8X24_TYPELESS = 21,
    DXGI_FORMAT_R10G10B10A2_UNORM = 24,
    DXGI_FORMAT_R11G11B10_FLOAT = 26,
    DXGI_FORMAT_R8G8B8A8_UNORM = 28,
    DXGI_FORMAT_R8G8B8A8_UNORM_SRGB = 29,
    DXGI_FORMAT_R32_TYPELESS = 39,
    DXGI_FORMAT_D32_FLOAT = 40,
    DXGI_FORMAT_R32_FLOAT = 41,
    DXGI_FORMAT_R24G8_TYPELESS = 44,
    DXGI_FORMAT_D24_UNORM_S8_UINT = 45,
    DXGI_FORMAT_R24_UNORM_X8_TYPELESS = 46,
    DXGI_FORMAT_R16_TYPELESS = 53,
    DXGI_FORMAT_D16_UNORM = 55,
    DXGI_FORMAT_R16_UNORM = 56,
    DXGI_FORMAT_R16_UINT = 57,
    DXGI_FORMAT_B8G8R8A8_UNORM = 87,
    DXGI_FORMAT_R16G16_FLOAT = 34,
    DXGI_FORMAT_R32_UINT = 42,
    DXGI_FORMAT_R8_UNORM = 61,
    DXGI_FORMAT_R8_UINT = 62,
    DXGI_FORMAT_BC1_UNORM = 71,
};

// Bytes of one texel (one sample) of the formats the device knows; 0 for any other.
uint32_t DXGIFormatBytesPerPixel(DXGI_FORMAT format);
bool DXGIFormatIsDepth(DXGI_FORMAT format);
// Copy layout of any format (buffers, footprints): bytes of one element and the element's
// size in texels (4 x 4 for block-compressed formats, 1 x 1 otherwise). False for formats
// that have no layout (UNKNOWN, video formats).
bool DXGIFormatElement(DXGI_FORMAT format, uint32_t& bytes, uint32_t& blockWidth, uint32_t& blockHeight);

struct DXGI_SAMPLE_DESC
{
    UINT Count;
    UINT Quality;
};

struct LUID
{
    uint32_t LowPart;
    int32_t HighPart;
};

enum DXGI_ADAPTER_FLAG : uint32_t
{
    DXGI_ADAPTER_FLAG_NONE = 0,
    DXGI_ADAPTER_FLAG_REMOTE = 1,
    DXGI_ADAPTER_FLAG_SOFTWARE = 2,
};

struct DXGI_ADAPTER_DESC1
{
    char16_t Description[128];
    UINT VendorId;
    UINT DeviceId;
    UINT SubSysId;
    UINT Revision;
    uint64_t DedicatedVideoMemory;
    uint64_t DedicatedSystemMemory;
    uint64_t SharedSystemMemory;
    LUID AdapterLuid;
    UINT Flags;
};
static_assert(sizeof(DXGI_ADAPTER_DESC1) == 312, "the adapter record's layout");

struct DXGI_ADAPTER_DESC
{
    char16_t Description[128];
    UINT VendorId;
    UINT DeviceId;
    UINT SubSysId;
    UINT Revision;
    uint64_t DedicatedVideoMemory;
    uint64_t DedicatedSystemMemory;
    uint64_t SharedSystemMemory;
    LUID AdapterLuid;
};

struct DXGI_ADAPTER_DESC2
{
    char16_t Description[128];
    UINT VendorId;
    UINT DeviceId;
    UINT SubSysId;
    UINT Revision;
    uint64_t DedicatedVideoMemory;
    uint64_t DedicatedSystemMemory;
    uint64_t SharedSystemMemory;
    LUID AdapterLuid;
    UINT Flags;
    UINT GraphicsPreemptionGranularity;
    UINT ComputePreemptionGranularity;
};

enum DXGI_MEMORY_SEGMENT_GROUP : uint32_t
{
    DXGI_MEMORY_SEGMENT_GROUP_LOCAL = 0,
    DXGI_MEMORY_SEGMENT_GROUP_NON_LOCAL = 1,
};

struct DXGI_QUERY_VIDEO_MEMORY_INFO
{
    uint64_t Budget;
    uint64_t CurrentUsage;
    uint64_t AvailableForReservation;
    uint64_t CurrentReservation;
};

struct DXGI_RATIONAL
{
    UINT Numerator;
    UINT Denominator; // 0: no rate given (or, in a listed mode, none known)
};

enum DXGI_MODE_SCANLINE_ORDER : uint32_t
{
    DXGI_MODE_SCANLINE_ORDER_UNSPECIFIED = 0,
    DXGI_MODE_SCANLINE_ORDER_PROGRESSIVE = 1,
    DXGI_MODE_SCANLINE_ORDER_UPPER_FIELD_FIRST = 2,
    DXGI_MODE_SCANLINE_ORDER_LOWER_FIELD_FIRST = 3,
};

enum DXGI_MODE_SCALING : uint32_t
{
    DXGI_MODE_SCALING_UNSPECIFIED = 0,
    DXGI_MODE_SCALING_CENTERED = 1,
    DXGI_MODE_SCALING_STRETCHED = 2,
};

struct DXGI_MODE_DESC
{
    UINT Width;
    UINT Height;
    DXGI_RATIONAL RefreshRate;
    DXGI_FORMAT Format;
    DXGI_MODE_SCANLINE_ORDER ScanlineOrdering;
    DXGI_MODE_SCALING Scaling;
};

struct DXGI_OUTPUT_DESC
{
    char16_t DeviceName[32];
    struct
    {
        int32_t left, top, right, bottom;
    } DesktopCoordinates;
    BOOL AttachedToDesktop;
    UINT Rotation; // 1: identity
    uint64_t Monitor;
};

// A display of the software device (there is no display server: the outputs and their modes
// are the list D3D12Test.h sets, by default one output with 1280x720 and 1920x1080 at 60 Hz).
class IDXGIOutput : public IUnknown
{
public:
    virtual HRESULT GetDesc(DXGI_OUTPUT_DESC* desc) = 0;
    // The modes of one format. A null modes pointer stores the number of modes in count;
    // otherwise count holds the room and gets the number written: DXGI_ERROR_MORE_DATA when
    // the room is short (the room is filled).
    virtual HRESULT GetDisplayModeList(DXGI_FORMAT format, UINT flags, UINT* count, DXGI_MODE_DESC* modes) = 0;
    // The listed mode nearest the wanted one: the format must match (UNKNOWN needs a
    // concerned device and then takes any format); fields left 0 are not compared; then the
    // closest size, refresh rate, scanline order and scaling, in that order.
    // DXGI_ERROR_NOT_FOUND when no mode of the format is listed.
    virtual HRESULT FindClosestMatchingMode(const DXGI_MODE_DESC* wanted, DXGI_MODE_DESC* closest,
                                            IUnknown* concernedDevice) = 0;
};

class IDXGIAdapter : public IUnknown
{
public:
    virtual HRESULT GetDesc(DXGI_ADAPTER_DESC* desc) = 0;
    // DXGI_ERROR_NOT_FOUND past the last output.
    virtual HRESULT EnumOutputs(UINT index, IDXGIOutput** output) = 0;
};

class IDXGIAdapter1 : public IDXGIAdapter
{
public:
    virtual HRESULT GetDesc1(DXGI_ADAPTER_DESC1* desc) = 0;
};

class IDXGIAdapter2 : public IDXGIAdapter1
{
public:
    virtual HRESULT GetDesc2(DXGI_ADAPTER_DESC2* desc) = 0;
};

// Budget and usage per GPU node and segment group. The usage is what the test switches give
// plus the bytes of the resident resources made on that node (D3D12Test.h).
class IDXGIAdapter3 : public IDXGIAdapter2
{
public:
    virtual HRESULT QueryVideoMemoryInfo(UINT nodeIndex, DXGI_MEMORY_SEGMENT_GROUP group,
                                         DXGI_QUERY_VIDEO_MEMORY_INFO* info) = 0;
};

enum DXGI_SWAP_EFFECT : uint32_t
{
    DXGI_SWAP_EFFECT_FLIP_SEQUENTIAL = 3,
    DXGI_SWAP_EFFECT_FLIP_DISCARD = 4,
};

constexpr UINT DXGI_USAGE_RENDER_TARGET_OUTPUT = 0x20;
constexpr UINT DXGI_PRESENT_TEST = 0x1;
constexpr UINT DXGI_PRESENT_ALLOW_TEARING = 0x200;
constexpr UINT DXGI_SWAP_CHAIN_FLAG_ALLOW_MODE_SWITCH = 0x2;
constexpr UINT DXGI_SWAP_CHAIN_FLAG_ALLOW_TEARING = 0x800;
constexpr UINT DXGI_MWA_NO_WINDOW_CHANGES = 0x1;
constexpr UINT DXGI_MWA_NO_ALT_ENTER = 0x2;

struct DXGI_SWAP_CHAIN_DESC1
{
    UINT Width; // 0: the window's client width
    UINT Height;
    DXGI_FORMAT Format;
    BOOL Stereo;
    DXGI_SAMPLE_DESC SampleDesc;
    UINT BufferUsage;
    UINT BufferCount; // 2 to 16
    UINT Scaling;
    DXGI_SWAP_EFFECT SwapEffect;
    UINT AlphaMode;
    UINT Flags;
};

class ID3D12Resource;
class ID3D12CommandQueue;

class IDXGISwapChain3 : public IUnknown
{
public:
    // A new reference to buffer index.
    virtual HRESULT GetBuffer(UINT index, ID3D12Resource** buffer) = 0;
    virtual UINT GetCurrentBackBufferIndex() = 0;
    // Shows the current buffer and moves to the next; the buffer must be in the present state
    // (a debug-layer error otherwise). DXGI_PRESENT_TEST only checks. Sync intervals 0 to 4;
    // DXGI_PRESENT_ALLOW_TEARING needs a chain made with ALLOW_TEARING, sync interval 0 and a
    // window (not fullscreen), else DXGI_ERROR_INVALID_CALL.
    virtual HRESULT Present(UINT syncInterval, UINT flags) = 0;
    // Fails with DXGI_ERROR_INVALID_CALL while any buffer is still referenced elsewhere.
    // 0 for count, width, height or format keeps the current value (width and height: the
    // window's client size).
    virtual HRESULT ResizeBuffers(UINT bufferCount, UINT width, UINT height, DXGI_FORMAT format, UINT flags) = 0;
    // Resizes the window (or the display mode in fullscreen): a state of the software device's
    // window record only.
    virtual HRESULT ResizeTarget(const DXGI_MODE_DESC* mode) = 0;
    virtual HRESULT GetDesc1(DXGI_SWAP_CHAIN_DESC1* desc) = 0;
    virtual HRESULT SetFullscreenState(BOOL fullscreen, void* output) = 0;
    // In fullscreen, output (when asked for) gets a new reference to the output shown on.
    virtual HRESULT GetFullscreenState(BOOL* fullscreen, IDXGIOutput** output) = 0;
    // The output the window is on (output 0 of the device's outputs; DXGI_ERROR_NOT_FOUND
    // without one).
    virtual HRESULT GetContainingOutput(IDXGIOutput** output) = 0;
    // Presents that succeeded (the software device's own query).
    virtual UINT64 GetPresentCount() = 0;
};

class IDXGIFactory4 : public IUnknown
{
public:
    virtual HRESULT EnumAdapters(UINT index, IDXGIAdapter** adapter) = 0;
    // DXGI_ERROR_NOT_FOUND past the last adapter.
    virtual HRESULT EnumAdapters1(UINT index, IDXGIAdapter1** adapter) = 0;
    virtual HRESULT CreateSwapChainForHwnd(ID3D12CommandQueue* queue, HWND window, const DXGI_SWAP_CHAIN_DESC1* desc,
                                           const void* fullscreenDesc, void* restrictToOutput,
                                           IDXGISwapChain3** swapChain) = 0;
    // DXGI_MWA_* flags for the window; DXGI_ERROR_INVALID_CALL for a window that does not exist.
    virtual HRESULT MakeWindowAssociation(HWND window, UINT flags) = 0;
};

HRESULT CreateDXGIFactory2(UINT flags, IDXGIFactory4** factory);
// iid: IID_IDXGIFactory4.
HRESULT CreateDXGIFactory1(const IID& iid, void** factory);

// The display driver's version text of the adapter (the software device's own query; a fixed
// text unless a test sets one). Writes at most capacity - 1 bytes and a terminating zero;
// false (and an empty text) for a null adapter.
bool DXGIGetDriverVersion(IDXGIAdapter* adapter, char* text, size_t capacity);
