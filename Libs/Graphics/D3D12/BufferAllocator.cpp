/*
 * Places buffer requests in committed D3D12 resources, with one allocator object per usage class.
 * Allocate takes a record, then either bumps the used mark of a shared block or makes a big block
 * for that request alone; Free undoes either path, choosing it by the same size and dedicated
 * tests. The resources of a freed big block move to a pending list until ReleasePendingResources,
 * while the records are recycled through free lists until ReleaseAll. LockAllocation works on a
 * placed record and steps dynamic memory through three slices.
 */
#include "Graphics/D3D12/BufferAllocator.h"

#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/RendererLog.h"

#include <array>
#include <memory>
#include <mutex>

namespace Graphics::ResourceManager
{
namespace
{
// D3D12 demands this fixed shape of a buffer: height, depth and mip count 1, unknown format, one
// sample, row-major layout. Only the width, which is the size in bytes, and the flags vary.
D3D12_RESOURCE_DESC BufferDesc(uint64_t size, uint32_t flags)
{
    return D3D12_RESOURCE_DESC{D3D12_RESOURCE_DIMENSION_BUFFER, 0,    size, 1, 1, 1, DXGI_FORMAT_UNKNOWN, {1, 0},
                               D3D12_TEXTURE_LAYOUT_ROW_MAJOR,  flags};
}

// Clamps the context's count to 1..kMaxNodes, so a count of 0 still gives one node and loops over
// the result stay inside the per-node arrays.
uint32_t NodeCount()
{
    uint32_t count = GetRenderContext().nodeCount;
    return count < 1 ? 1 : (count > kMaxNodes ? kMaxNodes : count);
}

// One resource for all nodes, referenced once per node.
HRESULT CreateSharedBlock(ID3D12Device* device, uint64_t size, TrackedResource& block, D3D12_HEAP_TYPE heapType,
                          uint32_t state, const char16_t* name)
{
    uint32_t nodes = NodeCount();
    // All slots are reset before the device check, so a caller can run ReleaseBlockResources after
    // any failure.
    for (uint32_t node = 0; node < kMaxNodes; ++node)
    {
        block.residentObject[node] = nullptr;
        block.resource[node] = nullptr;
        block.nodeState[node] = state;
    }
    block.flags = TrackedResource::kSharedByAllNodes;
    if (!device)
        return E_INVALIDARG;
    D3D12_HEAP_PROPERTIES heap{heapType, 0, 0, 0, AllNodesMask(nodes)};
    D3D12_RESOURCE_DESC desc = BufferDesc(size, D3D12_RESOURCE_FLAG_NONE);
    ID3D12Resource* resource = nullptr;
    HRESULT result = device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATES(state),
                                                     nullptr, &resource);
    if (resource)
    {
        resource->SetName(name);
        // Each node slot owns a reference. With two nodes the count goes from 1 to 3, and the
        // Release below drops the creation reference, leaving the 2 that ReleaseBlockResources
        // gives back slot by slot.
        for (uint32_t node = 0; node < nodes; ++node)
        {
            block.resource[node] = resource;
            resource->AddRef();
        }
        resource->Release();
    }
    return result;
}

// Makes a separate resource for each node, in memory created on and visible to that node alone. A
// failing node does not stop the loop, so the block may come back partly filled; the caller then
// drops what was made.
HRESULT CreatePerNodeBlock(ID3D12Device* device, uint64_t size, TrackedResource& block, uint32_t flags)
{
    const uint32_t state = D3D12_RESOURCE_STATE_GENERIC_READ;
    uint32_t nodes = NodeCount();
    for (uint32_t node = 0; node < kMaxNodes; ++node)
    {
        block.residentObject[node] = nullptr;
        block.resource[node] = nullptr;
        block.nodeState[node] = state;
    }
    block.flags = TrackedResource::kResourcePerNode;
    if (!device)
        return E_INVALIDARG;
    HRESULT combined = S_OK;
    D3D12_RESOURCE_DESC desc = BufferDesc(size, flags);
    for (uint32_t node = 0; node < nodes; ++node)
    {
        D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, 0, 0, NodeMask(node), NodeMask(node)};
        ID3D12Resource* resource = nullptr;
        HRESULT result = device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc,
                                                         D3D12_RESOURCE_STATES(state), nullptr, &resource);
        // A failed HRESULT has its top bit set, so the OR is a failure as soon as one node fails.
        // Two different failures mix their bits, so test the value with FAILED, not against a
        // given code.
        combined = HRESULT(uint32_t(combined) | uint32_t(result));
        if (resource)
        {
            resource->SetName(u"ResourceManager SmallBlock Buffer Resource (PRIVATE)");
            block.resource[node] = resource;
        }
    }
    return combined;
}

