/*
 * Turns small art documents into foliage sets and checks what ClutterDefinitions reads from them:
 * the plants of both detail groups, the relations between sets, the limits and the lookup by
 * hashed name. A test builds a document as text, ReadForest loads it through the art fixture and
 * configures its definitions from the result, and the checks then read the FoliageSets. In a set,
 * group 1 is the high-detail group and group 0 the low-end one. The last test leaves art aside and
 * works on the process-wide library registry, so it needs the name "Landmark" to be free when it
 * starts.
 */
#include "Graphics/WorldView/Terrain/Tests/ArtFixtures.h"

#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/Libraries/ModelLibrary.h"
#include "Graphics/WorldView/Terrain/Clutter/ClutterDefinitions.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <cmath>
#include <memory>
#include <string>

namespace ClutterDefinitionsTests
{
using namespace ArtFixtures;

// One art load with the definitions read from it. The definitions are declared after the fixture
// and so are destroyed first, while the art they were configured from still exists.
struct ReadForest
{
    std::unique_ptr<Fixture> fixture = std::make_unique<Fixture>();
    ClutterDefinitions definitions;

    // False means the fixture refused the document and the definitions were not configured, so
    // callers assert the result before they look at a set.
    bool Load(const std::string& document)
    {
        AddForestEntries(fixture->Blocks());
        if (!fixture->Load({document}))
            return false;
        definitions.Configure(fixture->Set());
        return true;
    }
    // For sets the test knows to exist. The check reports a missing name but does not stop the
    // test before the pointer is used, so an absent set is tested with FindSet directly.
    const FoliageSet& Set(const char* name) const
    {
        const FoliageSet* set = definitions.FindSet(Platform::HashString(name));
        EXPECT_NE(set, nullptr) << name;
        return *set;
    }
};

// The plants of a group by the model entry names, in order.
std::string PlantNames(const FoliagePlantGroup& group)
{
    // Joining the names with single spaces lets one string comparison check which plants are in
    // the group, how many there are and their order.
    std::string names;
    for (uint32_t i = 0; i < group.plantCount; ++i)
        names += std::string(names.empty() ? "" : " ") + group.plants[i].model->m_pName;
    return names;
}

TEST(ClutterDefinitions, ReadsTheForestSetsWithTheirGroupsAndRelations)
{
    ReadForest art;
    ASSERT_TRUE(art.Load(ForestArt()));
    ASSERT_EQ(art.definitions.GetSetCount(), 4u);
    const FoliageSet& forest = art.Set("Forest");
    const FoliageSet& jungle = art.Set("Jungle");
    const FoliageSet& marsh = art.Set("Marsh");
    const FoliageSet& low = art.Set("ForestLow");
    EXPECT_STREQ(forest.name, "Forest");
    EXPECT_EQ(forest.flags, kFoliageClipRiver | kFoliageTerrainHeight);
    EXPECT_FLOAT_EQ(forest.density, 0.5f);
    // The set stores the reciprocal of "EdgeFalloff", so 4 stands for a falloff of 0.25.
    EXPECT_FLOAT_EQ(forest.inverseEdgeFalloff, 4.0f);
    EXPECT_FLOAT_EQ(forest.clipLow, -10.0f);
    EXPECT_FLOAT_EQ(forest.clipHigh, 100.0f);
    EXPECT_FLOAT_EQ(forest.fixedHeight, 1.5f);

    // The plant without an asset is skipped; the shrub has no low-end count; the stump, a
    // centre model, is in both groups with no count of its own.
    EXPECT_EQ(PlantNames(forest.groups[1]), "TreeOak TreePine Shrub Stump");
    EXPECT_EQ(PlantNames(forest.groups[0]), "TreeOak TreePine Stump");
    EXPECT_EQ(forest.groups[1].centerIndex, 3);
    EXPECT_EQ(forest.groups[0].centerIndex, 2);
    // The total is the sum of the counts of the oak, the pine and the shrub. The stump adds 0, so
    // a centre model has a slot in the group without a share in the total.
    EXPECT_EQ(forest.groups[1].totalCount, 3u + 5u + 2u);
    EXPECT_EQ(forest.groups[0].totalCount, 2u + 2u);
    const FoliagePlant& oak = forest.groups[1].plants[0];
    const FoliagePlant& pine = forest.groups[1].plants[1];
    const FoliagePlant& shrub = forest.groups[1].plants[2];
    const FoliagePlant& stump = forest.groups[1].plants[3];
    EXPECT_EQ(oak.count, 3u);
    EXPECT_EQ(oak.minCount, 1u);
    EXPECT_EQ(pine.minCount, 5u) << "MinCount is capped at Count";
    EXPECT_EQ(forest.groups[0].plants[1].minCount, 2u) << "and at the low-end count";
    EXPECT_FLOAT_EQ(oak.scale, 1.0f);
    EXPECT_FLOAT_EQ(oak.width, 2.0f);
    EXPECT_FLOAT_EQ(oak.scaleVariation, 0.2f);
    EXPECT_EQ(oak.radius, 0.0f) << "a model no model library holds has no bounds";
    EXPECT_EQ(oak.priorityLevel, 0);
    EXPECT_EQ(pine.priorityLevel, 1);
    EXPECT_EQ(shrub.priorityLevel, 2);
    EXPECT_TRUE(oak.AllowsOverlap());
    EXPECT_FALSE(pine.AllowsOverlap());
    EXPECT_TRUE(shrub.ShowsDecal());
    EXPECT_FALSE(oak.ShowsDecal());
    EXPECT_TRUE(stump.IsCenterModel());
    EXPECT_EQ(stump.count, 0u);
    EXPECT_EQ(oak.RotateMode(), FoliageRotateMode::AboutXYZ);
    EXPECT_EQ(pine.RotateMode(), FoliageRotateMode::AboutZ) << "names are matched with their case";
    EXPECT_EQ(shrub.RotateMode(), FoliageRotateMode::Off);

    // Relations: the disabled blend and the unknown set are dropped.
    ASSERT_EQ(forest.blendCount, 1u);
    EXPECT_EQ(forest.blends[0], &jungle);
    EXPECT_TRUE(forest.BlendsWith(&jungle));
    EXPECT_FALSE(forest.BlendsWith(&marsh));
    ASSERT_EQ(forest.blockCount, 1u);
    EXPECT_EQ(forest.blocks[0], &marsh);
    EXPECT_TRUE(forest.Blocks(&marsh));
    EXPECT_TRUE(jungle.BlendsWith(&forest));
    EXPECT_EQ(jungle.blockCount, 0u);
    EXPECT_EQ(forest.lowendSubstitute, &low);
    EXPECT_EQ(marsh.lowendSubstitute, nullptr) << "an unknown substitute is ignored";
    // Detail 0 picks the low-end substitute and detail 1 the set itself. A set without a
    // substitute, such as the marsh, stands for itself at detail 0 too.
    EXPECT_EQ(FoliageSetForDetail(&forest, 0), &low);
    EXPECT_EQ(FoliageSetForDetail(&forest, 1), &forest);
    EXPECT_EQ(FoliageSetForDetail(&marsh, 0), &marsh);

    // Defaults: no "Density" gives 0, no "EdgeFalloff" no thinning band.
    EXPECT_EQ(marsh.density, 0.0f);
    // The reciprocal of a falloff of 0 is positive infinity. The sign is checked as well because
    // negative falloffs keep their sign.
    EXPECT_TRUE(std::isinf(marsh.inverseEdgeFalloff) && marsh.inverseEdgeFalloff > 0);
    EXPECT_EQ(marsh.flags, 0);
    EXPECT_EQ(art.definitions.FindSet(Platform::HashString("Nowhere")), nullptr);
}

// One set "S" with one plant of the given values.
std::string OnePlant(const std::string& values, const std::string& setValues = "")
{
    // The values are appended to the plant's own "Asset" entry, so a case names just what it
    // varies; setValues go to the set element beside the plants.
    return Document(
        "Forest",
        Collection("FoliageSets",
                   Element("S", setValues, Collection("Plants", Element("P", Entry("Asset", "TreeOak") + values)))));
}

// The low-end count is Count times LowendReduction, rounded to the nearest whole number with
// halves going to the even one; a missing or NaN reduction leaves the count as it is. Counts are
// held between 0 and 65535. The level is 5 minus Priority, modulo 16: no priority gives 5,
// priority 1 gives 4 and priority 6 gives -1, which wraps to 15. A rotate mode that is unknown or
// in the wrong case becomes AboutZ.
TEST(ClutterDefinitions, PlantCountsPrioritiesAndRotateModes)
{
    const struct
    {
        std::string values;
        uint32_t high, low; // counts in groups 1 and 0 (0: not in the group)
        uint8_t level;
        FoliageRotateMode rotate;
    } cases[] = {
        {Int("Count", 3) + Float("LowendReduction", 0.5f), 3, 2, 5, FoliageRotateMode::AboutZ}, // 1.5 to 2
        {Int("Count", 5) + Float("LowendReduction", 0.5f), 5, 2, 5, FoliageRotateMode::AboutZ}, // 2.5 to 2
        {Int("Count", 1) + Float("LowendReduction", 0.5f), 1, 0, 5, FoliageRotateMode::AboutZ}, // 0.5 to 0
        {Int("Count", 4) + Float("LowendReduction", 0.6f), 4, 2, 5, FoliageRotateMode::AboutZ},
        {Int("Count", 0), 0, 0, 5, FoliageRotateMode::AboutZ},
        {Int("Count", -7), 0, 0, 5, FoliageRotateMode::AboutZ},
        {Int("Count", 2) + Float("LowendReduction", NAN), 2, 2, 5, FoliageRotateMode::AboutZ},
        {Int("Count", 2000000000), 65535, 65535, 5, FoliageRotateMode::AboutZ},
        {Int("Count", 1) + Int("Priority", 5) + Text("RotateMode", "FeatureAligned"), 1, 1, 0,
         FoliageRotateMode::FeatureAligned},
        {Int("Count", 1) + Int("Priority", 1) + Text("RotateMode", "ROTATEOFF"), 1, 1, 4, FoliageRotateMode::AboutZ},
        {Int("Count", 1) + Int("Priority", 6) + Text("RotateMode", "Sideways"), 1, 1, 15, FoliageRotateMode::AboutZ},
        {Int("Count", 1) + Int("Priority", 21), 1, 1, 0, FoliageRotateMode::AboutZ}, // 5 - 21 mod 16
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.values);
        ReadForest art;
        ASSERT_TRUE(art.Load(OnePlant(c.values)));
        const FoliageSet& set = art.Set("S");
        const FoliagePlantGroup& high = set.groups[1];
        const FoliagePlantGroup& low = set.groups[0];
        // A count of 0 keeps the plant out of the group altogether, so Count 1 reduced by half is
        // in group 1 but leaves group 0 empty.
        ASSERT_EQ(high.plantCount, c.high != 0 ? 1 : 0);
        ASSERT_EQ(low.plantCount, c.low != 0 ? 1 : 0);
        EXPECT_EQ(high.totalCount, c.high);
        EXPECT_EQ(low.totalCount, c.low);
        // An empty group has no first plant to look at, so it is passed over.
        for (const FoliagePlantGroup* group : {&high, &low})
            if (group->plantCount != 0)
            {
                EXPECT_EQ(group->plants[0].priorityLevel, c.level);
                EXPECT_EQ(group->plants[0].RotateMode(), c.rotate);
                EXPECT_EQ(group->centerIndex, kFoliageNoCenter);
            }
    }
}

