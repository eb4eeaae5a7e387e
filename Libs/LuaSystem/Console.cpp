/*
 * Evaluates typed Lua into a caller's text buffer and prints a state's stack. Input is first tried
 * as an expression list wrapped into the global table _cmdr, whose numbered entries are then
 * turned into text; other input runs as a statement. While it runs, a temporary error sink writes
 * reports into the same buffer through a shared cursor and remaining count, so errors and results
 * follow one another. The Lua lock is held throughout, and the old sink returns before the capture
 * object goes out of scope.
 */
#include "LuaSystem/Console.h"

#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaSystem/ScriptLoading.h"
#include "LuaVM/LuaVM.h"
#include "Platform/Format.h"

#include <cstring>

namespace LuaSystem
{
namespace
{
// State of the temporary sink. The cursor and count are pointers because CollectResults continues
// writing where the errors ended.
struct Capture
{
    bool failed = false;
    char** cursor;
    size_t* remaining;
    const char* separator = "";
};

// Advances only on a positive count: a cut text gives -1 and leaves the cursor.
void Append(char** cursor, size_t* remaining, const char* first, const char* second)
{
    // Also covers a caller's size of 0, where not even a terminator may be written.
    if (*remaining == 0)
        return;
    const int written = Platform::snprintf(*cursor, *remaining, "%s%s", first, second);
    if (written > 0)
    {
        *cursor += written;
        *remaining -= size_t(written);
    }
}

void CaptureError(void* object, const char* text)
{
    auto* capture = static_cast<Capture*>(object);
    Append(capture->cursor, capture->remaining, capture->separator, text);
    // Empty before the first error and a line break afterwards: errors "a" and "b" give "a\nb".
    capture->separator = "\n";
    capture->failed = true;
}

struct Results
{
    char** cursor;
    size_t* remaining;
};

// Runs in a protected call, since global access and table writes can raise. A _cmdr that is
// missing or no table gives no output.
int CollectResults(lua_State* state, void* data)
{
    auto* results = static_cast<Results*>(data);
    lua_getglobal(state, "_cmdr");
    if (!lua_istable(state, -1))
        return 0;
    const int table = lua_gettop(state);
    const char* prefix = "";
    lua_pushnil(state);
    while (lua_next(state, table))
    {
        // Named entries become globals instead of output: the input "_cmdr = {x = 5}" runs as a
        // statement and then sets x to 5 here. The key is duplicated first because lua_settable
        // consumes one copy and lua_next needs the other.
        if (lua_type(state, -2) != LUA_TNUMBER)
        {
            lua_pushvalue(state, -2);
            lua_insert(state, -2);
            lua_settable(state, LUA_GLOBALSINDEX);
            continue;
        }
        lua_getglobal(state, "tostring");
        // Puts the function below the value, leaving the key underneath for lua_next. When the
        // call fails nothing is popped here, so this relies on ProtectedCall leaving no value
        // behind.
        lua_insert(state, -2);
        if (ProtectedCall(state, 1, 1))
        {
            const char* text = lua_tostring(state, -1);
            Append(results->cursor, results->remaining, prefix, text ? text : "");
            prefix = ", ";
            lua_pop(state, 1);
        }
    }
    return 0;
}
} // namespace

bool EvaluateConsoleInput(lua_State* state, const char* text, char* output, size_t size)
{
    if (!text || !output || !state)
        return false;
    if (size > 0)
        output[0] = 0;
    char* cursor = output;
    size_t remaining = size;
    Capture capture;
    capture.cursor = &cursor;
    capture.remaining = &remaining;

    ScopedLock lock;
    const ErrorSink previous = SetErrorSink(ErrorSink{&capture, &CaptureError});
    bool ran;
    // The length limit keeps the wrapped chunk whole: 999 characters plus 10 of wrapping and the
    // terminator take 1,010 of the 2,048 bytes. Any "=" counts, even in a comparison such as "a ==
    // b".
    if (std::strchr(text, '=') || std::strlen(text) > 999)
    {
        ran = RunString(state, text);
    }
    else
    {
        char chunk[kMessageCapacity];
        // "1+1, 3" becomes "_cmdr = {1+1, 3}" and ends up as the output "2, 3".
        Platform::snprintf(chunk, sizeof chunk, "_cmdr = {%s}", text);
        if (LuaVM::LoadText(state, chunk, std::strlen(chunk), chunk) != 0)
        {
            // Not an expression list, for example "do f() end": the compile message is dropped and
            // the text is run unwrapped, so an error in it is reported against what was typed.
            lua_pop(state, 1);
            ran = RunString(state, text);
        }
        else
        {
            ran = ProtectedCall(state, 0, 0);
        }
    }
    if (ran)
    {
        Results results{&cursor, &remaining};
        CallNative(state, &CollectResults, &results, 0, 0);
    }
    // Done whether or not the text ran, so a later input cannot pick up these results and the
    // values can be collected.
    CallNative(
        state,
        [](lua_State* inner, void*) {
            lua_pushnil(inner);
            lua_setglobal(inner, "_cmdr");
            return 0;
        },
        nullptr, 0, 0);
    // The sink points at the local `capture`, so it must be replaced before returning.
    RestoreErrorSink(previous);
    return ran && !capture.failed;
}

void DumpStack(lua_State* state, char* buffer, size_t size)
{
    if (!buffer || size == 0 || !state)
        return;
    ScopedLock lock;
    buffer[0] = 0;
    const int count = lua_gettop(state);
    if (count == 0)
    {
        Platform::snprintf(buffer, size, "Empty Stack");
        return;
    }
    char* cursor = buffer;
    size_t remaining = size;
    for (int position = -1; position >= -count; --position)
    {
        const char* typeName = lua_typename(state, lua_type(state, position));
        const char* text = "";
        lua_pushliteral(state, "tostring");
        lua_rawget(state, LUA_GLOBALSINDEX);
        // The pushed function has moved every entry down by one, hence position - 1. Converting a
        // copy through tostring keeps lua_tostring from changing a number in its original slot.
        lua_pushvalue(state, position - 1);
        const bool converted = lua_pcall(state, 1, 1, 0) == 0 && lua_isstring(state, -1);
        if (converted)
            text = lua_tostring(state, -1);
        const int written = Platform::snprintf(cursor, remaining, "%i: %s(%s), \n", position, typeName, text);
        // Popped after the formatting, because `text` points into the string on the stack. One
        // value is there whether the call succeeded or failed.
        lua_pop(state, 1);
        // A cut entry ends the text: later entries must not overwrite it.
        if (written < 0 || size_t(written) >= remaining)
            break;
        cursor += written;
        remaining -= size_t(written);
    }
}
} // namespace LuaSystem
