#include "LuaSystem/ProtectedCall.h"

#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/NativeGuard.h"

namespace LuaSystem
{
namespace
{
const char kNativeCallerKey = 0;

struct NativePacket
{
    NativeBody body;
    void* context;
};

int NativeCallerBody(lua_State* state)
{
    const auto* packet = static_cast<const NativePacket*>(lua_touserdata(state, 1));
    lua_remove(state, 1);
    return packet->body(state, packet->context);
}

void PushNativeCaller(lua_State* state)
{
    lua_pushlightuserdata(state, const_cast<char*>(&kNativeCallerKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (lua_type(state, -1) != LUA_TFUNCTION)
    {
        // A state of another VM: a plain C function (allocates, unlike the stored one).
        lua_pop(state, 1);
        lua_pushcfunction(state, &Guarded<NativeCallerBody>);
    }
}
} // namespace

int RaiseNativeException(lua_State* state, const char* what)
{
    return luaL_error(state, "%s", what);
}

bool ProtectedCall(lua_State* state, int argumentCount, int resultCount)
{
    if (!state)
        return false;
    ScopedLock lock;
    const int code = LuaVM::MapResult(lua_pcall(state, argumentCount, resultCount, 0));
    if (code == 0)
        return true;
    ReportErrorWithCallstack(state, CallErrorForm(code), LuaVM::ErrorText(state, -1));
    lua_pop(state, 1);
    return false;
}

bool CProtectedCall(lua_State* state, lua_CFunction function, void* userData)
{
    if (!state || !function)
        return false;
    ScopedLock lock;
    const int code = LuaVM::MapResult(lua_cpcall(state, function, userData));
    if (code == 0)
        return true;
    ReportCallError(state, code);
    lua_pop(state, 1);
    return false;
}

bool CheckArgCount(lua_State* state, int count)
{
    return state && lua_gettop(state) == count;
}

bool HasArgCount(lua_State* state, int count)
{
    return state && lua_gettop(state) == count;
}

bool CallNative(lua_State* state, NativeBody body, void* context, int argumentCount, int resultCount,
                bool withCallstack)
{
    ScopedLock lock;
    NativePacket packet{body, context};
    // Stays within the stack room every state keeps for native code: no allocation here.
    PushNativeCaller(state);
    lua_pushlightuserdata(state, &packet);
    lua_insert(state, -(argumentCount + 2));
    lua_insert(state, -(argumentCount + 2));
    const int code = LuaVM::MapResult(lua_pcall(state, argumentCount + 1, resultCount, 0));
    if (code == 0)
        return true;
    if (withCallstack)
        ReportErrorWithCallstack(state, CallErrorForm(code), LuaVM::ErrorText(state, -1));
    else
        ReportCallError(state, code);
    lua_pop(state, 1);
    return false;
}

void InstallNativeCaller(lua_State* state)
{
    lua_pushlightuserdata(state, const_cast<char*>(&kNativeCallerKey));
    lua_pushcfunction(state, &Guarded<NativeCallerBody>);
    lua_rawset(state, LUA_REGISTRYINDEX);
}
} // namespace LuaSystem
