/*
 * Loads small artdef fixtures into a WorldViewTranslate and checks what its lookups return for
 * clutter, improvement landmarks and appeal tags. Each test reads a fixture, passes it to
 * Configure together with the gameplay types, and then queries the getters. Catalogue entries can
 * be looked up by index or by type hash, and several tests use both forms to show that they reach
 * the same record.
 */
#include "Graphics/WorldView/Map/Tests/TranslateFixture.h"

#include <gtest/gtest.h>

using namespace TranslateFixture;

namespace
{
// The three keys hold a catalogue index, a type hash, or -1 for none. An expected value of 0 means
// that no clutter is found.
struct VariantCase
{
    const char* label;
    int32_t terrain;
    int32_t feature;
    int32_t resource;
    uint32_t expected;
};
} // namespace

TEST(ClutterVariantTest, ScoresAndFallbacks)
{
    FakeCatalog catalog = SmallCatalog();
    // Woods: a terrain-only variant and a default clutter. Reeds: a variant needing a
    // resource the library does not know, one inheriting it and adding a terrain, and two
    // equal scores (the earlier wins). Ice: a child naming nothing adds no record.
    const FixtureArt art({"FeatureVariants.artdef"});
    ASSERT_TRUE(art.Read());

    WorldViewTranslate translate;
    translate.Configure(art, ReadTypes(catalog));
    // One record from the woods, four from the reeds and none from the ice.
    EXPECT_EQ(translate.featureClutterVariants.size(), 5u);
    const ClutterVariantRecord& inheritedRecord = translate.featureClutterVariants[2];
    EXPECT_EQ(inheritedRecord.other, Type("RESOURCE_UNHEARD_OF"));
    // The hash is kept although the catalogue lacks the resource, so the index is -1. Resource and
    // clutter come from the parent, while terrain index 1 is the child's own.
    EXPECT_EQ(inheritedRecord.otherIndex, -1);
    EXPECT_EQ(inheritedRecord.terrainIndex, 1);
    EXPECT_EQ(inheritedRecord.clutter, Art("Clutter_ReedsUnknown"));

    const int32_t woodsIndex = 0, reedsIndex = 1, meadowIndex = 0, steppeIndex = 1, copperIndex = 0;
    // A resource the catalogue lacks has index -1, the same value a caller passes for no resource.
    // That is why the reeds variant matches -1 but not copper, which is index 0. Parent and child
    // name the same clutter, so the "inherited fields" row cannot tell which of them won; the
    // record checks above cover the child.
    const VariantCase cases[] = {
        // Terrain-only variant: score 1 with a resource, 4 without (-1 equals "no requirement").
        {"terrain only, with resource", meadowIndex, woodsIndex, copperIndex, Art("Clutter_WoodsMeadow")},
        {"terrain only, no resource", meadowIndex, woodsIndex, -1, Art("Clutter_WoodsMeadow")},
        {"terrain only, by hashes", Type("TERRAIN_MEADOW"), Type("FEATURE_WOODS"), -1, Art("Clutter_WoodsMeadow")},
        {"no variant applies: default", steppeIndex, woodsIndex, -1, Art("Clutter_Woods")},
        {"unknown resource matches no resource", 3, reedsIndex, -1, Art("Clutter_ReedsUnknown")},
        {"unknown resource does not match copper", 3, reedsIndex, copperIndex, 0},
        {"inherited fields", steppeIndex, reedsIndex, -1, Art("Clutter_ReedsUnknown")},
        {"equal scores keep the earlier", meadowIndex, reedsIndex, copperIndex, Art("Clutter_ReedsFirst")},
        {"no feature", meadowIndex, -1, -1, 0},
    };
    for (const VariantCase& c : cases)
        EXPECT_EQ(translate.GetFeatureClutter(c.terrain, c.feature, c.resource), c.expected) << c.label;
}

TEST(ClutterVariantTest, ResourceVariantsSwapTheRoles)
{
    FakeCatalog catalog = SmallCatalog();
    const FixtureArt art({"ResourceVariants.artdef"});
    ASSERT_TRUE(art.Read());
    WorldViewTranslate translate;
    translate.Configure(art, ReadTypes(catalog));
    // Here the resource owns the variants and the feature is the requirement: with feature 0, the
    // woods, the variant applies, and with -1 the resource's default does. The call by hashes must
    // give the same as the call by indices.
    EXPECT_EQ(translate.GetResourceClutter(0, 0, 1), Art("Clutter_SaltInWoods"));
    EXPECT_EQ(translate.GetResourceClutter(0, -1, 1), Art("Clutter_Salt"));
    EXPECT_EQ(translate.GetResourceClutter(0, Type("FEATURE_WOODS"), Type("RESOURCE_SALT")),
              Art("Clutter_SaltInWoods"));
}

