#pragma once
// Stand-ins for the world-view core's own systems that later work builds: dynamic lighting
// and ambient occlusion.
#include "Graphics/WorldView/StandInSystem.h"

#include <atomic>
#include <cstdint>

namespace WorldViewStandIn
{
class DynLightContext : public System
{
public:
    DynLightContext() : System("DynLightContext") {}
    void Init() { Record("Init"); }
    void Update(uint32_t) { Record("Update"); }
    void SwitchOn(uint32_t) { Record("SwitchOn"); }
    void SwitchOff() { Record("SwitchOff"); }
    void Release() { Record("Release"); }
    // Bit 1: on; bit 2: may be switched by the options.
    uint32_t flags = 0x4;
};

class AOSystem : public System
{
public:
    AOSystem() : System("AOSystem") {}
    void Load() { Record("Load"); }
    void SetZRange() { Record("SetZRange"); }
    void RebuildTargets() { Record("RebuildTargets"); }
    void Release() { Record("Release"); }
    bool enabled = false;
    uint32_t depthResolution = 0;
    uint32_t renderResolution = 0;
};

using LightingGrid = PlainSystem;
} // namespace WorldViewStandIn
