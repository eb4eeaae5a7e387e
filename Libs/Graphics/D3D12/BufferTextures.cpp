// Buffer textures: structured and typed buffers addressed through texture handles, stored in
// the buffer blocks. The slot points at the block with the buffer bit set, so recorders treat
// the resource as a buffer.
#include "Graphics/D3D12/TextureInternal.h"
#include "Graphics/D3D12/Textures.h"

#include "Graphics/D3D12/BufferStorage.h"
#include "Graphics/RendererLog.h"

namespace Graphics
{
using namespace TextureInternal;
using namespace ResourceManager;

namespace
{
// A handle that held a texture resource gives it up before it becomes a buffer texture.
void PrepareBufferRecord(uint32_t handle)
{
    // Called ahead of the storage step by the three creators below. A record that is already a
    // buffer keeps its address and view, so CreateBufferStorage can find the old allocation and
    // queue it for freeing.
    TextureSlot& slot = GetTextureSlot(handle);
    DeviceTextureRecord& record = GetTextureRecord(handle);
    if (record.kind == kStructuredBuffer || record.kind == kTypedBuffer)
        return;
    // Only a real texture resource of the handle's own is queued here. Buffer blocks belong to the
    // buffer allocators, and a sharing handle does not own what it points at.
    if (slot.record && !(slot.flags & TextureSlot::kBufferBlock) && !(record.texture.viewFlags & kSharesResource))
        DeferTextureResource(slot.record);
    // The slot is wiped after its record has been queued, because this loses the pointer. The
    // cleared buffer views have no allocation, so the storage step finds nothing old to free.
    slot = TextureSlot{};
    record.buffer = BufferTextureViews{};
}

// Describes the buffer as a texture one row high: 100 elements of 16 bytes give width 100, height
// 1 and, for owned storage, byteSize 1600. MapBufferTexture later divides by bytesPerElement, and
// the structured path compares width to decide on reuse.
void FillBufferRecord(DeviceTextureRecord& record, uint8_t writable, uint32_t count, uint32_t byteSize,
                      uint32_t elementSize, uint32_t format, uint32_t kind)
{
    record.writable = writable;
    record.sampleCount = 1;
    record.sampleQuality = 0;
    record.mipCount = 1;
    record.width = count;
    record.height = 1;
    record.depth = 1;
    record.arrayLayers = 1;
    record.byteSize = byteSize;
    record.sequence = 0;
    record.bytesPerElement = elementSize;
    record.format = format;
    record.kind = kind;
}

// Byte offset of the allocation's current slice in its block, 0 without an allocation. Views count
// in elements, so it has to be divided by the element size first.
uint64_t CurrentOffset(const BufferView& view)
{
    return view.allocation ? view.allocation->current : 0;
}

// Has to follow the step that fills address.block, or the slot would keep the previous block. The
// other slot flags are left alone.
void PointSlotAtBlock(uint32_t handle, const DeviceTextureRecord& record, bool bufferBit)
{
    TextureSlot& slot = GetTextureSlot(handle);
    slot.record = record.buffer.address.block;
    slot.flags = bufferBit ? (slot.flags | TextureSlot::kBufferBlock) : (slot.flags & ~TextureSlot::kBufferBlock);
}
} // namespace

bool CreateStructuredBufferTexture(uint32_t handle, uint32_t usage, uint32_t elementSize, uint32_t count,
                                   const void* data, uint8_t flags)
{
    static RendererLog::Site refused;
    PrepareBufferRecord(handle);
    DeviceTextureRecord& record = GetTextureRecord(handle);
    // For example, a handle holding 100 elements of 16 bytes returns at once when asked for 80 and
    // keeps width 100; a request for 120 goes on to new storage.
    BufferTextureViews& buffer = record.buffer;
    // Enough room already: nothing changes (the data is not uploaded again).
    if (record.kind == kStructuredBuffer && buffer.view.allocation && buffer.address.view[0] == elementSize &&
        record.width >= count)
        return true;
    // The product is taken in 64 bits: 65536 elements of 65536 bytes would wrap to 0 in 32 bits,
    // but here exceed UINT32_MAX and are refused.
    uint64_t length = uint64_t(elementSize) * count;
    if (elementSize == 0 || length == 0 || length > UINT32_MAX)
    {
        RendererLog::Counted(refused, "Structured buffer of %u x %u bytes refused", count, elementSize);
        return false;
    }
    // Works on a copy, so a failed creation leaves the stored address as it was. The element size
    // must be in view[0] before the call, since strided storage takes its alignment from that
    // word.
    BufferAddress address = buffer.address;
    address.view[0] = elementSize;
    address.view[1] = uint32_t(length);
    if (!CreateBufferStorage(address, buffer.view, usage, data, uint32_t(length), kStorageStrided))
        return false;
    buffer.address = address;
    // The view must point at the record's own address, not at the local copy, because mapping
    // writes new slice addresses to users after this function has returned.
    buffer.view.address = &buffer.address;
    PointSlotAtBlock(handle, record, true);
    FillBufferRecord(record, 0, count, uint32_t(length), elementSize, kStructuredFormat, kStructuredBuffer);
    buffer.view.flags = flags;
    BufferDesc shape{count, elementSize, kStructuredFormat, kStructuredBuffer};
    // Read only after creation, when the allocation and its slice are the new ones.
    uint64_t offset = CurrentOffset(buffer.view);
    buffer.view.srv = BuildBufferSRVDesc(shape, offset);
    bool uav = usage == kUsageGpuWritable;
    if (uav)
    {
        buffer.view.uav = BuildBufferUAVDesc(BufferDesc{count, elementSize, 0, kStructuredBuffer});
        // The division is exact because the storage is aligned to the element size: byte 4800 with
        // 48-byte elements is element 100.
        buffer.view.uav.Buffer.FirstElement = offset / elementSize;
    }
    WriteBufferViews(handle, record, uav);
    return true;
}

bool CreateTypedBufferTexture(uint32_t handle, uint32_t usage, uint32_t format, uint32_t count, const void* data,
                              uint8_t flags)
{
    static RendererLog::Site refused;
    // A format without an element size gives length 0 and is refused below.
    uint32_t elementSize = BytesPerElement(format);
    uint64_t length = uint64_t(elementSize) * count;
    if (elementSize == 0 || length == 0 || length > UINT32_MAX)
    {
        RendererLog::Counted(refused, "Typed buffer of %u elements of format %u refused", count, format);
        return false;
    }
    // Comes after the checks, so a refused format or length leaves the handle's texture in place.
    PrepareBufferRecord(handle);
    DeviceTextureRecord& record = GetTextureRecord(handle);
    BufferTextureViews& buffer = record.buffer;
    BufferAddress address = buffer.address;
    address.view[0] = elementSize;
    address.view[1] = uint32_t(length);
    if (!CreateBufferStorage(address, buffer.view, usage, data, uint32_t(length), kStorageStrided))
        return false;
    buffer.address = address;
    buffer.view.address = &buffer.address;
    PointSlotAtBlock(handle, record, true);
    bool writable = usage == kUsageGpuWritable;
    FillBufferRecord(record, writable ? 1 : 0, count, uint32_t(length), elementSize, format, kTypedBuffer);
    buffer.view.flags = flags;
    uint64_t offset = CurrentOffset(buffer.view);
    buffer.view.srv = BuildBufferSRVDesc(BufferDesc{count, elementSize, format, kTypedBuffer}, offset);
    if (writable)
    {
        // The unordered-access view is built without the offset, so its first element is set
        // separately; the shader-resource view gets the offset as an argument.
        buffer.view.uav = BuildBufferUAVDesc(BufferDesc{count, 0, format, kTypedBuffer});
        buffer.view.uav.Buffer.FirstElement = offset / elementSize;
    }
    WriteBufferViews(handle, record, writable);
    return true;
}

// Makes no storage of its own: the texture becomes a further user of the vertex buffer's
// allocation, which therefore has to exist already.
bool CreateVertexBufferTexture(uint32_t handle, BufferAddress& vertexAddress, BufferView& vertexView, uint32_t format)
{
    uint32_t elementSize = BytesPerElement(format);
    if (elementSize == 0 || !vertexView.allocation)
        return false;
    PrepareBufferRecord(handle);
    DeviceTextureRecord& record = GetTextureRecord(handle);
    BufferTextureViews& buffer = record.buffer;
    if (!ShareBufferStorage(buffer.address, buffer.view, vertexAddress, vertexView))
        return false;
    // Buffer textures keep element size and byte size in these words, where a vertex buffer has
    // stride and size, so both are written after sharing.
    buffer.address.view[0] = elementSize;
    buffer.address.view[1] = vertexView.size;
    PointSlotAtBlock(handle, record, true);
    // Rounds down: 100 bytes of 16-byte elements give 6 elements, and the last 4 bytes are outside
    // the view.
    uint32_t count = vertexView.size / elementSize;
    FillBufferRecord(record, 0, count, 0, elementSize, format, kTypedBuffer);
    buffer.view.srv =
        BuildBufferSRVDesc(BufferDesc{count, elementSize, format, kTypedBuffer}, CurrentOffset(buffer.view));
    WriteBufferViews(handle, record, false);
    return true;
}

uint8_t* MapBufferTexture(uint32_t handle)
{
    DeviceTextureRecord& record = GetTextureRecord(handle);
    if (record.kind != kStructuredBuffer && record.kind != kTypedBuffer)
        return nullptr;
    BufferTextureViews& buffer = record.buffer;
    // Mapping can move the allocation to another slice, so the offset is read again below and the
    // descriptor rewritten; otherwise shaders would go on reading the old slice.
    uint8_t* pointer = MapBufferView(buffer.address, buffer.view);
    if (!pointer)
        return nullptr;
    // Keeps the writer side, held from submission to the end of the frame step, out while the view
    // is changed.
    Platform::ReadSpinLockGuard reader(ResourceTableLock());
    uint32_t elementSize = record.bytesPerElement ? record.bytesPerElement : 1;
    // Only the start moves and the element count stays: a slice at byte 3200 with 16-byte elements
    // starts at element 200.
    buffer.view.srv.Buffer.FirstElement = CurrentOffset(buffer.view) / elementSize;
    WriteBufferViews(handle, record, false);
    return pointer;
}
} // namespace Graphics
