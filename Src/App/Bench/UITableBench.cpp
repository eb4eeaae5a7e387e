// The cost of the UI table's read-only view: a Lua loop calling UI.GetCursorPlotID() through
// the view against the same C function stored in a plain global table. Run by hand in a
// Release build: App_Bench --benchmark_filter=UITable
//   UITable_ThroughView should cost at most 2x UITable_PlainTable.
#include <benchmark/benchmark.h>

#include <memory>

#include "App/GameCoreSupport/GameCoreUIManager.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "LuaVM/LuaVM.h"

namespace
{
constexpr int kUITableCalls = 10000;

struct UITableRig
{
    App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Create();
    std::unique_ptr<LuaSystem::LuaThread> context;
    lua_State* thread = nullptr;
    int chunk = 0;
    explicit UITableRig(const char* loop)
    {
        App::GameCoreUIManager::SetInstance(new App::GameCoreUIManager());
        context.reset(system->CreateContext(0));
        system->InitializeContext(context.get());
        thread = context->GetThread();
        LuaSystem::RunString(thread, "Plain = {GetCursorPlotID = UI.GetCursorPlotID}");
        LuaSystem::ScopedLock lock;
        lua_settop(thread, 0);
        if (luaL_loadstring(thread, loop) == 0)
            chunk = lua_gettop(thread);
    }
    ~UITableRig()
    {
        lua_settop(thread, 0);
        context.reset();
        App::AppLuaScriptSystem::Delete();
        App::GameCoreUIManager::SetInstance(nullptr);
    }
    // The chunk runs in the context's environment like a script of the context.
    bool Run()
    {
        lua_pushvalue(thread, chunk);
        return lua_pcall(thread, 0, 0, 0) == 0;
    }
};

void RunUITableLoop(benchmark::State& state, const char* loop)
{
    UITableRig rig(loop);
    if (!rig.chunk)
    {
        state.SkipWithError("the loop did not compile");
        return;
    }
    LuaSystem::ScopedLock lock;
    for (auto _ : state)
    {
        if (!rig.Run())
        {
            state.SkipWithError("the loop raised an error");
            break;
        }
    }
    state.SetItemsProcessed(state.iterations() * kUITableCalls);
}

void UITable_ThroughView(benchmark::State& state)
{
    RunUITableLoop(state, "for i = 1, 10000 do UI.GetCursorPlotID() end");
}
BENCHMARK(UITable_ThroughView);

void UITable_PlainTable(benchmark::State& state)
{
    RunUITableLoop(state, "for i = 1, 10000 do Plain.GetCursorPlotID() end");
}
BENCHMARK(UITable_PlainTable);
} // namespace
