#pragma once
// Steps shared by the texture sources (textures, dynamic, buffer and read-back textures).
#include "Graphics/D3D12/Descriptions.h"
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

void RegisterResidency(ResidencyManager& manager, ResidentObject* object);
// Allocation, naming, publication in the slot and the upload of the images (one per array
// slice, or per cube). The handle keeps its earlier record when false.
bool CreateTextureResource(const Texture::ImageDesc* images, const D3D12_RESOURCE_DESC& desc, TextureSlot& slot,
                           DeviceTextureRecord& record, uint32_t format, bool allNodes, const char* name);
// Fills the staging memory along the footprints and records the copies; 0 when nothing could
// be written (no copies then).
uint64_t UploadTextureImage(TextureResourceRecord& record, ID3D12Resource* staging, uint64_t offset, uint32_t first,
                            uint32_t count, const Texture::ImageDesc* images, uint32_t layers);

namespace TextureInternal
{
TextureDesc DescOf(const DeviceTextureRecord& record, uint32_t arraySize);
void WriteTextureViews(uint32_t handle, const TextureSlot& slot, const DeviceTextureRecord& record, bool srv, bool rtv,
                       bool uav);
void WriteBufferViews(uint32_t handle, const DeviceTextureRecord& record, bool uav);
void DeferTextureResource(TrackedResource* record);
// Publishes under the reader lock when the slot held a record.
void PublishResource(TextureSlot& slot, TextureResourceRecord* record);
// A record that was never published: resources released, back to the pool.
void ReturnTextureResource(TextureResourceRecord* record);
uint32_t BytesPerElement(uint32_t format);
uint32_t ChainBytes(uint32_t format, uint32_t width, uint32_t height, uint32_t depth, uint32_t mips, uint64_t factor);
uint32_t HighestSampleCount(uint32_t format);
uint32_t HighestQuality(uint32_t format, uint32_t count);
} // namespace TextureInternal
} // namespace Graphics
