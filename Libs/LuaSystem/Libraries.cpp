/*
 * Creates shared libraries in the main state and puts read-only views of them into thread
 * environments. RegisterLibrary checks its arguments, takes the lock and runs RegisterLibraryBody
 * in a protected call, so an error raised while building comes back as false. The body reuses or
 * creates the main-state global, and threads receive just a proxy of it.
 */
#include "LuaSystem/Libraries.h"

#include "LuaSystem/LuaLock.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaSystem/ThreadEnvironment.h"

namespace LuaSystem
{
namespace
{
// Pushing values shifts relative indices, so they are fixed first: with 5 values on the stack, -2
// becomes 4. Pseudo-indices stay as they are.
int Absolute(lua_State* state, int index)
{
    return (index < 0 && index > LUA_REGISTRYINDEX) ? lua_gettop(state) + index + 1 : index;
}

int ReadOnlyError(lua_State* state)
{
    return luaL_error(state, "Attempt to modify read-only table");
}

struct LibraryRequest
{
    lua_State* thread;
    const char* name;
    lua_CFunction create;
};

int RegisterLibraryBody(lua_State* state, void* data)
{
    const auto* request = static_cast<const LibraryRequest*>(data);
    if (!PushThreadEnvironment(state, request->thread))
        return luaL_error(state, "No environment for the thread of library %s.", request->name);
    lua_getglobal(state, request->name);
    if (lua_isnil(state, -1))
    {
        lua_pop(state, 1);
        LuaVM::PushNamedCClosure(state, request->create, "pData->createFunc", 0);
        lua_call(state, 0, 1);
        // lua_setglobal pops its value, so a copy stays behind for the proxy.
        lua_pushvalue(state, -1);
        lua_setglobal(state, request->name);
    }
    PushReadOnlyProxy(state);
    lua_setfield(state, -2, request->name);
    lua_pop(state, 2);
    return 0;
}
} // namespace

void CopyTable(lua_State* state, int sourceIndex)
{
    sourceIndex = Absolute(state, sourceIndex);
    const int target = lua_gettop(state);
    lua_pushnil(state);
    while (lua_next(state, sourceIndex))
    {
        // A second copy of the key goes below the value: lua_settable consumes one, and lua_next
        // needs the other to continue.
        lua_pushvalue(state, -2);
        lua_insert(state, -2);
        lua_settable(state, target);
    }
}

void CopyNamedFields(lua_State* state, int sourceIndex, const char* const* names)
{
    sourceIndex = Absolute(state, sourceIndex);
    const int target = lua_gettop(state);
    for (; names && *names; ++names)
    {
        lua_getfield(state, sourceIndex, *names);
        lua_setfield(state, target, *names);
    }
}

void PushReadOnlyProxy(lua_State* state)
{
    // The proxy must stay empty: Lua consults __newindex only for absent keys, so a key stored
    // here could be assigned without the error. For the same reason next finds no entries in it.
    lua_newtable(state);          // proxy
    lua_createtable(state, 0, 3); // its metatable
    lua_pushvalue(state, -3);
    lua_setfield(state, -2, "__index");
    // With this field set, a script's getmetatable returns false and its setmetatable raises.
    lua_pushboolean(state, 0);
    lua_setfield(state, -2, "__metatable");
    LuaVM::PushNamedCClosure(state, &Guarded<ReadOnlyError>, "lReadOnlyError", 0);
    lua_setfield(state, -2, "__newindex");
    lua_setmetatable(state, -2);
    // Moves the proxy into the original table's slot, so the stack height is the same as on entry.
    lua_replace(state, -2);
}

bool RegisterLibrary(lua_State* mainState, lua_State* thread, const char* name, lua_CFunction create)
{
    if (!mainState || !thread || !name || !create)
        return false;
    ScopedLock lock;
    LibraryRequest request{thread, name, create};
    return CallNative(mainState, &RegisterLibraryBody, &request, 0, 0);
}
} // namespace LuaSystem
