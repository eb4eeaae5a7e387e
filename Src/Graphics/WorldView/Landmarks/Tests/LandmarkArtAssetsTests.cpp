// Landmark assets: one record per entry, attachment points read from the cook data, repaired or
// dropped with reports, and placed in the rest pose (checked against an independent script).
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtDiagnostics.h"
#include "Graphics/WorldView/Landmarks/LandmarkNameRegistry.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkArtBuilders.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkArtDump.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkArtFixture.h"
#include "Graphics/WorldView/Landmarks/Tests/LandmarkModelBuilder.h"
#include "Graphics/WorldView/Map/WorldViewNames.h"
#include "Graphics/WorldView/Terrain/Tests/ArtFixtures.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <fstream>
#include <map>
#include <sstream>

namespace LandmarkAssetTests
{
namespace A = ArtFixtures;
using namespace LandmarkModelBuilder;
using WorldViewNames::Landmark::kDontCare;

// Gives the hash form of a name, so expected values can be compared directly with the hashes a
// loaded record carries and used as keys for its tables.
uint32_t H(const char* text)
{
    return Platform::HashString(text);
}

// The attachment points' own assets: every name but MISSING_* resolves to a record of its own;
// the libraries asked for are kept.
class AttachmentAssets final : public AssetObjects::BLPEntryResolver
{
public:
    // Hands out the address of a map node as the asset. std::map nodes stay put while others are
    // inserted, so a pointer stored in a record during the load still matches what Of returns
    // later.
    const void* Resolve(const char* library, const char*, const char* entry) override
    {
        // Noted before the checks below, so a refused name leaves its library behind too, and a
        // null or empty entry would show up under the key "".
        libraries[entry ? entry : ""] = library ? library : "";
        if (!entry || std::string(entry).rfind("MISSING_", 0) == 0)
            return nullptr;
        // Creates the record on the first request; asking again for the same name gives the same
        // address.
        return &m_Entries[entry];
    }
    // Works whether or not Resolve saw the name first, since both go through the same map. A name
    // that was not resolved still gets an address here, which then differs from the null in the
    // attachment.
    const void* Of(const char* entry) { return &m_Entries[entry]; }
    std::map<std::string, std::string> libraries;

private:
    // The int values are not read; the address of each one serves as the asset's identity.
    std::map<std::string, int> m_Entries;
};

// Culture and appeal are fixed, so variants of one landmark differ by era alone. The variant
// lookup in the tests builds its key from these same three tags.
std::string Variant(const std::string& name, const char* era, const std::string& asset)
{
    return A::Element(name, A::Ref("Tag_Era", "ArtEra", era) + A::Ref("Tag_Culture", "Culture", "DEFAULT") +
                                A::Ref("Tag_Appeal", "Appeal", "ANY") + A::Entry("Asset", asset));
}

// Landmark L names "Tower" in two eras, then "Plain" (no landmark behind it) and "Bare".
std::vector<std::string> Documents()
{
    const std::string globals =
        A::Collection("Globals", A::Element("G", A::Entry("Asset_HeroBuildingError", "HeroError") +
                                                     A::Entry("Asset_AttachmentBaseError", "BaseError") +
                                                     A::Entry("Asset_SubAttachmentBaseError", "SubError")));
    // IRON and HILLS are the one resource and the one terrain that exist here, which is why the
    // Lamp's NOSUCH terrain cannot resolve.
    const std::string tags =
        A::Collection("ResourceTags", A::Element("IRON", "")) + A::Collection("TerrainTags", A::Element("HILLS", ""));
    const std::string landmarks =
        A::Collection("Landmarks", A::Element("L", "",
                                              A::Collection("Eras", Variant("E1", "ERA_ANCIENT", "Tower") +
                                                                        Variant("E2", "ERA_MEDIEVAL", "Tower") +
                                                                        Variant("E3", "ERA_MODERN", "Plain") +
                                                                        Variant("E4", "ERA_FUTURE", "Bare"))));
    return {A::Document("Landmarks", globals + tags + landmarks)};
}

// Kit model A: three bones, a turned root, a scaled child with an unnormalised turn, a squashed
// grandchild; points Roof and Lamp on the grandchild, Banner on the child, Ghost past the point
// table and Chimney on a bone the skeleton lacks.
KitSpec KitA()
{
    KitSpec kit;
    // Turns are quaternions in x, y, z, w order: the root's is 45 degrees about z (sine and cosine
    // of 22.5 degrees). The child's has squared length 0.04 + 0.01 + 1 = 1.05, so a loader that
    // skips normalising would place its points wrongly.
    kit.bones = {{-1, {1, 2, 3}, {0, 0, 0.3826834f, 0.9238795f}, {1, 1, 1}},
                 {0, {0, 4, 0}, {0.2f, 0.1f, 0, 1}, {2, 2, 2}},
                 {1, {1, 0, -1}, {0, 0.5f, 0, 0.8660254f}, {1, 0.5f, 1}}};
    // The number beside a name indexes the two point tables below. Roof and Lamp share point 0 on
    // bone 2, Banner has point 1 on bone 1, Ghost asks for point 5 of three, and Chimney's point 2
    // names bone 9 of a three-bone skeleton.
    kit.labels = {{"Roof", 0}, {"Lamp", 0}, {"Banner", 1}, {"Ghost", 5}, {"Chimney", 2}};
    kit.pointBones = {2, 1, 9};
    kit.pointOffsets = {Offset(0, 0, 2, 0.5f), Offset(1, 1, 0), Offset(0, 0, 0)};
    return kit;
}

// Kit model B of the second model: Banner again, which the later model wins.
KitSpec KitB()
{
    // The bones differ from kit A's in number, position and turn, so a Banner placed from the
    // wrong model gets a visibly different transform. Its point 0 sits on bone 1, the child of a
    // root turned half way round about z.
    KitSpec kit;
    kit.bones = {{-1, {10, 0, 0}, {0, 0, 1, 0}, {1, 1, 1}}, {0, {0, 1, 0}, {0, 0, 0, 1}, {1, 1, 1}}};
    kit.labels = {{"Banner", 0}};
    kit.pointBones = {1};
    kit.pointOffsets = {Offset(0.5f, 0, 0, 1.0f, 2.0f)};
    return kit;
}

// "Tower": Roof (every field), Banner (no asset asked, unknown cull mode), Chimney (unresolved
// asset, no resource type, on a missing bone), Nowhere (no bone), Ghost (past the point table),
// Lamp (asset by class name, no follow mode, unresolved terrain type).
void AddTowerPoints(TestLandmark& tower)
{
    BLP::ValueSet& roof = tower.Point(0, "Roof");
    // The strings are library, class name and entry, in that order. With both of the first two
    // given, the library wins, and the resolver is asked for RoofTiles in CityBuildings.
    tower.Entry(roof, "Asset", "CityBuildings", "LandmarkLibrary", "RoofTiles");
    tower.Text(roof, "ConnectionType", "ROOF");
    tower.Text(roof, "Cull Mode", "IMPORTANT");
    tower.Text(roof, "TerrainFollowMode", "PIVOT HEIGHT");
    tower.Bool(roof, "RandomizeAnims", false);
    tower.Ref(roof, "ResourceType", "ResourceTags", "IRON");
    tower.Ref(roof, "TerrainType", "TerrainTags", "HILLS");

    // Banner leaves out ConnectionType, RandomizeAnims and TerrainType, which load as 0, true and
    // kDontCare. Its empty entry means that no asset is requested, and SIDEWAYS falls back to
    // Optional with a report.
    BLP::ValueSet& banner = tower.Point(1, "Banner");
    tower.Entry(banner, "Asset", "CityBuildings", "", "");
    tower.Text(banner, "Cull Mode", "SIDEWAYS");
    tower.Text(banner, "TerrainFollowMode", "NONE");
    tower.Ref(banner, "ResourceType", "ResourceTags", "IRON");

    // Chimney yields two of the six expected reports: one for its unresolved asset and absent
    // resource type together, another for the bone that does not exist.
    BLP::ValueSet& chimney = tower.Point(2, "Chimney");
    tower.Entry(chimney, "Asset", "CityBuildings", "", "MISSING_Smoke");
    tower.Text(chimney, "Cull Mode", "OPTIONAL");
    tower.Text(chimney, "TerrainFollowMode", "NONE");

    // These two points have sound fields throughout, so the one report each causes can come from
    // placement alone. No kit has a label Nowhere, while Ghost has a label whose point index is
    // out of range.
    for (uint32_t p : {3u, 4u})
    {
        BLP::ValueSet& sound = tower.Point(p, p == 3 ? "Nowhere" : "Ghost");
        tower.Entry(sound, "Asset", "CityBuildings", "", "");
        tower.Text(sound, "Cull Mode", "OPTIONAL");
        tower.Text(sound, "TerrainFollowMode", "NONE");
        tower.Ref(sound, "ResourceType", "ResourceTags", "IRON");
    }

    // Lamp is kept in spite of its flaws: the absent follow mode becomes None and the unknown
    // terrain becomes kDontCare. The empty library makes the class name the library that is asked.
    BLP::ValueSet& lamp = tower.Point(5, "Lamp");
    tower.Entry(lamp, "Asset", "", "LandmarkLibrary", "Lantern");
    tower.Text(lamp, "Cull Mode", "PERMANENT");
    tower.Ref(lamp, "ResourceType", "ResourceTags", "IRON");
    tower.Ref(lamp, "TerrainType", "TerrainTags", "NOSUCH");
}

// Loads Tower and Bare through the whole path: documents read, model entries attached to their
// blocks, then the load itself. Member order matters, because the tables in data point into art,
// assets, tower and bare and so must be declared after them, to be destroyed before them.
struct Loaded
{
    Loaded() : art(Documents()), tower("Tower", {{KitA()}, {KitB()}}, 6), bare("Bare", {{KitB()}}, 0)
    {
        // An EXPECT, since googletest's fatal assertions return from the function and cannot be
        // used in a constructor.
        EXPECT_TRUE(art.Read());
        AddTowerPoints(tower);
        // Must come before Load, which takes the model from the block. Plain is given none and
        // therefore loads without a model.
        art.Block("Tower")->landmark = &tower.Entry();
        art.Block("Bare")->landmark = &bare.Entry();
        Load();
    }
    // Empties the tables while the entries and assets they point to are still alive.
    ~Loaded() { data.Clear(); }
    void Load()
    {
        // Taken before loading, so that Reports returns what this load reported and leaves out
        // anything from earlier tests in the same process.
        reports = LandmarkArtDiagnostics::ReportCount();
        LandmarkArtDefinitions::EntryReaders readers = LandmarkArtFixture::StandInReaders();
        readers.attachmentAssets = &assets;
        const ModelEntry* entries[] = {&tower.Entry(), &bare.Entry()};
        // Sizes the pose buffer for the deepest skeleton of both entries. With too small a count,
        // points on high bones would be dropped, as the test with hostile model data shows.
        readers.largestBoneCount = LandmarkLibrary::LargestBoneCount(entries, 2);
        summary = LandmarkArtDefinitions::Load(data, art.Set(), nullptr, readers);
    }
    // Looks a record up by the hash of its entry name and gives null if there is none, so a test
    // can assert on the result before using it.
    const LandmarkAsset* Asset(const char* name) const
    {
        const auto* found = data.assets.Find(H(name));
        return found ? found->get() : nullptr;
    }
    std::vector<std::string> Reports() const { return LandmarkArtDiagnostics::SummariesSince(reports); }

