/*
 * Gives each script thread its own global table and records which threads exist.
 * InstallThreadTables has to run first: it stores `Threads` under a registry key and passes the
 * tables to the create and destroy closures as upvalues, so reassigning the globals doesn't affect
 * them. Creation enters a thread in both tables and in a native set. Destruction removes it from
 * `Threads` and the set, and the weak entry goes when the thread is collected.
 */
#include "LuaSystem/ThreadEnvironment.h"

#include "LuaSystem/NativeGuard.h"

#include <unordered_set>

namespace LuaSystem
{
namespace
{
// Threads made by _CreateThread that still have their entry in `Threads` (so they are alive).
std::unordered_set<lua_State*>& LiveThreads()
{
    static std::unordered_set<lua_State*> s_threads;
    return s_threads;
}

// Only the address is used, as a registry key that no other code can produce by chance.
const char kThreadsKey = 0;

int CreateThreadBody(lua_State* state)
{
    lua_State* thread = lua_newthread(state);
    lua_newtable(state);
    lua_pushvalue(state, -1);
    lua_setfenv(state, -3); // the thread's globals
    // Threads[thread] = environment
    lua_pushvalue(state, -2);
    lua_pushvalue(state, -2);
    lua_rawset(state, lua_upvalueindex(1));
    lua_pop(state, 1);
    // WeakThreads[thread] = true
    lua_pushvalue(state, -1);
    lua_pushboolean(state, 1);
    lua_rawset(state, lua_upvalueindex(2));
    LiveThreads().insert(thread);
    return 1;
}

int DestroyThreadBody(lua_State* state)
{
    if (lua_type(state, 1) != LUA_TTHREAD)
        return 0;
    // The set holds bare pointers, so the entry goes together with the strong reference: a later
    // thread could be given the same address.
    LiveThreads().erase(lua_tothread(state, 1));
    lua_settop(state, 1);
    lua_pushnil(state);
    lua_rawset(state, lua_upvalueindex(1));
    return 0;
}
} // namespace

void InstallThreadTables(lua_State* mainState)
{
    lua_newtable(mainState); // Threads
    lua_pushlightuserdata(mainState, const_cast<char*>(&kThreadsKey));
    lua_pushvalue(mainState, -2);
    lua_rawset(mainState, LUA_REGISTRYINDEX);
    lua_pushvalue(mainState, -1);
    lua_setglobal(mainState, "Threads");

    lua_newtable(mainState); // WeakThreads
    lua_createtable(mainState, 0, 1);
    lua_pushliteral(mainState, "k");
    lua_setfield(mainState, -2, "__mode");
    lua_setmetatable(mainState, -2);
    lua_pushvalue(mainState, -1);
    lua_setglobal(mainState, "WeakThreads");

    // The closure consumes these two copies. The originals stay, and popping WeakThreads leaves
    // `Threads` as the single upvalue of _DestroyThread.
    lua_pushvalue(mainState, -2);
    lua_pushvalue(mainState, -2);
    LuaVM::PushNamedCClosure(mainState, &Guarded<CreateThreadBody>, "lCreateThread", 2);
    lua_setglobal(mainState, "_CreateThread");
    lua_pop(mainState, 1);
    LuaVM::PushNamedCClosure(mainState, &Guarded<DestroyThreadBody>, "lDestroyThread", 1);
    lua_setglobal(mainState, "_DestroyThread");
}

// Leaves two values on the stack in either case, so the caller pops two even when the result is
// false.
bool PushThreadEnvironment(lua_State* state, lua_State* thread)
{
    lua_pushthread(thread);
    if (thread != state)
        lua_xmove(thread, state, 1);
    // A raw read of Threads[thread]: the entry a traversal would find.
    lua_pushlightuserdata(state, const_cast<char*>(&kThreadsKey));
    lua_rawget(state, LUA_REGISTRYINDEX);
    if (!lua_istable(state, -1))
    {
        lua_pop(state, 1);
        lua_pushnil(state);
        return false;
    }
    lua_pushvalue(state, -2);
    lua_rawget(state, -2);
    lua_remove(state, -2);
    return !lua_isnil(state, -1);
}

void ClearTable(lua_State* state, int index)
{
    if (!lua_istable(state, index))
        return;
    // The pushes below would shift a relative index, so with three values on the stack -1 becomes
    // 3. Pseudo-indices stay as they are.
    if (index < 0 && index > LUA_REGISTRYINDEX)
        index = lua_gettop(state) + index + 1;
    lua_pushnil(state);
    while (lua_next(state, index))
    {
        lua_pop(state, 1);
        // The rawset uses up one copy of the key and the other continues the traversal.
        lua_pushvalue(state, -1);
        lua_pushnil(state);
        lua_rawset(state, index); // clearing existing fields is allowed during a traversal
    }
}

int LuaClearTable(lua_State* state)
{
    ClearTable(state, 1);
    return 0;
}

bool IsLiveThread(lua_State* thread)
{
    return LiveThreads().count(thread) != 0;
}

void ForgetLiveThreads()
{
    LiveThreads().clear();
}
} // namespace LuaSystem
