#pragma once
// Stand-in for the fog-of-war system, replaced by the map overlays: loading and unloading
// record their calls in Platform::StandInTrace.
#include <cstdint>

class FOWSystem
{
public:
    static void Unload(FOWSystem& system);
    bool IsLoaded() const { return m_bLoaded; }

private:
    friend void FOWSystem_Load(FOWSystem& system);
    bool m_bLoaded = false;
};

// Registers the fog's texture consumers and creates its hatch textures.
void FOWSystem_Load(FOWSystem& system);
