// Lua::Function::Call of a one-argument Lua function against the same work written bare
// against the C API (lock, push, protected call, result reference and its release).
#include "LuaSystem/Lua/Function.h"
#include "LuaSystem/LuaAllocator.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"

#include <benchmark/benchmark.h>

namespace
{
void HandleCall(benchmark::State& state)
{
    LuaSystem::LuaScriptSystem system(&LuaSystem::LuaAllocator, 110, 5);
    // Compiled once, outside the timed loop, so just the call itself is measured.
    const Lua::Function function = Lua::Function::FromCode(system.GetMainState(), "function(x) return x end");
    for (auto _ : state)
    {
        // The result object lives for one iteration, so giving up its reference is part of the
        // measured time.
        Lua::Object result = function.Call({1.0});
        benchmark::DoNotOptimize(result.GetRef());
    }
}
BENCHMARK(HandleCall);

void BareCall(benchmark::State& state)
{
    LuaSystem::LuaScriptSystem system(&LuaSystem::LuaAllocator, 110, 5);
    lua_State* L = system.GetMainState();
    const Lua::Function function = Lua::Function::FromCode(L, "function(x) return x end");
    const int functionRef = function.GetRef();
    for (auto _ : state)
    {
        // Taken and released inside the loop on purpose: the lock is part of the work being
        // compared.
        LuaSystem::Lock();
        lua_rawgeti(L, LUA_REGISTRYINDEX, functionRef);
        lua_pushnumber(L, 1.0);
        if (lua_pcall(L, 1, 1, 0) == 0)
        {
            // luaL_ref pops the result into the registry and luaL_unref frees the slot again, so
            // neither the stack nor the registry grows with the iterations.
            const int result = luaL_ref(L, LUA_REGISTRYINDEX);
            benchmark::DoNotOptimize(result);
            luaL_unref(L, LUA_REGISTRYINDEX, result);
        }
        else
        {
            // Removes the error value, keeping the stack level on this path too.
            lua_pop(L, 1);
        }
        LuaSystem::Unlock();
    }
}
BENCHMARK(BareCall);
} // namespace
