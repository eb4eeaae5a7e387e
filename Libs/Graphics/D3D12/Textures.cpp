/*
 * Creates, views, replaces and frees the resources behind texture and depth handles. Creation
 * takes a pooled record, makes one resource per node, publishes the record in the handle's slot,
 * records any image upload and writes descriptors at the handle's index. A replaced or reaped
 * record waits on a deferred list; ProcessDeferredTextures counts it down, moves its resources to
 * a release list and returns the record to the pool, and ReleaseQueuedTextureResources drops the
 * references. The deferred lists and the pools have separate locks, and replacing a record also
 * holds the resource-table lock as a reader.
 */
#include "Graphics/D3D12/Textures.h"

#include "Graphics/D3D12/BufferStorage.h"
#include "Graphics/D3D12/Descriptions.h"
#include "Graphics/D3D12/ReconstructStaging.h"
#include "Graphics/D3D12/DescriptorHeaps.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/Residency.h"
#include "Graphics/D3D12/TextureInternal.h"
#include "Graphics/D3D12/UploadLists.h"
#include "Graphics/RendererLog.h"
#include "Platform/Jobs/JobManager.h"
#include "Texture/Texture.h"

#include <algorithm>
#include <atomic>
#include <cstring>
#include <mutex>
#include <vector>

namespace Graphics
{
namespace
{
struct Tables
{
    // Sized once and never resized, so references and slot pointers into the tables stay valid.
    std::vector<TextureSlot> slots = std::vector<TextureSlot>(kTextureHandles);
    std::vector<DeviceTextureRecord> records = std::vector<DeviceTextureRecord>(kTextureHandles);
    DepthSlot depthSlots[kDepthHandles] = {};
    DepthRecord depthRecords[kDepthHandles] = {};
};

Tables& GetTables()
{
    static Tables tables;
    return tables;
}

// Resident objects carry the pool's free marker after them.
struct PooledResident
{
    // Must stay the first member: the pool gets its item back by casting the ResidentObject
    // pointer to PooledResident.
    ResidentObject object;
    uint8_t free;
};

struct DeferredTexture
{
    TextureResourceRecord* record;
    // ProcessDeferredTextures calls left before the record is finished.
    uint32_t countdown;
};

constexpr uint32_t kRecordsPerChunk = 12;
constexpr uint32_t kResidentsPerChunk = 42;
// An entry starts at 3 and goes to 2, 1 and 0, so its resources leave the record on the third call
// after it was deferred.
constexpr uint32_t kDeferredFrames = 3;

// A free list over chunks of N items that stay allocated until shutdown; an item's `free`
// byte marks it. The caller holds the pool lock.
template <typename T, uint32_t N> struct ChunkPool
{
    // Items handed out and not yet given back.
    uint32_t inUse = 0;
    std::vector<T*> chunks;
    std::vector<T*> freeItems;

    T* Take()
    {
        if (freeItems.empty())
        {
            // The items are zeroed and do not move when `chunks` grows, since just the pointers to
            // the chunks are copied. Slots can therefore keep plain pointers to records.
            auto* chunk = new T[N]();
            chunks.push_back(chunk);
            // Filled from the end so that the first item taken is chunk[0]. The
            // test-then-decrement form also ends properly for an unsigned index.
            for (uint32_t i = N; i-- > 0;)
            {
                chunk[i].free = 1;
                freeItems.push_back(&chunk[i]);
            }
        }
        T* item = freeItems.back();
        freeItems.pop_back();
        ++inUse;
        item->free = 0;
        return item;
    }
    // The item must come from this pool and be given back once; a second time would list it twice
    // and hand it to two owners. Its other fields keep their old contents.
    void GiveBack(T* item)
    {
        item->free = 1;
        freeItems.push_back(item);
        --inUse;
    }
    // Deletes items still in use as well, so every pointer into the pool is dead afterwards.
    void Clear()
    {
        for (T* chunk : chunks)
            delete[] chunk;
        chunks.clear();
        freeItems.clear();
        inUse = 0;
    }
};

struct TextureResourceManager
{
    // Guards `deferred` and `releaseList`. No function here holds it together with poolLock, so
    // the two have no order to keep.
    Platform::SpinLock deferredLock;
    std::vector<DeferredTexture> deferred;
    // References taken out of finished records, owned by this list until
    // ReleaseQueuedTextureResources runs.
    std::vector<ID3D12Resource*> releaseList;

    Platform::SpinLock poolLock;
    ChunkPool<TextureResourceRecord, kRecordsPerChunk> records;
    ChunkPool<PooledResident, kResidentsPerChunk> residents;

