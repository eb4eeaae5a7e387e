/*
 * Tests the loading of landmark, district, generator and grounding art from documents built as
 * text. The helpers at the top write elements; Loaded reads a set of documents, runs the load and
 * puts back the two static settings that Globals can change, so that tests and loop cases stay
 * independent. Variant keys are XORs of tag hashes, which is why expected keys are spelled like
 * kDefault ^ H("ERA_ANCIENT") ^ kAny. The last two tests go other ways: one hands the loaded keys
 * to a Python script, the other configures a LandmarkArtConsumer and reads what it logged.
 */
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/WorldView/Terrain/Tests/ArtFixtures.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtDiagnostics.h"
#include "Graphics/WorldView/Landmarks/LandmarkNameRegistry.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkArtFixture.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>

namespace
{
namespace A = ArtFixtures;

uint32_t H(const char* text)
{
    return Platform::HashString(text);
}

const uint32_t kDefault = H("DEFAULT");
const uint32_t kAny = H("ANY");

// The asset names (by hash) filed under a variant key; null entries as 0.
std::vector<uint32_t> VariantAssets(const LandmarkVariantSet& set, uint32_t key)
{
    // A key that is not filed and a key with an empty list both give an empty vector, while a
    // filed null asset gives one 0. So {} and {0u} are different expectations.
    std::vector<uint32_t> out;
    if (const LandmarkAssetList* list = set.variants.Find(key))
        for (const LandmarkAsset* asset : *list)
            out.push_back(asset ? asset->nameHash : 0u);
    return out;
}

std::string LandmarkElement(const std::string& name, const std::string& entry)
{
    return A::Entry(name, entry);
}

std::string Era(const std::string& name, const char* era, const char* culture, const char* appeal, const char* asset)
{
    // A null argument leaves its field out of the element altogether, so an entry can be built
    // without a culture tag or an asset. An empty string would still write the field.
    std::string values;
    if (era)
        values += A::Ref("Tag_Era", "ArtEra", era);
    if (culture)
        values += A::Ref("Tag_Culture", "Culture", culture);
    if (appeal)
        values += A::Ref("Tag_Appeal", "Appeal", appeal);
    if (asset)
        values += LandmarkElement("Asset", asset);
    return A::Element(name, values);
}

std::string Globals(const std::string& name, const std::string& values, bool complete = true,
                    const std::string& attachment = "AttachmentBaseError")
{
    // With complete false the element lacks Asset_SubAttachmentBaseError, which is enough to end
    // the load and leave globalsComplete false. The attachment argument picks the entry of the
    // error asset, so that two Globals elements can be told apart.
    std::string entries = LandmarkElement("Asset_HeroBuildingError", "HeroBuildingError") +
                          LandmarkElement("Asset_AttachmentBaseError", attachment);
    if (complete)
        entries += LandmarkElement("Asset_SubAttachmentBaseError", "SubAttachmentBaseError");
    return A::Element(name, values + entries);
}

std::string FarmLandmark()
{
    // The load can't find this asset, so what it files under the era's key depends on the Globals:
    // the error asset if there is one, otherwise a null entry.
    return A::Element("Farm", "", A::Collection("Eras", Era("Lost", "ERA_ANCIENT", "DEFAULT", "ANY", "MISSING_Farm")));
}

struct Loaded
{
    explicit Loaded(const std::vector<std::string>& documents) : art(documents)
    {
        // EXPECT and not ASSERT, because a fatal assertion returns from its function and can't be
        // used in a constructor. A failed read is recorded and the load still runs.
        EXPECT_TRUE(art.Read());
        summary = LandmarkArtDefinitions::Load(data, art.Set(), nullptr, LandmarkArtFixture::StandInReaders());
    }
    ~Loaded()
    {
        // The two settings below are static members, so they outlive data and could carry over
        // into the next test or loop case. 10 and true are the values a load without Globals is
        // expected to leave.
        data.Clear();
        LandmarkArtData::buildingStateInfluenceRange = 10.0f;
        LandmarkArtData::ignoreUnknownBuildings = true;
    }
    uint32_t AssetHash(const LandmarkAsset* asset) const { return asset ? asset->nameHash : 0u; }
    // Declared before data and therefore destroyed after it, so the source art outlasts the tables
    // built from it.
    LandmarkArtFixture::Art art;
    LandmarkArtData data;
    LandmarkArtDefinitions::LoadSummary summary;
};
} // namespace

