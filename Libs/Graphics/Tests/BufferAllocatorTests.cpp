/*
 * Checks where the buffer allocators place requests, what resources back their blocks, when those
 * are released and how dynamic allocations move between frames. Tests call MakeDevice, which
 * publishes a device in the global render context, then allocate through the allocator that the
 * usage selects. Allocators and context are shared state, so expected block indices and offsets
 * hold only if a test starts with empty allocators; TearDown provides for that. A small request
 * takes a range of a shared block, while a large or dedicated one gets a big block of its own.
 */
#include "GraphicsTestSupport.h"

#include "Graphics/D3D12/BufferAllocator.h"
#include "Graphics/D3D12/BufferStorage.h"
#include "Graphics/D3D12/GPUQueue.h"

#include "D3D12/D3D12.h"
#include "D3D12/D3D12Test.h"
#include "D3D12/ExpectNoDeviceErrors.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace Graphics::ResourceManager;
using Graphics::TrackedResource;

// The device is not made in SetUp because the node count differs between tests, so a test must
// call MakeDevice before it allocates.
class BufferAllocatorTest : public ExpectNoDeviceErrors
{
protected:
    void SetUp() override { ExpectNoDeviceErrors::SetUp(); }
    // The order matters: buffer resources go first, while the device still exists, then the
    // context is reset so that it no longer refers to the device, and then the device reference is
    // dropped. The base class comes last because its check for leftover objects must see the state
    // after these releases.
    void TearDown() override
    {
        ShutdownBufferResources();
        Graphics::GetRenderContext() = Graphics::RenderContext();
        if (m_device)
            m_device->Release();
        m_device = nullptr;
        ExpectNoDeviceErrors::TearDown();
    }
    // Has to return void, because the ASSERT macros expand to a plain return.
    void MakeDevice(uint32_t nodes = 1)
    {
        // The adapter's node count is set before the factory and the device are created, so that
        // the device is made from an adapter that already has it.
        if (nodes > 1)
        {
            D3D12Test::AdapterSetup setup = D3D12Test::GetDefaultAdapterSetup();
            setup.nodeCount = nodes;
            D3D12Test::SetAdapterSetups(&setup, 1);
        }
        IDXGIFactory4* factory = nullptr;
        ASSERT_EQ(CreateDXGIFactory2(0, &factory), S_OK);
        IDXGIAdapter1* adapter = nullptr;
        ASSERT_EQ(factory->EnumAdapters1(0, &adapter), S_OK);
        ASSERT_EQ(D3D12CreateDevice(adapter, D3D_FEATURE_LEVEL_11_0, &m_device), S_OK);
        // Only the device reference is kept past this point; TearDown releases it.
        adapter->Release();
        factory->Release();
        Graphics::RenderContext& context = Graphics::GetRenderContext();
        context.device = m_device;
        context.nodeCount = nodes;
    }
    // The usage both picks the allocator and is handed on as a byte for the allocation's record.
    // The default alignment of 16 explains many expected offsets: after 100 bytes at 0, the next
    // request starts at 112.
    BufferAllocation* Allocate(uint32_t usage, uint32_t size, uint32_t alignment = 16, bool dedicated = false)
    {
        return BufferAllocator::Get(usage).Allocate(m_device, size, uint8_t(usage), alignment, dedicated);
    }
    // An allocation points at the tracked resource inside its block, so the block is found by
    // comparing addresses with that member of each small block.
    static int BlockIndexOf(uint32_t usage, const BufferAllocation* allocation)
    {
        BufferAllocator& allocator = BufferAllocator::Get(usage);
        for (uint32_t i = 0; i < allocator.GetSmallBlockCount(); ++i)
        {
            if (&allocator.GetSmallBlock(i)->tracked == allocation->block)
                return int(i);
        }
        return -1; // a big block
    }

    // Stays null until MakeDevice succeeds, which is why TearDown tests it.
    ID3D12Device* m_device = nullptr;
};

