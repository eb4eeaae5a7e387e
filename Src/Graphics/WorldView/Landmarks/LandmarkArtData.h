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
#include "Graphics/Libraries/ModelDrawSettings.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtEnums.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtPool.h"
#include "Graphics/WorldView/Map/BlockPlacer.h"
#include "Types/ArrayMap.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <algorithm>
#include <cstdint>
#include <memory>
#include <unordered_map>
#include <utility>
#include <vector>

class LandmarkEntry;
class LandmarkLibrary;
namespace AssetObjects
{
class ArtDefElement;
class ArtDefCollection;
class ArtDefSet;
class BLPEntryResolver;
} // namespace AssetObjects
namespace ModelKit
{
struct WorldPose;
}

// A place on a landmark model where a sub-model, prop or effect hangs, with its transform in
// the model's rest pose so that the run time never evaluates a skeleton to place it.
struct LandmarkAttachment
{
    ZhqMatrixRow transform{};    // offset matrix x the bone's rest-pose world transform
    const void* asset = nullptr; // the package entry to hang there; null when none is asked for
    uint32_t modelIndex = 0;     // the entry's model whose bone carries the point
    uint32_t kitModel = 0;       // and the kit model of that model whose skeleton has the bone
    uint32_t nameHash = 0;       // the point's name; 0 without one
    uint32_t connectionType = 0; // "ConnectionType"; 0 for "NONE" or absent
    uint32_t resourceType = 0;   // tag hash; "DON'T CARE" by default
    uint32_t terrainType = 0;    // tag hash; "DON'T CARE" by default
    TerrainFollowMode follow = TerrainFollowMode::None;
    LandmarkAttachmentCullMode cull = LandmarkAttachmentCullMode::Optional;
    bool randomizeAnimations = true;
};

struct LandmarkAsset
{
    uint32_t nameHash = 0;                       // the package entry's name hash
    const void* entry = nullptr;                 // the landmark package entry
    const LandmarkEntry* model = nullptr;        // the landmark behind it; null for no landmark
    std::vector<LandmarkAttachment> attachments; // the kept points, in the entry's order
};

// The assets of one variant key, in order. Most keys hold one or two: those stay in place, so
// a load of thousands of variants does not allocate a list for each; past two, all of them
// move to one heap array. 24 bytes, as variant sets hold a few in place.
class LandmarkAssetList
{
public:
    LandmarkAssetList() = default;
    ~LandmarkAssetList() { Release(); }
    LandmarkAssetList(const LandmarkAssetList& other) { CopyFrom(other); }
    LandmarkAssetList& operator=(const LandmarkAssetList& other)
    {
        if (this != &other)
        {
            Release();
            CopyFrom(other);
        }
        return *this;
    }
    // A list moved from is left empty.
    LandmarkAssetList(LandmarkAssetList&& other) noexcept
        : m_Storage(other.m_Storage), m_Count(std::exchange(other.m_Count, 0u))
    {
    }
    LandmarkAssetList& operator=(LandmarkAssetList&& other) noexcept
    {
        if (this != &other)
        {
            Release();
            m_Storage = other.m_Storage;
            m_Count = std::exchange(other.m_Count, 0u);
        }
        return *this;
    }

    void push_back(const LandmarkAsset* asset)
    {
        if (m_Count < kInPlace)
        {
            m_Storage.inPlace[m_Count++] = asset;
            return;
        }
        if (m_Count == kInPlace || m_Count == m_Storage.heap.capacity)
            Grow();
        m_Storage.heap.items[m_Count++] = asset;
    }
    const LandmarkAsset* const* begin() const { return m_Count <= kInPlace ? m_Storage.inPlace : m_Storage.heap.items; }
    const LandmarkAsset* const* end() const { return begin() + m_Count; }
    size_t size() const { return m_Count; }
    bool empty() const { return m_Count == 0; }
    const LandmarkAsset* operator[](size_t i) const { return begin()[i]; }
    const LandmarkAsset* front() const { return begin()[0]; }

private:
    static constexpr uint32_t kInPlace = 2;
    void Release()
    {
        if (m_Count > kInPlace)
            delete[] m_Storage.heap.items;
        m_Count = 0;
    }
    void CopyFrom(const LandmarkAssetList& other)
    {
        for (const LandmarkAsset* asset : other)
            push_back(asset);
    }
    void Grow()
    {
        const uint32_t capacity = m_Count == kInPlace ? 2 * kInPlace : 2 * m_Storage.heap.capacity;
        auto* items = new const LandmarkAsset*[capacity];
        std::copy(begin(), end(), items);
        if (m_Count > kInPlace)
            delete[] m_Storage.heap.items;
        m_Storage.heap.items = items;
        m_Storage.heap.capacity = capacity;
    }

