/*
 * Checks how WorldViewTranslate turns gameplay types into art hashes, and how the ArrayMap behind
 * its tables stores pairs. Most translator tests configure one from the small catalogue and art
 * files, then look the same type up by name hash and by index. Others configure again with changed
 * input to see which tables are replaced and which survive. The last test takes the whole path
 * through ArtDefManager and a host, using process-wide state that it sets up and takes down in
 * order.
 */
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/WorldView/Map/Tests/TranslateFixture.h"
#include "Graphics/WorldView/Map/Tests/FakeWorldViewHost.h"
#include "Types/ArrayMap.h"

#include <gtest/gtest.h>

#include <functional>
#include <memory>

using namespace TranslateFixture;

namespace
{
// A translator configured with the full small catalogue and art. The inputs stay accessible so
// that a test can change the catalogue and configure again.
struct Configured
{
    FakeCatalog catalog = SmallCatalog();
    FixtureArt art = SmallArt();
    std::unique_ptr<WorldViewTranslate> translate = std::make_unique<WorldViewTranslate>();

    Configured()
    {
        // A fatal ASSERT cannot be used in a constructor, so a failed read is recorded here and
        // the test carries on.
        EXPECT_TRUE(art.Read());
        translate->Configure(art, ReadTypes(catalog));
    }
};

// One lookup that must give the same answer for two keys, the type's hash and its index. Results
// that are not hashes are folded into a uint32_t, so that all rows share one signature.
struct LookupCase
{
    const char* label;
    std::function<uint32_t(const WorldViewTranslate&, int32_t)> lookup;
    const char* type;
    int32_t index;
    uint32_t expected;
};
} // namespace

TEST(WorldViewTranslateTest, EveryLookupAnswersByHashAndByIndex)
{
    Configured fixture;
    const WorldViewTranslate& t = *fixture.translate;
    // Each index is the name's position in SmallCatalog. The clutter lookups that take several
    // keys get -1 for the others, so only the key under test can supply the answer.
    const LookupCase cases[] = {
        {"terrain clutter", &WorldViewTranslate::GetTerrainClutter, "TERRAIN_MEADOW", 0, Art("Clutter_Grass")},
        {"terrain snow", &WorldViewTranslate::GetTerrainSnow, "TERRAIN_DUNES", 2, Art("Snow_Dunes")},
        {"terrain without snow", &WorldViewTranslate::GetTerrainSnow, "TERRAIN_MEADOW", 0, 0},
        {"feature clutter", [](const WorldViewTranslate& w, int32_t k) { return w.GetFeatureClutter(-1, k, -1); },
         "FEATURE_WOODS", 0, Art("Clutter_Woods")},
        {"resource clutter", [](const WorldViewTranslate& w, int32_t k) { return w.GetResourceClutter(-1, -1, k); },
         "RESOURCE_COPPER", 0, Art("Clutter_Copper")},
        {"feature landmark", &WorldViewTranslate::GetFeatureLandmark, "FEATURE_WOODS", 0, Art("Landmark_Woods")},
        {"resource landmark", &WorldViewTranslate::GetResourceLandmark, "RESOURCE_COPPER", 0, Art("Landmark_Copper")},
        {"improvement great wall", &WorldViewTranslate::GetImprovementGreatWall, "IMPROVEMENT_WALL", 3,
         Art("GreatWall_Stone")},
        {"district landmark", &WorldViewTranslate::GetDistrictLandmark, "DISTRICT_HARBOUR", 1, Art("Landmark_Harbour")},
        {"district name", &WorldViewTranslate::GetDistrictNameHash, "DISTRICT_HARBOUR", 1, Art("DISTRICT_HARBOUR")},
        {"building name", &WorldViewTranslate::GetBuildingNameHash, "BUILDING_GATE", 1, Art("BUILDING_GATE")},
        {"resource name", &WorldViewTranslate::GetResourceNameHash, "RESOURCE_PEARLS", 2, Art("RESOURCE_PEARLS")},
        {"aurevant name", &WorldViewTranslate::GetAurevantNameHash, "AUREVANT_SOUTH", 1, Art("AUREVANT_SOUTH")},
        {"era landmark art", &WorldViewTranslate::GetEraLandmarkArtEra, "ERA_SECOND", 1, Art("Era_Art_Second")},
        {"route system type", &WorldViewTranslate::GetRouteSystemType, "ROUTE_ROAD", 1, Art("Route_Paved")},
        {"building flags",
         [](const WorldViewTranslate& w, int32_t k) {
             // Both start false, so a set bit can only come from the call.
             bool a = false, b = false;
             w.GetBuildingDistrictFlags(k, a, b);
             // The first flag becomes bit 0 and the second bit 1: both set gives 3, the first
             // alone gives 1. The next row expects that 1, which would show the two flags being
             // swapped.
             return uint32_t{a} | uint32_t{b} << 1;
         },
         "BUILDING_GATE", 1, 3},
        {"building flag, first only",
         [](const WorldViewTranslate& w, int32_t k) {
             bool a = false, b = false;
             w.GetBuildingDistrictFlags(k, a, b);
             return uint32_t{a} | uint32_t{b} << 1;
         },
         "BUILDING_HALL", 0, 1},
        {"district flag",
         [](const WorldViewTranslate& w, int32_t k) { return uint32_t{w.GetDistrictCanAffectBuildings(k)}; },
         "DISTRICT_HARBOUR", 1, 1},
        {"improvement landmarks (no art: none)",
         [](const WorldViewTranslate& w, int32_t k) { return uint32_t{w.GetImprovementLandmarks(k) != nullptr}; },
         "IMPROVEMENT_HUT", 0, 0},
    };
    for (const LookupCase& c : cases)
    {
        // The label is printed on failure, since all rows fail at this same place.
        EXPECT_EQ(c.lookup(t, Type(c.type)), c.expected) << c.label << " by hash";
        EXPECT_EQ(c.lookup(t, c.index), c.expected) << c.label << " by index";
    }
    // The direct-reference tables also answer the element's own art name hash.
    EXPECT_EQ(t.GetEraLandmarkArtEra(static_cast<int32_t>(Art("ERA_SECOND"))), Art("Era_Art_Second"));
}

