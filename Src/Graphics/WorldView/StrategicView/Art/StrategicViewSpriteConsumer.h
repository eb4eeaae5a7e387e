#pragma once
// Everything the strategic view draws over the terrain: position sets, the eight placement
// rules and, for ten kinds, sprite entries and the definitions that use them. Definitions keep
// indexes into this consumer's lists, which every Configure rebuilds together, so none can
// outlive the lists it refers to.
#include "Graphics/ArtDefs/ArtDefInterfaces.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTextureRegion.h"

#include <cstdint>
#include <vector>

namespace StrategicView
{
struct StrategicViewPositionSet
{
    uint32_t nameHash = 0;
    std::vector<float> points; // x, y pairs in collection order
};

enum StrategicViewPlacementRule : uint32_t
{
    kPlaceCentered = 0,
    kPlaceCenteredRandom = 1,
    kPlaceCenteredNotScaled = 2,
    kPlaceCenteredNotScaledAnimate = 3,
    kPlaceAtEdgesNotScaled = 4,
    kPlaceOneEntryPerTile = 5,
    kPlaceGreatWall = 6,
    kPlaceMultipleEntriesPerTile = 7,
};

struct StrategicViewPlacementRuleEntry
{
    uint32_t nameHash = 0;
    uint32_t rule = kPlaceCentered;
};

enum StrategicViewAnimType : uint32_t
{
    kAnimOther = 1,
    kAnimInterpolateForwardOnce = 2,
    kAnimInterpolateBackwardOnce = 4,
    kAnimInterpolateLoop = 8,
    kAnimFadeInOnce = 16,
    kAnimFadeOutOnce = 32,
    kAnimFadeLoop = 64,
};
// The word as it stands; null or any other word is 1.
uint32_t StrategicViewParseAnimType(const char* word);
// The rule of a placement-rule name (case-sensitive); false for any other name.
bool StrategicViewParsePlacementRule(const char* name, uint32_t& rule);

// The common definition. positionSet and placementRule index the consumer's lists; entries
// index the sprite entries of the definition's own kind.
struct StrategicViewSpriteDef
{
    uint32_t nameHash = 0;
    uint32_t positionSet = 0;
    uint32_t placementRule = 0;
    bool render = false;
    int32_t tileCount = 0;
    std::vector<uint32_t> entries;
};

struct StrategicViewImprovementDef : StrategicViewSpriteDef
{
    std::vector<const SpriteEntry*> assets;
    // The "Assets" entries of the directed-asset library, in their order (a great wall's
    // pieces, one array slice a direction); the other entries are sprites.
    std::vector<const DirectedAssetEntry*> directedAssets;
    // The package entry name of the first "Assets" element with an entry, whichever kind: the
    // cliff art a feature drawn without sprites gives its plot. 0 for none.
    uint32_t firstAssetName = 0;
};

struct StrategicViewFeatureDef : StrategicViewImprovementDef
{
    bool renderTerrainSprite = false;
    std::vector<uint32_t> terrainOverrides; // name hashes
};

struct StrategicViewBuildingDef : StrategicViewSpriteDef
{
    uint32_t buildingChain = 0; // FNV-1a of the chain's name, 0 for none
};

// tileCount is always 0.
struct StrategicViewUILensDef : StrategicViewSpriteDef
{
    float animDuration = 0.0f;
    uint32_t animType = kAnimOther;
    bool rotateToAlign = false;
};

enum StrategicViewSpriteKind : uint32_t
{
    kSpriteTerrain = 0,
    kSpriteFeature,
    kSpriteImprovement,
    kSpriteDistrict,
    kSpriteBuilding,
    kSpriteCity,
    kSpritePark,
    kSpriteEffect,
    kSpriteUILens,
    kSpriteUnit,
    kSpriteKindCount
};

class StrategicViewSpriteConsumer final : public IArtDefConsumer
{
public:
    void Configure(AssetObjects::ArtDefSet& set) override;

    const std::vector<StrategicViewPositionSet>& PositionSets() const { return m_PositionSets; }
    const std::vector<StrategicViewPlacementRuleEntry>& PlacementRules() const { return m_Rules; }
    const std::vector<StrategicViewSpriteEntry>& Entries(StrategicViewSpriteKind kind) const { return m_Entries[kind]; }
    // The common definitions of terrain sprites, districts, cities, parks, effects and units (empty for
    // the other kinds, which have lists of their own).
    const std::vector<StrategicViewSpriteDef>& Definitions(StrategicViewSpriteKind kind) const
    {
        return m_Common[kind];
    }
    const std::vector<StrategicViewFeatureDef>& Features() const { return m_Features; }
    const std::vector<StrategicViewImprovementDef>& Improvements() const { return m_Improvements; }
    const std::vector<StrategicViewBuildingDef>& Buildings() const { return m_Buildings; }
    const std::vector<StrategicViewUILensDef>& UILenses() const { return m_UILenses; }
    // Every definition of every kind.
    uint32_t DefinitionCount() const;

private:
    void Clear();

    std::vector<StrategicViewPositionSet> m_PositionSets;
    std::vector<StrategicViewPlacementRuleEntry> m_Rules;
    std::vector<StrategicViewSpriteEntry> m_Entries[kSpriteKindCount];
    std::vector<StrategicViewSpriteDef> m_Common[kSpriteKindCount];
    std::vector<StrategicViewFeatureDef> m_Features;
    std::vector<StrategicViewImprovementDef> m_Improvements;
    std::vector<StrategicViewBuildingDef> m_Buildings;
    std::vector<StrategicViewUILensDef> m_UILenses;
};

// The first record of that name hash in a list of records with `nameHash`, or null.
template <class Record> const Record* FindByNameHash(const std::vector<Record>& records, uint32_t nameHash)
{
    for (const Record& record : records)
        if (record.nameHash == nameHash)
            return &record;
    return nullptr;
}
} // namespace StrategicView
