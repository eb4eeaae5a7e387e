/*
 * Checks plain handle arguments against the texture, depth and vertex-buffer tables, then passes
 * the work to the creation, view and upload functions of the resource manager. Range checks come
 * before any table lookup, because the slot and record getters are indexed directly by handle.
 * Dynamic textures are used in pairs: a map call hands out upload memory, and the matching unmap
 * or upload call records the copy into the texture. A region write does both steps itself, through
 * a temporary staging allocation that is freed only after the GPU can no longer need it.
 */
#include "Graphics/D3D12/RendererTextures.h"

#include "Graphics/D3D12/BufferAllocator.h"
#include "Graphics/D3D12/BufferStorage.h"
#include "Graphics/D3D12/Descriptions.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/ResourceTables.h"
#include "Graphics/D3D12/TextureInternal.h"
#include "Graphics/D3D12/Textures.h"
#include "Graphics/D3D12/UploadLists.h"
#include "Graphics/RendererLog.h"

#include "Platform/Jobs/JobManager.h"
#include "Texture/Texture.h"

#include <algorithm>
#include <cstring>

namespace Graphics::Internal
{
namespace
{
// Both kinds keep their storage in the record's buffer part, so they are released and queried
// differently from real textures.
bool IsBufferKind(uint32_t kind)
{
    return kind == kStructuredBuffer || kind == kTypedBuffer;
}

// Null for an out-of-range handle, an empty slot or a slot that points at a buffer block, which
// must not be cast to a texture record.
TextureResourceRecord* TextureResourceOf(uint32_t handle)
{
    if (handle >= kTextureHandles)
        return nullptr;
    const TextureSlot& slot = GetTextureSlot(handle);
    if (!slot.record || (slot.flags & TextureSlot::kBufferBlock))
        return nullptr;
    return AsTextureResource(slot.record);
}
} // namespace

// The caller owns the added reference and has to release it.
ID3D12Resource* AcquireTextureResource(uint32_t handle)
{
    TextureResourceRecord* record = TextureResourceOf(handle);
    ID3D12Resource* resource = record ? record->tracked.resource[0] : nullptr;
    if (resource)
        resource->AddRef();
    return resource;
}

// Depth handle 0 counts as no depth target, unlike texture handles, where only the upper bound is
// tested here.
ID3D12Resource* AcquireDepthResource(uint32_t handle)
{
    if (handle == 0 || handle >= kDepthHandles || !GetDepthSlot(handle).record)
        return nullptr;
    ID3D12Resource* resource = GetDepthSlot(handle).record->resource[0];
    if (resource)
        resource->AddRef();
    return resource;
}

bool MakeRenderTextureAt(uint32_t handle, const RenderTextureShape& shape, const char* name, uint32_t flags)
{
    if (handle >= kTextureHandles)
        return false;
    return CreateRenderTexture(handle, shape.width, shape.height, shape.mipCount, shape.format, name,
                               int32_t(shape.samples), uint16_t(flags), shape.cube, shape.arraySize,
                               int32_t(shape.quality));
}

// The array size is stored in 16 bits, so larger values are refused before the cast; 65536 would
// otherwise turn into 0.
bool MakeDepthTargetAt(uint32_t handle, uint32_t width, uint32_t height, uint32_t arraySize, uint32_t samples,
                       uint32_t quality, uint32_t format, uint32_t flags)
{
    if (handle == 0 || handle >= kDepthHandles || arraySize > 0xFFFF)
        return false;
    DepthResourceDesc desc{width, height, uint16_t(arraySize), int32_t(samples), quality, format};
    return CreateDepthResource(handle, desc, flags, false);
}

// Everything is validated before the old contents are given up, so a bad depth handle costs the
// texture handle nothing.
bool MakeDepthViewAt(uint32_t texture, uint32_t depth)
{
    if (texture >= kTextureHandles || depth == 0 || depth >= kDepthHandles || !GetDepthSlot(depth).record)
        return false;
    TextureSlot& slot = GetTextureSlot(texture);
    DeviceTextureRecord& record = GetTextureRecord(texture);
    // A handle that owned a resource (or buffer storage) gives it up first.
    if (IsBufferKind(record.kind))
        ResourceManager::ReleaseBufferView(record.buffer.view);
    else if (slot.record && !(slot.flags & TextureSlot::kBufferBlock) && !(record.texture.viewFlags & kSharesResource))
        TextureInternal::DeferTextureResource(slot.record);
    // Buffer fields are wiped as well, so the view creation does not find a buffer kind or a block
    // pointer in a handle that is about to become a texture.
    if (IsBufferKind(record.kind))
    {
        record = DeviceTextureRecord{};
        slot = TextureSlot{};
    }
    return CreateDepthTextureView(texture, depth);
}

// The source must already have a texture resource of its own; a buffer texture or an empty handle
// cannot be viewed this way. The slice count is limited to what 16 bits hold.
bool MakeTextureViewAt(uint32_t view, uint32_t source, uint32_t firstSlice, uint32_t sliceCount, uint32_t firstMip,
                       uint32_t mipCount, uint32_t flags)
{
    if (view >= kTextureHandles || source >= kTextureHandles || !TextureResourceOf(source) || sliceCount > 0xFFFF)
        return false;
    DeviceTextureViewDesc desc{firstSlice, uint16_t(sliceCount), firstMip, mipCount, flags};
    return CreateTextureView(view, source, desc);
}

// A depth of 0 is taken as 1, so callers with flat textures may leave it out.
bool MakeDynamicTextureAt(uint32_t handle, uint32_t width, uint32_t height, uint32_t depth, uint32_t kind,
                          uint32_t format, uint32_t uploadSlices)
{
    if (handle >= kTextureHandles)
        return false;
    return CreateDynamicTexture(handle,
                                DynamicTextureDesc{width, height, depth ? depth : 1, kind, format, uploadSlices});
}

// Both outputs are zeroed first, so they are defined even when null is returned.
uint8_t* MapDynamicTextureAt(uint32_t handle, uint64_t& rowPitch, uint64_t& byteSize)
{
    rowPitch = 0;
    byteSize = 0;
    // An out-of-range handle is sent through the lock with an empty slot, so it fails by the same
    // path as a handle that is not dynamic.
    static TextureSlot none{};
    TextureSlot& slot = handle < kTextureHandles ? GetTextureSlot(handle) : none;
    uint8_t* mapped = LockDynamicTexture(slot);
    ID3D12Device* device = GetRenderContext().device;
    if (!mapped || !device)
        return nullptr;
    D3D12_RESOURCE_DESC desc = slot.record->resource[0]->GetDesc();
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint{};
    UINT64 total = 0;
    // The layout of subresource 0 comes from the device, because rows in upload memory are padded
    // to 256 bytes. For 100 pixels of 4 bytes, 400 bytes become a pitch of 512. The last row is
    // not padded in the total, so byteSize can be less than rowPitch times the row count.
    device->GetCopyableFootprints(&desc, 0, 1, 0, &footprint, nullptr, nullptr, &total);
    rowPitch = footprint.Footprint.RowPitch;
    byteSize = total;
    return mapped;
}

void UnmapDynamicTextureAt(uint32_t handle)
{
    if (handle < kTextureHandles)
        RecordDynamicTextureUpload(GetTextureSlot(handle));
}

// The lock fills in pitch and size itself; the zeros remain for a handle outside the table.
uint8_t* MapDynamicTextureSliceAt(uint32_t handle, uint32_t slice, uint64_t& rowPitch, uint64_t& byteSize)
{
    rowPitch = 0;
    byteSize = 0;
    return handle < kTextureHandles ? LockDynamicTextureSlice(GetTextureSlot(handle), slice, rowPitch, byteSize)
                                    : nullptr;
}

void UploadDynamicTextureSliceAt(uint32_t handle, uint32_t slice)
{
    if (handle < kTextureHandles)
        RecordDynamicTextureSliceUpload(GetTextureSlot(handle), slice);
}

bool MakeStructuredBufferAt(uint32_t handle, uint32_t usage, uint32_t stride, uint32_t count, const void* data,
                            uint32_t flags)
{
    if (handle >= kTextureHandles || usage > 4)
        return false;
    return CreateStructuredBufferTexture(handle, usage, stride, count, data, uint8_t(flags));
}

bool MakeTypedBufferAt(uint32_t handle, uint32_t usage, uint32_t format, uint32_t count, const void* data,
                       uint32_t flags)
{
    if (handle >= kTextureHandles || usage > 4)
        return false;
    return CreateTypedBufferTexture(handle, usage, format, count, data, uint8_t(flags));
}

// The new texture is built on the vertex buffer's own address and view, so no vertex data is
// copied here.
bool MakeVertexBufferTextureAt(uint32_t handle, uint32_t vertexBuffer, uint32_t format)
{
    if (handle >= kTextureHandles || vertexBuffer == 0 || vertexBuffer >= kVertexBufferHandles)
        return false;
    BufferHandleRecord& vertex = GetVertexBufferRecord(vertexBuffer);
    return CreateVertexBufferTexture(handle, vertex.address, vertex.view, format);
}

uint8_t* MapBufferTextureAt(uint32_t handle)
{
    return handle < kTextureHandles ? MapBufferTexture(handle) : nullptr;
}

// The outputs are written only on success; after false they still hold what the caller put in
// them.
bool GetBufferTextureShape(uint32_t handle, uint32_t& elements, uint32_t& elementBytes, uint32_t& format)
{
    if (handle >= kTextureHandles)
        return false;
    const DeviceTextureRecord& record = GetTextureRecord(handle);
    if (!IsBufferKind(record.kind))
        return false;
    elements = record.width;
    elementBytes = record.bytesPerElement;
    format = record.format;
    return true;
}

// Validates the rectangle, copies its rows into staging memory at the pitch the GPU needs, then
// records one copy per node. Nothing is recorded until every check and the mapping have succeeded.
bool WriteTextureRegionAt(uint32_t handle, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom,
                          const uint8_t* data, uint32_t rowBytes)
{
    static RendererLog::Site noStaging;
    TextureResourceRecord* record = TextureResourceOf(handle);
    ID3D12Device* device = GetRenderContext().device;
    if (!record || !device || !data || !record->tracked.resource[0] || left >= right || top >= bottom)
        return false;
    const D3D12_RESOURCE_DESC desc = record->tracked.resource[0]->GetDesc();
    // A format below 8 bits per pixel comes out as 0 here (4 / 8) and is refused by the next test.
    const uint32_t pixelBytes = Texture::GetBitsPerPixel(desc.Format) / 8;
    if (pixelBytes == 0 || desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D || right > desc.Width ||
        bottom > desc.Height)
        return false;
    const uint32_t width = right - left;
    const uint32_t rows = bottom - top;
    // Sizes are computed in 64 bits so that a large rectangle cannot wrap before the limit check.
    // With 100 pixels of 4 bytes, rowSize is 400 and the pitch rounds up to 512.
    const uint64_t rowSize = uint64_t(width) * pixelBytes;
    const uint64_t pitch = (rowSize + D3D12_TEXTURE_DATA_PITCH_ALIGNMENT - 1) / D3D12_TEXTURE_DATA_PITCH_ALIGNMENT *
                           D3D12_TEXTURE_DATA_PITCH_ALIGNMENT;
    // Source rows may be padded but not shorter than the rectangle, or the row copy would read
    // past them. The allocator takes a 32-bit size, hence the upper limit.
    if (rowBytes < rowSize || pitch * rows > UINT32_MAX)
        return false;
    using namespace ResourceManager;
    // Direct3D 12 wants a placed footprint to start on a multiple of 512 bytes.
    BufferAllocation* staging = BufferAllocator::Get(kUsageStaging)
                                    .Allocate(device, uint32_t(pitch * rows), uint8_t(kUsageStaging), 512, false);
    ID3D12Resource* stagingResource = staging ? staging->block->resource[0] : nullptr;
    void* mapped = nullptr;
    // An empty read range tells the driver that the CPU will only write.
    const D3D12_RANGE nothingRead{0, 0};
    if (!stagingResource || FAILED(stagingResource->Map(0, &nothingRead, &mapped)) || !mapped)
    {
        RendererLog::Counted(noStaging, "Texture region of %u x %u could not be staged", width, rows);
        if (staging)
            DeferFreeStaging(staging);
        return false;
    }
    // The allocation is a piece of a larger block, so its offset is added here for the CPU and
    // again in the footprint for the GPU; the two must agree.
    uint8_t* target = static_cast<uint8_t*>(mapped) + staging->current;
    // Row by row, since the caller's row size and the aligned pitch usually differ.
    for (uint32_t y = 0; y < rows; ++y)
        std::memcpy(target + y * pitch, data + uint64_t(y) * rowBytes, rowSize);
    D3D12_TEXTURE_COPY_LOCATION source{};
    source.pResource = stagingResource;
    source.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
    source.PlacedFootprint.Offset = staging->current;
    source.PlacedFootprint.Footprint = {desc.Format, width, rows, 1, uint32_t(pitch)};
    const int32_t worker = Platform::JobManager::GetWorkerIndex();
    // One staging copy feeds every node that has its own resource; nodes without one are skipped.
    for (uint32_t node = 0; node < kMaxNodes; ++node)
    {
        ID3D12Resource* resource = record->tracked.resource[node];
        if (!resource)
            continue;
        D3D12_TEXTURE_COPY_LOCATION destination{};
        destination.pResource = resource;
        destination.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        destination.SubresourceIndex = 0;
        UploadCopyTextureRegion(node, worker, source, destination, record->tracked, left, top);
    }
    // The copies are only recorded at this point, so the staging memory must outlive their
    // execution and is freed later.
    DeferFreeStaging(staging);
    return true;
}
} // namespace Graphics::Internal
