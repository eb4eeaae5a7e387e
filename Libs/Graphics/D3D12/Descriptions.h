#pragma once
// The renderer's texture and buffer records turned into D3D12 resource and view descriptions,
// the subresources a view covers, the filling of upload buffers and debug names. Pure
// functions, except the two that ask the device (read-back sizes) or write memory.
//
// Cube textures (kinds 2 and 4) count cubes in arraySize: the resource has six slices per
// cube and a cube-array view's cube count is arraySize.
#include "D3D12/D3D12.h"

#include <cstdint>

namespace Texture
{
struct ImageDesc;
}

namespace Graphics
{
enum TextureKind : uint32_t
{
    kTexture2D = 0,
    kTexture3D = 1,
    kTextureCube = 2,
    kTexture2DArray = 3,
    kTextureCubeArray = 4,
    kStructuredBuffer = 5,
    kTypedBuffer = 6,
};

// Usage bits beside a description: render target and depth stencil for the initial state;
// the depth-stencil bit also asks for unordered access.
constexpr uint32_t kUsageRenderTarget = 0x1;
constexpr uint32_t kUsageDepthStencil = 0x2;

struct TextureDesc
{
    uint8_t renderTarget;
    uint8_t sampleCount;
    uint8_t sampleQuality;
    uint8_t mipCount;
    uint32_t width;
    uint16_t height;
    uint16_t depth;
    uint16_t arraySize; // cubes for kinds 2 and 4
    uint32_t format;
    uint32_t kind;
};

struct DepthTextureDesc
{
    uint32_t width;
    uint32_t height;
    uint16_t arraySize;
    uint32_t sampleCount;
    uint32_t sampleQuality;
    uint32_t depthFormat; // 20, 40, 45 or 55
};

struct BufferDesc
{
    uint32_t elementCount;
    uint32_t elementStride;
    uint32_t format;
    uint32_t kind; // 5 or 6
};

struct ReadbackDesc
{
    uint32_t width;
    uint32_t height;
    uint32_t mipCount;
    uint32_t arraySize;
    uint32_t format;
    uint32_t kind;
};

D3D12_RESOURCE_DESC BuildTextureResourceDesc(const TextureDesc& texture, uint32_t usage);
D3D12_RESOURCE_DESC BuildDepthResourceDesc(const DepthTextureDesc& depth, uint32_t usage);
// False for 3-D textures (and when the device cannot size the texture).
bool BuildReadbackBufferDesc(ID3D12Device* device, const ReadbackDesc& readback, D3D12_RESOURCE_DESC& out);
D3D12_RESOURCE_STATES GetInitialResourceState(uint32_t usage, bool receivesData, bool copyOnly);

D3D12_SHADER_RESOURCE_VIEW_DESC BuildBufferSRVDesc(const BufferDesc& buffer);
// The variant that starts at a byte offset (whole elements).
D3D12_SHADER_RESOURCE_VIEW_DESC BuildBufferSRVDesc(const BufferDesc& buffer, uint64_t byteOffset);
D3D12_UNORDERED_ACCESS_VIEW_DESC BuildBufferUAVDesc(const BufferDesc& buffer);
D3D12_SHADER_RESOURCE_VIEW_DESC BuildTextureSRVDesc(const TextureDesc& texture);
D3D12_UNORDERED_ACCESS_VIEW_DESC BuildTextureUAVDesc(const TextureDesc& texture, const D3D12_RESOURCE_DESC& resource);
D3D12_RENDER_TARGET_VIEW_DESC BuildRTVDesc(const TextureDesc& texture, const D3D12_RESOURCE_DESC& resource);
D3D12_DEPTH_STENCIL_VIEW_DESC BuildDSVDesc(const DepthTextureDesc& depth);

// Depth formats: typeless (resource) to depth view and to shader view, and depth format to
// typeless; 0 for anything else.
uint32_t GetDepthViewFormat(uint32_t typeless);
uint32_t GetDepthShaderFormat(uint32_t typeless);
uint32_t GetDepthTypelessFormat(uint32_t depthFormat);
bool IsDepthFormat(uint32_t format);
bool IsSRGBFormat(uint32_t format);
uint32_t GetTypelessFamily(uint32_t format);

uint32_t GetResourceMipCount(const D3D12_RESOURCE_DESC& resource);
// The subresources a shader view covers, at most capacity of them (callers pass 128).
uint32_t ListSRVSubresources(const D3D12_SHADER_RESOURCE_VIEW_DESC& view, const D3D12_RESOURCE_DESC& resource,
                             uint32_t* out, uint32_t capacity);
void GetRTVSubresourceRange(const D3D12_RENDER_TARGET_VIEW_DESC& view, const D3D12_RESOURCE_DESC& resource,
                            uint32_t& first, uint32_t& count, uint32_t& stride);

// Copies the images into a mapped upload buffer at the layouts the device gave (images per
// slice, or per cube for cube images). Returns requiredSize, or 0 (nothing written) when the
// resource is not a buffer large enough or an image does not fit its layout.
uint64_t FillUploadBuffer(ID3D12Resource* upload, uint32_t subresourceCount, uint64_t requiredSize,
                          const D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, const uint32_t* rowCounts,
                          const Texture::ImageDesc* images, uint32_t arrayCount);

// UTF-8 name to the object's UTF-16 name.
void SetDebugName(ID3D12Object* object, const char* name);
} // namespace Graphics
