// The translation object: the catalogue read, registration, configuration and lookups.
#include "Graphics/WorldView/Map/WorldViewTranslate.h"

#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include <algorithm>

namespace
{
// Shared by the single-value getters. An absent key gives 0, so a caller cannot tell it from a
// stored 0. The cast undoes the one made when the value was stored: a hash of 0x80000001 sits in
// the table as -2147483647 and comes back unchanged.
template <typename Table> uint32_t Lookup(const Table& table, int32_t key)
{
    const int32_t* value = table.Find(key);
    return value ? static_cast<uint32_t>(*value) : 0u;
}

// Guards the per-kind arrays, which have kKindCount entries, so kKindCount itself is refused.
bool ValidKind(int32_t kind)
{
    return kind >= 0 && kind < kKindCount;
}
} // namespace

// Copies everything out of the catalogue, so the object stays usable after the catalogue is
// released. Each kind is cleared before the null check, which is why a null catalogue also drops
// the results of an earlier read.
void GameplayTypes::Read(const WorldViewTypeCatalog* catalog)
{
    for (int32_t kind = 0; kind < kKindCount; ++kind)
    {
        m_Hashes[kind].clear();
        m_NameHashes[kind].clear();
        if (!catalog)
            continue;
        // The count is outside data: it bounds loops and sizes tables.
        int32_t count = catalog->GetTypeCount(kind);
        // Must come before the casts to size_t below, where -1 would turn into an enormous size.
        if (count < 0)
        {
            Platform::LogLinePrintf(u"Renderer.log", "Gameplay types of kind %d: count %d read as 0", kind, count);
            count = 0;
        }
        else if (count > kMaxTypesPerKind)
        {
            Platform::LogLinePrintf(u"Renderer.log", "Gameplay types of kind %d: count %d cut to %d", kind, count,
                                    kMaxTypesPerKind);
            count = kMaxTypesPerKind;
        }
        // Both arrays of a kind get the same length; Count looks at m_Hashes alone, and NameHash
        // relies on that for its own bounds.
        m_Hashes[kind].resize(static_cast<size_t>(count));
        m_NameHashes[kind].resize(static_cast<size_t>(count));
        for (int32_t i = 0; i < count; ++i)
        {
            m_Hashes[kind][static_cast<size_t>(i)] = catalog->GetTypeHash(kind, i);
            // A missing name hashes as 0.
            m_NameHashes[kind][static_cast<size_t>(i)] = Platform::HashString(catalog->GetTypeName(kind, i));
        }
    }
}

int32_t GameplayTypes::Count(int32_t kind) const
{
    return ValidKind(kind) ? static_cast<int32_t>(m_Hashes[kind].size()) : 0;
}

uint32_t GameplayTypes::Hash(int32_t kind, int32_t index) const
{
    // An invalid kind makes Count return 0, so the test fails before m_Hashes is indexed with it.
    // NameHash is guarded the same way.
    return index >= 0 && index < Count(kind) ? m_Hashes[kind][static_cast<size_t>(index)] : 0u;
}

uint32_t GameplayTypes::NameHash(int32_t kind, int32_t index) const
{
    return index >= 0 && index < Count(kind) ? m_NameHashes[kind][static_cast<size_t>(index)] : 0u;
}

int32_t GameplayTypes::FindIndex(int32_t kind, uint32_t hash) const
{
    if (!ValidKind(kind))
        return -1;
    const std::vector<uint32_t>& hashes = m_Hashes[kind];
    // A linear scan over the kind, so each call costs up to Count steps; where types share a hash
    // the lowest index wins.
    const auto found = std::find(hashes.begin(), hashes.end(), hash);
    return found == hashes.end() ? -1 : static_cast<int32_t>(found - hashes.begin());
}

WorldViewTranslate& WorldViewTranslate::Get()
{
    // Built on the first call and shared by every caller, so the object given to the manager is
    // the one that readers query.
    static WorldViewTranslate translate;
    return translate;
}

void WorldViewTranslate::Register(ArtDefManager& manager)
{
    // The manager keeps one record per object, so a second Create registers nothing new.
    manager.RegisterConsumer("WorldView_Translate", &Get(), 1, TranslateRootCollections());
}

void WorldViewTranslate::Configure(AssetObjects::ArtDefSet& art)
{
    GameplayTypes types;
    {
        // The inner scope releases the catalogue as soon as its numbers are copied; the tables are
        // then built from the copy without holding the gameplay library's data.
        const std::unique_ptr<WorldViewTypeCatalog> catalog = WorldView_GetHost().AcquireGameplayTypes();
        types.Read(catalog.get());
    }
    Configure(art, types);
}

