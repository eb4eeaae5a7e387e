// The model library over model packages written by our writer and loaded by the package
// loader: entries with baked containers, bindings, boxes and fog-of-war draw data, reloads,
// unloads that leave nothing behind, and damaged or memory-starved packages.
#include "Graphics/ArtDefs/ArtDefManager.h"
#include "Graphics/ArtDefs/AssetLibraryRegistry.h"
#include "Graphics/Libraries/ModelLibrary.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/ArtDefs/Tests/ResourceTestSupport.h"

#include "BLP/Entries/EntryReflection.h"
#include "BLP/Entries/ModelPackageReflection.h"
#include "BLP/Loader/PackageLibrary.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/Hash.h"
#include "Graphics/ShaderRegistry.h"
#include "PackageTool/PackageAssembler.h"
#include "Platform/Utf.h"
#include "ZhqModelFramework/Granny_SDK/GrannyGlue.h"

#include <gtest/gtest.h>

namespace ModelLibraryTests
{
using BLP::BigDataType;

// The object goes in with its defaults and is filled through the returned pointer afterwards. That
// works because the collection keeps the pointer and not a copy.
template <class K> K* Add(ZhqModel::UserDataCollection& collection)
{
    auto* object = new K();
    collection.Add(object);
    return object;
}

// Takes the base package type, so a ModelPackage can be passed as it is. The hash in the map
// element must equal the entry's own.
template <class E> E* MakeEntry(BLP::Package& package, const char* name)
{
    auto* entry = new E();
    entry->m_Name.Assign(name);
    entry->m_nNameHash = BLP::HashName(name);
    BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
    element.nNameHash = entry->m_nNameHash;
    element.pEntry = entry;
    return entry;
}

// The root is written with the type info of ModelPackage, so its fog-of-war arrays go into the
// file along with the base package. A failed assembly is reported with the writer's error text,
// but the bytes are returned all the same and the test goes on.
std::vector<uint8_t> WriteModelPackage(const ModelPackage& package)
{
    BLP::RegisterEntryDescriptors();
    // Entries point at fog-of-war assets: the assets go first so the pointers name elements.
    PackageTool::AssembleOptions options;
    // The package is captured by reference, which holds because the callback is used within the
    // AssemblePackage call below, while the caller's package is alive.
    options.prepare = [&package](Serialization::PackageWriter& writer) {
        const auto& assets = package.m_FOWPackage.Assets;
        PackageTool::WriteArrayFirst(writer, assets.Data(),
                                     Serialization::GetTypeInfo<FOWMeshVisSystem::PackageAsset>(), assets.Size());
    };
    std::vector<uint8_t> bytes;
    std::string error;
    EXPECT_TRUE(
        PackageTool::AssemblePackage(bytes, &package, Serialization::GetTypeInfo<ModelPackage>(), options, &error))
        << error;
    return bytes;
}

// Each flag damages one place of an otherwise valid package, and the default damages nothing. The
// cases below fill it by position, so a new flag belongs at the end.
struct Hostility
{
    bool hugeTexture = false;
    bool badMaterial = false;
    bool endlessVertices = false;
    bool meshPastTheEnd = false; // the model's mesh range leaves its container's meshes
};

// "Tank": one Unit model (one primitive group, a lit material on texture 0) with a behaviour,
// a box and fog-of-war asset 0; "Ghost": no models, the same asset.
std::vector<uint8_t> ModelFile(const Hostility& hostile = {})
{
    ModelPackage package;
    ResourceTest::PackageBuilder build(package);
    // The valid buffer has 4 vertices of 24 bytes, 96 bytes in all. The damaged one claims
    // 0xFFFFFFFF vertices over the same 96 bytes, which would come to about 103 GB.
    build.VertexBuffer("vb", "VF_TerrainPacked", hostile.endlessVertices ? 0xFFFFFFFFu : 4, 4 * 24);
    // 12 indices of 2 bytes make the 24 bytes given.
    build.IndexBuffer("ib", 2, 12, 24);
    // The damaged texture claims 16384 x 16384 texels but brings 100 bytes of data.
    if (hostile.hugeTexture)
        build.Texture("diffuse", 16384, 16384, 1, 1, 0, 0, 100);
    else
        build.Texture("diffuse", 4, 4, 1);

    FOWMeshVisSystem::PackageData& fow = package.m_FOWPackage;
    fow.Materials.PushBack()->nBaseTexture_ID = 0;
    fow.GeoAABBs.PushBack(FOWMeshVisSystem::PackageAABB{});
    FOWMeshVisSystem::PackageBatch& batch = *fow.Batches.PushBack();
    batch.nTriangleCount = 2;
    // The package has one fog-of-war material, so 0 is the single valid index.
    batch.nMaterialIndex = hostile.badMaterial ? 1000000u : 0u;
    fow.Assets.PushBack()->nBatchCount = 1;

    auto* tank = MakeEntry<ModelPackageEntry>(package, "Tank");
    tank->AddBigDataDependency({BigDataType::VB, 0});
    tank->AddBigDataDependency({BigDataType::IB, 0});
    tank->AddBigDataDependency({BigDataType::TEXTURE, 0});
    ZhqModel::ContainerDesc& model = *tank->m_ModelDesc.PushBack();
    model.m_AssetClassName.Assign("Unit");
    // The container gets one mesh below, so a count of 2 makes the model's range run one past the
    // end.
    model.m_Models.PushBack()->m_nMeshCount = hostile.meshPastTheEnd ? 2 : 1;
    model.m_Meshes.PushBack()->m_nGroupCount = 1;
    ZhqModel::ContainerDesc::PrimGroup& group = *model.m_PrimGroups.PushBack();
    auto* range = Add<ModelPrimGroupData>(group.m_UserData);
    range->m_VertexBuffer = 0;
    range->m_IndexBuffer = 0;
    // Six indices are two triangles, half of what the index buffer holds.
    range->m_nIndexCount = 6;
    Add<ModelMaterialData>(model.m_Materials.PushBack()->m_UserData)->m_nDiffuseTint = 0;
    tank->m_BehaviorDesc.PushBack()->m_Timelines.Name.Assign("Walk");
    tank->m_ModelAABBs.PushBack(ZhqBoundBox{{0, 0, 0}, {1, 2, 3}});
    // Both entries take the address of the same asset element, which is what lets the test expect
    // one shared set of draw data. The address is taken after the last push to the array, so it
    // cannot move.
    tank->m_pFOWAsset = &fow.Assets[0];
    MakeEntry<ModelPackageEntry>(package, "Ghost")->m_pFOWAsset = &fow.Assets[0];
    return build.File(WriteModelPackage(package));
}

// An allocator that fails for any size, to act out a machine with no memory left.
void* RefuseArrays(size_t)
{
    return nullptr;
}

// The library as the tests name it.
struct NamedModelLibrary : ModelLibrary
{
    // Gives the library a default constructor for the fixture. The name also appears in the log
    // line the memory test expects.
    NamedModelLibrary() : ModelLibrary("Models") {}
};

struct ModelLibraryTest : ResourceTest::LibraryFixture<NamedModelLibrary>
{
    // The same file name is written on each call, so a reload finds new bytes under the path it
    // already knows. The frame at the end sends out the uploads of the resources just made.
    void Pass(const std::vector<uint8_t>& file, bool reload = false)
    {
        LoaderTest::WriteBytes(folder.File("models.blp"), file);
        const std::u16string path = folder.Wide("models.blp");
        const char16_t* list[] = {path.c_str()};
        if (reload)
            loader.ReloadPackages(&library, list, 1);
        else
            loader.LoadPackages(&library, list, 1);
        loader.WaitForLoads();
        loader.CloseFiles();
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
    }
    ModelEntry* Entry(const char* name) { return ModelEntry::FromHeader(library.FindEntry(name)); }
};

TEST_F(ModelLibraryTest, EntriesHoldTheirModelsAndShareTheirAssetsDrawDataAcrossReloads)
{
    // The second turn reloads on top of the first with no unload between, and the full set of
    // expectations must hold again. The entries are looked up anew in each turn, since a reload
    // may replace them.
    for (bool reload : {false, true})
    {
        SCOPED_TRACE(reload ? "reload" : "load");
        Pass(ModelFile(), reload);
        ModelEntry* tank = Entry("Tank");
        ModelEntry* ghost = Entry("Ghost");
        ASSERT_NE(tank, nullptr);
        ASSERT_NE(ghost, nullptr);
        EXPECT_EQ(&tank->m_Header, library.FindEntry("Tank"));
        ASSERT_EQ(tank->m_nModelCount, 1u);
        ASSERT_NE(tank->m_pDrawData, nullptr);
        const ZhqModel::ModelDrawData& drawn = tank->m_pDrawData[0];
        EXPECT_EQ(drawn.m_Draws.Size(), 6u) << "the six passes of a rigid Unit";
        ASSERT_FALSE(drawn.m_StateBlocks.Empty());
        const BLP::Package& package = *tank->m_Header.m_pRecord->m_pHeaderObject;
        // The flag gathers over the blocks because not each one has the diffuse texture in slot 0:
        // shader set 43 does, while set 57 declares it in slot 1.
        bool diffuse = false;
        for (uint32_t block : drawn.m_StateBlocks)
        {
            Graphics::DrawState state{};
            ASSERT_TRUE(Graphics::Renderer::CopyStateBlock(block, state));
            EXPECT_EQ(state.vertexBuffer, package.m_VBs[0].m_hGraphicsHandle);
            // Without this, two zero handles would satisfy the comparison above.
            EXPECT_NE(state.vertexBuffer, 0u);
            diffuse = diffuse || state.textures[0] == package.m_Textures[0].m_hGraphicsHandle;
        }
        EXPECT_TRUE(diffuse) << "g_DiffuseTexture";
        ASSERT_NE(tank->m_pBoundingBoxes, nullptr);
        EXPECT_EQ(tank->m_pBoundingBoxes->m_v3Max.z, 3.0f);
        // The asset has a single batch, from which three draws are made.
        EXPECT_EQ(ModelLibrary::GetFOWDrawCount(*tank), 3u);

        EXPECT_EQ(ghost->m_nModelCount, 0u) << "no behaviours: no models";
        EXPECT_EQ(ghost->m_pDrawData, nullptr);
        EXPECT_EQ(ghost->m_pBindings, nullptr);
        // Equal pointers, not just equal contents: the draw data belongs to the asset, so an entry
        // must not free it while the other still uses it.
        EXPECT_EQ(ghost->m_pFOWDrawData, tank->m_pFOWDrawData) << "one asset, one draw data";
        EXPECT_EQ(ModelLibrary::GetFOWDrawCount(*ghost), 3u);
        EXPECT_EQ(ModelLibrary::FindFOWDrawData(library.FindEntry("Ghost")), tank->m_pFOWDrawData);
    }
    // Only a model library's own references are read as model entries.
    BLP::PackageLibrary other;
    BLP::PackageRecord otherRecord;
    otherRecord.m_pLibrary = &other;
    // Three references that lead to no model entry: one whose record belongs to a plain library,
    // one left without a record, and null. Reading the first as a ModelEntry would interpret
    // foreign memory.
    BLP::PackageEntryRef foreign, unloaded;
    foreign.m_pRecord = &otherRecord;
    for (const BLP::PackageEntryRef* reference : {&foreign, &unloaded, static_cast<BLP::PackageEntryRef*>(nullptr)})
        EXPECT_EQ(ModelLibrary::FindFOWDrawData(reference), nullptr);
    ModelEntry none;
    EXPECT_EQ(ModelLibrary::GetFOWDrawCount(none), 0u);
    loader.UnloadAll();
    // The entries of the first load count here too, so this also shows that the reload gave back
    // what it replaced.
    EXPECT_EQ(library.GetEntryPool().GetLiveCount(), 0u);
}

TEST_F(ModelLibraryTest, HostilePackagesGetALineEachAndThePassCompletes)
{
    struct Case
    {
        const char* name;
        Hostility hostile;
        const char* line;
    };
    const Case cases[] = {
        {"a huge texture with 100 bytes", {true, false, false, false}, " Texture 'diffuse' of package 'models.blp'"},
        {"a batch naming material 1,000,000", {false, true, false, false}, " Fog-of-war batch 0 names records"},
        {"a vertex buffer of 0xFFFFFFFF vertices",
         {false, false, true, false},
         " Vertex buffer 'vb' of package 'models.blp'"},
        {"a model's meshes past its container's",
         {false, false, false, true},
         " Model 0 of entry 'Tank': mesh, group or material indices outside their arrays; drawn empty."},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        ArtTest::LogCapture log;
        Pass(ModelFile(c.hostile));
        // Exactly one line for the damage, so a bad package neither passes in silence nor floods
        // the log.
        EXPECT_EQ(log.Count(c.line), 1u);
        ModelEntry* tank = Entry("Tank");
        ASSERT_NE(tank, nullptr) << "the entry is still made";
        // The damage stays local: a batch with a bad material costs the asset its draws, but the
        // entry is still found.
        if (c.hostile.badMaterial)
        {
            EXPECT_EQ(ModelLibrary::GetFOWDrawCount(*tank), 0u);
        }
        if (c.hostile.meshPastTheEnd)
        {
            // The array keeps its element for the damaged model, now empty, so model indices stay
            // valid for whoever draws the entry.
            ASSERT_NE(tank->m_pDrawData, nullptr);
            EXPECT_TRUE(tank->m_pDrawData[0].Empty());
        }
        // Unloaded within the loop, so the next case loads the same file name from a clean start
        // instead of adding to this one.
        loader.UnloadAll();
        Graphics::Renderer::FlushResources();
    }
}

TEST_F(ModelLibraryTest, AnEntryWithoutMemoryForItsArraysIsNotCreated)
{
    // Set before the load, because the arrays are allocated while the entries are being made.
    library.SetArrayAllocator(&RefuseArrays);
    ArtTest::LogCapture log;
    Pass(ModelFile());
    // An entry that cannot get its arrays is left out entirely, so a lookup never returns one half
    // built.
    EXPECT_EQ(library.FindEntry("Tank"), nullptr);
    EXPECT_EQ(log.Count(" Model entry 'Tank' of library 'Models': no memory"), 1u);
    ASSERT_NE(Entry("Ghost"), nullptr) << "an entry without models needs no arrays";
    EXPECT_EQ(ModelLibrary::GetFOWDrawCount(*Entry("Ghost")), 3u);
    loader.UnloadAll();
}
} // namespace ModelLibraryTests

