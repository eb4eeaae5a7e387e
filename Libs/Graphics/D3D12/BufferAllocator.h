#pragma once
// GPU memory of buffers. Each usage class owns an allocator that places requests in committed
// buffer blocks of a fixed size by first-fit bump allocation; a request of at least a block's
// size, or a dedicated one, gets a committed resource of its own (a big block). Blocks live
// until shutdown; only the tail beyond a block's used mark is ever handed out, so a block's
// space comes back when its last allocation is freed (or its tail one is).
#include "Graphics/D3D12/ResourceStates.h"
#include "Platform/SpinLock.h"

#include "D3D12/D3D12.h"

#include <cstdint>
#include <vector>

namespace Graphics::ResourceManager
{

enum class BlockKind : uint8_t
{
    Upload,     // one resource on the UPLOAD heap shared by all nodes, stays mapped
    Private,    // one DEFAULT-heap resource per node
    PrivateUav, // as Private, with unordered access
    Readback,   // one resource on the READBACK heap shared by all nodes
};

struct UsageClass
{
    uint32_t blockSize;
    BlockKind kind;
    bool lockable; // dynamic buffers: renamed once per frame in three slices
};

constexpr uint32_t kUsageGpuOnly = 0;
constexpr uint32_t kUsageDynamic = 1;
constexpr uint32_t kUsageDynamicPool = 2;
constexpr uint32_t kUsageGpuWritable = 3;
constexpr uint32_t kUsageReadback = 4;
constexpr uint32_t kUsageStaging = 5; // the upload staging allocator
constexpr uint32_t kUsageCount = 6;

constexpr uint32_t kMiB = 1024 * 1024;
constexpr UsageClass kUsageClasses[kUsageCount] = {
    {4 * kMiB, BlockKind::Private, false},  {4 * kMiB, BlockKind::Upload, true},
    {4 * kMiB, BlockKind::Upload, true},    {4 * kMiB, BlockKind::PrivateUav, false},
    {2 * kMiB, BlockKind::Readback, false}, {2 * kMiB, BlockKind::Upload, false},
};

struct SmallBlock
{
    TrackedResource tracked;
    uint32_t used; // bump mark
    uint32_t live; // allocations placed in the block and not yet freed
};

struct BigBlock
{
    TrackedResource tracked;
    BigBlock* previous;
    BigBlock* next;
};

struct BufferView;

struct BufferAllocation
{
    Platform::SpinLock lock; // users and current while mapped or shared
    BufferView* users;
    TrackedResource* block; // a SmallBlock or BigBlock (both start with the tracking record)
    uint32_t start;
    uint32_t end;     // start + requested size
    uint32_t current; // offset of the slice in use
    uint8_t frameStamp;
    uint8_t usage;
    uint8_t dedicated;
};

// The creators of the four block kinds. The record's tracking part is filled: resources per
// node (one shared pointer referenced once per node for CPU-visible heaps), states, flags.
// Private kinds give the OR of the node results.
HRESULT CreateUploadBlock(ID3D12Device* device, uint64_t size, TrackedResource& block);
HRESULT CreatePrivateBlock(ID3D12Device* device, uint64_t size, TrackedResource& block);
HRESULT CreatePrivateUavBlock(ID3D12Device* device, uint64_t size, TrackedResource& block);
HRESULT CreateReadbackBlock(ID3D12Device* device, uint64_t size, TrackedResource& block);

class BufferAllocator
{
public:
    // usage 0..4, or kUsageStaging; callers check the usage first (IsValidUsage).
    static BufferAllocator& Get(uint32_t usage);
    static bool IsValidUsage(uint32_t usage) { return usage < kUsageCount; }

    BufferAllocator(const BufferAllocator&) = delete;
    BufferAllocator& operator=(const BufferAllocator&) = delete;

    // Null when the block cannot be made (counted line). Alignment 0 is taken as 1.
    BufferAllocation* Allocate(ID3D12Device* device, uint32_t size, uint8_t usage, uint32_t alignment, bool dedicated);
    // Gives the range back at once; a big block's resources wait for ReleasePendingResources.
    void Free(BufferAllocation* allocation);
    // Frame end, under the resource-table writer lock.
    void ReleasePendingResources();
    // Shutdown: every resource released, every record freed; the allocator starts empty again.
    void ReleaseAll();

    uint32_t GetBlockSize() const { return kUsageClasses[m_class].blockSize; }
    // For tests and diagnostics.
    uint32_t GetSmallBlockCount() const { return uint32_t(m_blocks.size()); }
    const SmallBlock* GetSmallBlock(uint32_t index) const { return m_blocks[index]; }
    uint32_t GetBigBlockCount() const;
    uint32_t GetPendingReleaseCount() const { return uint32_t(m_pending.size()); }

    ~BufferAllocator();

private:
    explicit BufferAllocator(uint32_t usageClass) : m_class(usageClass) {}
    friend struct AllocatorTable;

    HRESULT CreateBlock(ID3D12Device* device, uint64_t size, TrackedResource& block) const;
    BigBlock* AllocateBigBlock(ID3D12Device* device, uint32_t size);
    void FreeBigBlock(BigBlock* block);
    BufferAllocation* TakeRecord();

    uint32_t m_class;
    Platform::SpinLock m_lock;
    std::vector<SmallBlock*> m_blocks; // creation order
    std::vector<BufferAllocation*> m_freeAllocations;
    std::vector<BufferAllocation*> m_allAllocations; // owned, deleted at ReleaseAll
    BigBlock* m_bigHead = nullptr;
    std::vector<BigBlock*> m_freeBigBlocks;
    std::vector<BigBlock*> m_allBigBlocks; // owned
    std::vector<ID3D12Resource*> m_pending;
};

// The low byte of the frame counter, as the frame stamps of dynamic allocations hold it.
uint8_t CurrentFrameStamp();

// Renaming of dynamic buffers: the first lock in a frame moves the allocation to its next
// third, cyclically. Null (with a counted line) for usages that cannot be locked, or when the
// block cannot be mapped.
uint8_t* LockAllocation(BufferAllocation* allocation);

} // namespace Graphics::ResourceManager
