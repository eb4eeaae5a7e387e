// c:SetAlpha(0.5) through the binding (method lookup along the type's tables, count check,
// checked cast, conversion) against a loop calling a bare lua_CFunction that reads a light
// userdata and stores the float. The goal: the binding costs at most three times the bare call.
#include "KilnUI/Core/ClassStatics.h"
#include "KilnUI/Core/ControlBase.h"
#include "KilnUI/Core/UILock.h"
#include "KilnUI/Lua/ControlBaseLua.h"
#include "LuaSystem/LuaAllocator.h"
#include "LuaSystem/LuaLock.h"
#include "LuaSystem/LuaScriptSystem.h"

#include <benchmark/benchmark.h>

#include <cstring>

namespace
{
constexpr int kCallsPerChunk = 1000;

int BareSetAlpha(lua_State* state)
{
    auto* control = static_cast<KilnUI::ControlBase*>(lua_touserdata(state, 1));
    if (control)
        control->SetAlpha(static_cast<float>(lua_tonumber(state, 2)));
    return 0;
}

void RunLoop(benchmark::State& state, const char* setup, const char* loop)
{
    KilnUI::RegisterControlBaseLuaType();
    LuaSystem::LuaScriptSystem system(&LuaSystem::LuaAllocator, 110, 5);
    lua_State* L = system.GetMainState();
    KilnUI::ControlBase* control = KilnUI::ControlBase::Create();
    KilnUI::ScopedUILock ui;
    LuaSystem::ScopedLock lua;
    KilnUI::PushControlBase(L, control);
    lua_setglobal(L, "c");
    lua_pushlightuserdata(L, control);
    lua_setglobal(L, "pointer");
    lua_pushcfunction(L, &BareSetAlpha);
    lua_setglobal(L, "bare");
    if (luaL_dostring(L, setup) != 0 || luaL_loadstring(L, loop) != 0)
    {
        state.SkipWithError("chunk failed");
        return;
    }
    const int chunk = luaL_ref(L, LUA_REGISTRYINDEX);
    for (auto _ : state)
    {
        lua_rawgeti(L, LUA_REGISTRYINDEX, chunk);
        lua_call(L, 0, 0);
    }
    state.SetItemsProcessed(state.iterations() * kCallsPerChunk);
    benchmark::DoNotOptimize(control->GetAlpha());
    luaL_unref(L, LUA_REGISTRYINDEX, chunk);
    control->DestroyControl();
}

void BindingSetAlpha(benchmark::State& state)
{
    RunLoop(state, "", "for i = 1, 1000 do c:SetAlpha(0.5) end");
}
BENCHMARK(BindingSetAlpha);

void BareCFunction(benchmark::State& state)
{
    RunLoop(state, "", "for i = 1, 1000 do bare(pointer, 0.5) end");
}
BENCHMARK(BareCFunction);
} // namespace
