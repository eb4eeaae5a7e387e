#pragma once
// Stand-ins for the world view's districts, landmarks and improvements, replaced by that
// subsystem's own systems. Calls from the main thread are recorded (see StandInSystem.h);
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

class LandmarkSystem : public AsyncSystem
{
public:
    LandmarkSystem() : AsyncSystem("LandmarkSystem") {}
    uint32_t GetFlagMask() const { return flagMask; }
    void SetFlagMask(uint32_t mask) { flagMask = mask; }
    uint32_t flagMask = 0;
    void PostUpdate(uint32_t) { Record("PostUpdate"); }
    void SetPlotVisibility(uint64_t plotKey, int32_t state);
    // The per-plot landmark calls, counted rather than traced.
    uint32_t placedLandmarks = 0;
    uint32_t removedLandmarks = 0;

    // What the event handlers ask of it, traced with their arguments.
    void AddCity(uint64_t city, uint64_t plotKey, int32_t value) const { Trace("AddCity", {city, plotKey, value}); }
    void RemoveCity(uint64_t city) const { Trace("RemoveCity", {city}); }
    void SetCityPopulation(uint64_t city, int32_t population) const { Trace("SetCityPopulation", {city, population}); }
    void AddDistrict(uint64_t city, uint64_t plotKey, uint32_t art) const { Trace("AddDistrict", {city, plotKey, art}); }
    void SetDistrictState(uint64_t city, uint64_t plotKey, uint32_t state) const
    {
        Trace("SetDistrictState", {city, plotKey, state});
    }
    void SetDistrictExtra(uint64_t city, uint64_t plotKey, int32_t extra) const
    {
        Trace("SetDistrictExtra", {city, plotKey, extra});
    }
    void SetDistrictStyle(uint64_t city, uint64_t plotKey, uint32_t eraArt, uint32_t aurevant) const
    {
        Trace("SetDistrictStyle", {city, plotKey, eraArt, aurevant});
    }
    void SetDistrictVisibility(uint64_t city, uint64_t plotKey, uint32_t code, float fade, float delay) const
    {
        Trace("SetDistrictVisibility", {city, plotKey, code, fade, delay});
    }
    void RemoveDistrict(uint64_t city, uint64_t plotKey) const { Trace("RemoveDistrict", {city, plotKey}); }
    void SetDistrictDamage(uint64_t city, uint64_t plotKey, int32_t damage, int32_t maximum) const
    {
        Trace("SetDistrictDamage", {city, plotKey, damage, maximum});
    }
    void AddBuilding(uint64_t city, uint64_t plotKey, uint32_t building) const
    {
        Trace("AddBuilding", {city, plotKey, building});
    }
    void SetBuildingState(uint64_t city, uint32_t building, uint32_t state) const
    {
        Trace("SetBuildingState", {city, building, state});
    }
    void SetBuildingVisibility(uint64_t city, uint32_t building, uint32_t code, float fade, float delay) const
    {
        Trace("SetBuildingVisibility", {city, building, code, fade, delay});
    }
    void RemoveBuilding(uint64_t city, uint32_t building) const { Trace("RemoveBuilding", {city, building}); }
    void AddWallBuilding(uint64_t city, uint64_t plotKey, uint32_t building) const
    {
        Trace("AddWallBuilding", {city, plotKey, building});
    }
    void SetWallBuildingState(uint64_t city, uint64_t plotKey, uint32_t state) const
    {
        Trace("SetWallBuildingState", {city, plotKey, state});
    }
    void SetWallBuildingVisibility(uint64_t city, uint64_t plotKey, uint32_t code, float fade, float delay) const
    {
        Trace("SetWallBuildingVisibility", {city, plotKey, code, fade, delay});
    }
    void RemoveWallBuilding(uint64_t city, uint64_t plotKey) const { Trace("RemoveWallBuilding", {city, plotKey}); }
    void ToggleDistrictBuilding(uint64_t city, uint64_t plotKey, uint32_t building) const
    {
        Trace("ToggleDistrictBuilding", {city, plotKey, building});
    }
    void SetPlotLandmarkVisibility(uint64_t plotKey, uint32_t code, float fade, float delay) const
    {
        Trace("SetPlotLandmarkVisibility", {plotKey, code, fade, delay});
    }
    void SetPlotAppeal(uint64_t plotKey, int32_t appeal) const { Trace("SetPlotAppeal", {plotKey, appeal}); }
    void SetPlayerEra(int32_t player, uint32_t eraArt) const { Trace("SetPlayerEra", {player, eraArt}); }
    // Plot landmarks, district and building visibilities, wall buildings.
    void ResetVisibility(uint32_t code) const
    {
        Trace("ResetPlotLandmarks", {code});
        Trace("ResetDistrictVisibility", {code});
        Trace("ResetBuildingVisibility", {code});
        Trace("ResetWallBuildings", {code});
    }
    void SetUnitSimImprovement(uint64_t plotKey, int32_t flag) const { Trace("SetUnitSimImprovement", {plotKey, flag}); }
    void SetCombatVisibility(uint64_t plotKey, float amount) const { Trace("SetCombatVisibility", {plotKey, amount}); }
};

class FarmSystem : public AsyncSystem
{
public:
    FarmSystem() : AsyncSystem("FarmSystem") {}

    // The farm art consumer: a complete entry (all three parts) for the improvement hash.
    bool FindFarmArt(uint32_t improvementHash) const;
    bool HasFarm(uint64_t plotKey) const;
    void AddFarm(uint64_t plotKey, uint32_t improvementHash);
    void RemoveFarm(uint64_t plotKey);
    void SetFarmOwner(uint64_t plotKey, int32_t owner) const { Trace("SetFarmOwner", {plotKey, owner}); }
    void SetFarmEra(uint64_t plotKey, uint32_t eraArt) const { Trace("SetFarmEra", {plotKey, eraArt}); }
    void SetFarmResource(uint64_t plotKey, uint32_t resource) const { Trace("SetFarmResource", {plotKey, resource}); }
    void SetFarmState(uint64_t plotKey, uint32_t condition) const { Trace("SetFarmState", {plotKey, condition}); }
    void SetFarmVisibility(uint32_t worker, uint64_t plotKey, uint32_t code, float fade, float delay) const
    {
        Trace("SetFarmVisibility", {worker, plotKey, code, fade, delay});
    }
    void SetPlayerEra(uint32_t worker, int32_t player, uint32_t eraArt) const
    {
        Trace("SetPlayerEra", {worker, player, eraArt});
    }
    void ResetVisibility(uint32_t worker, uint32_t code) const { Trace("ResetVisibility", {worker, code}); }

    // Scripted by tests: improvement hashes with complete farm art.
    std::vector<uint32_t> farmArt;
    std::vector<uint64_t> farms;
    void Release(uint32_t worker)
    {
        farms.clear();
        AsyncSystem::Release(worker);
    }
};

class DynamicSystem : public AsyncSystem
{
public:
    DynamicSystem() : AsyncSystem("DynamicSystem") {}
    // Wall-type buildings (scripted by tests).
    bool IsDynamicBuilding(uint32_t buildingHash) const;
    std::vector<uint32_t> dynamicBuildings;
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
