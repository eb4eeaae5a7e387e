// An event object's Dispatch(1) reaching 10 handlers, against a Lua loop calling the same 10
// functions, and against 10 lua_pcall from C++ with the same argument; and a native delivery
// of the same dispatch inside one protected call, over the table and its handle block found
// before it. Report only.
#include "LuaSystem/Events/EventHandlers.h"
#include "LuaSystem/Events/EventObject.h"
#include "LuaSystem/LuaAllocator.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"
#include "LuaSystem/NativeGuard.h"
#include "LuaSystem/ProtectedCall.h"
#include "LuaSystem/ScriptLoading.h"

#include <benchmark/benchmark.h>

#include <atomic>

namespace
{
// Both measured paths take its address: Dispatch from Lua and DispatchOver from the native
// delivery.
std::atomic<uint64_t> g_BenchSlowCalls{0};

void BenchSubscribe(lua_State*, void*)
{
}
// Has the callback shape that Dispatch and DispatchOver take, so both benchmarks compact handler
// tables the same way.
void BenchCompact(lua_State* state, int handlers, void* block)
{
    LuaSystem::LuaEvent::CompactHandlers(state, handlers, block);
}
int BenchAdd(lua_State* state)
{
    return LuaSystem::LuaEvent::Add(state, &BenchSubscribe);
}
int BenchDispatch(lua_State* state)
{
    return LuaSystem::LuaEvent::Dispatch(state, &g_BenchSlowCalls, &BenchCompact);
}
void BenchInitialise(void*, lua_State*, uint32_t)
{
}
int BenchDestroy(lua_State*)
{
    return 0;
}
int BenchMakeEvent(lua_State* state)
{
    // Asks for 8 bytes, below kMinimumHandleBlockSize (24), so the block still has room for the
    // two dispatch flags at bytes 20 and 21.
    static constexpr LuaSystem::EventHandleKind kKind = {8, &BenchInitialise, &LuaSystem::Guarded<BenchDestroy>};
    // Starts from the pending set and replaces just Add and Dispatch, the two methods that the
    // set-up script calls.
    LuaSystem::EventMethods methods = LuaSystem::LuaEvent::PendingEventMethods();
    methods.add = &LuaSystem::Guarded<BenchAdd>;
    methods.dispatch = &LuaSystem::Guarded<BenchDispatch>;
    return LuaSystem::LuaEvent::Create(state, kKind, 0, methods);
}

// Handlers add their argument to the global n, so one call of loop() raises n by 10. The same ten
// functions go into E and stay in `handlers`, which lets every variant run identical Lua work.
constexpr const char* kSetUp = "StateName = 'Bench' n = 0 handlers = {}\n"
                               "for i = 1, 10 do handlers[i] = function(a) n = n + a end end\n"
                               "E = MakeEvent() for i = 1, 10 do E.Add(handlers[i]) end\n"
                               "function dispatch() E.Dispatch(1) end\n"
                               "function loop() for i = 1, 10 do handlers[i](1) end end\n";

// MakeEvent has to be registered before kSetUp runs, because the script calls it. The returned
// state belongs to `system`, so it is usable only while that object lives.
lua_State* BenchState(LuaSystem::LuaScriptSystem& system)
{
    lua_State* main = system.GetMainState();
    {
        LuaSystem::ScopedLock lock;
        lua_register(main, "MakeEvent", &LuaSystem::Guarded<BenchMakeEvent>);
    }
    LuaSystem::RunString(main, kSetUp);
    return main;
}

void RunGlobal(benchmark::State& state, const char* name)
{
    LuaSystem::LuaScriptSystem system(&LuaSystem::LuaAllocator, 110, 5);
    lua_State* main = BenchState(system);
    // Held across the whole loop, so locking is not part of the measured time. Being declared
    // after `system`, it is released before the system is destroyed.
    LuaSystem::ScopedLock lock;
    for (auto _ : state)
    {
        lua_getglobal(main, name);
        // With no arguments and no results a successful call leaves the stack level, however many
        // iterations run. On failure the message stays on top, where SkipWithError reads it.
        if (lua_pcall(main, 0, 0, 0) != 0)
        {
            state.SkipWithError(lua_tostring(main, -1));
            break;
        }
    }
}

void EventDispatchTenHandlersFromLua(benchmark::State& state)
{
    RunGlobal(state, "dispatch");
}
BENCHMARK(EventDispatchTenHandlersFromLua);

void LuaLoopCallingTenHandlers(benchmark::State& state)
{
    RunGlobal(state, "loop");
}
BENCHMARK(LuaLoopCallingTenHandlers);

void NativeCallsOfTenHandlers(benchmark::State& state)
{
    LuaSystem::LuaScriptSystem system(&LuaSystem::LuaAllocator, 110, 5);
    lua_State* main = BenchState(system);
    LuaSystem::ScopedLock lock;
    lua_getglobal(main, "handlers");
    // Absolute index of the table: it stays valid while functions and arguments are pushed above
    // it.
    const int handlers = lua_gettop(main);
    for (auto _ : state)
    {
        for (int i = 1; i <= 10; ++i)
        {
            lua_rawgeti(main, handlers, i);
            lua_pushnumber(main, 1);
            // Consumes the function and its argument and asks for no results, so the next handler
            // starts from the same stack height.
            lua_pcall(main, 1, 0, 0);
        }
    }
    lua_settop(main, 0);
}
BENCHMARK(NativeCallsOfTenHandlers);
// What a native delivery runs inside its protected call: the handler table is argument 1.
void* g_pBenchBlock = nullptr;
// The call passes one argument, so the number pushed here lands at index 2. Those are the two
// positions given to DispatchOver: table at 1, argument at 2.
int NativeDelivery(lua_State* state, void*)
{
    lua_pushnumber(state, 1);
    return LuaSystem::LuaEvent::DispatchOver(state, 1, 2, g_pBenchBlock, &g_BenchSlowCalls, &BenchCompact);
}

void NativeDeliveryToTenHandlers(benchmark::State& state)
{
    LuaSystem::LuaScriptSystem system(&LuaSystem::LuaAllocator, 110, 5);
    lua_State* main = BenchState(system);
    LuaSystem::ScopedLock lock;
    lua_getglobal(main, "E");
    lua_getfield(main, -1, "Count");
    // Count is a closure whose upvalue 1 is the event's handler table, which makes it a way to
    // reach the table from outside the event. The value is pushed on top, so the next line's index
    // is the table's.
    lua_getupvalue(main, -1, 1);
    const int handlers = lua_gettop(main);
    // Looked up once before timing starts. NativeDelivery gets a null data pointer and reads the
    // block from this global instead, so it must be set before the first delivery.
    g_pBenchBlock = LuaSystem::LuaEvent::FindHandleBlock(main, handlers);
    for (auto _ : state)
    {
        // The call consumes this copy as its argument; the original stays at `handlers` for the
        // next iteration.
        lua_pushvalue(main, handlers);
        LuaSystem::CallNativeHoldingLock(main, &NativeDelivery, nullptr, 1, 0);
    }
    lua_settop(main, 0);
}
BENCHMARK(NativeDeliveryToTenHandlers);
} // namespace
