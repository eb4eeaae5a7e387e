// Raising a Lua-only event that reaches 10 handlers added in another thread, against calling
// the same 10 Lua functions from a Lua loop in one thread. Goal: at most 3 times the loop.
#include "LuaSystem/Libraries.h"
#include "LuaSystem/LuaAllocator.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaOnlyEvents.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/ScriptLoading.h"
#include "LuaSystem/ThreadEnvironment.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
// A thread whose globals hold the main state's (the full libraries) and its LuaEvents.
lua_State* FilledThread(LuaSystem::LuaScriptSystem& system)
{
    lua_State* thread = system.CreateThread();
    lua_State* main = system.GetMainState();
    LuaSystem::ScopedLock lock;
    LuaSystem::PushThreadEnvironment(main, thread);
    LuaSystem::CopyTable(main, LUA_GLOBALSINDEX);
    lua_settop(main, 0);
    LuaSystem::InstallLuaEvents(thread);
    return thread;
}

constexpr const char* kHandlers = "n = 0\n"
                                  "handlers = {}\n"
                                  "for i = 1, 10 do handlers[i] = function(a, b) n = n + a + b end end\n";

// Runs the global function `name` of the thread once per iteration.
void RunLoop(benchmark::State& state, lua_State* thread, const char* name)
{
    LuaSystem::ScopedLock lock;
    for (auto _ : state)
    {
        lua_getglobal(thread, name);
        if (lua_pcall(thread, 0, 0, 0) != 0)
        {
            state.SkipWithError(lua_tostring(thread, -1));
            break;
        }
    }
}

void LuaEventsTenHandlersInAnotherThread(benchmark::State& state)
{
    LuaSystem::LuaScriptSystem system(&LuaSystem::LuaAllocator, 110, 5);
    lua_State* a = FilledThread(system);
    lua_State* b = FilledThread(system);
    LuaSystem::RunString(a, kHandlers);
    LuaSystem::RunString(a, "for i = 1, 10 do LuaEvents.Name.Add(handlers[i]) end");
    LuaSystem::RunString(b, "function raise() LuaEvents.Name(1, 2) end");
    RunLoop(state, b, "raise");
}
BENCHMARK(LuaEventsTenHandlersInAnotherThread);

void LuaLoopOverTenFunctions(benchmark::State& state)
{
    LuaSystem::LuaScriptSystem system(&LuaSystem::LuaAllocator, 110, 5);
    lua_State* a = FilledThread(system);
    LuaSystem::RunString(a, kHandlers);
    LuaSystem::RunString(a, "function raise() for i = 1, 10 do handlers[i](1, 2) end end");
    RunLoop(state, a, "raise");
}
BENCHMARK(LuaLoopOverTenFunctions);
} // namespace
