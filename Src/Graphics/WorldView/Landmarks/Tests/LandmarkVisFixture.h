#pragma once
// The landmark system frame by frame with real model and fog-mesh vis systems, a blocker
// database, a plot grid and the walls' manager, as the world view's update runs it.
#include "App/Engine/TerrainFlattenGrid.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/Scene/ModelVisSystem/ModelVisSystem.h"
#include "Graphics/WorldView/FogOfWar/FOWMeshVisSystem.h"
#include "Graphics/WorldView/Landmarks/DynamicManager.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkArtFixture.h"
#include "Graphics/WorldView/Landmarks/WorldView_LandmarkSims.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Map/WorldInfo.h"
#include "Graphics/WorldView/Map/WorldView_BlockerDatabase.h"
#include "Graphics/WorldView/Terrain/Tests/VisJournal.h"
#include "Platform/TextHash.h"
#include "Terrain/TerrainDecalStore.h"

#include <gtest/gtest.h>

namespace LandmarkVisFixture
{
inline uint32_t N(const char* name)
{
    return Platform::HashString(name);
}
inline uint64_t P(int32_t x, int32_t y)
{
    return static_cast<uint64_t>(static_cast<uint32_t>(x)) | (uint64_t{static_cast<uint32_t>(y)} << 32);
}
inline const uint32_t kFarm = N("Landmark_Farm");
inline const uint32_t kHarbour = N("Landmark_Harbour");
inline const uint32_t kGranary = N("BUILDING_GRANARY");

// A landmark system on a 12 x 8 map with the fixture art, real vis systems, a blocker
// database and one model (with fog meshes) that every laid-out record takes. The map is a
// plain 10-unit grid unless a world (and its feature grid) is given.
struct VisFixture
{
    // With decals the system lays them into its own store in the fixture's list, and the
    // journal reads each frame's decal changes.
    explicit VisFixture(bool decals = false, const WorldView::WorldInfo* world = nullptr,
                        const FeatureGrid* features = nullptr)
    {
        EXPECT_TRUE(LandmarkArtFixture::Configure(art));
        const Graphics::ModelVisSystemDesc desc = {{16, 64, 16384, 1, 1, 0, 65536, 64}};
        EXPECT_TRUE(models.Init(nullptr, nullptr, &desc));
        meshes.Load();
        blockers.Init({{-100, -100, 1000, 1000}, 50});
        plotGrid.Create(12, 8, false);
        flatten.Create(12, 8, false);
        fogData.nDrawRecords = 1;
        entry.m_pFOWDrawData = &fogData;
        asset.model = &entry;
        WorldView::WorldInfo map;
        map.mapWidth = 12;
        map.mapHeight = 8;
        map.hexToWorld[0][0] = 10.0f;
        map.hexToWorld[1][1] = 10.0f;
        if (world)
            map = *world;
        LandmarkCreateServices services;
        services.featureGrid = features;
        services.plotGrid = &plotGrid;
        services.flatten = &flatten;
        services.dynamic = &dynamic;
        services.blockers = &blockers;
        if (decals)
        {
            services.decalStores = &stores;
            services.decalWorld = {-100, -100, 1000, 1000};
            services.decalColumns = services.decalRows = 8;
            system.SetDecalObserver(
                [](void* user, const DecalManager& changed) {
                    static_cast<VisFixture*>(user)->journal.DrainDecals("Landmarks", changed);
                },
                this);
        }
        system.Load(&art, &models, &meshes, &blockers);
        system.Create(map, services);
        // The tests place variants and blocks by hand.
        system.SetLayoutGeneration(false);
    }
    ~VisFixture()
    {
        system.Shutdown(0);
        Apply();
        meshes.Release();
        models.Destruct();
        blockers.Shutdown();
        plotGrid.Release();
    }

    // One frame as the update manager runs it, the job's layout in between; the journal gets
    // what the frame queued before the vis systems apply it.
    void Frame(float seconds = 0.25f)
    {
        system.UpdateFades(0, seconds);
        blockers.Update();
        system.Update(0, seconds);
        if (system.HasPendingWork())
            system.RunLayoutPass(0);
        Apply();
    }
    void Apply()
    {
        journal.DrainModels("ModelVisSystem", models);
        journal.DrainFogMeshes(meshes);
        models.UpdateVises();
        meshes.UpdateVises(0);
    }
    LandmarkRecord& Landmark(uint64_t plot) { return *const_cast<LandmarkRecord*>(system.FindLandmark(plot)); }
    DistrictRecord& District(uint64_t plot) { return *const_cast<DistrictRecord*>(system.FindDistrict(plot)); }
    BuildingRecord& Building(uint64_t city, uint32_t type)
    {
        return *const_cast<BuildingRecord*>(system.FindBuilding(city, type));
    }
    // A farm on (6, 6) with its variant chosen.
    LandmarkRecord& Farm()
    {
        system.AddLandmark(P(6, 6), kFarm);
        Landmark(P(6, 6)).visuals.variant = &asset;
        return Landmark(P(6, 6));
    }
    // A farm shown at once, its fades done.
    LandmarkRecord& VisibleFarm()
    {
        Farm();
        system.SetLandmarkVisibility(P(6, 6), 2, 0.0f, 0.0f);
        for (int i = 0; i < 3; ++i)
            Frame();
        return Landmark(P(6, 6));
    }
    // City 1 at (2, 2), a harbour on (3, 2) with a granary, all visible and laid out.
    void VisibleHarbour()
    {
        system.AddCity(1, P(2, 2), 0);
        system.AddDistrict(1, P(3, 2), kHarbour);
        system.AddBuilding(1, P(3, 2), kGranary);
        system.SetDistrictVisibility(1, P(3, 2), 2, 0.0f, 0.0f);
        system.SetBuildingVisibility(1, kGranary, 2, 0.0f, 0.0f);
        system.SetBuildingState(1, kGranary, kStateWorked);
        District(P(3, 2)).mainVisuals.variant = &asset;
        Building(1, kGranary).visuals.variant = &asset;
        for (int i = 0; i < 3; ++i)
            Frame();
    }
    size_t JournalLines(const char* kind = nullptr) const
    {
        size_t n = 0;
        for (const VisJournal::Entry& e : journal.Entries())
            n += !kind || e.kind == kind ? 1 : 0;
        return n;
    }

    LandmarkArtConsumer art;
    Graphics::ModelVisSystem models;
    Graphics::FOWMeshVisSystem meshes;
    BlockerDatabase blockers;
    PlotGrid plotGrid;
    Engine::TerrainFlattenGrid flatten;
    WorldView::DynamicManager dynamic;
    FOWMeshVisSystem::FOWMeshDrawData fogData;
    LandmarkEntry entry;
    LandmarkAsset asset;
    TerrainDecalStoreList stores; // outlives the system's store
    LandmarkSystem system;
    VisJournal::Journal journal;
};
} // namespace LandmarkVisFixture
