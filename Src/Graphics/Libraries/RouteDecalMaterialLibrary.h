#pragma once
// The route system's decal materials: the four textures of a road or railway decal (base
// colour, height map, specular, fog-of-war colour) and the base colour's size. A texture the
// package flags as big data is the package's; otherwise the stored index is a built-in texture.
#include <cstdint>

#include "Graphics/ArtDefs/AssetLibrary.h"

struct RouteDecalMaterialEntry
{
    BLP::PackageEntryRef m_Header;
    uint16_t m_hBaseColor = 0;
    uint16_t m_hHeightmap = 0;
    uint16_t m_hSpecular = 0;
    uint16_t m_hFOWColor = 0;
    uint16_t m_nWidth = 0;
    uint16_t m_nHeight = 0;

    static RouteDecalMaterialEntry* FromHeader(BLP::PackageEntryRef* header)
    {
        return reinterpret_cast<RouteDecalMaterialEntry*>(header);
    }
};

// The material no package fills: "Null Texture", "Black 2D", "Black 2D", "Null Texture", 0 x 0.
RouteDecalMaterialEntry MakeDefaultRouteDecalMaterial();

// The name the program registers its decal material library under.
inline constexpr const char* kDecalMaterialLibraryName = "RouteDecalMaterials";

// The entry when the registered decal material library holds it; null for anything else.
const RouteDecalMaterialEntry* FindDecalMaterial(const void* material);

// The four textures (base colour, height map, specular, fog-of-war colour) of an entry the
// registered decal material library holds; false, textures untouched, for anything else.
bool DecalMaterialTextures(const void* material, uint16_t textures[4]);

class RouteDecalMaterialLibrary final : public AssetLibrary
{
public:
    explicit RouteDecalMaterialLibrary(const char* name = "RouteDecalMaterials");

    BLP::PackageEntryRef* AllocateEntry(BLP::PackageAssetEntry* entry) override;
    void LoadResources() override;
    void CreateEntry(BLP::PackageEntryRef* reference, BLP::PackageAssetEntry* entry) override;
    // Every renderer resource and animation of the package.
    void UnloadPackage(BLP::PackageRecord* record) override;
};
