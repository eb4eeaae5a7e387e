// The leader-screen and environment libraries over packages written by our writer: fallback
// pictures made resident and evicted, light rigs with their cubes and lights, the game
// environment's sun and lighting, and the texture record of single-texture entries.
#include <cstring>

#include "BLP/Entries/EntryReflection.h"
#include "BLP/Entries/FOWTextureEntry.h"
#include "BLP/Entries/LeaderFallbackEntry.h"
#include "BLP/Package/Hash.h"
#include "Graphics/Libraries/LeaderScreenLibraries.h"
#include "Graphics/ShaderRegistry.h"
#include "Graphics/ArtDefs/Tests/ResourceTestSupport.h"

#include <gtest/gtest.h>

namespace LeaderScreenLibrariesTests
{
using BLP::BigDataType;

// The name's hash is stored twice, in the entry and in its map element, and the two must agree.
// The map keeps the bare pointer, so a caller can go on filling the returned entry until the
// package is written.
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

// Textures "still" (8 x 4) and "cube" (4 x 4); "Still" shows texture 0, "Nowhere" texture 9;
// "Rig" takes the cube for two cubes and index 5 (past the textures) for the irradiance cube,
// with two lights; "Bare" has no lights and names cube 2 (past the textures) for all; "Dawn" the environment with the
// cube.
std::vector<uint8_t> LeaderFile()
{
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    ResourceTest::PackageBuilder build(package);
    // The order of these two calls fixes the texture indices: "still" becomes 0 and "cube" 1, the
    // numbers the handles and dependencies below rely on.
    build.Texture("still", 8, 4, 1);
    build.Texture("cube", 4, 4, 1);

    MakeEntry<LeaderFallbackPackage_Entry>(package, "Still")->h_tx = 0;
    // With two textures the valid indices are 0 and 1. The entry can still be found by name, but
    // its picture cannot be made resident.
    MakeEntry<LeaderFallbackPackage_Entry>(package, "Nowhere")->h_tx = 9;

    auto* rig = MakeEntry<Leader_LightRig_PackageEntry>(package, "Rig");
    // The dependency names the texture that exists; the irradiance index 5 is left undeclared.
    rig->AddBigDataDependency({BigDataType::TEXTURE, 1});
    rig->environment_cube_handle = 1;
    rig->irradiance_cube_handle = 5;
    rig->strand_irradiance_cube_handle = 1;
    Leader_LightRig_PackageEntry::Light key;
    key.dir = ZhqVector3{0.0f, -1.0f, 0.5f};
    key.intensity = ZhqVector3{2.0f, 1.5f, 1.0f};
    key.casts_shadows = true;
    rig->lights.PushBack(key);
    // The fill light sets neither direction nor shadows, so the test also sees the default of
    // casts_shadows arrive as false.
    Leader_LightRig_PackageEntry::Light fill;
    fill.intensity = ZhqVector3{0.25f, 0.25f, 0.5f};
    rig->lights.PushBack(fill);
    auto* bare = MakeEntry<Leader_LightRig_PackageEntry>(package, "Bare");
    // Index 2 equals the texture count, the first value out of range. A bounds check written with
    // <= instead of < would let it through, which index 5 alone would not show.
    bare->environment_cube_handle = bare->irradiance_cube_handle = bare->strand_irradiance_cube_handle = 2;

    auto* dawn = MakeEntry<GameEnvironmentPackageEntry>(package, "Dawn");
    dawn->AddBigDataDependency({BigDataType::TEXTURE, 1});
    // This is an element's address, not an index, so the textures have to be added before it is
    // taken: a later push could move the array.
    dawn->m_pCube = &package.m_Textures[1];
    dawn->m_vSunDirection = ZhqVector3{0.25f, -0.75f, 0.5f};
    dawn->m_vSunIntensity = ZhqVector3{3.0f, 2.5f, 2.0f};
    // The whole coefficient struct is filled as one flat run of floats, each with its own value,
    // so a shifted or partial copy shows. Index 23 gets 0.125 x 24 = 3.0, which the environment
    // test reads back as B1[3]. Multiples of 0.125 are exact in binary, so == is enough.
    float* coefficients = &dawn->m_kSHCoeffs.R0[0];
    for (uint32_t i = 0; i < sizeof(dawn->m_kSHCoeffs) / sizeof(float); ++i)
        coefficients[i] = 0.125f * float(i + 1);
    auto* fog = MakeEntry<FOWTexturePackageEntry>(package, "Fog");
    // Fog takes texture 0 while Dawn takes texture 1, so a lookup that returned a fixed record
    // would fail for one of them.
    fog->m_pTexture = &package.m_Textures[0];
    return build.File(ResourceTest::WritePlainPackage(package));
}

// A test loads the same file into one of the three libraries. SetUp takes a count of live handles,
// and TearDown expects the same count again, so a leak fails any test here even if its body does
// not look for one.
struct LeaderScreenTest : testing::Test
{
    void SetUp() override
    {
        renderer.Start();
        // Releases still pending are carried out before the baseline is read; counted in, they
        // would hide a leak of the same size.
        Graphics::Renderer::FlushResources();
        liveTextures = Graphics::Renderer::GetLiveHandleCount();
    }
    void TearDown() override
    {
        // The loader goes first, while the libraries it loaded into still exist. The count has to
        // be read after the flush and before the renderer stops.
        loader.Shutdown();
        fallbacks.Clear();
        rigs.Clear();
        environments.Clear();
        Graphics::Renderer::FlushResources();
        EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), liveTextures) << "no texture left";
        renderer.Stop();
    }
    void Pass(BLP::PackageLibrary& library, const char* file)
    {
        LoaderTest::WriteBytes(folder.File(file), LeaderFile());
        const std::u16string path = folder.Wide(file);
        // The list holds a pointer into the local path, so the path has to live until WaitForLoads
        // returns.
        const char16_t* list[] = {path.c_str()};
        loader.LoadPackages(&library, list, 1);
        loader.WaitForLoads();
        loader.CloseFiles();
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
    }
    // The uploads of textures just made go out before they may be released.
    void Frame()
    {
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
    }
    // Flushing first makes a release visible at once. The difference is unsigned: a count below
    // the baseline wraps to a huge number and fails the comparison too.
    uint32_t Live()
    {
        Graphics::Renderer::FlushResources();
        return Graphics::Renderer::GetLiveHandleCount() - liveTextures;
    }

    WorldViewTestRenderer renderer;
    LoaderTest::TempFolder folder;
    // Declared before the libraries, the loader is destroyed after them, which is why TearDown
    // shuts it down explicitly.
    BLP::PackageLoader loader;
    LeaderFallbackLibrary fallbacks;
    LeaderLightRigLibrary rigs;
    GameEnvironmentLibrary environments;
    uint32_t liveTextures = 0;
};

