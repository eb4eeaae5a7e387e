// What an event object costs: the first read of a name from `Events` (the object is made)
// against making one table and seven C closures by hand, a cached read against a raw read of
// the same key, and the Lua bytes one object holds. Figures only; creation is not a hot
// path. Run by hand in a Release build: App_Bench --benchmark_filter=EventTables
#include <benchmark/benchmark.h>

#include <memory>

#include "App/Scripting/AppLuaScriptSystem.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaThread.h"

namespace
{
struct EventTablesRig
{
    App::AppLuaScriptSystem* system = App::AppLuaScriptSystem::Create();
    std::unique_ptr<LuaSystem::LuaThread> context;
    lua_State* thread = nullptr;
    int events = 0;
    EventTablesRig()
    {
        context.reset(system->CreateContext(0));
        system->InitializeContext(context.get());
        thread = context->GetThread();
        lua_settop(thread, 0);
        lua_getglobal(thread, "Events");
        events = lua_gettop(thread);
    }
    ~EventTablesRig()
    {
        lua_settop(thread, 0);
        context.reset();
        App::AppLuaScriptSystem::Delete();
    }
    void Forget(const char* name)
    {
        lua_pushstring(thread, name);
        lua_pushnil(thread);
        lua_rawset(thread, events);
    }
};

int NothingBench(lua_State*)
{
    return 0;
}

void EventTables_FirstRead(benchmark::State& state)
{
    EventTablesRig rig;
    LuaSystem::ScopedLock lock;
    for (auto _ : state)
    {
        lua_getfield(rig.thread, rig.events, "TurnBegin");
        lua_pop(rig.thread, 1);
        state.PauseTiming();
        rig.Forget("TurnBegin");
        lua_gc(rig.thread, LUA_GCSTEP, 0);
        state.ResumeTiming();
    }
}
BENCHMARK(EventTables_FirstRead);

void EventTables_TableAndSevenClosures(benchmark::State& state)
{
    EventTablesRig rig;
    LuaSystem::ScopedLock lock;
    for (auto _ : state)
    {
        lua_newtable(rig.thread);
        for (int i = 0; i < 7; ++i)
        {
            lua_pushvalue(rig.thread, -1);
            lua_pushcclosure(rig.thread, &NothingBench, 1);
            lua_rawseti(rig.thread, -2, i + 1);
        }
        lua_pop(rig.thread, 1);
        state.PauseTiming();
        lua_gc(rig.thread, LUA_GCSTEP, 0);
        state.ResumeTiming();
    }
}
BENCHMARK(EventTables_TableAndSevenClosures);

void EventTables_CachedRead(benchmark::State& state)
{
    EventTablesRig rig;
    LuaSystem::ScopedLock lock;
    lua_getfield(rig.thread, rig.events, "TurnBegin");
    lua_pop(rig.thread, 1);
    for (auto _ : state)
    {
        lua_getfield(rig.thread, rig.events, "TurnBegin");
        benchmark::DoNotOptimize(lua_topointer(rig.thread, -1));
        lua_pop(rig.thread, 1);
    }
}
BENCHMARK(EventTables_CachedRead);

void EventTables_RawRead(benchmark::State& state)
{
    EventTablesRig rig;
    LuaSystem::ScopedLock lock;
    lua_getfield(rig.thread, rig.events, "TurnBegin");
    lua_pop(rig.thread, 1);
    lua_pushliteral(rig.thread, "TurnBegin");
    const int key = lua_gettop(rig.thread);
    for (auto _ : state)
    {
        lua_pushvalue(rig.thread, key);
        lua_rawget(rig.thread, rig.events);
        benchmark::DoNotOptimize(lua_topointer(rig.thread, -1));
        lua_pop(rig.thread, 1);
    }
}
BENCHMARK(EventTables_RawRead);

// Lua bytes per object: 200 objects held in a list, measured after full collections.
void EventTables_BytesPerObject(benchmark::State& state)
{
    EventTablesRig rig;
    LuaSystem::ScopedLock lock;
    constexpr int kObjects = 200;
    double bytes = 0;
    for (auto _ : state)
    {
        lua_newtable(rig.thread);
        const int list = lua_gettop(rig.thread);
        // Objects of the last round hold a finalised handle: they go in the second collection.
        lua_gc(rig.thread, LUA_GCCOLLECT, 0);
        lua_gc(rig.thread, LUA_GCCOLLECT, 0);
        const int before = lua_gc(rig.thread, LUA_GCCOUNT, 0) * 1024 + lua_gc(rig.thread, LUA_GCCOUNTB, 0);
        for (int i = 0; i < kObjects; ++i)
        {
            lua_getfield(rig.thread, rig.events, "TurnBegin");
            lua_rawseti(rig.thread, list, i + 1);
            rig.Forget("TurnBegin");
        }
        lua_gc(rig.thread, LUA_GCCOLLECT, 0);
        const int after = lua_gc(rig.thread, LUA_GCCOUNT, 0) * 1024 + lua_gc(rig.thread, LUA_GCCOUNTB, 0);
        bytes = double(after - before) / kObjects;
        lua_settop(rig.thread, list - 1);
    }
    state.counters["bytes_per_object"] = bytes;
}
BENCHMARK(EventTables_BytesPerObject)->Iterations(3);
} // namespace
