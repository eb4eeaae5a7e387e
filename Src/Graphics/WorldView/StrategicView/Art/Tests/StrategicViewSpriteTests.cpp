// Position sets, placement rules and the sprite definitions of the nine kinds.
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewSpriteConsumer.h"
#include "Graphics/WorldView/StrategicView/Art/Tests/StrategicViewArtFixture.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

using namespace StrategicView;
using namespace SvArt;

namespace
{
// "Pair" is the usable set; its "P1" has no Coordinate and counts as the point 0, 0. "Empty" and
// "NoPositions" are the two ways of having no points, and both must be left out.
const std::string kPositionSets = Collection(
    "PositionSets",
    Element("Pair", "", Collection("Positions", Element("P0", Coord("Coordinate", 0.25f, -0.5f)) + Element("P1", ""))) +
        Element("Empty", "", Collection("Positions", "")) + Element("NoPositions", ""));
// Three names are rules. "centered" differs in case and "Sideways" is no rule at all, so neither
// may produce a row.
const std::string kRules =
    Collection("PlacementRules", Element("Centered", "") + Element("GreatWall", "") + Element("OneEntryPerTile", "") +
                                     Element("centered", "") + Element("Sideways", ""));

// The defaults name a set and a rule that resolve, so a test can spoil one of them and leave the
// other good.
std::string Head(const std::string& set = "Pair", const std::string& rule = "Centered")
{
    return Ref("PositionSet", set) + Ref("PlacementRule", rule);
}

// The elements are named R0, R1 and so on, and the name to resolve is in their reference. An
// unknown name therefore still makes an element, which matters to the tile count rule.
std::string EntryRefs(const std::vector<std::string>& names)
{
    std::string elements;
    for (size_t i = 0; i < names.size(); ++i)
        elements += Element("R" + std::to_string(i), Ref("ArtDefEntry", names[i]));
    return Collection("Entries", elements);
}

// A "StrategicView" document with the sets, rules, entries "E1" to "E3" of each given kind's
// entry collection and the given definition collections.
struct SpriteArt
{
    // Members are destroyed in reverse order, so the consumer goes first, then the set, and last
    // the assets they point to.
    Assets assets;
    std::unique_ptr<AssetObjects::ArtDefSet> set;
    StrategicViewSpriteConsumer consumer;

    // MakeSet binds the assets in here, so a test has to add its own assets before calling this.
    // The function returns void because ASSERT_TRUE leaves it with a bare return.
    void Load(const std::string& collections, const std::vector<std::string>& entryCollections)
    {
        assets.Sprite("tex", 16, 16);
        std::string entries;
        for (const std::string& name : entryCollections)
            entries +=
                Collection(name, Element("E1", WholeRegions("tex", "tex")) + Element("E2", WholeRegions("tex", "tex")) +
                                     Element("E3", WholeRegions("tex", "tex")));
        set = MakeSet({Document("StrategicView", kPositionSets + kRules + entries + collections)}, assets);
        ASSERT_TRUE(set);
        consumer.Configure(*set);
    }
};

} // namespace

TEST(StrategicViewSprites, PositionSetsAndRulesAreExactWords)
{
    SpriteArt art;
    art.Load("", {});
    const auto& sets = art.consumer.PositionSets();
    ASSERT_EQ(sets.size(), 1u);
    EXPECT_EQ(sets[0].nameHash, NameHash("Pair"));
    // Points are stored flat as x, y pairs, so two positions give four floats.
    EXPECT_EQ(sets[0].points, (std::vector<float>{0.25f, -0.5f, 0.0f, 0.0f}));
    const auto& rules = art.consumer.PlacementRules();
    // The accepted rules keep the document's order, which is why "GreatWall" is at index 1
    // whatever its value is.
    ASSERT_EQ(rules.size(), 3u);
    EXPECT_EQ(rules[0].rule, uint32_t(kPlaceCentered));
    EXPECT_EQ(rules[1].nameHash, NameHash("GreatWall"));
    EXPECT_EQ(rules[1].rule, 6u);
    EXPECT_EQ(rules[2].rule, 5u);

    struct Word
    {
        const char* word;
        uint32_t value;
    };
    // Words are compared exactly, and one that is not known, in another case or empty counts as 1,
    // as does a null pointer below.
    for (const Word& w : {Word{"FADE_LOOP", 64},
                          {"fade_loop", 1},
                          {"INTERPOLATE_FWD_ONCE", 2},
                          {"INTERPOLATE_BKWD_ONCE", 4},
                          {"INTERPOLATE_LOOP", 8},
                          {"FADE_IN_ONCE", 16},
                          {"FADE_OUT_ONCE", 32},
                          {"", 1}})
        EXPECT_EQ(StrategicViewParseAnimType(w.word), w.value) << w.word;
    EXPECT_EQ(StrategicViewParseAnimType(nullptr), 1u);
}

