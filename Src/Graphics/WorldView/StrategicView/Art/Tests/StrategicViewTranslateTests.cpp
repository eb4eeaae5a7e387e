// From gameplay types to strategic-view art, and the type references.
#include "GameCore/GameCore_Hash.h"
#include "Graphics/WorldView/Map/WorldViewHost.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTranslateConsumer.h"
#include "Graphics/WorldView/StrategicView/Art/Tests/StrategicViewArtFixture.h"

#include <gtest/gtest.h>

using namespace StrategicView;
using namespace SvArt;

namespace
{
// Checks the tables that StrategicViewTranslateConsumer builds from art documents, and the helpers
// that turn gameplay type references into hashes or indexes. Documents are built as text, made
// into a set by Load and handed to Configure; the Find calls are then compared with hashes of the
// names written in the text. The first test covers which entries win, which are dropped and what a
// second Configure keeps. The second installs a fake host whose catalogue names types by kind and
// index, and counts how often that catalogue is fetched.
uint32_t TypeHash(const char* name)
{
    return GameCore::MakeHash(name);
}

std::string Entry(const std::string& name, const std::string& values)
{
    return Element(name, values);
}

std::string Type(const std::string& name, const std::string& entries)
{
    return Element(name, "", Collection("StrategicView", entries));
}

// A catalogue whose index i of every kind is the type "T<kind>_<i>", below 4000 types; counts
// how often it was asked for.
class CountingCatalog final : public WorldViewTypeCatalog
{
public:
    // Lies well above 2048 on purpose: index 2048 exists in this catalogue, so when 2048 comes
    // back unchanged the cause is the limit on indexes and not a catalogue that ran out.
    int32_t GetTypeCount(int32_t) const override { return 4000; }
    uint32_t GetTypeHash(int32_t kind, int32_t index) const override
    {
        return GameCore::MakeHash(("T" + std::to_string(kind) + "_" + std::to_string(index)).c_str());
    }
    // Has no names to give, so the lookups in these tests have to work from GetTypeHash alone.
    const char* GetTypeName(int32_t, int32_t) const override { return nullptr; }
};

class CatalogHost final : public WorldViewHost
{
public:
    // Makes a new catalogue per call and passes its ownership to the caller. The call is counted
    // before the choice, so a request answered with null counts too.
    std::unique_ptr<WorldViewTypeCatalog> AcquireGameplayTypes() const override
    {
        ++acquired;
        return withCatalog ? std::make_unique<CountingCatalog>() : nullptr;
    }
    bool withCatalog = true;
    // Mutable because AcquireGameplayTypes is const in the interface but has to count.
    mutable int acquired = 0;
};

// Installs a host for the length of a block. The destructor also runs when an ASSERT leaves the
// test early, so no later test sees a dangling host. It sets null and not the previous host, so
// scopes must not be nested, and the host has to be declared before its scope to outlive it.
struct HostScope
{
    explicit HostScope(WorldViewHost& host) { WorldView_SetHost(&host); }
    ~HostScope() { WorldView_SetHost(nullptr); }
};

std::unique_ptr<AssetObjects::ArtDefSet> Load(const std::vector<std::string>& documents)
{
    // Static, so the empty asset table outlives the sets made from it.
    static Assets s_None;
    return MakeSet(documents, s_None);
}
} // namespace

