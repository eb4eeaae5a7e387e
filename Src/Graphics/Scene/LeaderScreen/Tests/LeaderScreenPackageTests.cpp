// The leader screen over packages written by our writer and loaded into its own registries:
// a leader head with its light rig shown in three dimensions, and pictures made resident,
// shown through the image control with their own pixels, and given back at the game's end.
#include "Graphics/Scene/LeaderScreen/LeaderScreen.h"

#include "BLP/AssetObjects/ArtDefSet.h"
#include "BLP/Entries/EntryReflection.h"
#include "BLP/Entries/LeaderFallbackEntry.h"
#include "BLP/Entries/LeaderHeadEntry.h"
#include "BLP/Entries/LeaderLightRigEntry.h"
#include "BLP/Package/Hash.h"
#include "Events/Events_Base.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Graphics/ArtDefs/Tests/ResourceTestSupport.h"
#include "Graphics/Libraries/LeaderHeadLibrary.h"
#include "Graphics/Libraries/LeaderScreenLibraries.h"
#include "Graphics/Scene/LeaderScreen/LeaderScene.h"
#include "Graphics/Scene/LeaderScreen/Tests/LeaderFixture.h"
#include "KilnUI/Controls/Image/ImageControl.h"
#include "KilnUI/Events/UIEventSystem.h"

#include <gtest/gtest.h>

#include <fstream>
#include <iterator>