constexpr uint32_t k1M = 1024 * 1024;

// Steps on one allocator: an allocation into a slot, or a free of a slot; what follows.
struct PlacementStep
{
    // When true, only slot, usedBlock and used are read; the other fields are filled with zeros.
    bool free;
    // Index into the four-entry array of the test loop, so it must stay below 4. A free step must
    // name a slot that an earlier step filled.
    int slot;
    uint32_t size;
    uint32_t alignment;
    int block;       // allocation: small block index, -1 for a big block
    uint32_t offset; // allocation: start
    int usedBlock;   // the block whose used mark is checked after the step (-1: none)
    // A high-water mark, not a sum of sizes, so it includes alignment gaps: 100 bytes at 0 and 100
    // at 112 give 212.
    uint32_t used;
};
// Steps run in order on one allocator that starts out empty, so each expected offset depends on
// the steps before it.
struct PlacementCase
{
    const char* name;
    uint32_t usage;
    std::vector<PlacementStep> steps;
};

// Small blocks are 4 MiB, or 2 MiB for staging, and a request of exactly that size already counts
// as big. In the first case 1 MiB at 0 and 3 MiB at 1 MiB fill block 0 to its last byte, so the
// third request opens block 1.
TEST_F(BufferAllocatorTest, PlacesRequestsFirstFitAndRollsBackFreedTails)
{
    MakeDevice();
    // With 100 bytes used, alignment 256 moves the next start to 256; 4 MiB - 256 bytes then end
    // exactly at the block end, and one byte more needs a new block. Alignment need not be a power
    // of two: 5 rounds up to 42, and 10 bytes end at 52. In the frees case the ranges are 0-100,
    // 112-212 and 224-324. Freeing the middle leaves 324, freeing the tail returns to its start,
    // 224, and not to 112 although that range is free too. Freeing the last live range resets the
    // mark to 0.
    const PlacementCase cases[] = {
        {"two share a block, a third opens the next",
         kUsageGpuOnly,
         {{false, 0, k1M, 16, 0, 0, 0, k1M},
          {false, 1, 3 * k1M, 16, 0, k1M, 0, 4 * k1M},
          {false, 2, k1M, 16, 1, 0, 1, k1M}}},
        {"exactly the block size is a big block, one byte less is not",
         kUsageGpuOnly,
         {{false, 0, 4 * k1M, 16, -1, 0, -1, 0}, {false, 1, 4 * k1M - 1, 16, 0, 0, 0, 4 * k1M - 1}}},
        {"the 2 MiB class",
         kUsageStaging,
         {{false, 0, 2 * k1M, 512, -1, 0, -1, 0}, {false, 1, 2 * k1M - 1, 512, 0, 0, 0, 2 * k1M - 1}}},
        {"alignment gap, then a request ending at the block end",
         kUsageGpuOnly,
         {{false, 0, 100, 1, 0, 0, 0, 100}, {false, 1, 4 * k1M - 256, 256, 0, 256, 0, 4 * k1M}}},
        {"one byte past the end opens a new block",
         kUsageGpuOnly,
         {{false, 0, 100, 1, 0, 0, 0, 100}, {false, 1, 4 * k1M - 255, 256, 1, 0, 1, 4 * k1M - 255}}},
        {"alignments 0 and 42", kUsageGpuOnly, {{false, 0, 5, 0, 0, 0, 0, 5}, {false, 1, 10, 42, 0, 42, 0, 52}}},
        {"frees: middle keeps used, tail rolls back, last resets",
         kUsageGpuOnly,
         {{false, 0, 100, 16, 0, 0, 0, 100},
          {false, 1, 100, 16, 0, 112, 0, 212},
          {false, 2, 100, 16, 0, 224, 0, 324},
          {true, 1, 0, 0, 0, 0, 0, 324},
          {true, 2, 0, 0, 0, 0, 0, 224},
          {false, 3, 8, 16, 0, 224, 0, 232},
          {true, 3, 0, 0, 0, 0, 0, 224},
          {true, 0, 0, 0, 0, 0, 0, 0}}},
    };
    for (const PlacementCase& c : cases)
    {
        SCOPED_TRACE(c.name);
        BufferAllocator& allocator = BufferAllocator::Get(c.usage);
        BufferAllocation* slots[4] = {};
        for (const PlacementStep& step : c.steps)
        {
            if (step.free)
            {
                allocator.Free(slots[step.slot]);
                slots[step.slot] = nullptr;
            }
            else
            {
                BufferAllocation* allocation = Allocate(c.usage, step.size, step.alignment);
                ASSERT_NE(allocation, nullptr);
                slots[step.slot] = allocation;
                EXPECT_EQ(BlockIndexOf(c.usage, allocation), step.block) << "slot " << step.slot;
                EXPECT_EQ(allocation->start, step.offset);
                EXPECT_EQ(allocation->end, step.offset + step.size);
                // A new allocation begins with its current position at its start; only dynamic
                // locks move it later.
                EXPECT_EQ(allocation->current, step.offset);
            }
            // Big blocks have no used mark to compare, so their steps carry -1 here.
            if (step.usedBlock >= 0)
            {
                // Fatal on purpose: the next line indexes the block list and must not run past its
                // end.
                ASSERT_LT(uint32_t(step.usedBlock), allocator.GetSmallBlockCount());
                EXPECT_EQ(allocator.GetSmallBlock(uint32_t(step.usedBlock))->used, step.used);
            }
        }
        // Unfilled and already freed slots are null, so this also requires Free to accept null.
        for (BufferAllocation* allocation : slots)
            allocator.Free(allocation);
        // Several cases use the same usage and therefore the same allocator. Dropping its blocks
        // makes the next case start again at block 0, offset 0.
        allocator.ReleaseAll();
    }
}

