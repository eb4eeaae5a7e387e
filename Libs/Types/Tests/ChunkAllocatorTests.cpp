#include "Types/ChunkAllocator.h"

#include "Platform/Allocator.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace ChunkAllocatorTests
{

// Records every chunk size asked for; frees go to the heap and are counted.
class CountingAllocator final : public Platform::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        sizes.push_back(size);
        alignments.push_back(alignment);
        return Platform::GetDefaultAllocator()->Allocate(size, alignment);
    }
    void Free(void* pointer) override
    {
        ++frees;
        Platform::GetDefaultAllocator()->Free(pointer);
    }
    std::vector<size_t> sizes;
    std::vector<size_t> alignments;
    size_t frees = 0;
};

uintptr_t Offset(const Types::ChunkAllocator& arena, void* block)
{
    return reinterpret_cast<uintptr_t>(block) - reinterpret_cast<uintptr_t>(arena.m_pUsed);
}

TEST(ChunkAllocator, ChunkSizeRule)
{
    struct Case
    {
        uint64_t request;
        uint64_t chunk;
    };
    const Case cases[] = {{0, 4096},    {16, 4096},   {100, 4096},  {4064, 4096},
                          {4065, 8192}, {5000, 8192}, {8160, 8192}, {8161, 12288}};
    for (const Case& c : cases)
    {
        CountingAllocator counting;
        Types::ChunkAllocator arena(&counting);
        ASSERT_TRUE(arena.Reserve(c.request)) << c.request;
        ASSERT_EQ(counting.sizes.size(), 1u);
        EXPECT_EQ(counting.sizes[0], c.chunk) << c.request;
        EXPECT_EQ(counting.alignments[0], 16u);
        EXPECT_EQ(arena.m_nCapacity, c.chunk);
        EXPECT_EQ(arena.m_nOffset, 16u);
        EXPECT_EQ(arena.m_pUsed->m_nSize, c.chunk);
    }
}

TEST(ChunkAllocator, BlocksBumpInSixteenByteStepsAndAbandonTheTail)
{
    CountingAllocator counting;
    Types::ChunkAllocator arena(&counting);
    void* first = arena.Allocate(100);
    EXPECT_EQ(Offset(arena, first), 16u);
    void* second = arena.Allocate(100);
    EXPECT_EQ(Offset(arena, second), 128u);
    Types::ChunkAllocator::Chunk* firstChunk = arena.m_pUsed;

    // 4000 bytes no longer fit behind 240 used ones: a new chunk, and the old one's tail
    // stays unused even for a later small block.
    void* big = arena.Allocate(4000);
    EXPECT_NE(arena.m_pUsed, firstChunk);
    EXPECT_EQ(arena.m_pUsed->m_pNext, firstChunk);
    EXPECT_EQ(Offset(arena, big), 16u);
    void* small = arena.Allocate(16);
    EXPECT_EQ(Offset(arena, small), 16u + 4000u);
    EXPECT_EQ(counting.sizes, (std::vector<size_t>{4096, 4096}));
    EXPECT_EQ(reinterpret_cast<uintptr_t>(small) % 16, 0u);
}

TEST(ChunkAllocator, ResetReusesFirstFreeChunkThatIsLargeEnough)
{
    CountingAllocator counting;
    Types::ChunkAllocator arena(&counting);
    arena.Allocate(5000); // chunk A, 8192 bytes
    arena.Allocate(4000); // does not fit behind it: chunk B, 4096 bytes, now current
    ASSERT_EQ(counting.sizes, (std::vector<size_t>{8192, 4096}));
    Types::ChunkAllocator::Chunk* b = arena.m_pUsed;
    Types::ChunkAllocator::Chunk* a = b->m_pNext;
    arena.Reset();
    EXPECT_EQ(arena.m_pUsed, nullptr);
    EXPECT_EQ(arena.m_nCapacity, 0u);
    EXPECT_EQ(arena.m_pFree, b) << "the used list, current chunk first, heads the free list";

    arena.Allocate(4080); // 4080 + 16 fits B exactly
    EXPECT_EQ(arena.m_pUsed, b);
    arena.Allocate(5000); // B is full; A is the next free chunk large enough
    EXPECT_EQ(arena.m_pUsed, a);
    EXPECT_EQ(a->m_pNext, b);
    EXPECT_EQ(arena.m_pFree, nullptr);
    EXPECT_EQ(counting.sizes.size(), 2u) << "nothing allocated after the reset";
}

