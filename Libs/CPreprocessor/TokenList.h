#pragma once
// Token lists: tokens 256 to a node, nodes taken from a pool and given back to it when a list
// is cleared, so the many short-lived lists of macro expansion stop allocating after warm-up.
#include "CPreprocessor/MemoryPool.h"
#include "CPreprocessor/Token.h"

#include <cstddef>
#include <cstdint>

namespace Platform
{
class Allocator;
}

namespace CPreprocessor
{

inline constexpr uint32_t kTokensPerNode = 256;

struct TokenNode
{
    TokenNode* m_pNext;
    TokenNode* m_pPrevious;
    uint32_t m_nCount;
    Token m_tokens[kTokensPerNode];
};

static_assert(offsetof(TokenNode, m_nCount) == 16 && offsetof(TokenNode, m_tokens) == 24);

// The string pool's arena plus a free list of nodes.
class TokenPool
{
public:
    void Init(Platform::Allocator* allocator);
    // A cleared node from the free list, else a new one; null when out of memory.
    TokenNode* TakeNode();
    // Gives every chunk back; the pool is not used afterwards.
    void Release();

    MemoryPool m_memory;
    TokenNode* m_pFreeNodes = nullptr;
    // Nodes the next chunk is taken for: a chunk per node would leave a fifth of it unused
    // (chunks come in 4,096-byte steps), so a pool that keeps growing takes room for more
    // nodes at a time, and a small one stays small.
    uint32_t m_nChunkNodes = 1;
};

// A node and an index within it; the end of a whole list is {null, 0}.
struct TokenIterator
{
    TokenNode* m_pNode = nullptr;
    uint32_t m_nIndex = 0;

    const Token& operator*() const { return m_pNode->m_tokens[m_nIndex]; }
    const Token* operator->() const { return &m_pNode->m_tokens[m_nIndex]; }
    TokenIterator& operator++()
    {
        if (++m_nIndex == m_pNode->m_nCount)
        {
            m_pNode = m_pNode->m_pNext;
            m_nIndex = 0;
        }
        return *this;
    }
    bool operator==(const TokenIterator& other) const = default;
};

// [begin, end); a sub-range may end inside a list.
struct TokenRange
{
    TokenIterator m_begin;
    TokenIterator m_end;

    bool IsEmpty() const { return m_begin == m_end; }
};

// Plain record (it lives inside arena records too): Init before use; the nodes go back to the
// pool with Clear, never to the allocator.
struct TokenList
{
    TokenPool* m_pPool = nullptr;
    TokenNode* m_pFirst = nullptr;
    TokenNode* m_pLast = nullptr;
    uint32_t m_nCount = 0;
    uint32_t m_nLastCount = 0; // tokens in the last node

    void Init(TokenPool* pool);
    void Clear();
    // False when no node could be had; the list is then unchanged.
    bool Push(const Token& token)
    {
        if (m_pLast && m_nLastCount < kTokensPerNode)
        {
            m_pLast->m_tokens[m_nLastCount] = token;
            m_pLast->m_nCount = ++m_nLastCount;
            ++m_nCount;
            return true;
        }
        return PushIntoNewNode(token);
    }
    bool AppendRange(const TokenRange& range);
    // Empties this list into target (cleared first): same pool, target takes the nodes;
    // another pool, the tokens are copied. Nothing happens when target is this list.
    bool MoveInto(TokenList& target);

    TokenIterator Begin() const { return {m_pFirst, 0}; }
    TokenIterator End() const { return {}; }
    TokenRange GetRange() const { return {Begin(), End()}; }

    // Lexes [begin, end) and pushes every token with that file and line. A character that
    // starts no token is skipped. False when out of memory.
    bool AppendFromRange(const char* begin, const char* end, const char* file, uint32_t line);
    // The same over a zero-terminated text; without file and line, "" and 0.
    bool AppendFromText(const char* text, const char* file, uint32_t line);
    bool AppendFromText(const char* text) { return AppendFromText(text, "", 0); }

    // Gives every token a zero-terminated copy of its text in the pool, one copy per
    // distinct text. The table of distinct texts comes from the allocator. False when out of
    // memory (tokens not yet reached keep their old texts).
    bool InternTexts(Platform::Allocator* allocator, MemoryPool& pool);

private:
    bool PushIntoNewNode(const Token& token);
};

} // namespace CPreprocessor
