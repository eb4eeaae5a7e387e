// The sprite builder's cache upkeep, placement rules and lens animation (no renderer).
#include "Graphics/WorldView/StrategicView/Sprites/Tests/StrategicViewSpriteBuilderFixture.h"

#include <gtest/gtest.h>

#include <cmath>

using namespace SvSpriteTest;

namespace
{
// The builder is declared after the art, so it is destroyed first, while the definitions its
// records point at still exist.
struct BuilderTest : ::testing::Test
{
    void SetUp() override
    {
        // A fatal failure here also keeps the test body from running on art that did not load.
        ASSERT_TRUE(art.Load());
        builder.SetScale(2.0f, 256.0f);
        builder.Seed(kSpriteSeed);
    }
    SpriteRecord& AddDistrict(const char* name, int32_t x, int32_t y, uint64_t id)
    {
        return builder.List(kListDistrict).Append(Placed(art.District(name), x, y, kLayerDistrict, 1, id));
    }
    SpriteRecord& AddLens(const char* name, int32_t x, int32_t y, uint32_t layer = 4)
    {
        // The lens layer serves both as the low part of the key and as the type in the sort key.
        // Plot (4, 4) with layer 4 gives plot code 0x40004 and key 0x400040004.
        const uint64_t key = StrategicView_LensSpriteKey(StrategicView_SpritePlotCode(x, y), layer);
        return builder.List(kListLens).Append(Placed(art.Lens(name), x, y, kLayerLens, layer, key));
    }
    SpriteArt art;
    SpriteBuilder builder;
};
} // namespace

TEST_F(BuilderTest, ScaleUsesTheLayoutsHeightRatio)
{
    EXPECT_FLOAT_EQ(builder.HexHeight(), 2.0f * 1.15473437f);
    // 1.1547005 is 2 / sqrt(3), the ratio of a regular hexagon. It differs from the layout's ratio
    // in the fifth decimal, enough to fail here if the height were computed from geometry.
    EXPECT_NE(builder.HexHeight(), 2.0f * 1.1547005f);
    EXPECT_FLOAT_EQ(builder.SpriteScale(), builder.HexHeight() / 256.0f);
}

TEST_F(BuilderTest, DirtyRecordsEnterAndLeaveTheSortedCache)
{
    AddDistrict("A", 1, 2, 10);
    AddDistrict("B", 3, 19, 11); // top row: sorts first
    SpriteRecord& hidden = AddDistrict("A", 5, 5, 12);
    // Dirty but not active: the update must consume the flag without making an entry.
    hidden.shown = 0;
    builder.Update(art.consumer, 0.0f, 0);
    ASSERT_EQ(builder.Cache().Size(), 2u);
    // The cache runs by sort key, not by list order: the second record, on y 19, has row 0 and
    // precedes the first, on y 2, with row 17.
    EXPECT_EQ(builder.Cache()[0].key, builder.List(kListDistrict)[1].sortKey);
    EXPECT_EQ(builder.Cache()[1].key, builder.List(kListDistrict)[0].sortKey);
    for (size_t i = 0; i < builder.List(kListDistrict).Size(); ++i)
        EXPECT_FALSE(builder.List(kListDistrict)[i].flags & kSpriteDirty) << i;

    // The centred sprite: the visible region at the first position, scaled to sprite pixels.
    const SpriteInstanceEntry& b = builder.Cache()[0];
    ASSERT_EQ(b.count, 1u);
    EXPECT_EQ(b.texture0[0], kTextureB);
    EXPECT_EQ(b.texture1[0], kNoSpriteTexture);
    EXPECT_EQ(b.mode[0], kSpriteModeCentred);
    EXPECT_FLOAT_EQ(b.matrix[0].mRow0.x, 64.0f * builder.SpriteScale());
    EXPECT_FLOAT_EQ(b.matrix[0].mRow1.y, 32.0f * builder.SpriteScale());
    // Positions are fractions of the hex: with a hex height of about 2.3095, the y offset of -0.5
    // becomes about -1.1547.
    EXPECT_FLOAT_EQ(b.matrix[0].mRow3.x, 0.25f * builder.HexWidth());
    EXPECT_FLOAT_EQ(b.matrix[0].mRow3.y, -0.5f * builder.HexHeight());

    // Unseen and dirty: erased. A clean record keeps its entry whatever its state says.
    SpriteRecord& a = builder.List(kListDistrict)[0];
    a.state = 0;
    a.flags |= kSpriteDirty;
    // No dirty bit goes with this change, so the entry stays. Code that changes the state of a map
    // sprite has to set the bit as well for the cache to follow.
    builder.List(kListDistrict)[1].state = 0;
    builder.Update(art.consumer, 0.0f, 0);
    ASSERT_EQ(builder.Cache().Size(), 1u);
    EXPECT_EQ(builder.Cache()[0].texture0[0], kTextureB);

    // Removal by key takes the entry too.
    builder.RemoveByKey(kListDistrict, 11);
    // The entry goes at once, with no update in between. The key passed is the record's own key
    // (11), not the sort key the cache is ordered by.
    EXPECT_EQ(builder.Cache().Size(), 0u);
    // The unseen and the hidden record remain listed; losing a cache entry does not remove the
    // record.
    EXPECT_EQ(builder.List(kListDistrict).Size(), 2u);
}

