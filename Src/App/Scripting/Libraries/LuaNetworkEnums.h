#pragma once
// The network enumeration tables (server types, join errors, chat targets, kick reasons,
// transport types, invalid ids), filled once into the main state's "LuaNetworkEnumsLibrary"
// and copied from there into every script context as globals.
#include "LuaVM/LuaVM.h"

namespace LuaNetworkEnums
{
// Adds the tables to the table on top of the stack.
void Fill(lua_State* state);
} // namespace LuaNetworkEnums
