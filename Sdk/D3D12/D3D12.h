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
    D3D_FEATURE_LEVEL_10_0 = 0xA000,
    D3D_FEATURE_LEVEL_10_1 = 0xA100,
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
    D3D12_RESOURCE_DIMENSION_TEXTURE1D = 2,
    D3D12_RESOURCE_DIMENSION_TEXTURE2D = 3,
    D3D12_RESOURCE_DIMENSION_TEXTURE3D = 4,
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

// View descriptions. A 3-D render-target view's WSize 0 means every slice here (D3D12 writes
// -1 for that).
constexpr UINT D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING = 0x1688;

enum D3D12_SRV_DIMENSION : uint32_t
{
    D3D12_SRV_DIMENSION_UNKNOWN = 0,
    D3D12_SRV_DIMENSION_BUFFER = 1,
    D3D12_SRV_DIMENSION_TEXTURE2D = 4,
    D3D12_SRV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D12_SRV_DIMENSION_TEXTURE2DMS = 6,
    D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY = 7,
    D3D12_SRV_DIMENSION_TEXTURE3D = 8,
    D3D12_SRV_DIMENSION_TEXTURECUBE = 9,
    D3D12_SRV_DIMENSION_TEXTURECUBEARRAY = 10,
};

struct D3D12_SHADER_RESOURCE_VIEW_DESC
{
    DXGI_FORMAT Format;
    D3D12_SRV_DIMENSION ViewDimension;
    UINT Shader4ComponentMapping;
    union
    {
        struct
        {
            UINT64 FirstElement;
            UINT NumElements;
            UINT StructureByteStride;
            UINT Flags;
        } Buffer;
        struct
        {
            UINT MostDetailedMip;
            UINT MipLevels;
            UINT PlaneSlice;
            FLOAT ResourceMinLODClamp;
        } Texture2D;
        struct
        {
            UINT MostDetailedMip;
            UINT MipLevels;
            UINT FirstArraySlice;
            UINT ArraySize;
            UINT PlaneSlice;
            FLOAT ResourceMinLODClamp;
        } Texture2DArray;
        struct
        {
            UINT UnusedField_NothingToDefine;
        } Texture2DMS;
        struct
        {
            UINT FirstArraySlice;
            UINT ArraySize;
        } Texture2DMSArray;
        struct
        {
            UINT MostDetailedMip;
            UINT MipLevels;
            FLOAT ResourceMinLODClamp;
        } Texture3D;
        struct
        {
            UINT MostDetailedMip;
            UINT MipLevels;
            FLOAT ResourceMinLODClamp;
        } TextureCube;
        struct
        {
            UINT MostDetailedMip;
            UINT MipLevels;
            UINT First2DArrayFace;
            UINT NumCubes;
            FLOAT ResourceMinLODClamp;
        } TextureCubeArray;
    };
};

enum D3D12_UAV_DIMENSION : uint32_t
{
    D3D12_UAV_DIMENSION_UNKNOWN = 0,
    D3D12_UAV_DIMENSION_BUFFER = 1,
    D3D12_UAV_DIMENSION_TEXTURE2D = 4,
    D3D12_UAV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D12_UAV_DIMENSION_TEXTURE3D = 8,
};

struct D3D12_UNORDERED_ACCESS_VIEW_DESC
{
    DXGI_FORMAT Format;
    D3D12_UAV_DIMENSION ViewDimension;
    union
    {
        struct
        {
            UINT64 FirstElement;
            UINT NumElements;
            UINT StructureByteStride;
            UINT64 CounterOffsetInBytes;
            UINT Flags;
        } Buffer;
        struct
        {
            UINT MipSlice;
            UINT PlaneSlice;
        } Texture2D;
        struct
        {
            UINT MipSlice;
            UINT FirstArraySlice;
            UINT ArraySize;
            UINT PlaneSlice;
        } Texture2DArray;
        struct
        {
            UINT MipSlice;
            UINT FirstWSlice;
            UINT WSize;
        } Texture3D;
    };
};

enum D3D12_RTV_DIMENSION : uint32_t
{
    D3D12_RTV_DIMENSION_UNKNOWN = 0,
    D3D12_RTV_DIMENSION_TEXTURE2D = 4,
    D3D12_RTV_DIMENSION_TEXTURE2DARRAY = 5,
    D3D12_RTV_DIMENSION_TEXTURE2DMS = 6,
    D3D12_RTV_DIMENSION_TEXTURE2DMSARRAY = 7,
    D3D12_RTV_DIMENSION_TEXTURE3D = 8,
};

struct D3D12_RENDER_TARGET_VIEW_DESC
{
    DXGI_FORMAT Format;
    D3D12_RTV_DIMENSION ViewDimension;
    union
    {
        struct
        {
            UINT MipSlice;
            UINT PlaneSlice;
        } Texture2D;
        struct
        {
            UINT MipSlice;
            UINT FirstArraySlice;
            UINT ArraySize;
            UINT PlaneSlice;
        } Texture2DArray;
        struct
        {
            UINT UnusedField_NothingToDefine;
        } Texture2DMS;
        struct
        {
            UINT FirstArraySlice;
            UINT ArraySize;
        } Texture2DMSArray;
        struct
        {
            UINT MipSlice;
            UINT FirstWSlice;
            UINT WSize;
        } Texture3D;
    };
};