TEST_F(BuilderTest, GreatWallLayersGoInTheirFixedOrder)
{
    SpriteRecord record = Placed(art.Improvement("Wall"), 2, 2, kLayerImprovement, 3, 1);
    // The low six bits select wall pieces, so 0x3F asks for six layers, which with the main sprite
    // makes seven instances.
    record.flags = kSpriteDirty | 0x3F;
    builder.List(kListImprovement).Append(record);
    builder.Update(art.consumer, 0.0f, 0);
    ASSERT_EQ(builder.Cache().Size(), 1u);
    const SpriteInstanceEntry& e = builder.Cache()[0];
    ASSERT_EQ(e.count, 7u);
    // Slices in draw order: north-west, north-east, east, main sprite, west, south-west,
    // south-east. Index 3 is the main sprite, whose offset is 0 because its slice is already in
    // its texture value.
    const uint16_t slices[7] = {5, 0, 1, 0, 4, 3, 2};
    for (uint32_t i = 0; i < 7; ++i)
    {
        EXPECT_EQ(e.sliceOffset[i], slices[i]) << i;
        EXPECT_EQ(e.texture0[i], i == 3 ? kTextureA : (kWallTexture & 0xFFFFu)) << i;
        const float width = i == 3 ? 64.0f : 100.0f;
        EXPECT_FLOAT_EQ(e.matrix[i].mRow0.x, width * builder.SpriteScale()) << i;
    }

    // Only the east and south-west bits: east behind the main sprite, south-west in front.
    builder.List(kListImprovement)[0].flags = kSpriteDirty | 0x01 | 0x20;
    builder.Update(art.consumer, 0.0f, 0);
    // `e` was taken before this update and is still read, so the test relies on the rebuild
    // refilling the same entry in place.
    ASSERT_EQ(e.count, 3u);
    EXPECT_EQ(e.sliceOffset[0], 1);
    EXPECT_EQ(e.texture0[1], kTextureA);
    EXPECT_EQ(e.sliceOffset[2], 3);
}

