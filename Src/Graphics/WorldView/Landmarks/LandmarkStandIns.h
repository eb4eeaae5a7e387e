#pragma once
// Stand-ins for the world view's fences, the great wall and the dynamic-geometry visuals,
// replaced by their own systems. Calls from the main thread are recorded (see StandInSystem.h).
#include "Graphics/WorldView/Map/StandInSystem.h"

#include <cstdint>
#include <vector>

namespace WorldViewStandIn
{
class FencingSystem : public System
{
public:
    FencingSystem() : System("FencingSystem") {}
    void Create() { Record("Create"); }
    void Update() { Record("Update"); }
    void AddFence(uint64_t plotKey, uint32_t fenceHash, int32_t state);
    void Release()
    {
        fences.clear();
        Record("Release");
    }
    uint32_t fenceCalls = 0;

    // The event handlers' calls: fences by plot and fence art.
    void AddFence(uint64_t plotKey, uint32_t fenceHash, uint32_t variant, int32_t a, int32_t b, int32_t c, int32_t d);
    void RemoveFence(uint64_t plotKey, uint32_t fenceHash);
    bool HasFence(uint64_t plotKey, uint32_t fenceHash) const;
    void SetFenceVisibility(uint64_t plotKey, uint32_t fenceHash, uint32_t code, float fade, float delay) const
    {
        Trace("SetFenceVisibility", {plotKey, fenceHash, code, fade, delay});
    }
    struct Fence
    {
        uint64_t plotKey;
        uint32_t fenceHash;
    };
    std::vector<Fence> fences;
};

// Great-wall pieces by plot.
class GreatWallSystem : public PlainSystem
{
public:
    using PlainSystem::PlainSystem;
    bool HasWall(uint64_t plotKey) const;
    void AddWall(uint64_t plotKey, uint32_t wall);
    void RemoveWall(uint64_t plotKey);
    void SetWallOwner(uint64_t plotKey, int32_t owner) const { Trace("SetWallOwner", {plotKey, owner}); }
    void SetWallState(uint64_t plotKey, uint32_t condition) const { Trace("SetWallState", {plotKey, condition}); }
    void SetWallVisibility(uint64_t plotKey, uint32_t code, float fade, float delay) const
    {
        Trace("SetWallVisibility", {plotKey, code, fade, delay});
    }
    std::vector<uint64_t> walls;
    void Release()
    {
        walls.clear();
        PlainSystem::Release();
    }
};
using DynGeoVisSystem = PlainSystem;
} // namespace WorldViewStandIn