    // Pool lock held.
    TextureResourceRecord* TakeRecord()
    {
        TextureResourceRecord* record = records.Take();
        // The pool hands records back with their old contents, so tracking, staging and flags are
        // reset here.
        TrackedResource::Init(record->tracked);
        record->staging = nullptr;
        record->flags = 0;
        return record;
    }
    ResidentObject* TakeResident()
    {
        PooledResident* pooled = residents.Take();
        pooled->object = ResidentObject{};
        return &pooled->object;
    }
    void GiveBack(TextureResourceRecord* record)
    {
        // The resident objects go back with their record. If they were registered, their tracking
        // must have ended before, because they are blanked here. The record's resources are not
        // released, so callers have to do that first.
        for (ResidentObject*& object : record->tracked.residentObject)
        {
            if (!object)
                continue;
            *object = ResidentObject{};
            residents.GiveBack(reinterpret_cast<PooledResident*>(object));
            object = nullptr;
        }
        records.GiveBack(record);
    }
};

TextureResourceManager& Manager()
{
    static TextureResourceManager manager;
    return manager;
}

uint32_t Clamp32(uint64_t value)
{
    // Saturates instead of wrapping: 5 GiB is reported as UINT32_MAX, where a plain cast would
    // report 1 GiB.
    return uint32_t(std::min<uint64_t>(value, UINT32_MAX));
}

void Defer(TrackedResource* old)
{
    TextureResourceManager& manager = Manager();
    std::lock_guard<Platform::SpinLock> guard(manager.deferredLock);
    // The list now owns the record. Deferring a record twice would return it to the pool twice.
    manager.deferred.push_back({AsTextureResource(old), kDeferredFrames});
}

// Publishes a new resource record in a slot; the old one, if any, is deferred. Only a slot
// that held a texture resource defers it (a buffer block belongs to the buffer allocator).
// Callers replacing a record hold the resource-table lock as readers.
template <class Slot> void Publish(Slot& slot, TextureResourceRecord* record)
{
    TrackedResource* old = slot.record;
    // Has to be read before the next line clears the flag, or an old buffer block would be
    // deferred as if it were a texture record.
    bool oldIsTexture = old && !(slot.flags & TextureSlot::kBufferBlock);
    slot.flags &= ~TextureSlot::kBufferBlock;
    // The new record is in place before the old one is deferred, so the slot does not name a
    // record that is already on the list.
    slot.record = &record->tracked;
    if (oldIsTexture)
        Defer(old);
}

// Reader side of the table lock, taken only when a slot already holds a record.
class ReplaceGuard
{
public:
    // The choice is stored because Publish fills the slot while the guard lives; testing the slot
    // again in the destructor could unlock a lock that was never taken.
    explicit ReplaceGuard(bool replacing) : m_replacing(replacing)
    {
        if (m_replacing)
            ResourceManager::ResourceTableLock().LockShared();
    }
    ~ReplaceGuard()
    {
        if (m_replacing)
            ResourceManager::ResourceTableLock().UnlockShared();
    }
    // A copy would release the lock a second time.
    ReplaceGuard(const ReplaceGuard&) = delete;
    ReplaceGuard& operator=(const ReplaceGuard&) = delete;

private:
    bool m_replacing;
};

void SetResidency(TextureResourceRecord& record, const D3D12_RESOURCE_DESC& desc)
{
    record.tracked.flags &= uint8_t(~TrackedResource::kSharedByAllNodes);
    uint32_t format = desc.Format;
    uint32_t samples = std::max<uint32_t>(desc.SampleDesc.Count, 1);
    uint64_t size;
    // A volume's depth shrinks from mip to mip, so it goes into the size calculation. Array slices
    // each have a full chain, so one chain is multiplied: 6 slices count 6 chains.
    if (desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D)
        size =
            Texture::GetSurfaceSize(format, uint32_t(desc.Width), desc.Height, desc.DepthOrArraySize, desc.MipLevels) *
            samples;
    else
        size = Texture::GetSurfaceSize(format, uint32_t(desc.Width), desc.Height, 1, desc.MipLevels) *
               desc.DepthOrArraySize * samples;
    for (uint32_t node = 0; node < kMaxNodes; ++node)
    {
        ResidentObject* object = record.tracked.residentObject[node];
        // Without residency tracking the record has no resident objects, and this loop then does
        // nothing.
        if (!object)
            continue;
        // The resource and its size are filled in before the object is registered with the node's
        // manager.
        object->pageable = record.tracked.resource[node];
        object->size = size;
        RegisterResidency(ResidencyManager::Get(node), object);
    }
}

int32_t Worker()
{
    return Platform::JobManager::GetWorkerIndex();
}
} // namespace

TextureSlot& GetTextureSlot(uint32_t handle)
{
    // The remainder keeps the index inside the table but does not detect a bad handle: 32,768
    // reaches entry 0.
    return GetTables().slots[handle % kTextureHandles];
}

DeviceTextureRecord& GetTextureRecord(uint32_t handle)
{
    return GetTables().records[handle % kTextureHandles];
}

DepthSlot& GetDepthSlot(uint32_t handle)
{
    return GetTables().depthSlots[handle % kDepthHandles];
}

DepthRecord& GetDepthRecord(uint32_t handle)
{
    return GetTables().depthRecords[handle % kDepthHandles];
}

void RegisterResidency(ResidencyManager& manager, ResidentObject* object)
{
    manager.RegisterNewObject(object);
}

// Returns a record that owns one resource per node, or null after undoing everything. The caller
// publishes the record in a slot or gives it back with ReturnTextureResource.
TextureResourceRecord* AllocateTextureResource(const D3D12_RESOURCE_DESC& desc, D3D12_RESOURCE_STATES state,
                                               bool trackResidency, bool allNodes)
{
    static RendererLog::Site failed;
    TextureResourceManager& manager = Manager();
    const RenderContext& context = GetRenderContext();
    // A node count of 0 is treated as 1.
    const uint32_t nodes = std::clamp<uint32_t>(context.nodeCount, 1, kMaxNodes);
    TextureResourceRecord* record;
    {
        // The lock covers just the pool; the resources are created after it is released, so other
        // threads can go on taking records.
        std::lock_guard<Platform::SpinLock> guard(manager.poolLock);
        record = manager.TakeRecord();
        for (uint32_t node = 0; trackResidency && node < nodes; ++node)
            record->tracked.residentObject[node] = manager.TakeResident();
    }
    if (desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET)
        record->flags |= TextureResourceRecord::kRenderTarget;
    if (IsDepthFormat(desc.Format))
        record->flags |= TextureResourceRecord::kDepthFormat;
    // Without a device the loop is skipped and the failure path below returns the record.
    bool created = context.device != nullptr;
    for (uint32_t node = 0; created && node < nodes; ++node)
    {
        record->tracked.nodeState[node] = state;
        // Each resource lives on its own node. With allNodes every node can also access it;
        // otherwise just its own can.
        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, 0, 0, NodeMask(node),
                                   allNodes ? AllNodesMask(nodes) : NodeMask(node)};
        ID3D12Resource* resource = nullptr;
        created = SUCCEEDED(context.device->CreateCommittedResource(&heap, 0, &desc, state, nullptr, &resource));
        record->tracked.resource[node] = resource;
    }
    // The loop stops at the first failure, so earlier nodes may already have a resource: when node
    // 1 fails, node 0's is released here. Resident objects are not registered yet and can go
    // straight back to the pool.
    if (!created)
    {
        RendererLog::Counted(failed, "Texture allocation failed!");
        for (ID3D12Resource*& resource : record->tracked.resource)
        {
            if (resource)
                resource->Release();
            resource = nullptr;
        }
        std::lock_guard<Platform::SpinLock> guard(manager.poolLock);
        manager.GiveBack(record);
        return nullptr;
    }
    // Runs once every node's resource exists, so the failure path has no registration to undo.
    SetResidency(*record, desc);
    return record;
}

