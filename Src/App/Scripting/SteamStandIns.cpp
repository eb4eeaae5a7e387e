#include "App/Scripting/SteamStandIns.h"

#include "Platform/StandInTrace.h"

namespace App
{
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