// Counts a list's chunks; stops past a bound, so a cycle fails the count instead of hanging.
size_t Count(const Types::ChunkAllocator::Chunk* chunk)
{
    size_t n = 0;
    for (; chunk && n <= 100; chunk = chunk->m_pNext)
        ++n;
    return n;
}

TEST(ChunkAllocator, ResetsKeepEveryChunkOnOneListAcrossFrames)
{
    CountingAllocator counting;
    Types::ChunkAllocator arena(&counting);
    // Frames whose requests take the free list's head, a chunk deeper in it or a new chunk,
    // so the oldest used chunk a reset links behind comes from each of the three.
    const uint64_t frames[][4] = {
        {100, 4000, 5000, 100}, {5000, 100, 100, 9000}, {9000, 4000, 4000, 4000}, {100, 100, 100, 100}};
    size_t afterSecondRound = 0;
    for (int round = 0; round < 4; ++round)
    {
        for (const auto& frame : frames)
        {
            for (uint64_t n : frame)
                ASSERT_NE(arena.Allocate(n), nullptr) << n;
            EXPECT_EQ(Count(arena.m_pUsed) + Count(arena.m_pFree), counting.sizes.size()) << round;
            arena.Reset();
            EXPECT_EQ(arena.m_pUsed, nullptr);
            EXPECT_EQ(Count(arena.m_pFree), counting.sizes.size()) << round;
        }
        if (round == 1)
            afterSecondRound = counting.sizes.size();
    }
    EXPECT_EQ(counting.sizes.size(), afterSecondRound) << "the same frames again only reuse chunks";

    arena.Release();
    EXPECT_EQ(counting.frees, counting.sizes.size());
    arena.Allocate(1);
    arena.Reset();
    EXPECT_EQ(Count(arena.m_pFree), 1u) << "a reset after a release links only the new chunk";
}

TEST(ChunkAllocator, FreeChunkTooSmallForTheRoundedRequestIsPassedOver)
{
    CountingAllocator counting;
    Types::ChunkAllocator arena(&counting);
    arena.Allocate(16);
    arena.Reset();
    arena.Allocate(4000);
    EXPECT_EQ(counting.sizes.size(), 1u) << "4000 + 16 <= 4096: reused";
    arena.Reset();
    arena.Allocate(4090); // taken as 4096, and 4096 + 16 > 4096
    EXPECT_EQ(counting.sizes, (std::vector<size_t>{4096, 8192}));
    EXPECT_EQ(arena.m_pFree->m_nSize, 4096u) << "the small chunk stays free";
}

TEST(ChunkAllocator, ReleaseFreesBothLists)
{
    CountingAllocator counting;
    {
        Types::ChunkAllocator arena(&counting);
        arena.Allocate(5000);
        arena.Reset();
        arena.Allocate(10000);
        arena.Allocate(10000);
        ASSERT_EQ(counting.sizes.size(), 3u);
        arena.Release();
        EXPECT_EQ(counting.frees, 3u);
        EXPECT_EQ(arena.m_pUsed, nullptr);
        EXPECT_EQ(arena.m_pFree, nullptr);
        EXPECT_EQ(arena.m_nCapacity, 0u);
        arena.Allocate(1);
    }
    EXPECT_EQ(counting.frees, 4u) << "the destructor releases what is left";
}

TEST(ChunkAllocator, RequestsWhoseChunkWouldNotFitIn32BitsAreRefused)
{
    CountingAllocator counting;
    Types::ChunkAllocator arena(&counting);
    void* block = arena.Allocate(16);
    ASSERT_NE(block, nullptr);
    const uint64_t offset = arena.m_nOffset;
    for (uint64_t n :
         {uint64_t(0xFFFFF000u), Types::ChunkAllocator::kLargestRequest + 1, uint64_t(0xFFFFFFFFu), uint64_t(1) << 40})
    {
        EXPECT_FALSE(arena.Reserve(n)) << n;
        EXPECT_EQ(arena.Allocate(n), nullptr) << n;
    }
    EXPECT_EQ(counting.sizes.size(), 1u) << "nothing allocated for refused requests";
    EXPECT_EQ(arena.m_nOffset, offset);
    EXPECT_EQ(arena.Allocate(16), static_cast<char*>(block) + 16) << "the arena goes on as before";
}

TEST(ChunkAllocator, NoAllocatorMeansThePlatformHeap)
{
    Types::ChunkAllocator arena;
    char* block = static_cast<char*>(arena.Allocate(64));
    ASSERT_NE(block, nullptr);
    block[63] = 1;
    EXPECT_EQ(arena.m_nCapacity, 4096u);
}

} // namespace ChunkAllocatorTests
