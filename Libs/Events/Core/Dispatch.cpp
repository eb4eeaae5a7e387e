/*
 * Runs an event's callbacks and listeners on the raising thread, and adds or removes listeners
 * around such runs. BeginDispatch and EndDispatch take the registration lock only briefly, so it
 * is free while listeners run and they may subscribe or raise themselves. The depth and thread
 * stored in the list tell the add and remove functions whether to act, wait or defer. The
 * EndDispatch that brings the depth to zero settles what was deferred.
 */
#include "Events/Core/Dispatch.h"

#include "Events/Core/ListenerList.h"
#include "Events/Core/SpinWord.h"
#include "Platform/Memory.h"

#include <atomic>

namespace Events
{

namespace
{

void CallAdapter(void* userData, void* payload)
{
    reinterpret_cast<void (*)(void*)>(userData)(payload);
}

// Takes the lock once no other thread is dispatching the list; the caller releases it.
void LockIdleList(ListenerList& list, uint32_t& lock, uint32_t self = CurrentThreadId())
{
    // The lock is released before yielding because the dispatching thread needs it in EndDispatch;
    // holding it here would stall both threads. A thread already dispatching the list passes at
    // once instead of waiting for itself.
    for (;;)
    {
        AcquireSpinWord(lock);
        if (list.m_uDispatchDepth == 0 || list.m_uDispatchThread == self)
            return;
        ReleaseSpinWord(lock);
        YieldThread();
    }
}

void BeginDispatch(ListenerList& list, uint32_t& lock)
{
    const uint32_t self = CurrentThreadId();
    LockIdleList(list, lock, self);
    ++list.m_uDispatchDepth;
    list.m_uDispatchThread = self;
    list.StoreFlags(list.LoadFlags() | ListenerList::LISTENERS_DISPATCHING);
    ReleaseSpinWord(lock);
}

void EndDispatch(ListenerList& list, uint32_t& lock)
{
    AcquireSpinWord(lock);
    if (--list.m_uDispatchDepth == 0)
    {
        list.m_uDispatchThread = 0;
        list.StoreFlags(list.LoadFlags() & ~ListenerList::LISTENERS_DISPATCHING);
        // Compaction comes first so that the slots it frees can take the queued listeners before
        // the array has to grow. A nested dispatch going from depth 2 to 1 skips both, since the
        // outer walk still follows these links.
        if (list.LoadFlags() & ListenerList::LISTENERS_REMOVAL_PENDING)
            list.CompactRemoved();
        if (list.m_pPendingAdds)
            list.LinkQueuedAdds();
    }
    ReleaseSpinWord(lock);
}

void DeleteCallback(EventCallback* callback)
{
    Platform::Free(callback);
}

} // namespace

void DestroyNothing(EventDescriptor*)
{
}

void DestroyDescriptor(EventDescriptor* descriptor)
{
    if (!descriptor)
        return;
    DeleteCallback(descriptor->m_pPreDispatch);
    DeleteCallback(descriptor->m_pPostDispatch);
    DeleteCallback(descriptor->m_pPrePost);
    DestroyListenerList(descriptor->m_pListeners);
}

EventCallback MakeCallback(void (*function)(void* payload))
{
    if (!function)
        return {nullptr, nullptr};
    return {reinterpret_cast<void*>(function), &CallAdapter};
}

void DispatchEvent(void* payload, EventDescriptor* descriptor, uint32_t& lock)
{
    ListenerList* list = descriptor->m_pListeners;
    if (list)
        BeginDispatch(*list, lock);

    // The callbacks run even without a list. With one, they run inside the dispatch mark, so a
    // listener that this callback adds on the same thread is called in this walk.
    if (EventCallback* pre = descriptor->m_pPreDispatch)
        pre->m_pfnFunction(pre->m_pUserData, payload);

    if (list)
    {
        uint32_t index = list->m_uHead;
        // m_uCount is read at each step: if the first of two listeners adds a third, the count
        // becomes 3 and the walk reaches the new tail. Removals during the walk leave the count
        // and the links as they are.
        for (uint32_t step = 0; step < list->m_uCount && index != ListenerList::END; ++step)
        {
            // Listeners may add listeners and so move the slot array: read it at every step.
            // A removal on another thread empties a slot while this walk runs (object, then
            // function, read as ListenerList::Remove writes them).
            ListenerSlot& slot = list->m_pSlots[index];
            void* object = std::atomic_ref<void*>(slot.m_pObject).load(std::memory_order_acquire);
            ListenerDelegate::Function function =
                std::atomic_ref<ListenerDelegate::Function>(slot.m_pfnFunction).load(std::memory_order_relaxed);
            if (function)
                function(object, payload);
            index = list->m_pSlots[index].m_uNext;
        }
    }

    if (EventCallback* post = descriptor->m_pPostDispatch)
        post->m_pfnFunction(post->m_pUserData, payload);

    if (list)
        EndDispatch(*list, lock);
}

void RegisterDescriptor(EventDescriptor& descriptor, DispatchFunction dispatch)
{
    // These pointers are overwritten, not freed, so the descriptor must hold nothing at this
    // point.
    descriptor.m_pPreDispatch = nullptr;
    descriptor.m_pPostDispatch = nullptr;
    descriptor.m_pPrePost = nullptr;
    descriptor.m_pListeners = CreateListenerList();
    descriptor.m_pfnDispatch = dispatch;
    descriptor.m_pfnDestroy = &DestroyDescriptor;
}

void PrepareDescriptorTable(EventDescriptor* table, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!table[i].m_pfnDestroy)
            table[i].m_pfnDestroy = &DestroyNothing;
    }
}