// What each usage class's blocks are made of.
TEST_F(BufferAllocatorTest, BlocksFollowTheirUsageClass)
{
    MakeDevice();
    struct Row
    {
        uint32_t usage;
        D3D12_HEAP_TYPE heap;
        uint32_t state;
        uint8_t flags;
        uint32_t resourceFlags;
        // Width of the whole backing resource. The request is 300 bytes, so a small block shows
        // its class size here and the dedicated one shows 300.
        uint64_t width;
        const char16_t* name;
    };
    const Row rows[] = {
        {0, D3D12_HEAP_TYPE_DEFAULT, D3D12_RESOURCE_STATE_GENERIC_READ, TrackedResource::kResourcePerNode, 0, 4 * k1M,
         u"ResourceManager SmallBlock Buffer Resource (PRIVATE)"},
        {1, D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ, TrackedResource::kSharedByAllNodes, 0, 4 * k1M,
         u"ResourceManager SmallBlock Buffer Resource (UPLOAD)"},
        {2, D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ, TrackedResource::kSharedByAllNodes, 0, 4 * k1M,
         u"ResourceManager SmallBlock Buffer Resource (UPLOAD)"},
        {3, D3D12_HEAP_TYPE_DEFAULT, D3D12_RESOURCE_STATE_GENERIC_READ, TrackedResource::kResourcePerNode,
         D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS, 4 * k1M, u"ResourceManager SmallBlock Buffer Resource (PRIVATE)"},
        {5, D3D12_HEAP_TYPE_UPLOAD, D3D12_RESOURCE_STATE_GENERIC_READ, TrackedResource::kSharedByAllNodes, 0, 2 * k1M,
         u"ResourceManager SmallBlock Buffer Resource (UPLOAD)"},
        // Readback requests are dedicated: a big block of the exact size.
        {4, D3D12_HEAP_TYPE_READBACK, D3D12_RESOURCE_STATE_COPY_DEST, TrackedResource::kSharedByAllNodes, 0, 300,
         u"ResourceManager BigBlock Buffer Resource"},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.usage);
        BufferAllocation* allocation = Allocate(row.usage, 300, 16, row.usage == kUsageReadback);
        ASSERT_NE(allocation, nullptr);
        const TrackedResource& block = *allocation->block;
        ASSERT_NE(block.resource[0], nullptr);
        // With a single node the second entry stays null, even for blocks flagged as shared by all
        // nodes.
        EXPECT_EQ(block.resource[1], nullptr);
        EXPECT_EQ(block.resource[0]->GetHeapType(), row.heap);
        D3D12_RESOURCE_DESC desc = block.resource[0]->GetDesc();
        EXPECT_EQ(desc.Dimension, D3D12_RESOURCE_DIMENSION_BUFFER);
        EXPECT_EQ(desc.Width, row.width);
        EXPECT_EQ(desc.Flags, row.resourceFlags);
        EXPECT_EQ(desc.Layout, D3D12_TEXTURE_LAYOUT_ROW_MAJOR);
        // The state is compared twice, once as the device knows it and once as the block records
        // it, since the two must agree when the block is created.
        EXPECT_EQ(D3D12Test::GetResourceState(block.resource[0], 0), row.state);
        EXPECT_EQ(block.nodeState[0], row.state);
        EXPECT_EQ(block.flags, row.flags);
        // Wrapped in strings so that the text is compared and not the pointers.
        EXPECT_EQ(std::u16string(block.resource[0]->GetName()), std::u16string(row.name));
        EXPECT_EQ(allocation->usage, row.usage);
        BufferAllocator::Get(row.usage).Free(allocation);
    }
}