    union Storage
    {
        const LandmarkAsset* inPlace[kInPlace];
        struct
        {
            const LandmarkAsset** items;
            uint32_t capacity;
        } heap;
    } m_Storage{};
    uint32_t m_Count = 0;
};
static_assert(sizeof(LandmarkAssetList) == 24, "asset lists are three words");

// The head of landmark and hero-building art: asset lists by variant key (culture ^ era ^
// appeal tag hashes).
struct LandmarkVariantSet
{
    Types::ArrayMap<uint32_t, LandmarkAssetList, 2> variants;
    uint32_t nameHash = 0;

    // Files the asset under a ^ b ^ c (a new key at the end of the table); false when that
    // list already holds it. Inline: a load files thousands.
    bool AddVariant(uint32_t a, uint32_t b, uint32_t c, const LandmarkAsset* asset)
    {
        LandmarkAssetList& list = variants.Set(a ^ b ^ c);
        if (std::find(list.begin(), list.end(), asset) != list.end())
            return false;
        list.push_back(asset);
        return true;
    }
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

struct GrowthStageArt
{
    int32_t population = 0;
    float cityArea = 0.0f;
    float fillerRatio = 0.0f;
    float fillerOccupancy = 0.0f;
};

// The entries of one city era stand together, nearest the core first; their cumulative
// weights rise to 1.
struct EraDistributionEntry
{
    uint32_t cityEra = 0;
    uint32_t targetEra = 0;
    float cumulativeWeight = 0.0f;
};

struct CityBlockRef
{
    const void* entry = nullptr; // the city-block package entry
    uint16_t shapeIndex = 0;
};

// The blocks of one culture (or aurevant) and era; shapes and references point into the
// generator's packed buffer, and the shape set places through them.
struct CityBlockGroup
{
    uint32_t shapeCount = 0;
    const BlockShape* shapes = nullptr;
    uint32_t blockCount = 0;
    const CityBlockRef* blocks = nullptr;
    BlockPlacer shapeSet;
    uint32_t key = 0;         // first hash ^ era hash
    uint8_t shapeClasses = 0; // 1 quadrilateral, 2 triangle, 4 filler
};

struct CityGeneratorArt
{
    static constexpr uint32_t kMaxGrowthStages = 4;

    uint32_t nameHash = 0;
    Types::ArrayMap<uint32_t, CityBlockGroup, 16> blockGroups;
    uint32_t eraDistributionCount = 0;
    const EraDistributionEntry* eraDistribution = nullptr;
    GrowthStageArt growthStages[kMaxGrowthStages];
    uint8_t growthStageCount = 0;
    CityGeneratorMode mode = CityGeneratorMode::Disabled;
    float blockHeightRange[2] = {0.0f, 0.0f};
    float blockMaxVariation = 0.0f;
    float spineLengthRange[2] = {0.0f, 0.0f};
    float spineWidthRange[2] = {0.0f, 0.0f};
    // One allocation: distribution, shapes, block references, corner points.
    std::unique_ptr<uint8_t[]> packed;
    size_t packedSize = 0;
    size_t packedUsed = 0;
};

// A row of the block kind table: the standard outline of a kind (none for the fillers, whose
// blocks bring their own or get a rectangle), its shape class and symmetry.
struct CityBlockKindInfo
{
    const char* name;
    const ZhqVector2* outline;
    const uint16_t* triangles;
    uint32_t vertexCount;
    uint32_t indexCount;
    uint8_t shapeClass;
    uint8_t symmetry;
};
namespace CityBlockKinds
{
inline constexpr int32_t kSquare = 1;
inline constexpr int32_t kWedge = 4;
inline constexpr int32_t kWedgeRight = 5;
inline constexpr int32_t kTriangle = 6;
inline constexpr int32_t kTriangleRight = 7;
inline constexpr int32_t kFiller = 8;
inline constexpr int32_t kLast = 16; // "FILLER_7"
} // namespace CityBlockKinds
// Null outside 0 ("INVALID_BLOCK") to 16.
const CityBlockKindInfo* FindCityBlockKind(int32_t kind);

// What the generator reader needs of a city-block package entry.
struct CityBlockInfo
{
    int32_t kind = 0;
    const ZhqVector2* outline = nullptr; // the entry's own outline (FILLER blocks)
    uint32_t outlineCount = 0;
    bool hasBounds = false;
    float boundsMin[2] = {0.0f, 0.0f};
    float boundsMax[2] = {0.0f, 0.0f};
};
// False when the entry is no city block.
using CityBlockReader = bool (*)(const void* entry, CityBlockInfo& info);
// The landmark model library's city-block entries (a package entry reference).
bool ReadLibraryCityBlock(const void* entry, CityBlockInfo& info);

struct GroundingMaterialOverride
{
    const void* normal = nullptr;
    const void* pillaged = nullptr;
    float heightRange[2] = {0.0f, 0.0f};
};

using GroundingMaterialTable = Types::ArrayMap<uint32_t, std::vector<GroundingMaterialOverride>, 16>;

struct DistrictArt
{
    uint32_t nameHash = 0;
    const CityGeneratorArt* generator = nullptr;
    const LandmarkAsset* errorAsset = nullptr;          // the art data's
    const DistrictBuildingArt* errorBuilding = nullptr; // the art data's
    const GroundingMaterialTable* grounding = nullptr;  // the art data's, may be null
    float tint[3] = {0.0f, 0.0f, 0.0f};                 // 0 to 1
    Types::ArrayMap<uint32_t, ArtRecordPtr<DistrictBuildingArt>, 8> buildings;
    // Base key (set key ^ culture ^ era ^ appeal) to the base model.
    Types::ArrayMap<uint32_t, const LandmarkAsset*, 8> baseVariants;
    bool isAuthored = false;
    bool alignedToCoast = false;
    bool flattenTerrain = false;

