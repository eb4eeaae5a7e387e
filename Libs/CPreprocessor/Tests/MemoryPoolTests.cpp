/*
 * Checks how MemoryPool places blocks in chunks, reuses chunks and gives them back. A
 * CountingAllocator records the size of each request and the number of frees, and the tests read
 * the pool's chunk offset to see how much a call used. Offsets include the 16-byte chunk header.
 * Reset keeps the chunks for reuse, while Release returns them to the allocator, so a test ends
 * with Release before it compares the frees.
 */
#include "CPreprocessor/Tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace MemoryPoolTests
{
using namespace CPreprocessor;
using CPreprocessorTest::CountingAllocator;

// Valid only while both offsets belong to the same chunk.
uint64_t BlockBytes(const MemoryPool& pool, uint64_t usedBefore)
{
    return pool.m_chunks.m_nOffset - usedBefore;
}

TEST(MemoryPool, CopiesTakeLengthPlusOneRoundedTo16)
{
    struct Case
    {
        const char* text;
        uint64_t block;
    };
    // The terminator decides the last two rows: 15 characters need 16 bytes and fit one unit, 16
    // characters need 17 and take two.
    const Case cases[] = {{"", 16}, {"abc", 16}, {"123456789012345", 16}, {"1234567890123456", 32}};
    CountingAllocator counting;
    MemoryPool pool;
    pool.Init(&counting);
    for (const Case& c : cases)
    {
        // Before the first chunk a block starts right after the header.
        const uint64_t before = pool.m_chunks.m_pUsed ? pool.m_chunks.m_nOffset : 16;
        char* copy = pool.CopyString(c.text);
        ASSERT_NE(copy, nullptr);
        EXPECT_STREQ(copy, c.text);
        EXPECT_EQ(BlockBytes(pool, before), c.block) << '"' << c.text << '"';
        EXPECT_EQ(reinterpret_cast<uintptr_t>(copy) % 16, 0u);
    }
    const char range[] = "abcdef";
    // An empty range still gets a block of its own that holds just the terminator.
    char* empty = pool.CopyRange(range + 2, range + 2);
    EXPECT_EQ(empty[0], 0);
    char* part = pool.CopyRange(range + 1, range + 4);
    EXPECT_STREQ(part, "bcd");
    EXPECT_EQ(counting.sizes, (std::vector<size_t>{4096})) << "the first request took a 4096-byte chunk";
    pool.Release();
    EXPECT_EQ(counting.frees, 1u);
}

TEST(MemoryPool, ReserveResetAndRelease)
{
    CountingAllocator counting;
    MemoryPool pool;
    pool.Init(&counting);
    ASSERT_TRUE(pool.Reserve(4064));
    // 4064 plus 32 is exactly 4096; one byte more takes a chunk of twice the size.
    ASSERT_TRUE(pool.Reserve(4065));
    EXPECT_EQ(counting.sizes, (std::vector<size_t>{4096, 8192}));

    // A block that does not fit abandons the rest of the current chunk.
    pool.Reset();
    pool.Allocate(4080); // reuses the 8192 chunk, the first free one
    const auto* current = pool.m_chunks.m_pUsed;
    // The offset is now 16 + 4080 = 4096, and 4100 rounds up to 4112, which would end at 8208,
    // past the 8192 bytes of this chunk. The free 4096-byte chunk is too small as well, so a third
    // one is allocated.
    pool.Allocate(4100);
    EXPECT_NE(pool.m_chunks.m_pUsed, current);
    pool.Allocate(16);
    EXPECT_EQ(pool.m_chunks.m_nOffset, 16u + 4112u + 16u) << "the small block follows the big one";
    EXPECT_EQ(counting.sizes.size(), 3u);

    pool.Reset();
    // Header and block make 4096 bytes, so each of the three chunks can hold at least one.
    pool.Allocate(4080);
    pool.Allocate(4080);
    pool.Allocate(4080);
    EXPECT_EQ(counting.sizes.size(), 3u) << "after a reset 4080-byte requests reuse free chunks";

    // This size lies 4096 below 2^32, so rounding and header have almost no room left in 32 bits.
    EXPECT_EQ(pool.Allocate(0xFFFFF000u), nullptr);
    EXPECT_FALSE(pool.Reserve(0xFFFFF000u));
    EXPECT_EQ(counting.sizes.size(), 3u) << "refused with nothing allocated";

    pool.Release();
    EXPECT_EQ(counting.frees, 3u) << "every chunk of both lists";
}

TEST(MemoryPool, CopyTextEmptiesTheOutput)
{
    CountingAllocator counting;
    MemoryPool pool;
    pool.Init(&counting);
    TextOutput output;
    output.Init(&counting);
    const std::string text(5000, 'q');
    ASSERT_TRUE(output.Append(text.c_str()));
    const char* copy = pool.CopyText(output);
    ASSERT_NE(copy, nullptr);
    EXPECT_EQ(copy, text);
    EXPECT_EQ(output.m_nLength, 0u);
    EXPECT_EQ(output.m_pFirst, nullptr);
    // 5000 characters and the terminator round up to 5008.
    EXPECT_EQ(pool.m_chunks.m_nOffset, 16u + 5008u);
    output.Release();
    pool.Release();
    EXPECT_EQ(counting.frees, counting.sizes.size());
}

} // namespace MemoryPoolTests