// A directed asset draws its layers from the array of the plot's state, from slice 0, at the
// asset's size.
TEST_F(BuilderTest, ADirectedWallAssetDrawsTheArrayOfThePlotsState)
{
    SpriteRecord record = Placed(art.Improvement("Tower"), 2, 2, kLayerImprovement, 3, 1);
    record.flags = kSpriteDirty | 0x01 | 0x08;
    builder.List(kListImprovement).Append(record);
    struct Case
    {
        int32_t state;
        uint16_t array;
    };
    for (const Case c : {Case{2, kTowerVisible}, Case{1, kTowerRevealed}})
    {
        SCOPED_TRACE(c.state);
        builder.List(kListImprovement)[0].state = c.state;
        // Or-ing keeps the piece bits. The bit is needed on both passes, since the update clears
        // it and a new state alone would leave the first array in place.
        builder.List(kListImprovement)[0].flags |= kSpriteDirty;
        builder.Update(art.consumer, 0.0f, 0);
        ASSERT_EQ(builder.Cache().Size(), 1u);
        const SpriteInstanceEntry& e = builder.Cache()[0];
        ASSERT_EQ(e.count, 3u) << "north-west and east behind the main sprite";
        // Slices 5 and 1 come from bits 0x08 and 0x01. Both lie behind, so the main sprite moves
        // to the last index.
        const uint16_t slices[3] = {5, 1, 0};
        for (uint32_t i = 0; i < 3; ++i)
        {
            EXPECT_EQ(e.sliceOffset[i], slices[i]) << i;
            EXPECT_EQ(e.texture0[i], i == 2 ? kTextureA : uint32_t{c.array}) << i;
            EXPECT_FLOAT_EQ(e.matrix[i].mRow0.x, (i == 2 ? 64.0f : 80.0f) * builder.SpriteScale()) << i;
        }
    }
}

TEST_F(BuilderTest, FadeLoopOvershootsOneStepAtEachTurn)
{
    SpriteRecord& marker = AddLens("Fade", 4, 4);
    // Without the focus bit the value would stay at 0, as the unfocused part below shows.
    marker.flags |= kSpriteFocused;
    // Steps of 0.25 over a duration of 1.0. The value passes the end to 1.25 before it turns and
    // then continues at 0.5, not 1.0; at the bottom it reaches -0.25 and continues at 0.0. The two
    // turns are not symmetrical, so a clamp or a plain triangle wave would fail.
    const float expected[] = {0.25f, 0.5f, 0.75f, 1.0f, 1.25f, 0.5f, 0.25f, 0.0f, -0.25f, 0.0f, 0.25f};
    for (size_t frame = 0; frame < std::size(expected); ++frame)
    {
        builder.Update(art.consumer, 0.25f, 0);
        ASSERT_EQ(builder.Cache().Size(), 1u);
        EXPECT_FLOAT_EQ(builder.Cache()[0].anim, expected[frame]) << "frame " << frame;
    }
    const SpriteInstanceEntry& e = builder.Cache()[0];
    EXPECT_EQ(e.mode[0], kSpriteModeFading);
    EXPECT_EQ(e.texture1[0], kTextureB); // the second entry's visible texture
    EXPECT_EQ(e.count, 1u);              // animation rebuilds nothing

    // Unfocused: value and time back to 0.
    builder.List(kListLens)[0].flags &= uint8_t(~kSpriteFocused);
    builder.Update(art.consumer, 0.25f, 0);
    EXPECT_EQ(e.anim, 0.0f);
    EXPECT_EQ(e.animTime, 0.0f);

    float t = 0.0f;
    EXPECT_EQ(StrategicView_AdvanceSpriteAnimation(kAnimFadeLoop, 0.0f, 0.25f, t), 0.0f); // no duration, no NaN
    struct Once
    {
        // Values after three steps of 0.5 with a duration of 1.0. The one-shot types run on past
        // their ends, to 1.5 and -0.5, without a clamp.
        uint32_t type;
        float values[3];
    } onces[] = {{kAnimInterpolateForwardOnce, {0.5f, 1.0f, 1.5f}},
                 {kAnimFadeOutOnce, {0.5f, 0.0f, -0.5f}},
                 {kAnimOther, {0.0f, 0.0f, 0.0f}}};
    for (const Once& once : onces)
    {
        // The elapsed time lives with the caller and carries over between calls, so each type has
        // to start again from 0.
        t = 0.0f;
        for (float v : once.values)
            EXPECT_FLOAT_EQ(StrategicView_AdvanceSpriteAnimation(once.type, 1.0f, 0.5f, t), v) << once.type;
    }
}

