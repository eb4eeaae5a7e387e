#pragma once
// Where Lua failures go: one replaceable error sink. The default sink writes to "Lua.log"
// (through the script system's Log and print listener while one exists). The sink is read
// and swapped under the Lua lock.
#include <cstddef>

struct lua_State;

namespace LuaSystem
{
struct ErrorSink
{
    void* object = nullptr;
    void (*function)(void* object, const char* text) = nullptr;
};

ErrorSink DefaultErrorSink();
// Installs `sink` and returns the one it replaces.
ErrorSink SetErrorSink(ErrorSink sink);
void RestoreErrorSink(ErrorSink sink);

// Formats (2,048 bytes at most) and hands the text to the sink.
void ReportError(const char* format, ...) __attribute__((format(printf, 1, 2)));
// As ReportError, followed by "\r\nLua callstack:\r\n" and the state's call stack.
void ReportErrorWithCallstack(lua_State* state, const char* format, ...) __attribute__((format(printf, 2, 3)));
// Appends "source:line" for call levels 1 to 9 that have both, separated by "\r\n", to the
// zero-terminated text in `text` (capacity bytes); true when anything was appended.
bool GetCallstack(lua_State* state, char* text, size_t capacity);
// Reports the error value on top of the stack in the form for `code` (a LuaVM result
// code), without call stack; the value stays.
void ReportCallError(lua_State* state, int code);
// The form for a result code: "Runtime Error: %s", "Memory Allocation Error: %s",
// "Error Handler Error: %s", or "%s".
const char* CallErrorForm(int code);

constexpr size_t kMessageCapacity = 2048;
} // namespace LuaSystem
