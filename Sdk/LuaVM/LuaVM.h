#pragma once
// The Lua 5.1 C API. Debian's C++ build keeps C names, so the headers are wrapped as usual.
// Lua errors are C++ exceptions in this build: they unwind our frames and run destructors.
#include <lua5.1/lua.hpp>

#include <cstddef>

// What the program needs of the VM beyond plain Lua 5.1.
namespace LuaVM
{
// Result codes as the rest of the program knows them. Lua's own codes are mapped once, by
// MapResult; any other non-zero code (the C++ build gives -1 when a foreign exception
// reached a protected call) passes through unchanged.
enum ResultCode : int
{
    kOk = 0,
    kErrorSyntax = -4,
    kErrorFile = -5,
    kErrorRuntime = -100,
    kErrorMemory = -200,
    kErrorErrorHandler = -300,
};
int MapResult(int luaCode);

// The state settings record the script system keeps; nothing in it is used.
struct HksStateSettings
{
};

// The one loader of outside text. A chunk that starts with the bytecode signature byte is
// refused with kErrorSyntax and the message "binary chunks are not accepted" (crafted
// bytecode can corrupt memory); otherwise the text is compiled under the given chunk name.
// Pushes the function or the error message; returns a ResultCode.
int LoadText(lua_State* state, const char* text, size_t size, const char* chunkName);

// Pushes a C closure (taking `upvalues` values from the stack) and records its debug name
// in a weak-keyed registry table, for error texts.
void PushNamedCClosure(lua_State* state, lua_CFunction function, const char* name, int upvalues);
// The debug name of the closure at the index, null when it has none.
const char* GetClosureName(lua_State* state, int index);

// Argument errors that name the called function, falling back to the closure's debug name
// when the call site gives none. Both raise; the int result is for `return` statements.
int ArgError(lua_State* state, int argument, const char* message);
int TypeError(lua_State* state, int argument, const char* expected);
lua_Number CheckNumber(lua_State* state, int argument);
void CheckTable(lua_State* state, int argument);

// The text of the error value at the index: strings and numbers as they are, anything else
// described by its type (a foreign exception leaves a function there).
const char* ErrorText(lua_State* state, int index);

// (The VM's own error callback has no counterpart: the program formatted its text and then
// discarded it.)
} // namespace LuaVM