enum D3D12_DSV_DIMENSION : uint32_t
{
    D3D12_DSV_DIMENSION_UNKNOWN = 0,
    D3D12_DSV_DIMENSION_TEXTURE2D = 3,
    D3D12_DSV_DIMENSION_TEXTURE2DARRAY = 4,
    D3D12_DSV_DIMENSION_TEXTURE2DMS = 5,
    D3D12_DSV_DIMENSION_TEXTURE2DMSARRAY = 6,
};

struct D3D12_DEPTH_STENCIL_VIEW_DESC
{
    DXGI_FORMAT Format;
    D3D12_DSV_DIMENSION ViewDimension;
    UINT Flags;
    union
    {
        struct
        {
            UINT MipSlice;
        } Texture2D;
        struct
        {
            UINT MipSlice;
            UINT FirstArraySlice;
            UINT ArraySize;
        } Texture2DArray;
        struct
        {
            UINT UnusedField_NothingToDefine;
        } Texture2DMS;
        struct
        {
            UINT FirstArraySlice;
            UINT ArraySize;
        } Texture2DMSArray;
    };
};

struct D3D12_RESOURCE_ALLOCATION_INFO
{
    UINT64 SizeInBytes;
    UINT64 Alignment;
};

struct D3D12_SUBRESOURCE_FOOTPRINT
{
    DXGI_FORMAT Format;
    UINT Width;
    UINT Height;
    UINT Depth;
    UINT RowPitch;
};

struct D3D12_PLACED_SUBRESOURCE_FOOTPRINT
{
    UINT64 Offset;
    D3D12_SUBRESOURCE_FOOTPRINT Footprint;
};

constexpr UINT D3D12_TEXTURE_DATA_PITCH_ALIGNMENT = 256;
constexpr UINT D3D12_TEXTURE_DATA_PLACEMENT_ALIGNMENT = 512;
constexpr UINT64 D3D12_DEFAULT_RESOURCE_PLACEMENT_ALIGNMENT = 65536;
constexpr UINT64 D3D12_DEFAULT_MSAA_RESOURCE_PLACEMENT_ALIGNMENT = 4194304;

enum D3D12_RESOURCE_STATES : uint32_t
{
    D3D12_RESOURCE_STATE_COMMON = 0,
    D3D12_RESOURCE_STATE_PRESENT = 0,
    D3D12_RESOURCE_STATE_VERTEX_AND_CONSTANT_BUFFER = 0x1,
    D3D12_RESOURCE_STATE_INDEX_BUFFER = 0x2,
    D3D12_RESOURCE_STATE_RENDER_TARGET = 0x4,
    D3D12_RESOURCE_STATE_UNORDERED_ACCESS = 0x8,
    D3D12_RESOURCE_STATE_DEPTH_WRITE = 0x10,
    D3D12_RESOURCE_STATE_DEPTH_READ = 0x20,
    D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE = 0x40,
    D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE = 0x80,
    D3D12_RESOURCE_STATE_INDIRECT_ARGUMENT = 0x200,
    D3D12_RESOURCE_STATE_COPY_DEST = 0x400,
    D3D12_RESOURCE_STATE_COPY_SOURCE = 0x800,
    D3D12_RESOURCE_STATE_RESOLVE_DEST = 0x1000,
    D3D12_RESOURCE_STATE_RESOLVE_SOURCE = 0x2000,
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

struct D3D12_GPU_DESCRIPTOR_HANDLE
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

constexpr UINT D3D12_DESCRIPTOR_HEAP_FLAG_NONE = 0;
constexpr UINT D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE = 1;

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
    D3D12_COMMAND_LIST_TYPE_COMPUTE = 2,
    D3D12_COMMAND_LIST_TYPE_COPY = 3,
};

constexpr int32_t D3D12_COMMAND_QUEUE_PRIORITY_NORMAL = 0;
constexpr int32_t D3D12_COMMAND_QUEUE_PRIORITY_HIGH = 100;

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
    D3D12_RESOURCE_BARRIER_TYPE_ALIASING = 1,
    D3D12_RESOURCE_BARRIER_TYPE_UAV = 2,
};

constexpr UINT D3D12_RESOURCE_BARRIER_FLAG_NONE = 0;
constexpr UINT D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES = 0xFFFFFFFF;

struct D3D12_RESOURCE_TRANSITION_BARRIER
{
    ID3D12Resource* pResource;
    UINT Subresource;
    D3D12_RESOURCE_STATES StateBefore;
    D3D12_RESOURCE_STATES StateAfter;
};

struct D3D12_RESOURCE_UAV_BARRIER
{
    ID3D12Resource* pResource; // null: every unordered-access use
};

struct D3D12_RESOURCE_BARRIER
{
    D3D12_RESOURCE_BARRIER_TYPE Type;
    UINT Flags;
    union
    {
        D3D12_RESOURCE_TRANSITION_BARRIER Transition;
        D3D12_RESOURCE_UAV_BARRIER UAV;
    };
};