TEST(LandmarkArtDefinitions, LoadsTheFixtureArt)
{
    // The report count runs on across loads, so it is taken before this one and the check at the
    // end looks at the increase.
    const uint32_t reports = LandmarkArtDiagnostics::ReportCount();
    Loaded f(LandmarkArtFixture::FixtureDocuments());
    const LandmarkArtData& d = f.data;
    EXPECT_TRUE(f.summary.globalsComplete);
    EXPECT_FLOAT_EQ(LandmarkArtData::buildingStateInfluenceRange, 12.5f);
    EXPECT_FLOAT_EQ(d.terrainFlattening, 0.5f);
    EXPECT_TRUE(LandmarkArtData::ignoreUnknownBuildings);
    ASSERT_NE(d.errorAsset, nullptr);
    EXPECT_EQ(d.errorAsset->entry, f.art.EntryOf("AttachmentBaseError"));
    ASSERT_NE(d.errorBuilding, nullptr);
    EXPECT_EQ(VariantAssets(d.errorBuilding->set, kAny), std::vector<uint32_t>{kDefault}) << "the last key tried";
    EXPECT_EQ(d.errorBuilding->follow, TerrainFollowMode::MaximumHeight);

    const LandmarkArt* farm = d.FindLandmark(H("Landmark_Farm"));
    ASSERT_NE(farm, nullptr);
    EXPECT_EQ(farm->rotation, LandmarkRotationType::Every60) << "the first of two same-named landmarks stays";
    EXPECT_TRUE(farm->flattenTerrain);
    EXPECT_EQ(farm->fallback, d.errorAsset);
    struct Row
    {
        const char* name;
        uint32_t key;
        std::vector<uint32_t> assets;
    };
    // Equal hashes cancel in an XOR. In the second row both the era and the culture slot are
    // DEFAULT, so kDefault ^ kDefault ^ H("APPEAL_BREATHTAKING") leaves the appeal's hash alone.
    // In the third row {kDefault} stands for the error asset, whose name hash is that of DEFAULT.
    const Row rows[] = {{"era, DEFAULT culture, ANY appeal", kDefault ^ H("ERA_ANCIENT") ^ kAny, {H("Farm_Ancient")}},
                        {"era DEFAULT files under the appeal alone", H("APPEAL_BREATHTAKING"), {H("Farm_Scenic")}},
                        {"a missing asset files the error asset", kDefault ^ H("ERA_MEDIEVAL") ^ kAny, {kDefault}},
                        {"no culture tag is only reported", kDefault ^ H("ERA_CLASSICAL") ^ kAny, {}}};
    for (const Row& row : rows)
        EXPECT_EQ(VariantAssets(farm->set, row.key), row.assets) << row.name;
    const LandmarkArt* mine = d.FindLandmark(H("Landmark_Mine"));
    ASSERT_NE(mine, nullptr);
    // The culture slot of a landmark key holds DEFAULT, so variants that differ only in culture
    // share one key and one asset list.
    EXPECT_EQ(VariantAssets(mine->set, kDefault ^ H("ERA_ANCIENT") ^ kAny),
              (std::vector<uint32_t>{H("Mine_A"), H("Mine_B")}))
        << "an asset once per list; the culture does not enter a landmark's key";
    EXPECT_EQ(d.landmarks.Count(), 5u);

    const DistrictArt* harbour = d.FindDistrict(H("Landmark_Harbour"));
    ASSERT_NE(harbour, nullptr);
    EXPECT_FLOAT_EQ(harbour->tint[1], 0.2f) << "the first of two same-named districts stays";
    EXPECT_TRUE(harbour->alignedToCoast);
    ASSERT_NE(harbour->generator, nullptr);
    EXPECT_EQ(harbour->generator->nameHash, H("Generator_Harbour"));
    EXPECT_EQ(harbour->errorBuilding, d.errorBuilding.get());
    ASSERT_NE(d.FindDistrict(H("Landmark_Campus")), nullptr);
    EXPECT_NE(d.FindDistrict(H("Landmark_Campus"))->generator, nullptr) << "generators are read before districts";
    EXPECT_EQ(d.FindDistrict(H("Landmark_Lost"))->generator, nullptr);
    EXPECT_EQ(d.generators.Count(), 2u);

    ASSERT_NE(d.grounding, nullptr);
    const auto* ancient = d.grounding->Find(H("ERA_ANCIENT"));
    ASSERT_NE(ancient, nullptr);
    // Fatal, because the lines below index element 1.
    ASSERT_EQ(ancient->size(), 2u) << "the broken element is skipped";
    EXPECT_EQ((*ancient)[1].normal, f.art.EntryOf("Ground_Rock"));
    EXPECT_FLOAT_EQ((*ancient)[1].heightRange[1], 9.0f);
    EXPECT_EQ(d.grounding->Count(), 2u);

    LandmarkNameRegistry& names = LandmarkNameRegistry::Get();
    EXPECT_STREQ(names.Find(0), "<NULL VALUE>");
    EXPECT_STREQ(names.Find(H("BUILDING_GRANARY")), "BUILDING_GRANARY");
    EXPECT_STREQ(names.Find(H("Landmark_Woods")), "Landmark_Woods");
    EXPECT_GE(LandmarkArtDiagnostics::ReportCount(), reports + 3) << "two broken era entries and a material";
}