TEST(StrategicViewSprites, CommonDefinitionsFollowTheCountRules)
{
    struct Case
    {
        const char* name;
        std::string values;
        std::string children;
        int expectedEntries; // -1: left out
    };
    // The count rule looks at elements, not at resolved entries: there must be at least TileCount
    // of them, and at least one when it is 0. With TileCount 3, two good elements fail, while
    // three of which one resolves pass and leave one entry. 70000 is out of range and read as 0,
    // so a single element is enough.
    const Case cases[] = {
        {"three resolve", Head() + Int("TileCount", 3), EntryRefs({"E1", "E2", "E3"}), 3},
        {"TileCount 3, two elements", Head() + Int("TileCount", 3), EntryRefs({"E1", "E2"}), -1},
        {"TileCount 3, three elements, one resolves", Head() + Int("TileCount", 3), EntryRefs({"E1", "X", "Y"}), 1},
        {"TileCount -1", Head() + Int("TileCount", -1), EntryRefs({"E1"}), -1},
        {"TileCount 0 and no elements", Head(), EntryRefs({}), -1},
        {"TileCount 0, unresolved elements", Head(), EntryRefs({"X"}), 0},
        {"rule in another case", Head("Pair", "centered") + Int("TileCount", 1), EntryRefs({"E1"}), -1},
        {"rule not a rule", Head("Pair", "Sideways"), EntryRefs({"E1"}), -1},
        {"empty position set", Head("Empty"), EntryRefs({"E1"}), -1},
        {"set without positions", Head("NoPositions"), EntryRefs({"E1"}), -1},
        {"no position set", Ref("PlacementRule", "Centered"), EntryRefs({"E1"}), -1},
        {"no entries collection", Head(), "", -1},
        {"huge TileCount is absent", Head() + Int("TileCount", 70000), EntryRefs({"E2"}), 1},
    };
    for (const Case& c : cases)
    {
        // Every case gets its own consumer and set, so a definition left from the case before
        // cannot pass for a result.
        SpriteArt art;
        art.Load(Collection("Districts", Element("D", c.values + Bool("Render", true), c.children)),
                 {"DistrictEntries"});
        const auto& defs = art.consumer.Definitions(kSpriteDistrict);
        // -1 stands for a definition that is left out. That differs from 0, where the definition
        // is kept with an empty entry list.
        if (c.expectedEntries < 0)
        {
            EXPECT_TRUE(defs.empty()) << c.name;
            continue;
        }
        ASSERT_EQ(defs.size(), 1u) << c.name;
        EXPECT_EQ(defs[0].entries.size(), size_t(c.expectedEntries)) << c.name;
        EXPECT_TRUE(defs[0].render) << c.name;
        EXPECT_EQ(defs[0].nameHash, NameHash("D"));
    }
}

TEST(StrategicViewSprites, EntriesResolveOnlyIntoTheirOwnKind)
{
    SpriteArt art;
    // City entries exist, district entries do not: a district naming "E1" resolves nothing.
    art.Load(Collection("Districts", Element("D", Head(), EntryRefs({"E1"}))) +
                 Collection("Cities", Element("C", Head(), EntryRefs({"E2", "E1"}))),
             {"CityEntries"});
    // The district stays, since its one element satisfies the count rule, but its list is empty:
    // "E1" of the cities must not be found for it.
    ASSERT_EQ(art.consumer.Definitions(kSpriteDistrict).size(), 1u);
    EXPECT_TRUE(art.consumer.Definitions(kSpriteDistrict)[0].entries.empty());
    const auto& cities = art.consumer.Definitions(kSpriteCity);
    ASSERT_EQ(cities.size(), 1u);
    // Entries are indices into the list of the same kind, in the order of the references. "E2" is
    // second in "CityEntries" and named first, hence 1, 0.
    EXPECT_EQ(cities[0].entries, (std::vector<uint32_t>{1, 0}));
    EXPECT_EQ(art.consumer.Entries(kSpriteCity)[cities[0].entries[0]].nameHash, NameHash("E2"));
}