enum D3D12_TEXTURE_COPY_TYPE : uint32_t
{
    D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX = 0,
    D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT = 1,
};

struct D3D12_BOX
{
    UINT left, top, front, right, bottom, back;
};

struct D3D12_CONSTANT_BUFFER_VIEW_DESC
{
    UINT64 BufferLocation;
    UINT SizeInBytes;
};

enum D3D12_FEATURE : uint32_t
{
    D3D12_FEATURE_D3D12_OPTIONS = 0,
    D3D12_FEATURE_ARCHITECTURE = 1,
    D3D12_FEATURE_FEATURE_LEVELS = 2,
    D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS = 4,
    D3D12_FEATURE_GPU_VIRTUAL_ADDRESS_SUPPORT = 6,
    D3D12_FEATURE_SHADER_MODEL = 7,
    D3D12_FEATURE_D3D12_OPTIONS1 = 8,
    D3D12_FEATURE_FORMAT_SUPPORT = 9,
    D3D12_FEATURE_ROOT_SIGNATURE = 12,
};

constexpr UINT D3D12_FORMAT_SUPPORT1_TEXTURE2D = 0x20;
constexpr UINT D3D12_FORMAT_SUPPORT1_SHADER_LOAD = 0x100;
constexpr UINT D3D12_FORMAT_SUPPORT1_SHADER_SAMPLE = 0x200;
constexpr UINT D3D12_FORMAT_SUPPORT1_RENDER_TARGET = 0x4000;
constexpr UINT D3D12_FORMAT_SUPPORT1_DEPTH_STENCIL = 0x10000;

// Of the formats the device lays out: colour formats are 2-D textures that load; float and
// normalised ones also sample and are render targets (integer ones are render targets that do
// not sample); compressed ones sample; depth formats are depth-stencil targets; typeless ones
// are 2-D textures only. Other formats support nothing.
struct D3D12_FEATURE_DATA_FORMAT_SUPPORT
{
    DXGI_FORMAT Format;
    UINT Support1;
    UINT Support2;
};

enum D3D12_RESOURCE_BINDING_TIER : uint32_t
{
    D3D12_RESOURCE_BINDING_TIER_1 = 1,
    D3D12_RESOURCE_BINDING_TIER_2 = 2,
    D3D12_RESOURCE_BINDING_TIER_3 = 3,
};

constexpr UINT D3D12_SHADER_MIN_PRECISION_SUPPORT_10_BIT = 0x1;
constexpr UINT D3D12_SHADER_MIN_PRECISION_SUPPORT_16_BIT = 0x2;

struct D3D12_FEATURE_DATA_D3D12_OPTIONS
{
    BOOL DoublePrecisionFloatShaderOps;
    BOOL OutputMergerLogicOp;
    UINT MinPrecisionSupport;
    UINT TiledResourcesTier;
    UINT ResourceBindingTier;
    BOOL PSSpecifiedStencilRefSupported;
    BOOL TypedUAVLoadAdditionalFormats;
    BOOL ROVsSupported;
    UINT ConservativeRasterizationTier;
    UINT MaxGPUVirtualAddressBitsPerResource;
    BOOL StandardSwizzle64KBSupported;
    UINT CrossNodeSharingTier;
    BOOL CrossAdapterRowMajorTextureSupported;
    BOOL VPAndRTArrayIndexFromAnyShaderFeedingRasterizerSupportedWithoutGSEmulation;
    UINT ResourceHeapTier;
};

struct D3D12_FEATURE_DATA_ARCHITECTURE
{
    UINT NodeIndex; // in
    BOOL TileBasedRenderer;
    BOOL UMA;
    BOOL CacheCoherentUMA;
};

struct D3D12_FEATURE_DATA_FEATURE_LEVELS
{
    UINT NumFeatureLevels;                            // in
    const D3D_FEATURE_LEVEL* pFeatureLevelsRequested; // in
    D3D_FEATURE_LEVEL MaxSupportedFeatureLevel;       // out: the highest requested level supported
};

struct D3D12_FEATURE_DATA_GPU_VIRTUAL_ADDRESS_SUPPORT
{
    UINT MaxGPUVirtualAddressBitsPerResource;
    UINT MaxGPUVirtualAddressBitsPerProcess;
};

enum D3D_SHADER_MODEL : uint32_t
{
    D3D_SHADER_MODEL_5_1 = 0x51,
    D3D_SHADER_MODEL_6_0 = 0x60,
};

struct D3D12_FEATURE_DATA_SHADER_MODEL
{
    D3D_SHADER_MODEL HighestShaderModel; // in: the highest asked for; out: the highest supported
};

struct D3D12_FEATURE_DATA_D3D12_OPTIONS1
{
    BOOL WaveOps;
    UINT WaveLaneCountMin;
    UINT WaveLaneCountMax;
    UINT TotalLaneCount;
    BOOL ExpandedComputeResourceStates;
    BOOL Int64ShaderOps;
};

enum D3D_ROOT_SIGNATURE_VERSION : uint32_t
{
    D3D_ROOT_SIGNATURE_VERSION_1_0 = 1,
    D3D_ROOT_SIGNATURE_VERSION_1_1 = 2,
};

