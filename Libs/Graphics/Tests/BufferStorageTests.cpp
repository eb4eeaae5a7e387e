/*
 * Exercises the layer that binds a handle, made of an address and a view, to a range from the
 * buffer allocators. Creating storage fills in both parts and enters the view in the allocation's
 * list of users; sharing adds another view, and mapping dynamic storage updates the addresses of
 * the users. Initial bytes are written straight into dynamic blocks, but reach GPU-only blocks
 * through a staging slice and the upload lists. Replaced storage and staging slices are held until
 * the fourth call of WorkOffDeferredFrees. These lists and allocators are global, so the fixture
 * shuts them down after each test.
 */
#include "GraphicsTestSupport.h"
#include "QueueFixture.h"

#include "Graphics/D3D12/BufferStorage.h"

#include "D3D12/D3D12Test.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace
{
using namespace Graphics::ResourceManager;

class BufferStorageTest : public RendererNodeTest
{
protected:
    void SetUp() override
    {
        RendererNodeTest::SetUp();
        // Needed for storage created with initial bytes in GPU-only blocks, whose copies go out
        // with FlushUploadLists.
        ASSERT_TRUE(Graphics::CreateUploadLists(m_device, 1, m_rootSignature));
    }
    // Buffers are shut down before the base class tears down the device they were made from.
    void TearDown() override
    {
        ShutdownBufferResources();
        RendererNodeTest::TearDown();
    }
    // Must not move while it has storage: the view points back to its address, and the
    // allocation's user list points to the view.
    struct Handle
    {
        BufferAddress address{};
        BufferView view{};
    };
    // Gives the start of the whole block on node 0, so callers add the allocation's start or
    // current offset. It uses EXPECT because ASSERT cannot be used in a function that returns a
    // value.
    static uint8_t* BlockBytes(const BufferAllocation* allocation)
    {
        void* mapped = nullptr;
        EXPECT_EQ(allocation->block->resource[0]->Map(0, nullptr, &mapped), S_OK);
        return static_cast<uint8_t*>(mapped);
    }
    // Only for allocations in a small block. The cast relies on the tracked resource lying at the
    // very start of SmallBlock.
    static const SmallBlock& Small(const BufferAllocation* allocation)
    {
        return *reinterpret_cast<const SmallBlock*>(allocation->block);
    }
};

// A dynamic request of 1000 bytes reserves 3000, one slice per frame in rotation, while the view
// still reports 1000.
TEST_F(BufferStorageTest, DynamicStorageTakesThreeSlicesAndMapsMoveEveryUser)
{
    Graphics::RenderContext& context = Graphics::GetRenderContext();
    context.frameCounter = 7;
    Handle first, buffer, texture;
    // Occupies the front of the block, so that the tested start is not 0 and a forgotten offset
    // would show.
    ASSERT_TRUE(CreateBufferStorage(first.address, first.view, kUsageDynamic, nullptr, 16, 0));
    ASSERT_TRUE(CreateBufferStorage(buffer.address, buffer.view, kUsageDynamic, nullptr, 1000, 0));
    BufferAllocation* allocation = buffer.view.allocation;
    EXPECT_EQ(allocation->end - allocation->start, 3000u);
    EXPECT_EQ(buffer.view.size, 1000u);
    ASSERT_TRUE(ShareBufferStorage(texture.address, texture.view, buffer.address, buffer.view));
    const uint32_t start = allocation->start;
    uint8_t* base = BlockBytes(allocation);
    const uint64_t gpuBase = allocation->block->resource[0]->GetGPUVirtualAddress();
    EXPECT_EQ(buffer.address.gpuAddress[0], gpuBase + start);

    // Two maps in frame 7 stay on the first slice, later frames advance by 1000 bytes, and frame
    // 10 wraps back to the start.
    const struct
    {
        uint64_t frame;
        uint32_t offset;
    } maps[] = {{7, start}, {7, start}, {8, start + 1000}, {9, start + 2000}, {10, start}};
    for (const auto& map : maps)
    {
        context.frameCounter = map.frame;
        EXPECT_EQ(MapBufferView(buffer.address, buffer.view), base + map.offset) << map.frame;
        EXPECT_EQ(buffer.address.gpuAddress[0], gpuBase + map.offset);
        // The texture handle is never mapped itself; its address follows because it shares the
        // allocation.
        EXPECT_EQ(texture.address.gpuAddress[0], gpuBase + map.offset);
    }
    // The pool form: 256-rounded slices, the first slice's address.
    Handle pool;
    // 300 rounds up to 512, and three slices take 1536 bytes.
    uint8_t* pointer = AllocatePoolBuffer(pool.address, pool.view, 300);
    ASSERT_NE(pointer, nullptr);
    EXPECT_EQ(pool.view.size, 512u);
    EXPECT_EQ(pool.view.allocation->end - pool.view.allocation->start, 1536u);
    EXPECT_EQ(pool.view.allocation->start % 256, 0u);
    EXPECT_EQ(pointer, BlockBytes(pool.view.allocation) + pool.view.allocation->start);
}

// The 5 bytes at 0 push the constant storage to 256, where 100 bytes grow to 256 and end at 512.
// Vertex storage keeps its size but starts at a multiple of its stride, 43 * 12 = 516, so the
// alignment need not be a power of two.
TEST_F(BufferStorageTest, KindsRoundAndAlignTheirStorage)
{
    Handle small, constant, vertex;
    ASSERT_TRUE(CreateBufferStorage(small.address, small.view, kUsageGpuOnly, nullptr, 5, 0));
    ASSERT_TRUE(CreateBufferStorage(constant.address, constant.view, kUsageGpuOnly, nullptr, 100, kStorageConstant));
    EXPECT_EQ(constant.view.size, 256u);
    EXPECT_EQ(constant.view.allocation->start, 256u);
    EXPECT_EQ(constant.view.allocation->end, 512u);
    // An input here: the stride has to be in place before the call, which derives the alignment
    // from it.
    vertex.address.view[0] = 12; // stride
    ASSERT_TRUE(CreateBufferStorage(vertex.address, vertex.view, kUsageGpuOnly, nullptr, 24, kStorageVertex));
    EXPECT_EQ(vertex.view.allocation->start, 516u); // 512 rounded up to a multiple of 12
    EXPECT_EQ(vertex.view.size, 24u);
}

// Starts follow from the previous end: 5 rounds to 6 for 16-bit indices, 6 + 6 = 12 already suits
// 32-bit ones, and 12 + 12 = 24 rounds to 32 under alignment 16.
TEST_F(BufferStorageTest, IndexBuffersWriteTheirWordsAndAlignToTheIndexSize)
{
    Handle small;
    ASSERT_TRUE(CreateBufferStorage(small.address, small.view, kUsageGpuOnly, nullptr, 5, 0));
    const struct
    {
        bool index32;
        uint32_t count;
        uint8_t flags;
        uint32_t start;
        uint32_t format;
        uint32_t size;
    } rows[] = {
        {false, 3, 2, 6, kIndexFormat16, 6}, // after 5 bytes: aligned to 2
        {true, 3, 2, 12, kIndexFormat32, 12},
        {true, 1, 0, 32, kIndexFormat32, 4}, // kind 0: alignment 16
    };
    // Sized up front, since growing the vector would move handles that views and allocations point
    // to.
    std::vector<Handle> handles(3);
    for (size_t i = 0; i < 3; ++i)
    {
        SCOPED_TRACE(i);
        Handle& handle = handles[i];
        ASSERT_TRUE(CreateIndexBufferStorage(handle.address, handle.view, kUsageGpuOnly, rows[i].index32, rows[i].count,
                                             nullptr, rows[i].flags));
        EXPECT_EQ(handle.view.allocation->start, rows[i].start);
        EXPECT_EQ(handle.address.view[0], rows[i].format);
        EXPECT_EQ(handle.address.view[1], rows[i].size);
        EXPECT_EQ(handle.address.view[2], rows[i].index32 ? 1u : 0u);
        EXPECT_EQ(handle.view.flags, rows[i].flags);
        EXPECT_EQ(handle.view.address, &handle.address);
        EXPECT_EQ(handle.address.gpuAddress[0],
                  handle.view.allocation->block->resource[0]->GetGPUVirtualAddress() + rows[i].start);
    }
    // 0x40000000 indices of 4 bytes make 2^32 bytes, which no longer fits in 32 bits. The call
    // must refuse before it touches the handle's existing storage.
    const BufferAddress before = handles[0].address;
    EXPECT_FALSE(
        CreateIndexBufferStorage(handles[0].address, handles[0].view, kUsageGpuOnly, true, 0x40000000u, nullptr, 2));
    EXPECT_EQ(handles[0].address.view[1], before.view[1]);
    EXPECT_EQ(handles[0].view.allocation->start, 6u);
}

TEST_F(BufferStorageTest, InitialBytesReachBothKindsOfBlock)
{
    std::vector<uint8_t> bytes(300);
    // Neighbouring bytes differ and the first is 1, so neither a zeroed block nor a copy shifted
    // by one byte would match.
    for (size_t i = 0; i < bytes.size(); ++i)
        bytes[i] = uint8_t(i * 7 + 1);
    Handle local, dynamic;
    ASSERT_TRUE(CreateBufferStorage(local.address, local.view, kUsageGpuOnly, bytes.data(), 300, 0));
    ASSERT_TRUE(CreateBufferStorage(dynamic.address, dynamic.view, kUsageDynamic, bytes.data(), 300, 0));
    // Only the GPU-only storage took a staging slice; the dynamic bytes can be read back below
    // without any flush.
    EXPECT_EQ(GetDeferredStagingCount(), 1u);
    EXPECT_EQ(std::memcmp(BlockBytes(dynamic.view.allocation) + dynamic.view.allocation->current, bytes.data(), 300),
              0);

    // Has to run before the read, because until then the copy is only recorded.
    Graphics::FlushUploadLists();
    std::vector<uint8_t> stored(300);
    ASSERT_TRUE(D3D12Test::ReadResourceBytes(local.view.allocation->block->resource[0], local.view.allocation->start,
                                             stored.data(), stored.size()));
    EXPECT_EQ(stored, bytes);
    // The staging slice goes back at the fourth frame end.
    for (int frame = 0; frame < 3; ++frame)
        WorkOffDeferredFrees();
    EXPECT_EQ(GetDeferredStagingCount(), 1u);
    WorkOffDeferredFrees();
    EXPECT_EQ(GetDeferredStagingCount(), 0u);
    // The slice was the only one in its block, so freeing it resets the used mark to 0.
    EXPECT_EQ(BufferAllocator::Get(kUsageStaging).GetSmallBlock(0)->used, 0u);
}

// The old allocation loses its user at once but keeps its space, as the GPU may still read it. The
// new one therefore starts at 112, which is 100 rounded up to 16, and the block counts two live
// allocations until the fourth call.
TEST_F(BufferStorageTest, ReplacedStorageIsFreedAtTheFourthFrameEnd)
{
    Handle handle;
    ASSERT_TRUE(CreateBufferStorage(handle.address, handle.view, kUsageGpuOnly, nullptr, 100, 0));
    BufferAllocation* old = handle.view.allocation;
    const SmallBlock& block = Small(old);
    ASSERT_TRUE(CreateBufferStorage(handle.address, handle.view, kUsageGpuOnly, nullptr, 100, 0));
    EXPECT_NE(handle.view.allocation, old);
    EXPECT_EQ(old->users, nullptr);
    EXPECT_EQ(handle.view.allocation->users, &handle.view);
    EXPECT_EQ(handle.address.gpuAddress[0], old->block->resource[0]->GetGPUVirtualAddress() + 112);
    for (int frame = 0; frame < 3; ++frame)
    {
        WorkOffDeferredFrees();
        EXPECT_EQ(block.live, 2u) << frame;
    }
    WorkOffDeferredFrees();
    EXPECT_EQ(block.live, 1u);
    EXPECT_EQ(GetDeferredFreeCount(), 0u);
}

TEST_F(BufferStorageTest, SharedStorageLivesUntilItsLastUserIsReleased)
{
    GraphicsTest::RendererLogCapture log;
    Handle vertex, texture, other;
    vertex.address.view[0] = 16;
    ASSERT_TRUE(CreateBufferStorage(vertex.address, vertex.view, kUsageGpuOnly, nullptr, 64, kStorageVertex));
    ASSERT_TRUE(ShareBufferStorage(texture.address, texture.view, vertex.address, vertex.view));
    EXPECT_EQ(texture.address.gpuAddress[0], vertex.address.gpuAddress[0]);
    EXPECT_EQ(texture.view.size, 64u);
    BufferAllocation* allocation = vertex.view.allocation;
    const SmallBlock& block = Small(allocation);

    // A view that claims the allocation without being one of its users changes nothing.
    other.view.allocation = allocation;
    // The view is not found in the user list, so the release only logs and the live count stays as
    // it was.
    ReleaseBufferView(other.view);
    EXPECT_EQ(log.CountContaining("Buffer does not appear in alloc list."), 1u);
    EXPECT_EQ(block.live, 1u);

    ReleaseBufferView(vertex.view);
    EXPECT_EQ(block.live, 1u);
    // With the vertex view gone, the texture view heads the list and alone keeps the allocation
    // alive.
    EXPECT_EQ(allocation->users, &texture.view);
    // New storage for the remaining user: the shared allocation has no user left and goes
    // through the deferred list.
    ASSERT_TRUE(CreateBufferStorage(texture.address, texture.view, kUsageGpuOnly, nullptr, 64, 0));
    EXPECT_EQ(GetDeferredFreeCount(), 1u);
    ReleaseBufferView(texture.view);
    ReleaseBufferView(texture.view); // detached already: nothing
    // The source view was detached by its release, so there is no storage to share.
    EXPECT_FALSE(ShareBufferStorage(other.address, other.view, texture.address, texture.view));
}

// The empty handle has no allocation and fails before any lock is tried, hence two lock lines but
// three map lines.
TEST_F(BufferStorageTest, MappingGpuOnlyStorageFailsWithBothLines)
{
    GraphicsTest::RendererLogCapture log;
    Handle handle, empty;
    ASSERT_TRUE(CreateBufferStorage(handle.address, handle.view, kUsageGpuOnly, nullptr, 64, 0));
    EXPECT_EQ(MapBufferView(handle.address, handle.view), nullptr);
    EXPECT_EQ(MapBufferView(handle.address, handle.view), nullptr);
    EXPECT_EQ(MapBufferView(empty.address, empty.view), nullptr);
    EXPECT_EQ(log.CountContaining("Locking non-lockable resource!"), 2u);
    EXPECT_EQ(log.CountContaining("Buffer map operation has failed"), 3u);
}

TEST_F(BufferStorageTest, RefusedStorageLeavesTheHandleAsItWas)
{
    Handle handle;
    ASSERT_TRUE(CreateBufferStorage(handle.address, handle.view, kUsageGpuOnly, nullptr, 64, 0));
    // A copy of the values for comparison only; it is not entered as a user of the allocation.
    const Handle before = handle;
    const uint8_t data[4] = {1, 2, 3, 4};
    struct Row
    {
        const char* name;
        uint32_t usage;
        uint32_t length;
        bool failDevice;
        const void* data;
    };
    // Three slices of 0x60000000 bytes make 0x120000000, which would be cut to 0x20000000 in 32
    // bits. The 5 MiB row needs a big block of its own, which cannot be created. The last row's 4
    // bytes fit in the block that already exists, so what fails there is the staging memory for
    // its data.
    const Row rows[] = {
        {"usage past the table", 5, 64, false, nullptr},
        {"three slices over 32 bits", kUsageDynamic, 0x60000000u, false, nullptr},
        {"no block", kUsageGpuOnly, 5u << 20, true, nullptr},
        {"no staging for the bytes", kUsageGpuOnly, 4, true, data},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(row.name);
        // Set for each row, so a failure switched on for one does not carry over to the next.
        D3D12Test::SetFailure(D3D12Test::Failure::CreateResource, row.failDevice);
        EXPECT_FALSE(CreateBufferStorage(handle.address, handle.view, row.usage, row.data, row.length, 0));
        EXPECT_EQ(handle.view.allocation, before.view.allocation);
        EXPECT_EQ(handle.address.gpuAddress[0], before.address.gpuAddress[0]);
        EXPECT_EQ(handle.view.allocation->users, &handle.view);
    }
    D3D12Test::SetFailure(D3D12Test::Failure::CreateResource, false);
    // The old storage may be queued for freeing only once its replacement has succeeded, so
    // nothing is waiting here.
    EXPECT_EQ(GetDeferredFreeCount(), 0u);
}

} // namespace