// Freeing a big block takes it off the list at once but only queues its resource;
// ReleasePendingResources, called here in place of a frame end, lets it go.
TEST_F(BufferAllocatorTest, BigBlocksReleaseTheirResourcesAtTheFrameEnd)
{
    MakeDevice();
    BufferAllocator& allocator = BufferAllocator::Get(kUsageGpuOnly);
    // Taken after the device exists, so later differences count buffer resources only.
    int64_t before = D3D12Test::GetLiveObjectCount();
    // Three ways to get a big block: larger than a small block, dedicated despite its 64 bytes,
    // and exactly the small block size.
    BufferAllocation* big = Allocate(kUsageGpuOnly, 5 * k1M);
    BufferAllocation* dedicated = Allocate(kUsageGpuOnly, 64, 16, true);
    BufferAllocation* third = Allocate(kUsageGpuOnly, 4 * k1M);
    ASSERT_TRUE(big && dedicated && third);
    EXPECT_EQ(allocator.GetSmallBlockCount(), 0u);
    EXPECT_EQ(allocator.GetBigBlockCount(), 3u);
    EXPECT_EQ(dedicated->block->resource[0]->GetDesc().Width, 64u);
    EXPECT_EQ(D3D12Test::GetLiveObjectCount(), before + 3);

    allocator.Free(dedicated); // the middle of the list
    EXPECT_EQ(allocator.GetBigBlockCount(), 2u);
    EXPECT_EQ(allocator.GetPendingReleaseCount(), 1u);
    EXPECT_EQ(D3D12Test::GetLiveObjectCount(), before + 3); // still in use by the GPU
    allocator.ReleasePendingResources();
    EXPECT_EQ(D3D12Test::GetLiveObjectCount(), before + 2);

    // The record is reused; the list stays whole.
    BufferAllocation* again = Allocate(kUsageGpuOnly, 4 * k1M, 16);
    ASSERT_NE(again, nullptr);
    EXPECT_EQ(allocator.GetBigBlockCount(), 3u);
    // Empties the list in an order other than that of allocation, after one record has been
    // unlinked and another added.
    for (BufferAllocation* allocation : {big, third, again})
        allocator.Free(allocation);
    EXPECT_EQ(allocator.GetBigBlockCount(), 0u);
    allocator.ReleasePendingResources();
    EXPECT_EQ(D3D12Test::GetLiveObjectCount(), before);
    allocator.Free(big); // a second free of the same record changes nothing
    EXPECT_EQ(allocator.GetPendingReleaseCount(), 0u);
}