// Art and catalogue need not match. This covers art for a type the catalogue lacks, and types
// whose art leaves out a reference or a flag.
TEST(WorldViewTranslateTest, MissingArtAndUnknownNamesLeaveKeysOut)
{
    Configured fixture;
    const WorldViewTranslate& t = *fixture.translate;
    // Named like no terrain: its hash key only.
    EXPECT_EQ(t.GetTerrainClutter(Type("TERRAIN_UNKNOWN")), Art("Clutter_Lost"));
    // Goes through all five terrains of the catalogue: the unknown one must not have taken over
    // any index.
    for (int32_t i = 0; i < 5; ++i)
        EXPECT_NE(t.GetTerrainClutter(i), Art("Clutter_Lost")) << i;
    // A feature landmark without "Xref" has no entry; a resource landmark without "XrefName" 0.
    EXPECT_EQ(t.featureLandmark.Find(Type("FEATURE_REEDS")), nullptr);
    // The table itself is searched, because a plain lookup result of 0 would not tell a stored 0
    // from a missing entry. The ASSERT guards the dereference that follows.
    ASSERT_NE(t.resourceLandmark.Find(Type("RESOURCE_SALT")), nullptr);
    EXPECT_EQ(*t.resourceLandmark.Find(Type("RESOURCE_SALT")), 0);
    // Flags absent: false.
    bool a = true, b = true;
    // Both variables start true, so the checks below prove that the call writes false and does not
    // merely leave them alone.
    t.GetBuildingDistrictFlags(Type("BUILDING_TOWER"), a, b);
    EXPECT_FALSE(a);
    EXPECT_FALSE(b);
    EXPECT_FALSE(t.GetDistrictCanAffectBuildings(0));
}

