#pragma once
// An event's listeners: an index-linked list over one contiguous slot array, with a free
// chain, shared with the gameplay library by layout. New listeners go to the tail; dispatch
// calls them in list order. Removal during a dispatch empties the slot and leaves the unlink
// to the end of the dispatch.
#include <atomic>
#include <cstddef>
#include <cstdint>

#include "Events/Core/EventDescriptor.h"

namespace Events
{

struct ListenerSlot
{
    static constexpr uint32_t kInUse = 0x80000000u;
    static constexpr uint32_t kIndexMask = 0x7FFFFFFFu;

    uint32_t m_uNext;             // next linked slot, or the next free slot, or END
    uint32_t m_uPreviousAndInUse; // bits 0-30 previous linked slot (END for the head), bit 31 in use
    void* m_pObject;
    ListenerDelegate::Function m_pfnFunction;

    uint32_t Previous() const { return m_uPreviousAndInUse & kIndexMask; }
    void SetPrevious(uint32_t index) { m_uPreviousAndInUse = (m_uPreviousAndInUse & kInUse) | (index & kIndexMask); }
    bool IsInUse() const { return (m_uPreviousAndInUse & kInUse) != 0; }
    bool IsEmptied() const { return m_pObject == nullptr && m_pfnFunction == nullptr; }
};

// A listener added by another thread while the list was being dispatched; linked when that
// dispatch ends.
struct PendingListener
{
    ListenerDelegate m_delegate;
    PendingListener* m_pNext;
};

struct ListenerList
{
    static constexpr uint32_t END = 0x0FFFFFFFu;
    static constexpr uint8_t LISTENERS_DISPATCHING = 1;
    static constexpr uint8_t LISTENERS_REMOVAL_PENDING = 2;

    uint32_t m_uFreeHead;
    uint32_t m_uSlotsInUse;
    ListenerSlot* m_pSlots;
    uint32_t m_uCapacity;
    uint32_t m_uSize;  // slots ever handed out
    uint32_t m_uCount; // linked slots, emptied ones included
    uint32_t m_uHead;
    uint32_t m_uTail;
    uint8_t m_uFlags;
    // Ours, after the shared fields: how deep the dispatch of this list is nested and which
    // thread runs it. Changed only under the system's registration lock.
    uint8_t m_aPadding[3];
    uint32_t m_uDispatchDepth;
    uint32_t m_uDispatchThread;
    PendingListener* m_pPendingAdds; // oldest first; only while another thread dispatches

    // An empty list in fresh memory.
    void Initialize();
    // Frees the slot array.
    void ReleaseSlots();

    // Returns the slot index; END when the slot array cannot grow.
    uint32_t Add(ListenerDelegate delegate);
    // Links slot index behind slot after (END: as the lone slot).
    void LinkAfter(uint32_t index, uint32_t after);
    // Unlinks the linked slots from first up to, not including, last (END: to the end).
    void Unlink(uint32_t first, uint32_t last);

    // Removes the first slot holding the delegate: while dispatching it is emptied and the
    // removal marked pending (result: its index), otherwise unlinked (result 0). END when the
    // delegate is not in the list.
    uint32_t Remove(ListenerDelegate delegate);
    // Unlinks every emptied slot and clears the pending mark.
    void CompactRemoved();

    // Queues a listener behind the running dispatch (false: out of memory), takes the first
    // queued one holding the delegate off the queue (false: none), links the queued ones in
    // order (those the slot array cannot take are dropped).
    bool QueueAdd(ListenerDelegate delegate);
    bool CancelQueuedAdd(ListenerDelegate delegate);
    void LinkQueuedAdds();

    // Free-chain order: a freed slot lower than the front becomes the front.
    void ReturnToFreeChain(uint32_t index);

    // Relaxed atomic access: dispatching threads read the flags outside the lock. Inline, as
    // every dispatch reads and writes them.
    uint8_t LoadFlags() const
    {
        return std::atomic_ref<uint8_t>(const_cast<uint8_t&>(m_uFlags)).load(std::memory_order_relaxed);
    }
    void StoreFlags(uint8_t flags) { std::atomic_ref<uint8_t>(m_uFlags).store(flags, std::memory_order_relaxed); }
};

static_assert(offsetof(ListenerList, m_uFreeHead) == 0 && offsetof(ListenerList, m_uSlotsInUse) == 4 &&
                  offsetof(ListenerList, m_pSlots) == 8 && offsetof(ListenerList, m_uCapacity) == 16 &&
                  offsetof(ListenerList, m_uSize) == 20 && offsetof(ListenerList, m_uCount) == 24 &&
                  offsetof(ListenerList, m_uHead) == 28 && offsetof(ListenerList, m_uTail) == 32 &&
                  offsetof(ListenerList, m_uFlags) == 36,
              "listener list layout");
static_assert(sizeof(ListenerSlot) == 24 && offsetof(ListenerSlot, m_pObject) == 8 &&
                  offsetof(ListenerSlot, m_pfnFunction) == 16,
              "listener slot layout");

// Allocates (16-byte aligned) and empties a list; null when out of memory.
ListenerList* CreateListenerList();
void DestroyListenerList(ListenerList* list);

} // namespace Events
