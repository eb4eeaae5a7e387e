#include "Platform/TempHeap.h"

#include <gtest/gtest.h>

#include <atomic>
#include <cstdint>
#include <cstring>
#include <dlfcn.h>
#include <iterator>
#include <memory>
#include <random>
#include <thread>
#include <vector>

namespace
{

// Each test works on its own heap object; the process-wide one is left alone except where
// a test is about it.
class TempHeapTest : public testing::Test
{
protected:
    void TearDown() override { EXPECT_TRUE(heap.Shutdown()); }

    uint8_t* Base() const { return heap.m_buffer.load(); }
    uint32_t Offset() const { return heap.m_offset.load(); }

    Platform::TempHeap heap;
};

TEST_F(TempHeapTest, UninitialisedHeapHandsOutNothingAndInitDoesNotHang)
{
    EXPECT_EQ(heap.Allocate(0), nullptr);
    EXPECT_EQ(heap.Allocate(16), nullptr);
    EXPECT_EQ(heap.GetLiveCount(), 0u); // failed calls are not counted as live
    EXPECT_FALSE(heap.Contains(nullptr));

    ASSERT_EQ(heap.Init(4096, nullptr), 4096u);
    EXPECT_EQ(heap.m_flags.load(), Platform::TempHeap::kOwnsBuffer);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(Base()) % 4096, 0u);
}

TEST_F(TempHeapTest, SizesRoundUpTo16AndFollowEachOther)
{
    ASSERT_EQ(heap.Init(4096, nullptr), 4096u);
    struct Case
    {
        uint32_t size;
        uint32_t offsetAfter;
    };
    const Case cases[] = {{1, 16}, {16, 32}, {17, 64}, {0, 64}, {31, 96}, {100, 208}};
    std::vector<void*> blocks;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.size);
        const uint32_t before = Offset();
        void* block = heap.Allocate(c.size);
        ASSERT_NE(block, nullptr);
        // Allocate(0) gives the block's base and moves nothing.
        EXPECT_EQ(block, c.size == 0 ? Base() : Base() + before);
        EXPECT_EQ(Offset(), c.offsetAfter);
        if (c.size)
            std::memset(block, 0x11, c.offsetAfter - before);
        blocks.push_back(block);
    }
    EXPECT_EQ(heap.GetLiveCount(), std::size(cases));
    for (void* block : blocks)
        heap.Free(block);
    EXPECT_EQ(heap.GetLiveCount(), 0u);
    EXPECT_EQ(Offset(), 0u);
}

TEST_F(TempHeapTest, FullHeapReturnsNullAndLeavesStateAlone)
{
    ASSERT_EQ(heap.Init(4096, nullptr), 4096u);
    void* first = heap.Allocate(4000);
    ASSERT_EQ(first, Base());
    EXPECT_EQ(heap.Allocate(100), nullptr);
    EXPECT_EQ(Offset(), 4000u);
    EXPECT_EQ(heap.GetLiveCount(), 1u);

    // What is left still serves a request that fits.
    void* tail = heap.Allocate(96);
    EXPECT_EQ(tail, Base() + 4000);
    heap.Free(tail);
    heap.Free(first);
}

TEST_F(TempHeapTest, OversizeRequestsAreRefusedNotWrapped)
{
    ASSERT_EQ(heap.Init(4096, nullptr), 4096u);
    void* held = heap.Allocate(16);
    // 0xFFFFFFF1 and up wrap to 0 in 32-bit rounding and would return the base.
    for (uint32_t size : {4097u, 0x80000000u, 0xFFFFFFF0u, 0xFFFFFFF1u, 0xFFFFFFFFu})
    {
        SCOPED_TRACE(size);
        EXPECT_EQ(heap.Allocate(size), nullptr);
        EXPECT_EQ(Offset(), 16u);
        EXPECT_EQ(heap.GetLiveCount(), 1u);
    }
    heap.Free(held);
}

