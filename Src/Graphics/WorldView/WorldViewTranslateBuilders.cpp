// The one table of rows {set, root collection, builder, fields, table} that Configure walks,
// and the builders of the single-value tables.
#include "Graphics/ArtDefTree.h"
#include "Graphics/WorldView/WorldViewTranslate.h"
#include "GameCore/GameCore_Hash.h"
#include "Platform/TextHash.h"

#include <unordered_map>


namespace
{
// Selects how BuildRow reads a root collection. The variant, landmark and appeal builders have
// fixed destinations, so their rows name no table.
enum class Builder : uint8_t
{
    ChildName,      // first child's "XrefName" string
    ChildReference, // first child's "Xref" reference
    DirectReference,
    Flags,
    FeatureVariants,
    ResourceVariants,
    ImprovementLandmarks,
    Appeal,
};

// What field means depends on the builder: a child collection for the two child builders, a
// reference for DirectReference, a boolean for Flags.
struct Row
{
    const char* set;
    const char* root;
    Builder builder;
    const char* field;  // child collection or field name
    const char* field2; // second flag
    // Null for builders with a fixed destination; BuildRow must not dereference it in those cases.
    TypeArtTable WorldViewTranslate::*table;
    int32_t kind;
};

// A table may be named by one row only: BuildTranslateTables clears it before building the row, so
// a second row with the same table would wipe the pairs of the first.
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

// These tables are filled from the gameplay types alone, with no art definition involved.
constexpr NameRow kNameRows[] = {
    {&WorldViewTranslate::buildingNames, kKindBuildings},
    {&WorldViewTranslate::resourceNames, kKindResources},
    {&WorldViewTranslate::aurevantNames, kKindAurevants},
    {&WorldViewTranslate::districtNames, kKindDistricts},
};

// Keys that are matched against GameplayTypes::Hash have to be made here, not with ArtKey.
int32_t TypeKey(const std::string& name)
{
    return static_cast<int32_t>(GameCore::MakeHash(name.c_str()));
}

// Hash for the names of art elements: it makes the stored values and, for direct references, one
// extra key.
int32_t ArtKey(const std::string& name)
{
    return static_cast<int32_t>(Platform::HashString(name.c_str()));
}

// The table's pairs as setting each key by linear search leaves them, found through a hash
// index: a catalogue of thousands of types must not make the passes quadratic.
class IndexedTable
{
public:
    // try_emplace keeps the first position of a repeated key, the one a search from the front
    // would find. While the index lives, pairs must be added through Set only, or the recorded
    // positions no longer match the table.
    explicit IndexedTable(TypeArtTable& table) : m_Table(table)
    {
        for (uint32_t i = 0; i < table.Count(); ++i)
            m_Positions.try_emplace(table.KeyAt(i), i);
    }
    // Returns null for an unknown key. The pointer leads into the table itself, so read it before
    // the next Set.
    const int32_t* Find(int32_t key) const
    {
        const auto found = m_Positions.find(key);
        return found == m_Positions.end() ? nullptr : &m_Table.ValueAt(found->second);
    }
    void Set(int32_t key, int32_t value)
    {
        // Count() is the position Append is about to fill, so one hash lookup serves both cases:
        // with three pairs held, a new key is recorded at position 3 and then appended there.
        const auto [found, added] = m_Positions.try_emplace(key, m_Table.Count());
        if (added)
            m_Table.Append(key) = value;
        else
            m_Table.ValueAt(found->second) = value;
    }

private:
    TypeArtTable& m_Table;
    std::unordered_map<int32_t, uint32_t> m_Positions;
};

// Every index of the kind whose type hash is already a key gets that key's value.
void CopyToIndexKeys(TypeArtTable& table, const GameplayTypes& types, int32_t kind)
{
    IndexedTable indexed(table);
    // Type hashes and plain indices share the table as keys. If index 5 has hash H and H maps to
    // 77, the pair 5 to 77 is added; an index whose hash is not a key gets nothing. Set takes the
    // value by copy, so it is read before the table can grow.
    for (int32_t i = 0, n = types.Count(kind); i < n; ++i)
        if (const int32_t* value = indexed.Find(static_cast<int32_t>(types.Hash(kind, i))))
            indexed.Set(i, *value);
}

// A missing collection and an empty one both give null, and children after the first are ignored.
// The tree keeps ownership of the element.
const ArtDefTree::Element* FirstChild(const ArtDefTree::Element& element, const char* collection)
{
    const ArtDefTree::Collection* children = element.FindCollection(collection);
    return children && !children->elements.empty() ? children->elements.front().get() : nullptr;
}

void BuildChildValues(const Row& row, const ArtDefTree::Collection& root, TypeArtTable& table,
                      const GameplayTypes& types)
{
    for (const auto& element : root.elements)
    {
        const ArtDefTree::Element* child = FirstChild(*element, row.field);
        // An element without the child leaves no key at all, rather than a key with a zero value.
        if (!child)
            continue;
        // ChildName stores a pair whatever string is found, while ChildReference stores one only
        // if the reference resolves.
        if (row.builder == Builder::ChildName)
            table.Set(TypeKey(element->name), static_cast<int32_t>(Platform::HashString(child->FindString("XrefName"))));
        else if (const ArtDefTree::Element* target = child->FindRef("Xref"))
            table.Set(TypeKey(element->name), ArtKey(target->name));
    }
    // Has to follow the loop, since it copies from the type hash keys set there.
    CopyToIndexKeys(table, types, row.kind);
}

// Stores each value under up to three sorts of key: the art hash of the element's name, its type
// hash, and the index of the gameplay type with that hash. Where keys of two elements coincide,
// the later element wins.
void BuildDirectReferences(const Row& row, const ArtDefTree::Collection& root, TypeArtTable& table,
                           const GameplayTypes& types)
{
    for (const auto& element : root.elements)
    {
        const ArtDefTree::Element* target = element->FindRef(row.field);
        if (!target)
            continue;
        const int32_t value = ArtKey(target->name);
        const int32_t typeKey = TypeKey(element->name);
        IndexedTable indexed(table);
        indexed.Set(ArtKey(element->name), value);
        indexed.Set(typeKey, value);
        // The scan does not stop at the first match, so every index sharing the hash receives the
        // value.
        for (int32_t i = 0, n = types.Count(row.kind); i < n; ++i)
            if (static_cast<int32_t>(types.Hash(row.kind, i)) == typeKey)
                indexed.Set(i, value);
    }
}

void BuildFlags(const Row& row, const ArtDefTree::Collection& root, TypeArtTable& table, const GameplayTypes& types)
{
    for (const auto& element : root.elements)
    {
        // The first flag is bit 0 and the second is bit 8: both set give 0x101, the second alone
        // 0x100. An element with neither still gets a pair, with value 0.
        int32_t flags = element->GetBool(row.field, false) ? 1 : 0;
        if (row.field2 && element->GetBool(row.field2, false))
            flags |= 0x100;
        table.Set(TypeKey(element->name), flags);
    }
    CopyToIndexKeys(table, types, row.kind);
}

void BuildRow(WorldViewTranslate& translate, const Row& row, const ArtDefTree::Collection& root,
              const GameplayTypes& types)
{
    switch (row.builder)
    {
    case Builder::ChildName:
    case Builder::ChildReference:
        BuildChildValues(row, root, translate.*row.table, types);
        break;
    case Builder::DirectReference:
        BuildDirectReferences(row, root, translate.*row.table, types);
        break;
    case Builder::Flags:
        BuildFlags(row, root, translate.*row.table, types);
        break;
    case Builder::FeatureVariants:
        // The two variant cases mirror each other: the row's own kind comes first, then the kind
        // that the named child collection refers to.
        BuildClutterVariants(root, "Resources", kKindFeatures, kKindResources, types,
                             translate.featureClutterVariants);
        break;
    case Builder::ResourceVariants:
        BuildClutterVariants(root, "Feature", kKindResources, kKindFeatures, types,
                             translate.resourceClutterVariants);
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

// Can be run again for a new context: a row's table is emptied and refilled only when its root
// collection is found.
void BuildTranslateTables(WorldViewTranslate& translate, const ArtDefConfigureContext& context,
                          const GameplayTypes& types)
{
    for (const Row& row : kRows)
    {
        // An absent set keeps what its tables held.
        const ArtDefTree::Collection* root = context.FindRootCollection(row.set, row.root);
        if (!root)
            continue;
        // For rows without a table nothing is cleared here; the builder receives its destination
        // as it stands.
        if (row.table)
            (translate.*row.table).Clear();
        BuildRow(translate, row, *root, types);
    }
}

// Unlike the art tables, these are always cleared, so a kind with no types ends up with an empty
// table.
void BuildTranslateNameTables(WorldViewTranslate& translate, const GameplayTypes& types)
{
    for (const NameRow& row : kNameRows)
    {
        TypeArtTable& table = translate.*row.table;
        table.Clear();
        IndexedTable indexed(table);
        for (int32_t i = 0, n = types.Count(row.kind); i < n; ++i)
        {
            const int32_t name = static_cast<int32_t>(types.NameHash(row.kind, i));
            // A type can be looked up either way: index 2 with hash H and name hash N yields the
            // pairs 2 to N and H to N.
            indexed.Set(i, name);
            indexed.Set(static_cast<int32_t>(types.Hash(row.kind, i)), name);
        }
    }
}