// Configuring again is not a full reset: the era table outlives art without an era set, but the
// name tables follow the new catalogue.
TEST(WorldViewTranslateTest, AnAbsentSetKeepsItsTablesWhileNamesAreRebuilt)
{
    Configured fixture;
    WorldViewTranslate& t = *fixture.translate;
    std::vector<std::string> withoutEras = SmallArtFiles();
    // Works on a copy of the shared list, so other tests still see all nine files.
    std::erase(withoutEras, "Eras.artdef");
    const FixtureArt art(withoutEras);
    ASSERT_TRUE(art.Read());
    // With one building left, BUILDING_TOWER moves from index 2 to 0 and BUILDING_GATE disappears;
    // stale entries would show up in either check.
    fixture.catalog.names[kKindBuildings] = {"BUILDING_TOWER"};
    t.Configure(art, ReadTypes(fixture.catalog));
    // This answer dates from the first Configure in the fixture's constructor, as the second one
    // was given no era art.
    EXPECT_EQ(t.GetEraLandmarkArtEra(1), Art("Era_Art_Second"));
    EXPECT_EQ(t.GetBuildingNameHash(0), Art("BUILDING_TOWER"));
    EXPECT_EQ(t.GetBuildingNameHash(Type("BUILDING_GATE")), 0u);

    // No art at all: the name tables still come from the catalogue.
    WorldViewTranslate bare;
    // The temporary art lives until the end of this statement, which covers the whole Configure
    // call.
    bare.Configure(FixtureArt{}, ReadTypes(fixture.catalog));
    EXPECT_EQ(bare.GetBuildingNameHash(Type("BUILDING_TOWER")), Art("BUILDING_TOWER"));
}

TEST(WorldViewTranslateTest, ALaterElementOfTheSameNameOverwrites)
{
    Configured fixture;
    std::vector<std::string> files = SmallArtFiles();
    // Appended last, so it is merged after Terrains.artdef and its element for the same terrain
    // takes effect under both the hash key and the index key.
    files.push_back("TerrainsLater.artdef");
    const FixtureArt art(files);
    ASSERT_TRUE(art.Read());
    fixture.translate->Configure(art, ReadTypes(fixture.catalog));
    EXPECT_EQ(fixture.translate->GetTerrainClutter(Type("TERRAIN_MEADOW")), Art("Clutter_Later"));
    EXPECT_EQ(fixture.translate->GetTerrainClutter(0), Art("Clutter_Later"));
}

TEST(WorldViewTranslateTest, SeventeenTerrainsMoveTheTableToTheHeap)
{
    FakeCatalog catalog;
    std::vector<std::string> names;
    for (int i = 0; i < 17; ++i)
        names.push_back("TERRAIN_" + std::to_string(i));
    // Pointers are taken only once all the names are in place, as growth of the vector could move
    // the strings.
    for (const std::string& name : names)
        catalog.names[kKindTerrains].push_back(name.c_str());
    const FixtureArt art({"SeventeenTerrains.artdef"});
    ASSERT_TRUE(art.Read());
    WorldViewTranslate translate;
    translate.Configure(art, ReadTypes(catalog));
    EXPECT_FALSE(translate.terrainClutter.IsInPlace());
    // Each terrain is stored under its hash and its index, so 17 terrains make 34 pairs.
    EXPECT_EQ(translate.terrainClutter.Count(), 34u);
    for (int i = 0; i < 17; ++i)
    {
        // The art name keeps the whole type name, such as Clutter_TERRAIN_0 for index 0.
        const uint32_t expected = Art(("Clutter_" + names[static_cast<size_t>(i)]).c_str());
        EXPECT_EQ(translate.GetTerrainClutter(i), expected);
        EXPECT_EQ(translate.GetTerrainClutter(Type(names[static_cast<size_t>(i)].c_str())), expected);
    }
}

