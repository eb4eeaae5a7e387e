// Configuring the landmark art of 200 districts and 50 city generators (generated art, merged
// and resolved once before timing) against a walk of the same art-definition elements that
// reads every field once and builds nothing, in the same run. Goal: the load at most 3x the walk.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"
#include "Graphics/WorldView/Landmarks/LandmarkNameRegistry.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkArtDump.h"
#include "Platform/TextHash.h"
#include "XMLSerialization/Document.h"
#include "XMLSerialization/Element.h"
#include "XMLSerialization/ReadContext.h"

#include <benchmark/benchmark.h>

#include <cstdio>
#include <map>
#include <string>
#include <vector>

namespace
{
constexpr int kDistricts = 200;
// Districts take their generator by index modulo this count, so with 200 districts each generator
// serves four.
constexpr int kGenerators = 50;
constexpr int kCultures = 4;
constexpr int kEras = 3;
constexpr int kHeroBuildings = 8;

// Wraps a typed body as a named value element. The text goes in unescaped, so names and bodies
// must already be valid XML.
std::string Value(const char* kind, const std::string& body, const std::string& name)
{
    return std::string("<Element class=\"AssetObjects::") + kind + "\">" + body + "<m_ParamName text=\"" + name +
           "\"/></Element>";
}
std::string Float(const std::string& name, float value)
{
    // Nine significant digits are enough for a float to read back as the same value.
    char text[32];
    std::snprintf(text, sizeof(text), "%.9g", double(value));
    return Value("FloatValue", std::string("<m_fValue>") + text + "</m_fValue>", name);
}
std::string Int(const std::string& name, int value)
{
    return Value("IntValue", "<m_nValue>" + std::to_string(value) + "</m_nValue>", name);
}
// Of the entry's fields only the entry name varies; it is also the one thing StandIns::Resolve
// looks at.
std::string Entry(const std::string& name, const std::string& entry)
{
    return Value("BLPEntryValue",
                 "<m_EntryName text=\"" + entry +
                     "\"/><m_XLPClass text=\"LandmarkLibrary\"/><m_BLPPackage "
                     "text=\"landmarks\"/><m_LibraryName text=\"CityBuildings\"/>",
                 name);
}
// Names its target by root collection and element; the pointer behind it is filled in later, by
// ResolveReferences.
std::string Ref(const std::string& name, const std::string& collection, const std::string& element)
{
    return Value("ArtDefReferenceValue",
                 "<m_ElementName text=\"" + element + "\"/><m_RootCollectionName text=\"" + collection + "\"/>", name);
}
std::string RefList(const std::string& name, const std::string& collection, const std::vector<std::string>& elements)
{
    // The members share the parameter name "m", so they can be told apart by position and target
    // but not by name.
    std::string members;
    for (const std::string& element : elements)
        members += Ref("m", collection, element);
    return "<Element class=\"AssetObjects::CollectionValue\"><m_ParamName text=\"" + name +
           "\"/><m_eValueType>ARTDEF_REF</m_eValueType><m_Values>" + members + "</m_Values></Element>";
}
std::string Element(const std::string& name, const std::string& values, const std::string& children = "")
{
    return "<Element><m_ChildCollections>" + children + "</m_ChildCollections><m_Name text=\"" + name +
           "\"/><m_Fields><m_Values>" + values + "</m_Values></m_Fields></Element>";
}
std::string Collection(const std::string& name, const std::string& elements)
{
    return "<Element><m_CollectionName text=\"" + name + "\"/>" + elements + "</Element>";
}
// The template name is the first key of FindCollection: the walk finds the districts under
// "Landmarks" and the generators under "CityGenerators".
std::string Document(const std::string& templateName, const std::string& collections)
{
    return "<?xml version=\"1.0\" encoding=\"UTF-8\"?>\n<AssetObjects::ArtDefSet><m_TemplateName text=\"" +
           templateName + "\"/><m_RootCollections>" + collections + "</m_RootCollections></AssetObjects::ArtDefSet>\n";
}

std::string Culture(int c)
{
    return "CULTURE_" + std::to_string(c);
}
std::string Era(int e)
{
    return "ERA_" + std::to_string(e);
}
std::string Hero(int h)
{
    return "BUILDING_" + std::to_string(h);
}
std::string Tags(int culture, int era)
{
    return Ref("Tag_Culture", "Culture", Culture(culture)) + Ref("Tag_Era", "ArtEra", Era(era)) +
           Ref("Tag_Appeal", "Appeal", "ANY");
}

// Generates the four art documents as text. They refer to one another by name, for example a
// district to its generator, so they resolve only once merged.
std::vector<std::string> Documents()
{
    std::string cultures, aurevants, heroes;
    for (int c = 0; c < kCultures; ++c)
    {
        // Each culture owns two consecutive entries: culture 1 gets VLQ_2 and VLQ_3.
        const std::string a = "VLQ_" + std::to_string(2 * c), b = "VLQ_" + std::to_string(2 * c + 1);
        cultures += Element(Culture(c), RefList("Aurevants", "Aurevant", {a, b}));
        aurevants += Element(a, "") + Element(b, "");
    }
    for (int h = 0; h < kHeroBuildings; ++h)
        heroes += Element(Hero(h), Value("StringValue", "<m_Value text=\"RIVERSIDE\"/>", "PlacementRules"));

    std::string generators;
    for (int g = 0; g < kGenerators; ++g)
    {
        std::string blocks, stages, bands;
        // Eight blocks, of kinds 1 to 8. The generator's number is part of the entry name, so
        // generators do not share blocks: block 2 of generator 12 is "CB3_12".
        for (int b = 0; b < 8; ++b)
            blocks += Element(
                "B" + std::to_string(b),
                Ref("Tag_Culture", "Culture", Culture(b % kCultures)) + Ref("Tag_Era", "ArtEra", Era(b % kEras)) +
                    Entry("Asset_CityBlock", "CB" + std::to_string(1 + b % 10) + "_" + std::to_string(g)));
        // Three stages, with populations 1, 5 and 9 and city areas 30, 60 and 90.
        for (int s = 0; s < 3; ++s)
            stages += Element("S" + std::to_string(s),
                              Int("Var_Population", 1 + 4 * s) + Float("Var_CityArea", 30.0f * float(s + 1)));
        for (int e = 0; e < kEras; ++e)
        {
            std::string targets;
            // A band covers its own era and those before it, later eras weighing more and lying
            // nearer the centre. Band 2 has eras 0, 1, 2 with weights 1, 2, 3 and orders 2, 1, 0.
            for (int t = 0; t <= e; ++t)
                targets +=
                    Element("T" + std::to_string(t), Ref("Era", "ArtEra", Era(t)) + Float("Weight", 1.0f + float(t)) +
                                                         Int("OrderFromCenter", e - t));
            bands +=
                Element("Band" + std::to_string(e), Ref("Era", "ArtEra", Era(e)), Collection("Distribution", targets));
        }
        generators += Element(
            "Generator_" + std::to_string(g), Value("StringValue", "<m_Value text=\"HEX_SPINED\"/>", "Var_Mode"),
            Collection("Block", blocks) + Collection("GrowthStage", stages) + Collection("EraDistribution", bands));
    }

    std::string districts;
    for (int d = 0; d < kDistricts; ++d)
    {
        std::string variants, sets, bases;
        // Six variants for heroes 0 to 5. Cultures and eras cycle at different lengths, so the
        // pairs differ: 0/0, 1/1, 2/2, 3/0, 0/1, 1/2.
        for (int v = 0; v < 6; ++v)
            variants += Element("V" + std::to_string(v),
                                Ref("Tag_HeroBuilding", "HeroBuildingTags", Hero(v % kHeroBuildings)) +
                                    Tags(v % kCultures, v % kEras) +
                                    Entry("Asset", "D" + std::to_string(d) + "_V" + std::to_string(v)));
        // Set0 holds buildings 0 and 2, Set1 buildings 1 and 3. The base variants below name these
        // sets, in the order Set0, Set1, Set0.
        for (int s = 0; s < 2; ++s)
            sets += Element("Set" + std::to_string(s), RefList("Set", "HeroBuildingTags", {Hero(s), Hero(s + 2)}));
        for (int b = 0; b < 3; ++b)
            bases += Element("Base" + std::to_string(b),
                             Ref("Set_HeroBuildings", "BuildingSets", "Set" + std::to_string(b % 2)) +
                                 Tags(b % kCultures, b % kEras) +
                                 Entry("Asset", "D" + std::to_string(d) + "_B" + std::to_string(b)));
        // The generator index wraps: district 53 uses Generator_3.
        districts += Element("District_" + std::to_string(d),
                             Ref("DistrictGenerator", "Generator", "Generator_" + std::to_string(d % kGenerators)),
                             Collection("BuildingVariants", variants) + Collection("BuildingSets", sets) +
                                 Collection("BaseVariants", bases));
    }
    const std::string globals =
        Collection("Globals", Element("Globals", Entry("Asset_HeroBuildingError", "HeroError") +
                                                     Entry("Asset_AttachmentBaseError", "BaseError") +
                                                     Entry("Asset_SubAttachmentBaseError", "SubError")));
    return {
        Document("Cultures", Collection("Culture", cultures)), Document("Aurevants", Collection("Aurevant", aurevants)),
        Document("Landmarks", globals + Collection("HeroBuildingTags", heroes) + Collection("Districts", districts)),
        Document("CityGenerators", Collection("Generator", generators))};
}

// Package entries stand in by name: "CB<kind>_..." a 10 x 10 city block of that kind.
struct StandIn
{
    CityBlockInfo block;
    bool isBlock = false;
};
ZhqVector2 kOutline[] = {{-5, -5}, {-5, 5}, {5, 5}, {5, -5}};

class StandIns final : public AssetObjects::BLPEntryResolver
{
public:
    const void* Resolve(const char*, const char*, const char* entry) override
    {
        const std::string name(entry ? entry : "");
        auto [slot, added] = m_Entries.try_emplace(name);
        if (added && name.rfind("CB", 0) == 0)
        {
            slot->second.isBlock = true;
            // Parsing stops at the underscore: "CB3_12" gives kind 3.
            slot->second.block.kind = std::atoi(name.c_str() + 2);
            slot->second.block.outline = kOutline;
            slot->second.block.outlineCount = 4;
            slot->second.block.hasBounds = true;
            slot->second.block.boundsMin[0] = slot->second.block.boundsMin[1] = -5.0f;
            slot->second.block.boundsMax[0] = slot->second.block.boundsMax[1] = 5.0f;
        }
        return &slot->second;
    }

private:
    std::map<std::string, StandIn> m_Entries;
};

// The entry must be a pointer that StandIns::Resolve returned, as the cast is unchecked. For an
// entry that is not a block it returns false and leaves info untouched.
bool ReadBlock(const void* entry, CityBlockInfo& info)
{
    const auto* standIn = static_cast<const StandIn*>(entry);
    if (!standIn->isBlock)
        return false;
    info = standIn->block;
    return true;
}
// Reports no landmark data for any entry, so the load is timed without landmark contents.
const LandmarkEntry* NoLandmark(const void*)
{
    return nullptr;
}

struct Art
{
    // Reads and merges the documents one by one, and resolves after the last: a reference may name
    // an element of a document merged later, as the districts do with the generators.
    Art()
    {
        for (const std::string& text : Documents())
        {
            // Parse takes a writable, null-terminated buffer, so it gets a copy. The copy and the
            // document stay alive until the merge is done.
            std::vector<char> buffer(text.begin(), text.end());
            buffer.push_back(0);
            XMLSerialization::Document document;
            XML::Element root;
            XMLSerialization::ReadContext context;
            AssetObjects::ArtDefSet incoming;
            if (!document.Parse(buffer.data()) || !document.GetRootElement(root) ||
                !AssetObjects::ReadArtDefSet(incoming, root, context))
            {
                std::fprintf(stderr, "generated art did not read\n");
                std::abort();
            }
            AssetObjects::AssignIds(incoming, &AssetObjects::HashName);
            AssetObjects::MergeInto(incoming, set);
            // The merged set gets its ids anew after each document, so they cover the elements
            // just added.
            AssetObjects::AssignIds(set, &AssetObjects::HashName);
        }
        AssetObjects::ResolveReferences(set);
        AssetObjects::ResolvePackageEntries(set, entries);
    }
    StandIns entries;
    AssetObjects::ArtDefSet set;
};

Art& TheArt()
{
    // Built once on first use, before a timed loop starts; the load and both walks share it.
    static Art art;
    return art;
}

// A digest of what a load built: the tables' dump, each group's corner codes and the names
// registered for the tables' keys; equal digests mean the same tables.
uint32_t Digest(const LandmarkArtData& data)
{
    std::string text = LandmarkArtDump::Tables(data);
    for (uint32_t g = 0; g < data.generators.Count(); ++g)
        for (uint32_t k = 0; k < data.generators.ValueAt(g)->blockGroups.Count(); ++k)
            for (const uint32_t code : data.generators.ValueAt(g)->blockGroups.ValueAt(k).shapeSet.CornerCodes())
                text += std::to_string(code) + ",";
    LandmarkNameRegistry& names = LandmarkNameRegistry::Get();
    text += std::to_string(names.Count());
    for (uint32_t d = 0; d < data.districts.Count(); ++d)
    {
        const char* name = names.Find(data.districts.KeyAt(d));
        // A key with no registered name still leaves a mark, so a lost name changes the digest.
        text += name ? name : "?";
    }
    return Platform::HashString(text.c_str());
}

void BM_ConfigureDistrictsAndGenerators(benchmark::State& state)
{
    Art& art = TheArt();
    LandmarkArtDefinitions::EntryReaders readers;
    readers.blocks = ReadBlock;
    readers.landmarks = NoLandmark;
    // Kept across iterations, so from the second one on Load runs over tables that are already
    // filled.
    LandmarkArtData data;
    for (auto _ : state)
    {
        const LandmarkArtDefinitions::LoadSummary summary =
            LandmarkArtDefinitions::Load(data, art.set, nullptr, readers);
        // An incomplete load would look fast, so it is reported as an error rather than as a time.
        if (summary.districts != kDistricts || summary.generators != kGenerators)
            state.SkipWithError("the generated art did not load in full");
        benchmark::DoNotOptimize(data.districts.Count());
    }
    // Taken after the loop and so not timed. Counters are doubles, which hold a 32-bit digest
    // exactly.
    state.counters["digest"] = Digest(data);
    data.Clear();
}
BENCHMARK(BM_ConfigureDistrictsAndGenerators)->Unit(benchmark::kMillisecond);

// Reads every value of an element and its children once: in stored order, or (by name) each
// looked up by its name as the readers look their fields up.
template <bool ByName> uint64_t Walk(const AssetObjects::ArtDefElement& element)
{
    uint64_t sum = element.m_Name.c_str()[0];
    element.m_Fields.m_Values.ForEach([&](const AssetObjects::Value* stored) {
        if (!stored)
            return;
        // By name, the value in hand is looked up again through its own name, which adds one
        // FindValue per field to the same reads.
        const AssetObjects::Value* value = ByName ? element.m_Fields.FindValue(stored->GetName()) : stored;
        if (!value)
            return;
        using AssetObjects::ValueType;
        sum += static_cast<uint64_t>(value->m_eType) + static_cast<uint8_t>(value->GetName()[0]);
        switch (value->m_eType)
        {
        case ValueType::FLOAT:
            // The cast needs a value that is not negative; the generated floats lie between 1 and
            // 90.
            sum += static_cast<uint64_t>(static_cast<const AssetObjects::FloatValue*>(value)->m_fValue);
            break;
        case ValueType::INT:
            sum += static_cast<uint64_t>(static_cast<const AssetObjects::IntValue*>(value)->m_nValue);
            break;
        case ValueType::STRING:
            sum += static_cast<uint8_t>(static_cast<const AssetObjects::StringValue*>(value)->m_Value.c_str()[0]);
            break;
        case ValueType::BLP_ENTRY:
            sum += reinterpret_cast<uintptr_t>(static_cast<const AssetObjects::BLPEntryValue*>(value)->m_pEntry) & 0xFF;
            break;
        case ValueType::ARTDEF_REF:
            sum +=
                reinterpret_cast<uintptr_t>(static_cast<const AssetObjects::ArtDefReferenceValue*>(value)->m_pElement) &
                0xFF;
            break;
        case ValueType::COLLECTION:
            // Members are taken in stored order in both variants, and those that are not
            // references add nothing.
            static_cast<const AssetObjects::CollectionValue*>(value)->m_Values.ForEach(
                [&](const AssetObjects::Value* member) {
                    if (member && member->m_eType == ValueType::ARTDEF_REF)
                        sum += reinterpret_cast<uintptr_t>(
                                   static_cast<const AssetObjects::ArtDefReferenceValue*>(member)->m_pElement) &
                               0xFF;
                });
            break;
        default:
            break;
        }
    });
    element.m_ChildCollections.ForEach([&](const AssetObjects::ArtDefCollection& child) {
        // Recurses with the same lookup mode. Generators go deepest: generator, era band, then the
        // band's targets.
        child.ForEachElement([&](const AssetObjects::ArtDefElement& grandchild) { sum += Walk<ByName>(grandchild); });
    });
    return sum;
}

template <bool ByName> void WalkTheSameElements(benchmark::State& state)
{
    Art& art = TheArt();
    // These are the two collections whose counts the load benchmark checks. Cultures, hero
    // buildings and globals lie outside the walk.
    const AssetObjects::ArtDefCollection* districts = art.set.FindCollection("Landmarks", "Districts");
    const AssetObjects::ArtDefCollection* generators = art.set.FindCollection("CityGenerators", "Generator");
    if (!districts || !generators)
    {
        state.SkipWithError("the generated art did not merge");
        return;
    }
    for (auto _ : state)
    {
        // Starts from zero on each pass, so every iteration does the same work and yields the same
        // sum.
        uint64_t sum = 0;
        districts->ForEachElement([&](const AssetObjects::ArtDefElement& element) { sum += Walk<ByName>(element); });
        generators->ForEachElement([&](const AssetObjects::ArtDefElement& element) { sum += Walk<ByName>(element); });
        benchmark::DoNotOptimize(sum);
    }
}
void BM_WalkTheSameElements(benchmark::State& state)
{
    WalkTheSameElements<false>(state);
}
// Set against the stored-order walk, this shows what finding the fields by name costs.
void BM_WalkTheSameElementsByName(benchmark::State& state)
{
    WalkTheSameElements<true>(state);
}
BENCHMARK(BM_WalkTheSameElements)->Unit(benchmark::kMillisecond);
BENCHMARK(BM_WalkTheSameElementsByName)->Unit(benchmark::kMillisecond);
} // namespace