struct D3D12_FEATURE_DATA_ROOT_SIGNATURE
{
    D3D_ROOT_SIGNATURE_VERSION HighestVersion; // in: the highest asked for; out: supported
};

struct D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS
{
    DXGI_FORMAT Format;
    UINT SampleCount;
    UINT Flags;
    UINT NumQualityLevels; // out: 1 for the counts 1, 2, 4 and 8 (quality 0 only), else 0
};

// Names and private data of device objects.
class ID3D12Object : public IUnknown
{
public:
    ~ID3D12Object() override;
    // A copy of the text is kept (null: no name).
    virtual void SetName(const char16_t* name);
    // The name given last (the software device's own query); empty when none.
    const char16_t* GetName() const;
    // size 0 or null data removes the entry. Copies the bytes.
    virtual HRESULT SetPrivateData(const GUID& guid, UINT size, const void* data);
    // DXGI_ERROR_NOT_FOUND when absent; DXGI_ERROR_MORE_DATA (size set) when the buffer is too
    // small; null data asks for the size only.
    virtual HRESULT GetPrivateData(const GUID& guid, UINT* size, void* data);

private:
    struct Data;
    Data* m_data = nullptr;
};

// What MakeResident and Evict take. Every pageable starts resident.
class ID3D12Pageable : public ID3D12Object
{
};

class ID3D12Resource : public ID3D12Pageable
{
public:
    virtual D3D12_RESOURCE_DESC GetDesc() = 0;
    virtual D3D12_HEAP_TYPE GetHeapType() = 0;
    // Upload and read-back heaps only; subresource 0. A read range outside the resource, or a
    // map of a default-heap resource, is a device error (E_INVALIDARG).
    virtual HRESULT Map(UINT subresource, const D3D12_RANGE* readRange, void** data) = 0;
    virtual void Unmap(UINT subresource, const D3D12_RANGE* writtenRange) = 0;
    // Bytes of storage (all samples).
    virtual UINT64 GetStorageSize() = 0;
    // Buffers only (0 for textures): a fake but stable base, distinct per resource, with room
    // for 4 GiB of offsets behind it.
    virtual UINT64 GetGPUVirtualAddress() = 0;
};

// Descriptor heaps. A descriptor is a small record {kind, resource id, view description};
// handles are base + index x increment, CPU and GPU handles have the same value, and only
// shader-visible heaps have a GPU start (0 otherwise). Heaps are reserved address space:
// only the descriptors written cost memory.
class ID3D12DescriptorHeap : public ID3D12Pageable
{
public:
    virtual D3D12_DESCRIPTOR_HEAP_DESC GetDesc() = 0;
    virtual D3D12_CPU_DESCRIPTOR_HANDLE GetCPUDescriptorHandleForHeapStart() = 0;
    virtual D3D12_GPU_DESCRIPTOR_HANDLE GetGPUDescriptorHandleForHeapStart() = 0;
};

// A root signature: the blob is not interpreted.
class ID3D12RootSignature : public ID3D12Object
{
};

// An allocator is in flight from the execution of a list recorded on it until that
// execution has run (immediately, unless a queue Wait holds it).
class ID3D12CommandAllocator : public ID3D12Object
{
public:
    virtual HRESULT Reset() = 0;
};

class ID3D12CommandList : public ID3D12Object
{
public:
    virtual D3D12_COMMAND_LIST_TYPE GetType() = 0;
};

struct D3D12_TEXTURE_COPY_LOCATION
{
    ID3D12Resource* pResource;
    D3D12_TEXTURE_COPY_TYPE Type;
    union
    {
        D3D12_PLACED_SUBRESOURCE_FOOTPRINT PlacedFootprint;
        UINT SubresourceIndex;
    };
};

class ID3D12PipelineState;

using D3D12_GPU_VIRTUAL_ADDRESS = UINT64;

// Subresources (and rectangles, ignored) a discard covers.
struct D3D12_DISCARD_REGION
{
    UINT NumRects;
    const D3D12_RECT* pRects;
    UINT FirstSubresource;
    UINT NumSubresources;
};

struct D3D12_VIEWPORT
{
    FLOAT TopLeftX;
    FLOAT TopLeftY;
    FLOAT Width;
    FLOAT Height;
    FLOAT MinDepth;
    FLOAT MaxDepth;
};

struct D3D12_INDEX_BUFFER_VIEW
{
    D3D12_GPU_VIRTUAL_ADDRESS BufferLocation;
    UINT SizeInBytes;
    DXGI_FORMAT Format; // R16_UINT or R32_UINT
};

struct D3D12_VERTEX_BUFFER_VIEW
{
    D3D12_GPU_VIRTUAL_ADDRESS BufferLocation;
    UINT SizeInBytes;
    UINT StrideInBytes;
};

