#pragma once
// Stand-ins for the world view's water and features, replaced by that subsystem's own
// systems: each records its calls (see StandInSystem.h) and keeps what the world view reads
// back.
#include "Graphics/WorldView/StandInSystem.h"
#include "Types/Math/ZhqVector.h"

#include <atomic>
#include <cstdint>
#include <vector>


namespace WorldViewStandIn
{
// Runs on the water job: counts its updates instead of recording them, so the trace of the
// main thread stays in order.
class WaterContext : public System
{
public:
    WaterContext() : System("WaterContext") {}
    void Create() { Record("Create"); }
    void MarkPlotVisible() { ++markedPlots; }
    void SetPlotVisible(uint64_t plotKey, bool visible, float fade, float delay) const
    {
        Trace("SetPlotVisible", {plotKey, visible, fade, delay});
    }
    void Update(float elapsed);
    void Release() { Record("Release"); }

    std::atomic<uint32_t> updates{0};
    uint32_t markedPlots = 0;
    uint32_t optionBits = 0;
    uint32_t passCounts[2] = {0, 0};

    // Console settings. River and ocean draw from the start.
    static constexpr uint32_t kRiverWireframe = 0x2, kRiver = 0x4, kOcean = 0x8, kReflection = 0x10,
                              kOceanWaves = 0x20, kFogMask = 0x40, kOceanQuality = 0x80;
    uint32_t flags = kRiver | kOcean;
    float parallaxScale = 0.025f;
    float parallaxOffset = 0.0f;
    float whitecapMin = 0.0f;
    float whitecapMax = 0.0f;
    float whitecapPower = 0.0f;
    // Screen-space reflection passes, kept by the water art and by the context.
    int64_t artReflectionPasses = 0;
    int64_t reflectionPasses = 0;
};

} // namespace WorldViewStandIn