uint64_t GetSubresourceFootprintSize(ID3D12Resource* resource, uint32_t first, uint32_t count)
{
    ID3D12Device* device = GetRenderContext().device;
    if (!resource || !device)
        return 0;
    D3D12_RESOURCE_DESC desc = resource->GetDesc();
    UINT64 total = 0;
    // The total includes row padding: D3D12 aligns row pitches to 256 bytes, so a 400-byte row is
    // spaced 512 bytes from the next. UINT64_MAX marks a description D3D12 rejects and becomes 0.
    device->GetCopyableFootprints(&desc, first, count, 0, nullptr, nullptr, nullptr, &total);
    return total == UINT64_MAX ? 0 : total;
}

uint64_t UploadTextureImage(TextureResourceRecord& record, ID3D12Resource* staging, uint64_t offset, uint32_t first,
                            uint32_t count, const Texture::ImageDesc* images, uint32_t layers)
{
    ID3D12Device* device = GetRenderContext().device;
    std::vector<D3D12_PLACED_SUBRESOURCE_FOOTPRINT> layouts(count);
    std::vector<UINT> rows(count);
    std::vector<UINT64> rowSizes(count);
    // All nodes' resources are made from one description, so node 0's stands for the rest; it must
    // exist.
    D3D12_RESOURCE_DESC desc = record.tracked.resource[0]->GetDesc();
    UINT64 total = 0;
    // The offset is included in each layout, so the layouts address the staging buffer directly.
    // It must be a multiple of 512, which D3D12 requires of a placed footprint.
    device->GetCopyableFootprints(&desc, first, count, offset, layouts.data(), rows.data(), rowSizes.data(), &total);
    uint64_t filled = FillUploadBuffer(staging, count, total, layouts.data(), rows.data(), images, layers);
    if (!filled)
        return 0; // nothing written: no copies of stale staging bytes
    int32_t worker = Worker();
    // The staging memory is filled once and feeds every node: 2 nodes and 10 subresources make 20
    // copies.
    for (uint32_t node = 0; node < kMaxNodes; ++node)
    {
        ID3D12Resource* resource = record.tracked.resource[node];
        if (!resource)
            continue;
        for (uint32_t j = 0; j < count; ++j)
        {
            D3D12_TEXTURE_COPY_LOCATION source{};
            source.pResource = staging;
            source.Type = D3D12_TEXTURE_COPY_TYPE_PLACED_FOOTPRINT;
            source.PlacedFootprint = layouts[j];
            D3D12_TEXTURE_COPY_LOCATION destination{};
            destination.pResource = resource;
            destination.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
            // D3D12 numbers subresources slice by slice, mips first: with 5 mips, mip 1 of slice 2
            // is 2 * 5 + 1 = 11.
            destination.SubresourceIndex = first + j;
            UploadCopyTextureRegion(node, worker, source, destination, record.tracked);
        }
    }
    return filled;
}

bool CreateTextureResource(const Texture::ImageDesc* images, const D3D12_RESOURCE_DESC& desc, TextureSlot& slot,
                           DeviceTextureRecord& record, uint32_t format, bool allNodes, const char* name)
{
    static RendererLog::Site noStaging;
    uint32_t usage = 0;
    if (desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET)
        usage |= kUsageRenderTarget;
    if (desc.Flags & D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL)
        usage |= kUsageDepthStencil;
    D3D12_RESOURCE_STATES state = GetInitialResourceState(usage, images != nullptr, images != nullptr || allNodes);
    // Resources that all nodes can access are left out of residency tracking, hence the negated
    // third argument.
    TextureResourceRecord* resource = AllocateTextureResource(desc, state, !allNodes, allNodes);
    // Neither the slot nor the record has been touched yet, which is how the handle keeps what it
    // had.
    if (!resource)
        return false;
    for (ID3D12Resource* nodeResource : resource->tracked.resource)
    {
        if (nodeResource)
            SetDebugName(nodeResource, name);
    }
    // Held until the function returns, so when a record is replaced the upload below also runs
    // under the reader lock.
    ReplaceGuard guard(slot.record != nullptr);
    Publish(slot, resource);
    record.texture.resourceFormat = format;
    // The handle owns this resource. If the bit were left over from an earlier view, ReapTexture
    // would not defer the record.
    record.texture.viewFlags &= uint8_t(~kSharesResource);
    record.texture.slot = &slot;
    record.texture.source = kSourceCreated;
    record.texture.stagingSliceSize = 0;
    if (images)
    {
        bool volume = desc.Dimension == D3D12_RESOURCE_DIMENSION_TEXTURE3D;
        uint32_t mips = desc.MipLevels;
        uint32_t layers = volume ? 1u : desc.DepthOrArraySize;
        // A volume counts as one layer, because its depth slices belong to the mip's subresource.
        // A 2-D array of 6 slices with 10 mips has 60 subresources.
        uint32_t count = mips * layers;
        uint64_t size = GetSubresourceFootprintSize(resource->tracked.resource[0], 0, count);
        using namespace ResourceManager;
        // The allocator takes a 32-bit size, so a larger image is not attempted. Size 0, an
        // unknown footprint, is refused as well.
        BufferAllocation* staging =
            size && size <= UINT32_MAX
                ? BufferAllocator::Get(kUsageStaging)
                      .Allocate(GetRenderContext().device, uint32_t(size), uint8_t(kUsageStaging), 512, false)
                : nullptr;
        void* mapped = nullptr;
        // An empty range tells D3D12 that the CPU will not read the memory.
        const D3D12_RANGE nothingRead{0, 0};
        ID3D12Resource* stagingResource = staging ? staging->block->resource[0] : nullptr;
        // The tests run from left to right, so a step is tried only if the one before it worked. A
        // failed upload is logged but the function still returns true: the texture exists without
        // its image.
        if (!stagingResource || FAILED(stagingResource->Map(0, &nothingRead, &mapped)) ||
            !UploadTextureImage(*resource, stagingResource, staging->current, 0, count, images, layers))
            RendererLog::Counted(noStaging, "Texture %s: its image could not be uploaded", name ? name : "");
        // The copies are only recorded at this point, so the staging memory has to outlive this
        // call; freeing it is deferred.
        if (staging)
            DeferFreeStaging(staging);
    }
    return true;
}