TEST(StrategicViewTranslate, TypeMapsFromTheWorldViewArt)
{
    // The entries mix good values with ones that must be ignored: a missing XrefName, a shape or
    // state in the wrong case, a state the kind has no slot for, a city without an era. Their art
    // names differ from the good ones, so a wrong pick shows up in the value compared.
    auto set = Load({
        Document("Terrains", Collection("Terrain", Type("TERRAIN_MEADOW", Entry("a", Ref("XrefName", "Meadow1")) +
                                                                              Entry("b", Ref("XrefName", "Meadow2")) +
                                                                              Entry("c", "")) +
                                                       Element("TERRAIN_BARE", ""))),
        Document("Features",
                 Collection("Feature",
                            Type("FEATURE_WOODS", Entry("a", Ref("XrefName", "Woods") + Str("Shape", "3V_North")) +
                                                      Entry("b", Ref("XrefName", "Lower") + Str("Shape", "3v_north")) +
                                                      Entry("c", Ref("XrefName", "Dot") + Str("Shape", "1Dot")) +
                                                      Entry("d", Ref("XrefName", "NoShape"))))),
        Document(
            "Improvements",
            Collection("Improvement", Type("IMPROVEMENT_FARM",
                                           Entry("a", Ref("XrefName", "Farm") + Ref("State", "Completed")) +
                                               Entry("b", Ref("XrefName", "Wip") + Ref("State", "UnderConstruction")) +
                                               Entry("c", Ref("XrefName", "Ruin") + Ref("State", "Pillaged"))))),
        Document("Districts",
                 Collection("District", Type("DISTRICT_HARBOUR",
                                             Entry("a", Ref("XrefName", "Wip") + Ref("State", "UnderConstruction")) +
                                                 Entry("b", Ref("XrefName", "Harbour") + Ref("State", "Completed")) +
                                                 Entry("c", Ref("XrefName", "X") + Ref("State", "completed"))))),
        Document("Routes", Collection("Route", Type("ROUTE_ROAD",
                                                    Entry("a", Ref("XrefName", "Road") + Ref("State", "Completed"))))),
        Document("Cities", Collection("City", Element("One", Ref("XrefName", "Early") + Ref("Era", "ERA_FIRST")) +
                                                  Element("Two", Ref("XrefName", "Later") + Ref("Era", "ERA_FIRST")) +
                                                  Element("NoEra", Ref("XrefName", "Lost")))),
        Document(
            "Buildings",
            Collection("Building",
                       Type("BUILDING_MILL", Entry("a", Ref("XrefName", "Mill") + Ref("State", "Pillaged")))) +
                Collection(
                    "BuildingChains",
                    Element("Whole", "",
                            Collection("Districts",
                                       Element("d", Ref("District", "DISTRICT_HARBOUR")) + Element("e", "")) +
                                Collection("Buildings (Level 1)", Element("b", Ref("Building", "BUILDING_MILL"))) +
                                Collection("Buildings (Level 2)", "") +
                                Collection("Buildings (Level 3)", Element("c", Ref("Building", "BUILDING_TOWER")))) +
                        Element("AsValues", RefCollection("Districts", {"DISTRICT_A"}) +
                                                RefCollection("Buildings (Level 1)", {}) +
                                                RefCollection("Buildings (Level 2)", {"BUILDING_B"}) +
                                                RefCollection("Buildings (Level 3)", {"BUILDING_C", "BUILDING_D"})) +
                        Element("NoLevel3", "",
                                Collection("Districts", "") + Collection("Buildings (Level 1)", "") +
                                    Collection("Buildings (Level 2)", "")))),
    });
    // Configure takes the set by reference, so a failed load has to end the test here.
    ASSERT_TRUE(set);
    StrategicViewTranslateConsumer consumer;
    consumer.Configure(*set);

    const uint32_t* terrain = consumer.FindTerrain(TypeHash("TERRAIN_MEADOW"));
    ASSERT_NE(terrain, nullptr);
    // Entries a and b both name art and the later one wins; c names none and must not wipe out
    // Meadow2.
    EXPECT_EQ(*terrain, NameHash("Meadow2"));
    // A type without a StrategicView collection gets no entry at all, so the lookup gives null and
    // not a pointer to zero.
    EXPECT_EQ(consumer.FindTerrain(TypeHash("TERRAIN_BARE")), nullptr);

    const auto* feature = consumer.FindFeature(TypeHash("FEATURE_WOODS"));
    ASSERT_NE(feature, nullptr);
    // Walks the whole shape array, so art from "3v_north" or from the entry without a shape would
    // be caught in whichever slot it landed. Slot 13 is expected from "3V_North" and slot 0 from
    // "1Dot"; the rest stay 0.
    for (uint32_t shape = 0; shape < kFeatureShapeCount; ++shape)
        EXPECT_EQ((*feature)[shape], shape == 13 ? NameHash("Woods") : shape == 0 ? NameHash("Dot") : 0u) << shape;

    const auto* farm = consumer.FindImprovement(TypeHash("IMPROVEMENT_FARM"));
    ASSERT_NE(farm, nullptr);
    // Slot 0 is Completed and slot 1 Pillaged. Two states leave no room for UnderConstruction, so
    // "Wip" is dropped here, while the district below keeps it in slot 2.
    EXPECT_EQ(*farm, (StrategicViewTranslateConsumer::TwoStateArt{NameHash("Farm"), NameHash("Ruin")}));
    const auto* harbour = consumer.FindDistrict(TypeHash("DISTRICT_HARBOUR"));
    ASSERT_NE(harbour, nullptr);
    // The middle slot is 0 because no entry is Pillaged. The entry with "completed" in lower case
    // comes last, so a match that ignored case would have replaced Harbour with X.
    EXPECT_EQ(*harbour, (StrategicViewTranslateConsumer::ThreeStateArt{NameHash("Harbour"), 0u, NameHash("Wip")}));
    ASSERT_NE(consumer.FindRoute(TypeHash("ROUTE_ROAD")), nullptr);
    EXPECT_EQ((*consumer.FindBuilding(TypeHash("BUILDING_MILL")))[1], NameHash("Mill"));

    // Keys and values against hashes computed apart in Python: FNV-1a 32 for art names,
    // zlib.crc32(name) ^ 0xFFFFFFFF for type names.
    ASSERT_NE(consumer.FindTerrain(0x5f109361u), nullptr);
    // Elsewhere both sides of a comparison go through the same hash helpers, so a change to the
    // hash itself would pass unseen. These fixed numbers pin it.
    EXPECT_EQ(*consumer.FindTerrain(0x5f109361u), 0x8e78c5d6u);
    ASSERT_NE(consumer.FindCity(0x265346b7u), nullptr);
    EXPECT_EQ(*consumer.FindCity(0x265346b7u), 0xf7f62b49u);

    const uint32_t* city = consumer.FindCity(TypeHash("ERA_FIRST"));
    ASSERT_NE(city, nullptr);
    // Cities are keyed by era and not by element name: One and Two share ERA_FIRST, and the later
    // element replaces the earlier.
    EXPECT_EQ(*city, NameHash("Later"));
    // Three elements give one entry, since two share a key and NoEra has none to be stored under.
    EXPECT_EQ(consumer.CityCount(), 1u);

    const auto* whole = consumer.FindBuildingChain(NameHash("Whole"));
    ASSERT_NE(whole, nullptr);
    // Traced: the district d, then BUILDING_MILL from level 1, nothing from the empty level 2, and
    // BUILDING_TOWER from level 3. Element e has no reference and adds nothing. Districts take
    // level 0, and the size is asserted before the indexing below.
    ASSERT_EQ(whole->size(), 3u);
    EXPECT_EQ((*whole)[0].level, 0u);
    EXPECT_EQ((*whole)[0].typeHash, TypeHash("DISTRICT_HARBOUR"));
    EXPECT_EQ((*whole)[2].level, 3u);
    EXPECT_EQ((*whole)[2].typeHash, TypeHash("BUILDING_TOWER"));
    const auto* values = consumer.FindBuildingChain(NameHash("AsValues"));
    ASSERT_NE(values, nullptr);
    // The same chain data written as lists of values: one district, none at level 1, one at level
    // 2 and two at level 3 make four. Index 1 is therefore already level 2.
    ASSERT_EQ(values->size(), 4u);
    EXPECT_EQ((*values)[1].level, 2u);
    EXPECT_EQ((*values)[3].typeHash, TypeHash("BUILDING_D"));
    // An empty level is accepted, as in Whole, but this element lacks the level 3 collection and
    // must yield no chain.
    EXPECT_EQ(consumer.FindBuildingChain(NameHash("NoLevel3")), nullptr);

    // A reload without "Cities" keeps the city map; one with an empty "Terrain" empties that.
    auto reloaded = Load({Document("Terrains", Collection("Terrain", ""))});
    // Uses the same consumer again, as the point is what survives. Replacement goes by collection:
    // one that is present replaces its table even when empty, and one that is absent leaves its
    // table alone.
    consumer.Configure(*reloaded);
    EXPECT_EQ(consumer.TerrainCount(), 0u);
    ASSERT_NE(consumer.FindCity(TypeHash("ERA_FIRST")), nullptr);
    EXPECT_NE(consumer.FindDistrict(TypeHash("DISTRICT_HARBOUR")), nullptr);
}