enum D3D_PRIMITIVE_TOPOLOGY : uint32_t
{
    D3D_PRIMITIVE_TOPOLOGY_UNDEFINED = 0,
    D3D_PRIMITIVE_TOPOLOGY_POINTLIST = 1,
    D3D_PRIMITIVE_TOPOLOGY_LINELIST = 2,
    D3D_PRIMITIVE_TOPOLOGY_LINESTRIP = 3,
    D3D_PRIMITIVE_TOPOLOGY_TRIANGLELIST = 4,
    D3D_PRIMITIVE_TOPOLOGY_TRIANGLESTRIP = 5,
    D3D_PRIMITIVE_TOPOLOGY_4_CONTROL_POINT_PATCHLIST = 36,
};

// Lists record; checks that need the execution order (resource states, evicted resources)
// happen when a queue runs them, the others (closed list, descriptor heaps) at recording.
// A refused call records nothing and is a device error.
class ID3D12GraphicsCommandList : public ID3D12CommandList
{
public:
    virtual HRESULT Close() = 0;
    // Fails (device error) while the list is open or its new allocator is in flight.
    virtual HRESULT Reset(ID3D12CommandAllocator* allocator, void* initialState) = 0;
    virtual void ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE view, const FLOAT color[4], UINT rectCount,
                                       const D3D12_RECT* rects) = 0;
    virtual void ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE view, UINT clearFlags, FLOAT depth, uint8_t stencil,
                                       UINT rectCount, const D3D12_RECT* rects) = 0;
    // Whole resources of the same dimension, size, format and sample count.
    virtual void CopyResource(ID3D12Resource* destination, ID3D12Resource* source) = 0;
    // Buffers: bytes [sourceOffset, sourceOffset + size) to destinationOffset.
    virtual void CopyBufferRegion(ID3D12Resource* destination, UINT64 destinationOffset, ID3D12Resource* source,
                                  UINT64 sourceOffset, UINT64 size) = 0;
    // Runs: a placed footprint of a buffer into subresource 0 of a texture at (x, y), z 0,
    // no source box; subresource to subresource of the same shape. Other forms are refused.
    virtual void CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION* destination, UINT x, UINT y, UINT z,
                                   const D3D12_TEXTURE_COPY_LOCATION* source, const D3D12_BOX* box) = 0;
    virtual void ClearUnorderedAccessViewFloat(D3D12_GPU_DESCRIPTOR_HANDLE gpuView, D3D12_CPU_DESCRIPTOR_HANDLE view,
                                               ID3D12Resource* resource, const FLOAT values[4], UINT rectCount,
                                               const D3D12_RECT* rects) = 0;
    virtual void ClearUnorderedAccessViewUint(D3D12_GPU_DESCRIPTOR_HANDLE gpuView, D3D12_CPU_DESCRIPTOR_HANDLE view,
                                              ID3D12Resource* resource, const UINT values[4], UINT rectCount,
                                              const D3D12_RECT* rects) = 0;
    // region: a D3D12_DISCARD_REGION, or null for the whole resource.
    virtual void DiscardResource(ID3D12Resource* resource, const void* region) = 0;
    virtual void ResolveSubresource(ID3D12Resource* destination, UINT destinationSubresource, ID3D12Resource* source,
                                    UINT sourceSubresource, DXGI_FORMAT format) = 0;
    // Nothing is rasterised or computed: draws and dispatches are recorded for their checks.
    virtual void DrawInstanced(UINT vertexCount, UINT instanceCount, UINT startVertex, UINT startInstance) = 0;
    virtual void DrawIndexedInstanced(UINT indexCount, UINT instanceCount, UINT startIndex, int32_t baseVertex,
                                      UINT startInstance) = 0;
    virtual void Dispatch(UINT x, UINT y, UINT z) = 0;
    // Transitions (all subresources or one) and UAV barriers; applied when the list runs,
    // where each before-state is checked against the state the device tracks.
    virtual void ResourceBarrier(UINT count, const D3D12_RESOURCE_BARRIER* barriers) = 0;
    virtual void SetGraphicsRootSignature(ID3D12RootSignature* rootSignature) = 0;
    virtual void SetComputeRootSignature(ID3D12RootSignature* rootSignature) = 0;
    // Shader-visible heaps, at most one CBV_SRV_UAV and one SAMPLER heap.
    virtual void SetDescriptorHeaps(UINT count, ID3D12DescriptorHeap* const* heaps) = 0;
    // The handle must lie in a shader-visible heap bound by SetDescriptorHeaps.
    virtual void SetGraphicsRootDescriptorTable(UINT parameter, D3D12_GPU_DESCRIPTOR_HANDLE table) = 0;
    virtual void SetComputeRootDescriptorTable(UINT parameter, D3D12_GPU_DESCRIPTOR_HANDLE table) = 0;
    // Pipeline and input state, kept by the list and copied into each draw or dispatch (the
    // draw log of D3D12Test). Views are read when the call is recorded, as D3D12 does.
    virtual void SetPipelineState(ID3D12PipelineState* state) = 0;
    virtual void IASetPrimitiveTopology(D3D_PRIMITIVE_TOPOLOGY topology) = 0;
    // Null: no index buffer.
    virtual void IASetIndexBuffer(const D3D12_INDEX_BUFFER_VIEW* view) = 0;
    // Slot 0 only is kept; a count of 0 or null views unbinds it.
    virtual void IASetVertexBuffers(UINT startSlot, UINT count, const D3D12_VERTEX_BUFFER_VIEW* views) = 0;
    // The first viewport and rectangle are kept.
    virtual void RSSetViewports(UINT count, const D3D12_VIEWPORT* viewports) = 0;
    virtual void RSSetScissorRects(UINT count, const D3D12_RECT* rects) = 0;
    // rangeOfOne: the views are `count` consecutive descriptors from the first handle.
    virtual void OMSetRenderTargets(UINT count, const D3D12_CPU_DESCRIPTOR_HANDLE* targets, BOOL rangeOfOne,
                                    const D3D12_CPU_DESCRIPTOR_HANDLE* depthStencil) = 0;
    virtual void SetGraphicsRootConstantBufferView(UINT parameter, D3D12_GPU_VIRTUAL_ADDRESS address) = 0;
    virtual void SetComputeRootConstantBufferView(UINT parameter, D3D12_GPU_VIRTUAL_ADDRESS address) = 0;
    // One 32-bit root constant (the first value of the parameter is kept for the draw log).
    virtual void SetComputeRoot32BitConstant(UINT parameter, UINT value, UINT offset) = 0;
    virtual void SetGraphicsRoot32BitConstant(UINT parameter, UINT value, UINT offset) = 0;
};