// The library an asset's value names tells a directed asset (a wall's pieces) from a sprite;
// the tile count rule counts both.
TEST(StrategicViewSprites, DirectedAssetsAreKeptApartFromSpriteAssets)
{
    SpriteArt art;
    // Both assets are made before Load, which is where the values get their pointers.
    const SpriteEntry* sprite = art.assets.Sprite("piece", 4, 4);
    const DirectedAssetEntry* tower = art.assets.Directed("tower", 7, 8, 32, 16);
    const std::string assets = Collection("Assets", Element("A", Blp("XLPEntry", "piece")) +
                                                        Element("B", BlpIn("XLPEntry", "tower", kDirectedAssetKind)) +
                                                        Element("C", BlpIn("XLPEntry", "missing", kDirectedAssetKind)));
    // TileCount 3 is met by the three asset elements although there is a single entry and
    // "missing" does not resolve.
    art.Load(Collection("Improvements",
                        Element("Wall", Head("Pair", "GreatWall") + Int("TileCount", 3), EntryRefs({"E1"}) + assets)),
             {"ImprovementEntries"});
    const auto& improvements = art.consumer.Improvements();
    ASSERT_EQ(improvements.size(), 1u) << "three asset elements for three tiles";
    EXPECT_EQ(improvements[0].assets, (std::vector<const SpriteEntry*>{sprite}));
    EXPECT_EQ(improvements[0].directedAssets, (std::vector<const DirectedAssetEntry*>{tower}))
        << "an entry that does not resolve is left out";
    // The first asset in the collection's order, of either kind, names the plot's cliff art.
    EXPECT_EQ(improvements[0].firstAssetName, NameHash("piece"));

    // The same wall with its assets the other way round. The name has to follow the order of the
    // elements and not, for instance, take sprites before directed assets.
    SpriteArt towerFirst;
    towerFirst.assets.Directed("tower", 7, 8, 32, 16);
    towerFirst.assets.Sprite("piece", 4, 4);
    towerFirst.Load(
        Collection("Improvements",
                   Element("Wall", Head("Pair", "GreatWall") + Int("TileCount", 2),
                           EntryRefs({"E1"}) +
                               Collection("Assets", Element("B", BlpIn("XLPEntry", "tower", kDirectedAssetKind)) +
                                                        Element("A", Blp("XLPEntry", "piece"))))),
        {"ImprovementEntries"});
    ASSERT_EQ(towerFirst.consumer.Improvements().size(), 1u);
    EXPECT_EQ(towerFirst.consumer.Improvements()[0].firstAssetName, NameHash("tower"));
}

TEST(StrategicViewSprites, ImprovementsFeaturesBuildingsAndLenses)
{
    SpriteArt art;
    art.assets.Sprite("asset", 4, 4);
    // "B" has no value, so this collection counts as two elements and yields one asset.
    const std::string assets = Collection("Assets", Element("A", Blp("XLPEntry", "asset")) + Element("B", ""));
    const std::string overrides = RefCollection("TerrainTypeOverride", {"Grass", "Sand"});
    art.Load(Collection("Improvements",
                        Element("AssetsOnly", Head(), EntryRefs({}) + assets) +
                            Element("Nothing", Head(), EntryRefs({}) + Collection("Assets", "")) +
                            Element("ThreeTilesTwoAssets", Head() + Int("TileCount", 3), EntryRefs({"E1"}) + assets) +
                            Element("NoAssets", Head(), EntryRefs({"E1"}))) +
                 Collection("Features", Element("F", Head() + overrides + Bool("RenderTerrainSprite", true),
                                                EntryRefs({"E1"}) + assets) +
                                            Element("NoOverride", Head(), EntryRefs({"E1"}) + assets)) +
                 Collection("Buildings",
                            Element("B", Head() + Ref("BuildingChain", "Chain") + Int("TileCount", 9), EntryRefs({})) +
                                Element("NoEntries", Head())) +
                 Collection("UILenses", Element("Fade",
                                                Head() + Str("AnimType", "FADE_LOOP") + Float("AnimDuration", 0.5f) +
                                                    Bool("RotateToAlign", true),
                                                EntryRefs({"E3"})) +
                                            Element("Lower", Head() + Str("AnimType", "fade_loop"), EntryRefs({})) +
                                            Element("NoType", Head(), EntryRefs({"E1"}))),
             {"FeatureEntries", "ImprovementEntries", "BuildingEntries", "UILensEntries"});

    const auto& improvements = art.consumer.Improvements();
    // "AssetsOnly" passes on its asset elements alone, and "Nothing" has neither kind.
    // "ThreeTilesTwoAssets" fails because one entry and two assets are not added up to three.
    // "NoAssets" fails because the collection itself is missing, although its entry would resolve.
    ASSERT_EQ(improvements.size(), 1u);
    EXPECT_EQ(improvements[0].nameHash, NameHash("AssetsOnly"));
    ASSERT_EQ(improvements[0].assets.size(), 1u);
    EXPECT_EQ(improvements[0].assets[0]->m_nWidth, 4);

    const auto& features = art.consumer.Features();
    // "NoOverride" has good entries and assets but lacks the "TerrainTypeOverride" collection,
    // which a feature needs.
    ASSERT_EQ(features.size(), 1u);
    EXPECT_EQ(features[0].terrainOverrides, (std::vector<uint32_t>{NameHash("Grass"), NameHash("Sand")}));
    EXPECT_TRUE(features[0].renderTerrainSprite);
    EXPECT_EQ(features[0].entries.size(), 1u);

    const auto& buildings = art.consumer.Buildings();
    // Buildings do not follow the count rule: "B" asks for 9 tiles, has no entry elements and is
    // kept. The "Entries" collection must still exist, so "NoEntries" is left out.
    ASSERT_EQ(buildings.size(), 1u);
    EXPECT_EQ(buildings[0].buildingChain, NameHash("Chain"));
    EXPECT_TRUE(buildings[0].entries.empty());
    EXPECT_EQ(buildings[0].tileCount, 9);

    const auto& lenses = art.consumer.UILenses();
    // A lens needs an AnimType value. "Lower" has one and stays even without entries, while
    // "NoType" is dropped although its entry resolves.
    ASSERT_EQ(lenses.size(), 2u);
    EXPECT_EQ(lenses[0].animType, 64u);
    EXPECT_FLOAT_EQ(lenses[0].animDuration, 0.5f);
    EXPECT_TRUE(lenses[0].rotateToAlign);
    EXPECT_EQ(lenses[0].tileCount, 0);
    // "fade_loop" is not the exact word, so it is read as 1 and not as 64.
    EXPECT_EQ(lenses[1].animType, 1u);
    // One improvement, one feature, one building and two lenses.
    EXPECT_EQ(art.consumer.DefinitionCount(), 5u);
}

