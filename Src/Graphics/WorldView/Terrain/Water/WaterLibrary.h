#pragma once
// The water library: the art-definition consumer "Water". It keeps the "WaterSettings" entries,
// the technique handle sets of the water passes and the river index buffer shared by every map,
// and outlives the maps; a map's water context attaches to it at load.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"

#include <cstdint>
#include <vector>

namespace BLP
{
struct PackageEntryRef;
}
struct TerrainWaterTypeBinding;
class WaterContext;

// The techniques of the water passes, in the order of the library's handle sets.
enum WaterTechnique : uint32_t
{
    kWaterTechniqueSurface,   // "Water"
    kWaterTechniqueRiver,     // "RiverWater"
    kWaterTechniqueCurlNoise, // the flow noise
    kWaterTechniqueMask,      // the mask layers
    kWaterTechniqueUnused,    // made with the others, drawn by no pass
    kWaterTechniqueCount
};
// The technique numbers: each handle set is tagged with the number its draws carry.
inline constexpr uint16_t kWaterTechniqueTags[kWaterTechniqueCount] = {67, 64, 8, 21, 63};

// One element of the "WaterSettings" collection.
struct WaterSettingsEntry
{
    enum Material : uint32_t
    {
        kDeep,
        kCoast,
        kLake,
        kIce,
        kRiver,
        kMaterialCount
    };

    uint32_t nameHash = 0;
    const std::vector<TerrainWaterTypeBinding>* bindings = nullptr;
    // Deep, Coast, Lake and Ice (indexed by the water body type), then River.
    const BLP::PackageEntryRef* materials[kMaterialCount] = {};
    float fresnelF0 = 0.0f;
    float environmentFresnelExponent = 0.0f;
    float specExponentSun = 0.0f;
    float specExponentDynamic = 0.0f;
    float currentNoiseStrength = 0.0f;
    float currentNoiseScale = 0.0f;
    float wsOverlayRippleStrength = 0.0f;
    float ssOverlayRippleStrength = 0.0f; // stored times 32
    float whitecapMin = 0.0f;
    float whitecapMax = 0.35f;
    float whitecapPower = 4.0f;
    float hazeFalloff = 1.0f;
    float hazeWidth = 1.0f; // stored as 1 - "CoastalHaze_Width"
    float hazeOpacity = 0.5f;
    float refractionScale = 0.4f;
};

class WaterLibrary final : public IArtDefConsumer
{
public:
    static constexpr uint32_t kRiverIndexCount = 18270; // 18 for each of 1,015 row pairs

    static WaterLibrary& Get();

    void Configure(AssetObjects::ArtDefSet& set) override;

    // Resets the attach count, keeps the two option copies and the bindings, makes the technique
    // sets and the river index buffer (made once; a second load keeps them).
    bool Load(uint32_t frame, const std::vector<TerrainWaterTypeBinding>* bindings, int32_t reflectionPasses,
              bool dropTopMip);
    // Releases the technique sets and the river index buffer (program end).
    void Unload();
    // Read with the other world-view art, once a game is loaded.
    bool LoadsOnlyInGame() const override { return true; }
    bool Attach(WaterContext& context, uint32_t frame);
    void Detach(WaterContext& context);
    uint32_t CreateRiverIndexBuffer(uint32_t frame);

    const WaterSettingsEntry* FindEntry(uint32_t nameHash) const;
    const std::vector<WaterSettingsEntry>& GetEntries() const { return m_Entries; }
    // The graphics-options copies ("SSReflectPasses", "UseLowResWater").
    void SetReflectionPasses(int32_t passes) { m_nReflectionPasses = passes; }
    int32_t GetReflectionPasses() const { return m_nReflectionPasses; }
    int32_t GetRefCount() const { return m_nRefCount; }
    uint16_t GetTechnique(WaterTechnique t) const { return m_Techniques[t]; }
    uint32_t GetRiverIndexBuffer() const { return m_uRiverIndexBuffer; }
    // Forgets the entries (tests; art is read again by Configure).
    void ClearEntries() { m_Entries.clear(); }

private:
    int32_t m_nRefCount = 0;
    int32_t m_nReflectionPasses = 0;
    bool m_bDropTopMip = false;
    std::vector<WaterSettingsEntry> m_Entries;
    const std::vector<TerrainWaterTypeBinding>* m_pBindings = nullptr;
    uint16_t m_Techniques[kWaterTechniqueCount] = {};
    uint16_t m_Instances[kWaterTechniqueCount] = {};
    uint32_t m_uRiverIndexBuffer = 0;
};
