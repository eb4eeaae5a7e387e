#pragma once
// The terrain material set: how each kind of ground is shaped and painted, read from the
// "TerrainMaterialSet" art definition each time the "Terrain" consumer is configured. Per
// layer (flat, hills, mountains, desert hills, river, coastline, ocean, ice) the materials,
// height elements, shape numbers and profile curves; the natural-wonder and river-source
// pieces with their hex footprints; the extra "MaterialSet" materials; the fixed material
// identifiers and region bits the map passes write; and the blocks to load for all of them.
// Missing art never fails: defaults stand in. Not locked: it is configured while no terrain
// build runs, and the build only reads it.
#include "BLP/BigData/BigData.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialTable.h"
#include "Synthesis/CurveTable.h"

#include <cstdint>
#include <vector>

namespace AssetObjects
{
class ArtDefSet;
class ArtDefElement;
class ArtDefCollection;
} // namespace AssetObjects
namespace BLP
{
struct PackageEntryRef;
}

// Region bits of the map passes and of footprint terrain-kind masks.
namespace TerrainRegion
{
constexpr int32_t kFlat = 1;
constexpr int32_t kHill = 2;
constexpr int32_t kMountain = 4;
constexpr int32_t kWaterA = 8;
constexpr int32_t kWaterB = 16;
constexpr int32_t kLand = 7;
constexpr int32_t kHillOrMountain = 6;
constexpr int32_t kWater = 24;
constexpr int32_t kLandOrWaterA = 15;
constexpr int32_t kLandOrWater = 31;
constexpr int32_t kAny = -1;
constexpr int32_t kUpper = 0x3FE0; // bits 5 to 13
constexpr int32_t kNotMountain = -5;
constexpr uint32_t kSingleBits = 14;
} // namespace TerrainRegion

// The material slots of the layers, in one array (the tables of TerrainMaterialSet.cpp name them).
enum class TerrainMaterialSlot : uint8_t
{
    Grassland,
    GrasslandHigh,
    GrassMarsh,
    Tundra,
    TundraBlend,
    Plains,
    PlainsHigh,
    Snow,
    Desert,
    GrasslandHill,
    GrasslandHillsHigh,
    TundraHills,
    PlainsHills,
    PlainsHillsHigh,
    SnowHills,
    DesertHills, // the hills layer's
    MountainBase,
    MountainTopHigh,
    MountainTopLow,
    DesertHillsLayer, // the desert hills layer's own
    River,
    Floodplains,
    Shallows,
    Beach,
    Ocean,
    Ice,
    CliffBeach,
    Cliff,
    CliffDover,
    Count
};

// The element slots: the nine flat ones (tundra blend never filled), the hills' and the river
// bank noise.
enum class TerrainElementSlot : uint8_t
{
    Grassland,
    GrasslandHigh,
    GrassMarsh,
    Tundra,
    TundraBlend,
    Plains,
    PlainsHigh,
    Snow,
    Desert,
    Hill,
    BankNoise,
    Count
};
constexpr uint32_t kTerrainFlatElementCount = 9;

// A height element: its data blocks per detail level (null when absent) and its scales.
struct TerrainElementRecord
{
    BLP::BigDataEntry* heightData[kTerrainDetailLevels] = {};
    BLP::BigDataEntry* blendData[kTerrainDetailLevels] = {};
    BLP::BigDataEntry* idData[kTerrainDetailLevels] = {};
    float baseHeight = 0.0f; // m_fBaseHeight / 255
    float heightScale = 1.0f;
    int32_t dims[2] = {0, 0};
};

struct TerrainPieceRecord
{
    TerrainElementRecord element;
    const BLP::PackageEntryRef* asset = nullptr; // "TerrainAsset"
};

constexpr uint32_t kTerrainFootprintSlots = 37; // the anchor and rings 1 to 3

struct TerrainFootprintSlot
{
    uint32_t owner = 0; // the piece name hash where the slot blocks
    int32_t kindMask = TerrainRegion::kAny;
    int32_t second = -1;
    uint8_t bytes[2] = {0, 0};
    uint8_t blocking = 0;
};

