#pragma once
// Pushing the payload of an event raised outside the game core as the arguments its Lua
// handlers receive (signatures 0..30; the lists are in AppEventArgs.def).
#include <cstddef>
#include <cstdint>

struct lua_State;

namespace LuaSystem
{
namespace LuaEvent
{
// True for the signatures this file pushes.
bool IsAppSignature(uint32_t signature);
// The signature's argument words ("i0 i4"); "" for one outside 0..30.
const char* AppSignatureArgs(uint32_t signature);
// Pushes the arguments of one payload of payloadSize bytes and returns how many; a null
// payload pushes none. Raises "stack overflow" when the stack cannot take them.
int PushAppEventArgs(lua_State* state, uint32_t signature, const void* payload, size_t payloadSize);
} // namespace LuaEvent
} // namespace LuaSystem