    LandmarkArtFixture::Art art;
    AttachmentAssets assets;
    TestLandmark tower;
    TestLandmark bare;
    LandmarkArtData data;
    LandmarkArtDefinitions::LoadSummary summary;
    uint32_t reports = 0;
};

// Six points go in and three come out, in the order they were declared: Roof at 0, Banner at 1 and
// Lamp at 5 become attachments 0, 1 and 2, with no gaps left for the dropped ones.
TEST(LandmarkAssets, AttachmentPointsAreRepairedDroppedAndKeptInOrder)
{
    Loaded f;
    const LandmarkAsset* tower = f.Asset("Tower");
    ASSERT_NE(tower, nullptr);
    EXPECT_EQ(tower->model, &f.tower.Entry());
    EXPECT_EQ(tower->entry, f.art.EntryOf("Tower"));
    struct Expected
    {
        const char* name;
        const void* asset;
        uint32_t model;
        uint32_t connection;
        uint32_t resource;
        uint32_t terrain;
        TerrainFollowMode follow;
        LandmarkAttachmentCullMode cull;
        bool randomize;
    };
    // Banner has model index 1 because both kits carry that label and the later model wins; Roof
    // and Lamp exist in the first model alone.
    const Expected rows[] = {
        {"Roof", f.assets.Of("RoofTiles"), 0, H("ROOF"), H("IRON"), H("HILLS"), TerrainFollowMode::PivotHeight,
         LandmarkAttachmentCullMode::Important, false},
        {"Banner", nullptr, 1, 0, H("IRON"), kDontCare, TerrainFollowMode::None, LandmarkAttachmentCullMode::Optional,
         true},
        {"Lamp", f.assets.Of("Lantern"), 0, 0, H("IRON"), kDontCare, TerrainFollowMode::None,
         LandmarkAttachmentCullMode::Permanent, true},
    };
    ASSERT_EQ(tower->attachments.size(), std::size(rows)) << "Chimney, Nowhere and Ghost cannot be placed";
    EXPECT_EQ(f.summary.attachmentPoints, std::size(rows)) << "the load's log line counts them";
    for (size_t i = 0; i < std::size(rows); ++i)
    {
        const Expected& e = rows[i];
        const LandmarkAttachment& a = tower->attachments[i];
        SCOPED_TRACE(e.name);
        EXPECT_EQ(a.nameHash, H(e.name));
        EXPECT_EQ(a.asset, e.asset);
        EXPECT_EQ(a.modelIndex, e.model);
        EXPECT_EQ(a.connectionType, e.connection);
        EXPECT_EQ(a.resourceType, e.resource);
        EXPECT_EQ(a.terrainType, e.terrain);
        EXPECT_EQ(a.follow, e.follow);
        EXPECT_EQ(a.cull, e.cull);
        EXPECT_EQ(a.randomizeAnimations, e.randomize);
    }
    // Exact equality is fair here: both go through point 0, so the same bone and the same offset
    // enter the same arithmetic.
    EXPECT_EQ(tower->attachments[0].transform, tower->attachments[2].transform) << "one point index, one transform";
    EXPECT_EQ(f.assets.libraries["RoofTiles"], "CityBuildings");
    EXPECT_EQ(f.assets.libraries["Lantern"], "LandmarkLibrary") << "the class name stands in for an empty library";
    // Uses count because operator[] would insert the missing key.
    EXPECT_EQ(f.assets.libraries.count(""), 0u) << "an empty entry asks for no asset";

    // Banner (cull mode), Chimney (asset and resource type), Lamp (follow mode), then the three
    // that found no bone; the record is built once for both variants naming it.
    const std::vector<std::string> expected(6, "BrokenAttachmentBase-Tower");
    // All six summaries read alike, so this checks how many there are and which asset they name,
    // not which point caused which.
    EXPECT_EQ(f.Reports(), expected);
}

TEST(LandmarkAssets, OneRecordPerEntryAndRecordsWithoutPoints)
{
    Loaded f;
    const LandmarkArt* landmark = f.data.FindLandmark(H("L"));
    ASSERT_NE(landmark, nullptr);
    // Finds the first asset of a variant list. The key is the culture, era and appeal hashes
    // combined by XOR, so their order does not matter; a missing or empty list gives null.
    auto first = [&](const char* era) {
        const LandmarkAssetList* list =
            landmark->set.variants.Find(WorldViewNames::Landmark::kDefault ^ H(era) ^ H("ANY"));
        return list && !list->empty() ? list->front() : nullptr;
    };
    EXPECT_EQ(first("ERA_ANCIENT"), f.Asset("Tower"));
    EXPECT_EQ(first("ERA_MEDIEVAL"), f.Asset("Tower")) << "two variants, one record";
    struct Row
    {
        const char* entry;
        bool hasModel;
    };
    for (const Row& row : {Row{"Plain", false}, Row{"Bare", true}})
    {
        SCOPED_TRACE(row.entry);
        const LandmarkAsset* asset = f.Asset(row.entry);
        ASSERT_NE(asset, nullptr);
        // The era is picked from the entry's first letter: Plain belongs to ERA_MODERN in the
        // documents, Bare to ERA_FUTURE.
        EXPECT_EQ(first(row.entry[0] == 'P' ? "ERA_MODERN" : "ERA_FUTURE"), asset);
        EXPECT_EQ(asset->model != nullptr, row.hasModel);
        // Empty for different reasons: Plain has no model entry to read points from, while Bare
        // has one that states zero points.
        EXPECT_TRUE(asset->attachments.empty());
    }

    // Direct calls: a null entry gives nothing; a new entry needs a pose buffer, a known one
    // is handed back without.
    const LandmarkArtDefinitions::AssetContext noPose;
    EXPECT_EQ(LandmarkArtDefinitions::BuildLandmarkAsset(f.data, H("X"), nullptr, noPose), nullptr);
    // Records are known by the hash passed in, not by the entry. Plain is already loaded under its
    // own name, but under Y it counts as new and so needs the pose buffer that noPose lacks.
    EXPECT_EQ(LandmarkArtDefinitions::BuildLandmarkAsset(f.data, H("Y"), f.art.EntryOf("Plain"), noPose), nullptr);
    EXPECT_EQ(LandmarkArtDefinitions::BuildLandmarkAsset(f.data, H("Tower"), f.art.EntryOf("Tower"), noPose),
              f.Asset("Tower"));
}

TEST(LandmarkAssets, HostileModelDataDropsPointsAndNeverReadsPastThePose)
{
    // A skeleton of six bones against a pose buffer of four: the point on bone 5 finds no
    // world transform; a negative bone count and a point table entry of bone -1 place nothing;
    // a stated point count without its data gives no points.
    KitSpec deep;
    // Bone 0 keeps the defaults as the root; the loop starts at 1 and hangs each bone one unit
    // along z from the one before it, making a straight chain.
    deep.bones.assign(6, BoneDesc{});
    for (int32_t b = 1; b < 6; ++b)
        deep.bones[b] = {b - 1, {0, 0, 1}, {0, 0, 0, 1}, {1, 1, 1}};
    deep.labels = {{"Low", 0}, {"High", 1}, {"Negative", 2}};
    // Low lands on bone 3, the last that fits a pose of four. High's bone 5 exists in the skeleton
    // but not in the pose, and Negative's -1 is no bone at all.
    deep.pointBones = {3, 5, -1};
    deep.pointOffsets = {Offset(0, 0, 0), Offset(0, 0, 0), Offset(0, 0, 0)};
    KitSpec broken = KitB();
    // The bones and the point on bone 1 are otherwise valid, so the negative count is the one
    // thing that stops Broken from being placed.
    broken.boneCountOverride = -3;
    broken.labels = {{"Broken", 0}};

    LandmarkArtFixture::Art art(Documents());
    ASSERT_TRUE(art.Read());
    // Both kits sit in one model here, whereas Loaded gives each kit a model of its own.
    TestLandmark tower("Tower", {{deep, broken}}, 4);
    // Every field is filled validly and the empty entry asks for no asset, so a report for Tower
    // can come from placement alone.
    for (uint32_t p = 0; p < 4; ++p)
    {
        const char* names[] = {"Low", "High", "Negative", "Broken"};
        BLP::ValueSet& point = tower.Point(p, names[p]);
        tower.Text(point, "Cull Mode", "OPTIONAL");
        tower.Text(point, "TerrainFollowMode", "NONE");
        tower.Ref(point, "ResourceType", "ResourceTags", "IRON");
        tower.Entry(point, "Asset", "CityBuildings", "", "");
    }
    TestLandmark bare("Bare", {{KitB()}}, 3);
    // The entry still states three points while the pointer to them is null. The load must check
    // the pointer before it trusts the count.
    bare.Entry().m_pAttachmentPoints = nullptr;
    art.Block("Tower")->landmark = &tower.Entry();
    art.Block("Bare")->landmark = &bare.Entry();

    LandmarkArtData data;
    LandmarkArtDefinitions::EntryReaders readers = LandmarkArtFixture::StandInReaders();
    // Set by hand below the six bones of the deep kit; counting the entries would have made the
    // buffer large enough and hidden the case.
    readers.largestBoneCount = 4;
    const uint32_t before = LandmarkArtDiagnostics::ReportCount();
    LandmarkArtDefinitions::Load(data, art.Set(), nullptr, readers);
    const LandmarkAsset* loaded = data.assets.Find(H("Tower"))->get();
    ASSERT_EQ(loaded->attachments.size(), 1u);
    EXPECT_EQ(loaded->attachments[0].nameHash, H("Low"));
    // Bones 1, 2 and 3 add one unit each and the offset adds none, giving 3. Small whole numbers
    // are exact in a float, so no tolerance is needed.
    EXPECT_EQ(loaded->attachments[0].transform.mRow3.z, 3.0f) << "three bones up from the root";
    EXPECT_TRUE(data.assets.Find(H("Bare"))->get()->attachments.empty());
    // One report for Bare's missing point data and three for Tower: High, Negative and Broken.
    const std::vector<std::string> reports = {"BrokenAttachmentBase-Bare", "BrokenAttachmentBase-Tower",
                                              "BrokenAttachmentBase-Tower", "BrokenAttachmentBase-Tower"};
    std::vector<std::string> made = LandmarkArtDiagnostics::SummariesSince(before);
    // Sorting puts Bare before Tower whichever asset was loaded first, so the comparison does not
    // depend on load order.
    std::sort(made.begin(), made.end());
    EXPECT_EQ(made, reports);
    data.Clear();
}

// Reads sixteen floats in a row from m, so the matrix's rows must lie next to each other in
// memory. The number of digits is whatever the caller set on the stream.
void AppendMatrix(std::ostringstream& out, const float* m)
{
    out << "[";
    for (int i = 0; i < 16; ++i)
        out << (i ? "," : "") << m[i];
    out << "]";
}

// Writes the bones exactly as specified, unnormalised turn included, so the script receives the
// raw input and none of the loader's intermediate results.
void AppendBones(std::ostringstream& out, const KitSpec& kit)
{
    out << "{\"bones\":[";
    for (size_t b = 0; b < kit.bones.size(); ++b)
    {
        const BoneDesc& bone = kit.bones[b];
        out << (b ? "," : "") << "{\"parent\":" << bone.parent << ",\"position\":[" << bone.position[0] << ","
            << bone.position[1] << "," << bone.position[2] << "],\"orientation\":[" << bone.orientation[0] << ","
            << bone.orientation[1] << "," << bone.orientation[2] << "," << bone.orientation[3] << "],\"scale\":["
            << bone.scale[0] << "," << bone.scale[1] << "," << bone.scale[2] << "]}";
    }
    out << "]}";
}

TEST(LandmarkAssets, PointTransformsMatchAnIndependentScript)
{
    const std::string python = WorldViewTest::PythonWith("json");
    if (python.empty())
        GTEST_SKIP() << "no python3";
    Loaded f;
    const LandmarkAsset* tower = f.Asset("Tower");
    ASSERT_NE(tower, nullptr);
    // Fatal, because the loop below indexes three attachments.
    ASSERT_EQ(tower->attachments.size(), 3u);
    const KitSpec a = KitA(), b = KitB();
    struct Point
    {
        int skeleton;
        int bone;
        Matrix offset;
    };
    // Listed in the order of the loaded attachments: Roof, Banner, Lamp. Banner refers to skeleton
    // 1, matching the rule that the later model wins, and Lamp repeats Roof because they share a
    // point.
    const Point points[] = {{0, 2, a.pointOffsets[0]}, {1, 1, b.pointOffsets[0]}, {0, 2, a.pointOffsets[0]}};
    std::ostringstream json;
    // Nine significant digits are enough to carry any float through text and back unchanged, so
    // printing adds no difference of its own.
    json.precision(9);
    json << "{\"skeletons\":[";
    AppendBones(json, a);
    json << ",";
    AppendBones(json, b);
    json << "],\"points\":[";
    for (size_t p = 0; p < 3; ++p)
    {
        json << (p ? "," : "") << "{\"skeleton\":" << points[p].skeleton << ",\"bone\":" << points[p].bone
             << ",\"offset\":";
        AppendMatrix(json, points[p].offset.data());
        json << ",\"loaded\":";
        // The loader's result travels beside the input it came from, and the script compares the
        // two.
        AppendMatrix(json, &tower->attachments[p].transform.mRow0.x);
        json << "}";
    }
    json << "]}";
    const std::string path = ::testing::TempDir() + "landmark_attachment_points.json";
    // The stream is a temporary, destroyed at the end of this statement, so the file is flushed
    // and closed before the script opens it.
    std::ofstream(path) << json.str();
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        python + " " LANDMARK_TESTS_DIR "/Fixtures/landmark_attachment_transforms.py " + path, status);
    // Both the exit status and the printed count are checked, so a script that succeeds without
    // looking at all three points still fails the test.
    EXPECT_EQ(status, 0) << output;
    EXPECT_NE(output.find("3 points checked, 0 differ"), std::string::npos) << output;
    // Reached even after a mismatch, because the EXPECT checks above do not leave the function.
    std::remove(path.c_str());
}
TEST(LandmarkArt, TwoLoadsOfTheSameArtGiveTheSameTables)
{
    {
        // Both loads are alive together, so their records sit at different addresses; equal dumps
        // therefore show that no address leaks into the text.
        Loaded first;
        Loaded second;
        const std::string dump = LandmarkArtDump::Tables(first.data);
        EXPECT_EQ(dump, LandmarkArtDump::Tables(second.data));
        // Guards the comparison above, which two dumps without any points would also pass.
        EXPECT_NE(dump.find("\"points\":[["), std::string::npos) << "the dump holds attachment points";
    }
    // The same check on the fixture's own art, with one load cleared before the next begins. The
    // three searches at the end make sure the compared text covers groups, buildings and bases.
    std::string dumps[2];
    for (std::string& dump : dumps)
    {
        LandmarkArtFixture::Art art;
        ASSERT_TRUE(art.Read());
        LandmarkArtData data;
        LandmarkArtDefinitions::Load(data, art.Set(), nullptr, LandmarkArtFixture::StandInReaders());
        dump = LandmarkArtDump::Tables(data);
        data.Clear();
    }
    EXPECT_EQ(dumps[0], dumps[1]);
    EXPECT_NE(dumps[0].find("\"groups\":[{"), std::string::npos) << "the fixture's generators have block groups";
    EXPECT_NE(dumps[0].find("\"buildings\":[{"), std::string::npos) << "the fixture's districts have buildings";
    EXPECT_NE(dumps[0].find("\"bases\":[["), std::string::npos) << "and a base variant";
}
TEST(LandmarkArt, AReloadIntoTheSameTablesGivesTheSameTablesFromTheSameRecordBlocks)
{
    LandmarkArtFixture::Art art;
    ASSERT_TRUE(art.Read());
    LandmarkArtData data;
    std::string dumps[3];
    size_t blocks[3][3];
    // No Clear between the rounds: each load has to replace what the one before left in the
    // tables.
    for (int load = 0; load < 3; ++load)
    {
        LandmarkArtDefinitions::Load(data, art.Set(), nullptr, LandmarkArtFixture::StandInReaders());
        dumps[load] = LandmarkArtDump::Tables(data);
        blocks[load][0] = data.assetPool.BlockCount();
        blocks[load][1] = data.districtPool.BlockCount();
        blocks[load][2] = data.buildingPool.BlockCount();
    }
    EXPECT_EQ(dumps[1], dumps[0]);
    EXPECT_EQ(dumps[2], dumps[0]);
    EXPECT_GT(data.assetPool.Live(), 0u);
    for (int pool = 0; pool < 3; ++pool)
    {
        EXPECT_GT(blocks[0][pool], 0u) << pool;
        // Equal block counts after the first and third loads mean reloading does not make the
        // pools grow. The loop's first check rules out pools that were simply unused.
        EXPECT_EQ(blocks[2][pool], blocks[0][pool]) << "pool " << pool << " used its blocks again";
    }
    data.Clear();
    // Clear must give back every record of all three pools; the sum is zero only if each count is,
    // as the counts are unsigned and small.
    EXPECT_EQ(data.assetPool.Live() + data.districtPool.Live() + data.buildingPool.Live(), 0u);
}