// Set replaces the value of a key that exists and adds a pair otherwise.
TEST(ArrayMapTest, GrowsToTwiceOrTheNeedAndClearKeepsStorage)
{
    Types::ArrayMap<int32_t, int32_t, 16> map;
    for (int32_t i = 0; i < 16; ++i)
        map.Set(i, i * 10);
    EXPECT_TRUE(map.IsInPlace());
    // The seventeenth pair no longer fits in place. Twice the old capacity is 32, more than the 17
    // needed, so the capacity becomes 32.
    map.Set(16, 160);
    EXPECT_FALSE(map.IsInPlace());
    EXPECT_EQ(map.Capacity(), 32u);
    EXPECT_EQ(*map.Find(3), 30);
    EXPECT_EQ(*map.Find(16), 160);
    map.Set(3, 31); // overwrite, no append
    EXPECT_EQ(map.Count(), 17u);
    EXPECT_EQ(*map.Find(3), 31);
    // Only the count drops to 0; the heap block stays for reuse, and the old pairs in it must no
    // longer be found.
    map.Clear();
    EXPECT_EQ(map.Count(), 0u);
    EXPECT_EQ(map.Capacity(), 32u);
    EXPECT_EQ(map.Find(3), nullptr);
}

// Append, unlike Set, does not look for an existing key, so duplicates can arise and the earliest
// one has to win.
TEST(ArrayMapTest, TheFirstPairOfAKeyAnswersInPlaceAndOnTheHeap)
{
    Types::ArrayMap<int32_t, int32_t, 16> map;
    EXPECT_EQ(map.Find(0), nullptr); // empty: the zeroed in-place keys never match
    // Append returns a reference to the new pair's value, which is filled in by the assignment.
    map.Append(5) = 1;
    map.Append(5) = 2;
    map.Append(-1) = 3;
    EXPECT_EQ(*map.Find(5), 1);
    EXPECT_EQ(*map.Find(-1), 3);
    EXPECT_EQ(map.Find(0), nullptr);
    // Thirty more pairs make 33, beyond 16 and also beyond 32, so the order of the two pairs with
    // key 5 must survive the growth.
    for (int32_t i = 100; i < 130; ++i)
        map.Append(i) = i;
    EXPECT_FALSE(map.IsInPlace());
    EXPECT_EQ(*map.Find(5), 1);
    EXPECT_EQ(*map.Find(129), 129);
    EXPECT_EQ(map.Find(130), nullptr);
}

// Counts and names come from outside the translator, so negative and huge counts, null names and
// mass duplicates must all end in bounded tables.
TEST(WorldViewTranslateTest, HostileCataloguesAreBounded)
{
    FakeCatalog catalog = SmallCatalog();
    catalog.forcedCount[kKindTerrains] = -5;
    catalog.forcedCount[kKindResources] = 10'000'000;
    // The null sits between two valid names, to show that it answers 0 without shifting
    // BUILDING_TOWER from index 2.
    catalog.names[kKindBuildings] = {"BUILDING_HALL", nullptr, "BUILDING_TOWER"};
    const GameplayTypes types = ReadTypes(catalog);
    EXPECT_EQ(types.Count(kKindTerrains), 0);
    EXPECT_EQ(types.Count(kKindResources), GameplayTypes::kMaxTypesPerKind);
    EXPECT_EQ(types.Hash(kKindResources, 70000), 0u);
    EXPECT_EQ(types.NameHash(kKindBuildings, 1), 0u);
    WorldViewTranslate translate;
    translate.Configure(SmallArt(), types);
    EXPECT_EQ(translate.GetBuildingNameHash(1), 0u);
    EXPECT_EQ(translate.GetBuildingNameHash(2), Art("BUILDING_TOWER"));
    // A type adds at most two keys, its hash and its index, which bounds the table at twice the
    // capped count.
    EXPECT_LE(translate.resourceNames.Count(), 2u * GameplayTypes::kMaxTypesPerKind);
    // Every improvement of a huge catalogue sharing the hash of an element with landmarks.
    FakeCatalog same = SmallCatalog();
    // All entries share one hash, so the hash key is written again and again while each index
    // keeps a key of its own.
    same.names[kKindImprovements].assign(GameplayTypes::kMaxTypesPerKind, "IMPROVEMENT_FARM");
    const FixtureArt art({"ImprovementNowhere.artdef"});
    ASSERT_TRUE(art.Read());
    translate.Configure(art, ReadTypes(same));
    ASSERT_NE(translate.GetImprovementLandmarks(65535), nullptr);
    // The last index written is the one that stays under the shared hash: 65535, the highest index
    // below the cap.
    EXPECT_EQ(translate.GetImprovementLandmarks(Type("IMPROVEMENT_FARM"))->index, 65535);
    // An index from the middle reaches landmark records too. Their adjacent type is kept as a hash
    // although the catalogue has no such improvement.
    EXPECT_EQ(translate.GetImprovementLandmarks(7)->records.at(0).adjacent, Type("IMPROVEMENT_NOWHERE"));
    // No catalogue at all reads as empty.
    GameplayTypes none;
    none.Read(nullptr);
    EXPECT_EQ(none.Count(kKindEras), 0);
}

