#pragma once
// Stand-ins for the world view's fences, walls and dynamic geometry, replaced by
// their own systems. Calls from the main thread are recorded (see StandInSystem.h);
// the asynchronous steps run on a worker and are counted instead, so the trace stays in
// order.
#include "Graphics/WorldView/Map/StandInSystem.h"

#include <atomic>
#include <cstdint>
#include <vector>

namespace WorldViewStandIn
{
// A system that the asynchronous update manager drives.
class AsyncSystem : public System
{
public:
    using System::System;
    void Create() { Record("Create"); }
    void Update(uint32_t worker, float elapsed);
    bool HasAsyncWork() const { return asyncWork; }
    void AsyncStepA(uint32_t)
    {
        if (asyncHook)
            asyncHook(asyncHookData);
        asyncStepsA.fetch_add(1, std::memory_order_relaxed);
    }
    void AsyncStepB(uint32_t) { asyncStepsB.fetch_add(1, std::memory_order_relaxed); }
    void Release(uint32_t) { Record("Release"); }

    std::atomic<uint32_t> asyncStepsA{0};
    // Tests hold the asynchronous job here.
    void (*asyncHook)(void*) = nullptr;
    void* asyncHookData = nullptr;
    std::atomic<uint32_t> asyncStepsB{0};
};

class DynamicSystem : public AsyncSystem
{
public:
    DynamicSystem() : AsyncSystem("DynamicSystem") {}
    // Wall-type buildings (scripted by tests).
    bool IsDynamicBuilding(uint32_t buildingHash) const;
    std::vector<uint32_t> dynamicBuildings;

    // The walls of districts and wall buildings, as the landmark system hands them over.
    void AddWallPlot(uint64_t plotKey, uint32_t building) const { Trace("AddWallPlot", {plotKey, building}); }
    void RemovePlot(uint64_t plotKey) const { Trace("RemovePlot", {plotKey}); }
    void SetPlotState(uint64_t plotKey, uint32_t state) const { Trace("SetPlotState", {plotKey, state}); }
    void SetPlotEra(uint64_t plotKey, uint32_t eraArt) const { Trace("SetPlotEra", {plotKey, eraArt}); }
    void SetPlotVisibility(uint64_t plotKey, uint32_t code, float fade, float delay) const
    {
        Trace("SetPlotVisibility", {plotKey, code, fade, delay});
    }
    void SetAllVisibility(uint32_t code) const { Trace("SetAllVisibility", {code}); }
};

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
using DynamicManager = PlainSystem;
using DynGeoVisSystem = PlainSystem;
} // namespace WorldViewStandIn
