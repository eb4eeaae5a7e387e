#pragma once
// Native delivery of bound events into Lua: a subscribed handle is a listener {handle,
// OnEvent} of its row's event; OnEvent carries each delivery into the object's Dispatch.
#include <cstddef>
#include <cstdint>

#include "App/GameCoreSupport/Host/Lua/LuaEventArgPushers.h"
#include "Events/Core/EventDescriptor.h"

struct lua_State;

namespace LuaSystem
{
namespace LuaEvent
{
// The listener function of every row; its object is a handle's listener cell (the
// handle's m_pListener), so add and remove of one handle always pass the same pair. A cell
// whose handle was collected delivers nothing.
void OnEvent(void* cell, const void* record);
Events::ListenerDelegate CellDelegate(void* cell);

// Add's subscription: appends the listener of a handle that has none to its row's event and
// marks the handle subscribed. An event without a listener list leaves it unsubscribed, with a log line.
void SubscribeHandle(lua_State* state, void* handle);
// Takes a subscribed handle's listener off its event and clears the flag, without waiting
// for a dispatch of that event on another thread: a removal that dispatch still runs over
// leaves with it, and the cell is freed once no dispatch of the event can still hold it.
void UnsubscribeHandle(void* handle);
// The argument layout a game-core signature (31..79) pushes; false for any other signature.
bool FindSignatureLayout(uint32_t signature, Lua::EventArgLayout& layout);
// Where a signature's arguments begin in its payload: 0, 4 or 8 (0 outside 0..79).
uint32_t SignatureBlockOffset(uint32_t signature);
// Listener cells of collected handles not yet freed (tests).
size_t RetiredListenerCount();
} // namespace LuaEvent
} // namespace LuaSystem
