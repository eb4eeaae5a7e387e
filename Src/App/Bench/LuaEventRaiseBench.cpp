// Raising bound events from Lua. Figures only. Run by hand in a Release build:
//   App_Bench --benchmark_filter=LuaEventRaise
// Goals, each against its baseline in the same run:
// - Call: 1,000 Events.UnitSelectionChanged.Call(3, 17) from a Lua loop cost at most twice the
//   same loop calling a C closure with the same arguments that posts the same record natively
//   (Events::Queue<SerialEvent::UnitSelectionChanged>).
// - CallImmediate: TurnBegin's CallImmediate(1) reaching 10 Lua handlers costs at most twice
//   10 lua_pcall of the same functions plus one raise of a dispatch entry without listeners.
// Reported: a game-core Call against the native PostRecord of the same record.
#include <benchmark/benchmark.h>

#include <memory>

#include "App/Scripting/AppLuaScriptSystem.h"
#include "Events/EventSystem_GameCore.h"
#include "Events/Systems/EventSystem_Serial.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "LuaVM/LuaVM.h"
#include "Platform/NumberConversion.h"

namespace
{
constexpr const char* kRaiseSetUp = R"(
local Call = Events.UnitSelectionChanged.Call
function LuaCalls() for i = 1, 1000 do Call(3, 17) end end
function NativeCalls() for i = 1, 1000 do NativePost(3, 17) end end
local TurnCall = Events.TurnEnd.Call
function GameCoreCalls() for i = 1, 1000 do TurnCall() end end
handlers = {}
for i = 1, 10 do handlers[i] = function(t) end Events.TurnBegin.Add(handlers[i]) end
)";

// The baseline of Call: the arguments read as the reader reads them, the native post.
int NativePost(lua_State* state)
{
    const auto player = static_cast<int16_t>(Platform::TruncateToInt32(lua_tonumber(state, 1)));
    const int32_t id = Platform::TruncateToInt32(lua_tonumber(state, 2));
    if (auto record = Events::Queue<SerialEvent::UnitSelectionChanged>())
    {
        record->m_Unit = {player, 1, id};
    }
    return 0;
}

struct RaiseRig
{
    App::AppLuaScriptSystem* system = nullptr;
    std::unique_ptr<LuaSystem::LuaThread> context;
    lua_State* thread = nullptr;

    RaiseRig()
    {
        if (!Events::DescriptorOf<GameCoreEvent::TurnBegin>().m_pListeners)
            GameCoreEventSystem::RegisterEvents();
        if (!Events::SerialSystem::Get().Descriptors()[1].m_pListeners)
            SerialEventSystem::RegisterEvents();
        system = App::AppLuaScriptSystem::Create();
        context.reset(system->CreateContext(0));
        system->InitializeContext(context.get());
        thread = context->GetThread();
        LuaSystem::ScopedLock lock;
        lua_pushcfunction(thread, &NativePost);
        lua_setglobal(thread, "NativePost");
        LuaSystem::RunString(thread, kRaiseSetUp);
    }
    ~RaiseRig()
    {
        context.reset();
        App::AppLuaScriptSystem::Delete();
        EventSystem_Serial::Publish();
        EventSystem_GameCore::Publish();
    }
    // Runs the global function once per iteration; the queues are emptied outside the timing.
    void Run(benchmark::State& state, const char* function)
    {
        LuaSystem::ScopedLock lock;
        for (auto _ : state)
        {
            lua_getglobal(thread, function);
            lua_pcall(thread, 0, 0, 0);
            state.PauseTiming();
            EventSystem_Serial::Publish();
            EventSystem_GameCore::Publish();
            state.ResumeTiming();
        }
        lua_settop(thread, 0);
    }
};

void LuaEventRaise_Call1000(benchmark::State& state)
{
    RaiseRig rig;
    rig.Run(state, "LuaCalls");
}
BENCHMARK(LuaEventRaise_Call1000);

void LuaEventRaise_NativeClosurePost1000(benchmark::State& state)
{
    RaiseRig rig;
    rig.Run(state, "NativeCalls");
}
BENCHMARK(LuaEventRaise_NativeClosurePost1000);

void LuaEventRaise_GameCoreCall1000(benchmark::State& state)
{
    RaiseRig rig;
    rig.Run(state, "GameCoreCalls");
}
BENCHMARK(LuaEventRaise_GameCoreCall1000);

void LuaEventRaise_GameCoreNativePostRecord1000(benchmark::State& state)
{
    RaiseRig rig;
    GameCoreEventQueue& queue = g_EventSystemGameCore.m_Queue;
    const GameCoreEvent::TurnEnd::Data record;
    for (auto _ : state)
    {
        for (int i = 0; i < 1000; ++i)
        {
            benchmark::DoNotOptimize(queue.PostRecord(GameCoreEvent::TurnEnd::kNumber,
                                                      GameCoreEvent::TurnEnd::kRecordSize, &record, nullptr));
            queue.Unlock();
        }
        state.PauseTiming();
        EventSystem_GameCore::Publish();
        state.ResumeTiming();
    }
}
BENCHMARK(LuaEventRaise_GameCoreNativePostRecord1000);

void LuaEventRaise_CallImmediateTo10Handlers(benchmark::State& state)
{
    RaiseRig rig;
    LuaSystem::ScopedLock lock;
    lua_State* thread = rig.thread;
    // Called from C as the baseline calls its handlers: the function held on the stack, one
    // protected call each, so neither side pays a global lookup or an extra Lua frame.
    LuaSystem::RunString(thread, "Immediate = Events.TurnBegin.CallImmediate");
    lua_getglobal(thread, "Immediate");
    const int immediate = lua_gettop(thread);
    for (auto _ : state)
    {
        lua_pushvalue(thread, immediate);
        lua_pushnumber(thread, 1);
        if (lua_pcall(thread, 1, 0, 0) != 0)
        {
            state.SkipWithError(lua_tostring(thread, -1));
            break;
        }
    }
    lua_settop(thread, 0);
}
BENCHMARK(LuaEventRaise_CallImmediateTo10Handlers);

void LuaEventRaise_TenPcallsAndAnEmptyRaise(benchmark::State& state)
{
    RaiseRig rig;
    LuaSystem::ScopedLock lock;
    lua_State* thread = rig.thread;
    lua_getglobal(thread, "handlers");
    const int handlers = lua_gettop(thread);
    for (auto _ : state)
    {
        for (int i = 1; i <= 10; ++i)
        {
            lua_rawgeti(thread, handlers, i);
            lua_pushnumber(thread, 1);
            lua_pcall(thread, 1, 0, 0);
        }
        GameCoreEvent::EndTurnDirty::Data record;
        Events::Raise<GameCoreEvent::EndTurnDirty>(record);
    }
    lua_settop(thread, 0);
}
BENCHMARK(LuaEventRaise_TenPcallsAndAnEmptyRaise);
} // namespace