namespace TextureInternal
{
// The array size is passed in because the record may count layers instead: an array of 2 cubes
// from CreateRenderTexture has arrayLayers 12, while the description needs 2.
TextureDesc DescOf(const DeviceTextureRecord& record, uint32_t arraySize)
{
    TextureDesc desc{};
    desc.renderTarget = record.writable;
    desc.sampleCount = record.sampleCount;
    desc.sampleQuality = record.sampleQuality;
    desc.mipCount = record.mipCount;
    desc.width = record.width;
    desc.height = record.height;
    desc.depth = record.depth;
    desc.arraySize = uint16_t(arraySize);
    desc.format = record.format;
    desc.kind = record.kind;
    return desc;
}

// Each node has its own heaps, and a handle uses the same index in all of them. The flags choose
// which descriptors are rewritten; the others keep their earlier contents.
void WriteTextureViews(uint32_t handle, const TextureSlot& slot, const DeviceTextureRecord& record, bool srv, bool rtv,
                       bool uav)
{
    ID3D12Device* device = GetRenderContext().device;
    if (!slot.record || !device)
        return;
    for (uint32_t node = 0; node < kMaxNodes; ++node)
    {
        ID3D12Resource* resource = slot.record->resource[node];
        if (!resource)
            continue;
        NodeDescriptorHeaps& heaps = GetNodeDescriptorHeaps(node);
        if (rtv && heaps.renderTargetViews.heap)
            device->CreateRenderTargetView(resource, &record.texture.rtv, heaps.renderTargetViews.At(handle));
        if (srv && heaps.shaderResourceViews.heap)
            device->CreateShaderResourceView(resource, &record.texture.srv, heaps.shaderResourceViews.At(handle));
        // The null argument means that the view has no counter resource.
        if (uav && heaps.unorderedAccessViews.heap)
            device->CreateUnorderedAccessView(resource, nullptr, &record.texture.uav,
                                              heaps.unorderedAccessViews.At(handle));
    }
}

void WriteBufferViews(uint32_t handle, const DeviceTextureRecord& record, bool uav)
{
    ID3D12Device* device = GetRenderContext().device;
    // The buffer fields share storage with the texture fields, so the record must be of a buffer
    // kind.
    const TrackedResource* block = record.buffer.address.block;
    if (!block || !device)
        return;
    for (uint32_t node = 0; node < kMaxNodes; ++node)
    {
        ID3D12Resource* resource = block->resource[node];
        if (!resource)
            continue;
        NodeDescriptorHeaps& heaps = GetNodeDescriptorHeaps(node);
        if (heaps.shaderResourceViews.heap)
            device->CreateShaderResourceView(resource, &record.buffer.view.srv, heaps.shaderResourceViews.At(handle));
        if (uav && heaps.unorderedAccessViews.heap)
            device->CreateUnorderedAccessView(resource, nullptr, &record.buffer.view.uav,
                                              heaps.unorderedAccessViews.At(handle));
    }
}

void DeferTextureResource(TrackedResource* record)
{
    Defer(record);
}

void PublishResource(TextureSlot& slot, TextureResourceRecord* record)
{
    ReplaceGuard guard(slot.record != nullptr);
    Publish(slot, record);
}

void ReturnTextureResource(TextureResourceRecord* record)
{
    // Released at once instead of being deferred, which is right only because no command list can
    // have seen an unpublished record.
    for (ID3D12Resource*& resource : record->tracked.resource)
    {
        if (resource)
            resource->Release();
        resource = nullptr;
    }
    if (record->staging)
        record->staging->Release();
    record->staging = nullptr;
    TextureResourceManager& manager = Manager();
    std::lock_guard<Platform::SpinLock> guard(manager.poolLock);
    manager.GiveBack(record);
}

uint32_t BytesPerElement(uint32_t format)
{
    // Whole bytes only: 32 bits per pixel give 4, and anything below 8 bits gives 0.
    return Texture::GetBitsPerPixel(format) / 8;
}

uint32_t ChainBytes(uint32_t format, uint32_t width, uint32_t height, uint32_t depth, uint32_t mips, uint64_t factor)
{
    return Clamp32(Texture::GetSurfaceSize(format, width, height, depth, mips) * factor);
}

// The highest sample count (32 down to 1) with at least one quality level; 1 when none.
uint32_t HighestSampleCount(uint32_t format)
{
    ID3D12Device* device = GetRenderContext().device;
    // Tries 32, 16, 8, 4 and 2 in turn. Without a device the loop does not run and the answer is
    // 1.
    for (uint32_t count = 32; device && count > 1; count /= 2)
    {
        D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS levels{DXGI_FORMAT(format), count, 0, 0};
        if (SUCCEEDED(device->CheckFeatureSupport(D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS, &levels, sizeof(levels))) &&
            levels.NumQualityLevels > 0)
            return count;
    }
    return 1;
}

uint32_t HighestQuality(uint32_t format, uint32_t count)
{
    ID3D12Device* device = GetRenderContext().device;
    D3D12_FEATURE_DATA_MULTISAMPLE_QUALITY_LEVELS levels{DXGI_FORMAT(format), count, 0, 0};
    if (!device ||
        FAILED(device->CheckFeatureSupport(D3D12_FEATURE_MULTISAMPLE_QUALITY_LEVELS, &levels, sizeof(levels))) ||
        levels.NumQualityLevels == 0)
        return 0;
    // Quality levels are numbered from 0, so a format with 4 levels has 3 as its highest.
    return levels.NumQualityLevels - 1;
}
} // namespace TextureInternal

using namespace TextureInternal;