TEST(LandmarkArt, AReloadOfOtherArtGivesWhatAFreshLoadOfItGives)
{
    // The fixture, its districts without their generators, the district tests' cultures
    // beside it, and nothing: each loaded into tables that held another art before, in an
    // order that grows and shrinks every table.
    using LandmarkArtFixture::ReadData;
    const std::vector<std::string> fixture = LandmarkArtFixture::FixtureDocuments();
    std::vector<std::string> withCultures = LandmarkArtBuilders::CultureDocuments();
    withCultures.insert(withCultures.end(), fixture.begin(), fixture.end());
    // Indexed by the order below: 0 the fixture, 1 landmarks alone, 2 the fixture with cultures, 3
    // no documents, 4 generators alone.
    const std::vector<std::vector<std::string>> arts = {
        fixture, {ReadData("Landmarks.artdef")}, withCultures, {}, {ReadData("CityGenerators.artdef")}};
    // Among the steps are full to partial (0 to 1), full to empty (2 to 3) and empty to full (3 to
    // 0), so leftovers from a larger art would show up in a smaller one.
    const int order[] = {0, 1, 0, 2, 3, 0, 4, 2, 1};
    LandmarkArtData reloaded;
    for (const int which : order)
    {
        SCOPED_TRACE(testing::Message() << "art " << which);
        LandmarkArtFixture::Art art(arts[which]);
        ASSERT_TRUE(art.Read());
        std::string fresh;
        uint32_t freshNames = 0;
        {
            // The yardstick: the same art loaded into new tables, dumped and then cleared before
            // the reload starts.
            LandmarkArtData data;
            LandmarkArtDefinitions::Load(data, art.Set(), nullptr, LandmarkArtFixture::StandInReaders());
            fresh = LandmarkArtDump::Tables(data);
            // The name registry is reached through Get and shared by both loads, so its count is
            // noted here, before the second load can change it.
            freshNames = LandmarkNameRegistry::Get().Count();
            data.Clear();
        }
        const LandmarkArtDefinitions::LoadSummary summary =
            LandmarkArtDefinitions::Load(reloaded, art.Set(), nullptr, LandmarkArtFixture::StandInReaders());
        EXPECT_EQ(LandmarkArtDump::Tables(reloaded), fresh);
        EXPECT_EQ(LandmarkNameRegistry::Get().Count(), freshNames);
        EXPECT_EQ(summary.assets, reloaded.assetPositions.size()) << "every asset has its position";
        // Looking a district up by its key must lead to the very record the table holds at that
        // place, not to one left from the previous art.
        for (uint32_t d = 0; d < reloaded.districts.Count(); ++d)
            EXPECT_EQ(reloaded.FindDistrict(reloaded.districts.KeyAt(d)), reloaded.districts.ValueAt(d).get());
    }
    reloaded.Clear();
}