TEST_F(TempHeapTest, OnlyTheLastFreeRewinds)
{
    ASSERT_EQ(heap.Init(4096, nullptr), 4096u);
    void* a = heap.Allocate(32);
    void* b = heap.Allocate(32);
    heap.Free(a);
    EXPECT_EQ(Offset(), 64u);
    EXPECT_EQ(heap.GetLiveCount(), 1u);
    heap.Free(b);
    EXPECT_EQ(Offset(), 0u);
    EXPECT_EQ(heap.Allocate(16), Base());
    heap.Free(Base());
}

TEST_F(TempHeapTest, FailedAllocationThatWasLastCountedRewinds)
{
    ASSERT_EQ(heap.Init(4096, nullptr), 4096u);
    // Left behind when a holder frees while another thread's oversize request is still
    // registered: nothing live, heap full. The failing request must rewind it.
    heap.m_offset.store(4080);
    EXPECT_EQ(heap.Allocate(64), nullptr);
    EXPECT_EQ(Offset(), 0u);
    void* block = heap.Allocate(64);
    EXPECT_EQ(block, Base());
    heap.Free(block);
}

TEST_F(TempHeapTest, StrayAndRepeatedFreesAreIgnored)
{
    ASSERT_EQ(heap.Init(4096, nullptr), 4096u);
    int outside = 0;
    void* a = heap.Allocate(16);
    void* b = heap.Allocate(16);
    heap.Free(nullptr);
    heap.Free(&outside);
    EXPECT_EQ(heap.GetLiveCount(), 2u);
    heap.Free(a);
    heap.Free(b);
    heap.Free(b); // nothing live: must not drive the count negative and block allocation
    EXPECT_EQ(heap.GetLiveCount(), 0u);
    void* c = heap.Allocate(16);
    EXPECT_EQ(c, Base());
    heap.Free(c);
}

TEST_F(TempHeapTest, ContainsCoversExactlyTheBlock)
{
    ASSERT_EQ(heap.Init(4096, nullptr), 4096u);
    const uint8_t* base = Base();
    struct Case
    {
        const void* pointer;
        bool inside;
    };
    const Case cases[] = {{base - 1, false}, {base, true}, {base + 4095, true}, {base + 4096, false}, {nullptr, false}};
    for (const Case& c : cases)
        EXPECT_EQ(heap.Contains(c.pointer), c.inside) << c.pointer;
}

TEST_F(TempHeapTest, CallerBufferIsAdoptedNotOwned)
{
    // Misaligned on purpose: the heap trims to 16-byte boundaries.
    auto storage = std::make_unique<uint8_t[]>(1024 + 32);
    uint8_t* aligned = storage.get() + (16 - reinterpret_cast<uintptr_t>(storage.get()) % 16) % 16;
    EXPECT_EQ(heap.Init(1000, aligned + 3), 976u);
    EXPECT_EQ(Base(), aligned + 16);
    EXPECT_EQ(heap.m_flags.load(), 0u);
    void* block = heap.Allocate(1);
    EXPECT_EQ(reinterpret_cast<uintptr_t>(block) % 16, 0u);
    heap.Free(block);
    // Shutdown in TearDown must not free the caller's memory (ASan would report it).
}

TEST_F(TempHeapTest, SecondInitFreesTheOwnedBlockAndResets)
{
    ASSERT_EQ(heap.Init(4096, nullptr), 4096u);
    void* block = heap.Allocate(100);
    heap.Free(heap.Allocate(16)); // not the last: no rewind
    heap.Free(block);
    ASSERT_EQ(heap.Init(8192, nullptr), 8192u); // the first block would leak (LSan)
    EXPECT_EQ(Offset(), 0u);
    EXPECT_EQ(heap.m_size.load(), 8192u);
    EXPECT_TRUE(heap.Contains(Base() + 8000));
}

