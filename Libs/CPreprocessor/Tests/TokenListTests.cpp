/*
 * Checks the token list, which stores tokens in linked nodes of 256 taken from a pool, and the
 * interning of token texts. Counting allocators show when nodes are reused instead of allocated,
 * and pointer comparisons show whether nodes or texts are shared or copied. Lists own no memory of
 * their own: releasing the pool frees the nodes, so a list must not be used after that.
 */
#include "CPreprocessor/Tests/TestSupport.h"

#include <gtest/gtest.h>

#include <algorithm>

namespace TokenListTests
{
using namespace CPreprocessor;
using CPreprocessorTest::CountingAllocator;
using CPreprocessorTest::Texts;

// Tokens only point at their text, so the digits need storage that outlives every list.
const char kDigits[] = "0123456789";

Token NumberToken(uint32_t i)
{
    return Token{TokenKind::Number, kDigits + i % 10, kDigits + i % 10 + 1, "f", i, NF_DECIMAL};
}

uint32_t NodeCount(const TokenList& list)
{
    uint32_t nodes = 0;
    for (TokenNode* node = list.m_pFirst; node; node = node->m_pNext)
        ++nodes;
    return nodes;
}

TEST(TokenList, PushesFillNodesOf256AndClearRecyclesThem)
{
    CountingAllocator counting;
    TokenPool pool;
    pool.Init(&counting);
    TokenList list;
    list.Init(&pool);
    // One token more than a node holds: 256 go to the first node and the last one opens a second.
    for (uint32_t i = 0; i < 257; ++i)
        ASSERT_TRUE(list.Push(NumberToken(i)));
    EXPECT_EQ(NodeCount(list), 2u);
    EXPECT_EQ(list.m_nCount, 257u);
    EXPECT_EQ(list.m_nLastCount, 1u);
    EXPECT_EQ(list.m_pLast->m_pPrevious, list.m_pFirst);
    EXPECT_EQ(list.m_pFirst->m_nCount, 256u);
    uint32_t line = 0;
    for (TokenIterator it = list.Begin(); it != list.End(); ++it)
        EXPECT_EQ(it->m_nLine, line++);
    EXPECT_EQ(line, 257u);

    // Taken before the first Clear, so that any node allocated in the rounds below would show as a
    // difference.
    const size_t allocations = counting.Allocations();
    list.Clear();
    EXPECT_EQ(list.m_nCount, 0u);
    EXPECT_EQ(list.m_pFirst, nullptr);
    for (int round = 0; round < 3; ++round)
    {
        for (uint32_t i = 0; i < 257; ++i)
            ASSERT_TRUE(list.Push(NumberToken(i)));
        list.Clear();
    }
    EXPECT_EQ(counting.Allocations(), allocations) << "cleared nodes are taken again";

    pool.Release();
    EXPECT_EQ(counting.frees, allocations);
}

TEST(TokenList, MoveIntoTakesNodesOverOnePoolAndCopiesAcrossPools)
{
    CountingAllocator counting;
    TokenPool pool;
    TokenPool other;
    pool.Init(&counting);
    other.Init(&counting);
    TokenList source, sameTarget, otherTarget;
    source.Init(&pool);
    sameTarget.Init(&pool);
    otherTarget.Init(&other);
    for (uint32_t i = 0; i < 300; ++i)
        source.Push(NumberToken(i));
    sameTarget.Push(NumberToken(9)); // cleared by the move

    TokenNode* first = source.m_pFirst;
    const size_t allocations = counting.Allocations();
    // Both lists use one pool, so the nodes change hands by pointer and nothing is allocated.
    source.MoveInto(sameTarget);
    EXPECT_EQ(sameTarget.m_pFirst, first);
    EXPECT_EQ(sameTarget.m_nCount, 300u);
    EXPECT_EQ(source.m_nCount, 0u);
    EXPECT_EQ(source.m_pFirst, nullptr);
    EXPECT_EQ(counting.Allocations(), allocations);

    // A move clears its target first, so without a special case a list moved into itself would
    // lose its tokens.
    sameTarget.MoveInto(sameTarget);
    EXPECT_EQ(sameTarget.m_nCount, 300u) << "moving into itself changes nothing";

    // A node must go back to the pool it came from, so between pools the tokens are copied and the
    // source's nodes are freed into their own pool.
    sameTarget.MoveInto(otherTarget);
    EXPECT_EQ(otherTarget.m_nCount, 300u);
    EXPECT_NE(otherTarget.m_pFirst, first) << "the other pool's nodes hold a copy";
    EXPECT_EQ(otherTarget.m_pLast->m_tokens[43].m_nLine, 299u);
    EXPECT_EQ(sameTarget.m_nCount, 0u);
    EXPECT_EQ(pool.m_pFreeNodes, first) << "the copied-out nodes went back to their pool";

    pool.Release();
    other.Release();
}

TEST(TokenList, RangesAppendAndSubRangesEndInsideNodes)
{
    CPreprocessorTest::PooledList whole;
    for (uint32_t i = 0; i < 600; ++i)
        whole.list.Push(NumberToken(i));
    TokenIterator from = whole.list.Begin();
    for (int i = 0; i < 250; ++i)
        ++from;
    // The range runs from token 250 up to, but not including, 550. It takes 6 tokens of the first
    // node, all 256 of the second and 38 of the third, 300 in all.
    TokenIterator to = from;
    for (int i = 0; i < 300; ++i)
        ++to;
    TokenList part;
    // The part draws on the same pool as the whole list, so the one release in PooledList frees
    // both.
    part.Init(&whole.pool);
    ASSERT_TRUE(part.AppendRange({from, to}));
    EXPECT_EQ(part.m_nCount, 300u);
    EXPECT_EQ(part.Begin()->m_nLine, 250u);
    EXPECT_EQ(part.m_pLast->m_tokens[part.m_nLastCount - 1].m_nLine, 549u);
    EXPECT_TRUE((TokenRange{to, to}).IsEmpty());
    // Even a list that was never given a pool yields a valid empty range.
    EXPECT_TRUE(TokenList{}.GetRange().IsEmpty());
}

TEST(TokenList, InternTextsKeepsOneCopyPerDistinctText)
{
    CountingAllocator counting;
    MemoryPool strings;
    strings.Init(&counting);
    CPreprocessorTest::PooledList tokens;
    std::string source = "alpha beta alpha 12 beta alpha \"s\" 12";
    ASSERT_TRUE(tokens.list.AppendFromText(source.c_str(), "f", 1));
    ASSERT_TRUE(tokens.list.InternTexts(&counting, strings));
    // The length stays the same, so the characters are overwritten where they stand, and a token
    // still pointing there would read '#'.
    source.assign(source.size(), '#'); // the list no longer depends on its source

    std::vector<const char*> begins;
    for (TokenIterator it = tokens.list.Begin(); it != tokens.list.End(); ++it)
    {
        EXPECT_EQ(*it->m_pEnd, 0) << "interned texts are terminated";
        begins.push_back(it->m_pBegin);
    }
    EXPECT_EQ(Texts(tokens.list),
              (std::vector<std::string>{"alpha", "beta", "alpha", "12", "beta", "alpha", "\"s\"", "12"}));
    // Equal texts must share one address, not merely compare equal; "alpha" stands at 0, 2 and 5.
    EXPECT_EQ(begins[0], begins[2]);
    EXPECT_EQ(begins[0], begins[5]);
    EXPECT_EQ(begins[1], begins[4]);
    EXPECT_EQ(begins[3], begins[7]);
    EXPECT_NE(begins[0], begins[1]);
    // Checked before strings.Release(), which returns blocks to the same allocator and would raise
    // the count.
    EXPECT_EQ(counting.frees, 1u) << "the record array is freed";
    strings.Release();
}

TEST(TokenList, InternTextsTakesMemoryByDistinctTextsNotByTokens)
{
    CountingAllocator counting;
    MemoryPool strings;
    // The strings use the default allocator, so counting sees only the working memory of
    // InternTexts.
    strings.Init(nullptr);
    CPreprocessorTest::PooledList tokens;
    std::string source;
    // 300000 tokens with two distinct texts. Even one pointer per token would take 2.4 MB, far
    // above the 16384-byte limit below.
    for (int i = 0; i < 100000; ++i)
        source += "ab cd ab ";
    ASSERT_TRUE(tokens.list.AppendFromText(source.c_str(), "f", 1));
    ASSERT_TRUE(tokens.list.InternTexts(&counting, strings));
    // max_element over no sizes would return the end, which must not be dereferenced.
    ASSERT_FALSE(counting.sizes.empty());
    EXPECT_LT(*std::max_element(counting.sizes.begin(), counting.sizes.end()), size_t(16384));
    EXPECT_EQ(counting.frees, counting.Allocations());
    EXPECT_EQ(tokens.list.Begin()->m_pBegin, (++ ++tokens.list.Begin())->m_pBegin);
    strings.Release();
}

TEST(TokenList, SortTextRecordsOrdersByHashThenText)
{
    // a and c hold equal text in separate arrays, so the addresses tell which record went where.
    const char a[] = "ab", b[] = "abc", c[] = "ab";
    TextRecord records[] = {
        {nullptr, b, b + 3, 5}, {nullptr, a, a + 2, 5}, {nullptr, c, c + 2, 1}, {nullptr, a, a + 2, 5}};
    // Hash 1 puts c first although its text equals a's. Among the records with hash 5, "ab" comes
    // before its extension "abc", and equal records end up side by side.
    SortTextRecords(records, records + 4);
    EXPECT_EQ(records[0].m_pBegin, c);
    EXPECT_EQ(records[1].m_pBegin, a);
    EXPECT_EQ(records[2].m_pBegin, a);
    EXPECT_EQ(records[3].m_pBegin, b);
}

} // namespace TokenListTests