TEST_F(LeaderScreenTest, AFallbackPictureHoldsItsTextureOnlyWhileShown)
{
    ArtTest::LogCapture log;
    Pass(fallbacks, "fallbacks.blp");
    LeaderFallbackEntry* still = LeaderFallbackEntry::FromHeader(fallbacks.FindEntry("Still"));
    ASSERT_NE(still, nullptr);
    EXPECT_EQ(Live(), 0u) << "no texture before it is shown";

    still->Evict(); // never resident
    EXPECT_EQ(still->m_hTexture, 0u);
    EXPECT_EQ(still->m_nWidth, 0u);
    EXPECT_EQ(still->m_nHeight, 0u);

    still->MakeResident();
    // The second call must change nothing: one texture is live afterwards, and the single Evict
    // below brings the count back to 0, so residency is a flag and not a count of calls.
    still->MakeResident();
    Frame();
    EXPECT_EQ(Live(), 1u) << "made once";
    EXPECT_NE(still->m_hTexture, 0u);
    EXPECT_EQ(still->m_hTexture, still->m_Header.m_pRecord->m_pHeaderObject->m_Textures[0].m_hGraphicsHandle);
    EXPECT_EQ(still->m_nWidth, 8u);
    EXPECT_EQ(still->m_nHeight, 4u);
    EXPECT_EQ(still->m_bResident, 1u);

    still->Evict();
    EXPECT_EQ(Live(), 0u);
    EXPECT_EQ(still->m_hTexture, 0u);
    EXPECT_EQ(still->m_nWidth, 0u);
    EXPECT_EQ(still->m_bResident, 0u);

    LeaderFallbackEntry* nowhere = LeaderFallbackEntry::FromHeader(fallbacks.FindEntry("Nowhere"));
    ASSERT_NE(nowhere, nullptr);
    // A bad index is found when the picture is asked for: the entry stays non-resident and one
    // line names the index.
    nowhere->MakeResident();
    EXPECT_EQ(nowhere->m_bResident, 0u);
    EXPECT_EQ(log.Count(" Leader picture 'Nowhere': texture 9 is not in its package"), 1u);
    // Shown again after an eviction and left that way on purpose, so that unloading has a live
    // texture to release; TearDown's count proves it did.
    still->MakeResident();
    Frame();
    loader.UnloadAll(); // the package takes the shown texture with it
}

