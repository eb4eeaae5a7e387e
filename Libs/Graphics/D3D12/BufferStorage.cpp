/*
 * Gives buffer views their memory and keeps views, GPU addresses and allocations in step. New
 * storage is allocated and filled first, then the view leaves its old allocation and joins the
 * users list of the new one, so a failed call leaves the old storage in place. Several views can
 * share an allocation, which is freed when its last user goes. Storage that is replaced, and
 * staging memory, wait in countdown lists that WorkOffDeferredFrees works off;
 * ReleaseQueuedBufferResources then releases the big blocks' resources. Paths that need both locks
 * take the resource-table lock before the allocation's own.
 */
#include "Graphics/D3D12/BufferStorage.h"

#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/UploadLists.h"
#include "Graphics/RendererLog.h"
#include "Platform/Jobs/JobManager.h"

#include <cstring>
#include <mutex>
#include <vector>

namespace Graphics::ResourceManager
{
namespace
{
struct DeferredEntry
{
    BufferAllocation* allocation;
    uint32_t countdown;
};

struct DeferredList
{
    Platform::SpinLock lock;
    std::vector<DeferredEntry> entries;
};

DeferredList& BufferDeferred()
{
    static DeferredList list;
    return list;
}

DeferredList& StagingDeferred()
{
    static DeferredList list;
    return list;
}

// An entry is freed when it is met at 0, not when it reaches 0: three calls of WorkOff take it
// from 3 to 0 and the fourth frees it.
constexpr uint32_t kDeferredFrames = 3;

void Append(DeferredList& list, BufferAllocation* allocation)
{
    if (!allocation)
        return;
    std::lock_guard<Platform::SpinLock> guard(list.lock);
    list.entries.push_back({allocation, kDeferredFrames});
}

// Kept entries are moved to the front in their old order and the rest is cut off, so one pass
// needs no second list. The allocator's lock is taken inside the list's lock, so no code may
// append to a list while holding an allocator lock.
void WorkOff(DeferredList& list, bool staging)
{
    std::lock_guard<Platform::SpinLock> guard(list.lock);
    size_t kept = 0;
    for (DeferredEntry& entry : list.entries)
    {
        if (entry.countdown == 0)
        {
            uint32_t usage = staging ? kUsageStaging : entry.allocation->usage;
            BufferAllocator::Get(usage).Free(entry.allocation);
            continue;
        }
        entry.countdown -= 1;
        list.entries[kept++] = entry;
    }
    list.entries.resize(kept);
}

// Gives the start of the whole block; callers add the allocation's own offset. The empty read
// range tells D3D12 that the CPU will not read the memory.
uint8_t* MapBlock(const TrackedResource* block)
{
    ID3D12Resource* resource = block ? block->resource[0] : nullptr;
    void* mapped = nullptr;
    const D3D12_RANGE nothingRead{0, 0};
    if (!resource || FAILED(resource->Map(0, &nothingRead, &mapped)))
        return nullptr;
    return static_cast<uint8_t*>(mapped);
}

// The address includes the current slice offset, so it must be computed again whenever current
// moves. Nodes without a resource get address 0.
void PointAddressAt(BufferAddress& address, const BufferAllocation& allocation)
{
    for (uint32_t node = 0; node < kMaxNodes; ++node)
    {
        ID3D12Resource* resource = allocation.block->resource[node];
        address.gpuAddress[node] = resource ? resource->GetGPUVirtualAddress() + allocation.current : 0;
    }
    address.block = allocation.block;
}

// Unlinks the view from its allocation's users; false when it was not among them.
bool Unlink(BufferView& view)
{
    BufferAllocation* allocation = view.allocation;
    // Walks the links rather than the views, so removing the first user needs no special case. The
    // caller holds the allocation's lock, and view.allocation must not be null.
    for (BufferView** link = &allocation->users; *link; link = &(*link)->nextUser)
    {
        if (*link == &view)
        {
            *link = view.nextUser;
            view.nextUser = nullptr;
            return true;
        }
    }
    return false;
}

// The handle's earlier storage, once it moves to new storage. The allocation is freed (later)
// only when no other handle still uses it.
void RetireOldStorage(BufferView& view)
{
    // Must run before Attach, which overwrites view.allocation and nextUser and would leave the
    // view linked in its old users list.
    BufferAllocation* old = view.allocation;
    if (!old)
        return;
    Platform::ReadSpinLockGuard reader(ResourceTableLock());
    bool lastUser = false;
    {
        std::lock_guard<Platform::SpinLock> guard(old->lock);
        Unlink(view);
        lastUser = old->users == nullptr;
    }
    view.allocation = nullptr;
    // The GPU may still be reading the old memory for frames already recorded, so the range goes
    // to the countdown list instead of straight back to the allocator.
    if (lastUser)
        DeferFreeAllocation(old);
}

// Takes no lock, as the callers pass a fresh allocation no other view knows yet. The view keeps a
// pointer to the address, which MapBufferView writes through later, so the address object must
// stay where it is while attached.
void Attach(BufferAddress& address, BufferView& view, BufferAllocation* allocation, uint32_t size)
{
    PointAddressAt(address, *allocation);
    view.allocation = allocation;
    view.size = size;
    view.address = &address;
    view.nextUser = allocation->users;
    allocation->users = &view;
}

// Records the copies of a GPU-local allocation's first bytes from a staging slice.
bool UploadThroughStaging(ID3D12Device* device, BufferAllocation& target, const void* data, uint32_t length,
                          uint32_t rounded)
{
    BufferAllocation* staging =
        BufferAllocator::Get(kUsageStaging).Allocate(device, rounded, uint8_t(kUsageStaging), 512, false);
    if (!staging)
        return false;
    uint8_t* mapped = MapBlock(staging->block);
    if (!mapped)
    {
        // No copy refers to the slice yet, so it can go back without the countdown.
        BufferAllocator::Get(kUsageStaging).Free(staging);
        return false;
    }
    std::memcpy(mapped + staging->current, data, length);
    int32_t worker = Platform::JobManager::GetWorkerIndex();
    // Each node has its own target resource and needs its own copy. The source is the same for
    // all, since a staging block is one resource shared by the nodes.
    for (uint32_t node = 0; node < kMaxNodes; ++node)
    {
        if (target.block->resource[node])
            UploadCopyBufferRegion(node, worker, staging->block->resource[0], staging->current, rounded, *target.block,
                                   target.current);
    }
    // The recorded copies read the slice only when the GPU runs them, so it must outlive this
    // call.
    DeferFreeStaging(staging);
    return true;
}
} // namespace

Platform::ReaderWriterSpinLock& ResourceTableLock()
{
    static Platform::ReaderWriterSpinLock lock;
    return lock;
}

// The writer side: it waits until the readers in RetireOldStorage, ShareBufferStorage and
// MapBufferView are done and holds off new ones until UnlockResourceTables.
void LockResourceTables()
{
    ResourceTableLock().Lock();
}

void UnlockResourceTables()
{
    ResourceTableLock().Unlock();
}

namespace
{
// alignmentOverride 0: the kind's alignment.
bool CreateStorage(BufferAddress& address, BufferView& view, uint32_t usage, const void* data, uint32_t length,
                   uint32_t kind, uint32_t alignmentOverride)
{
    static RendererLog::Site refused;
    // Refuses the staging class as well as unknown values; staging memory is handed out only by
    // UploadThroughStaging.
    if (usage > kUsageReadback)
        return false;
    uint64_t rounded = length;
    uint32_t alignment = 16;
    if (kind == kStorageConstant)
    {
        // Constant buffer views in D3D12 need sizes and addresses in steps of 256: a length of 300
        // becomes 555 with its low eight bits cleared, which is 512.
        rounded = (uint64_t(length) + 255) & ~uint64_t(255);
        alignment = 256;
    }
    else if (kind == kStorageVertex || kind == kStorageStrided)
        alignment = address.view[0];
    else if (kind == kStorageStaging || kind == kStorageRaw)
        alignment = 512;
    if (alignmentOverride)
        alignment = alignmentOverride;
    bool versioned = usage == kUsageDynamic || usage == kUsageDynamicPool;
    // Dynamic storage holds three slices for renaming, so 512 rounded bytes ask for 1536. The
    // product is 64-bit because Allocate takes 32 bits and a wrapped size would pass as a small
    // one.
    uint64_t request = versioned ? rounded * 3 : rounded;
    if (request > UINT32_MAX)
    {
        RendererLog::Counted(refused, "Buffer storage of %u bytes refused: too large", length);
        return false;
    }
    ID3D12Device* device = GetRenderContext().device;
    BufferAllocation* allocation = BufferAllocator::Get(usage).Allocate(device, uint32_t(request), uint8_t(usage),
                                                                        alignment, usage == kUsageReadback);
    if (!allocation)
        return false;
    if (data && length)
    {
        bool uploaded = false;
        // Per-node resources lie on the DEFAULT heap, which the CPU cannot map, so their data goes
        // through a staging copy. Other kinds are written directly, into the first slice only.
        if (allocation->block->flags & TrackedResource::kResourcePerNode)
            uploaded = UploadThroughStaging(device, *allocation, data, length, uint32_t(rounded));
        else if (uint8_t* mapped = MapBlock(allocation->block))
        {
            std::memcpy(mapped + allocation->current, data, length);
            uploaded = true;
        }
        if (!uploaded)
        {
            RendererLog::Counted(refused, "Buffer storage of %u bytes refused: no staging memory", length);
            BufferAllocator::Get(usage).Free(allocation);
            return false;
        }
    }
    // Nothing can fail from here on. The view keeps its old storage up to this point, so each
    // earlier return leaves it usable.
    RetireOldStorage(view);
    Attach(address, view, allocation, uint32_t(rounded));
    return true;
}
} // namespace

bool CreateBufferStorage(BufferAddress& address, BufferView& view, uint32_t usage, const void* data, uint32_t length,
                         uint32_t kind)
{
    return CreateStorage(address, view, usage, data, length, kind, 0);
}

bool CreateIndexBufferStorage(BufferAddress& address, BufferView& view, uint32_t usage, bool index32,
                              uint32_t indexCount, const void* data, uint8_t flags)
{
    static RendererLog::Site refused;
    const uint32_t indexSize = index32 ? 4 : 2;
    const uint64_t size = uint64_t(indexCount) * indexSize;
    if (size > UINT32_MAX)
    {
        RendererLog::Counted(refused, "Index buffer of %u indices refused: too large", indexCount);
        return false;
    }
    // The strided kind aligns to the index size (the format code in the first word is no alignment).
    const uint32_t kind = flags & kStorageVertex;
    const uint32_t words[3] = {index32 ? kIndexFormat32 : kIndexFormat16, uint32_t(size), index32 ? 1u : 0u};
    // Works on a copy, so a refused request leaves the caller's address and its view words as they
    // were.
    BufferAddress updated = address;
    std::memcpy(updated.view, words, sizeof(words));
    if (!CreateStorage(updated, view, usage, data, uint32_t(size), kind, kind ? indexSize : 0))
        return false;
    std::memcpy(address.view, words, sizeof(words));
    address.block = updated.block;
    std::memcpy(address.gpuAddress, updated.gpuAddress, sizeof(address.gpuAddress));
    // Attach stored the address of the local copy, which dies on return. Without this line a later
    // map would write through a dangling pointer.
    view.address = &address;
    view.flags = flags;
    return true;
}

uint8_t* AllocatePoolBuffer(BufferAddress& address, BufferView& view, uint32_t size)
{
    uint64_t rounded = (uint64_t(size) + 255) & ~uint64_t(255);
    // Checked in 64 bits before the cast below. A size of 100 rounds to 256 and takes 768 bytes
    // for the three slices.
    if (rounded * 3 > UINT32_MAX)
        return nullptr;
    BufferAllocation* allocation =
        BufferAllocator::Get(kUsageDynamicPool)
            .Allocate(GetRenderContext().device, uint32_t(rounded * 3), uint8_t(kUsageDynamicPool), 256, false);
    if (!allocation)
        return nullptr;
    // Mapped before the old storage is retired, so a failure here costs the view nothing.
    uint8_t* mapped = MapBlock(allocation->block);
    if (!mapped)
    {
        BufferAllocator::Get(kUsageDynamicPool).Free(allocation);
        return nullptr;
    }
    RetireOldStorage(view);
    Attach(address, view, allocation, uint32_t(rounded));
    // A fresh allocation has current equal to start, so this is the slice the GPU addresses point
    // at.
    return mapped + allocation->start;
}

bool ShareBufferStorage(BufferAddress& address, BufferView& view, const BufferAddress& sourceAddress,
                        BufferView& sourceView)
{
    // Sharing a view with itself would retire the very allocation it is meant to share.
    if (&view == &sourceView || !sourceView.allocation)
        return false;
    // Takes and drops the table lock itself, so it comes before the guard below. If both views
    // already share one allocation, the source remains a user and the allocation is not freed.
    RetireOldStorage(view);
    Platform::ReadSpinLockGuard reader(ResourceTableLock());
    BufferAllocation* allocation = sourceView.allocation;
    std::lock_guard<Platform::SpinLock> guard(allocation->lock);
    view.size = sourceView.size;
    view.flags = sourceView.flags;
    view.address = &address;
    view.allocation = allocation;
    view.nextUser = allocation->users;
    allocation->users = &view;
    // Copied under the allocation's lock, so MapBufferView cannot move the slice halfway through
    // and leave old and new node addresses mixed.
    for (uint32_t node = 0; node < kMaxNodes; ++node)
        address.gpuAddress[node] = sourceAddress.gpuAddress[node];
    address.block = sourceAddress.block;
    return true;
}

uint8_t* MapBufferView(BufferAddress&, BufferView& view)
{
    static RendererLog::Site failed;
    uint8_t* pointer = nullptr;
    if (BufferAllocation* allocation = view.allocation)
    {
        Platform::ReadSpinLockGuard reader(ResourceTableLock());
        std::lock_guard<Platform::SpinLock> guard(allocation->lock);
        pointer = LockAllocation(allocation);
        if (pointer)
        {
            // The lock may have moved current to another slice, so the addresses of all sharing
            // views are renewed, not just the caller's. The new slice does not receive the old
            // one's contents; the caller has to write what it needs.
            for (BufferView* user = allocation->users; user; user = user->nextUser)
            {
                if (user->address)
                    PointAddressAt(*user->address, *allocation);
            }
        }
    }
    if (!pointer)
        RendererLog::Counted(failed, "Buffer map operation has failed");
    return pointer;
}

void ReleaseBufferView(BufferView& view)
{
    static RendererLog::Site notListed;
    BufferAllocation* allocation = view.allocation;
    if (!allocation)
        return;
    bool lastUser = false;
    {
        std::lock_guard<Platform::SpinLock> guard(allocation->lock);
        if (!Unlink(view))
        {
            RendererLog::Counted(notListed, "Buffer does not appear in alloc list.");
            // The view keeps its allocation pointer here and nothing is freed, as the users list
            // does not vouch for it.
            return;
        }
        lastUser = allocation->users == nullptr;
    }
    view.allocation = nullptr;
    // Unlike RetireOldStorage this frees without the countdown. It runs after the allocation's
    // lock is dropped, because Free recycles the record that contains that lock.
    if (lastUser)
        BufferAllocator::Get(allocation->usage).Free(allocation);
}

void DeferFreeAllocation(BufferAllocation* allocation)
{
    Append(BufferDeferred(), allocation);
}

void DeferFreeStaging(BufferAllocation* allocation)
{
    Append(StagingDeferred(), allocation);
}

// One call is one countdown step for every entry, so it belongs once in each frame; more calls
// would shorten the wait.
void WorkOffDeferredFrees()
{
    WorkOff(StagingDeferred(), true);
    WorkOff(BufferDeferred(), false);
}

void ReleaseQueuedBufferResources()
{
    constexpr uint32_t kOrder[] = {kUsageDynamic,  kUsageDynamicPool, kUsageStaging,
                                   kUsageReadback, kUsageGpuWritable, kUsageGpuOnly};
    for (uint32_t usage : kOrder)
        BufferAllocator::Get(usage).ReleasePendingResources();
}

void ShutdownBufferResources()
{
    for (DeferredList* list : {&StagingDeferred(), &BufferDeferred()})
    {
        std::lock_guard<Platform::SpinLock> guard(list->lock);
        // Entries are dropped without a Free because ReleaseAll below deletes the records
        // themselves. An entry left behind would point at deleted memory in the next WorkOff.
        list->entries.clear();
    }
    constexpr uint32_t kOrder[] = {kUsageDynamic,  kUsageDynamicPool, kUsageStaging,
                                   kUsageReadback, kUsageGpuOnly,     kUsageGpuWritable};
    for (uint32_t usage : kOrder)
        BufferAllocator::Get(usage).ReleaseAll();
}

uint32_t GetDeferredFreeCount()
{
    std::lock_guard<Platform::SpinLock> guard(BufferDeferred().lock);
    return uint32_t(BufferDeferred().entries.size());
}

uint32_t GetDeferredStagingCount()
{
    std::lock_guard<Platform::SpinLock> guard(StagingDeferred().lock);
    return uint32_t(StagingDeferred().entries.size());
}

} // namespace Graphics::ResourceManager