TEST(LandmarkArtPool, RecordsLiveInBlocksAndARecordAliveAtAResetKeepsItsPlace)
{
    // Declared before the pointers, so it is destroyed after them: a record's deleter refers back
    // to its pool.
    ArtRecordPool<LandmarkAsset> pool;
    std::vector<ArtRecordPtr<LandmarkAsset>> records;
    // One record more than a block holds, which forces the second block.
    for (uint32_t i = 0; i < ArtRecordPool<LandmarkAsset>::kBlockRecords + 1; ++i)
    {
        records.push_back(pool.New());
        records.back()->nameHash = i;
        records.back()->attachments.resize(i % 3); // a record's own heap memory goes with it
    }
    EXPECT_EQ(pool.BlockCount(), 2u);
    EXPECT_EQ(pool.Live(), records.size());
    const LandmarkAsset* first = records[0].get();
    // Destroying the pointers returns the records, bringing Live to 0. That has to happen before
    // the reset for the pool to start again at its front.
    records.clear();
    EXPECT_EQ(pool.Live(), 0u);
    pool.Reset();
    ArtRecordPtr<LandmarkAsset> again = pool.New();
    EXPECT_EQ(again.get(), first) << "a reset with no record alive starts at the front";
    EXPECT_EQ(again->nameHash, 0u) << "a record comes fresh";
    again->nameHash = 77;
    pool.Reset(); // `again` still lives: its block is left to it
    ArtRecordPtr<LandmarkAsset> other = pool.New();
    EXPECT_NE(other.get(), again.get());
    EXPECT_EQ(again->nameHash, 77u);
    // Two blocks came from the first filling; the reset with `again` alive leads to a third, since
    // its place may not be handed out.
    EXPECT_EQ(pool.BlockCount(), 3u);

    // A record from the heap converts and is deleted as it was made.
    ArtRecordPtr<LandmarkAsset> heap = std::make_unique<LandmarkAsset>();
    heap->attachments.resize(2);
    // A null pool in the deleter marks a record that came from the heap, so releasing it deletes
    // it and leaves the pool's count alone.
    EXPECT_EQ(heap.get_deleter().pool, nullptr);
    heap.reset();
    // The two are `again` and `other`; the heap record was not counted.
    EXPECT_EQ(pool.Live(), 2u);
}

