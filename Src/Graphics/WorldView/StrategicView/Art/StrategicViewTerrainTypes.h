#pragma once
// The strategic view's terrain types ("StrategicView": "TerrainTypes"): a category and the
// regions each terrain draws.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTextureRegion.h"

#include <cstdint>
#include <vector>

namespace StrategicView
{
enum StrategicViewTerrainCategory : uint32_t
{
    kTerrainFlat = 0,
    kTerrainHills = 1,
    kTerrainMountains = 2,
    kTerrainCoast = 3,
    kTerrainOcean = 4,
};

struct StrategicViewTerrainTypeEntry
{
    StrategicViewXLPEntry visible;
    StrategicViewXLPEntry revealed;
    uint32_t nameHash = 0;
    uint32_t spriteHash = 0; // the "Sprite" reference's name hash, 0 for none
};

struct StrategicViewTerrainType
{
    uint32_t nameHash = 0;
    uint32_t category = kTerrainFlat;
    std::vector<StrategicViewTerrainTypeEntry> entries;
};

// "Hills", "Mountains", "Coast", "Ocean" as they stand; null or any other word is flat land.
uint32_t StrategicViewParseTerrainCategory(const char* word);

class StrategicViewTerrainTypeConsumer final : public IArtDefConsumer
{
public:
    void Configure(AssetObjects::ArtDefSet& set) override;
    const std::vector<StrategicViewTerrainType>& Types() const { return m_Types; }
    // The first type of that name hash, or null.
    const StrategicViewTerrainType* Find(uint32_t nameHash) const;

private:
    std::vector<StrategicViewTerrainType> m_Types;
};
} // namespace StrategicView