TEST(ClutterDefinitions, HostileSetsStayBounded)
{
    // 40 plants: the first 32 are kept, with one line to the clutter log.
    std::string plants;
    // The counts run from 1 to 40, so the total shows which plants were kept: the first 32 add up
    // to 528, and the last of them has count 32.
    for (int i = 0; i < 40; ++i)
        plants += Element("P" + std::to_string(i), Entry("Asset", "TreeOak") + Int("Count", i + 1));
    const std::string longName(200, 'x');
    const std::string document =
        Document("Forest", Collection("FoliageSets", Element("Many", "", Collection("Plants", plants)) +
                                                         Element(longName, Float("EdgeFalloff", -2.0f))));
    // The capture starts before the load so that it also sees the lines written while the
    // definitions are configured.
    AnyLogCapture log;
    ReadForest art;
    ASSERT_TRUE(art.Load(document));
    const FoliageSet& many = art.Set("Many");
    EXPECT_EQ(many.groups[1].plantCount, kFoliageMaxPlants);
    EXPECT_EQ(many.groups[1].totalCount, 32u * 33u / 2u);
    EXPECT_EQ(many.groups[1].plants[31].count, 32u);
    int lines = 0;
    // rfind with position 0 tests whether the line begins with the log's name. Lines of other
    // logs, or lines that do not name the set, are not counted.
    for (const std::string& line : log.Lines())
        lines += line.rfind("Clutter.log: ", 0) == 0 && line.find("Many") != std::string::npos;
    EXPECT_EQ(lines, 1);

    // A name longer than 127 characters is cut; the id is that of the whole name.
    const FoliageSet& named = art.Set(longName.c_str());
    EXPECT_EQ(std::string(named.name), longName.substr(0, 127));
    EXPECT_FLOAT_EQ(named.inverseEdgeFalloff, -0.5f);
}

