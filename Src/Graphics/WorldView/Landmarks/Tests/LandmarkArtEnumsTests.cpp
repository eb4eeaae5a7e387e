/*
 * Checks the text side of the landmark art code: turning art words into enum values, naming hashes
 * for debug output, and building the texts of error reports. The parser and report cases are plain
 * tables run through the functions under test. The registry cases share one process-wide object,
 * so a fixture empties it before and after each, and inside a case the steps build on what earlier
 * steps registered. Report texts come back as buffers that the caller frees.
 */
#include "Graphics/WorldView/Landmarks/LandmarkArtDiagnostics.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtEnums.h"
#include "Graphics/WorldView/Landmarks/LandmarkNameRegistry.h"
#include "Graphics/WorldView/Map/ArtReport.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

// Each row goes through all five parsers, so a 0 also proves that a parser ignores words belonging
// to another. Matching is case-sensitive and differs per parser: "NONE" gives 1 for both follow
// and placement, "None" gives 1 for follow only, and "none" gives 0 everywhere.
TEST(LandmarkArtEnums, ParseByExactText)
{
    struct Case
    {
        const char* text;
        uint32_t follow, placement, rotation, cull, mode;
    };
    // Columns: terrain follow mode, placement rule, rotation type, cull mode, generator mode.
    const Case cases[] = {
        {nullptr, 0, 0, 0, 0, 0},         {"NONE", 1, 1, 0, 0, 0},           {"None", 1, 0, 0, 0, 0},
        {"none", 0, 0, 0, 0, 0},          {"Average Height", 2, 0, 0, 0, 0}, {"MAXIMUM HEIGHT", 3, 0, 0, 0, 0},
        {"Pivot Height", 4, 0, 0, 0, 0},  {"RIVERSIDE", 0, 2, 0, 0, 0},      {"MOUNTAINSIDE", 0, 3, 0, 0, 0},
        {"ONLY_FIRST_60", 0, 0, 1, 0, 0}, {"DIAGONAL_ONLY", 0, 0, 2, 0, 0},  {"EVERY_60", 0, 0, 3, 0, 0},
        {"OPTIONAL", 0, 0, 0, 1, 0},      {"IMPORTANT", 0, 0, 0, 2, 0},      {"PERMANENT", 0, 0, 0, 3, 0},
        {"HEX_SPINED", 0, 0, 0, 0, 1},    {"HEX_ONLY", 0, 0, 0, 0, 2},       {"", 0, 0, 0, 0, 0}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.text ? c.text : "(absent)");
        EXPECT_EQ(static_cast<uint32_t>(ParseTerrainFollowMode(c.text)), c.follow);
        EXPECT_EQ(static_cast<uint32_t>(ParsePlacementRule(c.text)), c.placement);
        EXPECT_EQ(static_cast<uint32_t>(ParseRotationType(c.text)), c.rotation);
        EXPECT_EQ(static_cast<uint32_t>(ParseCullMode(c.text)), c.cull);
        EXPECT_EQ(static_cast<uint32_t>(ParseCityGeneratorMode(c.text)), c.mode);
    }
    // Connection types have no fixed list here: null and "NONE" give 0, while another text such as
    // "ROAD_END" becomes its own name hash.
    EXPECT_EQ(ParseConnectionType(nullptr), 0u);
    EXPECT_EQ(ParseConnectionType("NONE"), 0u);
    EXPECT_EQ(ParseConnectionType("ROAD_END"), Platform::HashString("ROAD_END"));
}

namespace
{
// The program-wide registry emptied around each case.
class LandmarkNameRegistryTest : public ::testing::Test
{
protected:
    void SetUp() override { names.Clear(); }
    void TearDown() override { names.Clear(); }
    LandmarkNameRegistry& names = LandmarkNameRegistry::Get();
};
} // namespace

TEST_F(LandmarkNameRegistryTest, NamesUnknownHashesOnceAndKeepsTheFirstText)
{
    const char* first = names.NameFor(0x1A2Bu);
    EXPECT_STREQ(first, "<NO DBG STR:0x1a2b>");
    // EXPECT_EQ on two char pointers compares addresses, so the second call must return the very
    // text stored by the first, not an equal copy.
    EXPECT_EQ(names.NameFor(0x1A2Bu), first) << "registered on first use";

    struct Case
    {
        const char* name;
        uint32_t hash;
        const char* text;
        bool accepted;
        const char* kept;
    };
    // The order of rows matters: the first stores "Granary" under 7, which the second matches and
    // the third conflicts with. Likewise the null text stored under 9 is what the last row's "" is
    // compared to.
    const Case cases[] = {{"new hash", 7, "Granary", true, "Granary"},
                          {"same text again", 7, "Granary", true, "Granary"},
                          {"another text", 7, "Walls", false, "Granary"},
                          {"a null text is the empty name", 9, nullptr, true, ""},
                          {"empty against empty", 9, "", true, ""}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(names.RegisterChecked(c.hash, c.text, "context", "advice"), c.accepted);
        EXPECT_STREQ(names.Find(c.hash), c.kept);
    }
    names.Register(7, "Other");
    EXPECT_STREQ(names.Find(7), "Granary") << "Register leaves a present hash alone";
}

