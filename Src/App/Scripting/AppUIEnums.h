#pragma once
// The application's codes for UI scripts (popup priorities, save kinds and places, lens
// layers, slot states, ...), as the library "AppUIEnumsLibrary": one table per enumeration.
// Ordinary writable tables, shared by reference between the contexts that receive them.
struct lua_State;

namespace App
{
// "AppUIEnumsLibrary"
const char* AppUIEnumsLibraryName();
// Fills the library table on top of the stack; an enumeration table it already has is
// extended, not replaced. Leaves the stack as it found it.
void FillAppUIEnums(lua_State* state);
} // namespace App
