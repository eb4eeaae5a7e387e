// The cost of the UI table's read-only view: a Lua loop calling UI.GetCursorPlotID() through
// the view against the same C function stored in a plain global table. Run by hand in a
// Release build: App_Bench --benchmark_filter=UITable
//   UITable_ThroughView should cost at most 2x UITable_PlainTable.
//   UITable_HighlightPlots (600 plots from a script table) should cost at most 2x
//   UITable_HighlightDirect (the same three records and the layer posted from a C array).
#include <benchmark/benchmark.h>

#include <memory>
#include <vector>

#include "App/GameCoreSupport/Context/GameCore_Interfaces.h"
#include "App/GameCoreSupport/Context/Tests/MapOnlyGame.h"
#include "App/GameCoreSupport/UI/GameCoreUIManager.h"
#include "App/Scripting/AppLuaScriptSystem.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "Events/Systems/SerialBatching.h"
#include "GameCore/GameContext.h"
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

// A map 80 plots wide and nothing else, for the highlight's plot split.
class HighlightBenchPlayers final : public GameCoreStubs::Uncounted<GameCore::IPlayers>
{
public:
    void Prepare(bool) override {}
    void RefreshCaches(bool, bool) override {}
    GameCore::IPlayer* GetPlayer(int32_t) override { return nullptr; }
    uint32_t GetCacheVersion() override { return 0; }
    bool HasPlayer(int32_t) override { return false; }
};

class HighlightBenchMap final : public GameCoreStubs::EmptyMap
{
public:
    void GetMapRecord(GameCore::MapRecord* record) override
    {
        *record = GameCore::MapRecord{};
        record->width = 80;
        record->height = 60;
        record->plotCount = 80 * 60;
    }
};

class HighlightBenchGame final : public GameCoreStubs::MapOnlyGame
{
public:
    HighlightBenchGame() : MapOnlyGame(players, map, 0) {}
    HighlightBenchPlayers players;
    HighlightBenchMap map;
};

void UITable_HighlightPlots(benchmark::State& state)
{
    HighlightBenchGame game;
    GameCore::SetGameInterfaces(&game);
    {
        UITableRig rig("UI.HighlightPlots(0xEC9C1264, true, Plots)");
        LuaSystem::RunString(rig.thread, "Plots = {} for i = 1, 600 do Plots[i] = i * 3 end");
        if (!rig.chunk)
            state.SkipWithError("the call did not compile");
        LuaSystem::ScopedLock lock;
        for (auto _ : state)
        {
            if (!rig.Run())
            {
                state.SkipWithError("the call raised an error");
                break;
            }
            EventSystem_Serial::Discard();
        }
    }
    GameCore::ClearGameInterfaces();
}
BENCHMARK(UITable_HighlightPlots);

void UITable_HighlightDirect(benchmark::State& state)
{
    HighlightBenchGame game;
    GameCore::SetGameInterfaces(&game);
    std::vector<int32_t> plots(600);
    for (int32_t i = 0; i < 600; ++i)
        plots[size_t(i)] = (i + 1) * 3;
    for (auto _ : state)
    {
        std::vector<int32_t> copy(plots); // the call reads its list afresh as well
        benchmark::DoNotOptimize(
            Events::PostHexHighlight(0xEC9C1264u, true, copy.data(), 600, GameCore::GetMapWidth()));
        EventSystem_Serial::Discard();
    }
    GameCore::ClearGameInterfaces();
}
BENCHMARK(UITable_HighlightDirect);
} // namespace
