/*
 * Builds the lists the strategic view's sprites come from, turning name references in the art set
 * into indexes. Configure empties the consumer, reads position sets and placement rules, and then,
 * kind by kind, the sprite entries followed by the definitions that point at them. ReadDefinitions
 * hands each element to the reader of its kind, which starts with ReadHead and fills one record. A
 * reader that returns false drops the whole record, so a stored definition has a position set and
 * a rule that resolved.
 */
#include "Graphics/WorldView/StrategicView/Art/StrategicViewSpriteConsumer.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Platform/TextHash.h"

#include <cstring>

namespace StrategicView
{
namespace
{
// The two collection names of one kind: the sprite entries, and the definitions whose indexes
// point into them.
struct KindCollections
{
    const char* entries;
    const char* definitions;
};

// In reading order, which is the order of StrategicViewSpriteKind.
constexpr KindCollections kKindCollections[kSpriteKindCount] = {
    {"TerrainSpriteEntries", "TerrainSprites"},
    {"FeatureEntries", "Features"},
    {"ImprovementEntries", "Improvements"},
    {"DistrictEntries", "Districts"},
    {"BuildingEntries", "Buildings"},
    {"CityEntries", "Cities"},
    {"ParkEntries", "Parks"},
    {"EffectEntries", "Effects"},
    {"UILensEntries", "UILenses"},
    {"UnitEntries", "Units"},
};

// A name's position here is its StrategicViewPlacementRule value, so the order must match the
// enum: "GreatWall" is at 6, which is kPlaceGreatWall.
constexpr const char* kRuleNames[] = {
    "Centered",          "Centered_Random", "Centered_NotScaled", "Centered_NotScaled_Animate",
    "AtEdges_NotScaled", "OneEntryPerTile", "GreatWall",          "MultipleEntriesPerTile"};

// What a definition resolves against.
struct ReadLists
{
    // These are references to the consumer's own vectors, so the lists must be filled before a
    // definition is resolved and must not be reordered afterwards.
    const std::vector<StrategicViewPositionSet>& positionSets;
    const std::vector<StrategicViewPlacementRuleEntry>& rules;
    const std::vector<StrategicViewSpriteEntry>& entries;
    const char* collection;
};

// `present` tells a missing reference from a name, since the returned 0 alone could also be a
// hash.
uint32_t ReferencedHash(const AssetObjects::ValueSet& fields, const char* name, bool& present)
{
    const char* referenced = FindReferencedName(fields, name);
    present = referenced != nullptr;
    return present ? Platform::HashString(referenced) : 0;
}

// The first match wins, so a later record with the same name hash is never reached by name.
// `index` is left untouched on failure.
template <class Record> bool IndexOf(const std::vector<Record>& records, uint32_t nameHash, uint32_t& index)
{
    for (uint32_t i = 0; i < records.size(); ++i)
        if (records[i].nameHash == nameHash)
        {
            index = i;
            return true;
        }
    return false;
}

// The checks every reader starts with: names, the position set and the placement rule.
bool ReadHead(const AssetObjects::ArtDefElement& element, const ReadLists& lists, StrategicViewSpriteDef& out)
{
    if (lists.collection == nullptr || lists.collection[0] == '\0' || element.m_Name.IsEmpty())
        return false;
    bool present = false;
    const uint32_t set = ReferencedHash(element.m_Fields, "PositionSet", present);
    if (!present || !IndexOf(lists.positionSets, set, out.positionSet))
        return false;
    // The stored value is a position in the rule list, not the enum value. If the art lists an
    // unknown name and then "GreatWall", only the latter is kept: a definition using it gets
    // placementRule 0, and the record at 0 holds rule 6.
    const uint32_t rule = ReferencedHash(element.m_Fields, "PlacementRule", present);
    if (!present || !IndexOf(lists.rules, rule, out.placementRule))
        return false;
    out.nameHash = Platform::HashString(element.m_Name.c_str());
    return true;
}

// Resolves "Entries" into the kind's entry list; false when the collection is missing. `count`
// is its element count before resolving.
bool ReadEntries(const AssetObjects::ArtDefElement& element, const ReadLists& lists, StrategicViewSpriteDef& out,
                 uint32_t& count)
{
    const AssetObjects::ArtDefCollection* entries = element.FindChildCollection("Entries");
    if (entries == nullptr)
        return false;
    // References that don't resolve are dropped below but still counted here. Three elements with
    // one unknown name give a count of 3 and two indexes, so the list can be shorter than the
    // count the callers test.
    count = entries->Count();
    out.entries.reserve(count);
    entries->ForEachElement([&](const AssetObjects::ArtDefElement& entry) {
        bool present = false;
        const uint32_t hash = ReferencedHash(entry.m_Fields, "ArtDefEntry", present);
        uint32_t index = 0;
        if (present && IndexOf(lists.entries, hash, index))
            out.entries.push_back(index);
    });
    return true;
}

bool ReadCommon(const AssetObjects::ArtDefElement& element, const ReadLists& lists, StrategicViewSpriteDef& out)
{
    if (!ReadHead(element, lists, out))
        return false;
    const char* name = element.m_Name.c_str();
    out.render = element.m_Fields.GetBool("Render", false);
    out.tileCount = ReadCount(element.m_Fields, "TileCount", 0, name);
    const AssetObjects::ArtDefCollection* entries = element.FindChildCollection("Entries");
    // Compared unsigned, so a negative count fails.
    if (entries == nullptr || entries->Count() < uint32_t(out.tileCount))
        return false;
    uint32_t count = 0;
    // The result can be ignored because the collection was found above.
    ReadEntries(element, lists, out, count);
    // With a tile count of 0 the comparison above lets anything through, so a definition without
    // any "Entries" element is turned away here.
    return !(out.tileCount == 0 && count == 0);
}

// A BLP_ENTRY value naming the directed-asset library (its class when it names no library, as
// the merge resolves it).
bool IsDirectedAsset(const AssetObjects::Value* value)
{
    // The type has to be checked before the cast, which does no check of its own.
    if (value == nullptr || value->m_eType != AssetObjects::ValueType::BLP_ENTRY)
        return false;
    const auto& entry = static_cast<const AssetObjects::BLPEntryValue&>(*value);
    const AssetObjects::String& library = entry.m_LibraryName.IsEmpty() ? entry.m_XLPClass : entry.m_LibraryName;
    return library == kDirectedAssetKind;
}

// "TileCount", "Entries" and "Assets" with the rule improvements and features share.
bool ReadAssetsAndCount(const AssetObjects::ArtDefElement& element, const ReadLists& lists,
                        StrategicViewImprovementDef& out)
{
    out.tileCount = ReadCount(element.m_Fields, "TileCount", 0, element.m_Name.c_str());
    uint32_t entryCount = 0;
    if (!ReadEntries(element, lists, out, entryCount))
        return false;
    const AssetObjects::ArtDefCollection* assets = element.FindChildCollection("Assets");
    if (assets == nullptr)
        return false;
    const uint32_t assetCount = assets->Count();
    assets->ForEachElement([&](const AssetObjects::ArtDefElement& asset) {
        // An element without an entry adds no asset, yet it is part of assetCount, which is taken
        // from the collection.
        const void* entry = asset.m_Fields.GetBLPEntry("XLPEntry");
        if (entry == nullptr)
            return;
        // The value's library tells what kind of runtime asset it points to.
        uint32_t name = 0;
        if (IsDirectedAsset(asset.m_Fields.FindValue("XLPEntry")))
        {
            // The pointer is pushed before it is tested, so the list keeps one slot for each such
            // entry even when that slot is null. A null gives the name 0.
            out.directedAssets.push_back(RuntimeAsset<DirectedAssetEntry>(entry));
            name = out.directedAssets.back() ? out.directedAssets.back()->m_Header.m_nNameHash : 0;
        }
        else
        {
            out.assets.push_back(RuntimeAsset<SpriteEntry>(entry));
            name = out.assets.back() ? out.assets.back()->m_Header.m_nNameHash : 0;
        }
        // 0 means not yet set, so an asset whose name came out as 0 leaves the place to the next
        // one.
        if (out.firstAssetName == 0)
            out.firstAssetName = name;
    });
    // Entries and assets are each held against the tile count and never added up. For 3 tiles, 1
    // entry and 3 assets pass, while 2 entries and 2 assets fail. A negative count turns into a
    // huge unsigned number, such as 4294967295 for -1.
    const uint32_t tiles = uint32_t(out.tileCount);
    if (tiles == 0)
        return entryCount != 0 || assetCount != 0;
    return entryCount >= tiles || assetCount >= tiles;
}

bool ReadImprovement(const AssetObjects::ArtDefElement& element, const ReadLists& lists,
                     StrategicViewImprovementDef& out)
{
    if (!ReadHead(element, lists, out))
        return false;
    out.render = element.m_Fields.GetBool("Render", false);
    return ReadAssetsAndCount(element, lists, out);
}

bool ReadFeature(const AssetObjects::ArtDefElement& element, const ReadLists& lists, StrategicViewFeatureDef& out)
{
    if (!ReadHead(element, lists, out))
        return false;
    out.render = element.m_Fields.GetBool("Render", false);
    out.renderTerrainSprite = element.m_Fields.GetBool("RenderTerrainSprite", false);
    const AssetObjects::CollectionValue* overrides = element.m_Fields.GetCollection("TerrainTypeOverride");
    // The override collection must exist, but it may be empty: a feature without the field is
    // dropped, one with no overrides is kept.
    if (overrides == nullptr)
        return false;
    overrides->m_Values.ForEach([&](const AssetObjects::Value* value) {
        if (value == nullptr || value->m_eType != AssetObjects::ValueType::ARTDEF_REF)
            return;
        const auto& reference = static_cast<const AssetObjects::ArtDefReferenceValue&>(*value);
        // A reference bound to an element takes that element's name; otherwise the name stored in
        // the reference is used.
        const AssetObjects::String& name =
            reference.m_pElement != nullptr ? reference.m_pElement->m_Name : reference.m_ElementName;
        out.terrainOverrides.push_back(Platform::HashString(name.c_str()));
    });
    return ReadAssetsAndCount(element, lists, out);
}

bool ReadBuilding(const AssetObjects::ArtDefElement& element, const ReadLists& lists, StrategicViewBuildingDef& out)
{
    if (!ReadHead(element, lists, out))
        return false;
    out.render = element.m_Fields.GetBool("Render", false);
    bool present = false;
    // The chain is optional, so `present` is not looked at and a missing one leaves 0.
    out.buildingChain = ReferencedHash(element.m_Fields, "BuildingChain", present);
    out.tileCount = ReadCount(element.m_Fields, "TileCount", 0, element.m_Name.c_str());
    uint32_t count = 0;
    // Unlike the common kinds, a building is not held to its tile count: an empty "Entries" passes
    // and only a missing one fails.
    return ReadEntries(element, lists, out, count);
}

bool ReadUILens(const AssetObjects::ArtDefElement& element, const ReadLists& lists, StrategicViewUILensDef& out)
{
    if (!ReadHead(element, lists, out))
        return false;
    out.animDuration = ReadFiniteFloat(element.m_Fields, "AnimDuration", 0.0f, element.m_Name.c_str());
    const char* animType = element.m_Fields.GetString("AnimType", nullptr);
    // A missing word drops the lens, whereas an unknown word is kept as kAnimOther.
    if (animType == nullptr)
        return false;
    out.animType = StrategicViewParseAnimType(animType);
    out.rotateToAlign = element.m_Fields.GetBool("RotateToAlign", false);
    out.render = element.m_Fields.GetBool("Render", false);
    uint32_t count = 0;
    return ReadEntries(element, lists, out, count);
}

// `reader` is called with the element, the lists and a fresh Def, so nothing a failed read left
// half filled reaches the next element. Dropped elements leave no gap, which means a definition's
// position in `out` can differ from its position in the collection.
template <class Def, class Reader>
void ReadDefinitions(const AssetObjects::ArtDefSet& set, const ReadLists& lists, std::vector<Def>& out, Reader reader)
{
    const AssetObjects::ArtDefCollection* collection = set.FindCollection("StrategicView", lists.collection);
    if (collection == nullptr)
        return;
    out.reserve(collection->Count());
    collection->ForEachElement([&](const AssetObjects::ArtDefElement& element) {
        Def def;
        if (reader(element, lists, def))
            out.push_back(std::move(def));
    });
}
} // namespace

uint32_t StrategicViewParseAnimType(const char* word)
{
    struct Word
    {
        const char* text;
        uint32_t value;
    };
    // Each value is a separate bit, but one word gives exactly one of them. The comparison is
    // case-sensitive.
    static constexpr Word kWords[] = {
        {"INTERPOLATE_FWD_ONCE", kAnimInterpolateForwardOnce},
        {"INTERPOLATE_BKWD_ONCE", kAnimInterpolateBackwardOnce},
        {"INTERPOLATE_LOOP", kAnimInterpolateLoop},
        {"FADE_IN_ONCE", kAnimFadeInOnce},
        {"FADE_OUT_ONCE", kAnimFadeOutOnce},
        {"FADE_LOOP", kAnimFadeLoop},
    };
    if (word != nullptr)
        for (const Word& candidate : kWords)
            if (std::strcmp(word, candidate.text) == 0)
                return candidate.value;
    return kAnimOther;
}

bool StrategicViewParsePlacementRule(const char* name, uint32_t& rule)
{
    if (name == nullptr)
        return false;
    // The bound is the length of kRuleNames and has to change with it. `rule` is written only on a
    // match.
    for (uint32_t i = 0; i < 8; ++i)
        if (std::strcmp(name, kRuleNames[i]) == 0)
        {
            rule = i;
            return true;
        }
    return false;
}

void StrategicViewSpriteConsumer::Clear()
{
    // Fresh vectors, so no index or pointer of the last load can reach this one's memory.
    *this = StrategicViewSpriteConsumer{};
}

void StrategicViewSpriteConsumer::Configure(AssetObjects::ArtDefSet& set)
{
    // The readers below append to the lists, so without this a second Configure would add to the
    // first one's records.
    Clear();
    if (const AssetObjects::ArtDefCollection* sets = set.FindCollection("StrategicView", "PositionSets"))
    {
        m_PositionSets.reserve(sets->Count());
        sets->ForEachElement([&](const AssetObjects::ArtDefElement& element) {
            const AssetObjects::ArtDefCollection* positions = element.FindChildCollection("Positions");
            // A set without positions is not stored, so a definition that names it fails in
            // ReadHead and is dropped as well.
            if (positions == nullptr || positions->Count() == 0)
                return;
            StrategicViewPositionSet positionSet;
            positionSet.nameHash = Platform::HashString(element.m_Name.c_str());
            // Each position adds two floats: 3 positions give 6, with point i at 2 * i and 2 * i +
            // 1.
            positionSet.points.reserve(positions->Count() * 2);
            positions->ForEachElement([&](const AssetObjects::ArtDefElement& position) {
                ZhqVector2 point;
                position.m_Fields.GetCoord2D(point, "Coordinate", ZhqVector2{0.0f, 0.0f});
                positionSet.points.push_back(point.x);
                positionSet.points.push_back(point.y);
            });
            m_PositionSets.push_back(std::move(positionSet));
        });
    }
    if (const AssetObjects::ArtDefCollection* rules = set.FindCollection("StrategicView", "PlacementRules"))
    {
        m_Rules.reserve(rules->Count());
        rules->ForEachElement([&](const AssetObjects::ArtDefElement& element) {
            uint32_t rule = 0;
            if (StrategicViewParsePlacementRule(element.m_Name.c_str(), rule))
                m_Rules.push_back({Platform::HashString(element.m_Name.c_str()), rule});
        });
    }
    for (uint32_t kind = 0; kind < kSpriteKindCount; ++kind)
    {
        // The entries have to come before the definitions of the same kind, because a definition
        // looks its names up in this list and silently loses those it can't find.
        StrategicViewReadSpriteEntries(set, kKindCollections[kind].entries, m_Entries[kind]);
        const ReadLists lists{m_PositionSets, m_Rules, m_Entries[kind], kKindCollections[kind].definitions};
        switch (kind)
        {
        case kSpriteFeature:
            ReadDefinitions(set, lists, m_Features, ReadFeature);
            break;
        case kSpriteImprovement:
            ReadDefinitions(set, lists, m_Improvements, ReadImprovement);
            break;
        case kSpriteBuilding:
            ReadDefinitions(set, lists, m_Buildings, ReadBuilding);
            break;
        case kSpriteUILens:
            ReadDefinitions(set, lists, m_UILenses, ReadUILens);
            break;
        // The kinds without extra fields share one record type and are told apart by their slot in
        // m_Common. A new kind with its own record needs a case above and a term in
        // DefinitionCount.
        default:
            ReadDefinitions(set, lists, m_Common[kind], ReadCommon);
            break;
        }
    }
}

uint32_t StrategicViewSpriteConsumer::DefinitionCount() const
{
    size_t count = m_Features.size() + m_Improvements.size() + m_Buildings.size() + m_UILenses.size();
    // The four kinds with their own lists leave their slots here empty, so nothing is counted
    // twice.
    for (const auto& common : m_Common)
        count += common.size();
    return uint32_t(count);
}
} // namespace StrategicView