    // The building of the hero-building hash, appended empty when new.
    DistrictBuildingArt& FindOrAddBuilding(uint32_t building);
    // True when the asset was added to the building's list under a ^ b ^ c.
    bool AddBuildingVariant(uint32_t building, uint32_t a, uint32_t b, uint32_t c, const LandmarkAsset* asset);
    // False when a ^ b ^ c ^ d is taken (the first asset stays).
    bool AddBaseVariant(uint32_t a, uint32_t b, uint32_t c, uint32_t d, const LandmarkAsset* asset)
    {
        const uint32_t key = a ^ b ^ c ^ d;
        if (baseVariants.Find(key))
            return false;
        baseVariants.Append(key) = asset;
        return true;
    }
};

// The key of a set of hero buildings: this XOR each building's tag hash.
inline constexpr uint32_t kBuildingSetKeySeed = 0xABADC0DEu;

namespace LandmarkArtDefinitions
{
struct AssetContext;
}

// Positions by name hash in one open-addressed array: a load adds thousands, and emptying
// keeps the array, so a reload allocates nothing for them. The first position of a hash stays.
class AssetPositionTable
{
public:
    size_t size() const { return m_Count; }
    void clear();
    void emplace(uint32_t hash, uint32_t position);
    // Null when the hash has no position.
    const uint32_t* Find(uint32_t hash) const;
    // Find for a caller that adds the hash when it has no position: the free slot the hash
    // would take is kept (room for one more made first), and Take fills it in one step.
    const uint32_t* FindForTake(uint32_t hash);
    // The hash of the last FindForTake that found none takes the position (searched for again
    // when the table changed in between).
    void Take(uint32_t position);

private:
    struct Slot
    {
        uint32_t hash = 0;
        uint32_t position = kEmpty;
    };
    static constexpr uint32_t kEmpty = UINT32_MAX;
    void Grow();
    std::vector<Slot> m_Slots; // a power of two long, at most half full
    size_t m_Count = 0;
    // What FindForTake kept: the free slot, for a table of this many slots.
    size_t m_TakeSlot = 0;
    size_t m_TakeSlots = 0;
    uint32_t m_TakeHash = 0;
};

struct LandmarkArtData
{
    // The loads' assets, districts and district buildings; declared first, as they must
    // outlive the tables that hold their records.
    ArtRecordPool<LandmarkAsset> assetPool;
    ArtRecordPool<DistrictArt> districtPool;
    ArtRecordPool<DistrictBuildingArt> buildingPool;