bool CreateRenderTexture(uint32_t handle, uint32_t width, uint32_t height, uint32_t mipCount, uint32_t format,
                         const char* name, int32_t sampleCount, uint16_t flags, bool cube, uint32_t arraySize,
                         int32_t sampleQuality)
{
    // 0 asks for the full mip chain.
    uint32_t mips = mipCount ? mipCount : Texture::GetMipCount(width, height, 1);
    uint32_t arrays = arraySize ? arraySize : 1;
    // A negative count asks for the highest the format supports; 0 is raised to 1.
    uint32_t samples = sampleCount < 0 ? HighestSampleCount(format) : std::max(sampleCount, 1);
    uint32_t quality = sampleQuality < 0 ? HighestQuality(format, samples) : uint32_t(sampleQuality);
    // A single sample has just quality 0, whatever was asked for.
    if (samples == 1)
        quality = 0;
    // For cubes arraySize counts cubes while D3D12 counts faces: 2 cubes become 12 layers and the
    // kind kTextureCubeArray.
    uint32_t layers = cube ? arrays * 6 : arrays;
    uint32_t kind =
        cube ? (arrays > 1 ? kTextureCubeArray : kTextureCube) : (arrays > 1 ? kTexture2DArray : kTexture2D);

    // Works on a copy and stores it in the table after the resource exists, so a failed creation
    // leaves the handle's earlier record intact.
    DeviceTextureRecord record = GetTextureRecord(handle);
    record.writable = 1;
    record.sampleCount = uint8_t(samples);
    record.sampleQuality = uint8_t(quality);
    record.mipCount = uint8_t(mips);
    record.width = width;
    record.height = uint16_t(height);
    record.depth = 1;
    record.arrayLayers = uint16_t(layers);
    record.byteSize = ChainBytes(format, width, height, 1, mips, arrays);
    std::atomic_ref<uint32_t>(record.sequence).store(0, std::memory_order_release);
    record.bytesPerElement = BytesPerElement(format);
    record.format = format;
    record.kind = kind;
    record.texture.creationFlags = flags;
    record.texture.sync[0] = record.texture.sync[1] = 0;

    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    desc.Width = width;
    desc.Height = height;
    desc.DepthOrArraySize = uint16_t(layers);
    desc.MipLevels = uint16_t(mips);
    // A texture with several mips gets unordered access below, which D3D12 does not allow on an
    // sRGB format. The resource is therefore typeless, and the views built from the shape name the
    // sRGB format.
    desc.Format = DXGI_FORMAT(IsSRGBFormat(format) && mips > 1 ? GetTypelessFamily(format) : format);
    desc.SampleDesc = {samples, quality};
    desc.Layout = D3D12_TEXTURE_LAYOUT_UNKNOWN;
    desc.Flags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
    if ((flags & kTextureFlagUav) || mips != 1)
        desc.Flags |= D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;

    TextureSlot& slot = GetTextureSlot(handle);
    if (!CreateTextureResource(nullptr, desc, slot, record, format, (flags & kTextureFlagAllNodes) != 0, name))
        return false; // the handle keeps what it had; no views
    // The cast holds because CreateTextureResource has just published a texture record in this
    // slot.
    CreateCrossNodeStaging(*AsTextureResource(slot.record), desc, flags);
    TextureDesc shape = DescOf(record, arrays);
    record.texture.rtv = BuildRTVDesc(shape, desc);
    record.texture.srv = BuildTextureSRVDesc(shape);
    bool uav = flags & kTextureFlagUav;
    // The copied record may still carry the handle's earlier view, so it is blanked when none is
    // wanted.
    record.texture.uav = uav ? BuildTextureUAVDesc(shape, desc) : D3D12_UNORDERED_ACCESS_VIEW_DESC{};
    GetTextureRecord(handle) = record;
    WriteTextureViews(handle, slot, record, true, true, uav);
    return true;
}

bool InitTextureFromImage(uint32_t handle, const Texture::ImageDesc& image, uint32_t arrayCount, const char* name)
{
    // `image` is the first of this many images in a row, and the first one's size, format and mip
    // count are used for all of them.
    uint32_t count = arrayCount ? arrayCount : 1;
    DeviceTextureRecord record = GetTextureRecord(handle);
    record.writable = 0;
    record.sampleCount = 1;
    record.sampleQuality = 0;
    record.mipCount = image.mipCount;
    record.width = image.mips[0].width;
    record.height = image.mips[0].height;
    record.depth = image.mips[0].depth;
    record.arrayLayers = uint16_t(count);
    // A cube has 6 faces, so 2 cubes count 12 chains.
    record.byteSize = ChainBytes(image.format, image.mips[0].width, image.mips[0].height, image.mips[0].depth,
                                 image.mipCount, uint64_t(image.type == kTextureCube ? 6 : 1) * count);
    std::atomic_ref<uint32_t>(record.sequence).store(0, std::memory_order_release);
    record.bytesPerElement = BytesPerElement(image.format);
    record.format = image.format;
    record.kind = image.type;
    // The array kinds cover 2-D and cube textures alone; any type other than kTexture2D becomes a
    // cube array here.
    if (count > 1)
        record.kind = image.type != kTexture2D ? kTextureCubeArray : kTexture2DArray;
    record.texture.creationFlags = 0;
    record.texture.sync[0] = record.texture.sync[1] = 0;
    TextureDesc shape = DescOf(record, count);
    D3D12_RESOURCE_DESC desc = BuildTextureResourceDesc(shape, 0);
    TextureSlot& slot = GetTextureSlot(handle);
    // An image without pixel data still gets its texture, just no upload.
    if (!CreateTextureResource(image.mips[0].data[0] ? &image : nullptr, desc, slot, record, record.format, false,
                               name))
        return true;
    record.texture.srv = BuildTextureSRVDesc(shape);
    // Image textures are read-only here, so views left over from the handle's earlier texture are
    // blanked.
    record.texture.rtv = {};
    record.texture.uav = {};
    GetTextureRecord(handle) = record;
    WriteTextureViews(handle, slot, record, true, false, false);
    return true;
}

