#pragma once
// Direct3D 12 over the software device. Command lists record; a queue runs them at once
// when they are executed, so fences are complete as soon as they are signalled. What runs:
// render-target and depth clears, whole-resource copies and barriers (checked for shape,
// otherwise no-ops). Nothing is rasterised yet.
//
// Texture storage is tightly packed (row pitch = width x bytes per texel, samples one after
// another), and textures on upload and read-back heaps can be mapped directly: a read-back
// is CopyResource into a READBACK texture of the same shape, then Map.
#include "D3D12/DXGI.h"

enum D3D_FEATURE_LEVEL : uint32_t
{
    D3D_FEATURE_LEVEL_11_0 = 0xB000,
    D3D_FEATURE_LEVEL_11_1 = 0xB100,
    D3D_FEATURE_LEVEL_12_0 = 0xC000,
    D3D_FEATURE_LEVEL_12_1 = 0xC100,
};

enum D3D12_HEAP_TYPE : uint32_t
{
    D3D12_HEAP_TYPE_DEFAULT = 1,
    D3D12_HEAP_TYPE_UPLOAD = 2,
    D3D12_HEAP_TYPE_READBACK = 3,
};

struct D3D12_HEAP_PROPERTIES
{
    D3D12_HEAP_TYPE Type;
    UINT CPUPageProperty;
    UINT MemoryPoolPreference;
    UINT CreationNodeMask;
    UINT VisibleNodeMask;
};

constexpr UINT D3D12_HEAP_FLAG_NONE = 0;

enum D3D12_RESOURCE_DIMENSION : uint32_t
{
    D3D12_RESOURCE_DIMENSION_UNKNOWN = 0,
    D3D12_RESOURCE_DIMENSION_BUFFER = 1,
    D3D12_RESOURCE_DIMENSION_TEXTURE2D = 3,
};

enum D3D12_RESOURCE_FLAGS : uint32_t
{
    D3D12_RESOURCE_FLAG_NONE = 0,
    D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET = 0x1,
    D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL = 0x2,
    D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS = 0x4,
};

constexpr UINT D3D12_TEXTURE_LAYOUT_UNKNOWN = 0;
constexpr UINT D3D12_TEXTURE_LAYOUT_ROW_MAJOR = 1;

struct D3D12_RESOURCE_DESC
{
    D3D12_RESOURCE_DIMENSION Dimension;
    UINT64 Alignment;
    UINT64 Width; // bytes for a buffer
    UINT Height;
    uint16_t DepthOrArraySize;
    uint16_t MipLevels;
    DXGI_FORMAT Format;
    DXGI_SAMPLE_DESC SampleDesc;
    UINT Layout;
    UINT Flags; // D3D12_RESOURCE_FLAGS
};

enum D3D12_RESOURCE_STATES : uint32_t
{
    D3D12_RESOURCE_STATE_COMMON = 0,
    D3D12_RESOURCE_STATE_PRESENT = 0,
    D3D12_RESOURCE_STATE_RENDER_TARGET = 0x4,
    D3D12_RESOURCE_STATE_DEPTH_WRITE = 0x10,
    D3D12_RESOURCE_STATE_COPY_DEST = 0x400,
    D3D12_RESOURCE_STATE_COPY_SOURCE = 0x800,
    D3D12_RESOURCE_STATE_GENERIC_READ = 0xAC3,
};

struct D3D12_DEPTH_STENCIL_VALUE
{
    FLOAT Depth;
    uint8_t Stencil;
};

struct D3D12_CLEAR_VALUE
{
    DXGI_FORMAT Format;
    union
    {
        FLOAT Color[4];
        D3D12_DEPTH_STENCIL_VALUE DepthStencil;
    };
};

struct D3D12_RANGE
{
    UINT64 Begin;
    UINT64 End;
};

struct D3D12_RECT
{
    int32_t left, top, right, bottom;
};

struct D3D12_CPU_DESCRIPTOR_HANDLE
{
    UINT64 ptr;
};

enum D3D12_DESCRIPTOR_HEAP_TYPE : uint32_t
{
    D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV = 0,
    D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER = 1,
    D3D12_DESCRIPTOR_HEAP_TYPE_RTV = 2,
    D3D12_DESCRIPTOR_HEAP_TYPE_DSV = 3,
};

struct D3D12_DESCRIPTOR_HEAP_DESC
{
    D3D12_DESCRIPTOR_HEAP_TYPE Type;
    UINT NumDescriptors;
    UINT Flags;
    UINT NodeMask;
};

enum D3D12_COMMAND_LIST_TYPE : uint32_t
{
    D3D12_COMMAND_LIST_TYPE_DIRECT = 0,
    D3D12_COMMAND_LIST_TYPE_COPY = 3,
};

struct D3D12_COMMAND_QUEUE_DESC
{
    D3D12_COMMAND_LIST_TYPE Type;
    int32_t Priority;
    UINT Flags;
    UINT NodeMask;
};

enum D3D12_CLEAR_FLAGS : uint32_t
{
    D3D12_CLEAR_FLAG_DEPTH = 0x1,
    D3D12_CLEAR_FLAG_STENCIL = 0x2,
};

enum D3D12_RESOURCE_BARRIER_TYPE : uint32_t
{
    D3D12_RESOURCE_BARRIER_TYPE_TRANSITION = 0,
};