void DestroyDescriptorTable(EventDescriptor* table, uint32_t count)
{
    // Testing before decrementing suits the unsigned index: a count of 3 visits 2, 1, 0 and a
    // count of 0 visits nothing.
    for (uint32_t i = count; i-- > 0;)
    {
        if (table[i].m_pfnDestroy)
            table[i].m_pfnDestroy(&table[i]);
        // Nothing may reach what was just freed; a second destruction then does nothing.
        table[i] = EventDescriptor{nullptr, nullptr, nullptr, nullptr, nullptr, &DestroyNothing};
    }
}

uint32_t AddListener(EventDescriptor& descriptor, uint32_t& lock, ListenerDelegate delegate)
{
    ListenerList* list = descriptor.m_pListeners;
    if (!list)
        return ListenerList::END;
    LockIdleList(*list, lock);
    const uint32_t index = list->Add(delegate);
    ReleaseSpinWord(lock);
    return index;
}

uint32_t RemoveListener(EventDescriptor* descriptor, uint32_t& lock, ListenerDelegate delegate)
{
    ListenerList* list = descriptor ? descriptor->m_pListeners : nullptr;
    if (!list)
        return 0;
    LockIdleList(*list, lock);
    uint32_t result = list->Remove(delegate);
    // A queued add can remain here only if this thread is itself dispatching; any other dispatch
    // linked its queue before LockIdleList returned.
    if (result == ListenerList::END)
        list->CancelQueuedAdd(delegate);
    ReleaseSpinWord(lock);
    return result == ListenerList::END ? 0 : result;
}

bool RemoveListenerNoWait(EventDescriptor* descriptor, uint32_t& lock, ListenerDelegate delegate)
{
    ListenerList* list = descriptor ? descriptor->m_pListeners : nullptr;
    if (!list)
        return false;
    SpinWordGuard guard(lock);
    // The walk reads slots without this lock, so when the result is true it may already have
    // loaded the listener and still be calling it after the return.
    const bool dispatching = (list->LoadFlags() & ListenerList::LISTENERS_DISPATCHING) != 0;
    if (list->Remove(delegate) != ListenerList::END)
        return dispatching;
    list->CancelQueuedAdd(delegate);
    return false;
}

bool AddListenerNoWait(EventDescriptor* descriptor, uint32_t& lock, ListenerDelegate delegate)
{
    ListenerList* list = descriptor ? descriptor->m_pListeners : nullptr;
    if (!list)
        return false;
    SpinWordGuard guard(lock);
    // Add may replace and free the slot array, which another thread's walk reads without the lock,
    // so the listener is queued. The dispatching thread's own walk reads the array again after
    // each call.
    if (list->m_uDispatchDepth != 0 && list->m_uDispatchThread != CurrentThreadId())
        return list->QueueAdd(delegate);
    return list->Add(delegate) != ListenerList::END;
}

bool IsDispatching(EventDescriptor* descriptor, uint32_t& lock)
{
    ListenerList* list = descriptor ? descriptor->m_pListeners : nullptr;
    if (!list)
        return false;
    SpinWordGuard guard(lock);
    return list->m_uDispatchDepth != 0;
}

bool SetPostDispatchCallback(EventDescriptor& descriptor, uint32_t& lock, EventCallback callback)
{
    SpinWordGuard guard(lock);
    if (EventCallback* cell = descriptor.m_pPostDispatch)
    {
        *cell = callback;
        return true;
    }
    auto* cell = static_cast<EventCallback*>(Platform::Allocate(sizeof(EventCallback)));
    if (cell)
        *cell = callback;
    descriptor.m_pPostDispatch = cell;
    return cell != nullptr;
}

void ClearPostDispatchCallback(EventDescriptor& descriptor, uint32_t& lock)
{
    EventCallback* cell;
    {
        SpinWordGuard guard(lock);
        cell = descriptor.m_pPostDispatch;
        descriptor.m_pPostDispatch = nullptr;
    }
    // Freed after the guard's scope, which keeps the heap call out of the spin lock.
    DeleteCallback(cell);
}

} // namespace Events
