#pragma once
// The scripts' "Options" library behind the options screens: typed get and set of single
// entries of the application's four option stores, revert / save / reset, live audio volumes,
// display modes and adapters. Every change posts a local-machine event.
#include "LuaVM/LuaVM.h"

#include <cstdint>
#include <string>

namespace LuaOptionsLibrary
{
// Gives the script thread a read-only view of "Options" (built once in the main state).
void Register(lua_State* mainState, lua_State* thread);
// Returns the new library table.
int Open(lua_State* state);

// Shared by the getters and setters of every category (1 app, 2 sound, 3 graphics, 5 user;
// 4 is the key map, which has no store). The entry is named by arguments 1 and 2.
int PushOptionValue(lua_State* state, int32_t category);
int PushOptionDefault(lua_State* state, int32_t category);
// Sets the entry from argument 3 and posts OptionChanged.
void SetOptionValue(lua_State* state, int32_t category);

// folder + the category's file name. False (one log line, path left empty) for a category
// without a file or when the path would not fit in 2,047 characters: cut, it would name
// another file.
bool BuildOptionPath(const char16_t* folder, int32_t category, std::u16string& path);
} // namespace LuaOptionsLibrary
