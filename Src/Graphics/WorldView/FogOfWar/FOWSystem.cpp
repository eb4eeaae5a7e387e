#include "Graphics/WorldView/FogOfWar/FOWSystem.h"

#include "Platform/StandInTrace.h"

void FOWSystem_Load(FOWSystem& system)
{
    system.m_bLoaded = true;
    Platform::StandInTrace::Record("FOWSystem", "Load");
}

void FOWSystem::Unload(FOWSystem& system)
{
    system.m_bLoaded = false;
    Platform::StandInTrace::Record("FOWSystem", "Unload");
}
