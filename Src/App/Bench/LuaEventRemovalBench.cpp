// Removing Lua handlers of a bound event outside a delivery. Figures only. Run by hand in a
// Release build:
//   App_Bench --benchmark_filter=LuaEventRemoval
// Goal: filling 1,000 entries and RemoveAll (with its compaction) costs at most twice filling
// 1,000 slots of a plain table and writing nil into them from Lua; FillOnly is the shared
// part. Remove of the last of n handlers (then its Add again) is reported for n = 10, 100,
// 1,000: one scan of the table.
#include <benchmark/benchmark.h>

#include <memory>

#include "App/Scripting/AppLuaScriptSystem.h"
#include "Events/EventSystem_GameCore.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "LuaVM/LuaVM.h"

namespace
{
constexpr const char* kRemovalSetUp = R"(
f = function() end
T = {}
function FillAndRemoveAll() for i = 1, 1000 do H[i] = f end E.RemoveAll() end
function FillAndClear() for i = 1, 1000 do T[i] = f end for i = 1, 1000 do T[i] = nil end end
function FillOnly() for i = 1, 1000 do T[i] = f end end
fs = {}
function AddHandlers(n) for i = 1, n do fs[i] = function() end E.Add(fs[i]) end end
function RemoveLast(n) E.Remove(fs[n]) E.Add(fs[n]) end
)";

struct RemovalRig
{
    App::AppLuaScriptSystem* system = nullptr;
    std::unique_ptr<LuaSystem::LuaThread> context;
    lua_State* thread = nullptr;

    RemovalRig()
    {
        if (!Events::DescriptorOf<GameCoreEvent::TurnBegin>().m_pListeners)
            GameCoreEventSystem::RegisterEvents();
        system = App::AppLuaScriptSystem::Create();
        context.reset(system->CreateContext(0));
        system->InitializeContext(context.get());
        thread = context->GetThread();
        LuaSystem::ScopedLock lock;
        lua_getglobal(thread, "Events");
        lua_getfield(thread, -1, "TurnBegin");
        lua_pushvalue(thread, -1);
        lua_setglobal(thread, "E");
        lua_getfield(thread, -1, "Count");
        lua_getupvalue(thread, -1, 1);
        lua_setglobal(thread, "H");
        lua_settop(thread, 0);
        LuaSystem::RunString(thread, kRemovalSetUp);
    }
    ~RemovalRig()
    {
        context.reset();
        App::AppLuaScriptSystem::Delete();
    }
    void Run(benchmark::State& state, const char* function, int argument)
    {
        LuaSystem::ScopedLock lock;
        for (auto _ : state)
        {
            lua_getglobal(thread, function);
            lua_pushnumber(thread, argument);
            lua_pcall(thread, 1, 0, 0);
        }
        lua_settop(thread, 0);
    }
};

void LuaEventRemoval_FillAndRemoveAll1000(benchmark::State& state)
{
    RemovalRig rig;
    rig.Run(state, "FillAndRemoveAll", 0);
}
BENCHMARK(LuaEventRemoval_FillAndRemoveAll1000);

void LuaEventRemoval_FillAndWriteNil1000(benchmark::State& state)
{
    RemovalRig rig;
    rig.Run(state, "FillAndClear", 0);
}
BENCHMARK(LuaEventRemoval_FillAndWriteNil1000);

void LuaEventRemoval_FillOnly1000(benchmark::State& state)
{
    RemovalRig rig;
    rig.Run(state, "FillOnly", 0);
}
BENCHMARK(LuaEventRemoval_FillOnly1000);

void LuaEventRemoval_RemoveOneOfN(benchmark::State& state)
{
    RemovalRig rig;
    const auto n = static_cast<int>(state.range(0));
    {
        LuaSystem::ScopedLock lock;
        lua_getglobal(rig.thread, "AddHandlers");
        lua_pushnumber(rig.thread, n);
        lua_pcall(rig.thread, 1, 0, 0);
        lua_settop(rig.thread, 0);
    }
    rig.Run(state, "RemoveLast", n);
}
BENCHMARK(LuaEventRemoval_RemoveOneOfN)->Arg(10)->Arg(100)->Arg(1000);
} // namespace
