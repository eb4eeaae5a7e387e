/*
 * Looks a map feature up by its name hash in the terrain material set and turns the terrain type
 * forced there into a class number, or tells whether a wonder footprint carries that hash.
 */
#include "Graphics/WorldView/Terrain/TerrainWonderFeatureArt.h"

#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"
#include "Platform/TextHash.h"

int32_t TerrainWonderFeatureArt::GetFeatureClass(uint32_t featureHash, bool& lake) const
{
    const TerrainForcedType forced = m_Set.GetForcedTerrainType(featureHash);
    lake = forced.lake;
    if (forced.terrainType == 0)
        return -1;
    // In the order of the description's class numbers.
    static const uint32_t kClassNames[] = {Platform::HashString("Flat"), Platform::HashString("Hill"),
                                           Platform::HashString("Mountain"), Platform::HashString("Shallows"),
                                           Platform::HashString("Ocean")};
    for (int32_t c = 0; c < 5; ++c)
        if (forced.terrainType == kClassNames[c])
            return c;
    // A type outside the five names must not leave a lake bit behind: the caller gets -1 and
    // false.
    lake = false;
    return -1;
}

bool TerrainWonderFeatureArt::IsNaturalWonder(uint32_t featureHash) const
{
    for (const TerrainFootprint& footprint : m_Set.GetWonderFootprints())
        if (footprint.nameHash == featureHash)
            return true;
    return false;
}
