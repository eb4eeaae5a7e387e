#pragma once
// What the terrain art says of a map feature when the world view describes the map: a natural
// wonder piece of the terrain material set that forces a terrain type gives its plots that class
// ("Flat", "Hill", "Mountain", "Shallows" or "Ocean"; a lake is shallow water with the lake bit).
#include "Graphics/WorldView/Map/TerrainDescriptionGrid.h"

class TerrainMaterialSet;

class TerrainWonderFeatureArt final : public TerrainFeatureArt
{
public:
    explicit TerrainWonderFeatureArt(const TerrainMaterialSet& set) : m_Set(set) {}
    // The forced class (-1 when the feature forces none or names no class) and the lake bit.
    int32_t GetFeatureClass(uint32_t featureHash, bool& lake) const override;
    // A natural-wonder piece of the set carries the feature's name.
    bool IsNaturalWonder(uint32_t featureHash) const override;

private:
    const TerrainMaterialSet& m_Set;
};