// The completion event of fences: auto-reset (one waiter released per set), set by the fence.
class FenceEvent
{
public:
    FenceEvent();
    ~FenceEvent();
    FenceEvent(const FenceEvent&) = delete;
    FenceEvent& operator=(const FenceEvent&) = delete;
    void Set();
    // True when set within the time (and resets it).
    bool Wait(uint32_t milliseconds);
    // Waits until set ("infinite wait").
    void Wait();

private:
    struct Impl;
    Impl* m_impl;
};

class ID3D12Fence : public ID3D12Object
{
public:
    virtual UINT64 GetCompletedValue() = 0;
    virtual HRESULT Signal(UINT64 value) = 0;
    // The event is set when the value is reached: at once when it already is, later when a
    // queue holding work behind a Wait signals it. A value that no queued signal will reach
    // (or that only a held queue whose wait can never end would reach) is a device error and
    // E_FAIL, not a hang.
    virtual HRESULT SetEventOnCompletion(UINT64 value, FenceEvent* event) = 0;
};

class ID3D12CommandQueue : public ID3D12Object
{
public:
    // Runs the closed lists in order; open lists and lists of another type are refused
    // (device errors).
    virtual void ExecuteCommandLists(UINT count, ID3D12CommandList* const* lists) = 0;
    virtual HRESULT Signal(ID3D12Fence* fence, UINT64 value) = 0;
    // Until the fence has the value, later executions and signals on this queue are held;
    // they run when another queue (or the CPU) signals it. Held work that can never run is
    // reported (device error) when the queue is flushed or released (D3D12Test::FlushQueues).
    virtual HRESULT Wait(ID3D12Fence* fence, UINT64 value) = 0;
    virtual D3D12_COMMAND_QUEUE_DESC GetDesc() = 0;
};

struct D3D12_GRAPHICS_PIPELINE_STATE_DESC;
struct D3D12_COMPUTE_PIPELINE_STATE_DESC;
class ID3D12PipelineState;
struct D3D12_SAMPLER_DESC;