// Definitions index the lists of the same Configure; ASan sees any use of the last load's.
TEST(StrategicViewSprites, HotReloadRebuildsEveryList)
{
    SpriteArt art;
    art.Load(Collection("Cities", Element("C", Head() + Int("TileCount", 1), EntryRefs({"E3"}))), {"CityEntries"});
    ASSERT_EQ(art.consumer.Definitions(kSpriteCity).size(), 1u);

    Assets assets;
    assets.Sprite("tex", 8, 8);
    // "Stale" refers to the set, rule and entry of the first load. None of them is in this
    // document, so it must be left out; finding it would mean that an old list was still in use.
    auto reloaded =
        MakeSet({Document("StrategicView",
                          Collection("PositionSets", Element("Other", "", Collection("Positions", Element("Q", "")))) +
                              Collection("PlacementRules", Element("GreatWall", "")) +
                              Collection("CityEntries", Element("New", WholeRegions("tex", "tex"))) +
                              Collection("Cities", Element("C2", Head("Other", "GreatWall"), EntryRefs({"New"})) +
                                                       Element("Stale", Head(), EntryRefs({"E3"}))))},
                assets);
    ASSERT_TRUE(reloaded);
    art.consumer.Configure(*reloaded);
    // The first set is freed before anything is checked, so the checks below run without it.
    art.set.reset();
    const auto& cities = art.consumer.Definitions(kSpriteCity);
    ASSERT_EQ(cities.size(), 1u);
    const StrategicViewSpriteDef& city = cities[0];
    EXPECT_EQ(city.nameHash, NameHash("C2"));
    // The definition holds indices, and at() throws for one beyond the new, shorter lists instead
    // of reading past their end.
    EXPECT_EQ(art.consumer.PositionSets().at(city.positionSet).nameHash, NameHash("Other"));
    EXPECT_EQ(art.consumer.PlacementRules().at(city.placementRule).rule, 6u);
    ASSERT_EQ(city.entries.size(), 1u);
    const StrategicViewSpriteEntry& entry = art.consumer.Entries(kSpriteCity).at(city.entries[0]);
    EXPECT_EQ(entry.nameHash, NameHash("New"));
    // The new texture is 8 pixels wide and the old one 16, which tells the two loads apart even
    // though both entries are named "tex".
    EXPECT_EQ(entry.visible.asset->m_nWidth, 8);

    AssetObjects::ArtDefSet empty;
    // A set without any collection must empty the definitions as well as the lists they index.
    art.consumer.Configure(empty);
    EXPECT_EQ(art.consumer.DefinitionCount(), 0u);
    EXPECT_TRUE(art.consumer.PositionSets().empty());
    EXPECT_TRUE(art.consumer.Entries(kSpriteCity).empty());
}
