// Dynamic textures: the CPU writes into one of three slices of a persistently mappable upload
// buffer (one per frame, so a lock never waits for the GPU); the unlock records the copy of
// that slice into the texture. A texture made with more slices also lends them out by number
// to a producer that writes a frame ahead (and keeps track of what the GPU still reads).
#include "Graphics/D3D12/TextureInternal.h"
#include "Graphics/D3D12/Textures.h"

#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/UploadLists.h"
#include "Graphics/RendererLog.h"
#include "Platform/Jobs/JobManager.h"

#include <algorithm>

namespace Graphics
{
using namespace TextureInternal;

namespace
{
// The least number of slices a staging buffer gets, and the modulus that turns the frame counter
// into a slice number; both uses must agree or a lock could land outside the buffer.
constexpr uint32_t kStagingSlices = 3;

// Rounds the size of subresource 0 up to a multiple of 512, because D3D12 requires the offset of a
// placed texture footprint to be 512-aligned and slice n starts at n times this size. A footprint
// of 1000 bytes gives 1024, 1024 stays 1024, and 0 stays 0, which callers test for.
uint32_t SliceSize(ID3D12Resource* resource)
{
    uint64_t footprint = GetSubresourceFootprintSize(resource, 0, 1);
    return uint32_t((footprint + 511) / 512 * 512);
}

// Frame 7 gives slice 1, frame 8 gives 2 and frame 9 gives 0, so a slice comes round again after
// three counts.
uint32_t CurrentFrameSlot()
{
    return uint32_t(FrameCounter() % kStagingSlices);
}

// Makes the GPU texture first, since the staging size is derived from it, then the upload buffer.
// The slot is published only once both exist; a failure leaves the slot and the caller's stored
// record untouched.
bool CreateDynamicTextureResource(DeviceTextureRecord& record, const D3D12_RESOURCE_DESC& desc, uint32_t slices,
                                  TextureSlot& slot)
{
    static RendererLog::Site noStaging;
    D3D12_RESOURCE_STATES state = GetInitialResourceState(0, true, false);
    TextureResourceRecord* resource = AllocateTextureResource(desc, state, false, false);
    if (!resource)
        return false;
    uint32_t slice = SliceSize(resource->tracked.resource[0]);
    const RenderContext& context = GetRenderContext();
    // Every node is in the visibility mask because one staging buffer feeds the copies of all
    // nodes.
    D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_UPLOAD, 0, 0, 0, AllNodesMask(context.nodeCount)};
    D3D12_RESOURCE_DESC buffer{};
    buffer.Dimension = D3D12_RESOURCE_DIMENSION_BUFFER;
    // A request for fewer than three slices still gets three, as the per-frame path needs them.
    // With slices of 1024 bytes, a request for 1 gives 3072 bytes and a request for 5 gives 5120.
    buffer.Width = uint64_t(slice) * std::max(slices, kStagingSlices);
    buffer.Height = 1;
    buffer.DepthOrArraySize = 1;
    buffer.MipLevels = 1;
    buffer.Format = DXGI_FORMAT_UNKNOWN;
    buffer.SampleDesc = {1, 0};
    buffer.Layout = D3D12_TEXTURE_LAYOUT_ROW_MAJOR;
    ID3D12Resource* staging = nullptr;
    // The zero test comes first so that no buffer of zero width is requested.
    if (slice == 0 || FAILED(context.device->CreateCommittedResource(
                          &heap, 0, &buffer, D3D12_RESOURCE_STATE_GENERIC_READ, nullptr, &staging)))
    {
        // Without its staging buffer the texture could never be written: the creation fails.
        RendererLog::Counted(noStaging, "Texture allocation failed!");
        // Nothing refers to the texture resource yet, so it can go straight back.
        ReturnTextureResource(resource);
        return false;
    }
    resource->staging = staging;
    SetDebugName(staging, "Dynamic Texture Staging Buffer");
    // The masked bits name the slice the next plain upload copies. They start at the current
    // frame's slice, so they hold a valid slice number even before the first lock.
    resource->flags = (resource->flags & ~TextureResourceRecord::kFrameSlotMask) | CurrentFrameSlot();
    PublishResource(slot, resource);
    record.texture.viewFlags &= uint8_t(~kSharesResource);
    record.texture.slot = &slot;
    record.texture.source = kSourceDynamic;
    record.texture.stagingSliceSize = slice;
    return true;
}
} // namespace

