// Landmark assets over packages written by our writer and loaded by the package loader into the
// landmark library: the cook data read in place, and damaged packages that load or fail without
// harm to the asset reader.
#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/Entries/EntryReflection.h"
#include "BLP/Package/Hash.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/ArtDefs/Tests/ResourceTestSupport.h"
#include "Graphics/Libraries/LandmarkLibraries.h"
#include "Graphics/ShaderRegistry.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtData.h"
#include "Graphics/WorldView/Landmarks/LandmarkArtDiagnostics.h"
#include "Graphics/WorldView/Map/WorldViewNames.h"

#include <gtest/gtest.h>

#include <deque>

namespace LandmarkAssetPackageTests
{
// Strings that outlive the package built from them.
struct Strings
{
    // A deque never moves its elements when it grows at the end, so pointers handed out earlier
    // stay good; a vector would break them.
    BLP::PackageString* Make(const char* text) { return &pool.emplace_back(text); }
    std::deque<BLP::PackageString> pool;
};

// Makes a value whose parameter name points into the pool, so the strings must outlive it.
template <class V> V* Named(Strings& strings, const char* name)
{
    V* value = new V();
    value->m_pParamName = strings.Make(name);
    return value;
}

// "Tower": three attachment points with text, reference, entry and flag values; no models, so
// no point can be placed.
std::vector<uint8_t> TowerFile(Strings& strings)
{
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    ResourceTest::PackageBuilder build(package);
    auto* tower = new LandmarkPackageEntry();
    tower->m_Name.Assign("Tower");
    // The same hash goes into the entry and its map element, and Build passes it on when it asks
    // for the asset.
    tower->m_nNameHash = BLP::HashName("Tower");
    BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
    element.nNameHash = tower->m_nNameHash;
    element.pEntry = tower;
    // The points differ only in their name and in the asset entry of the same name; the other four
    // values are equal.
    for (const char* name : {"Roof", "Banner", "Lamp"})
    {
        AttachmentPointCookData& point = *tower->m_AttachmentPointCookData.PushBack();
        point.m_pName = strings.Make(name);
        auto* cull = Named<BLP::StringValue>(strings, "Cull Mode");
        cull->m_pValue = strings.Make("IMPORTANT");
        point.m_ValueSet.AddValue(cull);
        auto* follow = Named<BLP::StringValue>(strings, "TerrainFollowMode");
        follow->m_pValue = strings.Make("Average Height");
        point.m_ValueSet.AddValue(follow);
        auto* resource = Named<BLP::ArtDefReferenceValue>(strings, "ResourceType");
        resource->m_pRootCollectionName = strings.Make("ResourceTags");
        resource->m_pElementName = strings.Make("IRON");
        point.m_ValueSet.AddValue(resource);
        auto* asset = Named<BLP::BLPEntryValue>(strings, "Asset");
        asset->m_pLibraryName = strings.Make("CityBuildings");
        asset->m_pEntryName = strings.Make(name);
        point.m_ValueSet.AddValue(asset);
        auto* randomize = Named<BLP::BoolValue>(strings, "RandomizeAnims");
        randomize->m_bValue = false;
        point.m_ValueSet.AddValue(randomize);
    }
    return build.File(ResourceTest::WritePlainPackage(package));
}

// The attachment assets: every entry name resolves.
class AnyAsset final : public AssetObjects::BLPEntryResolver
{
public:
    // Gives its own address for any entry name, whatever the other two arguments are, and null
    // only for a null name.
    const void* Resolve(const char*, const char*, const char* entry) override { return entry ? this : nullptr; }
};

// Runs a package file through the real loader and then the asset reader. The library belongs to
// the base fixture, so the destructor here can unregister it while it still exists.
struct LandmarkAssetPackageTest : ResourceTest::LibraryFixture<LandmarkLibrary>
{
    // The asset reader reads only the entries of registered landmark libraries.
    LandmarkAssetPackageTest() { AssetLibraryRegistry::Get().RegisterLibrary("CityBuildings", &library); }
    ~LandmarkAssetPackageTest() override { AssetLibraryRegistry::Get().UnregisterLibrary(&library); }

