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

class ClutterContext : public System
{
public:
    ClutterContext() : System("ClutterContext") {}
    void Create() { Record("Create"); }
    void Update(float elapsed);
    void SetDetail(int32_t level);
    // The plots of one feature line and the clutter they get: traced with the plot count, the
    // clutter id, the kind, the seed and the first plot.
    void AddSplineClutter(const uint64_t* keys, size_t count, int32_t clutterId, int32_t kind, uint32_t seed) const
    {
        Trace("AddSplineClutter", {uint64_t{count}, clutterId, kind, seed, count ? keys[0] : ~uint64_t{0}});
    }
    void RebuildAll() { Record("RebuildAll"); }
    void Release() { Record("Release"); }
    void SetPlotVisibility(uint64_t plotKey, uint32_t code, float fade, float delay) const
    {
        Trace("SetPlotVisibility", {plotKey, code, fade, delay});
    }
    void ResetVisibility(uint32_t code) const { Trace("ResetVisibility", {code}); }
    int32_t detail = 0;
};

// The clutter on each plot and layer (0 terrain, 1 feature, 2 resource, 3 ice), and the
// plot's suppression per kind.
class ClutterPlotStates : public PlainSystem
{
public:
    using PlainSystem::PlainSystem;
    // 0 when the plot has none on the layer.
    uint32_t GetClutter(uint64_t plotKey, int32_t layer) const;
    void AddClutter(uint64_t plotKey, int32_t layer, uint32_t clutter, int32_t flag);
    void RemoveClutter(uint64_t plotKey, int32_t layer, uint32_t clutter);
    void SetClutterState(uint64_t plotKey, int32_t layer, int32_t clutterState) const
    {
        Trace("SetClutterState", {plotKey, layer, clutterState});
    }
    void SetSuppressed(uint64_t plotKey, int32_t kind, int32_t on) const { Trace("SetSuppressed", {plotKey, kind, on}); }
    // The instance counts to "Clutter.log".
    void WriteInstanceLog() const { Record("WriteInstanceLog"); }
    void Release()
    {
        entries.clear();
        PlainSystem::Release();
    }

    struct Entry
    {
        uint64_t plotKey;
        int32_t layer;
        uint32_t clutter;
    };
    std::vector<Entry> entries;
};

} // namespace WorldViewStandIn
