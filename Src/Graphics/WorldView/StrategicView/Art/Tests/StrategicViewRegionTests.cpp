// Texture regions, sprite entries, the properties and the terrain types.
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewProperties.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTerrainTypes.h"
#include "Graphics/WorldView/StrategicView/Art/StrategicViewTextureRegion.h"
#include "Graphics/WorldView/StrategicView/Art/Tests/StrategicViewArtFixture.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace StrategicView;
using namespace SvArt;

namespace
{
// Reads the "Visible" region of one element holding `values`, on a texture of the given size.
bool ReadRegion(const std::string& values, uint16_t width, uint16_t height, StrategicViewXLPEntry& out)
{
    // The assets and the set both end with this function, so a caller may compare out.asset with
    // null but must not follow it.
    Assets assets;
    assets.Sprite("tex", width, height);
    auto set = MakeSet({Document("StrategicView", Collection("TerrainSpriteEntries", Element("E", values)))}, assets);
    // A document that does not read gives the same false as a region that fails, so a test
    // expecting false must pass well-formed values.
    if (!set)
        return false;
    // Neither lookup is checked for null, because the document built just above holds exactly this
    // collection and element.
    const AssetObjects::ArtDefElement* element =
        set->FindCollection("StrategicView", "TerrainSpriteEntries")->FindElement("E");
    return StrategicViewReadXLPEntry(element->m_Fields, "Visible", "TerrainSpriteEntries", out);
}

// `got` must point to at least four floats. Taking `want` as an array by value lets callers write
// the expected numbers as a braced list.
void ExpectQuad(const float* got, std::array<float, 4> want, const char* what)
{
    for (int i = 0; i < 4; ++i)
        EXPECT_FLOAT_EQ(got[i], want[size_t(i)]) << what << " " << i;
}
} // namespace

// Corners are pixel positions and both are inclusive. The UVs run left, top, right, bottom as
// fractions of the texture, and the size is the region's pixel count times the scale.
TEST(StrategicViewRegion, CornersGiveTheRegionItsUvsAndScaledSize)
{
    struct Case
    {
        const char* name;
        std::string corners;
        uint16_t width, height;
        float scale;
        std::array<float, 4> uv;
        float size[2];
    };
    // In the swapped case 10,20 and 3,5 are put in order as 3 to 10 and 5 to 20. Counting both
    // ends gives 8 by 16 pixels, so the right edge is 11/64, the bottom 21/32, and the size at
    // scale 1.5 is 12 by 24.
    const Case cases[] = {
        {"both absent: whole texture", "", 64, 32, 2.0f, {0, 0, 1, 1}, {128, 64}},
        {"equal corners: whole texture",
         Coord("Visible_TopLeft", 7, 7) + Coord("Visible_BottomRight", 7, 7),
         64,
         32,
         1.0f,
         {0, 0, 1, 1},
         {64, 32}},
        {"swapped corners",
         Coord("Visible_TopLeft", 10, 20) + Coord("Visible_BottomRight", 3, 5),
         64,
         32,
         1.5f,
         {3.0f / 64, 5.0f / 32, 11.0f / 64, 21.0f / 32},
         {12, 24}},
        {"beyond the texture: last pixel, top-left one before it",
         Coord("Visible_TopLeft", 63, 31) + Coord("Visible_BottomRight", 500, 900),
         64,
         32,
         1.0f,
         {62.0f / 64, 30.0f / 32, 1, 1},
         {2, 2}},
        {"negative corners clamp to the first pixels",
         Coord("Visible_TopLeft", -5, -9) + Coord("Visible_BottomRight", -1, -2),
         64,
         32,
         1.0f,
         {0, 0, 2.0f / 64, 2.0f / 32},
         {2, 2}},
        {"one-pixel texture keeps its pixel",
         Coord("Visible_TopLeft", 0, 0) + Coord("Visible_BottomRight", 4, 4),
         1,
         1,
         1.0f,
         {0, 0, 1, 1},
         {1, 1}},
    };
    // Equality is judged on the corners as written. 63,31 and 500,900 meet on the last pixel once
    // clamped, yet they give a region of 2 by 2 pixels and not the whole texture. The negative
    // pair likewise ends as the first two pixels each way.
    for (const Case& c : cases)
    {
        StrategicViewXLPEntry entry;
        ASSERT_TRUE(
            ReadRegion(Blp("Visible_XLPEntry", "tex") + c.corners + Float("Scale", c.scale), c.width, c.height, entry))
            << c.name;
        ExpectQuad(entry.uv, c.uv, c.name);
        EXPECT_FLOAT_EQ(entry.size[0], c.size[0]) << c.name;
        EXPECT_FLOAT_EQ(entry.size[1], c.size[1]) << c.name;
        // This is the packed value the fixture gives a sprite by default, so it shows that the
        // texture was taken from the bound asset.
        EXPECT_EQ(entry.texture, 0x00010005u) << c.name;
        ASSERT_NE(entry.asset, nullptr);
    }
}

