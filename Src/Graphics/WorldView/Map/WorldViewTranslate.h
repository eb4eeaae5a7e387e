#pragma once
// From gameplay types to art: small tables rebuilt whenever the art definitions are configured,
// keyed by a type's hash and by its catalogue index in one key space, read by the world
// view's creation, per-plot resolution and event handlers.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/WorldView/Map/AppealRanges.h"
#include "Graphics/WorldView/Map/ClutterVariants.h"
#include "Graphics/WorldView/Map/ImprovementLandmarks.h"
#include "Types/ArrayMap.h"

#include <cstdint>
#include <span>
#include <vector>

class ArtDefManager;
class WorldViewTypeCatalog;

enum GameplayKind : int32_t
{
    kKindRoutes = 0,
    kKindEras,
    kKindTerrains,
    kKindDistricts,
    kKindResources,
    kKindFeatures,
    kKindImprovements,
    kKindAurevants,
    kKindBuildings,
    kKindCount
};

// The catalogue as read once: per kind, the type hashes and the art hashes of the names.
class GameplayTypes
{
public:
    // A kind never holds more types than this; a larger count from the library is cut.
    static constexpr int32_t kMaxTypesPerKind = 65536;

    // Reads every kind; null reads as an empty catalogue. Counts are bounded and logged.
    void Read(const WorldViewTypeCatalog* catalog);
    int32_t Count(int32_t kind) const;
    // 0 outside 0 .. count - 1.
    uint32_t Hash(int32_t kind, int32_t index) const;
    // HashString of the type's name; 0 for no name or outside the range.
    uint32_t NameHash(int32_t kind, int32_t index) const;
    // The first index of the kind with that hash, -1 when none.
    int32_t FindIndex(int32_t kind, uint32_t hash) const;

private:
    std::vector<uint32_t> m_Hashes[kKindCount];
    std::vector<uint32_t> m_NameHashes[kKindCount];
};

using TypeArtTable = Types::ArrayMap<int32_t, int32_t, 16>;

// Configured on a job worker by the art pass; the tables are read by the world view's
// creation and event handlers, which run after the pass.
class WorldViewTranslate final : public IArtDefConsumer
{
public:
    static WorldViewTranslate& Get();
    // Registers the process-wide object as "WorldView_Translate" (once per manager).
    static void Register(ArtDefManager& manager);

    // Rebuilds from the merged art and the host's gameplay catalogue.
    void Configure(AssetObjects::ArtDefSet& art) override;
    void Configure(const AssetObjects::ArtDefSet& art, const GameplayTypes& types);
    // Game art: configured again in each game.
    bool LoadsOnlyInGame() const override { return true; }
    // Empties every table (as constructed).
    void Clear();

    // Each type lookup takes a type hash or a catalogue index; absent keys give 0 or false.
    uint32_t GetTerrainClutter(int32_t terrain) const;
    uint32_t GetTerrainSnow(int32_t terrain) const;
    // A plot's three types (hash or index, -1 none).
    uint32_t GetFeatureClutter(int32_t terrain, int32_t feature, int32_t resource) const;
    uint32_t GetResourceClutter(int32_t terrain, int32_t feature, int32_t resource) const;
    uint32_t GetFeatureLandmark(int32_t feature) const;
    uint32_t GetResourceLandmark(int32_t resource) const;
    const ImprovementLandmarkEntry* GetImprovementLandmarks(int32_t improvement) const;
    uint32_t GetImprovementGreatWall(int32_t improvement) const;
    uint32_t GetDistrictLandmark(int32_t district) const;
    uint32_t GetDistrictNameHash(int32_t district) const;
    uint32_t GetBuildingNameHash(int32_t building) const;
    uint32_t GetResourceNameHash(int32_t resource) const;
    uint32_t GetAurevantNameHash(int32_t aurevant) const;
    uint32_t GetEraLandmarkArtEra(int32_t era) const;
    uint32_t GetRouteSystemType(int32_t route) const;
    void GetBuildingDistrictFlags(int32_t building, bool& canAffectDistrict, bool& isAffectedByDistrict) const;
    bool GetDistrictCanAffectBuildings(int32_t district) const;
    uint32_t GetAppealTag(int32_t appeal) const;

    // The tables, in declared order (the builders fill them through these members).
    std::vector<ClutterVariantRecord> resourceClutterVariants;
    std::vector<ClutterVariantRecord> featureClutterVariants;
    TypeArtTable terrainClutter;
    TypeArtTable featureClutter;
    TypeArtTable resourceClutter;
    TypeArtTable resourceLandmark;
    TypeArtTable featureLandmark;
    TypeArtTable eraLandmarkArt;
    TypeArtTable districtLandmark;
    TypeArtTable districtNames;
    ImprovementLandmarkTable improvementLandmarks;
    TypeArtTable improvementGreatWall;
    TypeArtTable buildingNames;
    TypeArtTable routeSystemTypes;
    TypeArtTable resourceNames;
    TypeArtTable aurevantNames;
    std::vector<AppealRange> appealRanges;
    TypeArtTable buildingDistrictFlags; // byte 0 CanAffectDistrict, byte 1 IsAffectedByDistrict
    TypeArtTable districtBuildingFlag;  // CanAffectBuildings
    TypeArtTable terrainSnow;
};

// Fills the tables of every set present in the context (the table of rows).
void BuildTranslateTables(WorldViewTranslate& translate, const AssetObjects::ArtDefSet& art,
                          const GameplayTypes& types);
// The root collections the table of rows reads, one for each row (so some more than once).
std::span<const char* const> TranslateRootCollections();
// Rebuilds the four name tables from the catalogue alone.
void BuildTranslateNameTables(WorldViewTranslate& translate, const GameplayTypes& types);
