/*
 * Tests how a district's child collections turn into hero building variants and base variants, and
 * which problems are reported on the way. Tags, Building and Documents write one district, D,
 * beside fixed hero buildings, cultures and Globals; Loaded loads them and notes the report count,
 * so that Reports returns the summaries of that load. A variant's key is the XOR of its culture or
 * aurevant, era and appeal, and base variants mix in the key of their building set as well.
 */
#include "Graphics/WorldView/Landmarks/LandmarkArtDiagnostics.h"
#include "Graphics/WorldView/Landmarks/LandmarkNameRegistry.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkArtBuilders.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkArtFixture.h"
#include "Graphics/WorldView/Terrain/Tests/ArtFixtures.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

namespace DistrictArtTests
{
namespace A = ArtFixtures;

uint32_t H(const std::string& text)
{
    return Platform::HashString(text.c_str());
}

using LandmarkArtBuilders::RefList;

std::string Tags(const char* culture, const std::string& asset, const char* era = "ERA_ANCIENT")
{
    // A null culture or an empty asset leaves that field out, which is how the tests get invalid
    // variants. Era and appeal are written every time, so the expected keys can share kEra.
    std::string values = A::Ref("Tag_Era", "ArtEra", era) + A::Ref("Tag_Appeal", "Appeal", "ANY");
    if (culture)
        values += A::Ref("Tag_Culture", "Culture", culture);
    if (!asset.empty())
        values += A::Entry("Asset", asset);
    return values;
}

std::string Building(const std::string& name, const char* hero, const char* culture, const std::string& asset)
{
    return A::Element(name, (hero ? A::Ref("Tag_HeroBuilding", "HeroBuildingTags", hero) : "") + Tags(culture, asset));
}

// Hero buildings X (riverside, affects the layout) and Y, beside the shared cultures.
std::vector<std::string> Documents(const std::string& districtChildren)
{
    // X has all three tags. Y has only a placement rule, and one the load doesn't know, so Y shows
    // what missing and unmatched tags turn into.
    const std::string heroes =
        A::Collection("HeroBuildingTags",
                      A::Element("X", A::Text("PlacementRules", "RIVERSIDE") + A::Bool("AffectsDistrictLayout", true) +
                                          A::Text("TerrainFollowMode", "PIVOT HEIGHT")) +
                          A::Element("Y", A::Text("PlacementRules", "SIDEWAYS")));
    // A Globals element that lacks one of these error entries ends the load, so all three are
    // given.
    const std::string globals =
        A::Collection("Globals", A::Element("G", A::Entry("Asset_HeroBuildingError", "HeroError") +
                                                     A::Entry("Asset_AttachmentBaseError", "BaseError") +
                                                     A::Entry("Asset_SubAttachmentBaseError", "SubError")));
    std::vector<std::string> documents = LandmarkArtBuilders::CultureDocuments();
    documents.push_back(
        A::Document("Landmarks", globals + heroes + A::Collection("Districts", A::Element("D", "", districtChildren))));
    return documents;
}

struct Loaded
{
    explicit Loaded(const std::string& children) : art(Documents(children))
    {
        EXPECT_TRUE(art.Read());
        // Taken after the read and before the load, so Reports leaves out whatever the read or
        // earlier tests reported.
        reports = LandmarkArtDiagnostics::ReportCount();
        LandmarkArtDefinitions::Load(data, art.Set(), nullptr, LandmarkArtFixture::StandInReaders());
    }
    ~Loaded() { data.Clear(); }
    // Dereferences the lookup unchecked, so it may be called only when D has been loaded. The test
    // of a district without children looks D up itself and asserts it first.
    const DistrictArt& District() const { return *data.FindDistrict(H("D")); }
    std::vector<std::string> Reports() const { return LandmarkArtDiagnostics::SummariesSince(reports); }
    // The asset names filed for hero building X under the key; 0 for none.
    std::vector<uint32_t> Assets(uint32_t building, uint32_t key) const
    {
        // An unknown building and a key that isn't filed both come back as an empty vector.
        std::vector<uint32_t> out;
        const auto* found = District().buildings.Find(building);
        if (!found)
            return out;
        if (const LandmarkAssetList* list = (*found)->set.variants.Find(key))
            for (const LandmarkAsset* asset : *list)
                out.push_back(asset->nameHash);
        return out;
    }
    LandmarkArtFixture::Art art;
    LandmarkArtData data;
    uint32_t reports = 0;
};

// The era and appeal that Tags writes by default. XOR in the culture to get a full key, such as
// H("PLAIN") ^ kEra; a landmark's key has DEFAULT in that place.
const uint32_t kEra = H("ERA_ANCIENT") ^ H("ANY");
TEST(LandmarkDistrictArt, BuildingVariantsExpandCulturesAndSettleCollisions)
{
    struct Key
    {
        const char* first;
        std::vector<const char*> assets;
    };
    struct Case
    {
        const char* name;
        std::string variants;
        std::vector<Key> keys; // under hero building X, era and appeal
        uint32_t keyCount;     // keys of X
        std::vector<std::string> reports;
    };
    // NORTH expands to VLQ_A and VLQ_B, so in the first case building 1 files Culture under both;
    // the direct variant then takes over VLQ_A and the count stays 2. In the third case both keys
    // of the second variant are taken, yet it is reported once. The last case lacks, in turn, the
    // hero tag, the culture, the asset entry and an asset that can be found. That last one files
    // nothing, whereas a landmark era would file the error asset.
    const Case cases[] = {
        {"a direct aurevant beats the culture's expansion of it, in either order",
         Building("1", "X", "NORTH", "Culture") + Building("2", "X", "VLQ_A", "Direct"),
         {{"VLQ_A", {"Direct"}}, {"VLQ_B", {"Culture"}}},
         2,
         {}},
        {"a direct variant first keeps its place",
         Building("1", "X", "VLQ_A", "Direct") + Building("2", "X", "NORTH", "Culture"),
         {{"VLQ_A", {"Direct"}}, {"VLQ_B", {"Culture"}}},
         2,
         {}},
        {"the same culture twice: reported once, the first stays",
         Building("1", "X", "NORTH", "First") + Building("2", "X", "NORTH", "Second"),
         {{"VLQ_A", {"First"}}, {"VLQ_B", {"First"}}},
         2,
         {"D-DuplicateBuildingVariant"}},
        {"two direct variants of one key: the second reported",
         Building("1", "X", "PLAIN", "First") + Building("2", "X", "PLAIN", "Second"),
         {{"PLAIN", {"First"}}},
         1,
         {"D-DuplicateBuildingVariant"}},
        {"an aurevant listed twice gives one entry",
         Building("1", "X", "TWICE", "Twice"),
         {{"VLQ_A", {"Twice"}}},
         1,
         {}},
        {"an empty aurevant list keys by the culture",
         Building("1", "X", "EMPTY", "Empty"),
         {{"EMPTY", {"Empty"}}},
         1,
         {}},
        {"unknown aurevants: one report each, no entry",
         Building("1", "X", "GHOST", "Ghost"),
         {},
         0,
         {"Unknown Vlq In Culture", "Unknown Vlq In Culture"}},
        {"a missing tag or asset is an invalid variant",
         Building("1", nullptr, "PLAIN", "A") + Building("2", "X", nullptr, "A") + Building("3", "X", "PLAIN", "") +
             Building("4", "X", "PLAIN", "MISSING_A"),
         {},
         0,
         {"InvalidBuildingVariant-D", "InvalidBuildingVariant-D", "InvalidBuildingVariant-D",
          "InvalidBuildingVariant-D"}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        Loaded f(A::Collection("BuildingVariants", c.variants));
        // The whole list is compared, so an asset that lost its key must be gone from it, not just
        // moved down.
        for (const Key& key : c.keys)
        {
            std::vector<uint32_t> expected;
            for (const char* asset : key.assets)
                expected.push_back(H(asset));
            EXPECT_EQ(f.Assets(H("X"), H(key.first) ^ kEra), expected) << key.first;
        }
        // X may have no record when none of its variants was filed, and that counts as zero keys.
        // The count also catches entries under keys the case doesn't list, and the exact
        // comparison of reports catches extra ones.
        const auto* x = f.District().buildings.Find(H("X"));
        EXPECT_EQ(x ? (*x)->set.variants.Count() : 0u, c.keyCount);
        EXPECT_EQ(f.Reports(), c.reports);
    }
}

TEST(LandmarkDistrictArt, BuildingsTakeTheirHeroBuildingTags)
{
    Loaded f(A::Collection("BuildingVariants", Building("1", "X", "PLAIN", "Xa") + Building("2", "Y", "PLAIN", "Ya")));
    const DistrictArt& d = f.District();
    // Fatal, because the lookups below dereference twice without a check: Find returns a pointer
    // to the table's own pointer.
    ASSERT_EQ(d.buildings.Count(), 2u);
    const DistrictBuildingArt& x = **d.buildings.Find(H("X"));
    EXPECT_EQ(x.placement, BuildingPlacementRule::Riverside);
    EXPECT_TRUE(x.affectsDistrictLayout);
    EXPECT_EQ(x.follow, TerrainFollowMode::PivotHeight);
    EXPECT_EQ(x.set.nameHash, H("X"));
    EXPECT_EQ(x.districtHash, H("D"));
    // Asserted first, because two null pointers would compare equal in the next check. That check
    // compares addresses: the building refers to the one shared error asset.
    ASSERT_NE(f.data.errorAsset, nullptr);
    EXPECT_EQ(x.fallback, f.data.errorAsset);
    const DistrictBuildingArt& y = **d.buildings.Find(H("Y"));
    EXPECT_EQ(y.placement, BuildingPlacementRule::Invalid) << "an unknown rule";
    // Y has no TerrainFollowMode at all, and that gives Invalid just as the unmatched placement
    // rule does.
    EXPECT_EQ(y.follow, TerrainFollowMode::Invalid);
    EXPECT_FALSE(y.affectsDistrictLayout);
    EXPECT_EQ(d.errorAsset, f.data.errorAsset);
    EXPECT_EQ(d.errorBuilding, f.data.errorBuilding.get());
}

TEST(LandmarkDistrictArt, BuildingSetsAndBaseVariants)
{
    // XOR ignores order, so YX works out to the same key as XY and is refused as a duplicate. None
    // has a Set list with nothing in it and is valid; Bare has no list and is not.
    const std::string sets = A::Collection(
        "BuildingSets", A::Element("XY", RefList("Set", "HeroBuildingTags", {"X", "Y"})) +
                            A::Element("YX", RefList("Set", "HeroBuildingTags", {"Y", "X"})) + A::Element("Bare", "") +
                            A::Element("None", RefList("Set", "HeroBuildingTags", {})) +
                            A::Element("Ghostly", RefList("Set", "HeroBuildingTags", {"X", "NOBODY"})));
    auto base = [](const std::string& name, const char* set, const char* culture, const std::string& asset) {
        return A::Element(name, A::Ref("Set_HeroBuildings", "BuildingSets", set) + Tags(culture, asset));
    };
    // A base variant finds its set by name, not by key: OnYX fails although XY, with the same key,
    // is registered.
    const std::string bases = A::Collection(
        "BaseVariants", base("OnXY", "XY", "PLAIN", "BaseXY") + base("OnNone", "None", "NORTH", "BaseNone") +
                            base("Again", "XY", "PLAIN", "BaseAgain") + base("OnYX", "YX", "PLAIN", "BaseYX") +
                            base("OnUnknown", "Nowhere", "PLAIN", "BaseU"));
    Loaded f(sets + bases);
    const DistrictArt& d = f.District();
    const uint32_t xy = kBuildingSetKeySeed ^ H("X") ^ H("Y");
    const auto* onXY = d.baseVariants.Find(xy ^ H("PLAIN") ^ kEra);
    ASSERT_NE(onXY, nullptr);
    EXPECT_EQ((*onXY)->nameHash, H("BaseXY"));
    for (const char* aurevant : {"VLQ_A", "VLQ_B"})
    {
        const auto* none = d.baseVariants.Find(kBuildingSetKeySeed ^ H(aurevant) ^ kEra);
        ASSERT_NE(none, nullptr) << "an empty set keys by the seed alone";
        EXPECT_EQ((*none)->nameHash, H("BaseNone"));
    }
    // OnXY files one key and OnNone two, since its culture NORTH expands to both aurevants. The
    // other three file nothing.
    EXPECT_EQ(d.baseVariants.Count(), 3u);
    EXPECT_STREQ(LandmarkNameRegistry::Get().Find(xy), "XY") << "diagnostics can name a set key";
    // The reports are in load order: three for sets, then three for base variants. Sets have to be
    // read first, because base variants look them up.
    const std::vector<std::string> reports = {"DuplicateBuildingSet-D", "InvalidBuildingSet-D", "InvalidBuildingSet-D",
                                              "DuplicateBaseVariant-D", "InvalidBaseVariant-D", "InvalidBaseVariant-D"};
    EXPECT_EQ(f.Reports(), reports) << "YX repeats XY; Bare has no Set; NOBODY is unknown; Again repeats OnXY; "
                                       "OnYX's set was never registered; Nowhere is no set";
}

TEST(LandmarkDistrictArt, DistrictWithoutChildrenHasEmptyTables)
{
    Loaded f("");
    const DistrictArt* d = f.data.FindDistrict(H("D"));
    ASSERT_NE(d, nullptr);
    EXPECT_EQ(d->buildings.Count(), 0u);
    EXPECT_EQ(d->baseVariants.Count(), 0u);
    // Absent collections are not a mistake in the art, so they must not be reported, unlike a
    // building set without its Set list.
    EXPECT_EQ(f.Reports(), std::vector<std::string>{});
}
} // namespace DistrictArtTests