namespace ModelLibraryTests
{
// The same package goes through the whole chain of manager, registry and library instead of the
// loader alone. The library fixture is not used here, so the test starts the renderer, the vertex
// formats and Granny itself.
TEST(ModelLibraryPassTest, ALoadReloadAndUnloadThroughTheManagerLeaveNothingBehind)
{
    WorldViewTestRenderer renderer;
    renderer.Start();
    ASSERT_TRUE(Graphics::ShaderRegistry::InitVertexFormats());
    Granny::Initialize();
    // The baselines are taken after the start-up work, so that buffers and textures made by it are
    // not mistaken for leaks.
    Graphics::Renderer::FlushResources();
    const uint32_t liveBuffers = Graphics::Renderer::GetLiveBufferCount();
    const uint32_t liveTextures = Graphics::Renderer::GetLiveHandleCount();
    {
        // The inner scope destroys the library, the provider and the folder before the final
        // counts are read.
        ArtTest::TempFolder folder;
        ArtTest::MemoryProvider provider;
        ModelLibrary library("Models");
        AssetLibraryRegistry::Get().RegisterLibrary("Models", &library);
        const std::string package = folder.Path() + "/Mod/models.blp";
        folder.Write("Mod/models.blp", "");
        LoaderTest::WriteBytes(package, ModelFile());
        // These calls build the path the manager follows: consumer "Units" needs library "Models",
        // the library holds package "models", and the package's file is listed under the hash of
        // "Mod".
        provider.Library("Models", {"models"});
        provider.PackageFiles("models", {{provider.HashName("Mod"), Platform::Utf8ToUtf16(package)}});
        provider.Consumer("Units", {"Units.artdef"}, {"Models"});
        provider.ArtDefFiles("Units.artdef",
                             {Platform::Utf8ToUtf16(folder.Write(
                                 "Units.artdef", ArtTest::ArtDefText("Units", "Scouts", {{"Scout", "Speed", 3.0f}})))});
        ArtTest::RecordingConsumer units;
        ArtDefManager* manager = ArtDefManager::Setup(&provider);
        manager->RegisterConsumer("Units", &units, 1);
        for (bool reload : {false, true})
        {
            SCOPED_TRACE(reload ? "reload" : "load");
            // The second turn marks the libraries that use the package as dirty before issuing the
            // loads, which makes it a reload.
            if (reload)
                manager->MarkLibrariesDirtyForBLP(provider.HashName("models"));
            manager->IssueAllLoads(0);
            manager->WaitForLoads();
            ModelEntry* tank = ModelEntry::FromHeader(library.FindEntry("Tank"));
            ASSERT_NE(tank, nullptr);
            EXPECT_EQ(tank->m_nModelCount, 1u);
            EXPECT_EQ(ModelLibrary::GetFOWDrawCount(*tank), 3u);
            EXPECT_EQ(tank->m_pDrawData[0].m_Draws.Size(), 6u);
        }
        // At least one call is asked for; whether the reload configures the consumer again is left
        // open.
        EXPECT_GE(units.Configures(), 1u);
        // The frame goes out before the shutdown, so the uploads of textures just made are sent
        // before those textures are released.
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
        // The manager stops while the library is still registered. The registry holds a pointer to
        // a local object, so the library has to be unregistered before this scope ends.
        ArtDefManager::Shutdown();
        AssetLibraryRegistry::Get().UnregisterLibrary(&library);
        EXPECT_EQ(library.GetEntryPool().GetLiveCount(), 0u);
        library.Clear();
    }
    // Releases take effect at the flush; counting before it would report buffers and textures
    // already given up.
    Graphics::Renderer::FlushResources();
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), liveBuffers);
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), liveTextures);
    renderer.Stop();
}
} // namespace ModelLibraryTests
