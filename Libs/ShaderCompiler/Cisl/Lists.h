#pragma once
// Chunked lists of CISL data: entries sit in chains of fixed-size chunks taken from an
// arena, so a push never moves the entries before it. Removing an entry shifts the later
// entries of its chunk down; a chunk that empties is kept on the list's own free chain and
// taken again before the arena is asked for more.
#include "ShaderCompiler/Cisl/Arena.h"

#include <cstdint>

namespace CISL
{

template <class T, uint32_t Capacity> class ChunkedList
{
public:
    struct Chunk
    {
        Chunk* m_pNext;
        Chunk* m_pPrev;
        uint32_t m_nCount;
        T m_aEntries[Capacity];
    };

    class Iterator
    {
    public:
        Iterator(Chunk* chunk, uint32_t index) : m_pChunk(chunk), m_nIndex(index) {}
        T& operator*() const { return m_pChunk->m_aEntries[m_nIndex]; }
        Iterator& operator++()
        {
            if (++m_nIndex >= m_pChunk->m_nCount)
            {
                m_pChunk = m_pChunk->m_pNext;
                m_nIndex = 0;
            }
            return *this;
        }
        bool operator!=(const Iterator& other) const
        {
            return m_pChunk != other.m_pChunk || m_nIndex != other.m_nIndex;
        }

    private:
        Chunk* m_pChunk;
        uint32_t m_nIndex;
    };

    // Appends a copy of the entry and returns where it is stored.
    T* Push(const T& entry, Arena& arena)
    {
        if (!m_pLast || m_pLast->m_nCount == Capacity)
        {
            Chunk* chunk = TakeChunk(arena);
            chunk->m_pPrev = m_pLast;
            if (m_pLast)
                m_pLast->m_pNext = chunk;
            else
                m_pFirst = chunk;
            m_pLast = chunk;
        }
        T* slot = &m_pLast->m_aEntries[m_pLast->m_nCount++];
        *slot = entry;
        ++m_nTotal;
        m_nLastFill = m_pLast->m_nCount;
        return slot;
    }

    // Removes every entry for which drop(entry) is true, keeping the others in order.
    template <class Predicate> void RemoveIf(Predicate drop)
    {
        Chunk* chunk = m_pFirst;
        while (chunk)
        {
            Chunk* next = chunk->m_pNext;
            uint32_t kept = 0;
            for (uint32_t i = 0; i < chunk->m_nCount; ++i)
                if (!drop(chunk->m_aEntries[i]))
                    chunk->m_aEntries[kept++] = chunk->m_aEntries[i];
            m_nTotal -= chunk->m_nCount - kept;
            chunk->m_nCount = kept;
            if (kept == 0)
                Unlink(chunk);
            chunk = next;
        }
        m_nLastFill = m_pLast ? m_pLast->m_nCount : 0;
    }

    // Every chunk goes to the free chain.
    void Clear()
    {
        RemoveIf([](const T&) { return true; });
    }

    uint32_t Count() const { return m_nTotal; }
    bool IsEmpty() const { return m_nTotal == 0; }
    Iterator begin() const { return Iterator(m_pFirst, 0); }
    Iterator end() const { return Iterator(nullptr, 0); }
    T& First() const { return m_pFirst->m_aEntries[0]; }

    // Chunks in use, first to last; for checks of chunk reuse.
    Chunk* FirstChunk() const { return m_pFirst; }
    Chunk* FreeChunks() const { return m_pFreeChunks; }

private:
    Chunk* TakeChunk(Arena& arena)
    {
        Chunk* chunk = m_pFreeChunks;
        if (chunk)
            m_pFreeChunks = chunk->m_pNext;
        else
            chunk = static_cast<Chunk*>(arena.Allocate(sizeof(Chunk)));
        chunk->m_pNext = nullptr;
        chunk->m_pPrev = nullptr;
        chunk->m_nCount = 0;
        return chunk;
    }

    void Unlink(Chunk* chunk)
    {
        if (chunk->m_pPrev)
            chunk->m_pPrev->m_pNext = chunk->m_pNext;
        else
            m_pFirst = chunk->m_pNext;
        if (chunk->m_pNext)
            chunk->m_pNext->m_pPrev = chunk->m_pPrev;
        else
            m_pLast = chunk->m_pPrev;
        chunk->m_pPrev = nullptr;
        chunk->m_pNext = m_pFreeChunks;
        m_pFreeChunks = chunk;
    }

    Chunk* m_pFreeChunks = nullptr;
    Chunk* m_pFirst = nullptr;
    Chunk* m_pLast = nullptr;
    uint32_t m_nTotal = 0;
    uint32_t m_nLastFill = 0;
};

// Four pointers per 64-byte chunk: function lists of scopes, method lists of object types,
// array types of one element type.
using PointerList = ChunkedList<void*, 4>;
static_assert(sizeof(PointerList::Chunk) <= 64);

// Typed lists of the module: 28 pointers fill a 256-byte chunk.
template <class T> using ModuleList = ChunkedList<T*, 28>;
static_assert(sizeof(ModuleList<void>::Chunk) <= 256);

} // namespace CISL
