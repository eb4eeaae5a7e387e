// Texture read-back: the texture is copied into a read-back buffer on a one-off direct list,
// the CPU waits for it, and the footprints are unpacked into an image description.
#include "Graphics/D3D12/CmdList.h"
#include "Graphics/D3D12/BuiltInTextures.h"
#include "Graphics/D3D12/CmdListPool.h"
#include "Graphics/D3D12/CommandTranslator.h"
#include "Graphics/D3D12/Descriptions.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/D3D12/TextureRecord.h"
#include "Graphics/D3D12/Textures.h"
#include "Graphics/Renderer.h"
#include "Graphics/ResourceList.h"
#include "Platform/MemoryBuffer.h"
#include "Texture/Texture.h"

#include "D3D12/D3D12.h"

#include <algorithm>
#include <cstring>
#include <vector>

namespace Graphics
{
namespace
{
// The read-back handle goes back to the texture list (its buffer is reaped at a frame end).
struct ReadbackHandle
{
    uint32_t handle = 0;
    ~ReadbackHandle()
    {
        // Runs on every way out of the read-back, early failures included. Handles below the
        // built-in count are not removed, as they were not added by this code.
        if (handle >= Internal::kBuiltInTextureCount)
            ResourceList::Get(ResourceKind::Texture).RemoveResource(handle);
    }
};

// Records and runs the copy into the read-back buffer, waiting for it.
bool CopyToReadback(uint32_t source, uint32_t destination)
{
    CmdList* list = CmdListPool::Acquire(0, D3D12_COMMAND_LIST_TYPE_DIRECT);
    if (!list)
        return false;
    ID3D12RootSignature* root = Internal::GetSharedRootSignature();
    if (!list->Begin(D3D12_COMMAND_LIST_TYPE_DIRECT, root, 0))
    {
        CmdListPool::Release(list);
        return false;
    }
    // The copy is described as an ordinary one-command set and run through the translator, so it
    // follows the same path as copies in a command stream.
    CommandSet set{};
    set.flagsAndKind = uint32_t(CommandKind::CopyToReadbackTexture) << kCommandKindShift;
    set.queue = kGfxQueue;
    set.name = "Copy To Readback Resource";
    // The handles are narrowed to 16 bits, so both must be valid texture handles.
    set.copy = {uint16_t(source), uint16_t(destination)};
    CommandTranslator::Get(D3D12_COMMAND_LIST_TYPE_DIRECT, 0).TranslateCommands(*list, root, &set, 1);
    list->ResolveStates();
    GPUQueue& queue = GPUQueue::Get(0, kGfxQueue);
    const uint64_t value = queue.ExecuteCommandLists(1, &list);
    // A value of 0 counts as a failed submission. The wait comes before the list is released, and
    // only a finished wait lets the caller read the buffer.
    const bool done = value != 0 && queue.WaitForValue(value);
    CmdListPool::Release(list);
    return done;
}
} // namespace

// On success image describes memory inside buffer, so buffer must live as long as image is used.
// The call blocks until the GPU has done the copy. On failure buffer may already have been
// resized.
bool ReadbackTextureResource(Texture::ImageDesc& image, Platform::MemoryBuffer& buffer, uint32_t handle)
{
    if (handle == 0 || handle >= kTextureHandles)
        return false;
    const TextureSlot& slot = GetTextureSlot(handle);
    const DeviceTextureRecord record = GetTextureRecord(handle);
    // Accepts only textures with a resource on node 0; volume textures and buffers are refused.
    if (!slot.record || (slot.flags & TextureSlot::kBufferBlock) || record.kind == kTexture3D ||
        record.kind == kStructuredBuffer || record.kind == kTypedBuffer || !slot.record->resource[0])
        return false;
    ID3D12Resource* texture = slot.record->resource[0];
    ID3D12Device* device = GetRenderContext().device;
    const uint32_t faces = record.kind == kTextureCube ? 6 : 1;
    const uint32_t mips = std::max<uint32_t>(record.mipCount, 1);
    // The size covers one mip chain per face, so a cube takes six times the size of a 2D texture
    // and an array is sized for one layer.
    const uint64_t surface = Texture::GetSurfaceSize(record.format, record.width, record.height, 1, mips) * faces;
    if (!device || surface == 0 || !buffer.Reserve(surface, 16))
        return false;

    // Declared before the handle is requested, so that each return below gives it back.
    ReadbackHandle readback;
    readback.handle = ResourceList::Get(ResourceKind::Texture).AddResource();
    if (readback.handle == 0)
        return false;
    const ReadbackTextureDesc desc{record.width, record.height, mips, record.arrayLayers, record.format, record.kind};
    if (!CreateReadbackTexture(readback.handle, desc, "Readback", 0) || !CopyToReadback(handle, readback.handle))
        return false;

    TrackedResource* block = GetTextureSlot(readback.handle).record;
    ID3D12Resource* target = block ? block->resource[0] : nullptr;
    if (!target)
        return false;
    const D3D12_RESOURCE_DESC textureDesc = texture->GetDesc();
    // D3D12 numbers the subresources with the mip changing fastest, then the layer. A cube with 10
    // mips has 10 * 6 = 60.
    const uint32_t count = mips * textureDesc.DepthOrArraySize;
    // The offset of the read-back data inside its resource, which need not be 0 when the resource
    // is a larger block. Passed as base offset, it is already included in each layout's Offset.
    const uint64_t base =
        GetTextureRecord(readback.handle).buffer.address.gpuAddress[0] - target->GetGPUVirtualAddress();
    std::vector<D3D12_PLACED_SUBRESOURCE_FOOTPRINT> layouts(count);
    std::vector<UINT> rows(count);
    UINT64 total = 0;
    device->GetCopyableFootprints(&textureDesc, 0, count, base, layouts.data(), rows.data(), nullptr, &total);
    void* mapped = nullptr;
    // Tells D3D12 which bytes the CPU will read. The pointer returned by Map still refers to the
    // start of the resource, not of this range.
    const D3D12_RANGE readRange{base, base + total};
    if (FAILED(target->Map(0, &readRange, &mapped)) || !mapped)
        return false;
    const uint32_t type = faces == 6 ? Texture::kImageCube : Texture::kImage2D;
    // When the image cannot be described, the copy loop is skipped, but the code still reaches
    // Unmap and returns false.
    const bool described = Texture::CanDescribe(type, record.format, record.width, record.height, 1, mips);
    if (described)
        image.Init(buffer.Data(), type, record.format, record.width, record.height, 1, mips);
    for (uint32_t i = 0; described && i < count; ++i)
    {
        // With 10 mips, subresource 13 is mip 3 of face 1. The loop ends at the first layer past
        // faces, so an array gives only its first layer.
        const uint32_t mip = i % mips, face = i / mips;
        if (face >= faces)
            break;
        uint64_t rowSize = 0, sliceSize = 0;
        // Each mip halves the size but stays at least 1: a width of 4 gives 4, 2, 1, 1.
        Texture::GetRowPitch(record.format, std::max(1u, record.width >> mip),
                             std::max(1u, uint32_t(record.height) >> mip), rowSize, sliceSize);
        const uint8_t* from = static_cast<const uint8_t*>(mapped) + layouts[i].Offset;
        uint8_t* to = image.GetData(face, mip);
        // D3D12 pads each row to a multiple of 256 bytes while the image uses its own pitch, so
        // rows are copied one by one. A row of 400 bytes lies 512 apart in the source, and only
        // 400 are copied. For block-compressed formats rows[i] counts rows of blocks, not of
        // pixels.
        for (uint32_t row = 0; row < rows[i] && to; ++row)
            std::memcpy(to + row * rowSize, from + uint64_t(row) * layouts[i].Footprint.RowPitch,
                        size_t(std::min<uint64_t>(rowSize, layouts[i].Footprint.RowPitch)));
    }
    // An empty range tells D3D12 that the CPU changed nothing.
    const D3D12_RANGE nothingWritten{0, 0};
    target->Unmap(0, &nothingWritten);
    return described;
}

bool Renderer::ReadbackTexture(Texture::ImageDesc& image, Platform::MemoryBuffer& buffer, TextureHandle texture)
{
    return ReadbackTextureResource(image, buffer, texture);
}
} // namespace Graphics
