/*
 * Reads the strategic view's colours and terrain scale into one block that Configure resets and
 * its elements then write over in turn. ReadCoastline handles the two nested coastline
 * collections, and its result decides whether later elements are read at all.
 */
#include "Graphics/WorldView/StrategicView/Art/StrategicViewProperties.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTextureRegion.h"
#include "Platform/Log.h"

#include <cstring>

namespace StrategicView
{
namespace
{
constexpr float kDefaultTiling = 72.0f;

// False when the coastline collection is missing, which ends the whole read.
bool ReadCoastline(const AssetObjects::ArtDefElement& element, const char* name, float visible[4], float revealed[4])
{
    const AssetObjects::ArtDefCollection* coastline = element.FindChildCollection(name);
    if (coastline == nullptr)
        return false;
    // Every entry writes the same two arrays, so a second entry is read over the first. An empty
    // collection writes nothing and still counts as present.
    coastline->ForEachElement([&](const AssetObjects::ArtDefElement& entry) {
        ReadColour(entry.m_Fields, "VisibleColor", entry.m_Name.c_str(), visible);
        ReadColour(entry.m_Fields, "RevealedColor", entry.m_Name.c_str(), revealed);
    });
    return true;
}
} // namespace

void StrategicViewPropertiesConsumer::Configure(AssetObjects::ArtDefSet& set)
{
    // The tiling outlives a reset: only a properties element changes it.
    const StrategicViewProperties previous = m_Properties;
    // The colours return to their defaults even when the set has no properties collection.
    m_Properties = StrategicViewProperties{};
    std::memcpy(m_Properties.terrainTiling, previous.terrainTiling, sizeof(previous.terrainTiling));

    const AssetObjects::ArtDefCollection* properties = set.FindCollection("StrategicView", "Properties");
    if (properties == nullptr)
        return;
    bool stopped = false;
    properties->ForEachElement([&](const AssetObjects::ArtDefElement& element) {
        // The callback returns nothing and so can't end the walk; the flag makes the remaining
        // elements do nothing.
        if (stopped)
            return;
        const char* name = element.m_Name.c_str();
        StrategicViewProperties& p = m_Properties;
        ReadColour(element.m_Fields, "HexGridColor", name, p.hexGridColour);
        ReadColour(element.m_Fields, "FogOfWarLineColor", name, p.fogOfWarLineColour);
        ReadColour(element.m_Fields, "MovementRangeBorderColor", name, p.movementRangeBorderColour);
        ReadColour(element.m_Fields, "AttackRangeBorderColor", name, p.attackRangeBorderColour);
        ReadColour(element.m_Fields, "NationalParkBorderColor", name, p.nationalParkBorderColour);
        ReadColour(element.m_Fields, "GreatPeopleBorderColor", name, p.greatPeopleBorderColour);
        float tile = ReadFiniteFloat(element.m_Fields, "TerrainTiling", kDefaultTiling, name);
        if (tile == 0.0f)
        {
            // A tiling of 0 would scale the terrain by infinity.
            Platform::LogLinePrintf(kArtLog, "StrategicView: TerrainTiling of %s is 0, %g used", name,
                                    double(kDefaultTiling));
            tile = kDefaultTiling;
        }
        // Scales x by 1 / T and y by -1 / T, so y is flipped: a tiling of 72 gives about 0.0139
        // and -0.0139.
        p.terrainTiling[0][0] = 1.0f / tile;
        p.terrainTiling[0][1] = 0.0f;
        p.terrainTiling[1][0] = 0.0f;
        p.terrainTiling[1][1] = -1.0f / tile;
        // This element's border colours and tiling are already stored and stay even if a coastline
        // is missing. Without "CoastlineBank" the || skips "CoastlineWater" too.
        stopped = !ReadCoastline(element, "CoastlineBank", p.coastlineBankVisible, p.coastlineBankRevealed) ||
                  !ReadCoastline(element, "CoastlineWater", p.coastlineWaterVisible, p.coastlineWaterRevealed);
    });
}
} // namespace StrategicView
