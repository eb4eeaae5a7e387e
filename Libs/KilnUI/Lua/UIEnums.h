#pragma once
// The UI's constants for scripts (button states, mouse callback kinds, drag phases, input
// message types, gestures, key codes), as the library "UIEnumsLibrary" with one sub-table
// each. Ordinary writable tables, shared by reference between the contexts that receive them.
struct lua_State;

namespace KilnUI
{
// "UIEnumsLibrary"
const char* UIEnumsLibraryName();
// Fills the library table on top of the stack; a sub-table it already has is filled again,
// not replaced. Leaves the stack as it found it.
void FillUIEnums(lua_State* state);
// How many assignments `Keys` receives (tests).
int KeyAssignmentCount();
} // namespace KilnUI
