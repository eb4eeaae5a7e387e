/*
 * Follows a terrain asset from its package entry to the models that a natural wonder draws. The
 * tests work at three depths: entries built in memory and passed to the library by hand, a package
 * file that is assembled, written and loaded with a renderer running, and the base game's data
 * files read from the source tree. The first two go through one shared terrain asset manager,
 * which finds an asset's models by its entry reference, so the tests give their entries back
 * before they end. A damaged asset must leave no models there, only a log line.
 */
#include "ArtFixtures.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/Entries/MapEntryReflection.h"
#include "BLP/Entries/ModelPackageReflection.h"
#include "BLP/Loader/PackageEntryRef.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/ArtDefs/Tests/ResourceTestSupport.h"
#include "Graphics/Libraries/ModelLibrary.h"
#include "Graphics/WorldView/Terrain/NaturalWonderContext.h"
#include "PackageTool/PackageAssembler.h"
#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/Terrain/TerrainMaterialSet.h"
#include "ModelKit/ModelKit.h"
#include "Platform/TextHash.h"
#include "ZhqModelFramework/TerrainAssetModels.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <deque>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <limits>
#include <string>
#include <vector>

namespace TerrainAssetModelsTests
{
// A model entry of `containers` containers, container i holding i + 1 models of one mesh of one
// group, and a box per container, container i's base centred on (10 i, 20, 5).
void FillModelEntry(ModelPackageEntry& entry, uint32_t containers)
{
    for (uint32_t i = 0; i < containers; ++i)
    {
        ZhqModel::ContainerDesc& container = *entry.m_ModelDesc.PushBack();
        // The bound includes i, so container 0 has one model and container 1 has two. They share
        // the container's single mesh, which has a single group, so a start above zero already
        // runs past the end.
        for (uint32_t m = 0; m <= i; ++m)
            container.m_Models.PushBack()->m_nMeshCount = 1;
        container.m_Meshes.PushBack()->m_nGroupCount = 1;
        container.m_PrimGroups.PushBack();
        const float x = 10.0f * float(i);
        // The box is 4 units wide around x = 10 i and y = 20 and stands on z = 5, so container 1's
        // base centre is (10, 20, 5).
        entry.m_ModelAABBs.PushBack(ZhqBoundBox{{x - 2.0f, 18.0f, 5.0f}, {x + 2.0f, 22.0f, 9.0f}});
    }
}

// The terrain kinds' handler, set up as a world-view load does.
AssetLibrary& TerrainAssetHandler()
{
    // EXPECT instead of ASSERT, because a fatal assertion needs a function that returns void and
    // this one returns the library.
    EXPECT_TRUE(TerrainAssetManager::Get().LoadSetup(false, 4));
    AssetLibrary* library = AssetLibraryRegistry::Get().FindLibrary("TerrainAsset");
    EXPECT_NE(library, nullptr);
    return *library;
}

// Allocation gives the reference, and creation fills in the models that the manager finds by it.
// Both passes use the same package entries, so the first pass must leave them intact for the
// second.
TEST(TerrainAssetModelsTest, ALoadedModelEntryBecomesTheAssetsModelsAndItsReleaseClearsThem)
{
    AssetLibrary& library = TerrainAssetHandler();
    TerrainAssetManager& manager = TerrainAssetManager::Get();
    ModelPackageEntry asset;
    FillModelEntry(asset, 2);
    TerrainElementPackageEntry element;
    // Released then freed, and freed without a release: no models stay behind either way.
    for (bool release : {true, false})
    {
        BLP::PackageEntryRef* reference = library.AllocateEntry(&asset);
        BLP::PackageEntryRef* elementReference = library.AllocateEntry(&element);
        ASSERT_NE(reference, nullptr);
        ASSERT_NE(elementReference, nullptr);
        library.CreateEntry(reference, &asset);
        library.CreateEntry(elementReference, &element);
        EXPECT_EQ(manager.FindAssetModels(elementReference), nullptr) << "a terrain element is no terrain asset";
        const ModelFramework::TerrainAssetModels* models = manager.FindAssetModels(reference);
        ASSERT_NE(models, nullptr);
        ASSERT_EQ(models->instanceCount, 2u);
        for (uint32_t i = 0; i < 2; ++i)
        {
            const ModelFramework::TerrainModelInstance& instance = models->instances[i];
            EXPECT_EQ(instance.modelCount, i + 1) << "one model per container model";
            ASSERT_EQ(instance.transformCount, 1u);
            EXPECT_FLOAT_EQ(instance.transforms[0].Position[0], 10.0f * float(i)) << "its box's base centre";
            EXPECT_FLOAT_EQ(instance.transforms[0].Position[1], 20.0f);
            EXPECT_FLOAT_EQ(instance.transforms[0].Position[2], 5.0f);
        }
        EXPECT_EQ(models->placementCount, 0u);
        EXPECT_EQ(models->decalCount, 0u);
        if (release)
        {
            library.ReleaseEntry(reference);
            EXPECT_EQ(manager.FindAssetModels(reference), nullptr);
        }
        library.FreeEntry(reference);
        library.FreeEntry(elementReference);
        EXPECT_EQ(manager.FindAssetModels(reference), nullptr);
    }
}

// Each case starts from a fresh entry with one thing wrong, and the reason must match word for
// word. Changing a refusal message means changing it here too.
TEST(TerrainAssetModelsTest, AHostileOrCutTerrainAssetIsRefusedWithOneNamedLine)
{
    struct Case
    {
        const char* name;
        std::function<void(ModelPackageEntry&)> damage;
        const char* reason;
    };
    // 1025 is one more than the limit. As container i holds i + 1 models, that entry carries
    // 525,825 models, by far the largest here.
    const Case cases[] = {
        {"no containers", [](ModelPackageEntry&) {}, "no containers"},
        {"too many containers", [](ModelPackageEntry& e) { FillModelEntry(e, 1025); }, "more containers than 1024"},
        {"boxes cut off",
         [](ModelPackageEntry& e) {
             FillModelEntry(e, 2);
             e.m_ModelAABBs.m_nCurrSize -= 1;
         },
         "fewer bounding boxes than containers"},
        {"a container without models",
         [](ModelPackageEntry& e) {
             FillModelEntry(e, 1);
             e.m_ModelDesc[0].m_Models.m_nCurrSize = 0;
         },
         "a container without models"},
        {"meshes past the end",
         [](ModelPackageEntry& e) {
             FillModelEntry(e, 1);
             e.m_ModelDesc[0].m_Models[0].m_nMeshStart = 1;
         },
         "a model's meshes run past the container's"},
        {"groups wrapping 32 bits",
         [](ModelPackageEntry& e) {
             FillModelEntry(e, 1);
             // The largest start plus a count of 1 wraps to 0 in 32 bits and would look in range,
             // so the check can't rest on a plain 32-bit sum.
             e.m_ModelDesc[0].m_Meshes[0].m_nGroupStart = std::numeric_limits<uint32_t>::max();
         },
         "a mesh's groups run past the container's"},
        {"a box of no number",
         [](ModelPackageEntry& e) {
             FillModelEntry(e, 1);
             // Ordered comparisons with NaN are false, so a test for min above max alone would let
             // this box through.
             e.m_ModelAABBs[0].m_v3Max.z = std::nanf("");
         },
         "a bounding box that is not finite and ordered"},
    };
    AssetLibrary& library = TerrainAssetHandler();
    for (const Case& c : cases)
    {
        ModelPackageEntry asset;
        c.damage(asset);
        BLP::PackageEntryRef* reference = library.AllocateEntry(&asset);
        ASSERT_NE(reference, nullptr) << c.name;
        // The refusal is logged during creation, so the name has to be set before it.
        reference->m_pName = "HostileSpire";
        ArtFixtures::AnyLogCapture log;
        library.CreateEntry(reference, &asset);
        EXPECT_EQ(TerrainAssetManager::Get().FindAssetModels(reference), nullptr) << c.name;
        const std::string expected =
            std::string("Terrain asset 'HostileSpire' refused: ") + c.reason + "; it places no models\r\n";
        std::vector<std::string> named; // the Renderer.log lines naming it, past their time stamps
        // A captured line is the log's name, a time stamp, a tab and the message. Cutting after
        // the tab drops the time, and a line without a tab is kept whole, because npos + 1 is 0.
        for (const std::string& line : log.Lines())
            if (line.rfind("Renderer.log: ", 0) == 0 && line.find("HostileSpire") != std::string::npos)
                named.push_back(line.substr(line.find('\t') + 1));
        // Compares the whole list, so a missing line fails as surely as a repeated one.
        EXPECT_EQ(named, std::vector<std::string>{expected}) << c.name;
        library.ReleaseEntry(reference);
        library.FreeEntry(reference);
    }
}

// "Spire": one terrain asset model (one primitive group, a lit material on texture 0) with a
// behaviour and a box, as the run tree's wonder package holds it.
std::vector<uint8_t> SpireFile()
{
    BLP::RegisterEntryDescriptors();
    ModelPackage package;
    ResourceTest::PackageBuilder build(package);
    build.VertexBuffer("vb", "VF_TerrainPacked", 4, 4 * 24);
    build.IndexBuffer("ib", 2, 12, 24);
    build.Texture("diffuse", 4, 4, 1);
    auto* spire = new ModelPackageEntry();
    spire->m_Name.Assign("Spire");
    spire->m_nNameHash = BLP::HashName("Spire");
    BLP::Package::EntryMap& row = *package.m_Entries.PushBack();
    row.nNameHash = spire->m_nNameHash;
    row.pEntry = spire;
    // The package has one vertex buffer, one index buffer and one texture, so index 0 names each
    // of them, here and in the draw range and material below.
    spire->AddBigDataDependency({BLP::BigDataType::VB, 0});
    spire->AddBigDataDependency({BLP::BigDataType::IB, 0});
    spire->AddBigDataDependency({BLP::BigDataType::TEXTURE, 0});
    ZhqModel::ContainerDesc& model = *spire->m_ModelDesc.PushBack();
    model.m_AssetClassName.Assign("TerrainAsset");
    model.m_Models.PushBack()->m_nMeshCount = 1;
    model.m_Meshes.PushBack()->m_nGroupCount = 1;
    ZhqModel::ContainerDesc::PrimGroup& group = *model.m_PrimGroups.PushBack();
    auto* range = new ModelPrimGroupData();
    range->m_VertexBuffer = 0;
    range->m_IndexBuffer = 0;
    range->m_nIndexCount = 6;
    group.m_UserData.Add(range);
    auto* material = new ModelMaterialData();
    material->m_nDiffuseTint = 0;
    model.m_Materials.PushBack()->m_UserData.Add(material);
    spire->m_BehaviorDesc.PushBack();
    spire->m_ModelAABBs.PushBack(ZhqBoundBox{{-1, -1, 0}, {1, 1, 4}});
    std::vector<uint8_t> body;
    std::string error;
    EXPECT_TRUE(PackageTool::AssemblePackage(body, &package, Serialization::GetTypeInfo<ModelPackage>(), {}, &error))
        << error;
    return build.File(body);
}

// A terrain asset loaded from its package through the terrain kinds' handler is a model entry
// with draw data, so the wonder that places it has its model to draw, not only its place.
TEST(TerrainAssetModelsTest, ALoadedTerrainAssetsOwnModelsHaveDrawDataAndItsWonderDrawsThem)
{
    // Draw data is made from the package as it loads, so the renderer, the vertex formats and
    // Granny are set up before that.
    WorldViewTestRenderer renderer;
    renderer.Start();
    ASSERT_TRUE(Graphics::ShaderRegistry::InitVertexFormats());
    Granny::Initialize();
    AssetLibrary& library = TerrainAssetHandler();
    ASSERT_NE(dynamic_cast<ModelLibrary*>(&library), nullptr) << "the handler makes its entries' draw data";
    LoaderTest::TempFolder folder;
    BLP::PackageLoader loader;
    LoaderTest::WriteBytes(folder.File("wonders.blp"), SpireFile());
    const std::u16string path = folder.Wide("wonders.blp");
    const char16_t* list[] = {path.c_str()};
    loader.LoadPackages(&library, list, 1);
    // Loads may still be running when LoadPackages returns, so entries are looked up only after
    // this wait.
    loader.WaitForLoads();
    loader.CloseFiles();
    {
        // The enclosing block ends before the package is unloaded, so the wonder context and its
        // attachments, which refer to the loaded entry, are gone by then.
        BLP::PackageEntryRef* reference = library.FindEntry("Spire");
        ASSERT_NE(reference, nullptr);
        const ModelEntry* entry = ModelEntry::FromHeader(reference);
        ASSERT_EQ(entry->m_nModelCount, 1u);
        ASSERT_NE(entry->m_pDrawData, nullptr);
        EXPECT_FALSE(entry->m_pDrawData[0].m_Draws.Empty()) << "the model's passes compiled";
        const ModelFramework::TerrainAssetModels* models = TerrainAssetManager::Get().FindAssetModels(reference);
        ASSERT_NE(models, nullptr);

        WorldView::NaturalWonderContext wonders;
        WorldView::WorldInfo info;
        info.mapWidth = 8;
        info.mapHeight = 8;
        info.hexToWorld[0][0] = 100.0f;
        info.hexToWorld[1][1] = 75.0f;
        info.hexToWorld[3][3] = 1.0f;
        wonders.Setup(info, nullptr);
        std::vector<WorldView::NaturalWonderContext::Attachment> attachments;
        WorldView::NaturalWonderContext::AddAttachments(reference, *models, attachments);
        // Read before the call below moves the attachments away, since the order in which its
        // arguments are evaluated is not fixed.
        const uint32_t count = static_cast<uint32_t>(attachments.size());
        wonders.SetModelList({{reference, BLP::HashName("Spire"), count, 0}}, std::move(attachments));
        // Packs 3 into the upper half and 2 into the lower one, both below the map's width and
        // height of 8. The 3 is made 64 bits wide first, as shifting a 32-bit value by 32 is
        // undefined.
        const uint64_t plot = uint64_t{3} << 32 | 2;
        wonders.AddNaturalWonder(&plot, 1, 0, BLP::HashName("Spire"));
        EXPECT_EQ(wonders.CountPlacedModels(), 1u);
        EXPECT_EQ(wonders.CountDrawnModels(), 1u) << "its own instance draws the entry's model";
        wonders.Shutdown();
    }
    // Teardown runs backwards: the loaded entries go first, then resources are flushed while the
    // renderer still runs, and the renderer stops last.
    loader.UnloadAll();
    loader.Shutdown();
    Graphics::Renderer::FlushResources();
    renderer.Stop();
}

std::string ReadSourceFile(const std::filesystem::path& path)
{
    // Binary mode keeps the file's line endings, on which the search for two closing tags below
    // depends. A file that can't be opened gives an empty string, so the searches in it fail.
    std::ifstream in(path, std::ios::binary);
    return std::string((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
}

// Hands out one reference per resolved entry, and keeps what each named.
class RecordingResolver final : public AssetObjects::BLPEntryResolver
{
public:
    struct Named
    {
        std::string library, package, entry;
    };
    const void* Resolve(const char* library, const char* package, const char* entry) override
    {
        named.push_back({library, package, entry});
        // A deque keeps its elements' addresses when it grows at the end, so references handed out
        // earlier stay valid. They belong to the resolver, which must outlive whatever uses them.
        return &references.emplace_back();
    }
    std::deque<BLP::PackageEntryRef> references;
    std::vector<Named> named;
};

// The base game's "Terrain" art, its library and the package the build writes: the sample map's
// natural wonder is a piece of the material set with a terrain asset, found where the run loads it.
TEST(TerrainAssetModelsTest, TheBaseArtsNaturalWonderReachesTheMaterialSetWithItsAsset)
{
    // The compiler records this file's path. Five levels up from its folder lead past Terrain,
    // WorldView, Graphics and Src to the root, so the test needs the source tree where it was
    // compiled.
    const std::filesystem::path root = std::filesystem::path(__FILE__).parent_path() / "../../../../..";
    const std::string dep = ReadSourceFile(root / "Data/Base/Base.dep");
    const size_t consumer = dep.find("<ConsumerName text=\"Terrain\"/>");
    ASSERT_NE(consumer, std::string::npos);
    // Cuts out this consumer's own part, so that a match in another consumer's row can't pass for
    // it. If the closing tags are missing, the part runs to the end of the text.
    const std::string row = dep.substr(consumer, dep.find("</Element>\n    </Element>", consumer) - consumer);
    EXPECT_NE(row.find("<Element text=\"TerrainMaterials.artdef\"/>"), std::string::npos);
    EXPECT_NE(row.find("<Element text=\"Terrain\"/>"), std::string::npos) << "the consumer loads its library";
    EXPECT_NE(row.find("<LoadsLibraries>true</LoadsLibraries>"), std::string::npos);
    const size_t library = dep.find("<LibraryName text=\"Terrain\"/>");
    ASSERT_NE(library, std::string::npos);
    const std::string packages = dep.substr(library, dep.find("</PackageDependencies>", library) - library);
    EXPECT_NE(packages.find("<Element text=\"BaseTerrainAssets.blp\"/>"), std::string::npos);

    AssetObjects::ArtDefSet art;
    ASSERT_TRUE(ArtTest::MergeDocuments({ReadSourceFile(root / "Data/Base/ArtDefs/TerrainMaterials.artdef")}, art));
    RecordingResolver resolver;
    // Resolving comes before Configure, so the set is built from elements that already have their
    // entry references.
    AssetObjects::ResolvePackageEntries(art, resolver);
    TerrainMaterialSet set;
    set.Configure(art);
    const uint32_t spire = Platform::HashString("FEATURE_AUREVANT_SPIRE");
    EXPECT_TRUE(set.HasNaturalWonderAsset(spire));
    // The spire, then the mere: a lake piece without an asset of its own.
    ASSERT_EQ(set.GetWonderFootprints().size(), 2u);
    EXPECT_EQ(set.GetWonderFootprints()[0].nameHash, spire);
    EXPECT_EQ(set.GetWonderFootprints()[0].slots[0].owner, spire) << "its one plot carries the feature";
    const uint32_t mere = Platform::HashString("FEATURE_AUREVANT_MERE");
    EXPECT_EQ(set.GetWonderFootprints()[1].nameHash, mere);
    EXPECT_FALSE(set.HasNaturalWonderAsset(mere));
    EXPECT_TRUE(set.GetForcedTerrainType(mere).lake);
    EXPECT_EQ(set.GetForcedTerrainType(mere).terrainType, Platform::HashString("Shallows"));
    // Both of its entries name the package the build writes with them, through the library.
    const std::string cmake = ReadSourceFile(root / "cmake/AurevantRunTree.cmake");
    // The size is checked before the list is indexed below. Index 0 is the element and 1 the
    // asset, the order in which the build's line joins them with a colon.
    ASSERT_EQ(resolver.named.size(), 2u);
    for (const RecordingResolver::Named& named : resolver.named)
    {
        EXPECT_EQ(named.library, "Terrain");
        EXPECT_EQ(named.package, "BaseTerrainAssets.blp");
    }
    EXPECT_NE(
        cmake.find("wonders BaseTerrainAssets.blp " + resolver.named[0].entry + ":" + resolver.named[1].entry + "="),
        std::string::npos)
        << "the writer's element and asset names";
    // The names are searched with their quotation marks, so a longer name that merely contains one
    // doesn't count.
    const std::string sample = ReadSourceFile(root / "Sdk/GameCore/Sample/GameCoreSample.cpp");
    EXPECT_NE(sample.find("\"FEATURE_AUREVANT_SPIRE\""), std::string::npos) << "the sample library places it";
    EXPECT_NE(sample.find("\"FEATURE_AUREVANT_MERE\""), std::string::npos) << "and the mere";
}
} // namespace TerrainAssetModelsTests