TEST_F(LandmarkNameRegistryTest, ThousandsOfHashesStayFoundThroughGrowthAndClear)
{
    // Hashes alike in their low or high bits crowd the same slots; 0 is a hash like any other.
    std::vector<uint32_t> hashes = {0u};
    // The shifted values start at 1 << 20, above the plain 1 to 1499 added next, and 1499 << 20
    // still fits in 32 bits. All 2999 hashes are therefore distinct, which the count check below
    // relies on.
    for (uint32_t i = 1; i < 1500; ++i)
        hashes.push_back(i << 20);
    for (uint32_t i = 1; i < 1500; ++i)
        hashes.push_back(i);
    // The second load shows that a cleared registry can be filled again from empty.
    for (int load = 0; load < 2; ++load)
    {
        for (const uint32_t hash : hashes)
            names.Register(hash, ("N" + std::to_string(hash)).c_str());
        names.Register(hashes[7], "Other");
        ASSERT_EQ(names.Count(), hashes.size());
        for (const uint32_t hash : hashes)
            ASSERT_STREQ(names.Find(hash), ("N" + std::to_string(hash)).c_str()) << hash;
        // Find returns null for an unregistered hash and, unlike NameFor, makes no placeholder.
        EXPECT_EQ(names.Find(0xFFFFFFFFu), nullptr);
        names.Clear();
        EXPECT_EQ(names.Count(), 0u);
        EXPECT_EQ(names.Find(hashes[3]), nullptr) << "cleared";
    }
}

TEST_F(LandmarkNameRegistryTest, ATextLongerThanAPageGetsABlockOfItsOwn)
{
    names.Register(1, "a");
    names.Register(2, "bb");
    EXPECT_EQ(names.Arena().PageCount(), 1u) << "short texts share a page";
    EXPECT_EQ(names.Arena().BlockCount(), 0u);
    const std::string large(5000, 'x');
    names.Register(3, large.c_str());
    EXPECT_EQ(names.Arena().BlockCount(), 1u);
    EXPECT_EQ(names.Arena().PageCount(), 1u);
    EXPECT_EQ(std::strlen(names.Find(3)), 5000u);
    // A page fills: more than 4 KiB of short texts take a second page.
    for (uint32_t i = 0; i < 200; ++i)
        names.Register(100 + i, std::string(30, 'y').c_str());
    // With its terminator each text takes 31 bytes, so 200 need 6200: more than one 4096-byte page
    // but less than two.
    EXPECT_EQ(names.Arena().PageCount(), 2u);
    EXPECT_STREQ(names.Find(1), "a") << "earlier texts stay put";
    names.Clear();
    EXPECT_EQ(names.Arena().PageCount(), 0u);
    EXPECT_EQ(names.Find(1), nullptr);
}

TEST(LandmarkArtDiagnostics, LocationTreesAndReportTags)
{
    struct Case
    {
        const char* name;
        std::vector<const char*> items;
        const char* tree;
    };
    // Each item sits four spaces deeper than the one before, except the last shown, which goes in
    // brackets on its predecessor's line. With ten items, 8 is the bracketed one and 9 and 10 are
    // dropped.
    const Case cases[] = {
        {"four items",
         {"Districts", "D", "BuildingVariants", "V"},
         "R:\r\n    >> Districts\r\n        >> D\r\n            >> BuildingVariants --> [ V ]\r\n"},
        {"two items", {"Culture", "C"}, "R:\r\n    >> Culture --> [ C ]\r\n"},
        {"ten items show eight",
         {"1", "2", "3", "4", "5", "6", "7", "8", "9", "10"},
         "R:\r\n    >> 1\r\n        >> 2\r\n            >> 3\r\n                >> 4\r\n                    >> 5\r\n"
         "                        >> 6\r\n                            >> 7 --> [ 8 ]\r\n"},
        {"a null item is empty", {"A", nullptr}, "R:\r\n    >> A --> [  ]\r\n"}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        char* tree =
            LandmarkArtDiagnostics::BuildLocationTree("R", static_cast<uint32_t>(c.items.size()), c.items.data());
        EXPECT_STREQ(tree, c.tree);
        ArtReportFree(tree);
    }
    // Unlike BuildLocationTree, ArtReportTree gives the last item a line of its own, without
    // brackets or a closing line break.
    const char* plain[] = {"GroundingMaterials", "G"};
    char* tree = ArtReportTree("R", 2, plain);
    EXPECT_STREQ(tree, "R:\r\n    >> GroundingMaterials\r\n        >> G");
    ArtReportFree(tree);
    char* tag = ArtReportTag(LandmarkArtDiagnostics::kOwner, "BrokenLandmark-%s", "Farm");
    EXPECT_STREQ(tag, "@assign WorldView_Landmarks @summary BrokenLandmark-Farm");
    ArtReportFree(tag);
    EXPECT_STREQ(ArtReportTag("x", nullptr), kArtReportFailedTag);

    // The count is a running total that other tests may already have raised, so only the
    // difference is checked.
    const uint32_t before = LandmarkArtDiagnostics::ReportCount();
    // The item count is 1 although the item array is null, so the report must not read the array
    // on the strength of the count.
    LandmarkArtDiagnostics::Report("MissingLandmark-%s", nullptr, nullptr, 1, nullptr);
    EXPECT_EQ(LandmarkArtDiagnostics::ReportCount(), before + 1) << "null name, root and items are empty texts";
}