    // One load pass of the file; the asset of "Tower" when it loaded (its reports counted).
    const LandmarkAsset* Build(const std::vector<uint8_t>& file, LandmarkArtData& data)
    {
        // The same file name is written on each call, so a test that calls this again clears its
        // data and unloads the loader in between.
        LoaderTest::WriteBytes(folder.File("landmarks.blp"), file);
        const std::u16string path = folder.Wide("landmarks.blp");
        const char16_t* list[] = {path.c_str()};
        loader.LoadPackages(&library, list, 1);
        loader.WaitForLoads();
        loader.CloseFiles();
        BLP::PackageEntryRef* entry = library.FindEntry("Tower");
        // Null here means the load left no "Tower" in the library. It returns before the pose is
        // made, so there is nothing to free on this path.
        if (!entry)
            return nullptr;
        LandmarkArtDefinitions::AssetContext context;
        context.packages = &assets;
        context.art = &art;
        granny_world_pose* pose = Granny::NewTempWorldPose(4);
        context.pose = pose;
        const LandmarkAsset* asset =
            LandmarkArtDefinitions::BuildLandmarkAsset(data, BLP::HashName("Tower"), entry, context);
        // The pose is needed only during the build and is freed whether or not an asset came back.
        Granny::FreeTempWorldPose(pose);
        return asset;
    }
    AnyAsset assets;
    AssetObjects::ArtDefSet art;
    Strings strings;
};

TEST_F(LandmarkAssetPackageTest, CookDataIsReadInPlaceAndUnplacedPointsAreDropped)
{
    const std::vector<uint8_t> file = TowerFile(strings);
    LandmarkArtData data;
    // The reports are kept outside the fixture, so the test marks the count first and compares
    // only what follows; reports from earlier tests would otherwise spoil the match. Three points
    // with two reports each make the six expected.
    const uint32_t before = LandmarkArtDiagnostics::ReportCount();
    const LandmarkAsset* asset = Build(file, data);
    ASSERT_NE(asset, nullptr);
    ASSERT_NE(asset->model, nullptr);
    EXPECT_EQ(asset->model->m_nAttachmentPoints, 3u);
    EXPECT_TRUE(asset->attachments.empty()) << "no models: no bone carries a point";
    // Each point once for its resource type (the art has no such collection), once as dropped.
    EXPECT_EQ(LandmarkArtDiagnostics::SummariesSince(before),
              std::vector<std::string>(6, "BrokenAttachmentBase-Tower"));
    // The data goes before the package, because the asset's model is read in place and points into
    // the loaded file.
    data.Clear();
    loader.UnloadAll();
}

TEST_F(LandmarkAssetPackageTest, AnEntryOfAnotherLibraryIsNoLandmark)
{
    const std::vector<uint8_t> file = TowerFile(strings);
    LandmarkArtData data;
    // Has to happen before Build, since the reader looks at the registration while it builds. The
    // file is the same as in the test above, so registration alone makes the difference.
    AssetLibraryRegistry::Get().UnregisterLibrary(&library);
    const LandmarkAsset* asset = Build(file, data);
    ASSERT_NE(asset, nullptr) << "still an asset, as art may name any entry";
    EXPECT_EQ(asset->model, nullptr) << "but not read as a landmark";
    EXPECT_TRUE(asset->attachments.empty());
    CityBlockInfo block;
    EXPECT_FALSE(ReadLibraryCityBlock(library.FindEntry("Tower"), block));
    data.Clear();
    loader.UnloadAll();
}

TEST_F(LandmarkAssetPackageTest, DamagedPackagesLoadOrFailAndTheReaderGoesOn)
{
    ArtTest::LogCapture log;
    const std::vector<uint8_t> file = TowerFile(strings);
    ASSERT_GT(file.size(), 64u);
    // Cuts at 40 lengths and single damaged bytes at 120 places, spread over the file.
    std::vector<std::vector<uint8_t>> damaged;
    // The cuts are evenly spaced from zero up: a file of 4000 bytes is cut at 0, 100, 200 and so
    // on to 3900. The first is an empty file and none is the whole one.
    for (size_t i = 0; i < 40; ++i)
        damaged.emplace_back(file.begin(), file.begin() + static_cast<std::ptrdiff_t>(i * file.size() / 40));
    for (size_t i = 0; i < 120; ++i)
    {
        std::vector<uint8_t> bytes = file;
        // The mask runs from 90 to 209, so it fits a byte and is never zero: each copy differs
        // from the intact file in exactly one byte. With 4800 bytes the damage falls on every
        // 40th.
        bytes[i * bytes.size() / 120] ^= static_cast<uint8_t>(0x5A + i);
        damaged.push_back(std::move(bytes));
    }
    uint32_t loaded = 0;
    for (const std::vector<uint8_t>& bytes : damaged)
    {
        // Fresh data each round, cleared and unloaded at the end, so that a "Tower" from the round
        // before cannot make a refused file look loaded.
        LandmarkArtData data;
        if (const LandmarkAsset* asset = Build(bytes, data))
        {
            ++loaded;
            // The intact file has three points, so damage must not make the reader report more.
            EXPECT_LE(asset->attachments.size(), 3u);
        }
        data.Clear();
        loader.UnloadAll();
    }
    EXPECT_LT(loaded, damaged.size()) << "some damage must be refused";
    EXPECT_GT(loaded, 0u) << "and some reaches the asset reader";
    // Uses the same loader and library as the 160 damaged files, so any state they left broken
    // would show here.
    LandmarkArtData data;
    EXPECT_NE(Build(file, data), nullptr) << "the intact file still loads after the damaged ones";
    data.Clear();
    loader.UnloadAll();
}
} // namespace LandmarkAssetPackageTests