TEST_F(TempHeapTest, ShutdownKeepsABlockThatIsStillInUse)
{
    ASSERT_EQ(heap.Init(4096, nullptr), 4096u);
    auto* block = static_cast<uint8_t*>(heap.Allocate(64));
    EXPECT_FALSE(heap.Shutdown());
    std::memset(block, 1, 64); // still valid
    heap.Free(block);
    EXPECT_TRUE(heap.Shutdown());
    EXPECT_EQ(Base(), nullptr);
    EXPECT_EQ(heap.m_size.load(), 0u);
    EXPECT_EQ(heap.Allocate(16), nullptr);
}

TEST_F(TempHeapTest, HugeInitIsLimitedByThe32BitOffset)
{
    // Adopting a (pretend) 8 GiB block: allocations stop at the 32-bit offset limit instead
    // of wrapping it. Nothing is written, so no real memory is needed.
    static uint8_t anchor[16] __attribute__((aligned(16)));
    ASSERT_EQ(heap.Init(8ull << 30, anchor), 8ull << 30);
    heap.m_offset.store(0xFFFFFF00u);
    EXPECT_EQ(heap.Allocate(0x200), nullptr);
    EXPECT_EQ(heap.m_offset.load(), 0u); // rewound by the failed request
    heap.m_offset.store(0xFFFFFF00u);
    void* held = heap.Allocate(16);
    EXPECT_EQ(heap.Allocate(0xF0), nullptr);
    EXPECT_EQ(heap.m_offset.load(), 0xFFFFFF10u);
    heap.Free(held);
}

// Threads allocate, fill with their own pattern, hold a few blocks and check them before
// freeing. Any overlap between live blocks shows up as a foreign byte.
TEST_F(TempHeapTest, ConcurrentAllocationsNeverOverlap)
{
    ASSERT_EQ(heap.Init(64 * 1024, nullptr), 64u * 1024);
    constexpr int kThreads = 8;
    constexpr int kRounds = 4000;
    std::atomic<int> overlaps{0};
    std::atomic<int> served{0};
    std::vector<std::thread> threads;
    for (int t = 0; t < kThreads; ++t)
    {
        threads.emplace_back([&, t] {
            std::mt19937 random(1234u + t);
            const uint8_t pattern = static_cast<uint8_t>(0x10 + t);
            struct Held
            {
                uint8_t* block;
                uint32_t size;
            };
            Held held[4];
            int servedHere = 0; // summed once at the end: a shared counter would synchronise the threads
            for (int round = 0; round < kRounds; ++round)
            {
                const int count = 1 + static_cast<int>(random() % 4);
                int got = 0;
                for (int i = 0; i < count; ++i)
                {
                    const uint32_t size = 1 + random() % 256;
                    auto* block = static_cast<uint8_t*>(heap.Allocate(size));
                    if (!block)
                        continue;
                    if (reinterpret_cast<uintptr_t>(block) % 16 != 0 || !heap.Contains(block + size - 1))
                        overlaps.fetch_add(1);
                    std::memset(block, pattern, size);
                    held[got++] = {block, size};
                }
                std::this_thread::yield();
                for (int i = 0; i < got; ++i)
                {
                    for (uint32_t j = 0; j < held[i].size; ++j)
                    {
                        if (held[i].block[j] != pattern)
                        {
                            overlaps.fetch_add(1);
                            break;
                        }
                    }
                    heap.Free(held[i].block);
                }
                servedHere += got;
            }
            served.fetch_add(servedHere);
        });
    }
    for (std::thread& thread : threads)
        thread.join();
    EXPECT_EQ(overlaps.load(), 0);
    EXPECT_GT(served.load(), kThreads * kRounds / 4);
    EXPECT_EQ(heap.GetLiveCount(), 0u);
    EXPECT_EQ(Offset(), 0u);
}

