// A "Districts" element: hero-building variants by culture (expanded into aurevants), era and
// appeal; building sets keyed by their buildings; base variants per set.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtDiagnostics.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtFields.h"
#include "Graphics/WorldView/Landmarks/LandmarkKeyFilter.h"
#include "Graphics/WorldView/Landmarks/LandmarkNameRegistry.h"
#include "Types/Math/ZhqVector.h"

#include <cstdio>

using AssetObjects::ArtDefCollection;
using AssetObjects::ArtDefElement;
using AssetObjects::ValueSet;
using namespace LandmarkArtFields;

DistrictBuildingArt& DistrictArt::FindOrAddBuilding(uint32_t building)
{
    ArtRecordPtr<DistrictBuildingArt>& slot = buildings.Set(building);
    if (!slot)
        slot = std::make_unique<DistrictBuildingArt>();
    return *slot;
}

bool DistrictArt::AddBuildingVariant(uint32_t building, uint32_t a, uint32_t b, uint32_t c, const LandmarkAsset* asset)
{
    return FindOrAddBuilding(building).set.AddVariant(a, b, c, asset);
}

namespace
{
// The fields a building or base variant is read from, in one pass.
constexpr auto kVariantFields =
    MakeFieldNames("Tag_Era", "Tag_Appeal", "Tag_Culture", "Asset", "Tag_HeroBuilding", "Set_HeroBuildings");
enum VariantField
{
    kEra,
    kAppeal,
    kCulture,
    kAsset,
    kHeroBuilding,
    kSetHeroBuildings
};
using VariantFields = FieldPass<decltype(kVariantFields)::kCount>;
// Base variants name their set where building variants name their hero building, so each
// keeps its own order of the same names.
constexpr auto kBaseVariantFields = kVariantFields;
constexpr auto kSetFields = MakeFieldNames("Set");
constexpr auto kHeroTagFields = MakeFieldNames("PlacementRules", "AffectsDistrictLayout", "TerrainFollowMode");
constexpr auto kDistrictFields =
    MakeFieldNames("DistrictGenerator", "IsAuthored", "IsAlignedToCoast", "FlattenTerrain", "TintColor");

// What a district takes from a hero-building tag.
struct HeroTag
{
    BuildingPlacementRule placement = BuildingPlacementRule::None;
    bool affectsDistrictLayout = false;
    TerrainFollowMode follow = TerrainFollowMode::MaximumHeight;
};

bool OfTypeOrAbsent(const AssetObjects::Value* value, AssetObjects::ValueType type)
{
    return !value || value->m_eType == type;
}

// The tag's fields (defaults without a tag); `typed` false when one of them was of another
// type (and reported so).
HeroTag ReadHeroTag(const ArtDefElement* tag, bool& typed)
{
    HeroTag out;
    if (!tag)
    {
        out.placement = ParsePlacementRule(nullptr);
        out.follow = ParseTerrainFollowMode(nullptr);
        return out;
    }
    const ValueSet& fields = tag->m_Fields;
    const FieldPass pass(fields, kHeroTagFields);
    out.placement = ParsePlacementRule(StringOf(fields, pass[0], nullptr));
    out.affectsDistrictLayout = BoolOf(fields, pass[1], false);
    out.follow = ParseTerrainFollowMode(StringOf(fields, pass[2], nullptr));
    typed = OfTypeOrAbsent(pass[0], AssetObjects::ValueType::STRING) &&
            OfTypeOrAbsent(pass[1], AssetObjects::ValueType::BOOL) &&
            OfTypeOrAbsent(pass[2], AssetObjects::ValueType::STRING);
    return out;
}

// The tags read in full during this thread's load: hundreds of districts name the same few
// hero buildings. A tag with a mistyped field is read (and reported) again each time.
class HeroTagCache
{
public:
    // `serial` is the thread scope's (NameHashScope::CurrentSerial), asked for once a district.
    // `repeats` false when reading the tag again would report again (a mistyped field).
    HeroTag Read(const ArtDefElement* tag, uint64_t serial, bool& repeats)
    {
        bool typed = true;
        repeats = true;
        if (!tag || serial == 0)
        {
            const HeroTag read = ReadHeroTag(tag, typed);
            repeats = typed;
            return read;
        }
        if (serial != m_Serial)
        {
            m_Serial = serial;
            for (Slot& slot : m_Slots)
                slot.tag = nullptr;
        }
        // Linear probing; past the slots, tags are read without being kept.
        const uint64_t mixed = static_cast<uint64_t>(reinterpret_cast<uintptr_t>(tag)) * 0x9E3779B97F4A7C15ull;
        const uint32_t at = static_cast<uint32_t>(mixed >> (64 - kSlotBits));
        Slot* free = nullptr;
        for (uint32_t probe = 0; probe < kSlots && !free; ++probe)
        {
            Slot& slot = m_Slots[(at + probe) % kSlots];
            if (slot.tag == tag)
                return slot.read;
            if (!slot.tag)
                free = &slot;
        }
        const HeroTag read = ReadHeroTag(tag, typed);
        repeats = typed;
        if (typed && free)
            *free = {tag, read};
        return read;
    }

private:
    static constexpr uint32_t kSlotBits = 6;
    static constexpr uint32_t kSlots = 1u << kSlotBits;
    struct Slot
    {
        const ArtDefElement* tag = nullptr;
        HeroTag read;
    };
    Slot m_Slots[kSlots];
    uint64_t m_Serial = 0;
};

// One variant after culture expansion; `key` is the hero-building tag or the set key.
struct WorkingVariant
{
    uint32_t first = 0;
    uint32_t era = 0;
    uint32_t appeal = 0;
    uint32_t key = 0;
    const ArtDefElement* element = nullptr;
    const ArtDefElement* heroBuilding = nullptr;
    const LandmarkAsset* asset = nullptr;
    bool expanded = false;
};

class DistrictReader
{
public:
    DistrictReader(const ArtDefElement& district, LandmarkArtData& data)
        : m_District(district), m_Data(data), m_BuildingOrder(FieldOrderOf(&kVariantFields)),
          m_BaseOrder(FieldOrderOf(&kBaseVariantFields)), m_SetOrder(FieldOrderOf(&kSetFields)),
          m_Serial(NameHashScope::CurrentSerial()), m_Buildings(t_Scratch.buildings), m_Bases(t_Scratch.bases)
    {
        FindChildCollections(district, kChildren, m_Children);
        // The three collections are read one after the other: their memory is asked for at once.
        PrefetchFields(m_Children, static_cast<uint32_t>(kChildren.kCount));
        m_Buildings.clear();
        m_Bases.clear();
    }

