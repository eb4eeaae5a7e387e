#pragma once
// The engine's index-linked list: elements live in one slot array and are chained by index,
// with a chain of free slots that later adds reuse. Indices stay valid while the element is
// in the list, so owners keep an index as a handle. Elements are copied bytewise when the
// array grows, so only trivially copyable elements are allowed. Not thread-safe.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Platform/Memory.h"

namespace Types
{

template <typename T> class List
{
    static_assert(std::is_trivially_copyable_v<T>, "slots are moved bytewise");

public:
    static constexpr uint32_t END = 0x0FFFFFFF;
    static constexpr uint32_t IN_USE = 0x80000000u;

    struct Slot
    {
        uint32_t m_uNext;
        uint32_t m_uPrevious; // bit 31: in use
        T m_Element;
    };

    List() = default;
    List(const List&) = delete;
    List& operator=(const List&) = delete;
    ~List() { Release(); }

    uint32_t GetCount() const { return m_uCount; }
    bool IsEmpty() const { return m_uCount == 0; }
    uint32_t Head() const { return m_uHead; }
    uint32_t Tail() const { return m_uTail; }
    uint32_t Next(uint32_t index) const { return IsUsed(index) ? m_pSlots[index].m_uNext : END; }
    uint32_t Previous(uint32_t index) const { return IsUsed(index) ? (m_pSlots[index].m_uPrevious & ~IN_USE) : END; }
    bool IsUsed(uint32_t index) const { return index < m_uSize && (m_pSlots[index].m_uPrevious & IN_USE) != 0; }
    T& operator[](uint32_t index) { return m_pSlots[index].m_Element; }
    const T& operator[](uint32_t index) const { return m_pSlots[index].m_Element; }

    // Appends; returns the new element's index, END when the array cannot grow.
    uint32_t PushBack(const T& element) { return InsertAfter(m_uTail, element); }
    uint32_t PushFront(const T& element) { return InsertAfter(END, element); }

    // Links a new element after `after` (END: at the front); END when out of memory or
    // `after` is not in the list.
    uint32_t InsertAfter(uint32_t after, const T& element)
    {
        if (after != END && !IsUsed(after))
            return END;
        const uint32_t index = TakeSlot();
        if (index == END)
            return END;
        Slot& slot = m_pSlots[index];
        slot.m_Element = element;
        const uint32_t next = after == END ? m_uHead : m_pSlots[after].m_uNext;
        slot.m_uNext = next;
        slot.m_uPrevious = after | IN_USE;
        if (after == END)
            m_uHead = index;
        else
            m_pSlots[after].m_uNext = index;
        if (next == END)
            m_uTail = index;
        else
            m_pSlots[next].m_uPrevious = index | IN_USE;
        ++m_uCount;
        return index;
    }

    // Unlinks the element and puts its slot on the free chain; false when not in the list.
    bool Remove(uint32_t index)
    {
        if (!IsUsed(index))
            return false;
        Slot& slot = m_pSlots[index];
        const uint32_t previous = slot.m_uPrevious & ~IN_USE;
        const uint32_t next = slot.m_uNext;
        if (previous == END)
            m_uHead = next;
        else
            m_pSlots[previous].m_uNext = next;
        if (next == END)
            m_uTail = previous;
        else
            m_pSlots[next].m_uPrevious = previous | IN_USE;
        slot.m_uPrevious = END;
        slot.m_uNext = m_uFreeHead;
        m_uFreeHead = index;
        --m_uCount;
        --m_uSlotsInUse;
        return true;
    }

    // Index of the first element equal to `element`, END when none.
    uint32_t Find(const T& element) const
    {
        for (uint32_t i = m_uHead; i != END; i = m_pSlots[i].m_uNext)
            if (m_pSlots[i].m_Element == element)
                return i;
        return END;
    }

    // Forgets every element; the storage is kept.
    void Clear()
    {
        m_uFreeHead = END;
        m_uSlotsInUse = 0;
        m_uSize = 0;
        m_uCount = 0;
        m_uHead = END;
        m_uTail = END;
    }

    void Release()
    {
        Platform::Free(m_pSlots);
        m_pSlots = nullptr;
        m_uCapacity = 0;
        Clear();
    }

private:
    uint32_t TakeSlot()
    {
        if (m_uFreeHead != END)
        {
            const uint32_t index = m_uFreeHead;
            m_uFreeHead = m_pSlots[index].m_uNext;
            ++m_uSlotsInUse;
            return index;
        }
        if (m_uSize == m_uCapacity)
        {
            const uint32_t capacity = m_uCapacity ? m_uCapacity * 2 : 4;
            if (capacity >= END || uint64_t{capacity} * sizeof(Slot) > 0xFFFFFFFFu)
                return END;
            auto* slots = static_cast<Slot*>(Platform::Allocate(capacity * sizeof(Slot)));
            if (!slots)
                return END;
            if (m_pSlots)
                std::memcpy(static_cast<void*>(slots), m_pSlots, m_uSize * sizeof(Slot));
            Platform::Free(m_pSlots);
            m_pSlots = slots;
            m_uCapacity = capacity;
        }
        ++m_uSlotsInUse;
        return m_uSize++;
    }

    uint32_t m_uFreeHead = END;
    uint32_t m_uSlotsInUse = 0;
    Slot* m_pSlots = nullptr;
    uint32_t m_uCapacity = 0;
    uint32_t m_uSize = 0;
    uint32_t m_uCount = 0;
    uint32_t m_uHead = END;
    uint32_t m_uTail = END;
};

} // namespace Types
