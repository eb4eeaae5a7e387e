#pragma once
// Events that exist only in Lua: scripts of different contexts talk through them.
//   LuaEvents.Name.Add(handler [, count])   in one context
//   LuaEvents.Name(1, 2)                    in another: every handler of that name runs,
//                                           in the thread of the context that added it.
// No list of names exists: an event comes into being when a script first reads it. Each
// thread has its own `LuaEvents` table (a cache of its event objects); the main state keeps
// the shared metatable `LuaEventFactory` and, in the indexer's upvalue, the name cache that
// links the handler lists of every thread under one name.
struct lua_State;

namespace LuaSystem
{
// Makes sure the factory exists and gives the thread's environment a new `LuaEvents`.
// A protected call in the main state; false when it failed (reported).
bool InstallLuaEvents(lua_State* thread);
} // namespace LuaSystem
