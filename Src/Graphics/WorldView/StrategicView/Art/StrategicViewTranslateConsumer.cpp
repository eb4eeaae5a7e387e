/*
 * Fills eight sorted maps from the art definitions and answers lookups from gameplay types to
 * strategic-view art. Configure stores each type's art-name hashes under the type's hash; the Find
 * methods turn an index or hash into that same key through StrategicViewTypeHash and search the
 * map. Building chains differ: they are stored and searched by the hash of the chain's name, with
 * no conversion. Configure has to run before a lookup can find anything. The pointers returned
 * lead into the maps, so they must not be kept across another Configure. A map whose collection is
 * missing from the new set keeps its earlier rows.
 */
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTranslateConsumer.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "GameCore/GameCore_Hash.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Platform/TextHash.h"

#include <cstring>

namespace StrategicView
{
namespace
{
// Both converters below split at this bound and must agree on it: 2047 is an index, 2048 already a
// hash.
constexpr uint32_t kLargestIndex = 2047;
// Lies above kLargestIndex, so if it is passed on as a reference it counts as a hash and is not
// looked up as an index.
constexpr uint32_t kNoType = 0xFFFFFFFFu;

// A word's position is its shape number and its slot in FeatureArt, so reordering the list moves
// art to other shapes. It needs exactly kFeatureShapeCount words: a missing one would leave a null
// pointer for strcmp to read.
constexpr const char* kShapeWords[kFeatureShapeCount] = {
    "1Dot",
    "2Dash",
    "2Dash_East",
    "2Dash_West",
    "2ForwardSlash",
    "2ForwardSlash_NorthEast",
    "2ForwardSlash_SouthWest",
    "2Backslash",
    "2Backslash_SouthEast",
    "2Backslash_NorthWest",
    "3Dash",
    "3ForwardSlash",
    "3Backslash",
    "3V_North",
    "3V_NorthEast",
    "3V_SouthEast",
    "3V_South",
    "3V_SouthWest",
    "3V_NorthWest",
    "4Z",
    "4S",
    "4Diamond",
    "4Tail",
};

// The position is the level stored in a chain link. Both forms ReadChain accepts use these names.
constexpr const char* kChainCollections[4] = {"Districts", "Buildings (Level 1)", "Buildings (Level 2)",
                                              "Buildings (Level 3)"};

uint32_t ArtHash(const AssetObjects::ValueSet& fields, const char* name, bool& present)
{
    // `present` tells callers whether there was a reference at all, so that an entry without one
    // does not overwrite art already found with 0.
    const char* referenced = FindReferencedName(fields, name);
    present = referenced != nullptr;
    return present ? Platform::HashString(referenced) : 0;
}

uint32_t TypeKey(const AssetObjects::ArtDefElement& element)
{
    // Map keys use the gameplay hash because lookups search with type hashes from the gameplay
    // catalogue. Art names are hashed with Platform::HashString instead, and the two must not be
    // mixed.
    return GameCore::MakeHash(element.m_Name.c_str());
}

// The state index of the entry's "State" reference, -1 for none or a state beyond `states`.
int32_t StateIndex(const AssetObjects::ValueSet& fields, uint32_t states)
{
    // The order must match StrategicViewArtState, as the position becomes the slot in the state
    // arrays.
    static constexpr const char* kStates[] = {"Completed", "Pillaged", "UnderConstruction"};
    const char* state = FindReferencedName(fields, "State");
    if (state == nullptr)
        return -1;
    // `states` may be at most 3, the length of kStates. With 2, "UnderConstruction" is never
    // compared and gives -1, so such an entry is ignored for routes and improvements.
    for (uint32_t i = 0; i < states; ++i)
        if (std::strcmp(state, kStates[i]) == 0)
            return int32_t(i);
    return -1;
}

// Calls `read` with each element of the type collection and the element's "StrategicView"
// entries; false (the map kept) when the collection is missing.
template <class Read>
bool ForEachTypeEntry(const AssetObjects::ArtDefSet& set, const char* artDef, const char* collection, Read read)
{
    const AssetObjects::ArtDefCollection* types = set.FindCollection(artDef, collection);
    if (types == nullptr)
        return false;
    // An element without a "StrategicView" child gets no row, so its lookup gives null and not a
    // row of zeros.
    types->ForEachElement([&](const AssetObjects::ArtDefElement& element) {
        if (const AssetObjects::ArtDefCollection* entries = element.FindChildCollection("StrategicView"))
            read(element, *entries);
    });
    return true;
}

template <size_t States>
void ReadStateMap(const AssetObjects::ArtDefSet& set, const char* artDef, const char* collection,
                  SortedKeyMap<std::array<uint32_t, States>>& map)
{
    const AssetObjects::ArtDefCollection* types = set.FindCollection(artDef, collection);
    if (types == nullptr)
        return;
    // Cleared only once the collection is known to exist; otherwise a set without it would wipe
    // the rows read earlier.
    map.Clear();
    ForEachTypeEntry(set, artDef, collection,
                     [&](const AssetObjects::ArtDefElement& element, const AssetObjects::ArtDefCollection& entries) {
                         // Zeroed, so a state that no entry names reads as no art.
                         std::array<uint32_t, States> art{};
                         entries.ForEachElement([&](const AssetObjects::ArtDefElement& entry) {
                             bool present = false;
                             const uint32_t hash = ArtHash(entry.m_Fields, "XrefName", present);
                             const int32_t state = StateIndex(entry.m_Fields, States);
                             // If two entries name the same state, the later one wins.
                             if (present && state >= 0)
                                 art[size_t(state)] = hash;
                         });
                         // Stored even when no entry was usable, which gives a row of zeros. A
                         // repeated type name replaces the whole row; states are not merged.
                         map.Set(TypeKey(element), art);
                     });
}

// The chain's links from its four child collections, else from four collection values of the
// element; false when neither form is whole.
bool ReadChain(const AssetObjects::ArtDefElement& element, StrategicViewTranslateConsumer::Chain& out)
{
    const AssetObjects::ArtDefCollection* children[4];
    bool allChildren = true;
    // One missing child collection is enough to fall back to the second form, and the children
    // that were found are then not used.
    for (uint32_t i = 0; i < 4; ++i)
        allChildren = (children[i] = element.FindChildCollection(kChainCollections[i])) != nullptr && allChildren;
    if (allChildren)
    {
        size_t total = 0;
        for (const auto* child : children)
            total += child->Count();
        out.reserve(total);
        // Going level by level leaves the links ordered by level, and within a level in the order
        // of the collection.
        for (uint32_t level = 0; level < 4; ++level)
            children[level]->ForEachElement([&](const AssetObjects::ArtDefElement& member) {
                const char* type = FindReferencedName(member.m_Fields, level == 0 ? "District" : "Building");
                // Members without a reference are left out, so the chain can be shorter than
                // `total`. Even an empty chain counts as whole.
                if (type != nullptr)
                    out.push_back({level, GameCore::MakeHash(type)});
            });
        return true;
    }
    const AssetObjects::CollectionValue* values[4];
    // Nothing has been added to `out` yet, so a failure here leaves it as it was passed in.
    for (uint32_t i = 0; i < 4; ++i)
        if ((values[i] = element.m_Fields.GetCollection(kChainCollections[i])) == nullptr)
            return false;
    size_t total = 0;
    for (const auto* value : values)
        total += value->m_Values.Count();
    out.reserve(total);
    for (uint32_t level = 0; level < 4; ++level)
        values[level]->m_Values.ForEach([&](const AssetObjects::Value* member) {
            // The cast below is valid only for a reference value, so null members and other types
            // are skipped first.
            if (member == nullptr || member->m_eType != AssetObjects::ValueType::ARTDEF_REF)
                return;
            const auto& reference = static_cast<const AssetObjects::ArtDefReferenceValue&>(*member);
            // A resolved reference uses the name of the element it points to; an unresolved one
            // falls back to the name it stores.
            const AssetObjects::String& name =
                reference.m_pElement != nullptr ? reference.m_pElement->m_Name : reference.m_ElementName;
            if (!name.IsEmpty())
                out.push_back({level, GameCore::MakeHash(name.c_str())});
        });
    return true;
}
} // namespace

int32_t StrategicViewParseFeatureShape(const char* word)
{
    if (word == nullptr)
        return -1;
    for (uint32_t i = 0; i < kFeatureShapeCount; ++i)
        if (std::strcmp(word, kShapeWords[i]) == 0)
            return int32_t(i);
    return -1;
}

uint32_t StrategicViewTypeHash(int32_t kind, uint32_t reference)
{
    // Hashes return here without asking the host, so they work even when there is no catalogue.
    if (reference > kLargestIndex)
        return reference;
    // The catalogue is acquired for this one call and released on return.
    const std::unique_ptr<WorldViewTypeCatalog> catalog = WorldView_GetHost().AcquireGameplayTypes();
    if (!catalog)
        return kNoType;
    return catalog->GetTypeHash(kind, int32_t(reference));
}

uint32_t StrategicViewTypeIndex(int32_t kind, uint32_t reference)
{
    if (reference <= kLargestIndex)
        return reference;
    const std::unique_ptr<WorldViewTypeCatalog> catalog = WorldView_GetHost().AcquireGameplayTypes();
    if (!catalog)
        return kNoType;
    // Bounds the linear scan to indices 0 to 65535. A count of 0 or less skips the loop and ends
    // in kNoType, and the first matching index wins.
    const int32_t count = std::min(catalog->GetTypeCount(kind), 65536);
    for (int32_t i = 0; i < count; ++i)
        if (catalog->GetTypeHash(kind, i) == reference)
            return uint32_t(i);
    return kNoType;
}

void StrategicViewTranslateConsumer::Configure(AssetObjects::ArtDefSet& set)
{
    if (set.FindCollection("Terrains", "Terrain") != nullptr)
    {
        m_TerrainMap.Clear();
        ForEachTypeEntry(
            set, "Terrains", "Terrain",
            [&](const AssetObjects::ArtDefElement& element, const AssetObjects::ArtDefCollection& entries) {
                // Terrain has a single slot with no state or shape, so the last entry with an
                // "XrefName" wins. If none has one, 0 is stored.
                uint32_t art = 0;
                entries.ForEachElement([&](const AssetObjects::ArtDefElement& entry) {
                    bool present = false;
                    const uint32_t hash = ArtHash(entry.m_Fields, "XrefName", present);
                    if (present)
                        art = hash;
                });
                m_TerrainMap.Set(TypeKey(element), art);
            });
    }
    if (set.FindCollection("Features", "Feature") != nullptr)
    {
        m_FeatureMap.Clear();
        ForEachTypeEntry(
            set, "Features", "Feature",
            [&](const AssetObjects::ArtDefElement& element, const AssetObjects::ArtDefCollection& entries) {
                FeatureArt art{};
                entries.ForEachElement([&](const AssetObjects::ArtDefElement& entry) {
                    bool present = false;
                    const uint32_t hash = ArtHash(entry.m_Fields, "XrefName", present);
                    // An entry without "Shape" hands null to the parser, which gives -1, so the
                    // entry is skipped.
                    const int32_t shape = StrategicViewParseFeatureShape(entry.m_Fields.GetString("Shape", nullptr));
                    if (present && shape >= 0)
                        art[size_t(shape)] = hash;
                });
                m_FeatureMap.Set(TypeKey(element), art);
            });
    }
    // The array type of each map sets how many states are read: two for routes and improvements,
    // three for districts and buildings.
    ReadStateMap(set, "Routes", "Route", m_RouteMap);
    ReadStateMap(set, "Improvements", "Improvement", m_ImprovementMap);
    ReadStateMap(set, "Districts", "District", m_DistrictMap);
    ReadStateMap(set, "Buildings", "Building", m_BuildingMap);
    if (const AssetObjects::ArtDefCollection* chains = set.FindCollection("Buildings", "BuildingChains"))
    {
        m_BuildingChainMap.Clear();
        chains->ForEachElement([&](const AssetObjects::ArtDefElement& element) {
            Chain chain;
            // A chain in neither form gets no row, so FindBuildingChain gives null for it.
            if (ReadChain(element, chain))
                m_BuildingChainMap.Set(Platform::HashString(element.m_Name.c_str()), std::move(chain));
        });
    }
    if (const AssetObjects::ArtDefCollection* cities = set.FindCollection("Cities", "City"))
    {
        m_CityMap.Clear();
        cities->ForEachElement([&](const AssetObjects::ArtDefElement& element) {
            bool hasArt = false;
            const uint32_t art = ArtHash(element.m_Fields, "XrefName", hasArt);
            const char* era = FindReferencedName(element.m_Fields, "Era");
            // Cities are keyed by the era they refer to and not by their own name. When two share
            // an era the later one wins, and one lacking either reference is skipped.
            if (hasArt && era != nullptr)
                m_CityMap.Set(GameCore::MakeHash(era), art);
        });
    }
}

const uint32_t* StrategicViewTranslateConsumer::FindTerrain(uint32_t type) const
{
    // An index such as 5 first becomes the hash the catalogue gives for terrain 5; a value above
    // 2047 is searched as it stands. The lookups below work alike, each with its own kind.
    return m_TerrainMap.Find(StrategicViewTypeHash(kTypeTerrain, type));
}

const StrategicViewTranslateConsumer::FeatureArt* StrategicViewTranslateConsumer::FindFeature(uint32_t type) const
{
    return m_FeatureMap.Find(StrategicViewTypeHash(kTypeFeature, type));
}

const StrategicViewTranslateConsumer::TwoStateArt* StrategicViewTranslateConsumer::FindRoute(uint32_t type) const
{
    return m_RouteMap.Find(StrategicViewTypeHash(kTypeRoute, type));
}

const StrategicViewTranslateConsumer::TwoStateArt* StrategicViewTranslateConsumer::FindImprovement(uint32_t type) const
{
    return m_ImprovementMap.Find(StrategicViewTypeHash(kTypeImprovement, type));
}

const StrategicViewTranslateConsumer::ThreeStateArt* StrategicViewTranslateConsumer::FindDistrict(uint32_t type) const
{
    return m_DistrictMap.Find(StrategicViewTypeHash(kTypeDistrict, type));
}

const StrategicViewTranslateConsumer::ThreeStateArt* StrategicViewTranslateConsumer::FindBuilding(uint32_t type) const
{
    return m_BuildingMap.Find(StrategicViewTypeHash(kTypeBuilding, type));
}

const uint32_t* StrategicViewTranslateConsumer::FindCity(uint32_t era) const
{
    // Takes an era, since that is what Configure keys the city rows by.
    return m_CityMap.Find(StrategicViewTypeHash(kTypeEra, era));
}

const StrategicViewTranslateConsumer::Chain* StrategicViewTranslateConsumer::FindBuildingChain(uint32_t chainHash) const
{
    // Searched as given: a small value is not treated as an index here.
    return m_BuildingChainMap.Find(chainHash);
}
} // namespace StrategicView
