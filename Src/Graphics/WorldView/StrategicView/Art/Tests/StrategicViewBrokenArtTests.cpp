// Broken art of every kind configures all eight consumers without a crash, and the numbers that
// cannot be meant are logged once per element.
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewArtConsumers.h"
#include "Graphics/WorldView/StrategicView/Art/Tests/StrategicViewArtFixture.h"

#include <gtest/gtest.h>

using namespace StrategicView;
using namespace SvArt;

namespace
{
// Every collection the consumers read, with the art definition that holds it.
const std::pair<const char*, const char*> kCollections[] = {
    {"StrategicView", "Properties"},
    {"StrategicView", "TerrainTypes"},
    {"StrategicView", "PositionSets"},
    {"StrategicView", "PlacementRules"},
    {"StrategicView", "TerrainSprites"},
    {"StrategicView", "Features"},
    {"StrategicView", "FeatureEntries"},
    {"StrategicView", "Improvements"},
    {"StrategicView", "Districts"},
    {"StrategicView", "Buildings"},
    {"StrategicView", "UILenses"},
    {"StrategicView", "UILensEntries"},
    {"StrategicView", "Routes"},
    {"StrategicView", "TerrainBlends"},
    {"StrategicView", "TerrainBlendCorners"},
    {"Overlay", "Overlays"},
    {"Terrains", "Terrain"},
    {"Features", "Feature"},
    {"Routes", "Route"},
    {"Improvements", "Improvement"},
    {"Districts", "District"},
    {"Buildings", "Building"},
    {"Buildings", "BuildingChains"},
    {"Cities", "City"},
};
} // namespace

// Each case puts the same broken values into every listed collection, so one case reaches all the
// consumers at once. Apart from the UV range at the end there is nothing to compare: the test
// passes when Configure returns for every case.
TEST(StrategicViewBrokenArt, EveryConsumerSurvivesBrokenElements)
{
    Assets assets;
    assets.Sprite("tex", 16, 16);
    // A size of 0 by 0 would make any division by the texture's size break down, so the UV check
    // below depends on this sprite.
    assets.Sprite("empty", 0, 0);
    // Blends are sorted by kind, and this one carries the largest value a uint32_t can hold.
    assets.Blend("tex2", 0xFFFFFFFFu);
    // These two references name elements that the loop below adds to every collection, so a
    // definition is not turned away merely for lacking the values.
    const std::string head = Ref("PositionSet", "P") + Ref("PlacementRule", "Centered");
    struct Case
    {
        const char* name;
        std::string values;
        std::string children;
    };
    const Case cases[] = {
        {"nothing at all", "", ""},
        {"wrong kinds",
         Str("TileCount", "3") + Int("PositionSet", 1) + Float("Entries", 2.0f) + Rgb("Category", 1, 2, 3) +
             Int("Visible_XLPEntry", 4) + Float("XrefName", 1.0f) + Str("State", "Completed") + Bool("Era", true) +
             Int("AnimType", 64),
         ""},
        {"huge and broken numbers",
         head + Int("TileCount", 2147483647) + Float("Scale", "nan") + Float("AnimDuration", "inf") +
             Rgb("TintColor", "1e30", "-1e30", "nan") + Int("FillColor_Alpha", -2147483647) +
             Float("TerrainTiling", "-inf") + Rgb("HexGridColor", "inf", "nan", "0") +
             Coord("Visible_TopLeft", 3.0e38f, -3.0e38f),
         ""},
        {"references to nothing",
         head + Ref("Sprite", "") + Ref("BuildingChain", "Nowhere") + Ref("XrefName", "") + Ref("Era", "") +
             Ref("State", "Nowhere"),
         Collection("Entries", Element("e", Ref("ArtDefEntry", "Nowhere")) + Element("", "")) +
             Collection("StrategicView", Element("s", Ref("XrefName", "X") + Str("Shape", ""))) +
             Collection("Assets", Element("a", Blp("XLPEntry", "unbound")))},
        {"entries of a texture without pixels", WholeRegions("empty", "empty") + Blp("XLPEntry", "tex2") + head,
         Collection("Entries", Element("e", WholeRegions("empty", "tex"))) + Collection("Bridges", "") +
             Collection("Cliffs", Element("c", Blp("XLPEntry", "tex2")))},
        {"partial children",
         head + RefCollection("TerrainTypeOverride", {""}) + RefCollection("Buildings (Level 1)", {"B"}),
         Collection("Districts", Element("d", "")) + Collection("Positions", Element("p", "")) +
             Collection("CoastlineBank", Element("b", Rgb("VisibleColor", "nan", "0", "0"))) +
             Collection("Filled", Element("f", Rgb("FillColor_RGB", "inf", "0", "0")))},
    };
    for (const Case& c : cases)
    {
        // Several collections belong to one art definition, so their XML is gathered under its
        // name first and each definition becomes a single document. "Buildings", for example,
        // receives "Building" and "BuildingChains" together.
        std::map<std::string, std::string> byArtDef;
        // Every collection gets three elements: a plain "Centered" for the placement rule
        // reference, "P" with the broken content, and the same content again under an empty name.
        for (const auto& [artDef, collection] : kCollections)
            byArtDef[artDef] += Collection(collection, Element("Centered", "") + Element("P", c.values, c.children) +
                                                           Element("", c.values, c.children));
        std::vector<std::string> documents;
        for (const auto& [artDef, collections] : byArtDef)
            documents.push_back(Document(artDef, collections));
        auto set = MakeSet(documents, assets);
        ASSERT_TRUE(set) << c.name;
        // Fresh consumers for each case keep one case's lists from hiding or causing a failure in
        // the next.
        StrategicViewArtConsumers consumers;
        for (const StrategicViewConsumerRow& row : ConsumerRows())
        {
            row.consumer(consumers).Configure(*set);
            // The second run on the same set starts from lists that are already filled, so it also
            // exercises the clearing and rebuilding done on a reload.
            row.consumer(consumers).Configure(*set);
        }
        // The case with both whole regions on "empty" is the one that supplies feature entries to
        // look at here. A NaN fails both comparisons, so a division by zero would show up as well
        // as a value out of range.
        for (const StrategicViewSpriteEntry& entry : consumers.sprites.Entries(kSpriteFeature))
            for (float v : entry.visible.uv)
                EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << c.name;
    }
}

