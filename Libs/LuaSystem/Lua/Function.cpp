/*
 * Compiles script text into function handles and calls them with native arguments. FromCode wraps
 * the text in a chunk that returns a function, runs the chunk and keeps the result. Call has two
 * routes: plain arguments are pushed directly before lua_pcall, while others travel in a
 * CallRequest to CallBody, which pushes them under protection. Both routes turn the single result
 * into a new registry reference, and a failure gives an empty Object.
 */
#include "LuaSystem/Lua/Function.h"

#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/Lua/Push.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaSystem/ScriptLoading.h"
#include "LuaVM/LuaVM.h"
#include "Platform/Format.h"

#include <cstring>

namespace Lua
{
void Argument::Push(lua_State* state) const
{
    switch (m_Kind)
    {
    case kNumber:
        lua_pushnumber(state, m_dNumber);
        break;
    case kBoolean:
        lua_pushboolean(state, m_bBoolean);
        break;
    case kString:
        // lua_pushstring copies the text, so the pointer has to stay valid only until this push.
        if (m_pText)
            lua_pushstring(state, m_pText);
        else
            lua_pushnil(state);
        break;
    case kObject:
        PushObject(state, *m_pObject);
        break;
    }
}

Function Function::FromCode(lua_State* state, const char* code)
{
    if (!state || !code)
        return Function();
    char chunk[LuaSystem::kMessageCapacity];
    // "function(a) return a end" gets just "return " in front, while "x = 1" becomes "return
    // function() x = 1 end". Running either chunk creates the function without executing its body.
    const bool whole = std::strlen(code) > 8 && std::strncmp(code, "function", 8) == 0;
    const int length = whole ? Platform::snprintf(chunk, sizeof chunk, "return %s", code)
                             : Platform::snprintf(chunk, sizeof chunk, "return function() %s end", code);
    if (length < 0)
    {
        // A cut chunk could be a different program.
        LuaSystem::ReportError("Error: %s", "code too long");
        return Function();
    }
    LuaSystem::ScopedLock lock;
    const int loaded = LuaVM::LoadText(state, chunk, size_t(length), chunk);
    if (loaded != 0)
    {
        LuaSystem::ReportError(loaded == LuaVM::kErrorMemory   ? "Memory Allocation Error: %s"
                               : loaded == LuaVM::kErrorSyntax ? "Syntax Error: %s"
                                                               : "Error: %s",
                               LuaVM::ErrorText(state, -1));
        lua_pop(state, 1);
        return Function();
    }
    if (!LuaSystem::ProtectedCall(state, 0, 1))
        return Function();
    Function result(state, -1);
    lua_pop(state, 1);
    // Running the chunk can succeed and still yield another type, so the result is checked before
    // it is handed out.
    if (!result.IsFunction())
        return Function();
    return result;
}

namespace
{
// Carries the call into CallBody and its result reference back out. It borrows the arguments,
// which must outlive the call.
struct CallRequest
{
    int32_t function;
    std::initializer_list<Argument> arguments;
    int32_t result;
};

int CallBody(lua_State* state, void* context)
{
    auto* request = static_cast<CallRequest*>(context);
    lua_rawgeti(state, LUA_REGISTRYINDEX, request->function);
    // The argument count has no limit here, so stack room is requested before pushing; failure
    // raises inside the protected call.
    luaL_checkstack(state, int(request->arguments.size()) + 1, "too many arguments");
    for (const Argument& argument : request->arguments)
        argument.Push(state);
    lua_call(state, int(request->arguments.size()), 1);
    // luaL_ref may allocate, so it runs under protection too. A nil result gives LUA_REFNIL, which
    // differs from LUA_NOREF, so the returned handle holds nil rather than being empty.
    request->result = luaL_ref(state, LUA_REGISTRYINDEX);
    return 0;
}
} // namespace

Object Function::Call(std::initializer_list<Argument> arguments) const
{
    LuaSystem::ScopedLock lock;
    lua_State* state = GetState();
    if (state && m_iRef != LUA_NOREF)
    {
        // Fetched first to check the type; on the direct route this same copy is the one that gets
        // called.
        lua_rawgeti(state, LUA_REGISTRYINDEX, GetRef());
        if (lua_type(state, -1) != LUA_TFUNCTION)
        {
            lua_pop(state, 1);
            state = nullptr;
        }
    }
    else
    {
        state = nullptr;
    }
    if (!state)
    {
        LuaSystem::ReportError("Attempt to call a Lua::Function with an invalid function");
        return Object();
    }
    // The common case, numbers and booleans, pushes without allocating and calls directly;
    // anything that may allocate is pushed inside the protected call. Direct pushes stay
    // within the LUA_MINSTACK slots every frame is guaranteed.
    bool plain = lua_gettop(state) + int(arguments.size()) <= LUA_MINSTACK;
    for (const Argument& argument : arguments)
        plain = plain && argument.IsPlain();
    if (!plain)
    {
        // CallBody fetches the function again by reference, so this copy is dropped to keep the
        // stack balanced.
        lua_pop(state, 1);
        CallRequest request{GetRef(), arguments, LUA_NOREF};
        if (!LuaSystem::CallNative(state, &CallBody, &request, 0, 0, true))
            return Object();
        return Object::FromRef(GetOwnerState(), request.result, GetGeneration());
    }
    for (const Argument& argument : arguments)
        argument.Push(state);
    // ProtectedCall's work, with the lock already held.
    const int code = LuaVM::MapResult(lua_pcall(state, int(arguments.size()), 1, 0));
    if (code != 0)
    {
        // The error text lives on the stack, so it is reported before the pop.
        LuaSystem::ReportErrorWithCallstack(state, LuaSystem::CallErrorForm(code), LuaVM::ErrorText(state, -1));
        lua_pop(state, 1);
        return Object();
    }
    // The result takes this handle's owner and generation, so both go stale together when the VM
    // closes.
    return Object::FromRef(GetOwnerState(), LuaSystem::TakeReference(state), GetGeneration());
}
} // namespace Lua
