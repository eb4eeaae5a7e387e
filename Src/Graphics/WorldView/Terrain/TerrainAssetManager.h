#pragma once
// The terrain asset manager: one process-wide object beside the terrain context that owns the
// terrain material set, the asset slot table, the build counter and the river values the water
// reads. It is the art-definition consumer "Terrain" and the handler of the asset kinds
// "TerrainAsset", "TerrainElement", "TerrainMaterial" and "Terrain": loaded items of these
// kinds get a slot number, and a loaded terrain asset its models. Configure runs on an art job
// while no build runs; builds run on the thread that creates the world view; the slot table and
// the asset models are the only state behind locks.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/ArtDefs/AssetLibrary.h"
#include "Graphics/Libraries/ModelLibrary.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"
#include "Terrain/AssetSlotTable.h"

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <unordered_map>
#include <vector>

namespace ModelFramework
{
struct TerrainAssetModels;
}

class TerrainAssetModelData;
class TerrainContext;
struct TerrainBuildParameters;

// A loaded item of the terrain kinds: its data (and the block holding it, when it owns one),
// its tag, and the slot number it was given (0 for none).
struct TerrainAssetItem
{
    BLP::BigDataEntry* block = nullptr;
    const void* data = nullptr;
    uint32_t tag = 0;
    uint32_t slot = 0;
};

// What the terrain build is handed besides its input.
struct TerrainBuildMaterials
{
    const TerrainMaterialSet* materialSet = nullptr;
    const TerrainGPUMaterial* records = nullptr; // the 64 records
    AssetSlotTable* slots = nullptr;
    uint32_t materialCount = 0;
};

struct TerrainBuildInput
{
    uint32_t detailLevel = 0; // synthesis detail level of the build
};

// One river-source plot the build placed, and the water key it gets.
struct TerrainRiverSourcePlot
{
    uint64_t plotKey = 0;
    uint32_t key = 0;
};

class TerrainAssetManager final : public IArtDefConsumer
{
public:
    static TerrainAssetManager& Get();

    TerrainAssetManager();
    ~TerrainAssetManager() override;

    // IArtDefConsumer: reads the material set and keeps the river values.
    void Configure(AssetObjects::ArtDefSet& set) override;

    // Each world-view load: the options, no build alive, and the asset kinds registered.
    bool LoadSetup(bool reducedMaterials, int32_t terrainQuality);
    // The world view's creation: builds the material table when no build is alive, loads the
    // build's element data, runs the context's build and frees the data again. The build
    // counter counts the live builds either way; returns the context's result.
    bool BuildTerrain(TerrainContext& context, const TerrainBuildParameters& parameters, const TerrainBuildInput& input,
                      std::vector<TerrainRiverSourcePlot>& riverSources, uint32_t worker);
    // The world view's shutdown: the last live build releases the material table.
    void ReleaseTerrain(TerrainContext& context, uint32_t worker);

    // Asset kinds' callbacks, from any loader thread.
    void OnAssetLoaded(TerrainAssetItem& item);
    void OnAssetReleased(TerrainAssetItem& item);

    TerrainMaterialSet& GetMaterialSet() { return m_MaterialSet; }
    const TerrainMaterialSet& GetMaterialSet() const { return m_MaterialSet; }
    AssetSlotTable& GetSlotTable() { return m_Slots; }
    uint32_t GetBuildCount() const { return m_nBuilds; }
    // The models of a loaded "TerrainAsset" (the natural wonders place them), kept by whoever
    // loads the asset's model data until it sets null; any thread.
    void SetAssetModels(const BLP::PackageEntryRef* asset, const ModelFramework::TerrainAssetModels* models);
    const ModelFramework::TerrainAssetModels* FindAssetModels(const BLP::PackageEntryRef* asset) const;
    // The handler's part: a loaded terrain asset's own models (a plain model entry; anything
    // else is another terrain kind and has none) are made and set, a refused one is named once
    // in "Renderer.log"; released, they are cleared and freed.
    void LoadAssetModels(const BLP::PackageEntryRef* asset, const BLP::PackageAssetEntry* entry);
    void ReleaseAssetModels(const BLP::PackageEntryRef* asset);
    float GetRiverChannelWidth() const { return m_fRiverChannelWidth; }
    float GetRiverValue() const { return m_fRiverValue; }

    // Resolution shift of a "TerrainQuality" level: 11 minus the largest cache-page exponent.
    static uint32_t ResolutionShiftOfQuality(int32_t quality);

private:
    // The asset library registered under the terrain kinds: its entries carry slot numbers. It
    // is a model library, so a terrain asset's own models (a plain model entry) get their draw
    // data and resources as any model package's do; the other kinds' entries hold no models.
    class Handler final : public ModelLibrary
    {
    public:
        explicit Handler(TerrainAssetManager& owner);
        BLP::PackageEntryRef* AllocateEntry(BLP::PackageAssetEntry* entry) override;
        void FreeEntry(BLP::PackageEntryRef* reference) override;
        void CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* entry) override;
        void ReleaseEntry(BLP::PackageEntryRef* reference) override;

    private:
        TerrainAssetManager& m_Owner;
    };

    TerrainMaterialSet m_MaterialSet;
    float m_fRiverChannelWidth = 0.0f;
    float m_fRiverValue = 0.0f;
    Handler m_Handler;
    AssetSlotTable m_Slots;
    uint32_t m_nBuilds = 0;
    std::atomic<bool> m_bBuilding{false};
    mutable std::mutex m_ModelsLock;
    std::unordered_map<const BLP::PackageEntryRef*, const ModelFramework::TerrainAssetModels*> m_AssetModels;
    std::unordered_map<const BLP::PackageEntryRef*, std::unique_ptr<TerrainAssetModelData>> m_OwnedModels;
};
