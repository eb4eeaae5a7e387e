#pragma once
// The scripts' "Search" library: named full-text search contexts that scripts fill with
// (type, name, description) records and query, over the application's search engine. Each hit
// comes back as {type, name with the matched words between the context's markers, snippet}.
#include "LuaVM/LuaVM.h"

namespace LuaSearchLibrary
{
// Gives the script thread a read-only view of "Search" (built once in the main state).
void Register(lua_State* mainState, lua_State* thread);
// Returns the new library table.
int Open(lua_State* state);
} // namespace LuaSearchLibrary