// Per-node usages get a separate resource for each node, while the dynamic usage stores one
// resource in both entries.
TEST_F(BufferAllocatorTest, TwoNodesGetAResourceEachOrOneShared)
{
    MakeDevice(2);
    BufferAllocation* local = Allocate(kUsageGpuOnly, 1000);
    BufferAllocation* dynamic = Allocate(kUsageDynamic, 3000);
    BufferAllocation* bigLocal = Allocate(kUsageGpuWritable, 4 * k1M);
    ASSERT_TRUE(local && dynamic && bigLocal);
    // One allocation lies in a small block and the other is a big block, so both creation paths
    // are covered.
    for (const BufferAllocation* allocation : {local, bigLocal})
    {
        const TrackedResource& block = *allocation->block;
        ASSERT_TRUE(block.resource[0] && block.resource[1]);
        EXPECT_NE(block.resource[0], block.resource[1]);
        EXPECT_NE(block.resource[0]->GetGPUVirtualAddress(), block.resource[1]->GetGPUVirtualAddress());
        EXPECT_EQ(block.flags, TrackedResource::kResourcePerNode);
    }
    const TrackedResource& shared = *dynamic->block;
    EXPECT_EQ(shared.resource[0], shared.resource[1]);
    EXPECT_NE(shared.resource[0], nullptr);
    EXPECT_EQ(shared.flags, TrackedResource::kSharedByAllNodes);
    // Handles over them: two addresses each, equal for the shared resource.
    BufferAddress localAddress{}, dynamicAddress{};
    BufferView localView{}, dynamicView{};
    ASSERT_TRUE(CreateBufferStorage(localAddress, localView, kUsageGpuOnly, nullptr, 100, 0));
    ASSERT_TRUE(CreateBufferStorage(dynamicAddress, dynamicView, kUsageDynamic, nullptr, 100, 0));
    EXPECT_NE(localAddress.gpuAddress[0], 0u);
    EXPECT_NE(localAddress.gpuAddress[1], 0u);
    EXPECT_NE(localAddress.gpuAddress[0], localAddress.gpuAddress[1]);
    EXPECT_NE(dynamicAddress.gpuAddress[0], 0u);
    EXPECT_EQ(dynamicAddress.gpuAddress[0], dynamicAddress.gpuAddress[1]);
    // Released once per node at shutdown; nothing is left alive (checked at tear-down).
}

// 0x8007000e is E_OUTOFMEMORY. The small block line names the block's size, 4 * 1048576 = 4194304,
// and not the 100 bytes requested; the big block line names the request itself, 5 * 1048576 =
// 5242880.
TEST_F(BufferAllocatorTest, FailedBlocksAreNeverUsedAndTheLineNamesTheSize)
{
    MakeDevice();
    GraphicsTest::RendererLogCapture log;
    int64_t before = D3D12Test::GetLiveObjectCount();
    D3D12Test::SetFailure(D3D12Test::Failure::CreateResource, true);
    EXPECT_EQ(Allocate(kUsageGpuOnly, 100), nullptr);
    EXPECT_EQ(Allocate(kUsageDynamic, 5 * k1M), nullptr);
    EXPECT_EQ(log.CountContaining("Error: 0x8007000e, Trying to allocate buffer small block of size = 4194304"), 1u);
    EXPECT_EQ(log.CountContaining("Error: 0x8007000e, Trying to allocate buffer big block of size = 5242880"), 1u);
    // A block that failed must not stay in the list, or a later request could be placed in a block
    // without a resource.
    EXPECT_EQ(BufferAllocator::Get(kUsageGpuOnly).GetSmallBlockCount(), 0u);
    EXPECT_EQ(BufferAllocator::Get(kUsageDynamic).GetBigBlockCount(), 0u);
    EXPECT_EQ(D3D12Test::GetLiveObjectCount(), before);

    D3D12Test::SetFailure(D3D12Test::Failure::CreateResource, false);
    BufferAllocation* allocation = Allocate(kUsageGpuOnly, 100);
    ASSERT_NE(allocation, nullptr);
    // Once creation works again the same request gets block 0 at offset 0, so the failed attempt
    // left no trace in the numbering.
    EXPECT_EQ(BlockIndexOf(kUsageGpuOnly, allocation), 0);
    EXPECT_EQ(allocation->start, 0u);
}

