#pragma once
// A list of fixed-capacity element blocks: appending fills the last block and takes a block
// from the free chain (or allocates one) when it is full; removing element i moves the last
// element into slot i, so order is kept only up to the hole. Clearing keeps every block on the
// free chain for reuse, so a list that has reached its steady size allocates no more; blocks go
// back to the heap only in Teardown. Trivially copyable elements are copied bytewise; others
// (records that own resources) are move-constructed in, moved into a freed slot by move
// assignment and destroyed in place, so no resource is duplicated or lost. Not thread-safe.
#include <cstddef>
#include <cstdint>
#include <cstring>
#include <new>
#include <type_traits>
#include <utility>

#include "Platform/Memory.h"

namespace Types
{

template <typename T, uint32_t N> class BlockList
{
    static constexpr bool kBytewise = std::is_trivially_copyable_v<T>;
    static_assert(kBytewise || (std::is_nothrow_move_constructible_v<T> && std::is_nothrow_move_assignable_v<T>),
                  "elements are moved bytewise or by their own non-throwing moves");
    static_assert(N > 0, "a block holds at least one element");

    struct Block
    {
        Block* next;
        Block* previous;
        uint32_t used;
        alignas(16) unsigned char storage[sizeof(T) * N];

        T* Elements() { return std::launder(reinterpret_cast<T*>(storage)); }
    };

public:
    static constexpr uint32_t kBlockCapacity = N;

    BlockList() = default;
    BlockList(const BlockList&) = delete;
    BlockList& operator=(const BlockList&) = delete;
    ~BlockList() { Teardown(); }

    uint32_t Count() const { return m_count; }
    bool IsEmpty() const { return m_count == 0; }
    // Blocks held, in use or free (tests and statistics).
    uint32_t BlockCount() const { return m_blocks; }

    // False only when a new block cannot be allocated.
    bool Append(const T& element)
    {
        T* slot = NewSlot();
        if (!slot)
            return false;
        if constexpr (kBytewise)
            std::memcpy(static_cast<void*>(slot), &element, sizeof(T));
        else
            new (slot) T(element);
        return true;
    }
    // Room for one more trivially copyable element, unwritten: the caller writes every field,
    // so a record is built where it is kept instead of being built and copied in; null when no
    // block can be had.
    T* AppendUnwritten() requires kBytewise { return NewSlot(); }
    // Moves the element in (the source is left as its move leaves it).
    bool Append(T&& element)
    {
        T* slot = NewSlot();
        if (!slot)
            return false;
        if constexpr (kBytewise)
            std::memcpy(static_cast<void*>(slot), &element, sizeof(T));
        else
            new (slot) T(std::move(element));
        return true;
    }

    // index < Count(). Walks the blocks: O(index / N).
    T& operator[](uint32_t index) { return *Locate(index); }
    const T& operator[](uint32_t index) const { return *const_cast<BlockList*>(this)->Locate(index); }
    T& Last() { return m_last->Elements()[m_last->used - 1]; }

    // The last element moves into slot index; an emptied last block goes to the free chain.
    void RemoveAt(uint32_t index)
    {
        if (index >= m_count)
            return;
        T* hole = Locate(index);
        T* last = m_last->Elements() + (m_last->used - 1);
        if (hole != last)
            MoveInto(hole, last);
        DropLast();
    }

    void Clear()
    {
        if constexpr (!kBytewise)
            ForEach([](T& element) { element.~T(); });
        // The used chain goes in front of the free one as it stands, so the next fill writes the
        // blocks in the order this one did (a reversed chain sends every block's first write
        // and the walk to the next one to a line the prefetcher did not see coming).
        if (m_first)
        {
            m_last->next = m_free;
            m_free = m_first;
        }
        m_first = nullptr;
        m_last = nullptr;
        m_count = 0;
    }

    // Swaps the contents (used and free blocks) with another list: the poster's queue is taken
    // whole in a few instructions.
    void Swap(BlockList& other)
    {
        std::swap(m_first, other.m_first);
        std::swap(m_last, other.m_last);
        std::swap(m_free, other.m_free);
        std::swap(m_count, other.m_count);
        std::swap(m_blocks, other.m_blocks);
    }

    void Teardown()
    {
        Clear();
        while (m_free)
        {
            Block* next = m_free->next;
            Platform::Free(m_free);
            m_free = next;
        }
        m_blocks = 0;
    }

    // Calls f(element) in list order.
    template <typename F> void ForEach(F&& f)
    {
        for (Block* block = m_first; block; block = block->next)
            for (uint32_t i = 0; i < block->used; ++i)
                f(block->Elements()[i]);
    }
    template <typename F> void ForEach(F&& f) const
    {
        for (const Block* block = m_first; block; block = block->next)
            for (uint32_t i = 0; i < block->used; ++i)
                f(const_cast<Block*>(block)->Elements()[i]);
    }

    // Index of the first element for which pred holds, in list order; -1 when none.
    template <typename P> int32_t FindIndex(P&& pred) const
    {
        int32_t index = 0;
        for (const Block* block = m_first; block; block = block->next)
            for (uint32_t i = 0; i < block->used; ++i, ++index)
                if (pred(const_cast<Block*>(block)->Elements()[i]))
                    return index;
        return -1;
    }

    // Visits every element in list order; one for which visit returns true is removed, and
    // the element moved into its slot is visited next. One pass, no index walks.
    template <typename F> void VisitAndRemove(F&& visit)
    {
        Block* block = m_first;
        uint32_t i = 0;
        while (block)
        {
            if (i >= block->used)
            {
                block = block->next;
                i = 0;
                continue;
            }
            T* element = block->Elements() + i;
            if (!visit(*element))
            {
                ++i;
                continue;
            }
            T* last = m_last->Elements() + (m_last->used - 1);
            const bool wasLast = element == last;
            if (!wasLast)
                MoveInto(element, last);
            DropLast();
            if (wasLast)
                return;
        }
    }

private:
    // Room for one more element at the end; null when no block can be had.
    T* NewSlot()
    {
        if (!m_last || m_last->used == N)
        {
            Block* block = TakeBlock();
            if (!block)
                return nullptr;
            block->previous = m_last;
            block->next = nullptr;
            block->used = 0;
            if (m_last)
                m_last->next = block;
            else
                m_first = block;
            m_last = block;
        }
        T* slot = m_last->Elements() + m_last->used;
        ++m_last->used;
        ++m_count;
        return slot;
    }

    static void MoveInto(T* hole, T* last)
    {
        if constexpr (kBytewise)
            std::memcpy(static_cast<void*>(hole), last, sizeof(T));
        else
            *hole = std::move(*last);
    }

    // Ends the last element's life; an emptied last block goes to the free chain.
    void DropLast()
    {
        T* last = m_last->Elements() + (m_last->used - 1);
        if constexpr (!kBytewise)
            last->~T();
        --m_last->used;
        --m_count;
        if (m_last->used == 0)
        {
            Block* emptied = m_last;
            m_last = emptied->previous;
            if (m_last)
                m_last->next = nullptr;
            else
                m_first = nullptr;
            GiveBack(emptied);
        }
    }

    T* Locate(uint32_t index)
    {
        Block* block = m_first;
        while (index >= block->used)
        {
            index -= block->used;
            block = block->next;
        }
        return block->Elements() + index;
    }

    Block* TakeBlock()
    {
        if (m_free)
        {
            Block* block = m_free;
            m_free = block->next;
            return block;
        }
        void* memory =
            Platform::AllocateAligned(sizeof(Block), 16, "Libs/Platform/Common/Platform_Allocators", __LINE__);
        if (!memory)
            return nullptr;
        ++m_blocks;
        return new (memory) Block;
    }

    void GiveBack(Block* block)
    {
        block->used = 0;
        block->previous = nullptr;
        block->next = m_free;
        m_free = block;
    }

    Block* m_first = nullptr;
    Block* m_last = nullptr;
    Block* m_free = nullptr;
    uint32_t m_count = 0;
    uint32_t m_blocks = 0;
};

} // namespace Types
