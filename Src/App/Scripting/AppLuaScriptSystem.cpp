#include "App/Scripting/AppLuaScriptSystem.h"

#include "Platform/StandInTrace.h"

namespace App
{
namespace
{
AppLuaScriptSystem* g_scriptSystem = nullptr;
}

AppLuaScriptSystem* AppLuaScriptSystem::Create()
{
    Platform::StandInTrace::Record("AppLuaScriptSystem", "Create");
    if (!g_scriptSystem)
        g_scriptSystem = new AppLuaScriptSystem();
    return g_scriptSystem;
}

AppLuaScriptSystem* AppLuaScriptSystem::Get()
{
    return g_scriptSystem;
}

void AppLuaScriptSystem::Delete()
{
    Platform::StandInTrace::Record("AppLuaScriptSystem", "Delete");
    delete g_scriptSystem;
    g_scriptSystem = nullptr;
}

void AppLuaScriptSystem::EndFrame() {}

void AppLuaScriptSystem::CollectStep(int stepSize)
{
    (void)stepSize;
}

SteamStats::SteamStats()
{
    Platform::StandInTrace::Record("SteamStats", "Create");
}

SteamStats::~SteamStats() = default;

SteamControllerInput::SteamControllerInput()
{
    Platform::StandInTrace::Record("SteamControllerInput", "Create");
}

SteamControllerInput::~SteamControllerInput()
{
    Platform::StandInTrace::Record("SteamControllerInput", "Delete");
}

void SteamControllerInput::Update() {}
} // namespace App