// Works on a copy of the table's record and writes it back only after the resources exist, so a
// failed creation leaves the old record in place. The views are written last, from the finished
// record.
bool CreateDynamicTexture(uint32_t handle, const DynamicTextureDesc& desc)
{
    DeviceTextureRecord record = GetTextureRecord(handle);
    record.writable = 0;
    record.sampleCount = 1;
    record.sampleQuality = 0;
    record.mipCount = 1;
    record.width = desc.width;
    record.height = uint16_t(desc.height);
    record.depth = uint16_t(desc.depth);
    record.arrayLayers = 1;
    // The last argument is the face count: six for a cube, one for everything else.
    record.byteSize =
        ChainBytes(desc.format, desc.width, desc.height, desc.depth, 1, desc.kind == kTextureCube ? 6 : 1);
    record.sequence = 0;
    record.bytesPerElement = BytesPerElement(desc.format);
    record.format = desc.format;
    record.kind = desc.kind;
    record.texture.creationFlags = 0;
    record.texture.resourceFormat = desc.format;
    record.texture.sync[0] = record.texture.sync[1] = 0;
    TextureDesc shape = DescOf(record, 1);
    D3D12_RESOURCE_DESC resourceDesc = BuildTextureResourceDesc(shape, 0);
    TextureSlot& slot = GetTextureSlot(handle);
    if (!CreateDynamicTextureResource(record, resourceDesc, desc.slices, slot))
        return false;
    record.texture.srv = BuildTextureSRVDesc(shape);
    record.texture.rtv = {};
    record.texture.uav = {};
    GetTextureRecord(handle) = record;
    WriteTextureViews(handle, slot, record, true, false, false);
    return true;
}

// Returns the write address of the current frame's slice and notes that slice in the flags.
// RecordDynamicTextureUpload reads it from there, not from the frame counter, so it copies the
// slice that was written even if the counter moved in between.
uint8_t* LockDynamicTexture(TextureSlot& slot)
{
    static RendererLog::Site notDynamic;
    TextureResourceRecord* resource =
        slot.record && !(slot.flags & TextureSlot::kBufferBlock) ? AsTextureResource(slot.record) : nullptr;
    // A render target's staging is a split-screen reconstruct's, never mapped.
    if (!resource || !resource->staging || (resource->flags & TextureResourceRecord::kRenderTarget))
    {
        RendererLog::Counted(notDynamic, "Not a dynamic texture");
        return nullptr;
    }
    void* mapped = nullptr;
    // An empty read range tells the driver that the CPU will not read the mapped memory.
    const D3D12_RANGE nothingRead{0, 0};
    if (FAILED(resource->staging->Map(0, &nothingRead, &mapped)) || !mapped)
        return nullptr;
    uint32_t frameSlot = CurrentFrameSlot();
    if ((resource->flags & TextureResourceRecord::kFrameSlotMask) != frameSlot)
        resource->flags = (resource->flags & ~TextureResourceRecord::kFrameSlotMask) | frameSlot;
    // Frame slot 2 with slices of 1024 bytes starts 2048 bytes into the buffer.
    return static_cast<uint8_t*>(mapped) + uint64_t(frameSlot) * SliceSize(resource->tracked.resource[0]);
}