namespace LeaderScreenPackageTests
{
using BLP::BigDataType;

// Adds one named entry of type E to the package and returns it so the caller can fill in its own
// fields. The name's hash is stored twice, on the entry and on the map element, and the two must
// agree, so both come from one BLP::HashName call. The element stores the bare pointer from new,
// so the returned entry and the one in the package are the same object.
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

// Pictures of one colour each: "PIC_CALM" 8 x 4 of (10, 200, 30), "PIC_ANGRY" 4 x 4 of (220, 20, 40).
std::vector<uint8_t> Solid(uint32_t width, uint32_t height, uint8_t r, uint8_t g, uint8_t b)
{
    // Four bytes a texel in the order red, green, blue, alpha, with alpha fixed at 255. An 8 x 4
    // picture gives 32 texels, or 128 bytes.
    std::vector<uint8_t> pixels;
    for (uint32_t i = 0; i < width * height; ++i)
        pixels.insert(pixels.end(), {r, g, b, 255});
    return pixels;
}

// Writes the two pictures as package bytes. Widths and red values both differ between them, so a
// test can tell which one was shown from either.
std::vector<uint8_t> PictureFile()
{
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    ResourceTest::PackageBuilder build(package);
    build.TextureWithPixels("calm", 28, 8, 4, 1, Solid(8, 4, 10, 200, 30));
    build.TextureWithPixels("angry", 28, 4, 4, 1, Solid(4, 4, 220, 20, 40));
    // h_tx is the position of the texture in the order of the build calls above: 0 is "calm" and 1
    // is "angry". Swapping those calls without changing these numbers would give each entry the
    // other picture.
    MakeEntry<LeaderFallbackPackage_Entry>(package, "PIC_CALM")->h_tx = 0;
    MakeEntry<LeaderFallbackPackage_Entry>(package, "PIC_ANGRY")->h_tx = 1;
    return build.File(ResourceTest::WritePlainPackage(package));
}

// Writes a package with one light rig and no textures. Its three cube handles are all 7, which no
// texture of this package answers to.
std::vector<uint8_t> RigFile()
{
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    ResourceTest::PackageBuilder build(package);
    auto* rig = MakeEntry<Leader_LightRig_PackageEntry>(package, "RIG_WARM");
    rig->environment_cube_handle = rig->irradiance_cube_handle = rig->strand_irradiance_cube_handle = 7;
    // The strengths differ so that a test can tell from the loaded rig in which order the lights
    // were taken over; everything else about the three lights is equal.
    for (float strength : {1.0f, 2.0f, 3.0f})
    {
        Leader_LightRig_PackageEntry::Light light;
        light.dir = ZhqVector3{0.0f, 0.0f, -1.0f};
        light.intensity = ZhqVector3{strength, strength, strength};
        light.casts_shadows = true;
        rig->lights.PushBack(light);
    }
    return build.File(ResourceTest::WritePlainPackage(package));
}

// One matte node over a small mesh, no textures.
std::vector<uint8_t> HeadFile()
{
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    ResourceTest::PackageBuilder build(package);
    // Four vertices of 24 bytes make 96 bytes, and six indices of 2 bytes make 12. Six indices are
    // the two triangles that n_prims states below, so the three numbers have to change together.
    build.VertexBuffer("vb", "VF_TerrainPacked", 4, 4 * 24);
    build.IndexBuffer("ib", 2, 6, 12);
    auto* head = MakeEntry<LeaderHeadPackageEntry>(package, "HEAD_ADA");
    // A dependency is a pair of buffer type and index, which is why both can say 0: the first
    // vertex buffer and the first index buffer.
    head->AddBigDataDependency({BigDataType::VB, 0});
    head->AddBigDataDependency({BigDataType::IB, 0});
    LeaderHeadPackageEntry::RenderNode& node = *head->render_nodes.PushBack();
    node.n_prims = 2;
    // The method is hashed with the renderer's HashName, while entry names use the one in BLP. The
    // two are not to be exchanged, since the draw's method is found through this value.
    node.method_hash = Graphics::Renderer::HashName("matte");
    head->bounding_verts.PushBack(ZhqVector3{0.0f, 0.0f, 1.0f});
    head->bigdata_strand_cps = 9; // no hair buffer
    return build.File(ResourceTest::WritePlainPackage(package));
}

// Builds one art field: name is the parameter the leader screen looks up and entry is the package
// entry it points to. Both go into the XML unescaped, so they must not contain quotes, ampersands
// or angle brackets.
std::string Blp(const std::string& name, const std::string& entry)
{
    return "<Element class=\"AssetObjects::BLPEntryValue\"><m_EntryName text=\"" + entry + "\"/><m_ParamName text=\"" +
           name + "\"/></Element>";
}

// Runs each test against real package files: the bytes built above are written to a temporary
// folder, read back by the loader into the three registries, and tied to leaders through art
// documents. LEADER_ADA gets a head and a rig, LEADER_BRAN only pictures. The live handle count
// taken at the start is compared at the end, so every test here is also a leak test.
class LeaderScreenPackageTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        // The renderer and the vertex formats come before the packages, because the head's vertex
        // buffer names its format.
        renderer.Start();
        ASSERT_TRUE(Graphics::ShaderRegistry::InitVertexFormats());
        Granny::Initialize();
        LocalMachineEventSystem::RegisterEvents();
        KilnUI::UIEventSystem::RegisterEvents();
        // Leftovers of an earlier test are reset and flushed before the count is taken, otherwise
        // their later release would hide a leak of this test. The count also has to precede the
        // first Load, so that textures brought in by the packages are not part of the baseline.
        LeaderScreen_ResetForTests();
        Graphics::Renderer::FlushResources();
        liveTextures = Graphics::Renderer::GetLiveHandleCount();
        Load("Leader", "heads.blp", HeadFile());
        Load("LeaderLighting", "rigs.blp", RigFile());
        Load("LeaderFallback", "pictures.blp", PictureFile());
        AssetObjects::ArtDefSet leaders, pictures;
        ASSERT_TRUE(ArtTest::MergeDocuments(
            {ArtTest::ArtDefDocument(
                "Leaders",
                ArtTest::CollectionXml(
                    "Leaders", ArtTest::ElementXml("LEADER_ADA", Blp("Leader_BLP_Entry", "HEAD_ADA") +
                                                                     Blp("Leader_Lightrig_BLP_Entry", "RIG_WARM"))))},
            leaders));
        // Only DEFAULT and ANGRY have pictures. A request for any other animation of LEADER_BRAN
        // therefore ends at PIC_CALM.
        const std::string animations = ArtTest::ElementXml("DEFAULT", Blp("BLP Entry", "PIC_CALM")) +
                                       ArtTest::ElementXml("ANGRY", Blp("BLP Entry", "PIC_ANGRY"));
        ASSERT_TRUE(ArtTest::MergeDocuments(
            {ArtTest::ArtDefDocument(
                "LeaderFallback",
                ArtTest::CollectionXml("Leaders", "<Element><m_ChildCollections>" +
                                                      ArtTest::CollectionXml("Animations", animations) +
                                                      "</m_ChildCollections><m_Name text=\"LEADER_BRAN\"/>"
                                                      "<m_Fields><m_Values/></m_Fields></Element>"))},
            pictures));
        LeaderScreen_ConfigureLeaders(leaders);
        LeaderScreen_ConfigureFallbacks(pictures);
    }
    void TearDown() override
    {
        // The screen is shut down first, while the loader, the registries and the entries it may
        // still hold exist. The flush comes right before the count, so that handles already given
        // back are not reported as left over, and the renderer stops last because the count is
        // read from it.
        LeaderScreen_Shutdown();
        LeaderScreen_ShutdownWorldView();
        LeaderScreen_ResetForTests();
        loader.Shutdown();
        for (const char* name : {"Leader", "LeaderLighting", "LeaderFallback"})
            LeaderScreen_GetRegistry(name)->Clear();
        Events::DestroySystems();
        KilnUI::UIEventSystem::ResetForTests();
        Graphics::Renderer::FlushResources();
        EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), liveTextures) << "no texture left";
        renderer.Stop();
    }
    // Sends the bytes through a file and the loader instead of filling the registry directly. It
    // returns only after the loads are done, the files are closed and one frame has passed, so a
    // test can use the entries at once.
    void Load(const char* registry, const char* file, const std::vector<uint8_t>& bytes)
    {
        LoaderTest::WriteBytes(folder.File(file), bytes);
        // The string needs a name of its own: list holds only a pointer into it, which would
        // dangle if taken from a temporary.
        const std::u16string path = folder.Wide(file);
        const char16_t* list[] = {path.c_str()};
        loader.LoadPackages(LeaderScreen_GetRegistry(registry), list, 1);
        loader.WaitForLoads();
        loader.CloseFiles();
        Frame();
    }
    void Frame()
    {
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
    }
    // Ends a frame in which the scene was rendered, handing over its five streams. It needs a
    // scene renderer, so the picture tests use Frame instead.
    void EndRecordedFrame()
    {
        LeaderSceneRenderer* scene = LeaderScreen_GetView().renderer;
        LeaderTest::EndFrame({scene->stream, scene->blitter.GetStream(), scene->resolver.GetStream(),
                              scene->skin.stream, scene->ambientOcclusion.stream});
    }

    // Members are destroyed in reverse order, so the loader goes before the folder that holds its
    // files, and both go before the renderer.
    WorldViewTestRenderer renderer;
    LoaderTest::TempFolder folder;
    BLP::PackageLoader loader;
    uint32_t liveTextures = 0;
};

