#pragma once
// The terrain library beside the world view's "Terrain" consumer: terrain element and material
// entries get a bare slot that the library neither fills nor builds models for (the terrain
// systems read their package entries themselves); every other entry is a landmark. It keeps the
// largest skeleton its landmarks have shown.
#include <cstdint>

#include "Graphics/Libraries/LandmarkLibraries.h"

class TerrainAssetLibrary final : public LandmarkLibrary
{
public:
    static constexpr uint32_t kBareEntryBytes = 48;

    explicit TerrainAssetLibrary(const char* name = "Terrain");
    // The program's one terrain library.
    static TerrainAssetLibrary& Get();

    BLP::PackageEntryRef* AllocateEntry(BLP::PackageAssetEntry* entry) override;
    void FreeEntry(BLP::PackageEntryRef* entry) override;
    void FinishLoad() override;
    void CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* entry) override;
    void ReleaseEntry(BLP::PackageEntryRef* reference) override;
    // The model unload, but not for packages of exactly the plain package type.
    void UnloadPackage(BLP::PackageRecord* record) override;
    void Clear() override;

    // Exactly a terrain element or material (a derived type is a landmark's business).
    static bool IsTerrainEntry(const BLP::PackageAssetEntry* entry);
    bool IsBareEntry(const BLP::PackageEntryRef* reference) const { return m_BarePool.Owns(reference); }
    uint32_t GetLargestBoneCount() const { return m_nLargestBones; }
    const AssetEntryPool& GetBarePool() const { return m_BarePool; }

private:
    AssetEntryPool m_BarePool;
    uint32_t m_nLargestBones = 0;
};
