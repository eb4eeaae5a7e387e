// The world view's further libraries over packages written by our writer and loaded by the
// package loader: route-decal materials and their texture flags, wonder movies with and
// without decals, the terrain library's bare entries and unloads, and the hex highlights.
#include <vector>

#include "BLP/Entries/EffectEntryReflection.h"
#include "BLP/Entries/EntryReflection.h"
#include "BLP/Entries/MapEntryReflection.h"
#include "BLP/Entries/ModelPackageReflection.h"
#include "BLP/Package/Hash.h"
#include "Graphics/Libraries/HexHighlightLibrary.h"
#include "Graphics/ArtDefs/PackageResources.h"
#include "Graphics/Libraries/RouteDecalMaterialLibrary.h"
#include "Graphics/Libraries/TerrainLibrary.h"
#include "Graphics/Libraries/WonderMovieLibrary.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "PackageTool/PackageAssembler.h"
#include "Graphics/ArtDefs/Tests/ResourceTestSupport.h"

#include <gtest/gtest.h>

namespace WorldViewLibrariesTests
{
using BLP::BigDataType;

// Creates an entry of type E, maps it under the hash of its name and returns it. The map holds a
// pointer, so fields the caller sets afterwards still reach the file, as long as that happens
// before the package is assembled.
template <class E> E* AddEntry(BLP::Package& package, const char* name)
{
    auto* entry = new E();
    entry->m_Name.Assign(name);
    entry->m_nNameHash = BLP::HashName(name);
    BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
    element.nNameHash = entry->m_nNameHash;
    element.pEntry = entry;
    return entry;
}

// Loads one file into the given library. The base class depends on the template parameter, so its
// members are found only when written with this->.
template <class Library> struct PassFixture : ResourceTest::LibraryFixture<Library>
{
    // The file name is part of the path hash under which the record is found, so a test that loads
    // several files gives each its own name. The result may be null when a package was refused.
    BLP::PackageRecord* Pass(const std::vector<uint8_t>& file, const char* name)
    {
        LoaderTest::WriteBytes(this->folder.File(name), file);
        const std::u16string path = this->folder.Wide(name);
        const char16_t* list[] = {path.c_str()};
        this->loader.LoadPackages(&this->library, list, 1);
        // Loads may still be running when LoadPackages returns, so nothing is closed or looked up
        // before this wait.
        this->loader.WaitForLoads();
        this->loader.CloseFiles();
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
        return this->loader.FindRecord(BLP::HashPath(path.c_str()));
    }
};

// ---- route-decal materials

struct MaterialRow
{
    const char* name;
    // In the order base colour, height map, specular, FOW colour. Whether a number is a position
    // among the package's textures or already a handle depends on the flag at the same place in
    // bigData.
    uint32_t indices[4];
    bool bigData[4];
};

using RouteDecalMaterialTest = PassFixture<RouteDecalMaterialLibrary>;

// A set flag turns the stored number into the handle of that package texture; a clear flag passes
// the number on unchanged as the handle. Each material covers one case: all clear, all set, and
// numbers past the end.
TEST_F(RouteDecalMaterialTest, FlagsChooseBetweenPackageTexturesAndBuiltIns)
{
    ArtTest::LogCapture log;
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    ResourceTest::PackageBuilder build(package);
    // The two textures differ in width, so the size found in a material tells which of them was
    // measured.
    build.Texture("t0", 8, 4, 1);
    build.Texture("t1", 4, 4, 1);
    const MaterialRow rows[] = {
        {"Clear", {0, 1, 4, 7}, {false, false, false, false}},
        {"Big", {1, 0, 1, 0}, {true, true, true, true}},
        {"PastEnd", {9, 12, 1, 0}, {false, true, false, false}},
    };
    for (const MaterialRow& s : rows)
    {
        auto* m = AddEntry<RouteDecalMaterialPackageEntry>(package, s.name);
        m->nBaseColorTexIndex = s.indices[0];
        m->nHeightmapTexIndex = s.indices[1];
        m->nSpecTexIndex = s.indices[2];
        m->nFOWColorTexIndex = s.indices[3];
        m->bBaseColorIsBigData = s.bigData[0];
        m->bHeightmapIsBigData = s.bigData[1];
        m->bSpecIsBigData = s.bigData[2];
        m->bFOWColorIsBigData = s.bigData[3];
        // Each material depends on both textures, whichever numbers it stores, so both are there
        // to be compared with.
        m->AddBigDataDependency({BigDataType::TEXTURE, 0});
        m->AddBigDataDependency({BigDataType::TEXTURE, 1});
    }
    // An entry of another type in the same package, which the library must pass over.
    AddEntry<StrategicView_SpritePackageEntry>(package, "Other");
    BLP::PackageRecord* record = Pass(build.File(ResourceTest::WritePlainPackage(package)), "routes.blp");
    ASSERT_NE(record, nullptr);
    const auto& textures = record->m_pHeaderObject->m_Textures;
    const uint16_t t0 = uint16_t(textures[0].m_hGraphicsHandle);
    const uint16_t t1 = uint16_t(textures[1].m_hGraphicsHandle);
    // The largest number stored with a clear flag is 9. A real handle above it cannot be mistaken
    // for a stored number that was passed through.
    ASSERT_GT(t0, 9u);

    struct Expected
    {
        const char* name;
        uint16_t handles[4];
        uint16_t width, height;
    };
    // The size follows the base colour number even when its flag is clear: "Clear" stores 0 and
    // gets the 8 x 4 of the first texture, while "Big" stores 1 and gets 4 x 4.
    const Expected expected[] = {
        {"Clear", {0, 1, 4, 7}, 8, 4},   // the stored indices; the size of the texture at index 0
        {"Big", {t1, t0, t1, t0}, 4, 4}, // the package's textures
        {"PastEnd", {9, 0, 1, 0}, 0, 0}, // base colour past the textures: 0 x 0; height map: handle 0
    };
    for (const Expected& e : expected)
    {
        SCOPED_TRACE(e.name);
        const RouteDecalMaterialEntry* entry = RouteDecalMaterialEntry::FromHeader(library.FindEntry(e.name));
        ASSERT_NE(entry, nullptr);
        EXPECT_EQ(entry->m_hBaseColor, e.handles[0]);
        EXPECT_EQ(entry->m_hHeightmap, e.handles[1]);
        EXPECT_EQ(entry->m_hSpecular, e.handles[2]);
        EXPECT_EQ(entry->m_hFOWColor, e.handles[3]);
        EXPECT_EQ(entry->m_nWidth, e.width);
        EXPECT_EQ(entry->m_nHeight, e.height);
    }
    EXPECT_EQ(library.FindEntry("Other"), nullptr);
    EXPECT_EQ(log.Count(" Route-decal material 'PastEnd': height map 12 is outside its package"), 1u);
    // The shorter text counts all messages about materials, so the one above is the only one. The
    // base colour 9 of "PastEnd" brings no message, since its flag is clear.
    EXPECT_EQ(log.Count(" Route-decal material"), 1u);

    // The default material uses the same low handle numbers as a material with clear flags, and it
    // has no texture to take a size from.
    const RouteDecalMaterialEntry fallback = MakeDefaultRouteDecalMaterial();
    EXPECT_EQ(fallback.m_hBaseColor, 0u);
    EXPECT_EQ(fallback.m_hHeightmap, 1u);
    EXPECT_EQ(fallback.m_hSpecular, 1u);
    EXPECT_EQ(fallback.m_hFOWColor, 0u);
    EXPECT_EQ(fallback.m_nWidth, 0u);
    // The package itself stays loaded until UnloadAll, so its texture list can still be read after
    // the library has let go of it.
    library.UnloadPackage(record);
    EXPECT_EQ(textures[0].m_hGraphicsHandle, 0u) << "released at unload";
    loader.UnloadAll();
}

// A route material package cut short or with flipped bytes loads what it can or is refused;
// a material that loads never names a texture handle the package did not make.
TEST_F(RouteDecalMaterialTest, CutAndFlippedMaterialPackagesLoadOrAreRefused)
{
    ArtTest::LogCapture log;
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    ResourceTest::PackageBuilder build(package);
    build.Texture("road", 4, 4, 1);
    auto* material = AddEntry<RouteDecalMaterialPackageEntry>(package, "Road");
    material->nBaseColorTexIndex = material->nFOWColorTexIndex = 0;
    material->bBaseColorIsBigData = material->bFOWColorIsBigData = true;
    // These two keep clear flags, so their 1 is a plain stored handle and not a texture of the
    // package. The check in the loop therefore leaves them out.
    material->nHeightmapTexIndex = material->nSpecTexIndex = 1;
    material->AddBigDataDependency({BigDataType::TEXTURE, 0});
    const std::vector<uint8_t> whole = build.File(ResourceTest::WritePlainPackage(package));
    // The cuts need this: size() - 1 would wrap around on an empty file, and the 16 byte cut needs
    // at least that many bytes.
    ASSERT_GT(whole.size(), 64u);
    std::vector<std::pair<std::string, std::vector<uint8_t>>> files;
    // From nothing at all, through the first bytes, a quarter and a half, to a file that lacks
    // just its last byte.
    for (const size_t cut : {size_t{0}, size_t{16}, whole.size() / 4, whole.size() / 2, whole.size() - 1})
        files.emplace_back("cut" + std::to_string(cut) + ".blp",
                           std::vector<uint8_t>(whole.begin(), whole.begin() + static_cast<std::ptrdiff_t>(cut)));
    // The step spreads at most 13 flips over the file, and the + 1 keeps it from being zero. For
    // 1000 bytes the step is 77, and the offsets run from 0 to 924.
    for (size_t at = 0; at < whole.size(); at += whole.size() / 13 + 1)
    {
        std::vector<uint8_t> flipped = whole;
        // XOR with a value other than zero changes the byte whatever it was, so no flipped file
        // equals the whole one.
        flipped[at] ^= 0xA5;
        files.emplace_back("flip" + std::to_string(at) + ".blp", flipped);
    }
    for (const auto& [name, bytes] : files)
    {
        SCOPED_TRACE(name);
        BLP::PackageRecord* record = Pass(bytes, name.c_str());
        const BLP::PackageEntryRef* found = library.FindEntry("Road");
        // A refused file or a lost entry is an accepted outcome. The loop only has to get through
        // it without a crash.
        if (!record || !found)
            continue;
        // FromHeader wants a pointer that is not const; the entry is only read here.
        const RouteDecalMaterialEntry* entry =
            RouteDecalMaterialEntry::FromHeader(const_cast<BLP::PackageEntryRef*>(found));
        const auto& textures = record->m_pHeaderObject->m_Textures;
        // The damage may have emptied the texture list, in which case handle 0 is the only one
        // accepted.
        const uint16_t made = textures.Size() ? uint16_t(textures[0].m_hGraphicsHandle) : 0;
        // Zero is accepted because a lost flag leaves the stored number, 0, as the handle, and a
        // number past the textures also gives 0.
        for (const uint16_t handle : {entry->m_hBaseColor, entry->m_hFOWColor})
            EXPECT_TRUE(handle == made || handle == 0) << handle;
        // All files use the entry name "Road", so each package gives back its resources before the
        // next one is loaded.
        library.UnloadPackage(record);
    }
    loader.UnloadAll();
}

// ---- wonder movies

using WonderMovieTest = PassFixture<WonderMovieLibrary>;

// "Plain" has no decals and must get no arrays, while "Decorated" has two decals, one behaviour,
// one attachment point and an animation. The counts differ so that a mix-up between the lists
// would show.
TEST_F(WonderMovieTest, DecalsAndTheirBehavioursAreBuiltOnlyWhenThePackageHasThem)
{
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    ResourceTest::PackageBuilder build(package);
    build.VertexBuffer("vb", "VF_TerrainPacked", 4, 4 * 24);
    build.Animation("reveal", ResourceTest::KitFileBytes());
    AddEntry<WonderMoviePackageEntry>(package, "Plain");
    auto* decorated = AddEntry<WonderMoviePackageEntry>(package, "Decorated");
    decorated->AddBigDataDependency({BigDataType::VB, 0});
    decorated->AddBigDataDependency({BigDataType::ANIMATION, 0});
    for (uint32_t i = 0; i < 2; ++i)
    {
        DecalDesc& decal = *decorated->m_DecalDescs.PushBack();
        decal.ePrimType = 1;
        decal.nVBIndex = 0;
        // The index counts are 3 and 4, which lets the check below tell the second decal from the
        // first.
        decal.nIndices = 3 + i;
    }
    // One behaviour for two decals: the number of bindings follows this list and not the decals.
    decorated->m_DecalBehaviorDescs.PushBack();
    decorated->m_nRevealAnimationBigDataID = 0;
    decorated->m_nCameraAnimationBigDataID = 1; // the animation count: none
    *decorated->m_Obstruction.m_PolygonIndices.PushBack() = TZhqUInt2{0, 0};
    decorated->m_AttachmentPointCookData.PushBack();
    AddEntry<LandmarkPackageEntry>(package, "Landmark"); // not a wonder movie
    BLP::PackageRecord* record = Pass(build.File(ResourceTest::WritePlainPackage(package)), "wonders.blp");
    ASSERT_NE(record, nullptr);

    WonderMovieEntry* plain = WonderMovieEntry::FromHeader(library.FindEntry("Plain"));
    ASSERT_NE(plain, nullptr);
    EXPECT_EQ(plain->m_pDecals, nullptr);
    EXPECT_EQ(plain->m_nDecals, 0u);
    EXPECT_EQ(plain->m_pDecalBindings, nullptr);
    EXPECT_EQ(plain->m_nDecalBindings, 0u);
    EXPECT_EQ(plain->m_pCameraModel, nullptr) << "no camera file";

    WonderMovieEntry* wonder = WonderMovieEntry::FromHeader(library.FindEntry("Decorated"));
    ASSERT_NE(wonder, nullptr);
    ASSERT_EQ(wonder->m_nDecals, 2u);
    EXPECT_EQ(wonder->m_pDecals[1].nIndices, 4u);
    // The stored position in the vertex buffer list has been replaced by the handle of the buffer
    // that was made for it.
    EXPECT_EQ(wonder->m_pDecals[0].hVertexBuffer, record->m_pHeaderObject->m_VBs[0].m_hGraphicsHandle);
    ASSERT_EQ(wonder->m_nDecalBindings, 1u);
    const auto* source = static_cast<const WonderMoviePackageEntry*>(wonder->m_Header.Resolve());
    ASSERT_NE(source, nullptr);
    // The binding points at the description inside the loaded package and holds no copy, so it is
    // valid only while the package is loaded.
    EXPECT_EQ(wonder->m_pDecalBindings[0].GetDescription(), &source->m_DecalBehaviorDescs[0]);
    EXPECT_NE(wonder->m_pRevealAnimation, nullptr);
    EXPECT_EQ(wonder->m_pCameraAnimation, nullptr) << "an index equal to the animation count";
    EXPECT_EQ(wonder->m_nAttachmentPoints, 1u);
    EXPECT_EQ(wonder->m_Obstruction.nPolygonIndices, 1u);

    // Created again with the same counts, the arrays stay.
    LandmarkDecal* decals = wonder->m_pDecals;
    ZhqModelFramework::BehaviorBinding* bindings = wonder->m_pDecalBindings;
    library.CreateEntry(&wonder->m_Header, wonder->m_Header.Resolve());
    EXPECT_EQ(wonder->m_pDecals, decals);
    EXPECT_EQ(wonder->m_pDecalBindings, bindings);
    EXPECT_EQ(library.FindEntry("Landmark"), nullptr);
    loader.UnloadAll();
    // The entry that was created twice must not count twice, or the pool would not come back to
    // zero.
    EXPECT_EQ(library.GetEntryPool().GetLiveCount(), 0u);
}
// ---- terrain

// A terrain element, a terrain material on texture 0 and a landmark, in a package of the given
// header type.
template <class Header> std::vector<uint8_t> TerrainFile()
{
    BLP::RegisterEntryDescriptors();
    // The header's type is what the two terrain tests vary. The content is the same, so a
    // difference in how the package is unloaded comes from the type alone.
    Header package;
    ResourceTest::PackageBuilder build(package);
    build.Texture("base", 4, 4, 1);
    AddEntry<TerrainElementPackageEntry>(package, "Element")->m_fHeightScale = 2.0f;
    auto* material = AddEntry<TerrainMaterialPackageEntry>(package, "Material");
    // This points into the package's texture list, so the texture is added first and none is added
    // after it.
    material->m_pBaseColorTexture = &package.m_Textures[0];
    material->AddBigDataDependency({BigDataType::TEXTURE, 0});
    AddEntry<LandmarkPackageEntry>(package, "Tower");
    std::vector<uint8_t> bytes;
    std::string error;
    // The type information must be that of Header, so that the loaded package has the type the
    // test asked for.
    EXPECT_TRUE(PackageTool::AssemblePackage(bytes, &package, Serialization::GetTypeInfo<Header>(), {}, &error))
        << error;
    return build.File(bytes);
}

using TerrainLibraryTest = PassFixture<TerrainAssetLibrary>;

// The two terrain entries get slots in a pool of their own with no model behind them, while the
// landmark in the same package becomes a full model entry.
TEST_F(TerrainLibraryTest, TerrainEntriesAreBareSlotsAndLandmarksAreModels)
{
    BLP::PackageRecord* record = Pass(TerrainFile<BLP::Package>(), "terrain.blp");
    ASSERT_NE(record, nullptr);
    for (const char* name : {"Element", "Material"})
    {
        BLP::PackageEntryRef* bare = library.FindEntry(name);
        ASSERT_NE(bare, nullptr) << name;
        EXPECT_TRUE(library.IsBareEntry(bare)) << name;
        EXPECT_TRUE(TerrainAssetLibrary::IsTerrainEntry(bare->Resolve())) << name;
        // Neither created nor released as a model: nothing to build, nothing to free.
        library.CreateEntry(bare, bare->Resolve());
        library.ReleaseEntry(bare);
    }
    // Still two, so the calls to CreateEntry and ReleaseEntry above neither added a slot nor gave
    // one back.
    EXPECT_EQ(library.GetBarePool().GetLiveCount(), 2u);
    BLP::PackageEntryRef* tower = library.FindEntry("Tower");
    ASSERT_NE(tower, nullptr);
    EXPECT_FALSE(library.IsBareEntry(tower));
    EXPECT_EQ(LandmarkEntry::FromHeader(tower)->GetKind(), LandmarkEntry::kLandmarkKind);

    // A plain package is not unloaded as a model package: its texture stays made.
    BLP::Package& package = *record->m_pHeaderObject;
    ASSERT_NE(package.m_Textures[0].m_hGraphicsHandle, 0u);
    library.UnloadPackage(record);
    EXPECT_NE(package.m_Textures[0].m_hGraphicsHandle, 0u);
    // This has to run before UnloadAll, while the package still exists. The library left the
    // texture alone, so it is released here.
    ReleaseAllPackageResources(package); // what its owner does for such a package
    loader.UnloadAll();
    // Both pools are checked because the package filled both: the terrain entries the bare one,
    // the landmark the other.
    EXPECT_EQ(library.GetBarePool().GetLiveCount(), 0u);
    EXPECT_EQ(library.GetEntryPool().GetLiveCount(), 0u);
}

// The counterpart of the test above: with a ModelPackage header the same UnloadPackage call does
// release the texture.
TEST_F(TerrainLibraryTest, ADerivedPackageRunsTheModelUnload)
{
    BLP::PackageRecord* record = Pass(TerrainFile<ModelPackage>(), "terrain.blp");
    ASSERT_NE(record, nullptr);
    BLP::Package& package = *record->m_pHeaderObject;
    ASSERT_NE(package.m_Textures[0].m_hGraphicsHandle, 0u);
    library.UnloadPackage(record);
    EXPECT_EQ(package.m_Textures[0].m_hGraphicsHandle, 0u);
    library.FinishLoad();
    EXPECT_EQ(library.GetLargestBoneCount(), 0u) << "no skeletons, and never the bare slots read as models";
    loader.UnloadAll();
}

// ---- hex highlights

using HexHighlightTest = PassFixture<HexHighlightLibrary>;

// This library makes the resources of its packages and releases them at unload, but it keeps no
// entry that could be found by name.
TEST_F(HexHighlightTest, OnlyResourcesAreMadeAndGivenBack)
{
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    ResourceTest::PackageBuilder build(package);
    build.Texture("ring", 4, 4, 1);
    // The entry ties the texture to the package's content as a dependency. The lookup of its name
    // below must still find nothing.
    build.Entry("Ring", {{BigDataType::TEXTURE, 0}});
    BLP::PackageRecord* record = Pass(build.File(ResourceTest::WritePlainPackage(package)), "highlights.blp");
    ASSERT_NE(record, nullptr);
    BLP::Package& loaded = *record->m_pHeaderObject;
    EXPECT_NE(loaded.m_Textures[0].m_hGraphicsHandle, 0u);
    EXPECT_EQ(library.FindEntry("Ring"), nullptr) << "no entries of its own";
    // The loader still holds the package after this, so the handle can be read to see that the
    // texture was given back.
    library.UnloadPackage(record);
    EXPECT_EQ(loaded.m_Textures[0].m_hGraphicsHandle, 0u);
    loader.UnloadAll();
}
} // namespace WorldViewLibrariesTests