// One thread's block, rewound and handed to another thread: the hand-over must be ordered
// by the heap itself. The flag between the threads is relaxed on purpose so that only the
// heap's own atomics can order the writes (ThreadSanitizer reports it otherwise).
TEST_F(TempHeapTest, RewoundMemoryChangesThreadsSafely)
{
    // A memset call of a size the compiler cannot see: GCC's ThreadSanitizer does not see
    // an inlined fixed-size memset or volatile stores.
    static volatile size_t s_size = 64;
    auto Touch = [](uint8_t* block, uint8_t value) { std::memset(block, value, s_size); };
    ASSERT_EQ(heap.Init(4096, nullptr), 4096u);
    std::atomic<int> released{0};
    uint8_t* first = nullptr;
    uint8_t* second = nullptr;
    std::thread writer([&] {
        auto* block = static_cast<uint8_t*>(heap.Allocate(64));
        Touch(block, 1);
        first = block;
        heap.Free(block);
        released.store(1, std::memory_order_relaxed);
    });
    std::thread reader([&] {
        while (released.load(std::memory_order_relaxed) == 0)
            std::this_thread::yield();
        auto* block = static_cast<uint8_t*>(heap.Allocate(64));
        Touch(block, 2);
        second = block;
        heap.Free(block);
    });
    writer.join();
    reader.join();
    EXPECT_EQ(first, Base());
    EXPECT_EQ(second, Base()); // rewound in between
}

// The fallback allocators work on the process-wide heap.
class GlobalTempHeapTest : public testing::Test
{
protected:
    void SetUp() override { ASSERT_EQ(Platform::GetTempHeap().Init(1024, nullptr), 1024u); }
    void TearDown() override { EXPECT_TRUE(Platform::GetTempHeap().Shutdown()); }
};

TEST_F(GlobalTempHeapTest, ExportReturnsTheProcessWideHeap)
{
    // Looked up by name as a loaded module resolves it (the test executable exports its
    // symbols like the program).
    using Getter = Platform::TempHeap* (*)();
    auto getter = reinterpret_cast<Getter>(dlsym(RTLD_DEFAULT, "EXP_GetTempHeap"));
    ASSERT_NE(getter, nullptr);
    EXPECT_EQ(getter(), &Platform::g_TempHeap);
    EXPECT_EQ(EXP_GetTempHeap(), &Platform::GetTempHeap());
}

TEST_F(GlobalTempHeapTest, AllocatorFallsBackToTheHeapAndFreesEachBlockWhereItCameFrom)
{
    Platform::TempHeap& heap = Platform::GetTempHeap();
    Platform::TempHeapAllocator allocator;
    Platform::Allocator& base = allocator;

    void* fromTemp = base.Allocate(512, 16);
    EXPECT_TRUE(heap.Contains(fromTemp));
    void* full = base.Allocate(1000, 16); // does not fit any more
    EXPECT_FALSE(heap.Contains(full));
    void* aligned = base.Allocate(32, 256); // the temp heap cannot promise 256
    EXPECT_FALSE(heap.Contains(aligned));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(aligned) % 256, 0u);
    using Static = Platform::StaticTempHeapFallbackAllocator<45, 0>;
    void* fromStatic = Static::Allocate(64);
    EXPECT_TRUE(heap.Contains(fromStatic));
    ASSERT_NE(full, nullptr);
    std::memset(full, 0, 1000);

    // ASan reports a temp block passed to free() or a heap block kept alive.
    base.Free(full);
    base.Free(aligned);
    Static::Free(fromStatic);
    base.Free(fromTemp);
    base.Free(nullptr);
    EXPECT_EQ(heap.GetLiveCount(), 0u);
    EXPECT_EQ(heap.m_offset.load(), 0u);
}

TEST(TempHeapFallback, UninitialisedHeapUsesTheOrdinaryHeap)
{
    Platform::TempHeapAllocator allocator;
    void* block = allocator.Allocate(100, 16);
    ASSERT_NE(block, nullptr);
    EXPECT_FALSE(Platform::GetTempHeap().Contains(block));
    allocator.Free(block);
    EXPECT_EQ(Platform::GetTempHeap().GetLiveCount(), 0u);
}

} // namespace