TEST_F(BuilderTest, LensFlipsWithoutTheDirtyBitKeepTheCachedEntry)
{
    SpriteRecord& marker = AddLens("Fade", 4, 4);
    builder.Update(art.consumer, 0.0f, 0);
    ASSERT_EQ(builder.Cache().Size(), 1u);
    builder.Cache()[0].mode[0] = 99; // a rebuild would overwrite it

    // Lens entries differ from map sprites here: a hidden marker keeps its entry and just has
    // `visible` cleared, so showing it again costs no rebuild.
    marker.shown = 0;
    builder.Update(art.consumer, 0.0f, 0);
    ASSERT_EQ(builder.Cache().Size(), 1u);
    EXPECT_EQ(builder.Cache()[0].visible, 0u);
    marker.shown = 1;
    // Revealed is enough: a record is active in any state but 0.
    marker.state = 1;
    builder.Update(art.consumer, 0.0f, 0);
    EXPECT_EQ(builder.Cache()[0].visible, 1u);
    EXPECT_EQ(builder.Cache()[0].mode[0], 99);

    // The minimap leaves the lens lists alone: no rebuild, no animation, no new entries.
    marker.flags |= kSpriteDirty | kSpriteFocused;
    // A second dirty marker, which the game view would add to the cache.
    AddLens("Fade", 6, 6);
    builder.Update(art.consumer, 0.25f, 1);
    EXPECT_EQ(builder.Cache().Size(), 1u);
    EXPECT_EQ(builder.Cache()[0].mode[0], 99);
    EXPECT_EQ(builder.Cache()[0].anim, 0.0f);
    // The bit survives the minimap's update, so the rebuild stays pending for the game view.
    EXPECT_TRUE(builder.List(kListLens)[0].flags & kSpriteDirty);
}

TEST_F(BuilderTest, PlacementsKeepToEightSpritesAndTheArtsArrays)
{
    // Ten entries asked for: the first eight kept.
    AddLens("Ten", 1, 1);
    // Edge markers: the lowest direction bit picks the point, rotated to that edge.
    SpriteRecord edge = Placed(art.Lens("Edge"), 2, 1, kLayerLens, 4, 2);
    edge.flags = kSpriteDirty | 0x0C; // directions 2 and 3: 2 wins
    builder.List(kListLensEdge).Append(edge);
    // Indexes outside the consumer's arrays: nothing placed, nothing read out of range.
    StrategicViewSpriteDef broken = *art.District("B");
    broken.entries = {1000};
    StrategicViewSpriteDef noSet = *art.District("B");
    noSet.positionSet = 1000;
    StrategicViewSpriteDef noRule = *art.District("B");
    noRule.placementRule = 1000;
    builder.List(kListDistrict).Append(Placed(&broken, 1, 3, kLayerDistrict, 1, 1));
    builder.List(kListDistrict).Append(Placed(&noSet, 1, 4, kLayerDistrict, 1, 2));
    builder.List(kListDistrict).Append(Placed(&noRule, 1, 5, kLayerDistrict, 1, 3));
    builder.List(kListDistrict).Append(Placed(nullptr, 1, 6, kLayerDistrict, 1, 4));
    builder.Update(art.consumer, 0.0f, 0);

    // Two lens records and four districts. A record whose art cannot be placed, or is null, still
    // gets an entry, with a count of 0.
    ASSERT_EQ(builder.Cache().Size(), 6u);
    for (size_t i = 0; i < builder.Cache().Size(); ++i)
    {
        const SpriteInstanceEntry& e = builder.Cache()[i];
        // Entries are matched by sort key because the cache order differs from the order of
        // appending.
        if (e.key == builder.List(kListLens)[0].sortKey)
        {
            EXPECT_EQ(e.count, kSpritesPerEntry);
            EXPECT_EQ(e.mode[7], kSpriteModeNotScaled);
            // Not scaled: the region's size over the texture's height times the hex height.
            EXPECT_FLOAT_EQ(e.matrix[0].mRow1.y, 32.0f * builder.HexHeight() / 32.0f);
        }
        else if (e.key == builder.List(kListLensEdge)[0].sortKey)
        {
            ASSERT_EQ(e.count, 1u);
            EXPECT_EQ(e.texture0[0], kTextureB);
            EXPECT_FLOAT_EQ(e.matrix[0].mRow3.x, 0.2f * builder.HexWidth());
            // 300 degrees for direction 2. The cosine is 0.5, so the expected value is 0.5 * 64 /
            // 32 = 1 hex height.
            const float angle = 5.0f * 3.14159265f / 3.0f;
            EXPECT_NEAR(e.matrix[0].mRow0.x, std::cos(angle) * 64.0f * builder.HexHeight() / 32.0f, 1e-4f);
        }
        else
            EXPECT_EQ(e.count, 0u) << "entry " << i;
    }
}

