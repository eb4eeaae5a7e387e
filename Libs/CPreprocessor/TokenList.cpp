/*
 * Stores tokens in linked nodes that lists borrow from a TokenPool. Push fills the last node and
 * turns to TakeNode when it is full; Clear hands the nodes back for any list of that pool to
 * reuse. The memory itself belongs to the pool's arena, so no list may touch its nodes after
 * TokenPool::Release.
 */
#include "CPreprocessor/TokenList.h"

#include <algorithm>
#include <cstring>

namespace CPreprocessor
{

namespace
{
// 24 + 256 * 40 = 10,264 bytes, rounded up to 10,272.
constexpr uint64_t kNodeBytes = (sizeof(TokenNode) + 15) & ~uint64_t(15);
constexpr uint32_t kMostChunkNodes = 16;
} // namespace

void TokenPool::Init(Platform::Allocator* allocator)
{
    m_memory.Init(allocator);
    m_pFreeNodes = nullptr;
    m_nChunkNodes = 1;
}

TokenNode* TokenPool::TakeNode()
{
    TokenNode* node = m_pFreeNodes;
    if (node)
        m_pFreeNodes = node->m_pNext;
    else
    {
        const Types::ChunkAllocator& chunks = m_memory.m_chunks;
        if (((chunks.m_nOffset + 15) & ~uint64_t(15)) + kNodeBytes > chunks.m_nCapacity)
        {
            if (!m_memory.Reserve(m_nChunkNodes * kNodeBytes))
                return nullptr;
            // Successive reservations make room for 1, 2, 4, 8, 16 and then always 16 nodes; a
            // failed one leaves the step as it was.
            m_nChunkNodes = std::min(2 * m_nChunkNodes, kMostChunkNodes);
        }
        if (!(node = static_cast<TokenNode*>(m_memory.Allocate(sizeof(TokenNode)))))
            return nullptr;
    }
    // A node from the free list still carries its old links and count.
    node->m_pNext = nullptr;
    node->m_pPrevious = nullptr;
    node->m_nCount = 0;
    return node;
}

void TokenPool::Release()
{
    m_memory.Release();
    m_pFreeNodes = nullptr;
    m_nChunkNodes = 1;
}

void TokenList::Init(TokenPool* pool)
{
    m_pPool = pool;
    m_pFirst = nullptr;
    m_pLast = nullptr;
    m_nCount = 0;
    m_nLastCount = 0;
}

void TokenList::Clear()
{
    if (m_pFirst)
    {
        // The nodes are chained already: splice the whole chain onto the free list.
        m_pLast->m_pNext = m_pPool->m_pFreeNodes;
        m_pPool->m_pFreeNodes = m_pFirst;
    }
    m_pFirst = nullptr;
    m_pLast = nullptr;
    m_nCount = 0;
    m_nLastCount = 0;
}

bool TokenList::PushIntoNewNode(const Token& token)
{
    TokenNode* node = m_pPool->TakeNode();
    if (!node)
        return false;
    // The node gets its token before it is linked, because iterators read a node without checking
    // for a count of 0.
    node->m_tokens[0] = token;
    node->m_nCount = 1;
    node->m_pPrevious = m_pLast;
    if (m_pLast)
        m_pLast->m_pNext = node;
    else
        m_pFirst = node;
    m_pLast = node;
    m_nLastCount = 1;
    ++m_nCount;
    return true;
}

bool TokenList::AppendRange(const TokenRange& range)
{
    // The range must not run to the end of this same list, as each push would extend it. Tokens
    // pushed before a failure stay.
    for (TokenIterator it = range.m_begin; it != range.m_end; ++it)
        if (!Push(*it))
            return false;
    return true;
}

bool TokenList::MoveInto(TokenList& target)
{
    if (&target == this)
        return true;
    target.Clear();
    if (target.m_pPool == m_pPool)
    {
        target.m_pFirst = m_pFirst;
        target.m_pLast = m_pLast;
        target.m_nCount = m_nCount;
        target.m_nLastCount = m_nLastCount;
        // Clear would put the nodes target now owns on the free list, so the fields are reset by
        // hand.
        m_pFirst = nullptr;
        m_pLast = nullptr;
        m_nCount = 0;
        m_nLastCount = 0;
        return true;
    }
    const bool copied = target.AppendRange(GetRange());
    // Runs even after a failed copy; target then holds just the leading tokens.
    Clear();
    return copied;
}

bool TokenList::AppendFromText(const char* text, const char* file, uint32_t line)
{
    return AppendFromRange(text, text + std::strlen(text), file, line);
}

} // namespace CPreprocessor
