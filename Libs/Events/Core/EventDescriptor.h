#pragma once
// What every event system shares with the gameplay library by layout: the callback cell,
// the listener delegate and the per-event descriptor.
#include <cstddef>
#include <cstdint>

#include "Types/FastDelegate.h"

namespace Events
{

struct EventDescriptor;
struct ListenerList;

// A listener: called as function(object, payload).
using ListenerDelegate = fastdelegate::FastDelegate1<const void*>;

// A heap cell {user data, function}, called as function(user data, payload).
struct EventCallback
{
    void* m_pUserData;
    void (*m_pfnFunction)(void* userData, void* payload);
};

using DispatchFunction = void (*)(void* payload, EventDescriptor* descriptor);
using DestroyFunction = void (*)(EventDescriptor* descriptor);

struct EventDescriptor
{
    EventCallback* m_pPreDispatch;  // called before the listeners
    EventCallback* m_pPostDispatch; // called after the listeners
    EventCallback* m_pPrePost;      // called by posters just before they queue a payload
    ListenerList* m_pListeners;     // null while the event is unregistered
    DispatchFunction m_pfnDispatch; // the event's dispatch entry; null while unregistered
    DestroyFunction m_pfnDestroy;   // DestroyDescriptor once registered; null or DestroyNothing before
};

static_assert(sizeof(EventCallback) == 16 && offsetof(EventCallback, m_pfnFunction) == 8);
static_assert(sizeof(EventDescriptor) == 48 && offsetof(EventDescriptor, m_pListeners) == 24 &&
              offsetof(EventDescriptor, m_pfnDispatch) == 32 && offsetof(EventDescriptor, m_pfnDestroy) == 40);
static_assert(sizeof(ListenerDelegate) == 16, "delegate is {object, function}");

// The destroy function of a descriptor that holds nothing.
void DestroyNothing(EventDescriptor* descriptor);
// Deletes the descriptor's callback cells and its listener list; leaves its fields as they are.
void DestroyDescriptor(EventDescriptor* descriptor);

// A callback cell for a plain function f(payload): {f, shared adapter}.
EventCallback MakeCallback(void (*function)(void* payload));

} // namespace Events