    void ReadBuildingVariants(DistrictArt& art);
    void ReadBuildingSets();
    void ReadBaseVariants(DistrictArt& art);

private:
    struct Tags
    {
        uint32_t era = 0;
        uint32_t appeal = 0;
        uint32_t culture = 0;
        const LandmarkAsset* asset = nullptr;
    };
    Tags ReadTags(const VariantFields& fields);
    void Report(const char* format, const char* collection, const ArtDefElement& element, bool plain = false) const;
    // Adds the variant's entries under the collision rules; `collection` names the duplicates.
    // `listed` holds a bit for each entry key of the list (EntryBit), so that most new entries
    // are told apart from the listed ones without a search.
    void AddEntries(std::vector<WorkingVariant>& list, uint64_t& listed, const WorkingVariant& entry,
                    const VariantFields& fields, uint32_t culture, const char* duplicateFormat, const char* collection);
    static uint64_t EntryBit(uint32_t first, const WorkingVariant& variant)
    {
        const uint64_t mixed = (uint64_t(first ^ variant.key) << 32 | (variant.era ^ variant.appeal * 0x9E3779B1u)) *
                               0x9E3779B97F4A7C15ull;
        return uint64_t(1) << (mixed >> 58);
    }

    static constexpr auto kChildren = MakeFieldNames("BuildingVariants", "BuildingSets", "BaseVariants");
    enum Child
    {
        kBuildingVariants,
        kBuildingSets,
        kBaseVariants
    };

