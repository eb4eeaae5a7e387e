#include "App/Automation/Automation.h"

#include "Platform/StandInTrace.h"

#include <atomic>

namespace Automation
{
namespace
{
std::atomic<bool> g_active{false};
} // namespace

bool IsActive()
{
    return g_active;
}

void SetActiveForTests(bool active)
{
    g_active = active;
}

void ParseCommandLine(int32_t argumentCount, char** arguments)
{
    (void)argumentCount;
    (void)arguments;
    Platform::StandInTrace::Record("Automation", "ParseCommandLine");
}

void OnAppUpdateComplete(float seconds)
{
    (void)seconds;
}

void Shutdown()
{
    Platform::StandInTrace::Record("Automation", "Shutdown");
}

void UnloadScripts()
{
    Platform::StandInTrace::Record("Automation", "UnloadScripts");
}

void OnPostGameInitialization(bool loaded)
{
    Platform::StandInTrace::Record("Automation", loaded ? "OnPostGameInitialization 1" : "OnPostGameInitialization 0");
}

void OnGameEnded()
{
    Platform::StandInTrace::Record("Automation", "OnGameEnded");
}

bool IsPaused()
{
    return false;
}

void RegisterLuaFunctions(lua_State* state)
{
    (void)state;
}
} // namespace Automation
