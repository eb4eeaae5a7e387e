#pragma once
// Stand-ins for the world view's features, replaced by that subsystem's own
// systems: each records its calls (see StandInSystem.h) and keeps what the world view reads
// back.
#include "Graphics/WorldView/StandInSystem.h"
#include "Types/Math/ZhqVector.h"

#include <atomic>
#include <cstdint>
#include <vector>


namespace WorldViewStandIn
{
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
