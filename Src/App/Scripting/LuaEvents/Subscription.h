#pragma once
// Native delivery of bound events into Lua: a subscribed handle is a listener {handle,
// OnEvent} of its row's event; OnEvent carries each delivery into the object's Dispatch.
#include "Events/Core/EventDescriptor.h"

struct lua_State;

namespace LuaSystem
{
namespace LuaEvent
{
// The listener of an event handle block: one function for every row, so add and remove of
// one handle always pass the same pair.
void OnEvent(void* handle, const void* record);
Events::ListenerDelegate HandleDelegate(void* handle);

// Add's subscription: appends the listener of a handle that has none to its row's event and
// marks the handle subscribed. An event without a listener list leaves it unsubscribed, with a log line.
void SubscribeHandle(lua_State* state, void* handle);
// Takes a subscribed handle's listener off its event and clears the flag.
void UnsubscribeHandle(void* handle);
} // namespace LuaEvent
} // namespace LuaSystem