void WorldViewTranslate::Configure(const AssetObjects::ArtDefSet& art, const GameplayTypes& types)
{
    // The two calls fill different tables, so neither depends on the other. Nothing is cleared up
    // front: a table whose art set is absent keeps its earlier content, while the name tables are
    // rebuilt each time. Call Clear first when a blank start is needed.
    BuildTranslateTables(*this, art, types);
    BuildTranslateNameTables(*this, types);
}

void WorldViewTranslate::Clear()
{
    resourceClutterVariants.clear();
    featureClutterVariants.clear();
    improvementLandmarks.Clear();
    appealRanges.clear();
    // These tables are listed by hand, so a new TypeArtTable member has to be added here or it
    // survives Clear.
    for (TypeArtTable* table :
         {&terrainClutter, &featureClutter, &resourceClutter, &resourceLandmark, &featureLandmark, &eraLandmarkArt,
          &districtLandmark, &districtNames, &improvementGreatWall, &buildingNames, &routeSystemTypes, &resourceNames,
          &aurevantNames, &buildingDistrictFlags, &districtBuildingFlag, &terrainSnow})
        table->Clear();
}

uint32_t WorldViewTranslate::GetTerrainClutter(int32_t terrain) const
{
    return Lookup(terrainClutter, terrain);
}
uint32_t WorldViewTranslate::GetTerrainSnow(int32_t terrain) const
{
    return Lookup(terrainSnow, terrain);
}

uint32_t WorldViewTranslate::GetFeatureClutter(int32_t terrain, int32_t feature, int32_t resource) const
{
    // The feature is the type whose variants are searched, and terrain and resource narrow the
    // choice. A result of 0 means no variant applied, and the feature's plain clutter is used
    // instead.
    const uint32_t chosen = ChooseClutterVariant(featureClutterVariants, feature, terrain, resource);
    return chosen ? chosen : Lookup(featureClutter, feature);
}

uint32_t WorldViewTranslate::GetResourceClutter(int32_t terrain, int32_t feature, int32_t resource) const
{
    // Mirrors GetFeatureClutter with the roles swapped: the resource owns the variants and the
    // feature is a condition, so the argument order differs.
    const uint32_t chosen = ChooseClutterVariant(resourceClutterVariants, resource, terrain, feature);
    return chosen ? chosen : Lookup(resourceClutter, resource);
}

uint32_t WorldViewTranslate::GetFeatureLandmark(int32_t feature) const
{
    return Lookup(featureLandmark, feature);
}
uint32_t WorldViewTranslate::GetResourceLandmark(int32_t resource) const
{
    return Lookup(resourceLandmark, resource);
}

const ImprovementLandmarkEntry* WorldViewTranslate::GetImprovementLandmarks(int32_t improvement) const
{
    // Passes on the table's pointer, where the neighbouring getters return a number with 0 for
    // absent.
    return improvementLandmarks.Find(improvement);
}

uint32_t WorldViewTranslate::GetImprovementGreatWall(int32_t improvement) const
{
    return Lookup(improvementGreatWall, improvement);
}
uint32_t WorldViewTranslate::GetDistrictLandmark(int32_t district) const
{
    return Lookup(districtLandmark, district);
}
uint32_t WorldViewTranslate::GetDistrictNameHash(int32_t district) const
{
    return Lookup(districtNames, district);
}
uint32_t WorldViewTranslate::GetBuildingNameHash(int32_t building) const
{
    return Lookup(buildingNames, building);
}
uint32_t WorldViewTranslate::GetResourceNameHash(int32_t resource) const
{
    return Lookup(resourceNames, resource);
}
uint32_t WorldViewTranslate::GetAurevantNameHash(int32_t aurevant) const
{
    return Lookup(aurevantNames, aurevant);
}
uint32_t WorldViewTranslate::GetEraLandmarkArtEra(int32_t era) const
{
    return Lookup(eraLandmarkArt, era);
}
uint32_t WorldViewTranslate::GetRouteSystemType(int32_t route) const
{
    return Lookup(routeSystemTypes, route);
}

void WorldViewTranslate::GetBuildingDistrictFlags(int32_t building, bool& canAffectDistrict,
                                                  bool& isAffectedByDistrict) const
{
    // Unpacks what BuildFlags packed: 0x100 gives false and true, 0x101 gives true for both, and
    // an unknown building gives false for both.
    const uint32_t flags = Lookup(buildingDistrictFlags, building);
    canAffectDistrict = (flags & 0xFFu) != 0;
    isAffectedByDistrict = (flags & 0xFF00u) != 0;
}

bool WorldViewTranslate::GetDistrictCanAffectBuildings(int32_t district) const
{
    return Lookup(districtBuildingFlag, district) != 0;
}

uint32_t WorldViewTranslate::GetAppealTag(int32_t appeal) const
{
    // The appeal is a value to be placed in a range, not a type hash or an index, so it does not
    // go through Lookup.
    return FindAppealTag(appealRanges, appeal);
}
