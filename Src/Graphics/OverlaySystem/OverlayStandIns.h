#pragma once
// Stand-ins for the map overlays, replaced by the overlay subsystem: the eight border
// overlays and the other overlay objects record their calls (see StandInSystem.h) and keep
// the pending flag the post-load update reads.
#include "Graphics/WorldView/StandInSystem.h"

#include <cstdint>

namespace WorldViewStandIn
{
struct BorderOverlayDesc
{
    const float* primaryColors = nullptr;
    const float* secondaryColors = nullptr;
    uint32_t colorCount = 0;
    uint8_t options[3] = {0, 0, 0};
};

class Overlay : public System
{
public:
    using System::System;
    void Load() { Record("Load"); }
    void Create(const BorderOverlayDesc& desc);
    void SetStyle(const char* style);
    void SetPlayerStyles(uint32_t major, uint32_t cityState, uint32_t slot);
    // Waits for its own job, then updates; true while work is pending.
    bool Update(uint32_t worker);
    void Flush(uint32_t worker) { (void)worker; Record("Flush"); }
    void Shutdown() { Record("Shutdown"); }
    void Unload() { Record("Unload"); }

    const float* createdColors = nullptr;
    uint32_t playerStyleCalls = 0;
};

// The other overlay objects: load, create, update, flush, release and unload.
class OverlayObject : public System
{
public:
    using System::System;
    void Load() { Record("Load"); }
    void Create() { Record("Create"); }
    bool Update(uint32_t) { Record("Update"); return pending; }
    void Link() { Record("Link"); }
    void Flush(uint32_t) { Record("Flush"); }
    void Release() { Record("Release"); }
    void Unload() { Record("Unload"); }
};

class OverlayLayers : public System
{
public:
    OverlayLayers() : System("OverlayLayers") {}
    // The screen-space layers draw these objects, in this order.
    void Load(const System* const* objects, uint32_t count);
    void CreateTable() { Record("CreateTable"); }
    void ReleaseTable() { Record("ReleaseTable"); }
    void Unload() { Record("Unload"); }
};

class FOWContext : public System
{
public:
    FOWContext() : System("FOWContext") {}
    void Load() { Record("Load"); }
    void Create() { Record("Create"); }
    void Update(uint32_t) { Record("Update"); }
    void Reset() { Record("Reset"); }
    void ReleaseResources() { Record("ReleaseResources"); }
    // 2: the fog of war renders through compute.
    int32_t computeMode = 0;
};
} // namespace WorldViewStandIn