// Drops every resource reference the block holds (a shared resource is held once per node).
void ReleaseBlockResources(TrackedResource& block)
{
    for (uint32_t node = 0; node < kMaxNodes; ++node)
    {
        if (block.resource[node])
            block.resource[node]->Release();
        block.resource[node] = nullptr;
    }
}

// Uses a remainder instead of a bit mask because an alignment can come from a view word and need
// not be a power of two: 100 at alignment 12 gives 111 - 3 = 108. The alignment must not be 0;
// Allocate turns 0 into 1.
uint64_t AlignUp(uint64_t value, uint64_t alignment)
{
    return value + alignment - 1 - ((value + alignment - 1) % alignment);
}
} // namespace

HRESULT CreateUploadBlock(ID3D12Device* device, uint64_t size, TrackedResource& block)
{
    return CreateSharedBlock(device, size, block, D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ,
                             u"ResourceManager SmallBlock Buffer Resource (UPLOAD)");
}

HRESULT CreateReadbackBlock(ID3D12Device* device, uint64_t size, TrackedResource& block)
{
    return CreateSharedBlock(device, size, block, D3D12_HEAP_TYPE_READBACK, D3D12_RESOURCE_STATE_COPY_DEST,
                             u"ResourceManager Buffer Resource (READBACK)");
}

HRESULT CreatePrivateBlock(ID3D12Device* device, uint64_t size, TrackedResource& block)
{
    return CreatePerNodeBlock(device, size, block, D3D12_RESOURCE_FLAG_NONE);
}

HRESULT CreatePrivateUavBlock(ID3D12Device* device, uint64_t size, TrackedResource& block)
{
    return CreatePerNodeBlock(device, size, block, D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS);
}

// A friend of BufferAllocator, whose constructor is private. The array index is also the usage
// class handed to each allocator.
struct AllocatorTable
{
    std::array<std::unique_ptr<BufferAllocator>, kUsageCount> allocators;
    AllocatorTable()
    {
        for (uint32_t usage = 0; usage < kUsageCount; ++usage)
            allocators[usage].reset(new BufferAllocator(usage));
    }
};

BufferAllocator& BufferAllocator::Get(uint32_t usage)
{
    // Built on the first call, which C++ makes thread-safe, and destroyed at program exit, where
    // each allocator's destructor runs ReleaseAll. After an explicit shutdown that second pass
    // finds empty lists.
    static AllocatorTable table;
    return *table.allocators[usage < kUsageCount ? usage : kUsageStaging];
}

BufferAllocator::~BufferAllocator()
{
    ReleaseAll();
}

// The kind follows from the allocator's own class, so a request must go to the allocator that
// matches its usage.
HRESULT BufferAllocator::CreateBlock(ID3D12Device* device, uint64_t size, TrackedResource& block) const
{
    switch (kUsageClasses[m_class].kind)
    {
    case BlockKind::Upload:
        return CreateUploadBlock(device, size, block);
    case BlockKind::Private:
        return CreatePrivateBlock(device, size, block);
    case BlockKind::PrivateUav:
        return CreatePrivateUavBlock(device, size, block);
    case BlockKind::Readback:
        return CreateReadbackBlock(device, size, block);
    }
    return E_INVALIDARG;
}

BufferAllocation* BufferAllocator::TakeRecord()
{
    BufferAllocation* record = nullptr;
    if (!m_freeAllocations.empty())
    {
        record = m_freeAllocations.back();
        m_freeAllocations.pop_back();
    }
    else
    {
        record = new BufferAllocation();
        m_allAllocations.push_back(record);
    }
    // A recycled record still holds its last values, so all fields but the lock are cleared. A
    // null block marks a record that is not placed, which Free tests.
    record->users = nullptr;
    record->block = nullptr;
    record->start = record->end = record->current = 0;
    record->frameStamp = record->usage = record->dedicated = 0;
    return record;
}

