#pragma once
// Names that every event delivery looks up. lua_getfield hashes and interns its text on each
// call; these are interned once per VM and kept in the registry under fixed integer keys, so
// a lookup pushes the string with one raw read of the registry instead.
#include "LuaVM/LuaVM.h"

namespace LuaSystem
{
enum class InternedName : int
{
    Event,       // "_Event"
    Dispatch,    // "Dispatch"
    StateName,   // "StateName"
    EventHandle, // "event_handle"
};

// Interns every name into the VM's registry (done once per VM, with the native caller).
void InstallInternedNames(lua_State* state);
// Pushes the installed name and returns true; pushes nothing and returns false when the VM
// has none. Raw reads only: it neither allocates nor raises.
bool PushInstalledName(lua_State* state, InternedName name);
// Pushes the name, through lua_pushstring when the VM has none installed.
void PushInternedName(lua_State* state, InternedName name);
// lua_getfield(state, index, name) through the interned name: the same ordinary lookup
// (metamethods take part), without hashing the text.
void GetInternedField(lua_State* state, int index, InternedName name);
} // namespace LuaSystem