// Follows a head from its package file to a draw call: the art record picks head and rig, and the
// frame must then hold one main pass with one draw, for the head's one render node.
TEST_F(LeaderScreenPackageTest, ALoadedHeadIsShownWithItsRig)
{
    const int32_t options[1] = {3};
    LeaderScreen_Setup(0, options, 0, 0);
    LeaderScreen_UpdateQuality(3);
    LeaderScreen_ShowLeader(true, true, "LEADER_ADA");
    ASSERT_FALSE(LeaderScreen_GetView().fallbackMode);
    LeaderSceneRenderer* scene = LeaderScreen_GetView().renderer;
    ASSERT_NE(scene, nullptr);
    const LeaderHeadEntry* head = LeaderScene_GetActorEntry(scene, 0);
    ASSERT_NE(head, nullptr);
    EXPECT_EQ(head->m_Header.m_nNameHash, BLP::HashName("HEAD_ADA"));
    ASSERT_NE(scene->rig, nullptr);
    EXPECT_EQ(scene->rig->lightCount, 3u);
    // The rig was written with strengths 1, 2, 3. Finding 3 at index 0 shows that the order is
    // reversed on loading; with the order kept it would be 1.
    EXPECT_EQ(scene->rig->lights[0].intensity.x, 3.0f) << "the last light of the entry first";
    LeaderScreenFrame frame;
    frame.width = 64;
    frame.height = 48;
    LeaderScreen_Update(0.1f);
    LeaderScreen_Render(0, frame, nullptr);
    const auto sets = LeaderTest::Submitted();
    const auto main = LeaderTest::Named(sets, "Leader Main Pass");
    ASSERT_EQ(main.size(), 1u);
    ASSERT_EQ(main[0]->draws.size(), 1u);
    EXPECT_EQ(main[0]->draws[0].method, 6u) << "matte draws with its kind";
    EndRecordedFrame();
}

