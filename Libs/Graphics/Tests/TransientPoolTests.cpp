// The transient pool inside a started renderer: blocks fill exactly, grow once when a frame
// needs more and are reused the next frame; pointers resolve to GPU addresses in their block.
#include "GraphicsTestSupport.h"
#include "StartedRendererFixture.h"

#include "Graphics/D3D12/TransientPool.h"
#include "Graphics/NodePageSource.h"

#include <gtest/gtest.h>

#include <atomic>
#include <thread>
#include <vector>

namespace
{
using Graphics::TransientPool;
constexpr uint32_t kPoolBlock = TransientPool::kBlockSize;
constexpr uint32_t kMiB = 1u << 20;

using TransientPoolTest = StartedRendererTest;

TEST_F(TransientPoolTest, AllocationsFillABlockExactlyAndGrowOncePerFrameOfNeed)
{
    GraphicsTest::RendererLogCapture log;
    ASSERT_EQ(TransientPool::GetBlockCount(), 1u);

    // Two 1.5 MiB requests with one block: the second grows the pool; next frame both fit.
    for (int frame = 0; frame < 2; ++frame)
    {
        Graphics::Renderer::IncFrame();
        uint8_t* a = TransientPool::Allocate(3 * kMiB / 2);
        uint8_t* b = TransientPool::Allocate(3 * kMiB / 2);
        ASSERT_NE(a, nullptr);
        ASSERT_NE(b, nullptr);
        EXPECT_NE(TransientPool::ResolveAddress(a, 0), 0u);
        EXPECT_NE(TransientPool::ResolveAddress(b, 0), 0u);
        EXPECT_EQ(TransientPool::GetBlockCount(), 2u);
    }
    EXPECT_EQ(log.CountContaining("Growing transient pool.  Pool size needs tuning"), 1u);

    // Filling a block to the byte stays in it; one byte more moves on to the next block.
    struct Case
    {
        uint32_t second;
        bool sameBlock;
    };
    const Case cases[] = {{256, true}, {257, false}};
    for (const Case& c : cases)
    {
        Graphics::Renderer::IncFrame();
        uint8_t* first = TransientPool::Allocate(kPoolBlock - 256);
        uint8_t* second = TransientPool::Allocate(c.second);
        ASSERT_NE(first, nullptr);
        ASSERT_NE(second, nullptr);
        EXPECT_EQ(second == first + kPoolBlock - 256, c.sameBlock) << c.second;
    }
    EXPECT_EQ(TransientPool::GetBlockCount(), 2u);
    EXPECT_EQ(log.CountContaining("Growing transient pool"), 1u);

    // More than a block is refused with a counted line, the pool unchanged.
    EXPECT_EQ(TransientPool::Allocate(kPoolBlock + 1), nullptr);
    EXPECT_EQ(log.CountContaining("TransientPool::Allocate: 2097153 bytes refused"), 1u);
    EXPECT_EQ(TransientPool::GetBlockCount(), 2u);
}

TEST_F(TransientPoolTest, PointersResolveInsideTheirBlockAndForeignOnesFail)
{
    GraphicsTest::RendererLogCapture log;
    Graphics::Renderer::IncFrame();
    uint8_t* first = TransientPool::Allocate(1024);
    ASSERT_NE(first, nullptr);
    const uint64_t base = TransientPool::ResolveAddress(first, 0);
    ASSERT_NE(base, 0u);
    EXPECT_EQ(TransientPool::ResolveAddress(first + 100, 0), base + 100);
    // The block's current (one past the last byte handed out) still resolves in the block.
    EXPECT_EQ(TransientPool::ResolveAddress(first + 1024, 0), base + 1024);
    EXPECT_EQ(log.CountContaining("ResolveAddress FAILED"), 0u);

    // Each frame slot has its own region: the next frame's first bytes are 2 MiB further on.
    Graphics::Renderer::IncFrame();
    uint8_t* next = TransientPool::Allocate(256);
    ASSERT_NE(next, nullptr);
    EXPECT_EQ(TransientPool::ResolveAddress(next, 0), base + kPoolBlock);

    // Pointers outside every block: 0 and a counted line each.
    int local = 0;
    const void* foreign[] = {&local, first + 1024, nullptr};
    for (const void* pointer : foreign)
        EXPECT_EQ(TransientPool::ResolveAddress(pointer, 0), 0u);
    EXPECT_EQ(log.CountContaining(
                  "TransientPool::ResolveAddress FAILED!  THIS IS A SERIOUS BUG THAT WILL PROBABLY CAUSE TDRs!"),
              3u);

    // Memory-node pages come from the pool while the renderer runs.
    uint8_t* page = Graphics::NodePageSource::TakePage();
    ASSERT_NE(page, nullptr);
    EXPECT_EQ(TransientPool::ResolveAddress(page, 0), TransientPool::ResolveAddress(next, 0) + 256);
}
TEST_F(TransientPoolTest, PointersResolveWhileOtherThreadsGrowThePool)
{
    GraphicsTest::RendererLogCapture log;
    Graphics::Renderer::IncFrame();
    constexpr int kThreads = 4;
    constexpr int kAllocations = 48;
    constexpr uint32_t kSize = 64 * 1024;
    std::atomic<bool> failed{false};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        // Each allocates and at once resolves what it got while the others append blocks.
        threads.emplace_back([&failed] {
            for (int i = 0; i < kAllocations; ++i)
            {
                uint8_t* memory = TransientPool::Allocate(kSize);
                if (!memory || TransientPool::ResolveAddress(memory, 0) == 0 ||
                    TransientPool::ResolveAddress(memory + kSize - 1, 0) !=
                        TransientPool::ResolveAddress(memory, 0) + kSize - 1)
                    failed = true;
            }
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_FALSE(failed);
    EXPECT_GE(TransientPool::GetBlockCount(), uint32_t(kThreads) * kAllocations * kSize / kPoolBlock);
    EXPECT_EQ(log.CountContaining("ResolveAddress FAILED"), 0u);
}
} // namespace
