#include "App/Benchmark/BenchmarkSystem.h"

#include "LuaSystem/Libraries.h"
#include "LuaVM/LuaVM.h"
#include "Platform/StandInTrace.h"

void BenchmarkSystem::ParseCommandLine(int32_t argumentCount, char** arguments)
{
    (void)argumentCount;
    (void)arguments;
    Platform::StandInTrace::Record("BenchmarkSystem", "ParseCommandLine");
}

namespace
{
int CreateBenchmarkLibrary(lua_State* state)
{
    lua_newtable(state);
    return 1;
}
} // namespace

void BenchmarkSystem::RegisterLua(lua_State* mainState, lua_State* thread)
{
    LuaSystem::RegisterLibrary(mainState, thread, "Benchmark", &CreateBenchmarkLibrary);
}