struct TerrainFootprint
{
    uint32_t flags = 0;    // bit 0: "DisableRotations"
    uint32_t nameHash = 0; // 0 for mountain pieces
    TerrainFootprintSlot slots[kTerrainFootprintSlots];
    // The piece's data at the level being built.
    TerrainHeightView heightView = {};
    TerrainMaskView blendView = {};
    TerrainMaskView idView = {};
    // Natural wonders only: bit 0 "RemoveCliffs", bit 1 a lake; the forced terrain type hash.
    uint32_t flags2 = 0;
    uint32_t forcedTerrainType = 0;
};

constexpr uint32_t kTerrainCurveSamples = 32;

struct TerrainCoastClutter
{
    uint32_t foliageSet = 0;
    float minOffset = 0.0f;
    float maxOffset = 0.0f;
    float density = 0.0f;
};

struct TerrainCoastStyle
{
    bool isCliff = false;
    float height = 0.0f;
    int32_t feature = -1; // the referenced element's name hash
    uint32_t clutterCount = 0;
    TerrainCoastClutter clutter[4];
    float curves[2][kTerrainCurveSamples] = {};
    const BLP::PackageEntryRef* cliffMaterial = nullptr;
};

struct TerrainRiverClutter
{
    float density = 0.0f;
    int32_t sourcePadding = 0;
    int32_t mouthPadding = 0;
    int32_t adjacencyPadding = 0;
    uint32_t foliageSet = 0;
};

struct TerrainWaterTypeBinding
{
    uint32_t pieceHash = 0;
    const BLP::PackageEntryRef* waterType = nullptr;
};

struct TerrainForcedType
{
    uint32_t terrainType = 0;
    bool lake = false;
};

// The numbers of the layers (the tables of TerrainMaterialSet.cpp read them by member).
struct TerrainShapeValues
{
    float highGrassHeight = 0.0f;
    float highPlainsHeight = 0.0f;
    float mountainWidth = 0.0f;
    float mountainHeight = 0.0f;
    float snowLowHeight = 0.0f;
    float snowHighHeight = 0.0f;
    float duneBase = 0.0f;
    float duneHeight = 0.0f;
    float duneWidth = 0.0f;
    float duneNoise = 0.0f;
    float duneAngle = 0.0f;
    float riverBasinWidth = 0.0f;
    float riverBasinHeight = 0.0f;
    float riverBasinWidthVariation = 0.0f;
    float riverBasinHeightVariation = 0.0f;
    float riverChannelWidth = 0.0f;
    float riverChannelHeight = 0.0f;
    float riverRoughness = 0.0f;
    float riverHillMountainSmoothing = 0.0f; // stored as 1 minus the art's value
    float riverCurveSmoothing = 0.0f;        // likewise
    float coastlineWidth = 0.0f;
    float highMaterialCutoff = 0.0f;
    float lowMaterialCutoff = 0.0f;
    float shallowsHighHeight = 0.0f;
    float shallowsLowHeight = 0.0f;
    float oceanHeight = 0.0f;
    float iceShelfBlendWidth = 0.0f;
    float iceShelfHeight = 0.0f;
};

class TerrainMaterialSet
{
public:
    // Flag bits.
    static constexpr uint32_t kFlagRead = 1;
    static constexpr uint32_t kFlagTableBuilt = 2;
    static constexpr uint32_t kFlagElementData = 4;
    static constexpr uint32_t kFlagReducedMaterials = 8;