TEST_F(BuilderTest, PlacementDrawsFromTheSeededGenerator)
{
    AddDistrict("A", 1, 1, 1);
    AddDistrict("A", 2, 1, 2);
    builder.Update(art.consumer, 0.0f, 0);
    SpriteBuilder again;
    again.Seed(kSpriteSeed);
    // The copied flags are clean after the first update, so the dirty bit is set again to have the
    // entries built. Same seed and same order of records are both needed for equal draws.
    again.List(kListDistrict).Append(builder.List(kListDistrict)[0]).flags = kSpriteDirty;
    again.List(kListDistrict).Append(builder.List(kListDistrict)[1]).flags = kSpriteDirty;
    again.Update(art.consumer, 0.0f, 0);
    ASSERT_EQ(again.Cache().Size(), 2u);
    for (size_t i = 0; i < 2; ++i)
    {
        EXPECT_EQ(again.Cache()[i].random, builder.Cache()[i].random) << i;
        EXPECT_GE(builder.Cache()[i].random, 0.0f);
        EXPECT_LT(builder.Cache()[i].random, 1.0f);
    }
    EXPECT_NE(builder.Cache()[0].random, builder.Cache()[1].random);
}

TEST_F(BuilderTest, AnArtReloadRepointsRecordsAndDropsThoseWhoseArtIsGone)
{
    AddDistrict("A", 1, 1, 1);
    AddDistrict("B", 2, 1, 2);
    builder.Update(art.consumer, 0.0f, 0);
    ASSERT_EQ(builder.Cache().Size(), 2u);

    SpriteArt reloaded;
    ASSERT_TRUE(reloaded.Load(false));
    // Freed before the resolve on purpose: from here the records' `art` pointers dangle, and
    // ResolveArt has to work from `artName` without following them.
    art = SpriteArt(); // the old definitions are freed
    EXPECT_EQ(builder.ResolveArt(reloaded.consumer), 1u);
    ASSERT_EQ(builder.List(kListDistrict).Size(), 1u);
    EXPECT_EQ(builder.List(kListDistrict)[0].key, 2u);
    EXPECT_EQ(builder.List(kListDistrict)[0].art, reloaded.District("B"));
    // The surviving record's entry was built from the old art, so it is marked for a rebuild at
    // the next update.
    EXPECT_TRUE(builder.List(kListDistrict)[0].flags & kSpriteDirty);
    // The entry of the dropped record is already gone, without waiting for an update.
    ASSERT_EQ(builder.Cache().Size(), 1u);
    EXPECT_EQ(builder.Cache()[0].key, builder.List(kListDistrict)[0].sortKey);

    // Empties the records and the cache together, so no entry is left behind for a record that no
    // longer exists.
    builder.ClearAll();
    EXPECT_EQ(builder.Cache().Size(), 0u);
    EXPECT_TRUE(builder.List(kListDistrict).Empty());
}
