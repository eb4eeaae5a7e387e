#pragma once
// Running outside text as Lua. Every loader goes through LuaVM::LoadText, so precompiled
// chunks are refused with a syntax error. (LuaScriptSystem::LoadFile, RunFile and
// ScriptFileExists live in ScriptLoading.cpp as well.)
#include <cstddef>

struct lua_State;

namespace LuaSystem
{
// Loads the bytes as a chunk named `chunkName` ("Unknown" when null; shown as given in
// messages) and runs it. Load failures report "Memory Allocation Error: %s",
// "File Error: %s", "Syntax Error: %s" or "Error: %s"; run failures as ProtectedCall does.
bool RunBuffer(lua_State* state, const char* bytes, size_t size, const char* chunkName);
// The same for a zero-terminated text, which is also the chunk name.
bool RunString(lua_State* state, const char* text);
// The form for a load result code.
const char* LoadErrorForm(int code);
} // namespace LuaSystem