TEST(StrategicViewRegion, TintOutsideTheRangeIsZeroAndDefaultsToWhite)
{
    // One entry is reused for all three reads, so each read must write every tint channel,
    // including the default.
    StrategicViewXLPEntry entry;
    ASSERT_TRUE(ReadRegion(Blp("Visible_XLPEntry", "tex") + Rgb("TintColor", 300, 128, -1), 8, 8, entry));
    // Channels are judged one by one, and a value outside 0 to 255 becomes 0 instead of the
    // nearest limit: 300 gives 0, not 1. TintColor carries no alpha, which stays 1.
    ExpectQuad(entry.tint, {0.0f, 128.0f / 255.0f, 0.0f, 1.0f}, "tint");
    ASSERT_TRUE(ReadRegion(Blp("Visible_XLPEntry", "tex") + Rgb("TintColor", "nan", "255", "0"), 8, 8, entry));
    ExpectQuad(entry.tint, {0.0f, 1.0f, 0.0f, 1.0f}, "NaN tint");
    // With no TintColor the result must be white, even though the previous read left 0, 1, 0 in
    // the entry.
    ASSERT_TRUE(ReadRegion(Blp("Visible_XLPEntry", "tex"), 8, 8, entry));
    ExpectQuad(entry.tint, {1, 1, 1, 1}, "default tint");
}

TEST(StrategicViewRegion, MissingPrefixContextOrEntryFails)
{
    StrategicViewXLPEntry entry;
    // The values are there but under the other prefix; a "Revealed" entry does not stand in for
    // the "Visible" one.
    EXPECT_FALSE(ReadRegion(Blp("Revealed_XLPEntry", "tex"), 8, 8, entry));
    // The value exists and names an entry without an asset, so it stays unbound and the read
    // fails.
    EXPECT_FALSE(ReadRegion(Blp("Visible_XLPEntry", "no such texture"), 8, 8, entry));
    AssetObjects::ValueSet empty;
    // An empty or null prefix or context has to be answered with false, so the null pointers below
    // must not be read as text.
    EXPECT_FALSE(StrategicViewReadXLPEntry(empty, "", "C", entry));
    EXPECT_FALSE(StrategicViewReadXLPEntry(empty, "Visible", "", entry));
    EXPECT_FALSE(StrategicViewReadXLPEntry(empty, nullptr, nullptr, entry));
}

// A texture without pixels would divide by zero: it draws the missing texture whole.
TEST(StrategicViewRegion, TextureOfSizeZeroUsesTheMissingTextureWhole)
{
    // Width and height are tried at zero separately and together, since each is a divisor of its
    // own. The first pair spells out its type so that the list's element type can be deduced.
    for (const auto& [width, height] : {std::pair<uint16_t, uint16_t>{0, 32}, {64, 0}, {0, 0}})
    {
        StrategicViewXLPEntry entry;
        ASSERT_TRUE(ReadRegion(Blp("Visible_XLPEntry", "tex") + Coord("Visible_TopLeft", 3, 3) +
                                   Coord("Visible_BottomRight", 9, 9),
                               width, height, entry));
        // The read still succeeds, but with another texture than the sprite's own 0x00010005. The
        // corners 3,3 and 9,9 were meant for the sprite and are ignored, hence the full 0 to 1
        // UVs.
        EXPECT_EQ(entry.texture, 2u);
        ExpectQuad(entry.uv, {0, 0, 1, 1}, "uv");
        for (float v : entry.size)
            EXPECT_TRUE(std::isfinite(v) && v >= 0.0f);
    }
}

// Counts and scales from art that cannot be meant are their defaults, with one log line each.
TEST(StrategicViewRegion, NonFiniteScaleAndCornersStayFinite)
{
    // Created before the reads so that it catches the line each broken scale writes.
    ArtTest::LogCapture log;
    for (const char* scale : {"nan", "inf", "-inf"})
    {
        StrategicViewXLPEntry entry;
        ASSERT_TRUE(ReadRegion(Blp("Visible_XLPEntry", "tex") + Float("Scale", scale), 16, 8, entry)) << scale;
        // A scale that is not finite is replaced by 1, so the size is the plain 16 by 8 of the
        // texture.
        EXPECT_FLOAT_EQ(entry.size[0], 16.0f) << scale;
        EXPECT_FLOAT_EQ(entry.size[1], 8.0f) << scale;
    }
    EXPECT_EQ(CountLines(log.Lines(), "StrategicView: Scale"), 3u);
    StrategicViewXLPEntry entry;
    // No exact region is expected for such corners. The checks ask that the UVs lie on the
    // texture, that the region is not empty or reversed, and that it covers at least one pixel
    // each way.
    ASSERT_TRUE(ReadRegion(Blp("Visible_XLPEntry", "tex") + Coord("Visible_TopLeft", NAN, NAN) +
                               Coord("Visible_BottomRight", INFINITY, INFINITY),
                           16, 8, entry));
    for (float v : entry.uv)
        EXPECT_TRUE(v >= 0.0f && v <= 1.0f) << v;
    EXPECT_TRUE(entry.uv[0] < entry.uv[2] && entry.uv[1] < entry.uv[3]);
    for (float v : entry.size)
        EXPECT_TRUE(std::isfinite(v) && v >= 1.0f) << v;
}

