#pragma once
// The "Farms" art consumer: plot models by field shape in plot sets, tile decorations by
// pattern tile in tile sets, the resolved models with their placements, the farm definitions
// tying an improvement (and a resource and an era) to those sets, and the height limits of farm
// ground. It owns the farm pattern table, built at load.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/Libraries/ModelDrawSettings.h"
#include "Graphics/WorldView/Terrain/FarmShapeTable.h"

#include <cstdint>
#include <vector>

namespace AssetObjects
{
class ArtDefCollection;
class ValueSet;
} // namespace AssetObjects

class LandmarkArtConsumer;
class ModelLibrary;

namespace WorldView
{
struct FarmArtRange
{
    uint32_t first = 0;
    uint32_t count = 0;
};

struct FarmAssetEntry
{
    const void* model = nullptr;
    // Hash of the attachment point's name; 0 for a plot's own model.
    uint32_t nameHash = 0;
    // Row-major, translation in the last row; identity for a plot's own model.
    float placement[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1};
};

struct FarmAssetGroup
{
    uint32_t first = 0;
    uint32_t variants = 0;
};

struct FarmPlotRecord
{
    static constexpr uint32_t kMaxGroups = 16;
    uint32_t shape = 0;
    uint32_t mainAsset = 0;
    uint32_t groupCount = 0;
    FarmAssetGroup groups[kMaxGroups];
};

struct FarmTileRecord
{
    static constexpr uint32_t kMaxGroups = 128;
    const void* tileModel = nullptr; // only its attached models are placed
    uint32_t tile = 0;
    uint32_t groupCount = 0;
    FarmAssetGroup groups[kMaxGroups];
};

struct FarmDefinition
{
    static constexpr int32_t kNoSet = -1;
    // Indices into the range arrays; -1 for a reference naming no set, 0 when absent.
    int32_t cropPlots = 0;
    int32_t buildingPlots = 0;
    int32_t tileSet = 0;
    uint32_t improvement = 0;
    uint32_t era = 0;
    uint32_t resource = 0;
};

struct FarmSelection
{
    const FarmArtRange* cropPlots = nullptr;
    const FarmArtRange* buildingPlots = nullptr;
    const FarmArtRange* tileSet = nullptr;
};

// How the consumer sees the models behind "Asset" values: the model entry of a plot's or
// tile's asset, and the attached objects of a model resolved with their placements.
struct FarmModelReader
{
    // Null when the "Asset" is missing or is not a model.
    const void* (*model)(const AssetObjects::ValueSet& fields, void* context) = nullptr;
    uint32_t (*attachmentCount)(const void* model, void* context) = nullptr;
    // False when the attached object's asset does not resolve; `out` is then left alone.
    bool (*attachment)(const void* model, uint32_t index, FarmAssetEntry& out, void* context) = nullptr;
    void* context = nullptr;
};

// The program's reader: the package entry behind "Asset" when the model library holds it (any
// entry without a library), without attached objects.
FarmModelReader LibraryFarmModelReader(const ModelLibrary* library = nullptr);
// The same over the landmark system's model library.
FarmModelReader LandmarkFarmModelReader(LandmarkArtConsumer& landmarks);

class FarmArtDefinitions final : public IArtDefConsumer, public ModelDrawSettingsHolder
{
public:
    static constexpr float kDefaultMinHeight = 0.0f;
    static constexpr float kDefaultMaxHeight = 10.0f;

    FarmArtDefinitions();
    ~FarmArtDefinitions() override;
    FarmArtDefinitions(const FarmArtDefinitions&) = delete;
    FarmArtDefinitions& operator=(const FarmArtDefinitions&) = delete;

    // Builds the pattern table with the program allocator and sets the shapes' areas for
    // the plot size; resets the height limits.
    void Load(float plotSize, FarmModelReader reader = LibraryFarmModelReader());
    void Release();
    void Configure(AssetObjects::ArtDefSet& set) override;

    // The sets of the best definition for the improvement; all null when none names it.
    FarmSelection FindFarm(uint32_t improvementHash, uint32_t resourceHash, uint32_t era) const;
    // The world view asks this only to learn whether an improvement is a farm.
    bool IsFarm(uint32_t improvementHash) const;

    const FarmShapeTable& Patterns() const { return m_Patterns; }
    const std::vector<FarmPlotRecord>& Plots() const { return m_Plots; }
    const std::vector<FarmArtRange>& PlotSets() const { return m_PlotSets; }
    const std::vector<FarmTileRecord>& Tiles() const { return m_Tiles; }
    const std::vector<FarmArtRange>& TileSets() const { return m_TileSets; }
    const std::vector<FarmAssetEntry>& Assets() const { return m_Assets; }
    const std::vector<FarmDefinition>& Definitions() const { return m_Definitions; }
    float MinHeight() const { return m_MinHeight; }
    float MaxHeight() const { return m_MaxHeight; }

private:
    // Appends the attached object's entry; false when it does not resolve.
    bool LoadAttachedAsset(const void* model, uint32_t index, uint32_t& assetIndex);
    void ReadPlotSets(const AssetObjects::ArtDefCollection& sets);
    void ReadTileSets(const AssetObjects::ArtDefCollection& sets);
    void ReadDefinitions(const AssetObjects::ArtDefCollection& farms, const AssetObjects::ArtDefCollection& plotSets,
                         const AssetObjects::ArtDefCollection& tileSets);

    std::vector<FarmPlotRecord> m_Plots;
    std::vector<FarmArtRange> m_PlotSets;
    std::vector<FarmTileRecord> m_Tiles;
    std::vector<FarmArtRange> m_TileSets;
    std::vector<FarmAssetEntry> m_Assets;
    std::vector<FarmDefinition> m_Definitions;
    FarmModelReader m_Reader;
    FarmShapeTable m_Patterns;
    float m_MinHeight = kDefaultMinHeight;
    float m_MaxHeight = kDefaultMaxHeight;
};
} // namespace WorldView
