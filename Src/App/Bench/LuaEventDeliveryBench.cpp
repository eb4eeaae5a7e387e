// One native delivery of a TurnBegin record to Lua handlers through the event's dispatch
// entry and the listener (goal: 10 handlers cost at most twice 10 lua_pcall of the same
// functions from C++ with the same argument), with 1 handler, and with 10 contexts of one
// handler each. Figures only. Run by hand in a Release build:
//   App_Bench --benchmark_filter=LuaEventDelivery
#include <benchmark/benchmark.h>

#include <memory>
#include <string>
#include <vector>

#include "App/Scripting/AppLuaScriptSystem.h"
#include "Events/EventSystem_GameCore.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"
#include "LuaSystem/ScriptLoading.h"
#include "LuaVM/LuaVM.h"

namespace
{
constexpr const char* kDeliverySetUp = "n = 0 handlers = {}\n"
                                       "for i = 1, 10 do handlers[i] = function(t) n = n + t end end\n";

struct DeliveryRig
{
    App::AppLuaScriptSystem* system = nullptr;
    std::vector<std::unique_ptr<LuaSystem::LuaThread>> contexts;

    DeliveryRig(int contextCount, int handlersEach)
    {
        if (!Events::DescriptorOf<GameCoreEvent::TurnBegin>().m_pListeners)
            GameCoreEventSystem::RegisterEvents();
        system = App::AppLuaScriptSystem::Create();
        for (int c = 0; c < contextCount; ++c)
        {
            contexts.emplace_back(system->CreateContext(0));
            system->InitializeContext(contexts.back().get());
            lua_State* thread = contexts.back()->GetThread();
            LuaSystem::RunString(thread, kDeliverySetUp);
            for (int h = 1; h <= handlersEach; ++h)
            {
                const std::string add = "Events.TurnBegin.Add(handlers[" + std::to_string(h) + "])";
                LuaSystem::RunString(thread, add.c_str());
            }
        }
    }
    ~DeliveryRig()
    {
        contexts.clear();
        App::AppLuaScriptSystem::Delete();
    }
};

void Deliver(benchmark::State& state, int contexts, int handlers)
{
    DeliveryRig rig(contexts, handlers);
    GameCoreEvent::TurnBegin::Data payload;
    payload.m_uSequence = 0;
    payload.m_iValue = 1;
    for (auto _ : state)
        Events::Raise<GameCoreEvent::TurnBegin>(payload);
}

void LuaEventDelivery_TenHandlers(benchmark::State& state)
{
    Deliver(state, 1, 10);
}
BENCHMARK(LuaEventDelivery_TenHandlers);

void LuaEventDelivery_OneHandler(benchmark::State& state)
{
    Deliver(state, 1, 1);
}
BENCHMARK(LuaEventDelivery_OneHandler);

void LuaEventDelivery_TenContextsOneHandlerEach(benchmark::State& state)
{
    Deliver(state, 10, 1);
}
BENCHMARK(LuaEventDelivery_TenContextsOneHandlerEach);

// The reference: the same 10 functions called with lua_pcall from C++ with the same value.
void LuaEventDelivery_TenPcalls(benchmark::State& state)
{
    DeliveryRig rig(1, 0);
    lua_State* thread = rig.contexts[0]->GetThread();
    LuaSystem::ScopedLock lock;
    lua_settop(thread, 0);
    lua_getglobal(thread, "handlers");
    for (auto _ : state)
    {
        for (int i = 1; i <= 10; ++i)
        {
            lua_rawgeti(thread, 1, i);
            lua_pushnumber(thread, 1);
            lua_pcall(thread, 1, 0, 0);
        }
    }
    lua_settop(thread, 0);
}
BENCHMARK(LuaEventDelivery_TenPcalls);
} // namespace
