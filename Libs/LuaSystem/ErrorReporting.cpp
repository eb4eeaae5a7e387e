/*
 * Formats Lua failures into fixed buffers and hands them to one process-wide sink. Reports pass
 * through Deliver, which calls the current sink under the Lua lock; swapping the sink takes the
 * same lock, so a sink is not replaced by another thread in the middle of a report. Call stacks
 * are gathered separately and joined to the message before delivery.
 */
#include "LuaSystem/ErrorReporting.h"

#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaVM/LuaVM.h"
#include "Platform/Format.h"
#include "Platform/Log.h"

#include <cstdarg>
#include <cstring>

namespace LuaSystem
{
namespace
{
void WriteDefault(void*, const char* text)
{
    if (LuaScriptSystem* system = LuaScriptSystem::Get())
    {
        system->Log("%s", text);
        system->NotifyPrint(text);
        return;
    }
    // No script system (yet, or any more): the report still reaches the log.
    char line[kMessageCapacity + 2];
    // A full report of 2,047 characters, the line break and the terminator need 2,049 bytes, which
    // fit. If the formatter returns no positive count, the length is measured from the buffer.
    const int length = Platform::snprintf(line, sizeof line, "%s\n", text);
    Platform::LogWriteN(u"Lua.log", line, length > 0 ? uint32_t(length) : uint32_t(std::strlen(line)));
}

// Created on first use, so a report made during static initialisation already finds the default
// sink.
ErrorSink& CurrentSink()
{
    static ErrorSink s_sink{nullptr, &WriteDefault};
    return s_sink;
}

void Deliver(const char* text)
{
    ScopedLock lock;
    // Works on a copy, so a sink that installs another one while running does not change the call
    // in progress. A null function discards the text.
    const ErrorSink sink = CurrentSink();
    if (sink.function)
        sink.function(sink.object, text);
}
} // namespace

ErrorSink DefaultErrorSink()
{
    return ErrorSink{nullptr, &WriteDefault};
}

// The returned sink is what the caller later passes to RestoreErrorSink; nested replacements must
// be undone in reverse order.
ErrorSink SetErrorSink(ErrorSink sink)
{
    ScopedLock lock;
    const ErrorSink previous = CurrentSink();
    CurrentSink() = sink;
    return previous;
}

void RestoreErrorSink(ErrorSink sink)
{
    ScopedLock lock;
    CurrentSink() = sink;
}

void ReportError(const char* format, ...)
{
    char text[kMessageCapacity];
    va_list args;
    va_start(args, format);
    Platform::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    Deliver(text);
}

void ReportErrorWithCallstack(lua_State* state, const char* format, ...)
{
    char text[kMessageCapacity];
    va_list args;
    va_start(args, format);
    Platform::vsnprintf(text, sizeof text, format ? format : "", args);
    va_end(args);
    // Has to start as an empty string, because GetCallstack appends after whatever text is there.
    char stack[kMessageCapacity] = "";
    GetCallstack(state, stack, sizeof stack);
    char full[kMessageCapacity];
    // Message and stack share one buffer, so a very long message leaves less room for the stack.
    Platform::snprintf(full, sizeof full, "%s\r\nLua callstack:\r\n%s", text, stack);
    Deliver(full);
}

bool GetCallstack(lua_State* state, char* text, size_t capacity)
{
    if (!state || !text || capacity == 0)
        return false;
    ScopedLock lock;
    bool appended = false;
    // Level 0, the running function itself, is left out. Levels without a current line, such as C
    // functions, are skipped rather than ending the walk.
    for (int level = 1; level <= 9; ++level)
    {
        lua_Debug info;
        if (!lua_getstack(state, level, &info) || !lua_getinfo(state, "Sl", &info))
            continue;
        if (info.currentline <= 0 || !info.source)
            continue;
        // Measured again for each level to find the end of the text. Two levels give
        // "a.lua:3\r\nb.lua:7"; the separator also follows text the caller had already put there.
        const size_t used = std::strlen(text);
        if (used + 1 >= capacity)
            break;
        // short_src is the readable form of the source ("file:line", not a whole chunk).
        Platform::snprintf(text + used, capacity - used, "%s%s:%d", used ? "\r\n" : "", info.short_src,
                           info.currentline);
        appended = true;
    }
    return appended;
}

const char* CallErrorForm(int code)
{
    switch (code)
    {
    case LuaVM::kErrorErrorHandler:
        return "Error Handler Error: %s";
    case LuaVM::kErrorMemory:
        return "Memory Allocation Error: %s";
    case LuaVM::kErrorRuntime:
        return "Runtime Error: %s";
    default:
        return "%s";
    }
}

void ReportCallError(lua_State* state, int code)
{
    // The error text is passed as an argument, not as the format, so a "%" inside it prints
    // literally.
    ReportError(CallErrorForm(code), LuaVM::ErrorText(state, -1));
}
} // namespace LuaSystem
