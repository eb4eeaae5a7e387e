// The one table of rows {set, root collection, builder, fields, table} that Configure walks,
// and the builders of the single-value tables.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/ArtDefs/ArtDefQueries.h"
#include "Graphics/WorldView/Map/WorldViewTranslate.h"
#include "GameCore/GameCore_Hash.h"
#include "Platform/TextHash.h"

#include <unordered_map>

namespace
{
// Selects how BuildRow reads a row. The first four kinds fill the table the row points to; the
// others write to a fixed member of the translation object and leave the row's table null.
enum class Builder : uint8_t
{
    ChildName,      // first child's "XrefName" string
    ChildReference, // first child's "Xref" reference
    // Reads the reference from the element's own fields, without going through a child.
    DirectReference,
    // Packs one or two booleans of the element into a single value.
    Flags,
    FeatureVariants,
    ResourceVariants,
    ImprovementLandmarks,
    Appeal,
};

struct Row
{
    const char* set; // the template the art file declares
    const char* root;
    Builder builder;
    const char* field;  // child collection or field name
    const char* field2; // second flag
    // A pointer to member, so the constant rows can name a table without an object; null for
    // builders that pick their own destination.
    TypeArtTable WorldViewTranslate::*table;
    // The catalogue kind whose indices are added as keys beside the type hashes.
    int32_t kind;
};

// Each table appears in one row only, which matters because BuildTranslateTables clears a row's
// table just before filling it: a second row for the same table would wipe the first one's
// entries. The strings are matched against the art data, so even the space in "RouteSystem Type"
// counts. The appeal row has no gameplay kind and carries kKindCount as a filler that its builder
// never receives.
constexpr Row kRows[] = {
    {"Terrains", "Terrain", Builder::ChildName, "Clutter", nullptr, &WorldViewTranslate::terrainClutter, kKindTerrains},
    {"Terrains", "Terrain", Builder::ChildName, "Snow", nullptr, &WorldViewTranslate::terrainSnow, kKindTerrains},
    {"Features", "Feature", Builder::FeatureVariants, nullptr, nullptr, nullptr, kKindFeatures},
    {"Features", "Feature", Builder::ChildName, "Clutter", nullptr, &WorldViewTranslate::featureClutter, kKindFeatures},
    {"Features", "Feature", Builder::ChildReference, "Landmark", nullptr, &WorldViewTranslate::featureLandmark,
     kKindFeatures},
    {"Resources", "Resource", Builder::ResourceVariants, nullptr, nullptr, nullptr, kKindResources},
    {"Resources", "Resource", Builder::ChildName, "Clutter", nullptr, &WorldViewTranslate::resourceClutter,
     kKindResources},
    {"Resources", "Resource", Builder::ChildName, "Landmark", nullptr, &WorldViewTranslate::resourceLandmark,
     kKindResources},
    {"Improvements", "Improvement", Builder::ImprovementLandmarks, nullptr, nullptr, nullptr, kKindImprovements},
    {"Improvements", "Improvement", Builder::ChildReference, "GreatWall", nullptr,
     &WorldViewTranslate::improvementGreatWall, kKindImprovements},
    {"Buildings", "Building", Builder::Flags, "CanAffectDistrict", "IsAffectedByDistrict",
     &WorldViewTranslate::buildingDistrictFlags, kKindBuildings},
    {"Districts", "District", Builder::ChildReference, "Landmark", nullptr, &WorldViewTranslate::districtLandmark,
     kKindDistricts},
    {"Districts", "District", Builder::Flags, "CanAffectBuildings", nullptr, &WorldViewTranslate::districtBuildingFlag,
     kKindDistricts},
    {"Eras", "Era", Builder::DirectReference, "LandmarkArtEra", nullptr, &WorldViewTranslate::eraLandmarkArt,
     kKindEras},
    {"WorldViewRoutes", "GameCoreRouteTranslator", Builder::DirectReference, "RouteSystem Type", nullptr,
     &WorldViewTranslate::routeSystemTypes, kKindRoutes},
    {"Appeal", "AppealTags", Builder::Appeal, nullptr, nullptr, nullptr, kKindCount},
};

struct NameRow
{
    TypeArtTable WorldViewTranslate::*table;
    int32_t kind;
};

constexpr NameRow kNameRows[] = {
    {&WorldViewTranslate::buildingNames, kKindBuildings},
    {&WorldViewTranslate::resourceNames, kKindResources},
    {&WorldViewTranslate::aurevantNames, kKindAurevants},
    {&WorldViewTranslate::districtNames, kKindDistricts},
};

// Gives the key side of a table: the hash that is compared with the catalogue's type hashes.
// ArtKey uses a different hash function, so the two are not interchangeable.
int32_t TypeKey(const AssetObjects::String& name)
{
    return static_cast<int32_t>(GameCore::MakeHash(name.c_str()));
}

// Gives the value side: the hash by which art is named. BuildDirectReferences also uses it as an
// extra key.
int32_t ArtKey(const char* name)
{
    return static_cast<int32_t>(Platform::HashString(name));
}

// The table's pairs as setting each key by linear search leaves them, found through a hash
// index: a catalogue of thousands of types must not make the passes quadratic.
class IndexedTable
{
public:
    // Indexes what the table already holds. try_emplace keeps the first position of a repeated
    // key, the one a linear search would reach. While this object lives, entries must be added
    // through Set, or the positions go stale.
    explicit IndexedTable(TypeArtTable& table) : m_Table(table)
    {
        for (uint32_t i = 0; i < table.Count(); ++i)
            m_Positions.try_emplace(table.KeyAt(i), i);
    }
    const int32_t* Find(int32_t key) const
    {
        const auto found = m_Positions.find(key);
        return found == m_Positions.end() ? nullptr : &m_Table.ValueAt(found->second);
    }
    void Set(int32_t key, int32_t value)
    {
        // Count is read before the append, so it is the position the new entry will take: with
        // three entries stored, a new key is recorded at 3 and then appended there. A known key
        // keeps its position and only its value changes.
        const auto [found, added] = m_Positions.try_emplace(key, m_Table.Count());
        if (added)
            m_Table.Append(key) = value;
        else
            m_Table.ValueAt(found->second) = value;
    }

private:
    // Held by reference, so the table must outlive this object.
    TypeArtTable& m_Table;
    std::unordered_map<int32_t, uint32_t> m_Positions;
};

// Every index of the kind whose type hash is already a key gets that key's value.
void CopyToIndexKeys(TypeArtTable& table, const GameplayTypes& types, int32_t kind)
{
    // Runs after the hash keys are in, since it can only copy values that exist. Set takes its
    // value by copy, so an append that moves the table's storage does not disturb the value just
    // found. If type 5 has a hash stored with value V, key 5 also gets V; a type without art gets
    // no index key.
    IndexedTable indexed(table);
    for (int32_t i = 0, n = types.Count(kind); i < n; ++i)
        if (const int32_t* value = indexed.Find(static_cast<int32_t>(types.Hash(kind, i))))
            indexed.Set(i, *value);
}

void BuildChildValues(const Row& row, const AssetObjects::ArtDefCollection& root, TypeArtTable& table,
                      const GameplayTypes& types)
{
    root.ForEachElement([&](const AssetObjects::ArtDefElement& element) {
        // Only the first child counts. An element without one adds no key, so its lookups give 0.
        const AssetObjects::ArtDefElement* child = FirstElement(element.FindChildCollection(row.field));
        if (!child)
            return;
        // The two forms treat a missing target differently: a child without "XrefName" still
        // stores a key, with the hash of a null name, while a child without a resolvable "Xref"
        // stores nothing.
        if (row.builder == Builder::ChildName)
            table.Set(TypeKey(element.m_Name), ArtKey(child->m_Fields.GetString("XrefName", nullptr)));
        else if (const char* target = FindReferencedName(child->m_Fields, "Xref"))
            table.Set(TypeKey(element.m_Name), ArtKey(target));
    });
    CopyToIndexKeys(table, types, row.kind);
}

void BuildDirectReferences(const Row& row, const AssetObjects::ArtDefCollection& root, TypeArtTable& table,
                           const GameplayTypes& types)
{
    root.ForEachElement([&](const AssetObjects::ArtDefElement& element) {
        const char* target = FindReferencedName(element.m_Fields, row.field);
        if (!target)
            return;
        const int32_t value = ArtKey(target);
        const int32_t typeKey = TypeKey(element.m_Name);
        // Built anew for each element, so it already covers the entries that earlier elements
        // added.
        IndexedTable indexed(table);
        // The element's name is entered under both hashes, so a caller holding either one finds
        // the value. Where the same key comes up again, the later write replaces the earlier.
        indexed.Set(ArtKey(element.m_Name.c_str()), value);
        indexed.Set(typeKey, value);
        // Goes through the whole kind without stopping at a match, so every index sharing the hash
        // gets the value.
        for (int32_t i = 0, n = types.Count(row.kind); i < n; ++i)
            if (static_cast<int32_t>(types.Hash(row.kind, i)) == typeKey)
                indexed.Set(i, value);
    });
}

void BuildFlags(const Row& row, const AssetObjects::ArtDefCollection& root, TypeArtTable& table,
                const GameplayTypes& types)
{
    root.ForEachElement([&](const AssetObjects::ArtDefElement& element) {
        // The first flag goes in byte 0 and the second in byte 1: both set gives 0x101, only the
        // second 0x100. GetBuildingDistrictFlags depends on this layout.
        int32_t flags = element.m_Fields.GetBool(row.field, false) ? 1 : 0;
        if (row.field2 && element.m_Fields.GetBool(row.field2, false))
            flags |= 0x100;
        // Stored even when the value is 0, which reads the same as an absent key.
        table.Set(TypeKey(element.m_Name), flags);
    });
    CopyToIndexKeys(table, types, row.kind);
}

void BuildRow(WorldViewTranslate& translate, const Row& row, const AssetObjects::ArtDefCollection& root,
              const GameplayTypes& types)
{
    switch (row.builder)
    {
    case Builder::ChildName:
    case Builder::ChildReference:
        // This dereferences the row's table pointer, so any row using one of these builders must
        // name a table.
        BuildChildValues(row, root, translate.*row.table, types);
        break;
    case Builder::DirectReference:
        BuildDirectReferences(row, root, translate.*row.table, types);
        break;
    case Builder::Flags:
        BuildFlags(row, root, translate.*row.table, types);
        break;
    case Builder::FeatureVariants:
        // The two variant cases swap the owning kind and the condition kind, matching the argument
        // order in GetFeatureClutter and GetResourceClutter.
        BuildClutterVariants(root, "Resources", kKindFeatures, kKindResources, types, translate.featureClutterVariants);
        break;
    case Builder::ResourceVariants:
        BuildClutterVariants(root, "Feature", kKindResources, kKindFeatures, types, translate.resourceClutterVariants);
        break;
    case Builder::ImprovementLandmarks:
        BuildImprovementLandmarks(root, types, translate.improvementLandmarks);
        break;
    case Builder::Appeal:
        BuildAppealRanges(root, translate.appealRanges);
        break;
    }
}
} // namespace