TEST(LandmarkArtDefinitions, GlobalsDefaultsOverridesAndIncompleteErrors)
{
    struct Case
    {
        const char* name;
        std::string globals; // the "Globals" collection's elements; empty for none
        bool complete;
        float flattening, range;
        bool ignore;
        const char* errorEntry; // the error asset's entry; null for no error asset
        uint32_t landmarks;
    };
    // The columns after the Globals text are what the load must leave behind. In the second case
    // 0.3 survives because the second element doesn't name it, while both elements name the error
    // entry and the later one wins. In the third case the range of 4 is taken although the load
    // then ends without reading the landmark.
    const Case cases[] = {
        {"no Globals", "", true, 0.66f, 10.0f, true, nullptr, 1},
        {"two Globals: the second overrides what it names",
         Globals("First", A::Float("Var_TerrainFlattening", 0.3f)) +
             Globals("Second", A::Bool("Var_IgnoreUnknownBuildings", false), true, "AttachmentBaseError2"),
         true, 0.3f, 10.0f, false, "AttachmentBaseError2", 1},
        {"a Globals element without an error entry ends the load",
         Globals("Short", A::Float("Var_BuildingStateInfluenceRange", 4.0f), false), false, 0.66f, 4.0f, true,
         "AttachmentBaseError", 0},
        {"wrong field types keep the defaults",
         Globals("Typed", A::Text("Var_TerrainFlattening", "high") + A::Int("Var_IgnoreUnknownBuildings", 0)), true,
         0.66f, 10.0f, true, "AttachmentBaseError", 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Landmarks stands ahead of Globals in the document, yet the incomplete case must end with
        // no landmarks. The load therefore has to deal with Globals first, whatever the order in
        // the document.
        std::string collections = A::Collection("Landmarks", FarmLandmark());
        if (!c.globals.empty())
            collections += A::Collection("Globals", c.globals);
        // Destroying f at the end of each pass resets the statics. Without that, the false set by
        // the second case and the 4 set by the third could reach the cases after them.
        Loaded f({A::Document("Landmarks", collections)});
        EXPECT_EQ(f.summary.globalsComplete, c.complete);
        EXPECT_FLOAT_EQ(f.data.terrainFlattening, c.flattening);
        EXPECT_FLOAT_EQ(LandmarkArtData::buildingStateInfluenceRange, c.range);
        EXPECT_EQ(LandmarkArtData::ignoreUnknownBuildings, c.ignore);
        EXPECT_EQ(f.data.landmarks.Count(), c.landmarks);
        // Without Globals there is no error asset to take the missing one's place, so a null is
        // filed. The continue keeps this case away from the checks below, which dereference
        // errorAsset.
        if (!c.errorEntry)
        {
            EXPECT_EQ(f.data.errorAsset, nullptr);
            EXPECT_EQ(f.data.errorBuilding, nullptr);
            const LandmarkArt* farm = f.data.FindLandmark(H("Farm"));
            ASSERT_NE(farm, nullptr);
            EXPECT_EQ(farm->fallback, nullptr);
            EXPECT_EQ(VariantAssets(farm->set, kDefault ^ H("ERA_ANCIENT") ^ kAny), std::vector<uint32_t>{0u})
                << "the missing asset files a null entry";
            continue;
        }
        ASSERT_NE(f.data.errorAsset, nullptr);
        EXPECT_EQ(f.data.errorAsset->entry, f.art.EntryOf(c.errorEntry));
        // Both error assets go by the name DEFAULT, so the one from the second Globals element
        // meets a key already in use. errorAsset moves on to AttachmentBaseError2, while the table
        // still holds AttachmentBaseError.
        const auto* kept = f.data.assets.Find(kDefault);
        ASSERT_NE(kept, nullptr);
        EXPECT_EQ((*kept)->entry, f.art.EntryOf("AttachmentBaseError")) << "the table keeps the first error asset";
    }
}

TEST(LandmarkArtDefinitions, HostileArtLoadsWhatItCanAndGoesOn)
{
    // Two different names with one 32-bit hash. The tables are keyed by the hash alone, so the
    // second district can't have a record of its own.
    const char* a = "costarring";
    const char* b = "liquid";
    ASSERT_EQ(H(a), H(b)) << "a known FNV-1a collision";
    // Each landmark is broken in its own way: a float for RotationType, tags and an asset given as
    // plain text, and an Eras collection with nothing in it. The first two are checked to keep
    // their record, with defaults or no variants.
    const std::string landmarks = A::Collection(
        "Landmarks", A::Element("NoEras", A::Float("RotationType", 2.0f)) +
                         A::Element("Untyped", "",
                                    A::Collection("Eras", A::Element("Text", A::Text("Tag_Era", "ERA_ANCIENT") +
                                                                                 A::Text("Tag_Appeal", "ANY") +
                                                                                 A::Text("Asset", "Farm_A")))) +
                         A::Element("Empty", "", A::Collection("Eras", "")));
    const std::string districts = A::Collection("Districts", A::Element(a, "") + A::Element(b, ""));
    const std::string globals = A::Collection("Globals", Globals("G", ""));
    const std::string grounding =
        A::Collection("GroundingMaterials", A::Element("NoEra", LandmarkElement("Normal Material", "N")));
    Loaded f({A::Document("Landmarks", landmarks + districts + globals), A::Document("CityGenerators", grounding)});
    EXPECT_TRUE(f.summary.globalsComplete);
    ASSERT_NE(f.data.FindLandmark(H("NoEras")), nullptr);
    EXPECT_EQ(f.data.FindLandmark(H("NoEras"))->rotation, LandmarkRotationType::None);
    ASSERT_NE(f.data.FindLandmark(H("Untyped")), nullptr) << "kept, with nothing filed";
    EXPECT_EQ(f.data.FindLandmark(H("Untyped"))->set.variants.Count(), 0u);
    EXPECT_EQ(f.data.districts.Count(), 1u) << "one record under the colliding hash";
    EXPECT_STREQ(LandmarkNameRegistry::Get().Find(H(a)), a) << "the first name stays";
    ASSERT_NE(f.data.grounding, nullptr);
    EXPECT_EQ(f.data.grounding->Count(), 0u);

    // No collections at all: nothing, and no crash.
    Loaded none({A::Document("Landmarks", "")});
    EXPECT_EQ(none.data.landmarks.Count(), 0u);
    // Null here differs from the empty table above: a GroundingMaterials collection brings the
    // table into being even when none of its elements can be used.
    EXPECT_EQ(none.data.grounding, nullptr);
}

TEST(LandmarkArtDefinitions, VariantKeysMatchAnIndependentScript)
{
    const std::string python = WorldViewTest::PythonWith("json");
    if (python.empty())
        GTEST_SKIP() << "no python3";
    Loaded f(LandmarkArtFixture::FixtureDocuments());
    // Builds an object that maps each landmark's name to its variants, and each variant key to a
    // list of asset hashes. The numeric keys are quoted because JSON allows only strings as object
    // keys. Names go in unescaped, so they must not contain quotes or backslashes.
    std::string json = "{";
    for (uint32_t i = 0; i < f.data.landmarks.Count(); ++i)
    {
        const LandmarkArt& art = *f.data.landmarks.ValueAt(i);
        json +=
            (i ? ",\"" : "\"") + std::string(LandmarkNameRegistry::Get().NameFor(f.data.landmarks.KeyAt(i))) + "\":{";
        for (uint32_t k = 0; k < art.set.variants.Count(); ++k)
        {
            json += (k ? ",\"" : "\"") + std::to_string(art.set.variants.KeyAt(k)) + "\":[";
            const LandmarkAssetList& list = art.set.variants.ValueAt(k);
            for (size_t j = 0; j < list.size(); ++j)
                json += (j ? "," : "") + std::to_string(list[j] ? list[j]->nameHash : 0u);
            json += "]";
        }
        json += "}";
    }
    json += "}";
    const std::string dump = ::testing::TempDir() + "landmark_variants.json";
    // The stream is a temporary that dies at the end of the statement, so the file is flushed and
    // closed before the script opens it.
    std::ofstream(dump) << json;
    int status = 0;
    const std::string output =
        WorldViewTest::RunCapturingOutput(python + " " + LANDMARK_TESTS_DIR "/Fixtures/landmark_variant_keys.py " +
                                              LANDMARK_TESTS_DIR + "/Data/Landmarks.artdef " + dump,
                                          status);
    // The script's exit status is the verdict, and its output becomes the failure message. The
    // check isn't fatal, so the dump is removed either way.
    EXPECT_EQ(status, 0) << output;
    std::remove(dump.c_str());
}

TEST(LandmarkArtDefinitions, EachConfigureLogsTheTablesItLoaded)
{
    // Captures across both Configure calls below, first with the fixture art and then with an
    // empty document. Each call must add exactly one line with the landmark counts.
    A::AnyLogCapture log;
    {
        LandmarkArtConsumer consumer;
        ASSERT_TRUE(LandmarkArtFixture::Configure(consumer));
        LandmarkArtFixture::Art none({A::Document("Landmarks", "")});
        consumer.Configure(none.Set());
    }
    std::vector<std::string> lines;
    for (const std::string& line : log.Lines())
        if (line.find("Landmarks art:") != std::string::npos)
            lines.push_back(line);
    ASSERT_EQ(lines.size(), 2u);
    EXPECT_NE(lines[0].find("Renderer.log"), std::string::npos) << lines[0];
    // The leading space is part of the match, so that 15 landmarks can't pass for 5. The zeros
    // expected in the second line show that a new configure replaces the old tables and doesn't
    // add to them.
    EXPECT_NE(lines[0].find(" 5 landmarks, 3 districts, 2 generators, 2 grounding eras"), std::string::npos)
        << lines[0];
    EXPECT_NE(lines[1].find(
                  " 0 landmarks, 0 districts, 0 generators, 0 grounding eras, 0 assets with 0 attachment points\r\n"),
              std::string::npos)
        << lines[1];
    // The fixture art sets this static to 12.5, and there is no Loaded in this test to put it
    // back.
    LandmarkArtData::buildingStateInfluenceRange = 10.0f;
}