TEST(ClutterDefinitions, ConfigureRebuildsTheListAndNoArtLeavesItEmpty)
{
    ReadForest art;
    ASSERT_TRUE(art.Load(ForestArt()));
    ASSERT_NE(art.definitions.FindSet(Platform::HashString("Forest")), nullptr);

    // A reload of other art: the old sets are gone.
    ReadForest other;
    ASSERT_TRUE(other.Load(OnePlant(Int("Count", 2), Float("Density", 1.0f))));
    // Configures the same object a second time, so the checks below show that the new list
    // replaces the old one and is not added to it.
    art.definitions.Configure(other.fixture->Set());
    EXPECT_EQ(art.definitions.GetSetCount(), 1u);
    EXPECT_EQ(art.definitions.FindSet(Platform::HashString("Forest")), nullptr);
    EXPECT_EQ(art.Set("S").groups[1].totalCount, 2u);

    // Art without "FoliageSets" of "Forest": no sets, and nothing fails.
    Fixture empty;
    ASSERT_TRUE(empty.Load({Document("Forest", Collection("Other", Element("X", "")))}));
    art.definitions.Configure(empty.Set());
    EXPECT_EQ(art.definitions.GetSetCount(), 0u);
}
} // namespace ClutterDefinitionsTests

namespace ClutterDefinitionsTests
{
TEST(ClutterDefinitions, RegistersItsModelLibraryAsLandmark)
{
    AssetLibraryRegistry& registry = AssetLibraryRegistry::Get();
    // The registry is shared by the whole process. A library left registered under this name by
    // another test would make the checks below meaningless, so the test stops here.
    ASSERT_EQ(registry.FindLibrary("Landmark"), nullptr);
    {
        ClutterDefinitions definitions;
        ASSERT_NE(definitions.GetModelLibrary(), nullptr);
        definitions.RegisterModelLibrary();
        EXPECT_EQ(registry.FindLibrary("Landmark"), definitions.GetModelLibrary());
        // A second set of definitions does not take the name over.
        ClutterDefinitions second;
        second.RegisterModelLibrary();
        EXPECT_EQ(registry.FindLibrary("Landmark"), definitions.GetModelLibrary());
        // Unregistering definitions that do not hold the name must leave the holder's entry in
        // place.
        second.UnregisterModelLibrary();
        EXPECT_EQ(registry.FindLibrary("Landmark"), definitions.GetModelLibrary());
    }
    // No call unregisters the first definitions; leaving the block destroys them, and that has to
    // free the name.
    EXPECT_EQ(registry.FindLibrary("Landmark"), nullptr) << "gone with the definitions";
}
} // namespace ClutterDefinitionsTests
