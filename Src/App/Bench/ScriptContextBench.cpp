// The cost of giving one new application script thread its libraries and tables
// (InitializeContext), without making and destroying the thread. Run by hand in a Release
// build: App_Bench --benchmark_filter=ScriptContext
#include <benchmark/benchmark.h>

#include <memory>

#include "App/Scripting/AppLuaScriptSystem.h"
#include "LuaSystem/LuaThread.h"

namespace
{
void ScriptContext_Initialize(benchmark::State& state)
{
    App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Create();
    {
        // The first context builds the shared libraries; later ones only copy and proxy.
        std::unique_ptr<LuaSystem::LuaThread> first(system->CreateContext(0));
        system->InitializeContext(first.get());
    }
    for (auto _ : state)
    {
        state.PauseTiming();
        std::unique_ptr<LuaSystem::LuaThread> context(system->CreateContext(0));
        state.ResumeTiming();
        system->InitializeContext(context.get());
        state.PauseTiming();
        context.reset();
        state.ResumeTiming();
    }
    App::AppLuaScriptSystem::Delete();
}
BENCHMARK(ScriptContext_Initialize);
} // namespace