TEST(StrategicViewRegion, SpriteEntriesNeedBothRegions)
{
    Assets assets;
    assets.Sprite("a", 8, 8);
    assets.Sprite("b", 16, 16);
    // Losing either region loses the whole entry: "VisibleOnly" has no revealed value, and
    // "RevealedUnbound" names one without an asset.
    const std::string elements = Element("Both", WholeRegions("a", "b")) +
                                 Element("VisibleOnly", Blp("Visible_XLPEntry", "a")) +
                                 Element("RevealedUnbound", WholeRegions("a", "missing"));
    auto set = MakeSet({Document("StrategicView", Collection("CityEntries", elements))}, assets);
    ASSERT_TRUE(set);
    std::vector<StrategicViewSpriteEntry> entries;
    // The result tells whether the collection exists, not whether every element could be read: two
    // of the three are skipped here and it is still true.
    EXPECT_TRUE(StrategicViewReadSpriteEntries(*set, "CityEntries", entries));
    ASSERT_EQ(entries.size(), 1u);
    EXPECT_EQ(entries[0].nameHash, Platform::HashString("Both"));
    EXPECT_FLOAT_EQ(entries[0].revealed.size[0], 16.0f);
    // A missing collection gives false and leaves the caller's list untouched, so the entry read
    // before is still there.
    EXPECT_FALSE(StrategicViewReadSpriteEntries(*set, "ParkEntries", entries));
    EXPECT_EQ(entries.size(), 1u);
}

// The consumer keeps one set of properties, and each element read writes over the values it names.
// What the last element leaves out keeps the value of an earlier one.
TEST(StrategicViewProperties, ColoursTilingAndCoastlines)
{
    Assets assets;
    const std::string coast = Collection("CoastlineBank", Element("Bank1", Rgb("VisibleColor", 255, 0, 0)) +
                                                              Element("Bank2", Rgb("VisibleColor", 0, 51, 0) +
                                                                                   Rgb("RevealedColor", 0, 0, 255))) +
                              Collection("CoastlineWater", Element("Water", Rgb("RevealedColor", 102, 102, 102)));
    const std::string first =
        Element("First", Rgb("HexGridColor", 255, 255, 255) + Float("TerrainTiling", 36.0f), coast);
    // Without "CoastlineBank": its colours are read, then reading stops for good.
    const std::string second = Element("Second", Rgb("HexGridColor", 0, 255, 0) + Float("TerrainTiling", 8.0f));
    const std::string third = Element("Third", Rgb("HexGridColor", 0, 0, 255), coast);
    auto set = MakeSet({Document("StrategicView", Collection("Properties", first + second + third))}, assets);
    ASSERT_TRUE(set);

    StrategicViewPropertiesConsumer consumer;
    consumer.Configure(*set);
    const StrategicViewProperties& p = consumer.Get();
    // Green from "Second" has replaced the white of "First", and the blue of "Third" was not
    // reached.
    ExpectQuad(p.hexGridColour, {0, 1, 0, 1}, "grid colour of the element without coastlines");
    // The tiling is stored as a matrix with the inverse on its diagonal, the second axis negated.
    // 8 gives 1/8 and -1/8, replacing the 1/36 from "First".
    EXPECT_FLOAT_EQ(p.terrainTiling[0][0], 1.0f / 8.0f);
    EXPECT_FLOAT_EQ(p.terrainTiling[1][1], -1.0f / 8.0f);
    EXPECT_FLOAT_EQ(p.terrainTiling[0][1], 0.0f);
    // "Bank1" sets red and "Bank2" then writes 51 / 255 = 0.2 green over it. These values come
    // from "First" and survive the reading of "Second".
    ExpectQuad(p.coastlineBankVisible, {0, 0.2f, 0, 1}, "bank visible, last wins");
    ExpectQuad(p.coastlineBankRevealed, {0, 0, 1, 1}, "bank revealed");
    // "Water" names no VisibleColor, so the colour is opaque black, the same as a property that is
    // not set at all.
    ExpectQuad(p.coastlineWaterVisible, {0, 0, 0, 1}, "water visible default");
    ExpectQuad(p.coastlineWaterRevealed, {0.4f, 0.4f, 0.4f, 1}, "water revealed");
    ExpectQuad(p.fogOfWarLineColour, {0, 0, 0, 1}, "unset colour");

    // Without the collection the colours reset and the tiling stays.
    AssetObjects::ArtDefSet empty;
    consumer.Configure(empty);
    ExpectQuad(consumer.Get().hexGridColour, {0, 0, 0, 1}, "reset");
    EXPECT_FLOAT_EQ(consumer.Get().terrainTiling[0][0], 1.0f / 8.0f);
}

