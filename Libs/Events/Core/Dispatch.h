#pragma once
// The generic operations behind every event's registration, dispatch entry, subscription
// and removal. Each system passes its own descriptor table and registration lock word.
#include <cstdint>

#include "Events/Core/EventDescriptor.h"

namespace Events
{

// Runs the callbacks and listeners of one occurrence. The list is marked as dispatched by
// this thread under the registration lock at start and end, so other threads wait before
// they change it; the dispatching thread itself may add and remove listeners. Nested
// dispatch of one list on one thread counts its depth; removals are compacted when the
// outermost dispatch ends. Another thread that raises the same event waits for the end.
void DispatchEvent(void* payload, EventDescriptor* descriptor, uint32_t& registrationLock);

// Fills the descriptor of a newly registered event: fresh listener list (null when out of
// memory), no callbacks, the given dispatch entry and DestroyDescriptor.
void RegisterDescriptor(EventDescriptor& descriptor, DispatchFunction dispatch);

// Gives every descriptor of a table that holds nothing the do-nothing destroy function.
void PrepareDescriptorTable(EventDescriptor* table, uint32_t count);

// Calls every destroy function from the last descriptor down to the first.
void DestroyDescriptorTable(EventDescriptor* table, uint32_t count);

// Adds under the lock; waits while another thread dispatches the list. Returns the slot
// index, or ListenerList::END when the event has no list or the list cannot grow.
uint32_t AddListener(EventDescriptor& descriptor, uint32_t& registrationLock, ListenerDelegate delegate);

// Removes the first matching listener under the lock (waiting as AddListener does). Returns
// the slot index when the removal is deferred to the end of a running dispatch, else 0.
uint32_t RemoveListener(EventDescriptor* descriptor, uint32_t& registrationLock, ListenerDelegate delegate);

// Removes the first matching listener without waiting for another thread's dispatch (for
// callers that may hold a lock a listener of that dispatch waits for): while any thread
// dispatches the list the slot is emptied and unlinked when that dispatch ends. True when
// the removal was left to a running dispatch.
bool RemoveListenerNoWait(EventDescriptor* descriptor, uint32_t& registrationLock, ListenerDelegate delegate);

// Adds without waiting for another thread's dispatch (for callers that may hold a lock a
// listener of that dispatch waits for): while another thread dispatches the list, the
// listener is queued and linked at the tail when that dispatch ends, so it misses only that
// dispatch. False when the event has no list or memory runs out.
bool AddListenerNoWait(EventDescriptor* descriptor, uint32_t& registrationLock, ListenerDelegate delegate);

// True while some thread dispatches the event's listener list.
bool IsDispatching(EventDescriptor* descriptor, uint32_t& registrationLock);

// Installs or replaces the post-dispatch cell under the lock; false when the cell cannot be
// allocated (the descriptor then holds none).
bool SetPostDispatchCallback(EventDescriptor& descriptor, uint32_t& registrationLock, EventCallback callback);
void ClearPostDispatchCallback(EventDescriptor& descriptor, uint32_t& registrationLock);

} // namespace Events