// Runs wholly under m_lock, block creation included, so two threads cannot take the same range or
// both add a block for want of a fit. On failure the record returns to the free list.
BufferAllocation* BufferAllocator::Allocate(ID3D12Device* device, uint32_t size, uint8_t usage, uint32_t alignment,
                                            bool dedicated)
{
    std::lock_guard<Platform::SpinLock> guard(m_lock);
    const uint64_t blockSize = GetBlockSize();
    const uint64_t align = alignment ? alignment : 1;
    BufferAllocation* allocation = TakeRecord();
    if (size < blockSize && !dedicated)
    {
        SmallBlock* target = nullptr;
        uint64_t offset = 0;
        for (SmallBlock* block : m_blocks)
        {
            // Only space past the used mark counts. With used 100, alignment 256 and size 512 the
            // candidate is 256 and the mark then moves to 768; bytes 100 to 255 stay unused.
            uint64_t candidate = AlignUp(block->used, align);
            if (candidate + size <= blockSize)
            {
                target = block;
                offset = candidate;
                break;
            }
        }
        if (!target)
        {
            auto block = std::make_unique<SmallBlock>();
            TrackedResource::Init(block->tracked);
            block->used = 0;
            block->live = 0;
            HRESULT result = CreateBlock(device, blockSize, block->tracked);
            if (FAILED(result))
            {
                // The half-made block is dropped: nothing is ever placed in it.
                ReleaseBlockResources(block->tracked);
                static RendererLog::Site site;
                RendererLog::Counted(site, "Error: 0x%x, Trying to allocate buffer small block of size = %d",
                                     uint32_t(result), int32_t(blockSize));
                m_freeAllocations.push_back(allocation);
                return nullptr;
            }
            target = block.release();
            m_blocks.push_back(target);
            // Offset 0 meets every alignment, and the size is below the block size here, so the
            // request is sure to fit.
            offset = 0;
        }
        allocation->block = &target->tracked;
        allocation->start = uint32_t(offset);
        allocation->end = uint32_t(offset + size);
        allocation->current = uint32_t(offset);
        target->live += 1;
        target->used = uint32_t(offset + size);
    }
    else
    {
        BigBlock* block = AllocateBigBlock(device, size);
        if (!block)
        {
            m_freeAllocations.push_back(allocation);
            return nullptr;
        }
        allocation->block = &block->tracked;
        allocation->start = 0;
        allocation->end = size;
        allocation->current = 0;
    }
    // Free needs this flag, since a dedicated request can be smaller than a block and still sit in
    // a big block.
    allocation->dedicated = dedicated ? 1 : 0;
    allocation->users = nullptr;
    allocation->usage = usage;
    // Stamped with the present frame, so a lock in the same frame keeps the first slice.
    allocation->frameStamp = usage != 0 ? CurrentFrameStamp() : 0;
    return allocation;
}

BigBlock* BufferAllocator::AllocateBigBlock(ID3D12Device* device, uint32_t size)
{
    BigBlock* block = nullptr;
    if (!m_freeBigBlocks.empty())
    {
        block = m_freeBigBlocks.back();
        m_freeBigBlocks.pop_back();
    }
    else
    {
        block = new BigBlock();
        m_allBigBlocks.push_back(block);
    }
    TrackedResource::Init(block->tracked);
    // Size 0 gets here only through a dedicated request and is refused without asking the device.
    HRESULT result = size ? CreateBlock(device, size, block->tracked) : E_INVALIDARG;
    if (FAILED(result))
    {
        ReleaseBlockResources(block->tracked);
        m_freeBigBlocks.push_back(block);
        static RendererLog::Site site;
        RendererLog::Counted(site, "Error: 0x%x, Trying to allocate buffer big block of size = %d", uint32_t(result),
                             int32_t(size));
        return nullptr;
    }
    // Linked only once it holds its resources, so a failed block never reaches the list.
    block->previous = nullptr;
    block->next = m_bigHead;
    if (m_bigHead)
        m_bigHead->previous = block;
    m_bigHead = block;
    // Holds the preceding slot's pointer, so a shared resource, which fills neighbouring slots
    // with one pointer, is named once and per-node resources are each named.
    ID3D12Resource* named = nullptr;
    for (uint32_t node = 0; node < kMaxNodes; ++node)
    {
        ID3D12Resource* resource = block->tracked.resource[node];
        if (resource && resource != named)
            resource->SetName(u"ResourceManager BigBlock Buffer Resource");
        named = resource;
    }
    return block;
}

// Called with m_lock held. The references move to m_pending along with the pointers; a shared
// resource enters once per node and is later released as many times. With its slots nulled and its
// links cut, the record can be reused at once.
void BufferAllocator::FreeBigBlock(BigBlock* block)
{
    for (uint32_t node = 0; node < kMaxNodes; ++node)
    {
        if (block->tracked.resource[node])
            m_pending.push_back(block->tracked.resource[node]);
        block->tracked.resource[node] = nullptr;
    }
    if (block->previous)
        block->previous->next = block->next;
    else
        m_bigHead = block->next;
    if (block->next)
        block->next->previous = block->previous;
    block->previous = block->next = nullptr;
    m_freeBigBlocks.push_back(block);
}

