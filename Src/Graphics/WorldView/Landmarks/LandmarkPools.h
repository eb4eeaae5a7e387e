#pragma once
// The landmark system's storage: records in 4,096-byte blocks on a free list, so they never
// move while alive and lists hold plain pointers; and the growable pointer lists.
#include "Platform/Memory.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <new>
#include <utility>

// {items, capacity, count} of record pointers; grows to the larger of the count needed and
// twice the capacity, storage 16-byte aligned from the platform allocator.
template <class T> class LandmarkRecordList
{
public:
    LandmarkRecordList() = default;
    ~LandmarkRecordList() { Release(); }
    LandmarkRecordList(const LandmarkRecordList&) = delete;
    LandmarkRecordList& operator=(const LandmarkRecordList&) = delete;
    LandmarkRecordList(LandmarkRecordList&& other) noexcept { Swap(other); }
    LandmarkRecordList& operator=(LandmarkRecordList&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            Swap(other);
        }
        return *this;
    }

    uint32_t Count() const { return m_Count; }
    uint32_t Capacity() const { return m_Capacity; }
    T* operator[](uint32_t i) const { return m_pItems[i]; }
    T* const* begin() const { return m_pItems; }
    T* const* end() const { return m_pItems + m_Count; }
    T* Last() const { return m_Count ? m_pItems[m_Count - 1] : nullptr; }

    // False only when memory ran out (the item is then not added).
    bool Push(T* item)
    {
        if (m_Count == m_Capacity && !Grow(m_Count + 1))
            return false;
        m_pItems[m_Count++] = item;
        return true;
    }
    void PopLast()
    {
        if (m_Count)
            --m_Count;
    }
    // Keeps the items for which keep() holds, in order.
    template <class F> void KeepIf(F keep)
    {
        uint32_t kept = 0;
        for (uint32_t i = 0; i < m_Count; ++i)
            if (keep(m_pItems[i]))
                m_pItems[kept++] = m_pItems[i];
        m_Count = kept;
    }
    // The last item takes the place of item i.
    void RemoveSwap(uint32_t i)
    {
        if (i < m_Count)
            m_pItems[i] = m_pItems[--m_Count];
    }
    void Clear() { m_Count = 0; }
    void Release()
    {
        Platform::Free(m_pItems);
        m_pItems = nullptr;
        m_Capacity = m_Count = 0;
    }

private:
    bool Grow(uint32_t needed)
    {
        const uint32_t capacity = std::max(needed, 2 * m_Capacity);
        T** items = static_cast<T**>(Platform::AllocateAligned(sizeof(T*) * capacity, 16, __FILE__, __LINE__));
        if (!items)
            return false;
        if (m_Count)
            std::memcpy(items, m_pItems, sizeof(T*) * m_Count);
        Platform::Free(m_pItems);
        m_pItems = items;
        m_Capacity = capacity;
        return true;
    }
    void Swap(LandmarkRecordList& other)
    {
        std::swap(m_pItems, other.m_pItems);
        std::swap(m_Capacity, other.m_Capacity);
        std::swap(m_Count, other.m_Count);
    }

    T** m_pItems = nullptr;
    uint32_t m_Capacity = 0;
    uint32_t m_Count = 0;
};

// Records of one kind, PerBlock to a 4,096-byte block. A record ends in its "free" byte and
// carries the free-list link; a new block puts all its records on the free list.
template <class T, uint32_t PerBlock, uint32_t Alignment> class LandmarkPool
{
    struct Block
    {
        T records[PerBlock];
        Block* next = nullptr;
    };

public:
    static constexpr uint32_t kBlockBytes = 4096;
    static constexpr uint32_t kPerBlock = PerBlock;

    LandmarkPool() = default;
    ~LandmarkPool() { ReleaseAll(); }
    LandmarkPool(const LandmarkPool&) = delete;
    LandmarkPool& operator=(const LandmarkPool&) = delete;

    // A record reset to its initial values; null when memory ran out.
    T* Allocate()
    {
        if (!m_pFree && !AddBlock())
            return nullptr;
        T* record = m_pFree;
        m_pFree = record->nextFree;
        *record = T{};
        ++m_InUse;
        return record;
    }
    // Resets the record (its lists are freed) and puts it back on the free list.
    void Release(T* record)
    {
        *record = T{};
        record->free = 1;
        record->nextFree = m_pFree;
        m_pFree = record;
        --m_InUse;
    }
    // Every record not free, in block order.
    template <class F> void ForEach(F f) const
    {
        for (Block* block = m_pBlocks; block; block = block->next)
            for (uint32_t i = 0; i < PerBlock; ++i)
                if (!block->records[i].free)
                    f(block->records[i]);
    }
    // Returns every block to the allocator.
    void ReleaseAll()
    {
        while (m_pBlocks)
        {
            Block* next = m_pBlocks->next;
            m_pBlocks->~Block();
            Platform::Free(m_pBlocks);
            m_pBlocks = next;
        }
        m_pFree = nullptr;
        m_InUse = 0;
        m_Blocks = 0;
    }

    uint32_t InUse() const { return m_InUse; }
    uint32_t BlockCount() const { return m_Blocks; }

private:
    static_assert(sizeof(Block) <= kBlockBytes, "the records of a block fit in 4,096 bytes");

    bool AddBlock()
    {
        void* memory = Platform::AllocateAligned(kBlockBytes, Alignment, __FILE__, __LINE__);
        if (!memory)
            return false;
        Block* block = new (memory) Block();
        // Pushed in reverse, so records are handed out in block order.
        for (uint32_t i = PerBlock; i-- > 0;)
        {
            block->records[i].free = 1;
            block->records[i].nextFree = m_pFree;
            m_pFree = &block->records[i];
        }
        // Appended, so walks see blocks in the order they were made.
        Block** tail = &m_pBlocks;
        while (*tail)
            tail = &(*tail)->next;
        *tail = block;
        ++m_Blocks;
        return true;
    }

    Block* m_pBlocks = nullptr;
    T* m_pFree = nullptr;
    uint32_t m_InUse = 0;
    uint32_t m_Blocks = 0;
};
