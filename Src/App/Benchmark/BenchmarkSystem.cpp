#include "App/Benchmark/BenchmarkSystem.h"

#include "LuaSystem/Libraries.h"
#include "LuaVM/LuaVM.h"
#include "Platform/StandInTrace.h"

#include <string>

void BenchmarkSystem::ParseCommandLine(int32_t argumentCount, char** arguments)
{
    (void)argumentCount;
    (void)arguments;
    Platform::StandInTrace::Record("BenchmarkSystem", "ParseCommandLine");
}

void BenchmarkSystem::StartForFrames(int32_t mode, int32_t flags, int32_t frameCount, const char* name)
{
    (void)mode;
    (void)flags;
    Platform::StandInTrace::Record("BenchmarkSystem",
                                   ("StartForFrames " + std::to_string(frameCount) + " " + (name ? name : "")).c_str());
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