void BuildTranslateTables(WorldViewTranslate& translate, const AssetObjects::ArtDefSet& art, const GameplayTypes& types)
{
    for (const Row& row : kRows)
    {
        // An absent set keeps what its tables held.
        const AssetObjects::ArtDefCollection* root = art.FindCollection(row.set, row.root);
        if (!root)
            continue;
        // Done only once the set is known to be present, so entries of types dropped from the art
        // do not linger. Rows without a table are not cleared here.
        if (row.table)
            (translate.*row.table).Clear();
        BuildRow(translate, row, *root, types);
    }
}

std::span<const char* const> TranslateRootCollections()
{
    // Built once and kept for the life of the program, because the returned span only points into
    // it. The names themselves are string literals.
    static const std::vector<const char*> roots = [] {
        std::vector<const char*> names;
        for (const Row& row : kRows)
            names.push_back(row.root);
        return names;
    }();
    return roots;
}

void BuildTranslateNameTables(WorldViewTranslate& translate, const GameplayTypes& types)
{
    for (const NameRow& row : kNameRows)
    {
        TypeArtTable& table = translate.*row.table;
        // Cleared without any condition, unlike the art tables, so an empty catalogue leaves the
        // name tables empty.
        table.Clear();
        IndexedTable indexed(table);
        for (int32_t i = 0, n = types.Count(row.kind); i < n; ++i)
        {
            const int32_t name = static_cast<int32_t>(types.NameHash(row.kind, i));
            // Each type is entered under its index and its hash, so event handlers and per-plot
            // code can use whichever they hold. A type without a name is stored as 0.
            indexed.Set(i, name);
            indexed.Set(static_cast<int32_t>(types.Hash(row.kind, i)), name);
        }
    }
}
