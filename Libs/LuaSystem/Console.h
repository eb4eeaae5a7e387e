#pragma once
// Console support: typed Lua evaluated with its results and errors returned as text, and a
// description of a state's stack.
#include <cstddef>

struct lua_State;

namespace LuaSystem
{
// Runs `text` in the state. An expression list gives its results as text, separated by
// ", "; input containing "=", or of 1,000 characters or more, runs as a statement. Errors
// reported meanwhile are written into the output too (one per line). True when the text ran
// and nothing was reported. The previous error sink is back afterwards.
bool EvaluateConsoleInput(lua_State* state, const char* text, char* output, size_t size);
// Writes "-1: type(text), \n" for each stack position from the top down, or "Empty Stack".
void DumpStack(lua_State* state, char* buffer, size_t size);
} // namespace LuaSystem