TEST(StrategicViewBrokenArt, OutOfRangeCountsAreLoggedPerElement)
{
    // The capture has to exist before Configure runs, since the lines counted at the end are
    // written there.
    ArtTest::LogCapture log;
    Assets assets;
    assets.Sprite("tex", 4, 4);
    const std::string head = Ref("PositionSet", "P") + Ref("PlacementRule", "Centered");
    // All four effects share this single entry element, so whether an effect stays depends on its
    // TileCount alone.
    const std::string entries = Collection("Entries", Element("e", Ref("ArtDefEntry", "E")));
    auto set =
        MakeSet({Document("StrategicView",
                          Collection("PositionSets", Element("P", "", Collection("Positions", Element("p", "")))) +
                              Collection("PlacementRules", Element("Centered", "")) +
                              Collection("EffectEntries", Element("E", WholeRegions("tex", "tex"))) +
                              Collection("Effects", Element("Huge", head + Int("TileCount", 65536), entries) +
                                                        Element("Negative", head + Int("TileCount", -1), entries) +
                                                        Element("Largest", head + Int("TileCount", 65535), entries) +
                                                        Element("One", head + Int("TileCount", 1), entries)))},
                assets);
    ASSERT_TRUE(set);
    StrategicViewSpriteConsumer consumer;
    consumer.Configure(*set);
    // 65,536 reads as the default 0; -1 and 65,535 fail the count check.
    const auto& effects = consumer.Definitions(kSpriteEffect);
    // "One" asks for one tile and has one entry element, so it stays. "Huge" stays because a count
    // of 0 is satisfied by a single element. "Largest" would need 65,535 elements and has one.
    ASSERT_EQ(effects.size(), 2u);
    EXPECT_EQ(effects[0].nameHash, NameHash("Huge"));
    EXPECT_EQ(effects[0].tileCount, 0);
    EXPECT_EQ(effects[1].nameHash, NameHash("One"));
    EXPECT_EQ(CountLines(log.Lines(), "TileCount 65536 of Huge"), 1u);
    EXPECT_EQ(CountLines(log.Lines(), "TileCount -1 of Negative"), 1u);
    // Two lines in total mean that "Largest" is dropped without a message: its count is in range
    // and merely lacks the elements to match.
    EXPECT_EQ(CountLines(log.Lines(), "StrategicView: "), 2u);
}