bool CreateDepthResource(uint32_t depthHandle, const DepthResourceDesc& request, uint32_t flags, bool cube)
{
    uint32_t samples =
        request.sampleCount < 0 ? HighestSampleCount(request.depthFormat) : std::max<int32_t>(request.sampleCount, 1);
    // One sample forces quality 0; with more, the requested quality is used as it stands.
    uint32_t quality = samples == 1 ? 0 : request.sampleQuality;
    uint16_t arraySize = std::max<uint16_t>(request.arraySize, 1);
    DepthTextureDesc shape{request.width, request.height, arraySize, samples, quality, request.depthFormat};
    D3D12_RESOURCE_DESC desc = BuildDepthResourceDesc(shape, (flags & kTextureFlagUav) ? kUsageDepthStencil : 0);
    D3D12_RESOURCE_STATES state = GetInitialResourceState(kUsageDepthStencil, false, false);
    TextureResourceRecord* resource = AllocateTextureResource(desc, state, false, false);
    DepthSlot& slot = GetDepthSlot(depthHandle);
    DepthRecord& record = GetDepthRecord(depthHandle);
    if (resource)
    {
        for (ID3D12Resource* nodeResource : resource->tracked.resource)
        {
            if (nodeResource)
                SetDebugName(nodeResource, "Depth Resource");
        }
        {
            // The inner block drops the reader lock as soon as the record is swapped.
            ReplaceGuard guard(slot.record != nullptr);
            Publish(slot, resource);
        }
        record.slot = &slot;
        record.depthFormat = request.depthFormat;
        record.viewFlags &= uint8_t(~kSharesResource);
        record.source = kSourceCreated;
        record.stagingSliceSize = 0;
    }
    record.width = uint16_t(request.width);
    record.height = uint16_t(request.height);
    record.arraySize = arraySize;
    record.sampleCount = uint8_t(samples);
    record.kind = uint8_t(cube ? (arraySize > 1 ? kTextureCubeArray : kTextureCube)
                               : (arraySize > 1 ? kTexture2DArray : kTexture2D));
    slot.requestedFormat = uint16_t(request.depthFormat);
    record.dsv = BuildDSVDesc(shape);
    // Shaders cannot read through a depth format, so a matching colour format is stored for
    // CreateDepthTextureView; D32_FLOAT, for instance, is read as R32_FLOAT.
    record.shaderFormat = uint16_t(GetDepthShaderFormat(GetDepthTypelessFormat(request.depthFormat)));
    ID3D12Device* device = GetRenderContext().device;
    // A failed re-creation keeps the earlier resource and writes no views for it.
    for (uint32_t node = 0; resource && device && node < kMaxNodes; ++node)
    {
        // The loop condition tests `resource` first, so slot.record is the record published above.
        ID3D12Resource* nodeResource = slot.record->resource[node];
        NodeDescriptorHeaps& heaps = GetNodeDescriptorHeaps(node);
        if (nodeResource && heaps.depthStencilViews.heap)
            device->CreateDepthStencilView(nodeResource, &record.dsv, heaps.depthStencilViews.At(depthHandle));
    }
    return resource != nullptr;
}

// Lets a texture handle read a depth handle's resource. The record pointer is copied, so the view
// must be made again after the depth resource is replaced: the old record returns to the pool once
// its countdown ends.
bool CreateDepthTextureView(uint32_t textureHandle, uint32_t depthHandle)
{
    const DepthSlot& depthSlot = GetDepthSlot(depthHandle);
    const DepthRecord& depth = GetDepthRecord(depthHandle);
    TextureSlot& slot = GetTextureSlot(textureHandle);
    DeviceTextureRecord& record = GetTextureRecord(textureHandle);
    slot.record = depthSlot.record;
    slot.flags = depthSlot.flags;
    record.sampleCount = depth.sampleCount;
    record.arrayLayers = depth.arraySize;
    record.writable = 1;
    record.sampleQuality = 0;
    record.mipCount = 1;
    record.width = depth.width;
    record.height = depth.height;
    record.depth = 1;
    // The view reads through the colour format; the depth format itself is kept in resourceFormat
    // below.
    record.format = depth.shaderFormat;
    record.byteSize = ChainBytes(record.format, depth.width, depth.height, 1, 1, depth.arraySize);
    std::atomic_ref<uint32_t>(record.sequence).store(0, std::memory_order_release);
    record.bytesPerElement = BytesPerElement(record.format);
    record.kind = depth.kind;
    record.texture.srv = {};
    record.texture.uav = {};
    record.texture.rtv = {};
    // Makes ReapTexture leave the resource to the depth handle that owns it.
    record.texture.viewFlags |= kSharesResource;
    record.texture.slot = &slot;
    record.texture.source = kSourceDepthView;
    record.texture.resourceFormat = depth.depthFormat;
    bool cubes = depth.kind == kTextureCube || depth.kind == kTextureCubeArray;
    // The depth record counts faces and the view description counts cubes: 12 faces are 2 cubes.
    record.texture.srv = BuildTextureSRVDesc(DescOf(record, cubes ? depth.arraySize / 6 : depth.arraySize));
    WriteTextureViews(textureHandle, slot, record, true, false, false);
    return true;
}

