/*
 * Keeps one record per vertex, index and constant buffer handle and sends storage creation,
 * mapping and read-back for a handle to the resource manager through that record. Vertex and
 * constant buffer creation fills a copy of the address and stores it back only on success.
 * Constant buffers also get descriptors, which are rewritten after each create or map because the
 * address in them may have changed. The remaining functions drive the frame-end release steps over
 * the resource lists, the shutdown that empties the tables, and the start state of the texture and
 * depth tables.
 */
#include "Graphics/D3D12/ResourceTables.h"

#include "Graphics/D3D12/BuiltInTextures.h"
#include "Graphics/D3D12/DescriptorHeaps.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/Startup.h"
#include "Graphics/D3D12/Textures.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"
#include "Graphics/ResourceList.h"
#include "Graphics/VertexFormatStrides.h"

#include "D3D12/D3D12Test.h"

#include <algorithm>
#include <mutex>
#include <vector>

namespace Graphics
{
namespace
{
// The vectors get their full size at construction and are only refilled in place afterwards. That
// matters because a record's view.address points into the same record, so moving the elements
// would leave those pointers dangling.
struct BufferTables
{
    std::vector<BufferHandleRecord> vertex = std::vector<BufferHandleRecord>(kVertexBufferHandles);
    std::vector<BufferHandleRecord> index = std::vector<BufferHandleRecord>(kIndexBufferHandles);
    std::vector<BufferHandleRecord> constant = std::vector<BufferHandleRecord>(kConstantBufferHandles);
};

BufferTables& GetBufferTables()
{
    static BufferTables tables;
    return tables;
}

// Writes the descriptor at index handle in each node's heap from the addresses in the record, so
// the record must already hold the new address when this runs.
void WriteConstantViews(uint32_t handle, const BufferHandleRecord& record)
{
    ID3D12Device* device = GetRenderContext().device;
    // Without a device the loop condition fails at once and nothing is written.
    for (uint32_t node = 0; device && node < kMaxNodes; ++node)
    {
        NodeDescriptorHeaps& heaps = GetNodeDescriptorHeaps(node);
        // A node that has no address for this buffer, or no heap yet, is skipped and its
        // descriptor stays as it was.
        if (!record.address.gpuAddress[node] || !heaps.constantBufferViews.heap)
            continue;
        // D3D12 wants the size of a constant-buffer view in multiples of 256, so view.size must
        // already be rounded here.
        D3D12_CONSTANT_BUFFER_VIEW_DESC view{record.address.gpuAddress[node], record.view.size};
        device->CreateConstantBufferView(&view, heaps.constantBufferViews.At(handle));
    }
}

// The slice in use, read back through the software device (GPU-local blocks included).
std::vector<uint8_t> ReadSlice(BufferHandleRecord& record)
{
    std::vector<uint8_t> bytes;
    // The table lock is taken before the allocation's own lock, and the allocation pointer is read
    // only under it. Keep this order.
    Platform::ReadSpinLockGuard reader(ResourceManager::ResourceTableLock());
    ResourceManager::BufferAllocation* allocation = record.view.allocation;
    if (allocation == nullptr)
        return bytes;
    std::lock_guard<Platform::SpinLock> guard(allocation->lock);
    // Only node 0's copy of the block is read.
    ID3D12Resource* resource = allocation->block ? allocation->block->resource[0] : nullptr;
    bytes.resize(record.address.view[1]);
    // A failed read empties the vector, so a caller never mistakes the zeros from resize for
    // buffer contents.
    if (resource == nullptr || !D3D12Test::ReadResourceBytes(resource, allocation->current, bytes.data(), bytes.size()))
        bytes.clear();
    return bytes;
}

// Callback for ResourceList::Reap: table is whichever of the three vectors the handle belongs to.
// The view is released before the record is overwritten, because the record holds the only view
// this function can release by.
void ReapBuffer(void* table, uint32_t handle, void*)
{
    auto& records = *static_cast<std::vector<BufferHandleRecord>*>(table);
    BufferHandleRecord& record = records[handle % records.size()];
    ResourceManager::ReleaseBufferView(record.view);
    record = BufferHandleRecord{};
}
} // namespace

BufferHandleRecord& GetVertexBufferRecord(uint32_t handle)
{
    // The modulo keeps the access in range but makes handles alias: 8197 lands on the record of
    // handle 5.
    return GetBufferTables().vertex[handle % kVertexBufferHandles];
}

BufferHandleRecord& GetIndexBufferRecord(uint32_t handle)
{
    return GetBufferTables().index[handle % kIndexBufferHandles];
}

BufferHandleRecord& GetConstantBufferRecord(uint32_t handle)
{
    return GetBufferTables().constant[handle % kConstantBufferHandles];
}

bool CreateVertexBufferStorage(uint32_t handle, uint32_t usage, uint32_t vertexFormat, uint32_t vertexCount,
                               const void* data, uint8_t flags)
{
    static RendererLog::Site refused;
    uint32_t stride = GetVertexFormatStride(vertexFormat);
    // Widened before multiplying so that the limit check sees the true size. A stride of 64 with
    // 100,000,000 vertices is 6,400,000,000 bytes, which 32 bits would wrap to 2,105,032,704 and
    // let through.
    uint64_t size = uint64_t(stride) * vertexCount;
    if (stride == 0 || size > UINT32_MAX)
    {
        RendererLog::Counted(refused, "Vertex buffer of %u vertices of format %u refused", vertexCount, vertexFormat);
        return false;
    }
    BufferHandleRecord& record = GetVertexBufferRecord(handle);
    // Work on a copy: if storage is refused below, the record's address words are still the old
    // ones.
    ResourceManager::BufferAddress address = record.address;
    address.view[0] = stride;
    address.view[1] = uint32_t(size);
    address.view[2] = vertexFormat;
    if (!ResourceManager::CreateBufferStorage(address, record.view, usage, data, uint32_t(size),
                                              flags & ResourceManager::kStorageVertex))
        return false;
    record.address = address;
    // The view must refer to the address inside the record, since the local copy ends with this
    // call.
    record.view.address = &record.address;
    record.view.flags = flags;
    return true;
}

bool CreateIndexBufferStorage(uint32_t handle, uint32_t usage, bool index32, uint32_t indexCount, const void* data,
                              uint8_t flags)
{
    BufferHandleRecord& record = GetIndexBufferRecord(handle);
    return ResourceManager::CreateIndexBufferStorage(record.address, record.view, usage, index32, indexCount, data,
                                                     flags);
}

uint8_t* MapVertexBufferStorage(uint32_t handle)
{
    BufferHandleRecord& record = GetVertexBufferRecord(handle);
    return ResourceManager::MapBufferView(record.address, record.view);
}

uint8_t* MapIndexBufferStorage(uint32_t handle)
{
    BufferHandleRecord& record = GetIndexBufferRecord(handle);
    return ResourceManager::MapBufferView(record.address, record.view);
}

std::vector<uint8_t> ReadVertexBufferStorage(uint32_t handle)
{
    return ReadSlice(GetVertexBufferRecord(handle));
}

std::vector<uint8_t> ReadIndexBufferStorage(uint32_t handle)
{
    return ReadSlice(GetIndexBufferRecord(handle));
}

bool CreateConstantBufferStorage(uint32_t handle, uint32_t usage, const void* data, uint32_t length)
{
    BufferHandleRecord& record = GetConstantBufferRecord(handle);
    ResourceManager::BufferAddress address = record.address;
    if (!ResourceManager::CreateBufferStorage(address, record.view, usage, data, length,
                                              ResourceManager::kStorageConstant))
        return false;
    record.address = address;
    record.view.address = &record.address;
    // Comes after the address is stored, as the views are built from the record and not from the
    // local copy.
    WriteConstantViews(handle, record);
    return true;
}

uint8_t* MapConstantBuffer(uint32_t handle)
{
    BufferHandleRecord& record = GetConstantBufferRecord(handle);
    uint8_t* pointer = ResourceManager::MapBufferView(record.address, record.view);
    // On failure the views are left alone and go on describing the earlier address.
    if (!pointer)
        return nullptr;
    Platform::ReadSpinLockGuard reader(ResourceManager::ResourceTableLock());
    // A dynamic buffer may have moved to another slice, and without this draws would still read
    // the old one through the descriptor.
    WriteConstantViews(handle, record);
    return pointer;
}

void ProcessDeferredReleases()
{
    for (ResourceKind kind : kRecycleOrder)
        ResourceList::Get(kind).Recycle();
    ProcessDeferredTextures();
}

void ReapReleasedResources()
{
    BufferTables& tables = GetBufferTables();
    // Each buffer list is given its own table as the context for ReapBuffer. The texture and depth
    // callbacks find their records by handle and need none.
    ResourceList::Get(ResourceKind::VertexBuffer).Reap(ReapBuffer, &tables.vertex);
    ResourceList::Get(ResourceKind::IndexBuffer).Reap(ReapBuffer, &tables.index);
    ResourceList::Get(ResourceKind::ConstantSet).Reap(ReapBuffer, &tables.constant);
    ResourceList::Get(ResourceKind::Texture).Reap([](void*, uint32_t handle, void*) { ReapTexture(handle); }, nullptr);
    ResourceList::Get(ResourceKind::DepthTarget)
        .Reap([](void*, uint32_t handle, void*) { ReapDepth(handle); }, nullptr);
    ResourceManager::WorkOffDeferredFrees();
}

void ReleaseQueuedResources()
{
    ResourceManager::ReleaseQueuedBufferResources();
    ReleaseQueuedTextureResources();
}

void ShutdownResources()
{
    // The tables stay locked until the whole teardown is finished, so every path added here must
    // reach the unlock at the end.
    ResourceManager::LockResourceTables();
    ReleaseAllTextures();
    BufferTables& tables = GetBufferTables();
    // The records are blanked before the buffer storage is shut down, so none still names an
    // allocation afterwards.
    for (std::vector<BufferHandleRecord>* table : {&tables.vertex, &tables.index, &tables.constant})
        std::fill(table->begin(), table->end(), BufferHandleRecord{});
    ResourceManager::ShutdownBufferResources();
    for (ResourceKind kind : kRecycleOrder)
    {
        // The memory node list is the one kind that is not cleared here.
        if (kind != ResourceKind::MemoryNode)
            ResourceList::Get(kind).Clear();
    }
    // Must follow the clearing above, which would otherwise wipe the reservations again.
    ResourceList::ReserveStartupHandles();
    Internal::ForgetUIShaderSets();
    ResourceManager::UnlockResourceTables();
}

// Resets the texture and depth tables only; the buffer records are default-made on first use. The
// result is that of creating the built-in textures, whose handles are reserved just before.
bool Renderer::InitResourceTables()
{
    for (uint32_t handle = 0; handle < kTextureHandles; ++handle)
    {
        Graphics::GetTextureSlot(handle) = TextureSlot{};
        Graphics::GetTextureRecord(handle) = DeviceTextureRecord{};
    }
    for (uint32_t handle = 0; handle < kDepthHandles; ++handle)
    {
        Graphics::GetDepthSlot(handle) = DepthSlot{};
        Graphics::GetDepthRecord(handle) = DepthRecord{};
    }
    // Vertex and index buffers below 2 and textures below 10 belong to the built-in objects.
    ResourceList::ReserveStartupHandles();
    return Internal::CreateBuiltInTextures();
}
} // namespace Graphics
