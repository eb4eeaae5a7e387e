/*
 * Runs Lua chunks and native bodies in protected calls, so that a raised error becomes a report
 * and a false return. CallNative takes the lock and hands over to CallNativeHoldingLock, which
 * packs body and context into a light userdata and calls one C function kept in the registry.
 * InstallNativeCaller has to store that function first; on a VM without it, a new one is pushed
 * for the call. TakeReference uses this route when the registry has no free slot.
 */
#include "LuaSystem/ProtectedCall.h"

#include "LuaSystem/ErrorReporting.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/NativeGuard.h"
#include "Platform/NumberConversion.h"

namespace LuaSystem
{
namespace
{
// Used by address as a registry key; the value is never read.
const char kNativeCallerKey = 0;

struct NativePacket
{
    NativeBody body;
    void* context;
};

int NativeCallerBody(lua_State* state)
{
    // The packet is on the calling C++ frame, which outlives the call. Removing it makes the
    // body's own arguments start at index 1.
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
    // The text goes through "%s" so that a percent sign in it is not read as a format.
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
    return CallNativeHoldingLock(state, body, context, argumentCount, resultCount, withCallstack);
}

bool CallNativeHoldingLock(lua_State* state, NativeBody body, void* context, int argumentCount, int resultCount,
                           bool withCallstack)
{
    NativePacket packet{body, context};
    // Two slots: within the LUA_MINSTACK room every frame is guaranteed, unless the caller
    // already used it (the stack then grows, which only fails when memory is exhausted).
    if (lua_gettop(state) + 2 > LUA_MINSTACK)
        lua_checkstack(state, 2);
    PushNativeCaller(state);
    lua_pushlightuserdata(state, &packet);
    // Two inserts move both values below the arguments: a, b, caller, packet becomes packet, a, b,
    // caller and then caller, packet, a, b.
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

int TakeReference(lua_State* state)
{
    if (lua_isnil(state, -1))
    {
        lua_pop(state, 1);
        return LUA_REFNIL;
    }
    // luaL_ref's free list: registry[0] holds the first free slot, each free slot the next.
    // Reusing a slot writes over an existing entry and allocates nothing.
    lua_rawgeti(state, LUA_REGISTRYINDEX, 0);
    // Before any slot has been freed, registry[0] is nil and reads as 0, which means the list is
    // empty.
    const int32_t freeSlot = Platform::WrapToInt32(lua_tonumber(state, -1));
    lua_pop(state, 1);
    if (freeSlot > 0)
    {
        // With registry[0] = 7 and registry[7] = 4, the 4 moves to registry[0], the value goes
        // into registry[7] and 7 is returned.
        lua_rawgeti(state, LUA_REGISTRYINDEX, freeSlot);
        lua_rawseti(state, LUA_REGISTRYINDEX, 0);
        lua_rawseti(state, LUA_REGISTRYINDEX, freeSlot);
        return freeSlot;
    }
    int ref = LUA_NOREF;
    // The value is passed as argument 1, so it leaves the stack on success and failure alike; on
    // failure ref keeps LUA_NOREF. CallNative locks again although the caller holds the lock, so
    // the lock has to be re-entrant.
    CallNative(
        state,
        [](lua_State* inner, void* context) {
            *static_cast<int*>(context) = luaL_ref(inner, LUA_REGISTRYINDEX);
            return 0;
        },
        &ref, 1, 0);
    return ref;
}

void InstallNativeCaller(lua_State* state)
{
    lua_pushlightuserdata(state, const_cast<char*>(&kNativeCallerKey));
    // Creating the function once here spares later calls the allocation.
    lua_pushcfunction(state, &Guarded<NativeCallerBody>);
    lua_rawset(state, LUA_REGISTRYINDEX);
}
} // namespace LuaSystem