TEST_F(LeaderScreenPackageTest, PicturesAreShownWithTheirPixelsAndGivenBackAtTheEnd)
{
    const int32_t options[1] = {0};
    LeaderScreen_Setup(0, options, 0, 0);
    KilnUI::ImageControl image;
    LeaderScreen_SetImageControl(&image);
    LeaderScreen_ShowLeader(true, false, "LEADER_BRAN");
    ASSERT_TRUE(LeaderScreen_GetView().fallbackMode);
    // The comma flushes first and counts second. The count is taken before any animation is
    // requested, so no picture is part of it yet.
    const uint32_t before = (Graphics::Renderer::FlushResources(), Graphics::Renderer::GetLiveHandleCount());
    struct Case
    {
        const char* animation;
        uint32_t width;
        uint8_t red;
    };
    // ANGRY has its own picture, 4 wide with red 220. DREAMING has none and falls back to DEFAULT,
    // which is PIC_CALM, 8 wide with red 10.
    for (const Case& c : {Case{"ANGRY", 4, 220}, Case{"DREAMING", 8, 10}})
    {
        LeaderScreen_PlayAnimation(c.animation, 0, nullptr);
        LeaderScreen_Update(0.1f);
        Frame();
        const uint16_t handle = image.GetTextureHandle();
        ASSERT_NE(handle, 0u) << c.animation;
        Graphics::TextureRecord record;
        ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(handle, record));
        EXPECT_EQ(record.width, c.width) << c.animation;
        const uint8_t* bytes = Graphics::Renderer::GetTextureBytes(handle);
        ASSERT_NE(bytes, nullptr);
        EXPECT_EQ(bytes[0], c.red) << c.animation;
        // Both pictures are 4 high and are scaled to the height of the back buffer. With a height
        // of 400 the scale is 100, so the widths become 400 and 800.
        EXPECT_FLOAT_EQ(image.GetSize().x, float(c.width) * float(Graphics::Renderer::GetBackBufferHeight()) / 4.0f);
    }
    // The earlier picture was given back when the next was chosen; the last at the end.
    Graphics::Renderer::FlushResources();
    // Two pictures have been shown by now, yet only one handle more than before may be alive; two
    // would mean that the first was kept.
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), before + 1);
    // The control lets go of its texture as well as the screen. The count can only return to its
    // starting value after both, and after the frame and flush below.
    image.ReleaseTexture();
    LeaderScreen_Shutdown();
    Frame();
    Graphics::Renderer::FlushResources();
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), before);
    EXPECT_EQ(LeaderScreen_GetView().currentFallback, nullptr);
}

// The run tree's own leader pictures (Tools/LeaderArtWriter) through their art
// (Data/Base/ArtDefs/LeaderFallback.artdef): a leader without pictures of its own greets with
// the default leader's greeting picture and otherwise shows its calm one, each 8 x 12 texels in
// the two bands of colour the headless run's picture check looks for.
TEST_F(LeaderScreenPackageTest, TheRunTreesPicturesGreetAndRest)
{
    std::ifstream package(LEADER_PICTURES_PACKAGE, std::ios::binary);
    ASSERT_TRUE(package) << LEADER_PICTURES_PACKAGE;
    // The extra parentheses around the first argument keep the line from being read as a function
    // declaration.
    const std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(package)), std::istreambuf_iterator<char>());
    // Goes into the same registry as the fixture's pictures, and the art configured below adds to
    // the fixture's records in the same way. LEADER_VISITOR is not a leader the fixture defines.
    Load("LeaderFallback", "LeaderPictures.blp", bytes);
    std::ifstream art(BASE_ARTDEFS_DIR "/LeaderFallback.artdef");
    const std::string text((std::istreambuf_iterator<char>(art)), std::istreambuf_iterator<char>());
    AssetObjects::ArtDefSet pictures;
    ASSERT_TRUE(ArtTest::MergeDocuments({text}, pictures));
    LeaderScreen_ConfigureFallbacks(pictures);

    const int32_t options[1] = {0};
    LeaderScreen_Setup(0, options, 0, 0);
    KilnUI::ImageControl image;
    LeaderScreen_SetImageControl(&image);
    LeaderScreen_ShowLeader(true, false, "LEADER_VISITOR");
    struct Case
    {
        const char* animation;
        uint8_t top[3], bottom[3];
    };
    for (const Case& c :
         {Case{"GREETING", {200, 70, 60}, {60, 170, 110}}, Case{"DEFAULT", {70, 130, 180}, {230, 200, 90}}})
    {
        SCOPED_TRACE(c.animation);
        LeaderScreen_PlayAnimation(c.animation, 0, nullptr);
        LeaderScreen_Update(0.1f);
        Frame();
        const uint16_t handle = image.GetTextureHandle();
        ASSERT_NE(handle, 0u);
        Graphics::TextureRecord record;
        ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(handle, record));
        EXPECT_EQ(record.width, 8u);
        EXPECT_EQ(record.height, 12u);
        const uint8_t* texels = Graphics::Renderer::GetTextureBytes(handle);
        ASSERT_NE(texels, nullptr);
        // The picture has 12 rows of 8 texels at 4 bytes each, without padding. The last texel is
        // number 95 and starts at byte 380.
        const uint8_t* last = texels + (12 * 8 - 1) * 4;
        for (int i = 0; i < 3; ++i)
        {
            EXPECT_EQ(texels[i], c.top[i]) << "channel " << i << " of the first texel";
            EXPECT_EQ(last[i], c.bottom[i]) << "channel " << i << " of the last texel";
        }
    }
    // The control is a local and is gone before TearDown counts the handles, so its texture is
    // released here.
    image.ReleaseTexture();
}
} // namespace LeaderScreenPackageTests