TEST_F(BufferAllocatorTest, DynamicAllocationsMoveToTheNextThirdOncePerFrame)
{
    MakeDevice();
    Graphics::RenderContext& context = Graphics::GetRenderContext();
    // Set before allocating, because the allocation is stamped with the current frame.
    context.frameCounter = 7;
    BufferAllocation* first = Allocate(kUsageDynamic, 16); // keeps the one under test off offset 0
    BufferAllocation* allocation = Allocate(kUsageDynamic, 3000);
    ASSERT_TRUE(first && allocation);
    EXPECT_EQ(allocation->frameStamp, 7);
    const uint32_t start = allocation->start;
    EXPECT_EQ(start, 16u);
    uint8_t* base = static_cast<uint8_t*>(nullptr);
    {
        void* mapped = nullptr;
        ASSERT_EQ(allocation->block->resource[0]->Map(0, nullptr, &mapped), S_OK);
        // The block's own mapping is the reference for the pointers below, which must equal this
        // base plus the expected offset.
        base = static_cast<uint8_t*>(mapped);
    }
    // A third is 3000 / 3 = 1000 bytes. Frame 7 equals the stamp, so neither lock moves; frames 8
    // and 9 go to 1016 and 2016, frame 10 wraps to 16 and frame 11 reaches 1016 again.
    const struct
    {
        uint64_t frame;
        uint32_t offset;
    } locks[] = {{7, start}, {7, start}, {8, start + 1000}, {9, start + 2000}, {10, start}, {11, start + 1000}};
    for (const auto& lock : locks)
    {
        context.frameCounter = lock.frame;
        uint8_t* pointer = LockAllocation(allocation);
        EXPECT_EQ(pointer, base + lock.offset) << "frame " << lock.frame;
        EXPECT_EQ(allocation->current, lock.offset);
    }
    // The bytes written through a lock are the block's bytes.
    std::memset(LockAllocation(allocation), 0x5A, 1000);
    // The counter is still 11, so that lock did not move and the write covers 1016 to 2015. The
    // byte before it belongs to the first third and must remain untouched.
    EXPECT_EQ(base[start + 1000], 0x5A);
    EXPECT_EQ(base[start + 999], 0);
}

// The message is not limited to once per allocation: two locks of the same one, one of staging and
// one of null make four lines.
TEST_F(BufferAllocatorTest, LockingANonLockableUsageGivesNullAndOneLinePerCall)
{
    MakeDevice();
    GraphicsTest::RendererLogCapture log;
    BufferAllocation* local = Allocate(kUsageGpuOnly, 100);
    BufferAllocation* staging = Allocate(kUsageStaging, 100, 512);
    ASSERT_TRUE(local && staging);
    EXPECT_EQ(LockAllocation(local), nullptr);
    EXPECT_EQ(LockAllocation(local), nullptr);
    EXPECT_EQ(LockAllocation(staging), nullptr);
    EXPECT_EQ(LockAllocation(nullptr), nullptr);
    EXPECT_EQ(log.CountContaining("Locking non-lockable resource!"), 4u);
}

} // namespace