namespace
{
// Applies the same conditions as LockDynamicTexture but reports nothing. The buffer-block flag is
// tested before the cast, since a slot with that flag does not hold a texture record.
TextureResourceRecord* DynamicResourceOf(TextureSlot& slot)
{
    TextureResourceRecord* resource =
        slot.record && !(slot.flags & TextureSlot::kBufferBlock) ? AsTextureResource(slot.record) : nullptr;
    if (!resource || !resource->staging || (resource->flags & TextureResourceRecord::kRenderTarget))
        return nullptr;
    return resource;
}

// A slice past the staging buffer's records nothing.
void RecordSliceCopy(TextureResourceRecord& resource, uint32_t slice)
{
    ID3D12Device* device = GetRenderContext().device;
    if (!device)
        return;
    D3D12_RESOURCE_DESC desc = resource.tracked.resource[0]->GetDesc();
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint{};
    UINT64 total = 0;
    device->GetCopyableFootprints(&desc, 0, 1, 0, &footprint, nullptr, nullptr, &total);
    const uint64_t sliceSize = (total + 511) / 512 * 512;
    // The end of the slice must lie within the buffer: with 1024-byte slices in 3072 bytes, slice
    // 2 ends at exactly 3072 and passes, while slice 3 would need 4096 and is dropped.
    if (sliceSize == 0 || uint64_t(slice + 1) * sliceSize > resource.staging->GetDesc().Width)
        return;
    // The footprint was computed from base offset 0, so it has to be moved to the chosen slice.
    footprint.Offset = uint64_t(slice) * sliceSize;
    int32_t worker = Platform::JobManager::GetWorkerIndex();
    // Each node that has its own texture resource gets its own copy, all read from the same
    // staging slice.
    for (uint32_t node = 0; node < kMaxNodes; ++node)
    {
        ID3D12Resource* target = resource.tracked.resource[node];
        if (!target)
            continue;
        D3D12_TEXTURE_COPY_LOCATION source{};
        source.pResource = resource.staging;
        source.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
        source.PlacedFootprint = footprint;
        D3D12_TEXTURE_COPY_LOCATION destination{};
        destination.pResource = target;
        destination.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
        destination.SubresourceIndex = 0;
        UploadCopyTextureRegion(node, worker, source, destination, resource.tracked);
    }
}

// The count comes from the buffer's real width, so 5120 bytes in slices of 1024 give 5. A size of
// 0 gives 0, which makes every slice number out of range.
uint32_t SliceCount(TextureResourceRecord& resource)
{
    const uint32_t size = SliceSize(resource.tracked.resource[0]);
    return size ? uint32_t(resource.staging->GetDesc().Width / size) : 0;
}
} // namespace

void RecordDynamicTextureUpload(TextureSlot& slot)
{
    if (TextureResourceRecord* resource = DynamicResourceOf(slot))
        RecordSliceCopy(*resource, resource->flags & TextureResourceRecord::kFrameSlotMask);
}

// Unlike LockDynamicTexture this leaves the slice in the flags alone, so the caller must pass the
// same number to RecordDynamicTextureSliceUpload. Both outputs are zero whenever null is returned.
uint8_t* LockDynamicTextureSlice(TextureSlot& slot, uint32_t slice, uint64_t& rowPitch, uint64_t& byteSize)
{
    rowPitch = 0;
    byteSize = 0;
    TextureResourceRecord* resource = DynamicResourceOf(slot);
    ID3D12Device* device = GetRenderContext().device;
    if (!resource || !device || slice >= SliceCount(*resource))
        return nullptr;
    void* mapped = nullptr;
    const D3D12_RANGE nothingRead{0, 0};
    if (FAILED(resource->staging->Map(0, &nothingRead, &mapped)) || !mapped)
        return nullptr;
    D3D12_RESOURCE_DESC desc = resource->tracked.resource[0]->GetDesc();
    D3D12_PLACED_SUBRESOURCE_FOOTPRINT footprint{};
    UINT64 total = 0;
    device->GetCopyableFootprints(&desc, 0, 1, 0, &footprint, nullptr, nullptr, &total);
    // Rows must be written at this pitch, which D3D12 aligns to 256 bytes and which can exceed the
    // texel bytes of a row. The byte size is the unrounded footprint, not the distance between
    // slices.
    rowPitch = footprint.Footprint.RowPitch;
    byteSize = total;
    return static_cast<uint8_t*>(mapped) + uint64_t(slice) * SliceSize(resource->tracked.resource[0]);
}

void RecordDynamicTextureSliceUpload(TextureSlot& slot, uint32_t slice)
{
    if (TextureResourceRecord* resource = DynamicResourceOf(slot))
        RecordSliceCopy(*resource, slice);
}
} // namespace Graphics
