#pragma once
// The map fill at load: every plot's terrain, rivers, owner and visibility written into the
// run state's grid. The game's map and the art reach it through the two small interfaces
// below, so the fill runs the same against the gameplay library and a test map.
#include <array>
#include <cstdint>
#include <span>
#include <vector>

namespace StrategicView
{
class StrategicViewState;
class StrategicViewTranslateConsumer;
class StrategicViewTerrainTypeConsumer;
class StrategicViewSpriteConsumer;
class StrategicViewTerrainBlendConsumer;
struct StrategicViewTerrainType;
struct RouteEntry;
struct StrategicViewFeatureDef;
struct StrategicViewSpriteDef;

// What the fill reads of one plot.
struct StrategicViewMapPlot
{
    uint32_t terrainType = 0;
    // Bit d: a river runs along the plot's edge toward the gameplay direction d (0 north-east,
    // 1 east, 2 south-east, 3 south-west, 4 west, 5 north-west).
    uint32_t riverDirections = 0;
    // 2 seen by the local player, 1 revealed to it, 0 neither (and with no local player).
    int32_t visibility = 0;
    // -1 when the id names no player.
    int32_t owner = -1;
    // The player interface's exclusion query: such an owner stays out of the grid.
    bool ownerExcluded = false;
    bool water = false;
    // Bit d for the cliff flags the plot holds, toward the gameplay directions 3, 1 and 2.
    uint32_t cliffDirections = 0;
    // -1 for none; then the plot indices (y x width + x) the feature covers.
    int32_t featureType = -1;
    std::vector<uint16_t> featurePlots;
};

// What the feature shapes read of the map, by plot index.
class IStrategicViewFeatureMap
{
public:
    virtual int32_t GetMapWidth() const = 0;
    // The neighbour's plot index in gameplay direction 0 to 5, or -1 when there is none.
    virtual int32_t AdjacentPlotIndex(int32_t index, int32_t direction) const = 0;
    virtual bool IsWater(int32_t index) const = 0;

protected:
    ~IStrategicViewFeatureMap() = default;
};

class IStrategicViewMapSource : public IStrategicViewFeatureMap
{
public:
    // False when the map has no plot there.
    virtual bool GetPlot(int32_t x, int32_t y, StrategicViewMapPlot& plot) = 0;
    // A terrain type the translation does not know, for the type database's report.
    virtual void ReportMissingTerrain(uint32_t terrainType) = 0;
    virtual void ReportMissingFeature(int32_t featureType) = 0;
    virtual bool WrapsX() const { return true; }
    virtual bool WrapsY() const { return false; }

protected:
    ~IStrategicViewMapSource() = default;
};

class IStrategicViewTerrainArt
{
public:
    // The strategic terrain name hash of a gameplay terrain type (0 for none), or null.
    virtual const uint32_t* TranslateTerrain(uint32_t terrainType) const = 0;
    virtual const StrategicViewTerrainType* FindTerrainType(uint32_t nameHash) const = 0;
    // The strategic feature names of a feature type by shape, or null.
    virtual const std::array<uint32_t, 23>* TranslateFeature(int32_t featureType) const = 0;
    // The sprite art's feature and terrain-sprite definitions, or null.
    virtual const StrategicViewFeatureDef* FindFeature(uint32_t nameHash) const = 0;
    virtual const StrategicViewSpriteDef* FindTerrainSprite(uint32_t nameHash) const = 0;
    // The terrain blends' cliff art of that package entry name, or null.
    virtual const RouteEntry* FindCliffArt(uint32_t entryName) const
    {
        (void)entryName;
        return nullptr;
    }

protected:
    ~IStrategicViewTerrainArt() = default;
};

// The loaded art as the fill reads it.
class StrategicViewLoadedTerrainArt final : public IStrategicViewTerrainArt
{
public:
    StrategicViewLoadedTerrainArt(const StrategicViewTranslateConsumer& translate,
                                  const StrategicViewTerrainTypeConsumer& terrainTypes,
                                  const StrategicViewSpriteConsumer& sprites,
                                  const StrategicViewTerrainBlendConsumer& blends)
        : m_Translate(translate), m_TerrainTypes(terrainTypes), m_Sprites(sprites), m_Blends(blends)
    {
    }
    const uint32_t* TranslateTerrain(uint32_t terrainType) const override;
    const StrategicViewTerrainType* FindTerrainType(uint32_t nameHash) const override;
    const std::array<uint32_t, 23>* TranslateFeature(int32_t featureType) const override;
    const StrategicViewFeatureDef* FindFeature(uint32_t nameHash) const override;
    const StrategicViewSpriteDef* FindTerrainSprite(uint32_t nameHash) const override;
    const RouteEntry* FindCliffArt(uint32_t entryName) const override;

private:
    const StrategicViewTranslateConsumer& m_Translate;
    const StrategicViewTerrainTypeConsumer& m_TerrainTypes;
    const StrategicViewSpriteConsumer& m_Sprites;
    const StrategicViewTerrainBlendConsumer& m_Blends;
};

// A feature drawn without a sprite piece that has "Assets" gives its plot the cliff art its
// first asset names; one whose first asset names none is refused with a line in
// "StrategicView.log". True when the plot took cliff art.
bool StrategicView_SetFeatureCliffArt(StrategicViewState& state, int32_t x, int32_t y,
                                      const StrategicViewFeatureDef& feature, const IStrategicViewTerrainArt& art);

// Which of a feature's 23 shapes (0 "1Dot" to 21 "4Diamond") a multi-plot feature draws,
// and which piece of it the plot is.
struct StrategicViewFeatureShape
{
    int32_t shape = 0;
    int32_t piece = 0;
};

// The feature's plot indices sorted ascending, except that the two ends of one row of a
// wrapping map put the east end first. Shape from the first three plots and their neighbours;
// piece = the plot's position in the sorted list (0 when absent). No plots: shape 0, piece 0.
StrategicViewFeatureShape StrategicView_GetFeatureShape(int32_t plotIndex, std::span<const uint16_t> featurePlots,
                                                        const IStrategicViewFeatureMap& map);

// The feature art a plot draws, with its piece; null with piece -1 when the plot has no
// feature, the feature no translation (reported) or the shape no name. A name the sprite art
// lacks gives null with the piece kept.
const StrategicViewFeatureDef* StrategicView_GetFeatureArt(int32_t x, int32_t y, const StrategicViewMapPlot& plot,
                                                           IStrategicViewMapSource& map,
                                                           const IStrategicViewTerrainArt& art, int32_t& piece);

// Of a feature's terrain overrides, the one most of the plot's neighbours translate to: one
// counted by more than 3 neighbours wins at once, else the greatest count, the earliest on ties,
// and the first when none counts. Neighbours across an edge that does not wrap are left out.
// 0 without candidates or without the plot.
uint32_t StrategicView_PickDominantTerrain(const StrategicViewState& state, int32_t x, int32_t y,
                                           std::span<const uint32_t> candidates, IStrategicViewMapSource& map,
                                           const IStrategicViewTerrainArt& art);

// The grid's edge bit of a gameplay direction; 0 for any other value.
uint32_t StrategicView_DirectionToEdgeBit(int32_t direction);
// The grid's category of a terrain-type art category: 1 hills, 2 mountains, 3 coast, 4 ocean,
// any other value 0.
int32_t StrategicView_TerrainCategory(uint32_t category);

// Rows from the top (y = height - 1) down, each west to east: the order fixes the variant
// draws. Per plot: feature and terrain sprites, terrain, rivers, cliffs (always on the land
// side, none beside a feature that hides the terrain sprite), owner and visibility. False at
// the first plot whose terrain cannot be drawn (no translation, translation 0, a name the
// terrain-type art lacks, a type without entries); the plots before it stay filled.
bool StrategicView_FillPlotTerrain(StrategicViewState& state, IStrategicViewMapSource& map,
                                   const IStrategicViewTerrainArt& art);
} // namespace StrategicView