    // The 64 identifiers' fixed part: identifier k names GPU record k - 1.
    enum MaterialId : uint32_t
    {
        kIdShallows = 1,
        kIdOcean,
        kIdGrassland,
        kIdGrasslandHigh,
        kIdGrasslandHill,
        kIdGrasslandHillsHigh,
        kIdPlains,
        kIdPlainsHigh,
        kIdPlainsHills,
        kIdPlainsHillsHigh,
        kIdDesert,
        kIdDesertHills,
        kIdTundra,
        kIdTundraBlend,
        kIdSnow,
        kIdIce,
        kIdMountainBase,
        kIdMountainTopLow,
        kIdMountainTopHigh,
        kIdRiver,
        kIdBeach,
        kIdCliff,
        kIdCliffDover,
        kIdGrassMarsh,
        kIdFloodplains,
        kIdFirstListed = 26,
    };

    TerrainMaterialSet();
    ~TerrainMaterialSet();
    TerrainMaterialSet(const TerrainMaterialSet&) = delete;
    TerrainMaterialSet& operator=(const TerrainMaterialSet&) = delete;

    // The "Terrain" consumer's configure: a built table is released, the art read, and the table
    // built again (so a hot reload replaces every texture).
    void Configure(const AssetObjects::ArtDefSet& set);
    void Read(const AssetObjects::ArtDefSet& set);

    // TerrainMaterialTable.cpp. The reader defaults to the package files.
    void SetBlockReader(TerrainBlockReader* reader) { m_pReader = reader; }
    void BuildMaterialTable();
    void ReleaseMaterialTable();
    // The texture requests' completion: the block's surface at the resolution shift.
    void CreateMaterialTexture(BLP::BigDataEntry& block);
    void LoadElementData(uint32_t detailLevel);
    void FreeElementData();

    TerrainForcedType GetForcedTerrainType(uint32_t pieceHash) const;
    bool HasNaturalWonderAsset(uint32_t pieceHash) const;
    const std::vector<TerrainWaterTypeBinding>& GetWaterTypeBindings() const { return m_WaterTypes; }

    void SetReducedMaterials(bool reduced);
    void SetResolutionShift(uint32_t shift) { m_nResolutionShift = shift; }
    uint32_t GetResolutionShift() const { return m_nResolutionShift; }
    uint32_t GetFlags() const { return m_nFlags; }

    // ---- What the build reads.
    const TerrainShapeValues& Values() const { return m_Values; }
    const BLP::PackageEntryRef* GetMaterial(TerrainMaterialSlot slot) const { return m_Materials[uint32_t(slot)]; }
    const TerrainElementRecord& GetElement(TerrainElementSlot slot) const { return m_Elements[uint32_t(slot)]; }
    // The flat layer's nine views (flat element order), the hills' and the bank noise's.
    const TerrainHeightView& GetHeightView(TerrainElementSlot slot) const { return m_HeightViews[uint32_t(slot)]; }
    const std::vector<const BLP::PackageEntryRef*>& GetMaterialList() const { return m_MaterialList; }
    uint32_t GetMaterialCount() const { return m_nMaterialCount; }
    const TerrainGPUMaterial* GetGPUMaterials() const { return m_GPUMaterials; }
    const uint32_t* GetMaterialIds() const { return m_MaterialIds; }
    const int32_t* GetRegionBits() const { return m_RegionBits; }
    uint32_t GetFloodplainsFeature() const { return m_nFloodplainsFeature; }

    const std::vector<TerrainFootprint>& GetMountainFootprints() const { return m_MountainFootprints; }
    const std::vector<TerrainElementRecord>& GetMountainPieces() const { return m_MountainPieces; }
    const std::vector<TerrainFootprint>& GetRiverSourceFootprints() const { return m_RiverSourceFootprints; }
    const std::vector<TerrainPieceRecord>& GetRiverSources() const { return m_RiverSources; }
    const std::vector<TerrainFootprint>& GetWonderFootprints() const { return m_WonderFootprints; }
    const std::vector<TerrainPieceRecord>& GetWonderPieces() const { return m_WonderPieces; }
    const std::vector<TerrainRiverClutter>& GetRiverClutter() const { return m_RiverClutter; }
    const TerrainCoastStyle& GetCoastStyle(uint32_t index) const { return m_CoastStyles[index]; }