void BufferAllocator::Free(BufferAllocation* allocation)
{
    if (!allocation)
        return;
    std::lock_guard<Platform::SpinLock> guard(m_lock);
    if (!allocation->block)
        return; // already given back
    // Must stay the exact opposite of the placement test in Allocate, because the casts below
    // depend on it. A wrong branch would treat one block type as the other.
    if (allocation->end - allocation->start >= GetBlockSize() || allocation->dedicated)
    {
        FreeBigBlock(reinterpret_cast<BigBlock*>(allocation->block));
    }
    else
    {
        SmallBlock* block = reinterpret_cast<SmallBlock*>(allocation->block);
        if (block->live > 0)
            block->live -= 1;
        // With A at 0..256 and B at 256..512, freeing B first lowers the mark to 256. Freeing A
        // first leaves it at 512, and A's space returns only when B goes too and the mark drops to
        // 0.
        if (block->live == 0)
            block->used = 0;
        else if (block->used == allocation->end)
            block->used = allocation->start;
    }
    // The null block makes a second Free of this record return early instead of listing it twice.
    allocation->block = nullptr;
    allocation->users = nullptr;
    m_freeAllocations.push_back(allocation);
}

void BufferAllocator::ReleasePendingResources()
{
    for (ID3D12Resource* resource : m_pending)
        resource->Release();
    m_pending.clear();
}

// Every allocation and block pointer handed out dies here, so holders such as the deferred lists
// must be emptied first.
void BufferAllocator::ReleaseAll()
{
    for (SmallBlock* block : m_blocks)
    {
        ReleaseBlockResources(block->tracked);
        delete block;
    }
    m_blocks.clear();
    // Free big blocks are not linked and have already given their resources away. The records are
    // deleted later through m_allBigBlocks, so next can still be read in this loop.
    for (BigBlock* block = m_bigHead; block; block = block->next)
        ReleaseBlockResources(block->tracked);
    m_bigHead = nullptr;
    ReleasePendingResources();
    for (BigBlock* block : m_allBigBlocks)
        delete block;
    m_allBigBlocks.clear();
    m_freeBigBlocks.clear();
    for (BufferAllocation* allocation : m_allAllocations)
        delete allocation;
    m_allAllocations.clear();
    m_freeAllocations.clear();
}

uint32_t BufferAllocator::GetBigBlockCount() const
{
    uint32_t count = 0;
    for (const BigBlock* block = m_bigHead; block; block = block->next)
        ++count;
    return count;
}

uint8_t CurrentFrameStamp()
{
    // Stamps are compared only for equality, so the step from 255 to 0 counts as a new frame like
    // any other.
    return uint8_t(FrameCounter() & 0xFF);
}

// Changes the record without locking it; MapBufferView holds the allocation's lock around the
// call.
uint8_t* LockAllocation(BufferAllocation* allocation)
{
    if (!allocation || !allocation->block || allocation->usage >= kUsageCount ||
        !kUsageClasses[allocation->usage].lockable)
    {
        static RendererLog::Site site;
        RendererLog::Counted(site, "Locking non-lockable resource!");
        return nullptr;
    }
    // The lockable classes are all of the Upload kind, whose slots share one resource, so slot 0
    // serves every node.
    ID3D12Resource* resource = allocation->block->resource[0];
    void* mapped = nullptr;
    const D3D12_RANGE nothingRead{0, 0};
    if (!resource || FAILED(resource->Map(0, &nothingRead, &mapped)) || !mapped)
        return nullptr;
    uint8_t stamp = CurrentFrameStamp();
    if (allocation->frameStamp != stamp)
    {
        allocation->frameStamp = stamp;
        // A request of 768 bytes has slices at 0, 256 and 512 from its start; the next step
        // reaches the end and wraps to the start. Equal slices need a size divisible by 3, which
        // the dynamic callers ensure by asking for three times the rounded size.
        allocation->current += (allocation->end - allocation->start) / 3;
        if (allocation->current >= allocation->end)
            allocation->current = allocation->start;
    }
    return static_cast<uint8_t*>(mapped) + allocation->current;
}

} // namespace Graphics::ResourceManager