namespace
{
// Mips and first slices are added to what the description holds, so a view of a view adds up: a
// source at mip 2 with shift 1 gives mip 3. The slice count is replaced, not added. Dimensions
// without a case stay unchanged.
void AdjustRTV(D3D12_RENDER_TARGET_VIEW_DESC& view, uint32_t shift, uint32_t first, uint32_t layers)
{
    switch (view.ViewDimension)
    {
    case D3D12_RTV_DIMENSION_TEXTURE2D:
        view.Texture2D.MipSlice += shift;
        break;
    case D3D12_RTV_DIMENSION_TEXTURE2DARRAY:
        view.Texture2DArray.MipSlice += shift;
        view.Texture2DArray.FirstArraySlice += first;
        view.Texture2DArray.ArraySize = layers;
        break;
    // Multisampled textures have one mip, so just the slices change.
    case D3D12_RTV_DIMENSION_TEXTURE2DMSARRAY:
        view.Texture2DMSArray.FirstArraySlice += first;
        view.Texture2DMSArray.ArraySize = layers;
        break;
    case D3D12_RTV_DIMENSION_TEXTURE3D:
        view.Texture3D.MipSlice += shift;
        view.Texture3D.FirstWSlice += first;
        view.Texture3D.WSize = layers;
        break;
    default:
        break;
    }
}

void AdjustSRV(D3D12_SHADER_RESOURCE_VIEW_DESC& view, uint32_t shift, uint32_t first, uint32_t layers, uint32_t mips,
               const DeviceTextureViewDesc& request)
{
    // Bit 0 turns a cube into a plain array of faces. CreateTextureView tests the same bit, so
    // `first` and `layers` count single faces then.
    bool facesAsArray = request.flags & 1;
    switch (view.ViewDimension)
    {
    case D3D12_SRV_DIMENSION_TEXTURE2D:
        view.Texture2D.MostDetailedMip += shift;
        view.Texture2D.MipLevels = mips;
        break;
    case D3D12_SRV_DIMENSION_TEXTURE3D:
        view.Texture3D.MostDetailedMip += shift;
        view.Texture3D.MipLevels = mips;
        break;
    case D3D12_SRV_DIMENSION_TEXTURE2DARRAY:
        view.Texture2DArray.MostDetailedMip += shift;
        view.Texture2DArray.MipLevels = mips;
        view.Texture2DArray.FirstArraySlice += first;
        view.Texture2DArray.ArraySize = layers;
        break;
    case D3D12_SRV_DIMENSION_TEXTURE2DMSARRAY:
        view.Texture2DMSArray.FirstArraySlice += first;
        view.Texture2DMSArray.ArraySize = layers;
        break;
    case D3D12_SRV_DIMENSION_TEXTURECUBE:
    case D3D12_SRV_DIMENSION_TEXTURECUBEARRAY:
    {
        bool array = view.ViewDimension == D3D12_SRV_DIMENSION_TEXTURECUBEARRAY;
        // Read before the face-array branch changes the dimension, because Texture2DArray is
        // written over the same union storage.
        uint32_t mostDetailed =
            (array ? view.TextureCubeArray.MostDetailedMip : view.TextureCube.MostDetailedMip) + shift;
        if (facesAsArray)
        {
            // Faces as a plain array (one cube has first face 0).
            view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2DARRAY;
            view.Texture2DArray = {mostDetailed, mips, first, layers, 0, 0.0f};
        }
        else if (array)
        {
            // The first face is counted in faces but NumCubes in cubes: a request for 3 cubes from
            // cube 2 gives first face 12 and 3 cubes.
            view.TextureCubeArray.First2DArrayFace += first;
            view.TextureCubeArray.NumCubes = request.arraySize;
            view.TextureCubeArray.MostDetailedMip = mostDetailed;
            view.TextureCubeArray.MipLevels = mips;
        }
        else
        {
            // A plain cube has no slice fields, so just its mip range changes.
            view.TextureCube.MostDetailedMip = mostDetailed;
            view.TextureCube.MipLevels = mips;
        }
        break;
    }
    default:
        break;
    }
}

// An unordered-access view covers one mip, so there is no mip count to set.
void AdjustUAV(D3D12_UNORDERED_ACCESS_VIEW_DESC& view, uint32_t shift, uint32_t first, uint32_t layers)
{
    switch (view.ViewDimension)
    {
    case D3D12_UAV_DIMENSION_TEXTURE2D:
        view.Texture2D.MipSlice += shift;
        break;
    case D3D12_UAV_DIMENSION_TEXTURE2DARRAY:
        view.Texture2DArray.MipSlice += shift;
        view.Texture2DArray.FirstArraySlice += first;
        view.Texture2DArray.ArraySize = layers;
        break;
    case D3D12_UAV_DIMENSION_TEXTURE3D:
        view.Texture3D.MipSlice += shift;
        view.Texture3D.FirstWSlice += first;
        view.Texture3D.WSize = layers;
        break;
    default:
        break;
    }
}
} // namespace

bool CreateTextureView(uint32_t viewHandle, uint32_t sourceHandle, const DeviceTextureViewDesc& request)
{
    const DeviceTextureRecord& source = GetTextureRecord(sourceHandle);
    const TextureSlot& sourceSlot = GetTextureSlot(sourceHandle);
    // Keeps the shift below 32, where shifting a 32-bit value is still defined.
    uint32_t shift = request.mipShift & 31;
    // Each shift halves the size and stops at 1: 1920 by 1080 with shift 3 is 240 by 135, and a
    // height of 4 becomes 1.
    uint32_t width = std::max(source.width >> shift, 1u);
    uint32_t height = std::max(uint32_t(source.height) >> shift, 1u);
    uint32_t depth = std::max(uint32_t(source.depth) >> shift, 1u);
    // 0: every mip left below the shift.
    uint32_t mips = request.mipCount ? request.mipCount : Texture::GetMipCount(width, height, depth);
    bool cubes = source.kind == kTextureCube || source.kind == kTextureCubeArray;
    // Requests count cubes unless faces are asked for: arraySize 1 covers 6 layers as a cube but 1
    // layer as faces.
    uint32_t factor = cubes && !(request.flags & 1) ? 6 : 1;
    uint32_t first = request.firstSlice * factor;
    uint32_t layers = uint32_t(request.arraySize) * factor;

    TextureSlot& slot = GetTextureSlot(viewHandle);
    DeviceTextureRecord& record = GetTextureRecord(viewHandle);
    {
        // Keeps a writer of the resource table out while the record pointer and its description
        // are copied.
        Platform::ReadSpinLockGuard reader(ResourceManager::ResourceTableLock());
        slot.record = sourceSlot.record;
        slot.flags = sourceSlot.flags & ~TextureSlot::kBufferBlock;
        DeviceTextureRecord copy = source;
        copy.width = width;
        copy.height = uint16_t(height);
        copy.depth = uint16_t(depth);
        copy.mipCount = uint8_t(mips);
        copy.arrayLayers = uint16_t(layers);
        // The view has no memory of its own, so it reports none.
        copy.byteSize = 0;
        // Reaping the view leaves the resource to its owner. The view does not keep that resource
        // alive either.
        copy.texture.viewFlags |= kSharesResource;
        copy.texture.slot = &slot;
        copy.texture.sync[0] = copy.texture.sync[1] = 0;
        record = copy;
    }
    // Handle 0 stands for no texture: the fields are copied, but no descriptors are written.
    if (sourceHandle == 0)
        return true;
    AdjustRTV(record.texture.rtv, shift, first, layers);
    AdjustSRV(record.texture.srv, shift, first, layers, mips, request);
    bool uav = record.texture.creationFlags & kTextureFlagUav;
    if (uav)
        AdjustUAV(record.texture.uav, shift, first, layers);
    // Only resources made to be render targets take render-target views.
    bool rtv = slot.record && (AsTextureResource(slot.record)->flags & TextureResourceRecord::kRenderTarget);
    WriteTextureViews(viewHandle, slot, record, true, rtv, uav);
    return true;
}