struct D3D12_RESOURCE_TRANSITION_BARRIER
{
    ID3D12Resource* pResource;
    UINT Subresource;
    D3D12_RESOURCE_STATES StateBefore;
    D3D12_RESOURCE_STATES StateAfter;
};

struct D3D12_RESOURCE_BARRIER
{
    D3D12_RESOURCE_BARRIER_TYPE Type;
    UINT Flags;
    D3D12_RESOURCE_TRANSITION_BARRIER Transition;
};

enum D3D12_FEATURE : uint32_t
{
    D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS = 4,
};

struct D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS
{
    DXGI_FORMAT Format;
    UINT SampleCount;
    UINT Flags;
    UINT NumQualityLevels; // out: 1 for the counts 1, 2, 4 and 8 (quality 0 only), else 0
};

class ID3D12Resource : public IUnknown
{
public:
    virtual D3D12_RESOURCE_DESC GetDesc() = 0;
    virtual D3D12_HEAP_TYPE GetHeapType() = 0;
    // Upload and read-back heaps only; subresource 0. The range read is ignored.
    virtual HRESULT Map(UINT subresource, const D3D12_RANGE* readRange, void** data) = 0;
    virtual void Unmap(UINT subresource, const D3D12_RANGE* writtenRange) = 0;
    virtual void SetName(const char16_t* name) = 0;
    // Bytes of storage (all samples).
    virtual UINT64 GetStorageSize() = 0;
};

class ID3D12DescriptorHeap : public IUnknown
{
public:
    virtual D3D12_DESCRIPTOR_HEAP_DESC GetDesc() = 0;
    virtual D3D12_CPU_DESCRIPTOR_HANDLE GetCPUDescriptorHandleForHeapStart() = 0;
};

class ID3D12CommandAllocator : public IUnknown
{
public:
    virtual HRESULT Reset() = 0;
};

class ID3D12CommandList : public IUnknown
{
public:
    virtual D3D12_COMMAND_LIST_TYPE GetType() = 0;
};

class ID3D12GraphicsCommandList : public ID3D12CommandList
{
public:
    virtual HRESULT Close() = 0;
    virtual HRESULT Reset(ID3D12CommandAllocator* allocator, void* initialState) = 0;
    virtual void ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE view, const FLOAT color[4], UINT rectCount,
                                       const D3D12_RECT* rects) = 0;
    virtual void ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE view, UINT clearFlags, FLOAT depth,
                                       uint8_t stencil, UINT rectCount, const D3D12_RECT* rects) = 0;
    // Whole resources of the same dimension, size, format and sample count.
    virtual void CopyResource(ID3D12Resource* destination, ID3D12Resource* source) = 0;
    virtual void ResourceBarrier(UINT count, const D3D12_RESOURCE_BARRIER* barriers) = 0;
};

class ID3D12Fence : public IUnknown
{
public:
    virtual UINT64 GetCompletedValue() = 0;
    virtual HRESULT Signal(UINT64 value) = 0;
    // Work is complete when signalled, so there is never anything to wait for.
    virtual HRESULT SetEventOnCompletion(UINT64 value, void* event) = 0;
};

class ID3D12CommandQueue : public IUnknown
{
public:
    // Runs the closed lists in order; lists still open are skipped (and counted, see
    // D3D12Test.h).
    virtual void ExecuteCommandLists(UINT count, ID3D12CommandList* const* lists) = 0;
    virtual HRESULT Signal(ID3D12Fence* fence, UINT64 value) = 0;
    virtual D3D12_COMMAND_QUEUE_DESC GetDesc() = 0;
};

class ID3D12Device : public IUnknown
{
public:
    virtual UINT GetNodeCount() = 0;
    virtual HRESULT CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, ID3D12CommandQueue** queue) = 0;
    virtual HRESULT CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator** allocator) = 0;
    virtual HRESULT CreateCommandList(UINT nodeMask, D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator* allocator,
                                      void* initialState, ID3D12GraphicsCommandList** list) = 0;
    virtual HRESULT CreateCommittedResource(const D3D12_HEAP_PROPERTIES* heap, UINT heapFlags,
                                            const D3D12_RESOURCE_DESC* desc, D3D12_RESOURCE_STATES initialState,
                                            const D3D12_CLEAR_VALUE* optimizedClearValue,
                                            ID3D12Resource** resource) = 0;
    virtual HRESULT CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* desc, ID3D12DescriptorHeap** heap) = 0;
    virtual UINT GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE type) = 0;
    // The view names the whole resource; the view description is not used.
    virtual void CreateRenderTargetView(ID3D12Resource* resource, const void* desc,
                                        D3D12_CPU_DESCRIPTOR_HANDLE destination) = 0;
    virtual void CreateDepthStencilView(ID3D12Resource* resource, const void* desc,
                                        D3D12_CPU_DESCRIPTOR_HANDLE destination) = 0;
    virtual HRESULT CreateFence(UINT64 initialValue, UINT flags, ID3D12Fence** fence) = 0;
    virtual HRESULT CheckFeatureSupport(D3D12_FEATURE feature, void* data, UINT size) = 0;
    virtual HRESULT GetDeviceRemovedReason() = 0;
};

// adapter null: the first adapter. A feature level above 12_1 is refused.
HRESULT D3D12CreateDevice(IUnknown* adapter, D3D_FEATURE_LEVEL minimumLevel, ID3D12Device** device);