TEST(ImprovementLandmarkTest, AdjacencyBecomesACatalogueIndex)
{
    FakeCatalog catalog = SmallCatalog(); // HUT 0, FARM 1, MINE 2, WALL 3
    // The mine's records: next to an element without a type, next to the farm (which has no
    // landmark entry), next to itself, and one without "Xref" (no record).
    const FixtureArt art({"ImprovementAdjacency.artdef"});
    ASSERT_TRUE(art.Read());

    WorldViewTranslate translate;
    translate.Configure(art, ReadTypes(catalog));
    EXPECT_EQ(translate.GetImprovementLandmarks(0), nullptr);
    const ImprovementLandmarkEntry* byIndex = translate.GetImprovementLandmarks(2);
    const ImprovementLandmarkEntry* byHash = translate.GetImprovementLandmarks(Type("IMPROVEMENT_MINE"));
    ASSERT_NE(byIndex, nullptr);
    ASSERT_NE(byHash, nullptr);
    // Four elements give three records, as the one without "Xref" is left out. The assertion stops
    // the test before records are read by position.
    ASSERT_EQ(byIndex->records.size(), 3u);
    EXPECT_EQ(byIndex->index, 2);
    EXPECT_EQ(byHash->index, 2);
    // The field has three forms: -1 for no type, a type hash when the neighbour has no landmark
    // entry, and a catalogue index when it has one. Code that reads it must allow for each.
    EXPECT_EQ(byIndex->records[0].adjacent, -1);                       // an element without a type
    EXPECT_EQ(byIndex->records[1].adjacent, Type("IMPROVEMENT_FARM")); // no entry: stays a hash
    EXPECT_EQ(byIndex->records[2].adjacent, 2);
    EXPECT_EQ(byHash->records[2].adjacent, 2);
    EXPECT_EQ(byIndex->records[1].fence, Art("Fence_Wood"));
    EXPECT_FALSE(byIndex->records[1].suppressResource);
    EXPECT_TRUE(byIndex->records[0].suppressResource);
    EXPECT_EQ(byIndex->records[0].landmark, Art("Landmark_MineStray"));
    // This type is not in the catalogue, so its entry is reachable by hash and carries index -1.
    const ImprovementLandmarkEntry* strayEntry = translate.GetImprovementLandmarks(Type("IMPROVEMENT_STRAY"));
    ASSERT_NE(strayEntry, nullptr);
    EXPECT_EQ(strayEntry->index, -1);
}

TEST(ImprovementLandmarkTest, AdjacencyToIndexZeroMeansNone)
{
    FakeCatalog catalog = SmallCatalog();
    const FixtureArt art({"ImprovementNextToHut.artdef"});
    ASSERT_TRUE(art.Read());
    WorldViewTranslate translate;
    translate.Configure(art, ReadTypes(catalog));
    ASSERT_NE(translate.GetImprovementLandmarks(1), nullptr);
    // The farm is index 1 and the hut index 0, so 0 here differs from the -1 that an element
    // without a type gets in the test above. Using at() turns an empty list into a reported
    // exception.
    EXPECT_EQ(translate.GetImprovementLandmarks(1)->records.at(0).adjacent, 0);
}

TEST(AppealTagTest, FirstRangeHoldingTheValue)
{
    const FixtureArt art({"AppealOverlap.artdef"});
    ASSERT_TRUE(art.Read());
    WorldViewTranslate translate;
    translate.Configure(art, GameplayTypes{});
    // The values probe the edges: -10 is found and -11 is not, 5 is found and 6 is not, so the end
    // values belong to their ranges. A null tag stands for the result 0.
    const struct
    {
        int32_t appeal;
        const char* tag;
    } cases[] = {{-10, "Appeal_Low"}, {2, "Appeal_Low"}, {3, "Appeal_Overlap"}, {5, "Appeal_Overlap"},
                 {6, nullptr},        {-11, nullptr},    {0, "Appeal_Low"}};
    for (const auto& c : cases)
        EXPECT_EQ(translate.GetAppealTag(c.appeal), c.tag ? Art(c.tag) : 0u) << c.appeal;

    const FixtureArt unsetOnly({"AppealUnset.artdef"});
    // Configures the same object again. Appeal 0 gave Appeal_Low before and must now give
    // Appeal_Unset, so the earlier ranges may not survive. The neighbours 1 and -1 show that this
    // range holds 0 alone.
    translate.Configure(unsetOnly, GameplayTypes{});
    EXPECT_EQ(translate.GetAppealTag(0), Art("Appeal_Unset"));
    EXPECT_EQ(translate.GetAppealTag(1), 0u);
    EXPECT_EQ(translate.GetAppealTag(-1), 0u);
}