class ID3D12Device : public ID3D12Object
{
public:
    virtual UINT GetNodeCount() = 0;
    virtual HRESULT CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, ID3D12CommandQueue** queue) = 0;
    virtual HRESULT CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator** allocator) = 0;
    // The list is open; its type is fixed and must match the allocator's. The initial
    // pipeline state is accepted and not used.
    virtual HRESULT CreateCommandList(UINT nodeMask, D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator* allocator,
                                      void* initialState, ID3D12GraphicsCommandList** list) = 0;
    virtual HRESULT CreateCommittedResource(const D3D12_HEAP_PROPERTIES* heap, UINT heapFlags,
                                            const D3D12_RESOURCE_DESC* desc, D3D12_RESOURCE_STATES initialState,
                                            const D3D12_CLEAR_VALUE* optimizedClearValue,
                                            ID3D12Resource** resource) = 0;
    // Up to 1,000,000 descriptors.
    virtual HRESULT CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* desc, ID3D12DescriptorHeap** heap) = 0;
    virtual UINT GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE type) = 0;
    // The view names the whole resource; the view description is kept in the descriptor but
    // not used. A destination outside every heap of the matching type is refused.
    virtual void CreateRenderTargetView(ID3D12Resource* resource, const void* desc,
                                        D3D12_CPU_DESCRIPTOR_HANDLE destination) = 0;
    virtual void CreateDepthStencilView(ID3D12Resource* resource, const void* desc,
                                        D3D12_CPU_DESCRIPTOR_HANDLE destination) = 0;
    // Null resources give null descriptors of the view's kind.
    virtual void CreateConstantBufferView(const D3D12_CONSTANT_BUFFER_VIEW_DESC* desc,
                                          D3D12_CPU_DESCRIPTOR_HANDLE destination) = 0;
    virtual void CreateShaderResourceView(ID3D12Resource* resource, const D3D12_SHADER_RESOURCE_VIEW_DESC* desc,
                                          D3D12_CPU_DESCRIPTOR_HANDLE destination) = 0;
    virtual void CreateUnorderedAccessView(ID3D12Resource* resource, ID3D12Resource* counter,
                                           const D3D12_UNORDERED_ACCESS_VIEW_DESC* desc,
                                           D3D12_CPU_DESCRIPTOR_HANDLE destination) = 0;
    // Both ranges must lie inside heaps of the type.
    virtual void CopyDescriptorsSimple(UINT count, D3D12_CPU_DESCRIPTOR_HANDLE destination,
                                       D3D12_CPU_DESCRIPTOR_HANDLE source, D3D12_DESCRIPTOR_HEAP_TYPE type) = 0;
    // nodeMask: any of the device's nodes (0: node 0).
    virtual HRESULT CreateRootSignature(UINT nodeMask, const void* blob, size_t size,
                                        ID3D12RootSignature** rootSignature) = 0;
    virtual HRESULT CreateFence(UINT64 initialValue, UINT flags, ID3D12Fence** fence) = 0;
    virtual HRESULT CheckFeatureSupport(D3D12_FEATURE feature, void* data, UINT size) = 0;
    virtual HRESULT GetDeviceRemovedReason() = 0;
    // Sizes as D3D12 lays resources out: buffers and textures in 64 KiB steps, multisampled
    // textures in 4 MiB steps. Size UINT64_MAX for a description that cannot be made.
    virtual D3D12_RESOURCE_ALLOCATION_INFO GetResourceAllocationInfo(UINT visibleMask, UINT count,
                                                                     const D3D12_RESOURCE_DESC* descs) = 0;
    // Upload layout of subresources: rows 256-byte aligned, subresources 512-byte aligned.
    // Any of the outputs may be null.
    virtual void GetCopyableFootprints(const D3D12_RESOURCE_DESC* desc, UINT firstSubresource, UINT count,
                                       UINT64 baseOffset, D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, UINT* rowCounts,
                                       UINT64* rowSizes, UINT64* totalBytes) = 0;
    // Residency is counted per object, as in D3D12: each MakeResident needs an Evict before the
    // object leaves memory. Evicting an object that is not resident is a device error.
    virtual HRESULT MakeResident(UINT count, ID3D12Pageable* const* objects) = 0;
    virtual HRESULT Evict(UINT count, ID3D12Pageable* const* objects) = 0;
    // Free-threaded (D3D12/D3D12PipelineState.h). The shaders are read as the blobs of
    // D3D12/ShaderBlob.h; a stage blob of another form or stage, a vertex input the input
    // layout lacks, a root parameter the root signature lacks or a bad count is refused
    // (E_INVALIDARG, device error).
    virtual HRESULT CreateGraphicsPipelineState(const D3D12_GRAPHICS_PIPELINE_STATE_DESC* desc,
                                                ID3D12PipelineState** state) = 0;
    virtual HRESULT CreateComputePipelineState(const D3D12_COMPUTE_PIPELINE_STATE_DESC* desc,
                                               ID3D12PipelineState** state) = 0;
    // Into a sampler heap (D3D12/D3D12States.h); the descriptor keeps the first 48 bytes of the
    // description (the maximum LOD is not kept).
    virtual void CreateSampler(const D3D12_SAMPLER_DESC* desc, D3D12_CPU_DESCRIPTOR_HANDLE destination) = 0;
};

// The debug layer: enabled for the devices made after EnableDebugLayer.
class ID3D12Debug : public IUnknown
{
public:
    virtual void EnableDebugLayer() = 0;
};

// iid: IID_ID3D12Debug. Fails when a test switch says the layer is missing.
HRESULT D3D12GetDebugInterface(const IID& iid, void** debug);

enum D3D12_MESSAGE_SEVERITY : uint32_t
{
    D3D12_MESSAGE_SEVERITY_CORRUPTION = 0,
    D3D12_MESSAGE_SEVERITY_ERROR = 1,
    D3D12_MESSAGE_SEVERITY_WARNING = 2,
    D3D12_MESSAGE_SEVERITY_INFO = 3,
    D3D12_MESSAGE_SEVERITY_MESSAGE = 4,
};

