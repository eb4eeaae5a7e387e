#pragma once
// GPU side of texture and depth handles: one committed resource per node for every render,
// image, dynamic and depth texture, their views at the handle's descriptor slots, views of
// other textures, buffer textures inside the buffer blocks, and read-back textures. Resource
// records come from pools and return to them three frame ends after their handle let go.
#include "Graphics/D3D12/TextureRecord.h"

#include "D3D12/D3D12.h"

#include <cstdint>

namespace Texture
{
struct ImageDesc;
}

namespace Graphics
{
class ResidencyManager;
struct ResidentObject;

// Creation flags of render textures.
constexpr uint16_t kTextureFlagUav = 0x2;      // unordered-access view
constexpr uint16_t kTextureFlagAllNodes = 0x8; // one resource visible to every node

bool CreateRenderTexture(uint32_t handle, uint32_t width, uint32_t height, uint32_t mipCount, uint32_t format,
                         const char* name, int32_t sampleCount, uint16_t flags, bool cube, uint32_t arraySize,
                         int32_t sampleQuality);
// image: the first of arrayCount descriptions (one per slice, or per cube), one after another.
// Always true (a failed allocation leaves the handle as it was).
bool InitTextureFromImage(uint32_t handle, const Texture::ImageDesc& image, uint32_t arrayCount, const char* name);

struct DynamicTextureDesc
{
    uint32_t width;
    uint32_t height;
    uint32_t depth;
    uint32_t kind;
    uint32_t format;
    uint32_t slices = 0; // staging slices; fewer than one per frame in flight count as that many
};
bool CreateDynamicTexture(uint32_t handle, const DynamicTextureDesc& desc);
// This frame's staging slice, or null ("Not a dynamic texture").
uint8_t* LockDynamicTexture(TextureSlot& slot);
// Copies the slice of this frame into subresource 0 on every node (the upload lists).
void RecordDynamicTextureUpload(TextureSlot& slot);
// Staging slice `slice` as the caller picks it (a producer writing ahead of the frame), with
// its row pitch and byte size; null past the slices or for other textures.
uint8_t* LockDynamicTextureSlice(TextureSlot& slot, uint32_t slice, uint64_t& rowPitch, uint64_t& byteSize);
// Copies that slice into subresource 0 on every node.
void RecordDynamicTextureSliceUpload(TextureSlot& slot, uint32_t slice);

struct DepthResourceDesc
{
    uint32_t width;
    uint32_t height;
    uint16_t arraySize;
    int32_t sampleCount; // -1: the highest the format has
    uint32_t sampleQuality;
    uint32_t depthFormat; // 20, 40, 45 or 55
};
bool CreateDepthResource(uint32_t depthHandle, const DepthResourceDesc& desc, uint32_t flags, bool cube);
bool CreateDepthTextureView(uint32_t textureHandle, uint32_t depthHandle);

// The device layer's view description (the renderer's TextureViewDesc is what callers pass).
struct DeviceTextureViewDesc
{
    uint32_t firstSlice;
    uint16_t arraySize;
    uint32_t mipShift; // low 5 bits
    uint32_t mipCount; // 0: the full chain of the shifted size
    uint32_t flags;    // bit 0: cube faces as a 2-D array
};
bool CreateTextureView(uint32_t viewHandle, uint32_t sourceHandle, const DeviceTextureViewDesc& desc);

bool CreateStructuredBufferTexture(uint32_t handle, uint32_t usage, uint32_t elementSize, uint32_t count,
                                   const void* data, uint8_t flags);
bool CreateTypedBufferTexture(uint32_t handle, uint32_t usage, uint32_t format, uint32_t count, const void* data,
                              uint8_t flags);
// A typed view of a vertex buffer's storage.
bool CreateVertexBufferTexture(uint32_t handle, ResourceManager::BufferAddress& vertexAddress,
                               ResourceManager::BufferView& vertexView, uint32_t format);
uint8_t* MapBufferTexture(uint32_t handle);

struct ReadbackTextureDesc
{
    uint32_t width;
    uint32_t height;
    uint32_t mipCount;
    uint32_t arrayLayers;
    uint32_t format;
    uint32_t kind;
};
// False for 3-D textures and when no storage could be had.
bool CreateReadbackTexture(uint32_t handle, const ReadbackTextureDesc& desc, const char* name, uint8_t flags);

// Bytes GetCopyableFootprints reports for the subresources of the resource.
uint64_t GetSubresourceFootprintSize(ID3D12Resource* resource, uint32_t first, uint32_t count);

// Frame end (resource-table writer lock held): countdowns of deferred records; records that
// finish have their resources queued on the release list.
void ProcessDeferredTextures();
// The reap of one handle.
void ReapTexture(uint32_t handle);
void ReapDepth(uint32_t handle);
// Releases the queued resources.
void ReleaseQueuedTextureResources();
// Shutdown: every record's resources released, pools emptied, tables cleared.
void ReleaseAllTextures();

// Tests and diagnostics.
uint32_t GetDeferredTextureCount();
uint32_t GetLiveTextureRecordCount();

// Internal steps, open for tests.
TextureResourceRecord* AllocateTextureResource(const D3D12_RESOURCE_DESC& desc, D3D12_RESOURCE_STATES state,
                                               bool trackResidency, bool allNodes);
} // namespace Graphics