    // 32 in place is the most the table keeps inline.
    Types::ArrayMap<uint32_t, ArtRecordPtr<LandmarkAsset>, 32> assets;
    Types::ArrayMap<uint32_t, std::unique_ptr<LandmarkArt>, 32> landmarks;
    Types::ArrayMap<uint32_t, ArtRecordPtr<DistrictArt>, 16> districts;
    Types::ArrayMap<uint32_t, std::unique_ptr<CityGeneratorArt>, 16> generators;
    const void* heroBuildingError = nullptr;
    const void* attachmentBaseError = nullptr;
    const void* subAttachmentBaseError = nullptr;
    const LandmarkAsset* errorAsset = nullptr;
    std::unique_ptr<DistrictBuildingArt> errorBuilding;
    std::unique_ptr<GroundingMaterialTable> grounding;
    float terrainFlattening = 0.66f;
    // Error assets of a later "Globals" element, which the asset table does not take.
    std::vector<ArtRecordPtr<LandmarkAsset>> replacedErrorAssets;
    // The asset table's positions by name hash, which the asset reader keeps beside the table
    // (the table is searched linearly, and a load adds thousands of assets).
    AssetPositionTable assetPositions;
    // The asset reader's context while a load runs; null otherwise.
    const LandmarkArtDefinitions::AssetContext* assetContext = nullptr;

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
    uint32_t attachmentPoints = 0; // kept on the assets
};

// The landmark model behind a resolved package entry; null when it is none.
using LandmarkEntryReader = const LandmarkEntry* (*)(const void* entry);
// The landmark model library's entries (a package entry reference).
const LandmarkEntry* ReadLibraryLandmark(const void* entry);

// How a load sees the package entries its art names: city blocks and landmarks behind the
// resolved entries, and where the attachment points' own "Asset" values resolve (null: the
// program's asset libraries by name).
struct EntryReaders
{
    CityBlockReader blocks = ReadLibraryCityBlock;
    LandmarkEntryReader landmarks = ReadLibraryLandmark;
    AssetObjects::BLPEntryResolver* attachmentAssets = nullptr;
    // The pose buffer's size without a model library (its largest skeleton otherwise).
    uint32_t largestBoneCount = 0;
};

// What building a landmark asset needs besides the art data; set for the length of a load.
struct AssetContext
{
    LandmarkEntryReader landmarks = ReadLibraryLandmark;
    AssetObjects::BLPEntryResolver* packages = nullptr; // attachment "Asset" values
    const AssetObjects::ArtDefSet* art = nullptr;       // "ResourceType", "TerrainType"
    ModelKit::WorldPose* pose = nullptr;                // room for the largest skeleton
};

LoadSummary Load(LandmarkArtData& data, const AssetObjects::ArtDefSet& art, LandmarkLibrary* models,
                 const EntryReaders& readers = {});
// Null when the element is unusable; every broken era entry is reported.
std::unique_ptr<LandmarkArt> ReadLandmark(const AssetObjects::ArtDefElement& element, LandmarkArtData& data);
std::unique_ptr<GroundingMaterialTable> ReadGroundingMaterials(const AssetObjects::ArtDefCollection& collection);
// Never null: every broken variant, set or aurevant is reported and skipped.
ArtRecordPtr<DistrictArt> ReadDistrict(const AssetObjects::ArtDefElement& element, LandmarkArtData& data);
// Null, unreported, without blocks or with unusable growth stages.
std::unique_ptr<CityGeneratorArt> ReadCityGenerator(const AssetObjects::ArtDefElement& element,
                                                    CityBlockReader blocks = ReadLibraryCityBlock);
// The asset record of a package entry, kept in the asset table under the entry's name hash,
// one per entry however many variants name it: its attachment points validated (broken ones
// repaired or dropped, each reported) and placed in the rest pose. Null for a null entry, or
// for a new one without a pose buffer.
const LandmarkAsset* BuildLandmarkAsset(LandmarkArtData& data, uint32_t entryNameHash, const void* entry,
                                        const AssetContext& context);
// The same with the context of the load under way (none outside a load: no points).
const LandmarkAsset* BuildLandmarkAsset(LandmarkArtData& data, uint32_t entryNameHash, const void* entry);
} // namespace LandmarkArtDefinitions

// The "Landmarks" art-definition consumer: the landmark model library and the art data. Each
// configure logs one line to "Renderer.log" naming what was loaded.
class LandmarkArtConsumer final : public IArtDefConsumer, public ModelDrawSettingsHolder
{
public:
    LandmarkArtConsumer();
    ~LandmarkArtConsumer() override;
    void Configure(AssetObjects::ArtDefSet& set) override;

    LandmarkArtData& Data() { return m_Data; }
    const LandmarkArtData& Data() const { return m_Data; }
    LandmarkLibrary& Models() { return *m_pModels; }
    // Tests read stand-in entries; the library's entries otherwise.
    void SetEntryReaders(const LandmarkArtDefinitions::EntryReaders& readers) { m_Readers = readers; }
    const LandmarkArtDefinitions::LoadSummary& LastLoad() const { return m_LastLoad; }

    // The two callbacks the landmark system's asset-class registration stores.
    struct LoadCallback
    {
        void (*function)(void*) = nullptr;
        void* data = nullptr;
    };
    LoadCallback callbacks[2];

private:
    // The landmark library, which the farms, walls and route doodads draw from too, compiles
    // with the world view's draw settings.
    void ApplyDrawSettings() override;

    std::unique_ptr<LandmarkLibrary> m_pModels;
    LandmarkArtData m_Data;
    LandmarkArtDefinitions::LoadSummary m_LastLoad;
    LandmarkArtDefinitions::EntryReaders m_Readers;
};