namespace
{
class CatalogueOnlyHost final : public FakeWorldViewHost
{
public:
    std::unique_ptr<WorldViewTypeCatalog> AcquireGameplayTypes() const override
    {
        // The caller owns this copy. Its name pointers refer to string literals, so they stay
        // valid however long it is kept.
        return std::make_unique<FakeCatalog>(SmallCatalog());
    }
};
} // namespace

// The provider and the host are locals that the manager and the world view reach through pointers,
// so both must stay registered no longer than this function runs.
TEST(WorldViewTranslateTest, TheManagerConfiguresTheRegisteredTranslatorFromItsArtFiles)
{
    ArtTest::MemoryProvider provider;
    std::vector<std::string> artDefs;
    for (const std::string& file : SmallArtFiles())
    {
        artDefs.push_back(file);
        provider.ArtDefFiles(file, {Platform::Utf8ToUtf16((ArtFolder() / file).string())});
    }
    provider.Consumer("WorldView_Translate", artDefs, {});
    CatalogueOnlyHost host;
    WorldView_SetHost(&host);
    WorldViewTranslate& translate = WorldViewTranslate::Get();
    // The translator is shared by the whole process; tables left by an earlier user could make the
    // checks below pass without a load.
    translate.Clear();
    ArtDefManager* manager = ArtDefManager::Setup(&provider);
    WorldViewTranslate::Register(*manager);
    WorldViewTranslate::Register(*manager); // a second Create: still one record
    // Issued before the game starts, this must not load the translator; the same call after
    // SetInGame does.
    manager->IssueAllLoads(0);
    EXPECT_FALSE(manager->IsConsumerLoaded(&translate)) << "game art: not before a game";
    manager->SetInGame(true);
    manager->IssueAllLoads(0);
    // Loading may still be under way after IssueAllLoads returns, so the tables are read only
    // after this wait.
    manager->WaitForLoads();
    EXPECT_TRUE(manager->IsConsumerLoaded(&translate));
    EXPECT_EQ(manager->GetConsumerCount(), 1u);
    // Tables from the merged art, indices from the host's catalogue.
    EXPECT_EQ(translate.GetTerrainClutter(0), Art("Clutter_Grass"));
    EXPECT_EQ(translate.GetRouteSystemType(1), Art("Route_Paved"));
    // Appeal is looked up by its value, which can be negative, not by a type index.
    EXPECT_EQ(translate.GetAppealTag(-5), Art("Appeal_Low"));
    EXPECT_EQ(translate.GetBuildingNameHash(2), Art("BUILDING_TOWER"));
    // The manager goes first, while its provider and the host still exist. Then the host pointer
    // is reset before the local host dies, and the shared tables are emptied for later tests.
    ArtDefManager::Shutdown();
    WorldView_SetHost(nullptr);
    translate.Clear();
}
