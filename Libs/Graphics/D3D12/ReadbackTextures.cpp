// Read-back textures: a dedicated READBACK buffer sized as the texture would be, that copies of
// the texture land in. The slot points at the block without the buffer bit (copy destinations
// only).
#include "Graphics/D3D12/TextureInternal.h"
#include "Graphics/D3D12/Textures.h"

#include "Graphics/D3D12/BufferStorage.h"
#include "Graphics/D3D12/GPUQueue.h"

namespace Graphics
{
using namespace TextureInternal;
using namespace ResourceManager;

bool CreateReadbackTexture(uint32_t handle, const ReadbackTextureDesc& desc, const char* name, uint8_t flags)
{
    if (desc.kind == kTexture3D)
        return false;
    D3D12_RESOURCE_DESC buffer{};
    ReadbackDesc shape{desc.width, desc.height, desc.mipCount, desc.arrayLayers, desc.format, desc.kind};
    if (!BuildReadbackBufferDesc(GetRenderContext().device, shape, buffer) || buffer.Width > UINT32_MAX)
        return false;
    TextureSlot& slot = GetTextureSlot(handle);
    DeviceTextureRecord& record = GetTextureRecord(handle);
    if (record.kind != kStructuredBuffer && record.kind != kTypedBuffer)
    {
        if (slot.record && !(slot.flags & TextureSlot::kBufferBlock) && !(record.texture.viewFlags & kSharesResource))
            DeferTextureResource(slot.record);
        slot = TextureSlot{};
        record.buffer = BufferTextureViews{};
    }
    BufferAddress address = record.buffer.address;
    uint32_t size = uint32_t(buffer.Width);
    address.view[0] = BytesPerElement(desc.format);
    address.view[1] = size;
    // The earlier allocation, if any, is deferred by the storage call.
    if (!CreateBufferStorage(address, record.buffer.view, kUsageReadback, nullptr, size, 0))
        return false;
    record.buffer.address = address;
    record.buffer.view.address = &record.buffer.address;
    record.buffer.view.flags = flags;
    slot.record = address.block;
    slot.flags &= ~TextureSlot::kBufferBlock;
    if (address.block && address.block->resource[0])
        SetDebugName(address.block->resource[0], name);
    record.writable = 0;
    record.sampleCount = 1;
    record.sampleQuality = 0;
    record.format = desc.format;
    record.arrayLayers = uint16_t(desc.arrayLayers);
    record.depth = 1;
    record.width = desc.width;
    record.height = uint16_t(desc.height);
    record.mipCount = uint8_t(desc.mipCount);
    record.byteSize = size;
    record.sequence = 0;
    record.bytesPerElement = address.view[0];
    record.kind = kStructuredBuffer;
    return true;
}
} // namespace Graphics
