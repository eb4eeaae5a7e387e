/*
 * Builds a complete clutter setup in one object, so that a test can change plots and then inspect
 * the resulting patches directly. The constructor connects the parts: the system finds sets
 * through a callback into the fixture, and the grid sends plot changes to the system. A test adds
 * sets first, links them with blocks or blends, fills plots, and calls Frame to run the queued
 * work. Sets and their relation lists belong to the fixture and stay at fixed addresses, since the
 * other parts refer to them by pointer.
 */
#pragma once
// A small map with a clutter system, its plot grid, a model vis system that builds on the
// calling thread, the fog-of-war mesh system and sets made by the test (no art): each test
// adds the sets it needs and the plots it fills.
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterPlotGrid.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterSystem.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Platform/TextHash.h"
#include "Terrain/TerrainDecalStore.h"

#include <cstring>
#include <deque>
#include <initializer_list>
#include <vector>

namespace ClutterTests
{
struct ClutterMap
{
    // A deque, because AddSet hands out references and the system gets pointers from Find; adding
    // more sets must not move the earlier ones.
    std::deque<FoliageSet> sets;
    TerrainDecalStoreList stores;
    Graphics::ModelVisSystem models;
    Graphics::FOWMeshVisSystem fogMeshes;
    ClutterSystem system;
    ClutterPlotGrid grid;
    ClutterServices services;

    ClutterMap(int32_t width, int32_t height, bool wrap)
    {
        ClutterCreateInfo info;
        WorldGrid::Init(info.grid, {width, height}, wrap, 64);
        info.decalWorld = {info.grid.boundsMin.x, info.grid.boundsMin.y, info.grid.boundsMax.x, info.grid.boundsMax.y};
        info.decalColumns = 8;
        info.decalRows = 8;
        info.decalStores = &stores;
        const Graphics::ModelVisSystemDesc desc = {{16, 64, 16384, 1, 1, 0, 65536, 64}};
        models.Init(nullptr, nullptr, &desc);
        fogMeshes.Load();
        system.Init();
        system.Create(info);
        services.lookup = &Find;
        // The system keeps this address for its lookups, so a ClutterMap must not be copied or
        // moved once built.
        services.lookupUser = this;
        services.models = &models;
        services.fogMeshes = &fogMeshes;
        system.Load(services);
        grid.Init(width, height, wrap, &system);
    }
    ~ClutterMap()
    {
        system.Shutdown();
        grid.Shutdown();
        models.Reset();
    }

    static const FoliageSet* Find(const void* user, uint32_t id)
    {
        for (const FoliageSet& set : static_cast<const ClutterMap*>(user)->sets)
            if (set.id == id)
                return &set;
        return nullptr;
    }

    FoliageSet& AddSet(const char* name)
    {
        FoliageSet& set = sets.emplace_back();
        std::strncpy(set.name, name, sizeof(set.name) - 1);
        // The id hashes the full name, even where the stored copy is cut to fit.
        set.id = Platform::HashString(name);
        return set;
    }

    // The set only points at the list, so the list is stored in relations to outlive the call. A
    // second call makes a new list and replaces the first one instead of adding to it.
    void SetBlocks(FoliageSet& set, std::initializer_list<const FoliageSet*> others)
    {
        const std::vector<const FoliageSet*>& list = relations.emplace_back(others);
        set.blocks = list.data();
        set.blockCount = static_cast<uint32_t>(list.size());
    }
    void SetBlends(FoliageSet& set, std::initializer_list<const FoliageSet*> others)
    {
        const std::vector<const FoliageSet*>& list = relations.emplace_back(others);
        set.blends = list.data();
        set.blendCount = static_cast<uint32_t>(list.size());
    }
    std::deque<std::vector<const FoliageSet*>> relations;

    // Runs the frame's jobs and applies what they posted.
    void Frame(float dt)
    {
        // This has to come first: the jobs post their results to the two systems below, which then
        // apply them in the same frame.
        system.Update(dt);
        models.UpdateVises();
        fogMeshes.UpdateVises(0);
    }

    // Null means either that the grid has no such slot or that the slot has no patch, for example
    // because its set is unknown.
    ClutterPatch* Patch(int32_t x, int32_t y, int32_t slot) const
    {
        const ClutterSlot* entry = grid.GetSlot(x, y, slot);
        return entry ? entry->patch : nullptr;
    }
};
} // namespace ClutterTests