TEST(LandmarkAssets, PositionTableKeepsTheFirstPositionThroughGrowthAndClear)
{
    // Hashes alike in their low bits run into one another; hash 0 is a hash like any other.
    AssetPositionTable table;
    EXPECT_EQ(table.Find(0), nullptr) << "empty";
    // Shifting by 12 leaves the low twelve bits zero in all thousand hashes, and i = 0 yields the
    // hash 0, which must not be mistaken for a free slot.
    for (uint32_t i = 0; i < 1000; ++i)
        table.emplace(i << 12, i);
    // A second position for a held hash is ignored: the lookup of 5 << 12 below still gives 5, and
    // the size stays 1000.
    table.emplace(5u << 12, 77);
    EXPECT_EQ(table.size(), 1000u);
    for (uint32_t i = 0; i < 1000; ++i)
    {
        const uint32_t* position = table.Find(i << 12);
        ASSERT_NE(position, nullptr) << i;
        EXPECT_EQ(*position, i) << "the first position stays";
    }
    // Absent, yet with the same low bits as the held hashes, so the search must pass through their
    // run and still come to an end.
    EXPECT_EQ(table.Find(1000u << 12), nullptr);
    EXPECT_EQ(table.Find(1), nullptr);
    table.clear();
    EXPECT_EQ(table.size(), 0u);
    EXPECT_EQ(table.Find(0), nullptr);
    // This hash held 3 before clearing. Finding 9 proves the old entry is gone, since a surviving
    // one would have kept its first position.
    table.emplace(3u << 12, 9);
    ASSERT_NE(table.Find(3u << 12), nullptr);
    EXPECT_EQ(*table.Find(3u << 12), 9u) << "a position after clearing";
}
TEST(LandmarkAssets, PositionTableTakesTheSlotItsFindKeptOrSearchesAgain)
{
    // Hashes alike in their low bits share a probe run: a slot kept by a find must not be
    // filled blindly once the table changed under it.
    struct Row
    {
        const char* name;
        bool emplaceBetween; // another hash takes the kept slot before Take
        bool growBetween;    // the table grows before Take
    };
    const Row rows[] = {{"straight", false, false}, {"slot taken", true, false}, {"table grown", false, true}};
    for (const Row& row : rows)
    {
        AssetPositionTable table;
        for (uint32_t i = 0; i < 5; ++i)
            table.emplace(i << 12, i);
        EXPECT_NE(table.FindForTake(2u << 12), nullptr) << row.name << ": a held hash is found";
        // A miss makes the table remember the hash and the slot where it would go. This must be
        // the last find before Take, which is given a position but no hash.
        EXPECT_EQ(table.FindForTake(7u << 12), nullptr) << row.name;
        if (row.emplaceBetween)
            table.emplace(9u << 12, 90);
        if (row.growBetween)
            for (uint32_t i = 100; i < 200; ++i)
                table.emplace(i << 12, i);
        // Files 70 under 7 << 12, the hash last asked for. If the remembered slot was filled or
        // the table grew in the meantime, it has to search again, or it would overwrite 9 << 12 or
        // write to an outdated place.
        table.Take(70);
        const uint32_t* taken = table.Find(7u << 12);
        ASSERT_NE(taken, nullptr) << row.name;
        EXPECT_EQ(*taken, 70u) << row.name;
        for (uint32_t i = 0; i < 5; ++i)
        {
            const uint32_t* held = table.Find(i << 12);
            ASSERT_NE(held, nullptr) << row.name << " " << i;
            EXPECT_EQ(*held, i) << row.name << ": the held positions stay";
        }
        if (row.emplaceBetween)
        {
            ASSERT_NE(table.Find(9u << 12), nullptr) << row.name;
            EXPECT_EQ(*table.Find(9u << 12), 90u) << row.name;
        }
        // Five at first plus the one taken make 6; the slot-taken row ends at 7 and the grown row
        // at 106. A lost or doubled entry would change the sum.
        EXPECT_EQ(table.size(), 6u + (row.emplaceBetween ? 1u : 0u) + (row.growBetween ? 100u : 0u)) << row.name;
    }
}

