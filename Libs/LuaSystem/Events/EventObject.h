#pragma once
// Event objects: what reading a bound name from a context's `Events` table makes.
//   O = { Add, Call, CallImmediate, Count, Dispatch, Remove, RemoveAll }   -- closures "func" over H
//   H = handler table { [1..n] handlers, callback_thread = T, event_handle = handle userdata };
//       its dispatching and dirty flags live in the handle block (DispatchFlags)
//   T = callback thread; its globals are { _Event = O } reading and writing through to the
//       creating thread's globals
// O gets a metatable of its own that hides itself and forwards O(...) to the Call it held
// when it was made.
#include "LuaSystem/Events/EventBinding.h"

namespace LuaSystem
{
namespace LuaEvent
{
// The whole factory body for one row: pushes the new object and returns 1. Raises the VM's
// memory error when an allocation fails; nothing half-built stays reachable.
int Create(lua_State* state, const EventHandleKind& kind, uint32_t row, const EventMethods& methods);

// Pushes the new handler table (one value) for the object at objectIndex (absolute).
void CreateHandle(lua_State* state, int objectIndex, const EventHandleKind& kind, uint32_t row);
// Sets the seven methods on the object just below the top, over the handler table on top.
// The stack is left as found.
void AddMethods(lua_State* state, const EventMethods& methods);

// Count: the handler table's length, as a signed 32-bit number. Arguments are ignored.
int lCount(lua_State* state);

// The bodies a factory starts from: each raises "Events.<Method> is not available yet". The
// application's event catalogue replaces all seven with its delivery, posting and removal, so
// only an object made without a catalogue (tests, benchmarks) keeps them.
const EventMethods& PendingEventMethods();
} // namespace LuaEvent

// Gives the object on top its own metatable: "__metatable" a new empty table, "__call"
// "lMetaCall" over the object's current Call. The stack is left as found.
void SetEventMetatable(lua_State* state);
// "__call" of event objects: calls the captured Call with the arguments after the object,
// asking for no results, and returns none.
int lMetaCall(lua_State* state);
} // namespace LuaSystem