    // Profile curves: 0 mountain, 1-3 river A, B, C, 4-9 coast (first profiles of Beach,
    // Cliff, CliffDover, then their second), 10 ice shelf.
    static constexpr uint32_t kCurveCount = 11;
    const Synthesis::CurveTable& GetCurve(uint32_t index) const { return m_Curves[index]; }

    // The height band per tessellation level within which the terrain mesh is kept fine: a
    // cell whose heights reach into (lower, upper) is subdivided.
    const float* GetLowerBounds() const { return m_LowerBounds; }
    const float* GetUpperBounds() const { return m_UpperBounds; }
    const float* GetCopiedHeights() const { return m_CopiedHeights; }
    float GetConstantA() const { return m_fConstantA; } // 3.5
    float GetConstantB() const { return m_fConstantB; } // 1.5
    const float* GetHeightRange() const { return m_HeightRange; }

    const std::vector<BLP::BigDataRequest>& GetTextureRequests() const { return m_TextureRequests; }
    const std::vector<BLP::BigDataRequest>& GetElementRequests(uint32_t level) const
    {
        return m_ElementRequests[level];
    }
    // Bytes of textures made and of element data loaded since the set was made.
    uint64_t GetTextureBytes() const { return m_nTextureBytes; }
    uint64_t GetElementBytes() const { return m_nElementBytes; }

private:
    struct Reader;
    friend struct Reader;

    void ResetForRead();
    void DeriveValues();
    void FillElementViews(uint32_t level);
    void FillGPUMaterial(TerrainGPUMaterial& record, const BLP::PackageEntryRef* material) const;
    uint16_t TakeTexture(const BLP::BigDataEntry* block) const;

    TerrainShapeValues m_Values;
    const BLP::PackageEntryRef* m_Materials[uint32_t(TerrainMaterialSlot::Count)] = {};
    TerrainElementRecord m_Elements[uint32_t(TerrainElementSlot::Count)];
    TerrainHeightView m_HeightViews[uint32_t(TerrainElementSlot::Count)] = {};

    std::vector<TerrainFootprint> m_MountainFootprints;
    std::vector<TerrainElementRecord> m_MountainPieces;
    std::vector<TerrainRiverClutter> m_RiverClutter;
    std::vector<TerrainFootprint> m_RiverSourceFootprints;
    std::vector<TerrainPieceRecord> m_RiverSources;
    TerrainCoastStyle m_CoastStyles[3];
    std::vector<TerrainFootprint> m_WonderFootprints;
    std::vector<TerrainPieceRecord> m_WonderPieces;
    std::vector<TerrainWaterTypeBinding> m_WaterTypes;
    std::vector<const BLP::PackageEntryRef*> m_MaterialList;

    float m_CurveSamples[kCurveCount][kTerrainCurveSamples] = {};
    Synthesis::CurveTable m_Curves[kCurveCount];

    float m_LowerBounds[7] = {};
    float m_UpperBounds[7] = {};
    float m_CopiedHeights[4] = {};
    float m_fConstantA = 0.0f;
    float m_fConstantB = 0.0f;
    float m_HeightRange[2] = {};
    uint32_t m_nMaterialCount = kTerrainFixedMaterialCount;

    TerrainGPUMaterial m_GPUMaterials[kTerrainMaterialRecordCount] = {};

    std::vector<BLP::BigDataRequest> m_TextureRequests;
    std::vector<BLP::BigDataRequest> m_ElementRequests[kTerrainDetailLevels];
    uint8_t m_LevelLoaded[kTerrainDetailLevels] = {};

    int32_t m_RegionBits[TerrainRegion::kSingleBits + 7] = {};
    uint32_t m_MaterialIds[kTerrainMaterialRecordCount] = {};
    uint32_t m_nFloodplainsFeature = 0;
    uint32_t m_nStyleCount = 0;

    uint32_t m_nFlags = 0;
    uint32_t m_nResolutionShift = 0;
    uint64_t m_nTextureBytes = 0;
    uint64_t m_nElementBytes = 0;
    TerrainBlockReader* m_pReader = nullptr;
};