TEST(StrategicViewProperties, BrokenNumbersAreTheirDefaults)
{
    ArtTest::LogCapture log;
    Assets assets;
    // Both coastline collections are present, though empty, so that a missing one does not cut the
    // reading short.
    const std::string element =
        Element("P",
                Rgb("HexGridColor", "nan", "1", "2") + Rgb("AttackRangeBorderColor", "inf", "0", "0") +
                    Float("TerrainTiling", "0"),
                Collection("CoastlineBank", "") + Collection("CoastlineWater", ""));
    auto set = MakeSet({Document("StrategicView", Collection("Properties", element))}, assets);
    ASSERT_TRUE(set);
    StrategicViewPropertiesConsumer consumer;
    consumer.Configure(*set);
    ExpectQuad(consumer.Get().hexGridColour, {0, 0, 0, 1}, "NaN colour");
    ExpectQuad(consumer.Get().attackRangeBorderColour, {0, 0, 0, 1}, "infinite colour");
    // A tiling of 0 has no inverse, so the default of 72 is used and gives 1/72.
    EXPECT_FLOAT_EQ(consumer.Get().terrainTiling[0][0], 1.0f / 72.0f);
    // One line for each of the two broken colours and one for the tiling; the three broken
    // channels of a colour do not count separately.
    EXPECT_EQ(CountLines(log.Lines(), "StrategicView: "), 3u);
}

TEST(StrategicViewTerrainTypes, CategoriesEntriesAndSkippedTypes)
{
    Assets assets;
    assets.Sprite("grass", 32, 32);
    const std::string good = Element("Good", WholeRegions("grass", "grass") + Ref("Sprite", "Tree"));
    const std::string bare = Element("Bare", WholeRegions("grass", "grass"));
    const std::string broken = Element("Broken", Blp("Visible_XLPEntry", "grass"));
    // A type needs an "Entries" collection but no entry that can be read: "AllFail" and "Peaks"
    // stay with empty lists, while "NoEntries" is left out.
    const std::string types = Element("Hilly", Str("Category", "Hills"), Collection("Entries", good + broken + bare)) +
                              Element("Lowercase", Str("Category", "hills"), Collection("Entries", good)) +
                              Element("NoEntries", Str("Category", "Ocean")) +
                              Element("AllFail", Str("Category", "Coast"), Collection("Entries", broken)) +
                              Element("Peaks", Str("Category", "Mountains"), Collection("Entries", ""));
    auto set = MakeSet({Document("StrategicView", Collection("TerrainTypes", types))}, assets);
    ASSERT_TRUE(set);
    StrategicViewTerrainTypeConsumer consumer;
    consumer.Configure(*set);

    const auto& list = consumer.Types();
    ASSERT_EQ(list.size(), 4u);
    EXPECT_EQ(list[0].nameHash, Platform::HashString("Hilly"));
    EXPECT_EQ(list[0].category, uint32_t(kTerrainHills));
    // "Broken" lacks its revealed region and is skipped, so "Bare" moves up to index 1.
    ASSERT_EQ(list[0].entries.size(), 2u);
    EXPECT_EQ(list[0].entries[0].spriteHash, Platform::HashString("Tree"));
    EXPECT_EQ(list[0].entries[1].nameHash, Platform::HashString("Bare"));
    // An entry without a "Sprite" reference has the hash 0.
    EXPECT_EQ(list[0].entries[1].spriteHash, 0u);
    // Category words must match exactly. "hills" is not "Hills", so the type falls back to flat
    // and is kept.
    EXPECT_EQ(list[1].category, uint32_t(kTerrainFlat));
    EXPECT_EQ(consumer.Find(Platform::HashString("NoEntries")), nullptr);
    const StrategicViewTerrainType* allFail = consumer.Find(Platform::HashString("AllFail"));
    ASSERT_NE(allFail, nullptr);
    EXPECT_EQ(allFail->category, uint32_t(kTerrainCoast));
    EXPECT_TRUE(allFail->entries.empty());
    // "Peaks" is the fifth element but the fourth type, because "NoEntries" has been left out
    // before it.
    EXPECT_EQ(list[3].category, uint32_t(kTerrainMountains));

    AssetObjects::ArtDefSet empty;
    consumer.Configure(empty);
    EXPECT_TRUE(consumer.Types().empty());
}
