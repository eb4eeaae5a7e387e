#pragma once
// The two global Lua functions by which scripts hold and release the GameCore event being
// dispatched: ReferenceCurrentGameCoreEvent() -> sequence number (0 when none) and
// ReleaseGameCoreEvent(sequence).
struct lua_State;

namespace Events
{

int LuaReferenceCurrentGameCoreEvent(lua_State* state);
int LuaReleaseGameCoreEvent(lua_State* state);
// Signature printers: push "int ReferenceCurrentGameCoreEvent( void )" and
// "void ReleaseGameCoreEvent( uint )".
int LuaReferenceCurrentGameCoreEventSignature(lua_State* state);
int LuaReleaseGameCoreEventSignature(lua_State* state);

// Adds both functions to the static table of global Lua functions; called once at start-up.
// An addition to a full table is ignored; true when both were added.
bool RegisterGameCoreLuaFunctions();

} // namespace Events
