/*
 * Keeps an event's listeners in one array whose slots are joined by index into two chains: linked
 * listeners in call order, and freed slots for reuse. Add takes a freed slot before it grows the
 * array, and Unlink hands slots back. While a dispatch runs, Remove only empties a slot and
 * QueueAdd sets a listener aside; CompactRemoved and LinkQueuedAdds finish both afterwards.
 * Locking is left to the callers.
 */
#include "Events/Core/ListenerList.h"

#include "Platform/Memory.h"

#include <atomic>
#include <cstring>
#include <new>

namespace Events
{

void ListenerList::Initialize()
{
    // END rather than 0 marks an empty chain, because 0 is a valid slot index.
    m_uFreeHead = END;
    m_uSlotsInUse = 0;
    m_pSlots = nullptr;
    m_uCapacity = 0;
    m_uSize = 0;
    m_uCount = 0;
    m_uHead = END;
    m_uTail = END;
    m_uFlags = 0;
    m_aPadding[0] = m_aPadding[1] = m_aPadding[2] = 0;
    m_uDispatchDepth = 0;
    m_uDispatchThread = 0;
    m_pPendingAdds = nullptr;
}

void ListenerList::ReleaseSlots()
{
    while (PendingListener* pending = m_pPendingAdds)
    {
        m_pPendingAdds = pending->m_pNext;
        Platform::Free(pending);
    }
    Platform::Free(m_pSlots);
    m_pSlots = nullptr;
    m_uCapacity = 0;
}

uint32_t ListenerList::Add(ListenerDelegate delegate)
{
    uint32_t index;
    if (m_uFreeHead != END)
    {
        index = m_uFreeHead;
        m_uFreeHead = m_pSlots[index].m_uNext;
    }
    else
    {
        if (m_uSize >= END)
            return END;
        if (m_uSize == m_uCapacity)
        {
            // Capacity goes 0, 1, 2, 4, 8: doubling 0 gives 0, so at least one more slot is asked
            // for. The 64-bit arithmetic cannot wrap here, and the cap at END keeps every index
            // below the end mark.
            uint64_t capacity = uint64_t{m_uCapacity} * 2;
            if (capacity < uint64_t{m_uCapacity} + 1)
                capacity = uint64_t{m_uCapacity} + 1;
            if (capacity > END)
                capacity = END;
            auto* slots = static_cast<ListenerSlot*>(
                Platform::AllocateAligned(static_cast<size_t>(capacity) * sizeof(ListenerSlot), 16));
            if (!slots)
                return END;
            if (m_uSize > 0)
                std::memcpy(slots, m_pSlots, size_t{m_uSize} * sizeof(ListenerSlot));
            // The old array goes only after the copy is made, so a failed allocation leaves the
            // list unchanged. Slot references taken before the call are stale from here on.
            Platform::Free(m_pSlots);
            m_pSlots = slots;
            m_uCapacity = static_cast<uint32_t>(capacity);
        }
        index = m_uSize++;
    }

    ListenerSlot& slot = m_pSlots[index];
    slot.m_pObject = delegate.m_pObject;
    slot.m_pfnFunction = delegate.m_pFunction;
    slot.m_uPreviousAndInUse = ListenerSlot::kInUse | END;
    slot.m_uNext = END;
    ++m_uSlotsInUse;
    ++m_uCount;

    const uint32_t oldTail = m_uTail;
    m_uTail = index;
    if (m_uHead == END)
        m_uHead = index;
    LinkAfter(index, oldTail);
    return index;
}

// Joins neighbours only; the head and tail are for the caller to set.
void ListenerList::LinkAfter(uint32_t index, uint32_t after)
{
    ListenerSlot& slot = m_pSlots[index];
    if (after == END)
    {
        slot.SetPrevious(END);
        slot.m_uNext = END;
        return;
    }
    const uint32_t next = m_pSlots[after].m_uNext;
    slot.SetPrevious(after);
    slot.m_uNext = next;
    if (next != END)
        m_pSlots[next].SetPrevious(index);
    m_pSlots[after].m_uNext = index;
}

void ListenerList::ReturnToFreeChain(uint32_t index)
{
    // An empty chain holds END, which is above any index, so it takes this branch. Only the front
    // is compared: freeing 5, 3 and 7 in turn gives the chain 3, 7, 5, and the next Add reuses 3.
    if (index < m_uFreeHead)
    {
        m_pSlots[index].m_uNext = m_uFreeHead;
        m_uFreeHead = index;
    }
    else
    {
        m_pSlots[index].m_uNext = m_pSlots[m_uFreeHead].m_uNext;
        m_pSlots[m_uFreeHead].m_uNext = index;
    }
}

void ListenerList::Unlink(uint32_t first, uint32_t last)
{
    if (first == END)
        return;
    if (m_uHead == first)
        m_uHead = last;
    const uint32_t stop = m_pSlots[first].Previous();
    uint32_t current;
    if (last == END)
    {
        current = m_uTail;
        m_uTail = stop;
    }
    else
    {
        current = m_pSlots[last].Previous();
    }
    // Goes backwards from the slot before last. In the list 0, 1, 2, 3, a call with first 1 and
    // last 3 has stop 0, frees 2 and then 1, and leaves 0 joined to 3.
    while (current != stop && current != END)
    {
        ListenerSlot& slot = m_pSlots[current];
        const uint32_t previous = slot.Previous();
        const uint32_t next = slot.m_uNext;
        if (next != END)
            m_pSlots[next].SetPrevious(previous);
        if (previous != END)
            m_pSlots[previous].m_uNext = next;
        slot.m_uPreviousAndInUse &= ~ListenerSlot::kInUse;
        ReturnToFreeChain(current);
        --m_uSlotsInUse;
        --m_uCount;
        current = previous;
    }
}

uint32_t ListenerList::Remove(ListenerDelegate delegate)
{
    uint32_t index = m_uHead;
    for (uint32_t step = 0; step < m_uCount && index != END; ++step)
    {
        ListenerSlot& slot = m_pSlots[index];
        if (slot.m_pObject == delegate.m_pObject && slot.m_pfnFunction == delegate.m_pFunction)
        {
            if (LoadFlags() & LISTENERS_DISPATCHING)
            {
                // The dispatch may run on another thread and read the slot without the lock:
                // the function goes first, then the object with release, so a reader that
                // sees the object gone also sees no function (it reads in the other order).
                std::atomic_ref<ListenerDelegate::Function>(slot.m_pfnFunction)
                    .store(nullptr, std::memory_order_relaxed);
                std::atomic_ref<void*>(slot.m_pObject).store(nullptr, std::memory_order_release);
                StoreFlags(LoadFlags() | LISTENERS_REMOVAL_PENDING);
                // The slot stays linked, so a walk standing on it still finds the next one, and it
                // stays out of the free chain, so no Add reuses it before compaction.
                return index;
            }
            Unlink(index, slot.m_uNext);
            return 0;
        }
        index = slot.m_uNext;
    }
    return END;
}

void ListenerList::CompactRemoved()
{
    uint32_t index = m_uHead;
    while (index != END)
    {
        // Read before Unlink, which reuses m_uNext for the free chain.
        const uint32_t next = m_pSlots[index].m_uNext;
        if (m_pSlots[index].IsEmptied())
            Unlink(index, next);
        index = next;
    }
    StoreFlags(LoadFlags() & ~LISTENERS_REMOVAL_PENDING);
}

bool ListenerList::QueueAdd(ListenerDelegate delegate)
{
    auto* pending = static_cast<PendingListener*>(Platform::Allocate(sizeof(PendingListener)));
    if (!pending)
        return false;
    pending->m_delegate = delegate;
    pending->m_pNext = nullptr;
    // The link is the pointer to fill, so an empty queue needs no case of its own and the new
    // listener goes last.
    PendingListener** link = &m_pPendingAdds;
    while (*link)
        link = &(*link)->m_pNext;
    *link = pending;
    return true;
}

bool ListenerList::CancelQueuedAdd(ListenerDelegate delegate)
{
    for (PendingListener** link = &m_pPendingAdds; *link; link = &(*link)->m_pNext)
    {
        PendingListener* pending = *link;
        if (pending->m_delegate.m_pObject == delegate.m_pObject &&
            pending->m_delegate.m_pFunction == delegate.m_pFunction)
        {
            *link = pending->m_pNext;
            Platform::Free(pending);
            return true;
        }
    }
    return false;
}

void ListenerList::LinkQueuedAdds()
{
    // EndDispatch calls this once no walk is left, since Add may replace the array that a walk
    // reads.
    while (PendingListener* pending = m_pPendingAdds)
    {
        m_pPendingAdds = pending->m_pNext;
        Add(pending->m_delegate);
        Platform::Free(pending);
    }
}

ListenerList* CreateListenerList()
{
    void* memory = Platform::AllocateAligned(sizeof(ListenerList), 16);
    if (!memory)
        return nullptr;
    auto* list = static_cast<ListenerList*>(memory);
    list->Initialize();
    return list;
}

void DestroyListenerList(ListenerList* list)
{
    if (!list)
        return;
    // The slots and any listeners still queued are freed before the list that points at them.
    list->ReleaseSlots();
    Platform::Free(list);
}

} // namespace Events