using D3D12_MESSAGE_ID = uint32_t;
constexpr D3D12_MESSAGE_ID D3D12_MESSAGE_ID_CLEARRENDERTARGETVIEW_MISMATCHINGCLEARVALUE = 820;
constexpr D3D12_MESSAGE_ID D3D12_MESSAGE_ID_CLEARDEPTHSTENCILVIEW_MISMATCHINGCLEARVALUE = 821;
// The software device's own checks and reports.
constexpr D3D12_MESSAGE_ID D3D12_MESSAGE_ID_SOFTWARE_DEVICE_ERROR = 0x7000;
constexpr D3D12_MESSAGE_ID D3D12_MESSAGE_ID_LIVE_OBJECT = 0x7001;
// The checks the software device makes of command lists, queues, fences and descriptors.
constexpr D3D12_MESSAGE_ID D3D12_MESSAGE_ID_BARRIER_BEFORE_STATE_MISMATCH = 0x7010;
constexpr D3D12_MESSAGE_ID D3D12_MESSAGE_ID_RESOURCE_STATE_DISALLOWS_COMMAND = 0x7011;
constexpr D3D12_MESSAGE_ID D3D12_MESSAGE_ID_RECORDING_INTO_CLOSED_LIST = 0x7012;
constexpr D3D12_MESSAGE_ID D3D12_MESSAGE_ID_EXECUTING_OPEN_LIST = 0x7013;
constexpr D3D12_MESSAGE_ID D3D12_MESSAGE_ID_ALLOCATOR_IN_FLIGHT = 0x7014;
constexpr D3D12_MESSAGE_ID D3D12_MESSAGE_ID_LIST_TYPE_MISMATCH = 0x7015;
constexpr D3D12_MESSAGE_ID D3D12_MESSAGE_ID_DESCRIPTOR_OUTSIDE_HEAP = 0x7016;
constexpr D3D12_MESSAGE_ID D3D12_MESSAGE_ID_TABLE_HEAP_NOT_BOUND = 0x7017;
constexpr D3D12_MESSAGE_ID D3D12_MESSAGE_ID_TABLE_IN_CPU_ONLY_HEAP = 0x7018;
constexpr D3D12_MESSAGE_ID D3D12_MESSAGE_ID_FENCE_VALUE_NEVER_REACHED = 0x7019;
constexpr D3D12_MESSAGE_ID D3D12_MESSAGE_ID_QUEUE_WAIT_NEVER_SATISFIED = 0x701A;
constexpr D3D12_MESSAGE_ID D3D12_MESSAGE_ID_MAP_INVALID = 0x701B;
// A view of a resource without the matching ALLOW flag, or a buffer view past its end.
constexpr D3D12_MESSAGE_ID D3D12_MESSAGE_ID_VIEW_INVALID = 0x701C;
// A copy region outside its resource.
constexpr D3D12_MESSAGE_ID D3D12_MESSAGE_ID_COPY_OUT_OF_RANGE = 0x701D;
// A placed footprint with a row pitch that is not a multiple of 256, an offset that is not
// 512-aligned, or a format other than the texture's.
constexpr D3D12_MESSAGE_ID D3D12_MESSAGE_ID_COPY_FOOTPRINT_INVALID = 0x701E;
// A pipeline state whose shaders, input layout, root signature or counts do not fit together.
constexpr D3D12_MESSAGE_ID D3D12_MESSAGE_ID_PIPELINE_STATE_INVALID = 0x701F;
// A draw or dispatch that cannot run as bound (no root signature or pipeline, targets that
// differ from the pipeline's, buffers read past their end): it is skipped.
constexpr D3D12_MESSAGE_ID D3D12_MESSAGE_ID_DRAW_INVALID = 0x7020;

struct D3D12_MESSAGE
{
    UINT Category;
    D3D12_MESSAGE_SEVERITY Severity;
    D3D12_MESSAGE_ID ID;
    const char* pDescription;
    size_t DescriptionByteLength; // with the terminating zero
};

struct D3D12_INFO_QUEUE_FILTER_DESC
{
    UINT NumCategories;
    UINT* pCategoryList;
    UINT NumSeverities;
    D3D12_MESSAGE_SEVERITY* pSeverityList;
    UINT NumIDs;
    D3D12_MESSAGE_ID* pIDList;
};

struct D3D12_INFO_QUEUE_FILTER
{
    D3D12_INFO_QUEUE_FILTER_DESC AllowList;
    D3D12_INFO_QUEUE_FILTER_DESC DenyList;
};

// The debug layer's message queue (from the device, when the layer is on). The storage filter
// decides what is kept; the retrieval filter what the counts and GetMessage see.
class ID3D12InfoQueue : public IUnknown
{
public:
    virtual HRESULT AddStorageFilterEntries(const D3D12_INFO_QUEUE_FILTER* filter) = 0;
    virtual HRESULT AddRetrievalFilterEntries(const D3D12_INFO_QUEUE_FILTER* filter) = 0;
    virtual UINT64 GetNumStoredMessages() = 0;
    virtual UINT64 GetNumStoredMessagesAllowedByRetrievalFilter() = 0;
    // Index among the messages the retrieval filter allows. With message null, only the size
    // needed is written; otherwise the size given must be at least that.
    virtual HRESULT GetMessage(UINT64 index, D3D12_MESSAGE* message, size_t* byteLength) = 0;
    virtual void ClearStoredMessages() = 0;
};

// From the device, when the layer is on.
class ID3D12DebugDevice : public IUnknown
{
public:
    // Stores one INFO message per object alive that was made after the device (the debug
    // device itself aside) and returns S_OK; S_FALSE when there are some.
    virtual HRESULT ReportLiveDeviceObjects(UINT flags) = 0;
};

// adapter null: the first adapter. A feature level above 12_1 is refused.
HRESULT D3D12CreateDevice(IUnknown* adapter, D3D_FEATURE_LEVEL minimumLevel, ID3D12Device** device);