    const ArtDefElement& m_District;
    LandmarkArtData& m_Data;
    FieldOrder& m_BuildingOrder;
    FieldOrder& m_BaseOrder;
    FieldOrder& m_SetOrder;
    const uint64_t m_Serial;
    const ArtDefCollection* m_Children[kChildren.kCount];
    // The working lists of every district read on this thread, kept so that a load of many
    // districts does not allocate them for each.
    struct Scratch
    {
        std::vector<WorkingVariant> buildings;
        std::vector<WorkingVariant> bases;
        HeroTagCache heroTags;
    };
    static thread_local Scratch t_Scratch;
    std::vector<WorkingVariant>& m_Buildings;
    std::vector<WorkingVariant>& m_Bases;
    uint64_t m_ListedBuildings = 0;
    uint64_t m_ListedBases = 0;
    Types::ArrayMap<uint32_t, uint32_t, 8> m_Sets; // set name hash -> set key
};

thread_local DistrictReader::Scratch DistrictReader::t_Scratch;

DistrictReader::Tags DistrictReader::ReadTags(const VariantFields& fields)
{
    Tags tags;
    tags.era = TagHashOf(fields.fields, fields[kEra]);
    tags.appeal = TagHashOf(fields.fields, fields[kAppeal]);
    tags.culture = TagHashOf(fields.fields, fields[kCulture]);
    const EntryField entry = EntryOf(fields[kAsset]);
    tags.asset = LandmarkArtDefinitions::BuildLandmarkAsset(m_Data, entry.nameHash, entry.entry);
    return tags;
}

void DistrictReader::Report(const char* format, const char* collection, const ArtDefElement& element, bool plain) const
{
    const char* items[] = {"Districts", m_District.m_Name.c_str(), collection, element.m_Name.c_str()};
    LandmarkArtDiagnostics::Report(format, m_District.m_Name.c_str(), m_District.m_Path.c_str(), 4, items, plain);
}

void DistrictReader::AddEntries(std::vector<WorkingVariant>& list, uint64_t& listedBits, const WorkingVariant& variant,
                                const VariantFields& fields, uint32_t cultureHash, const char* duplicateFormat,
                                const char* collection)
{
    CultureExpansion storage;
    const CultureExpansion& culture = ExpandCultureOf(fields[kCulture], cultureHash, storage);
    bool reported = false; // once per variant, however many of its aurevants collide
    for (const uint32_t first : culture.firsts)
    {
        const uint64_t bit = EntryBit(first, variant);
        WorkingVariant* listed = nullptr;
        if (listedBits & bit)
            for (WorkingVariant& other : list)
                if (other.first == first && other.era == variant.era && other.appeal == variant.appeal &&
                    other.key == variant.key)
                {
                    listed = &other;
                    break;
                }
        if (!listed)
        {
            listedBits |= bit;
            list.push_back(variant);
            list.back().first = first;
            list.back().expanded = culture.expanded;
            continue;
        }
        if (culture.expanded != listed->expanded)
        {
            // The direct variant wins over one that came from a culture, whichever came first.
            if (!culture.expanded)
            {
                listed->expanded = false;
                listed->asset = variant.asset;
            }
            continue;
        }
        if (reported)
            continue;
        reported = true;
        char text[2048];
        std::snprintf(text, sizeof(text),
                      "%s:\r\n    >> Districts\r\n        >> %s\r\n            >> %s --> [ %s ]\r\n            >> %s "
                      "--> [ %s ]",
                      m_District.m_Path.c_str(), m_District.m_Name.c_str(), collection, variant.element->m_Name.c_str(),
                      collection, listed->element->m_Name.c_str());
        LandmarkArtDiagnostics::ReportText(duplicateFormat, m_District.m_Name.c_str(), text);
    }
}

void DistrictReader::ReadBuildingVariants(DistrictArt& art)
{
    if (const ArtDefCollection* variants = m_Children[kBuildingVariants])
    {
        // One entry a variant, more where a culture stands for several aurevants.
        m_Buildings.reserve(variants->Count());
        variants->ForEachElement([&](const ArtDefElement& element) {
            const VariantFields fields(element.m_Fields, kVariantFields, m_BuildingOrder);
            const Tags tags = ReadTags(fields);
            const uint32_t hero = TagHashOf(element.m_Fields, fields[kHeroBuilding]);
            if (!hero || !tags.culture || !tags.era || !tags.appeal || !tags.asset)
                return Report("InvalidBuildingVariant-%s", "BuildingVariants", element);
            WorkingVariant variant;
            variant.era = tags.era;
            variant.appeal = tags.appeal;
            variant.key = hero;
            variant.element = &element;
            variant.heroBuilding = ElementOf(fields[kHeroBuilding]);
            variant.asset = tags.asset;
            AddEntries(m_Buildings, m_ListedBuildings, variant, fields, tags.culture, "%s-DuplicateBuildingVariant",
                       "BuildingVariants");
        });
    }
    // A building's entries mostly follow one another and name the same tag: its fields are
    // taken again only for another tag (or one whose read reports each time).
    const DistrictBuildingArt* lastBuilding = nullptr;
    const ArtDefElement* lastTag = nullptr;
    HeroTagCache& heroTags = t_Scratch.heroTags;
    // A key the filter has not seen is not in the table; a key seen is most often the last
    // one's.
    LandmarkKeyFilter filter;
    for (uint32_t i = 0; i < art.buildings.Count(); ++i)
        filter.Add(art.buildings.KeyAt(i));
    uint32_t lastKey = 0;
    uint32_t lastIndex = UINT32_MAX;
    for (const WorkingVariant& entry : m_Buildings)
    {
        ArtRecordPtr<DistrictBuildingArt>* slot = nullptr;
        if (lastIndex != UINT32_MAX && entry.key == lastKey)
            slot = &art.buildings.ValueAt(lastIndex);
        else if (filter.MayHold(entry.key))
            slot = art.buildings.Find(entry.key);
        if (!slot)
        {
            filter.Add(entry.key);
            slot = &art.buildings.Append(entry.key);
            *slot = m_Data.buildingPool.New();
        }
        lastKey = entry.key;
        lastIndex = static_cast<uint32_t>(slot - &art.buildings.ValueAt(0));
        DistrictBuildingArt& building = **slot;
        if (!building.set.AddVariant(entry.first, entry.era, entry.appeal, entry.asset))
            continue;
        if (&building == lastBuilding && entry.heroBuilding == lastTag)
            continue;
        building.set.nameHash = entry.key;
        bool repeats = true;
        const HeroTag parsed = heroTags.Read(entry.heroBuilding, m_Serial, repeats);
        building.placement = parsed.placement;
        building.affectsDistrictLayout = parsed.affectsDistrictLayout;
        building.follow = parsed.follow;
        building.fallback = m_Data.errorAsset;
        building.districtHash = art.nameHash;
        lastBuilding = repeats ? &building : nullptr;
        lastTag = entry.heroBuilding;
    }
}

void DistrictReader::ReadBuildingSets()
{
    const ArtDefCollection* sets = m_Children[kBuildingSets];
    if (!sets)
        return;
    sets->ForEachElement([&](const ArtDefElement& element) {
        const FieldPass<1> pass(element.m_Fields, kSetFields, m_SetOrder);
        const auto* members =
            OfType<AssetObjects::CollectionValue>(element.m_Fields, pass[0], AssetObjects::ValueType::COLLECTION);
        if (!members)
            return Report("InvalidBuildingSet-%s", "BuildingSets", element);
        uint32_t key = kBuildingSetKeySeed;
        members->m_Values.ForEach([&](const AssetObjects::Value* member) {
            const ArtDefElement* building =
                member && member->m_eType == AssetObjects::ValueType::ARTDEF_REF
                    ? static_cast<const AssetObjects::ArtDefReferenceValue*>(member)->m_pElement
                    : nullptr;
            if (building)
                key ^= NameHash(*building);
            else
                Report("InvalidBuildingSet-%s", "BuildingSets", element);
        });
        for (uint32_t i = 0; i < m_Sets.Count(); ++i)
            if (m_Sets.ValueAt(i) == key)
                return Report("DuplicateBuildingSet-%s", "BuildingSets", element, true);
        const uint32_t name = NameHash(element);
        if (m_Sets.Find(name))
            return;
        m_Sets.Append(name) = key;
        // A registered key keeps its name.
        LandmarkNameRegistry::Get().Register(key, element.m_Name.c_str());
    });
}

void DistrictReader::ReadBaseVariants(DistrictArt& art)
{
    if (const ArtDefCollection* variants = m_Children[kBaseVariants])
    {
        m_Bases.reserve(variants->Count());
        variants->ForEachElement([&](const ArtDefElement& element) {
            const VariantFields fields(element.m_Fields, kBaseVariantFields, m_BaseOrder);
            const Tags tags = ReadTags(fields);
            const uint32_t* set = m_Sets.Find(TagHashOf(element.m_Fields, fields[kSetHeroBuildings]));
            if (!set || !tags.culture || !tags.era || !tags.appeal || !tags.asset)
                return Report("InvalidBaseVariant-%s", "BaseVariants", element);
            WorkingVariant variant;
            variant.era = tags.era;
            variant.appeal = tags.appeal;
            variant.key = *set;
            variant.element = &element;
            variant.asset = tags.asset;
            AddEntries(m_Bases, m_ListedBases, variant, fields, tags.culture, "DuplicateBaseVariant-%s",
                       "BaseVariants");
        });
    }
    // A key the filter has not seen is appended without a search.
    LandmarkKeyFilter filter;
    for (uint32_t i = 0; i < art.baseVariants.Count(); ++i)
        filter.Add(art.baseVariants.KeyAt(i));
    for (const WorkingVariant& entry : m_Bases)
    {
        const uint32_t key = entry.key ^ entry.first ^ entry.era ^ entry.appeal;
        if (filter.MayHold(key))
        {
            art.AddBaseVariant(entry.key, entry.first, entry.era, entry.appeal, entry.asset);
            continue;
        }
        filter.Add(key);
        art.baseVariants.Append(key) = entry.asset;
    }
}
} // namespace

