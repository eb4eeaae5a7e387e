// What the remote tools cost a frame: re-running N unchanged live queries (each one call and
// one comparison), and parsing a hot-load request into its batch. Run by hand in a Release
// build: App_Bench --benchmark_filter=Tuner
#include <benchmark/benchmark.h>

#include <memory>
#include <string>

#include "App/Scripting/AppLuaScriptSystem.h"
#include "App/Tuner/Kitvault_HotLoader.h"
#include "App/Tuner/Tuner2Listener.h"
#include "App/Tuner/Tuner2LuaInspection.h"
#include "LuaSystem/LuaThread.h"

namespace
{
void Tuner_LiveQueriesPerFrame(benchmark::State& state)
{
    App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Create();
    {
        auto listener = std::make_unique<Tuner2Listener>();
        listener->InstallLuaCallbacks();
        std::unique_ptr<LuaSystem::LuaThread> context(system->CreateContext(0));
        system->InitializeContext(context.get());
        system->NotifyThreadReady(context->GetThread());
        TunerMessage reply;
        for (int64_t tag = 0; tag < state.range(0); ++tag)
        {
            reply.Reset(int32_t(tag), 64);
            Tuner2LuaInspection::Query(*listener, context->GetThread(), "return 42", int32_t(tag), reply);
        }
        for (auto _ : state)
            Tuner2LuaInspection::RunQueries(*listener);
        state.SetItemsProcessed(state.iterations() * state.range(0));
        context.reset();
        listener->RemoveLuaCallbacks();
    }
    App::AppLuaScriptSystem::Delete();
}
BENCHMARK(Tuner_LiveQueriesPerFrame)->Arg(1)->Arg(16)->Arg(256);

void Tuner_HotLoadParse(benchmark::State& state)
{
    std::string request;
    for (int i = 0; i < 64; ++i)
        request += (i ? ";" : "") + std::string("ARTDEF:Asset_") + std::to_string(i);
    request += "#BLP:Package_A;BLP:Package_B";
    KitvaultHotLoader loader;
    for (auto _ : state)
    {
        HotLoadBatch batch;
        benchmark::DoNotOptimize(loader.ParseRequest(request.c_str(), batch));
    }
    state.SetItemsProcessed(state.iterations() * 66);
}
BENCHMARK(Tuner_HotLoadParse);
} // namespace
