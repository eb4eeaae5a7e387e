// The CISL arena over the project's chunk chain, and the chunked lists built on it.
#include "ShaderCompiler/Cisl/Arena.h"
#include "ShaderCompiler/Cisl/Lists.h"

#include <gtest/gtest.h>

namespace CislArenaTests
{

struct ChunkCase
{
    uint64_t request;
    uint64_t chunkSize;
};

class ArenaChunkSize : public ::testing::TestWithParam<ChunkCase>
{
};

TEST_P(ArenaChunkSize, FreshArenaTakesTheSmallestChunkThatHoldsRequestAndHeader)
{
    CISL::Arena arena;
    arena.Allocate(GetParam().request);
    EXPECT_EQ(arena.CurrentChunkSize(), GetParam().chunkSize);
    arena.Destroy();
}

INSTANTIATE_TEST_SUITE_P(Cisl, ArenaChunkSize, ::testing::Values(ChunkCase{5000, 8192}, ChunkCase{4064, 4096}));

TEST(CislArena, ResetChunkIsReusedForRequestsThatFitAfterItsHeader)
{
    CISL::Arena arena;
    void* first = arena.Allocate(100);
    arena.Reset();
    EXPECT_EQ(arena.CurrentChunkSize(), 0u);
    void* again = arena.Allocate(4080);
    EXPECT_EQ(again, first) << "the kept 4096-byte chunk holds 4080 bytes after its header";
    arena.Reset();
    arena.Allocate(4081);
    EXPECT_EQ(arena.CurrentChunkSize(), 8192u) << "4081 bytes do not fit the kept chunk";
}

TEST(CislArena, BlocksStayAlignedAfterOddRequests)
{
    CISL::Arena arena;
    for (uint64_t size : {3u, 1u, 17u, 4000u, 3u})
    {
        auto address = reinterpret_cast<uintptr_t>(arena.Allocate(size));
        EXPECT_EQ(address % 16, 0u) << "after a request of " << size;
    }
    const char* copy = arena.CopyString("name");
    EXPECT_STREQ(copy, "name");
    EXPECT_EQ(arena.CopyString(nullptr), nullptr);
}

TEST(CislPointerList, FifthPushOpensSecondChunkAndRefillReusesChunks)
{
    CISL::Arena arena;
    CISL::PointerList list;
    int items[6] = {};
    for (int i = 0; i < 4; ++i)
        list.Push(&items[i], arena);
    CISL::PointerList::Chunk* first = list.FirstChunk();
    EXPECT_EQ(first->m_pNext, nullptr);
    void** fifth = list.Push(&items[4], arena);
    ASSERT_NE(first->m_pNext, nullptr);
    EXPECT_EQ(first->m_pNext->m_pPrev, first);
    EXPECT_EQ(*fifth, &items[4]);
    EXPECT_EQ(list.Count(), 5u);

    int order = 0;
    for (void* entry : list)
        EXPECT_EQ(entry, &items[order++]);
    EXPECT_EQ(order, 5);

    list.RemoveIf([&](void* entry) { return entry == &items[1]; });
    EXPECT_EQ(list.Count(), 4u);
    EXPECT_EQ(first->m_aEntries[1], &items[2]) << "later entries of the chunk move down";

    CISL::PointerList::Chunk* second = first->m_pNext;
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    list.Push(&items[5], arena);
    CISL::PointerList::Chunk* reused = list.FirstChunk();
    EXPECT_TRUE(reused == first || reused == second) << "an emptied list takes its kept chunks first";
}

} // namespace CislArenaTests
