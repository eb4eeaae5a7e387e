#pragma once
// Stand-ins for the world view's districts, landmarks and improvements, replaced by that
// subsystem's own systems. Calls from the main thread are recorded (see StandInSystem.h);
// the asynchronous steps run on a worker and are counted instead, so the trace stays in
// order.
#include "Graphics/WorldView/StandInSystem.h"

#include <atomic>
#include <cstdint>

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

class LandmarkSystem : public AsyncSystem
{
public:
    LandmarkSystem() : AsyncSystem("LandmarkSystem") {}
    void PostUpdate(uint32_t) { Record("PostUpdate"); }
    void SetPlotVisibility(uint64_t plotKey, int32_t state);
    // The per-plot landmark calls, counted rather than traced.
    uint32_t placedLandmarks = 0;
    uint32_t removedLandmarks = 0;
};

class FarmSystem : public AsyncSystem
{
public:
    FarmSystem() : AsyncSystem("FarmSystem") {}
};

class DynamicSystem : public AsyncSystem
{
public:
    DynamicSystem() : AsyncSystem("DynamicSystem") {}
};

class FencingSystem : public System
{
public:
    FencingSystem() : System("FencingSystem") {}
    void Create() { Record("Create"); }
    void Update() { Record("Update"); }
    void AddFence(uint64_t plotKey, uint32_t fenceHash, int32_t state);
    void Release() { Record("Release"); }
    uint32_t fenceCalls = 0;
};

using GreatWallSystem = PlainSystem;
using DynamicManager = PlainSystem;
using DynGeoVisSystem = PlainSystem;
} // namespace WorldViewStandIn
