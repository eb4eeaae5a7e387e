// A GameEvents raise reaching 10 handlers in two script contexts, against calling the same 10
// Lua functions with lua_pcall from C++, both measured in the same run (best of many rounds).
// The ratio guides the Lua event bindings; there is no goal. Run by hand in a Release build:
// App_Bench --benchmark_filter=GameEvents
#include <benchmark/benchmark.h>

#include <algorithm>
#include <chrono>
#include <memory>

#include "App/Scripting/AppLuaScriptSystem.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "LuaVM/LuaVM.h"

namespace
{
constexpr int kCallsPerRound = 200;
constexpr int kRounds = 50;

template <class Work> double FastestMicroseconds(Work& work)
{
    double fastest = 1e30;
    for (int i = 0; i < kRounds; ++i)
    {
        const auto start = std::chrono::steady_clock::now();
        work();
        const std::chrono::duration<double, std::micro> elapsed = std::chrono::steady_clock::now() - start;
        fastest = std::min(fastest, elapsed.count());
    }
    return fastest;
}

void GameEvents_CallTenHandlersAgainstPcall(benchmark::State& state)
{
    App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Create();
    std::unique_ptr<LuaSystem::LuaThread> a(system->CreateContext(0));
    std::unique_ptr<LuaSystem::LuaThread> b(system->CreateContext(0));
    system->InitializeContext(a.get());
    system->InitializeContext(b.get());
    // Five handlers in each context; the plain calls use ten functions of the same shape.
    const char* handlers = "for i = 1, 5 do GameEvents.X.Add(function(x) return x end) end\n";
    lua_State* thread = b->GetThread();
    if (!LuaSystem::RunString(a->GetThread(), handlers) || !LuaSystem::RunString(thread, handlers) ||
        !LuaSystem::RunString(thread, "Raise = GameEvents.X.Call\n"
                                      "Plain = {} for i = 1, 10 do Plain[i] = function(x) return x end end"))
    {
        state.SkipWithError("the handlers did not load");
        a.reset();
        b.reset();
        App::AppLuaScriptSystem::Delete();
        return;
    }

    auto raise = [&] {
        LuaSystem::ScopedLock lock;
        for (int i = 0; i < kCallsPerRound; ++i)
        {
            lua_getglobal(thread, "Raise");
            lua_pushnumber(thread, i);
            lua_pcall(thread, 1, 1, 0);
            lua_pop(thread, 1);
        }
    };
    auto plain = [&] {
        LuaSystem::ScopedLock lock;
        lua_getglobal(thread, "Plain");
        for (int i = 0; i < kCallsPerRound; ++i)
            for (int k = 1; k <= 10; ++k)
            {
                lua_rawgeti(thread, -1, k);
                lua_pushnumber(thread, i);
                lua_pcall(thread, 1, 1, 0);
                lua_pop(thread, 1);
            }
        lua_pop(thread, 1);
    };
    double raiseTime = 0.0, plainTime = 0.0;
    for (auto _ : state)
    {
        raiseTime = FastestMicroseconds(raise);
        plainTime = FastestMicroseconds(plain);
    }
    state.counters["raise_us"] = raiseTime / kCallsPerRound;
    state.counters["pcall10_us"] = plainTime / kCallsPerRound;
    state.counters["ratio"] = raiseTime / plainTime;
    a.reset();
    b.reset();
    App::AppLuaScriptSystem::Delete();
}
BENCHMARK(GameEvents_CallTenHandlersAgainstPcall)->Iterations(1)->Unit(benchmark::kMillisecond);
} // namespace
