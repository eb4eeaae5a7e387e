#pragma once
// The landmark art as the landmark system and its layout read it: assets, landmarks,
// districts and city generators by name hash, the error records and the grounding materials,
// filled by the "Landmarks" consumer (LandmarkArtDefinitions).
//
// Threads: the consumer's configure runs on a load worker of the art-definition manager and
// rebuilds every table from nothing; the run time reads the tables only between loads (the
// world view waits for its asynchronous job before art is reloaded, and the landmark system
// rebuilds as a listener afterwards), so no lock guards them.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtEnums.h"
#include "Types/ArrayMap.h"

#include <cstdint>
#include <memory>
#include <vector>

class LandmarkLibrary;
namespace AssetObjects
{
class ArtDefElement;
class ArtDefCollection;
class ArtDefSet;
} // namespace AssetObjects

// An attachment point of a landmark asset (read with the assets' attachment points).
struct LandmarkAttachment
{
    uint32_t nameHash = 0;
};

struct LandmarkAsset
{
    uint32_t nameHash = 0;         // the package entry's name hash
    const void* entry = nullptr;   // the landmark package entry
    std::vector<LandmarkAttachment> attachments;
};

using LandmarkAssetList = std::vector<const LandmarkAsset*>;

// The head of landmark and hero-building art: asset lists by variant key (culture ^ era ^
// appeal tag hashes).
struct LandmarkVariantSet
{
    Types::ArrayMap<uint32_t, LandmarkAssetList, 8> variants;
    uint32_t nameHash = 0;

    // Files the asset under a ^ b ^ c (a new key at the end of the table); false when that
    // list already holds it.
    bool AddVariant(uint32_t a, uint32_t b, uint32_t c, const LandmarkAsset* asset);
};

struct LandmarkArt
{
    LandmarkVariantSet set;
    const LandmarkAsset* fallback = nullptr; // the error asset
    LandmarkRotationType rotation = LandmarkRotationType::None;
    bool flattenTerrain = false;
};

struct DistrictBuildingArt
{
    LandmarkVariantSet set;
    uint32_t districtHash = 0;
    BuildingPlacementRule placement = BuildingPlacementRule::None;
    TerrainFollowMode follow = TerrainFollowMode::MaximumHeight;
    bool affectsDistrictLayout = false;
    const LandmarkAsset* fallback = nullptr;
};

struct CityGeneratorArt
{
    uint32_t nameHash = 0;
};

struct DistrictArt
{
    uint32_t nameHash = 0;
    float tint[3] = {0.0f, 0.0f, 0.0f}; // 0 to 1
    const CityGeneratorArt* generator = nullptr;
    Types::ArrayMap<uint32_t, LandmarkAssetList, 8> baseVariants;
    Types::ArrayMap<uint32_t, std::unique_ptr<DistrictBuildingArt>, 16> buildings;
    const DistrictBuildingArt* errorBuilding = nullptr; // the art data's
    bool isAuthored = false;
    bool alignedToCoast = false;
    bool flattenTerrain = false;
};

struct GroundingMaterialOverride
{
    const void* normal = nullptr;
    const void* pillaged = nullptr;
    float heightRange[2] = {0.0f, 0.0f};
};

using GroundingMaterialTable = Types::ArrayMap<uint32_t, std::vector<GroundingMaterialOverride>, 16>;

struct LandmarkArtData
{
    // 32 in place is the most the table keeps inline.
    Types::ArrayMap<uint32_t, std::unique_ptr<LandmarkAsset>, 32> assets;
    Types::ArrayMap<uint32_t, std::unique_ptr<LandmarkArt>, 32> landmarks;
    Types::ArrayMap<uint32_t, std::unique_ptr<DistrictArt>, 16> districts;
    Types::ArrayMap<uint32_t, std::unique_ptr<CityGeneratorArt>, 16> generators;
    const void* heroBuildingError = nullptr;
    const void* attachmentBaseError = nullptr;
    const void* subAttachmentBaseError = nullptr;
    const LandmarkAsset* errorAsset = nullptr;
    std::unique_ptr<DistrictBuildingArt> errorBuilding;
    std::unique_ptr<GroundingMaterialTable> grounding;
    float terrainFlattening = 0.66f;
    // Error assets of a later "Globals" element, which the asset table does not take.
    std::vector<std::unique_ptr<LandmarkAsset>> replacedErrorAssets;

    // Program-wide settings beside the tables.
    static float buildingStateInfluenceRange; // "Var_BuildingStateInfluenceRange", 10.0
    static bool ignoreUnknownBuildings;       // "Var_IgnoreUnknownBuildings", true

    const LandmarkArt* FindLandmark(uint32_t hash) const;
    const DistrictArt* FindDistrict(uint32_t hash) const;
    const CityGeneratorArt* FindGenerator(uint32_t hash) const;
    // Every table emptied, the error records and grounding table dropped, the name registry
    // emptied.
    void Clear();
};

// The "Landmarks" consumer's load: "Landmarks.artdef" and "CityGenerators.artdef", with names
// from "Eras", "Aurevants", "Cultures" and "Improvements".
namespace LandmarkArtDefinitions
{
// What a load read, for the log line of each configure.
struct LoadSummary
{
    bool globalsComplete = true;
    uint32_t landmarks = 0;
    uint32_t districts = 0;
    uint32_t generators = 0;
    uint32_t groundingEras = 0;
    uint32_t assets = 0;
};

LoadSummary Load(LandmarkArtData& data, const AssetObjects::ArtDefSet& art, LandmarkLibrary* models);
// Null when the element is unusable; every broken era entry is reported.
std::unique_ptr<LandmarkArt> ReadLandmark(const AssetObjects::ArtDefElement& element, LandmarkArtData& data);
std::unique_ptr<GroundingMaterialTable> ReadGroundingMaterials(const AssetObjects::ArtDefCollection& collection);
// The district reader as the district art needs it today: name, tint and generator.
std::unique_ptr<DistrictArt> ReadDistrict(const AssetObjects::ArtDefElement& element, const LandmarkArtData& data);
std::unique_ptr<CityGeneratorArt> ReadCityGenerator(const AssetObjects::ArtDefElement& element);
// The asset record of a package entry (the attachment points come with their reader); the
// record is kept in the asset table under the entry's name hash, one per entry.
const LandmarkAsset* BuildLandmarkAsset(LandmarkArtData& data, uint32_t entryNameHash, const void* entry);
} // namespace LandmarkArtDefinitions

// The "Landmarks" art-definition consumer: the landmark model library and the art data. Each
// configure logs one line to "Renderer.log" naming what was loaded.
class LandmarkArtConsumer final : public IArtDefConsumer
{
public:
    LandmarkArtConsumer();
    ~LandmarkArtConsumer() override;
    void Configure(AssetObjects::ArtDefSet& set) override;

    LandmarkArtData& Data() { return m_Data; }
    const LandmarkArtData& Data() const { return m_Data; }
    LandmarkLibrary& Models() { return *m_pModels; }
    const LandmarkArtDefinitions::LoadSummary& LastLoad() const { return m_LastLoad; }

    // The two callbacks the landmark system's asset-class registration stores.
    struct LoadCallback
    {
        void (*function)(void*) = nullptr;
        void* data = nullptr;
    };
    LoadCallback callbacks[2];

private:
    std::unique_ptr<LandmarkLibrary> m_pModels;
    LandmarkArtData m_Data;
    LandmarkArtDefinitions::LoadSummary m_LastLoad;
};