TEST_F(LeaderScreenTest, LightRigsKeepTheBlackCubeForMissingTexturesAndCopyTheirLights)
{
    Pass(rigs, "rigs.blp");
    LeaderLightRigEntry* rig = LeaderLightRigEntry::FromHeader(rigs.FindEntry("Rig"));
    ASSERT_NE(rig, nullptr);
    const uint32_t cube = rig->m_Header.m_pRecord->m_pHeaderObject->m_Textures[1].m_hGraphicsHandle;
    EXPECT_GT(cube, 9u);
    EXPECT_EQ(rig->m_hEnvironmentCube, cube);
    // The fallback works per cube: the bad index costs the rig this one, while its two neighbours
    // keep the real texture.
    EXPECT_EQ(rig->m_hIrradianceCube, LeaderLightRigEntry::kBlackCube) << "index past the textures";
    EXPECT_EQ(rig->m_hStrandIrradianceCube, cube);
    // Fatal on failure, since the lines below index the second light.
    ASSERT_EQ(rig->m_nLightCount, 2u);
    EXPECT_EQ(rig->m_pLights[0].dir.z, 0.5f);
    EXPECT_EQ(rig->m_pLights[0].intensity.y, 1.5f);
    EXPECT_TRUE(rig->m_pLights[0].CastsShadows());
    EXPECT_EQ(rig->m_pLights[1].intensity.z, 0.5f);
    EXPECT_FALSE(rig->m_pLights[1].CastsShadows());

    LeaderLightRigEntry* bare = LeaderLightRigEntry::FromHeader(rigs.FindEntry("Bare"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(bare->m_nLightCount, 0u);
    EXPECT_EQ(bare->m_hEnvironmentCube, LeaderLightRigEntry::kBlackCube);
    loader.UnloadAll();
    EXPECT_EQ(Live(), 0u);
}

TEST_F(LeaderScreenTest, TheEnvironmentCopiesItsSunAndLightingAndNamesItsCube)
{
    Pass(environments, "environment.blp");
    BLP::PackageEntryRef* reference = environments.FindEntry("Dawn");
    GameEnvironmentEntry* dawn = GameEnvironmentEntry::FromHeader(reference);
    ASSERT_NE(dawn, nullptr);
    BLP::Package& package = *dawn->m_Header.m_pRecord->m_pHeaderObject;
    // The cast is unchecked; it holds because "Dawn" was written as this type. The source lives in
    // the package, so it is compared before UnloadAll.
    const auto* source = static_cast<const GameEnvironmentPackageEntry*>(reference->Resolve());
    ASSERT_NE(source, nullptr);
    EXPECT_NE(dawn->m_hCube, 0u);
    EXPECT_EQ(dawn->m_hCube, package.m_Textures[1].m_hGraphicsHandle);
    EXPECT_EQ(dawn->m_vSunDirection, source->m_vSunDirection);
    EXPECT_EQ(dawn->m_vSunIntensity, (ZhqVector3{3.0f, 2.5f, 2.0f}));
    EXPECT_EQ(std::memcmp(&dawn->m_kSHCoeffs, &source->m_kSHCoeffs, sizeof(dawn->m_kSHCoeffs)), 0);
    EXPECT_EQ(dawn->m_kSHCoeffs.B1[3], 0.125f * 24.0f);

    EXPECT_EQ(GetEntryTextureRecord(reference), &package.m_Textures[1]);
    EXPECT_EQ(GetEntryTextureRecord(environments.FindEntry("Fog")), &package.m_Textures[0]);
    EXPECT_EQ(GetEntryTextureRecord(environments.FindEntry("Still")), nullptr) << "not a single-texture entry";
    EXPECT_EQ(GetEntryTextureRecord(nullptr), nullptr);
    loader.UnloadAll();
    EXPECT_EQ(Live(), 0u);
}
} // namespace LeaderScreenLibrariesTests