namespace LandmarkArtDefinitions
{
ArtRecordPtr<DistrictArt> ReadDistrict(const ArtDefElement& element, LandmarkArtData& data)
{
    const ValueSet& set = element.m_Fields;
    const FieldPass fields(set, kDistrictFields);
    ArtRecordPtr<DistrictArt> district = data.districtPool.New();
    district->nameHash = NameHash(element);
    district->errorAsset = data.errorAsset;
    district->errorBuilding = data.errorBuilding.get();
    district->grounding = data.grounding.get();
    if (const uint32_t generator = TagHashOf(set, fields[0]))
        district->generator = data.FindGenerator(generator);
    district->isAuthored = BoolOf(set, fields[1], false);
    district->alignedToCoast = BoolOf(set, fields[2], false);
    district->flattenTerrain = BoolOf(set, fields[3], false);
    ZhqVector3 tint{};
    if (const auto* rgb = OfType<AssetObjects::RGBValue>(set, fields[4], AssetObjects::ValueType::RGB))
        tint = ZhqVector3{rgb->m_r, rgb->m_g, rgb->m_b};
    district->tint[0] = tint.x / 255.0f;
    district->tint[1] = tint.y / 255.0f;
    district->tint[2] = tint.z / 255.0f;

    DistrictReader reader(element, data);
    reader.ReadBuildingVariants(*district);
    reader.ReadBuildingSets();
    reader.ReadBaseVariants(*district);
    return district;
}
} // namespace LandmarkArtDefinitions