TEST(StrategicViewTranslate, SmallValuesAreIndexesLargeOnesHashes)
{
    // The names follow the catalogue's pattern, so the terrain kind has to be 2 for these entries
    // to be reached by index.
    auto set =
        Load({Document("Terrains", Collection("Terrain", Type("T2_2047", Entry("a", Ref("XrefName", "Indexed"))) +
                                                             Type("T2_7", Entry("a", Ref("XrefName", "Seven")))))});
    StrategicViewTranslateConsumer consumer;
    consumer.Configure(*set);

    CatalogHost host;
    // Installed after Configure, so the count below covers the lookups alone.
    HostScope scope(host);
    // 2047 is the largest value read as an index: the catalogue turns it into the hash of
    // "T2_2047", which is the key in the terrain table.
    const uint32_t* indexed = consumer.FindTerrain(2047);
    ASSERT_NE(indexed, nullptr);
    EXPECT_EQ(*indexed, NameHash("Indexed"));
    EXPECT_EQ(host.acquired, 1);
    // From 2048 up the value is taken as a hash already and comes back unchanged.
    EXPECT_EQ(StrategicViewTypeHash(kTypeTerrain, 2048), 2048u);
    EXPECT_EQ(StrategicViewTypeHash(kTypeTerrain, 0xFFFFFFFFu), 0xFFFFFFFFu);
    EXPECT_EQ(consumer.FindTerrain(0xFFFFFFFFu), nullptr);
    // Still 1: the large values in between were settled without fetching the catalogue.
    EXPECT_EQ(host.acquired, 1);
    EXPECT_EQ(StrategicViewTypeIndex(kTypeDistrict, 2047), 2047u);
    // The way back: a small value is returned as it is, while a hash is looked for in the
    // catalogue, where "T3_12" sits at index 12 of kind 3.
    EXPECT_EQ(StrategicViewTypeIndex(kTypeDistrict, TypeHash("T3_12")), 12u);

    // The host stays installed but now hands out null, which is a different case from having no
    // host.
    host.withCatalog = false;
    EXPECT_EQ(StrategicViewTypeHash(kTypeTerrain, 7), 0xFFFFFFFFu);
    // "T2_7" does have art in the table, so null here comes from the index that could not be
    // translated and not from a missing entry.
    EXPECT_EQ(consumer.FindTerrain(7), nullptr);
    EXPECT_EQ(StrategicViewTypeIndex(kTypeDistrict, TypeHash("T3_12")), 0xFFFFFFFFu);
}