TEST(LandmarkAssets, VariantListsKeepOrderPastTheirPlacesAndThroughTableGrowth)
{
    // One key with five assets (past the two kept in place, once duplicated), and enough keys
    // for the variant table to move its lists to the heap.
    LandmarkAsset assets[5];
    LandmarkVariantSet set;
    // The three parts are combined by XOR, and 1 ^ 2 ^ 3 is 0, so this list also tests that a key
    // of zero works.
    for (LandmarkAsset& asset : assets)
        EXPECT_TRUE(set.AddVariant(1, 2, 3, &asset));
    EXPECT_FALSE(set.AddVariant(1, 2, 3, &assets[3])) << "an asset once per list";
    // With the other two parts zero, the key is the number itself: forty separate lists of one
    // asset each.
    for (uint32_t key = 100; key < 140; ++key)
        set.AddVariant(key, 0, 0, &assets[key % 5]);
    const LandmarkAssetList* list = set.variants.Find(1 ^ 2 ^ 3);
    ASSERT_NE(list, nullptr);
    ASSERT_EQ(list->size(), 5u);
    // The assets must come back in the order they were added, even though the list outgrew its two
    // built-in places and the table grew around it.
    for (size_t i = 0; i < 5; ++i)
        EXPECT_EQ((*list)[i], &assets[i]) << i;
    EXPECT_EQ(list->front(), &assets[0]);
    // Key 117 was given asset 117 % 5 = 2, which checks that a short list also survives the
    // table's growth.
    EXPECT_EQ(*set.variants.Find(117)->begin(), &assets[2]);

    // Five assets are past the places kept inside the list, so this moves a list whose contents
    // have already spilled over.
    LandmarkAssetList moved = std::move(*set.variants.Find(1 ^ 2 ^ 3));
    EXPECT_EQ(moved.size(), 5u);
    EXPECT_EQ(moved[4], &assets[4]);
    EXPECT_TRUE(set.variants.Find(1 ^ 2 ^ 3)->empty()) << "a list moved from is empty";
}
} // namespace LandmarkAssetTests
