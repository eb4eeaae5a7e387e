#pragma once
// What the water is made of: the body type of every plot, the parameters kept for each distinct
// water material of a map, and the lists of distinct textures gathered into the four texture
// arrays the water shader indexes.
#include <cstdint>
#include <vector>

namespace BLP
{
class TextureEntry;
struct PackageRecord;
} // namespace BLP

enum WaterBodyType : int32_t
{
    kWaterBodyDeep = 0,
    kWaterBodyCoast = 1,
    kWaterBodyLake = 2,
    kWaterBodyIce = 3,
    kWaterBodyNone = 4,
};

// One cell of the per-plot type grid; the key selects a water-type binding of the terrain
// material set (a natural-wonder piece or a river source), 0 for none.
struct WaterTypeCell
{
    int32_t type = kWaterBodyNone;
    uint32_t key = 0;
};

// The parameters of one distinct water material, in the order of the material list.
struct WaterMaterialParams
{
    float leanInfo[3] = {};
    uint32_t primaryLean = 0;
    uint32_t secondaryLean = 0;
    uint32_t darkMap = 0;
    uint32_t scatterMap = 0;
    float constantHead[2] = {};
    float tileRate = 0.0f;
    float scroll0[2] = {};
    float scroll1[2] = {};
    uint8_t whiteCaps = 0;
};

// A texture block to read, with the package it belongs to.
struct WaterTextureRequest
{
    BLP::TextureEntry* texture = nullptr;
    BLP::PackageRecord* package = nullptr;
};

// Distinct textures of one array, in the order first added.
class WaterTextureList
{
public:
    // The texture's index in the list; a texture new to the list is appended and queued for
    // loading. A null texture takes index 0 and queues nothing.
    uint32_t Add(std::vector<WaterTextureRequest>& requests, BLP::TextureEntry* texture, BLP::PackageRecord* package);
    const std::vector<BLP::TextureEntry*>& Textures() const { return m_Textures; }
    void Clear() { m_Textures.clear(); }

private:
    std::vector<BLP::TextureEntry*> m_Textures;
};
