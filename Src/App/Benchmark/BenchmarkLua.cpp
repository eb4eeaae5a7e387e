// The scripts' "Benchmark" table. A script starting a run holds the UI lock, as the scripts of UI
// contexts do: the run's panels are UI contexts, and the UI lock comes before the script lock.
#include "App/Benchmark/BenchmarkSystem.h"

#include "App/GameCoreSupport/Saves/GameCore_Serializer.h"
#include "LuaSystem/Libraries.h"
#include "LuaVM/LuaVM.h"

namespace
{
// (optional save name, optional save directory, default the benchmark saves)
void SetupFromArguments(lua_State* state)
{
    const char* save = lua_type(state, 1) == LUA_TSTRING ? lua_tostring(state, 1) : "";
    int32_t directory = SAVE_DIRECTORY_BENCHMARK;
    if (lua_type(state, 2) == LUA_TNUMBER)
        directory = static_cast<int32_t>(lua_tointeger(state, 2));
    BenchmarkSystem::SetupAutomation(save, directory);
}

int lRunGraphicsBenchmark(lua_State* state)
{
    SetupFromArguments(state);
    BenchmarkSystem::Start(BenchmarkSystem::kGraphics, 128, BenchmarkSystem::kNoLimit, BenchmarkSystem::kNoLimit, 30.0f,
                           "");
    lua_pushboolean(state, 1);
    return 1;
}

int lRunAIBenchmark(lua_State* state)
{
    SetupFromArguments(state);
    BenchmarkSystem::Start(BenchmarkSystem::kAI, 0, BenchmarkSystem::kNoLimit, 5, -1.0f, "");
    lua_pushboolean(state, 1);
    return 1;
}

int lIsEnabled(lua_State* state)
{
    lua_pushboolean(state, BenchmarkSystem::IsRunning() ? 1 : 0);
    return 1;
}

int CreateBenchmarkLibrary(lua_State* state)
{
    lua_newtable(state);
    lua_pushcfunction(state, &lRunGraphicsBenchmark);
    lua_setfield(state, -2, "RunGraphicsBenchmark");
    lua_pushcfunction(state, &lRunAIBenchmark);
    lua_setfield(state, -2, "RunAIBenchmark");
    lua_pushcfunction(state, &lIsEnabled);
    lua_setfield(state, -2, "IsEnabled");
    return 1;
}
} // namespace

void BenchmarkSystem::RegisterLua(lua_State* mainState, lua_State* thread)
{
    LuaSystem::RegisterLibrary(mainState, thread, "Benchmark", &CreateBenchmarkLibrary);
}