void ProcessDeferredTextures()
{
    TextureResourceManager& manager = Manager();
    std::vector<TextureResourceRecord*> finished;
    {
        std::lock_guard<Platform::SpinLock> guard(manager.deferredLock);
        // Compacts the list in place, keeping its order; `kept` never passes the entry being read.
        // Countdowns 3, 1, 2 become 2, 1 while the middle record finishes.
        size_t kept = 0;
        for (DeferredTexture& entry : manager.deferred)
        {
            if (--entry.countdown == 0)
            {
                finished.push_back(entry.record);
                continue;
            }
            manager.deferred[kept++] = entry;
        }
        manager.deferred.resize(kept);
        // The references move to the release list and are not dropped here. Clearing the pointers
        // means that the record goes back to the pool without resources.
        for (TextureResourceRecord* record : finished)
        {
            for (ID3D12Resource*& resource : record->tracked.resource)
            {
                if (resource)
                    manager.releaseList.push_back(resource);
                resource = nullptr;
            }
            if (record->staging)
                manager.releaseList.push_back(record->staging);
            record->staging = nullptr;
        }
    }
    for (TextureResourceRecord* record : finished)
    {
        for (uint32_t node = 0; node < kMaxNodes; ++node)
        {
            // Has to come before the pool gets the record, since GiveBack blanks the resident
            // objects that the manager tracks.
            if (ResidentObject* object = record->tracked.residentObject[node])
                ResidencyManager::Get(node).EndTrackingObject(object);
        }
    }
    std::lock_guard<Platform::SpinLock> guard(manager.poolLock);
    for (TextureResourceRecord* record : finished)
        manager.GiveBack(record);
}

void ReapTexture(uint32_t handle)
{
    TextureSlot& slot = GetTextureSlot(handle);
    DeviceTextureRecord& record = GetTextureRecord(handle);
    // The kind is tested first because the buffer and texture fields share storage, so viewFlags
    // means nothing for a buffer. A texture's record is deferred only if the handle owns it; views
    // and buffer blocks are just forgotten.
    if (record.kind == kStructuredBuffer || record.kind == kTypedBuffer)
    {
        ResourceManager::ReleaseBufferView(record.buffer.view);
        record.buffer.view = {};
        record.buffer.address = {};
    }
    else if (!(record.texture.viewFlags & kSharesResource) && slot.record && !(slot.flags & TextureSlot::kBufferBlock))
        Defer(slot.record);
    // The handle can be used again at once, while its old record waits on the deferred list.
    record = DeviceTextureRecord{};
    slot = TextureSlot{};
}

void ReapDepth(uint32_t handle)
{
    DepthSlot& slot = GetDepthSlot(handle);
    // Depth handles own their records, so no sharing test is needed. Texture views of this depth
    // handle still point at the record and must be gone or remade before its countdown ends.
    if (slot.record)
        Defer(slot.record);
    GetDepthRecord(handle) = DepthRecord{};
    slot = DepthSlot{};
}

void ReleaseQueuedTextureResources()
{
    TextureResourceManager& manager = Manager();
    std::vector<ID3D12Resource*> releasing;
    {
        std::lock_guard<Platform::SpinLock> guard(manager.deferredLock);
        // Taking the whole list under the lock lets the releases run outside it, where they do not
        // hold up threads deferring textures.
        releasing.swap(manager.releaseList);
    }
    for (ID3D12Resource* resource : releasing)
        resource->Release();
}

// Waits for no countdown, so the GPU must have finished with all textures before this is called.
void ReleaseAllTextures()
{
    ReleaseQueuedTextureResources();
    TextureResourceManager& manager = Manager();
    {
        std::lock_guard<Platform::SpinLock> guard(manager.deferredLock);
        // Dropping the entries loses nothing: their records are not marked free yet, so the walk
        // over the chunks below releases their resources.
        manager.deferred.clear();
        manager.deferred.shrink_to_fit();
        manager.releaseList.shrink_to_fit();
    }
    std::lock_guard<Platform::SpinLock> guard(manager.poolLock);
    for (TextureResourceRecord* chunk : manager.records.chunks)
    {
        for (uint32_t i = 0; i < kRecordsPerChunk; ++i)
        {
            TextureResourceRecord& record = chunk[i];
            // A record in the pool has already given up its resources and resident objects.
            if (record.free)
                continue;
            for (uint32_t node = 0; node < kMaxNodes; ++node)
            {
                if (record.tracked.resource[node])
                    record.tracked.resource[node]->Release();
                // Tracking must end before the residents' chunks are deleted below.
                if (ResidentObject* object = record.tracked.residentObject[node])
                    ResidencyManager::Get(node).EndTrackingObject(object);
            }
            if (record.staging)
                record.staging->Release();
        }
    }
    manager.records.Clear();
    manager.residents.Clear();
    Tables& tables = GetTables();
    // The slots still point into the deleted chunks, so the tables are wiped along with them.
    std::fill(tables.slots.begin(), tables.slots.end(), TextureSlot{});
    std::fill(tables.records.begin(), tables.records.end(), DeviceTextureRecord{});
    std::fill(std::begin(tables.depthSlots), std::end(tables.depthSlots), DepthSlot{});
    std::fill(std::begin(tables.depthRecords), std::end(tables.depthRecords), DepthRecord{});
}

uint32_t GetDeferredTextureCount()
{
    TextureResourceManager& manager = Manager();
    std::lock_guard<Platform::SpinLock> guard(manager.deferredLock);
    return uint32_t(manager.deferred.size());
}

uint32_t GetLiveTextureRecordCount()
{
    TextureResourceManager& manager = Manager();
    std::lock_guard<Platform::SpinLock> guard(manager.poolLock);
    // Includes records on the deferred list, which return to the pool only when their countdown
    // ends.
    return manager.records.inUse;
}
} // namespace Graphics
