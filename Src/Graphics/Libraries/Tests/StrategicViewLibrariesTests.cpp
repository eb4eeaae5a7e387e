// The strategic view's texture libraries over packages written by our writer, loaded by the
// package loader onto the software device: how the packing groups textures into arrays, the
// references entries keep, the getters' defaults, the slices' pixels, and hostile packages.
#include <vector>

#include "BLP/BigData/SharedDataManager.h"
#include "BLP/Entries/EntryReflection.h"
#include "BLP/Entries/MapEntryReflection.h"
#include "BLP/Loader/PackageRecord.h"
#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/Hash.h"
#include "BLP/Package/ResourceEntries.h"
#include "Graphics/ArtDefs/PackageResources.h"
#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "Platform/MemoryBuffer.h"
#include "Graphics/ArtDefs/Tests/ResourceTestSupport.h"
#include "Texture/ImageDesc.h"
#include "Texture/Texture.h"

#include <gtest/gtest.h>

#include <sys/stat.h>

namespace StrategicViewLibrariesTests
{
using namespace StrategicView;

// The field order matters, because the tests fill this by position: {28, 4, 4, 3} sets three mips,
// and a fifth number sets the slices. An empty {} is one 4 by 4 slice with one level, 64 bytes of
// pixels.
struct TextureShape
{
    uint16_t format = 28;
    uint16_t width = 4;
    uint16_t height = 4;
    uint8_t mips = 1;
    uint16_t slices = 1;
};

// Pixels unique to the texture: every byte depends on the texture's number.
std::vector<uint8_t> PixelsOf(const TextureShape& t, uint32_t number)
{
    // GetSurfaceSize is asked for a single slice with all its mips, then multiplied by the slice
    // count. The cast makes the product 64-bit.
    const uint64_t bytes = uint64_t(t.slices) * Texture::GetSurfaceSize(t.format, t.width, t.height, 1, t.mips);
    std::vector<uint8_t> pixels(bytes);
    // Values wrap at 256. Texture 0 starts 1, 6, 11 and texture 1 starts 38, 43, 48, so the same
    // offset differs between textures. Within one texture a value returns only after 256 bytes, so
    // a copy shifted inside a 64-byte level is noticed as well.
    for (uint64_t i = 0; i < bytes; ++i)
        pixels[i] = uint8_t(number * 37 + i * 5 + 1);
    return pixels;
}

// The entry is a heap object of its own and the map element only points to it, so the returned
// pointer stays good while further entries are added. The hash is computed once and stored in both
// the entry and its map element, which keeps the two equal.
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

// The number is an index into the package's m_Textures. Callers pair it with the pointer they
// store in the entry: the pointer says which texture is shown, the dependency says which one the
// entry needs loaded.
void Needs(BLP::PackageAssetEntry& entry, uint32_t texture)
{
    entry.AddBigDataDependency(BLP::BigDataDependency{BLP::BigDataType::TEXTURE, texture});
}

// A package of the textures; sprite "S<i>" shows texture i, "Bare" has none, terrain type
// "Type0" shows texture 0.
struct SpritePackage
{
    // Builds in a fixed order: descriptors, then all textures, then the entries, then the file
    // bytes. Entries store addresses of m_Textures elements, so no texture may be added after the
    // first address is taken, as growth could move the elements.
    explicit SpritePackage(const std::vector<TextureShape>& textures)
    {
        BLP::RegisterEntryDescriptors();
        ResourceTest::PackageBuilder build(package);
        for (uint32_t i = 0; i < textures.size(); ++i)
        {
            const std::string name = "tex" + std::to_string(i);
            build.TextureWithPixels(name.c_str(), textures[i].format, textures[i].width, textures[i].height,
                                    textures[i].mips, PixelsOf(textures[i], i), textures[i].slices);
        }
        for (uint32_t i = 0; i < textures.size(); ++i)
        {
            const std::string name = "S" + std::to_string(i);
            auto* sprite = AddEntry<StrategicView_SpritePackageEntry>(package, name.c_str());
            sprite->m_pTexture = &package.m_Textures[i];
            Needs(*sprite, i);
        }
        AddEntry<StrategicView_SpritePackageEntry>(package, "Bare");
        // Without textures there is nothing for a terrain type to show, so "Type0" is absent from
        // the empty package and the tests must not look it up there.
        if (!textures.empty())
        {
            auto* type = AddEntry<StrategicView_TerrainTypePackageEntry>(package, "Type0");
            type->m_pTexture = &package.m_Textures[0];
            Needs(*type, 0);
        }
        file = build.File(ResourceTest::WritePlainPackage(package));
    }
    // Source objects for the writer only. The tests load the bytes in file, so loaded entries are
    // different objects from the ones kept here.
    BLP::Package package;
    std::vector<uint8_t> file;
};

// Each test gets its own renderer, loader and libraries. Live renderer handles are counted before
// the test and again after everything is released, so a texture array that a library forgets to
// free fails the test that leaked it.
struct StrategicViewTest : ::testing::Test
{
    void SetUp() override
    {
        renderer.Start();
        // Flushing before the count keeps releases still pending out of the baseline; TearDown
        // flushes before its own count for the same reason.
        Graphics::Renderer::FlushResources();
        liveTextures = Graphics::Renderer::GetLiveHandleCount();
    }
    void TearDown() override
    {
        // The loader shuts down first, while the libraries it loaded into still exist. Only then
        // are they cleared, and the renderer stops last because the handle count still needs it.
        loader.Shutdown();
        // The list type is spelled out because the addresses have five different pointer types,
        // from which no common element type could be deduced.
        for (AssetLibrary* library :
             std::initializer_list<AssetLibrary*>{&sprites, &corners, &blends, &routes, &directedAssets})
            library->Clear();
        Graphics::Renderer::FlushResources();
        EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), liveTextures) << "every array released";
        renderer.Stop();
    }
    // Takes a package through the whole load: bytes to a temporary file, the loader, a wait until
    // it is done, then one frame. Callers can therefore look up entries as soon as this returns.
    // The name is the file's name in the test's folder, so loading the same bytes into a second
    // library uses a second name.
    void Pass(BLP::PackageLibrary& library, const std::vector<uint8_t>& file, const char* name)
    {
        LoaderTest::WriteBytes(folder.File(name), file);
        // Must outlive the load call, since the list below only points into this string.
        const std::u16string path = folder.Wide(name);
        const char16_t* list[] = {path.c_str()};
        loader.LoadPackages(&library, list, 1);
        loader.WaitForLoads();
        loader.CloseFiles();
        Graphics::Renderer::SubmitFrame();
        Graphics::Renderer::IncFrame();
    }
    SpriteEntry* Sprite(const char* name) { return SpriteLibrary::FromHeader(sprites.FindEntry(name)); }
    // Gives 0 for a handle without a texture record, which no expected layer count equals, so a
    // dead handle fails the comparison.
    uint32_t Layers(uint16_t array)
    {
        Graphics::TextureRecord record;
        return Graphics::Renderer::GetTextureRecord(array, record) ? record.arrayLayers : 0;
    }

    // Members are destroyed in reverse order, so the libraries and the loader go before the folder
    // and the renderer they worked with.
    WorldViewTestRenderer renderer;
    LoaderTest::TempFolder folder;
    BLP::PackageLoader loader;
    SpriteLibrary sprites;
    BlendCornersLibrary corners;
    BlendLibrary blends;
    RouteLibrary routes;
    DirectedAssetLibrary directedAssets;
    uint32_t liveTextures = 0;
};

TEST_F(StrategicViewTest, TexturesAreGroupedBySizeMipsAndFormatInSortedOrder)
{
    struct Placement
    {
        uint32_t array; // index in the library's array list
        uint16_t slice;
    };
    // The three lists are tied by index: layers[a] belongs to the library's array a, and placed[i]
    // to texture i, which sprite "S<i>" shows.
    struct Case
    {
        const char* what;
        std::vector<TextureShape> textures;
        std::vector<uint32_t> layers;  // per array
        std::vector<Placement> placed; // per texture
    };
    // In the size case, textures 0 and 2 are 8 by 8 and texture 1 is 4 by 4. The smaller size
    // sorts first, so texture 1 gets array 0 alone, while textures 0 and 2 share array 1 as slices
    // 0 and 1, keeping their package order. Likewise format 28 comes before 87 and one mip before
    // three.
    const Case cases[] = {
        {"no textures: no array", {}, {}, {}},
        {"two equal textures share one array", {{}, {}}, {2}, {{0, 0}, {0, 1}}},
        {"only the format differs", {{28}, {87}}, {1, 1}, {{0, 0}, {1, 0}}},
        {"the size sorts first", {{28, 8, 8}, {28, 4, 4}, {28, 8, 8}}, {1, 2}, {{1, 0}, {0, 0}, {1, 1}}},
        {"the mip count splits", {{28, 4, 4, 3}, {28, 4, 4, 1}}, {1, 1}, {{1, 0}, {0, 0}}},
        {"a two-slice texture is made alone", {{28, 4, 4, 1, 2}, {}}, {2, 1}, {{0, 0}, {1, 0}}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        ArtTest::LogCapture log;
        SpritePackage package(c.textures);
        Pass(sprites, package.file, "sprites.blp");
        const PackedTextureArrays& packs = sprites.GetPacks();
        // Fatal on a mismatch, because the loops below index the array list with the expected
        // numbers.
        ASSERT_EQ(packs.GetArrays().size(), c.layers.size());
        // One mapping per texture, even where several share an array: the size case has three
        // mappings and two arrays.
        EXPECT_EQ(packs.GetMappingCount(), c.textures.size());
        for (size_t a = 0; a < c.layers.size(); ++a)
            EXPECT_EQ(Layers(packs.GetArrays()[a]), c.layers[a]) << "array " << a;
        for (size_t i = 0; i < c.placed.size(); ++i)
        {
            SpriteEntry* sprite = Sprite(("S" + std::to_string(i)).c_str());
            ASSERT_NE(sprite, nullptr);
            // The expected value is put together by MakePackedTexture, so the test checks array
            // and slice without repeating how they are combined.
            EXPECT_EQ(GetPackedTexture(sprite),
                      MakePackedTexture(packs.GetArrays()[c.placed[i].array], c.placed[i].slice))
                << "texture " << i;
            EXPECT_EQ(GetWidth(sprite), c.textures[i].width);
            EXPECT_EQ(GetHeight(sprite), c.textures[i].height);
        }
        EXPECT_EQ(GetPackedTexture(Sprite("Bare")), kDefaultPackedTexture) << "a sprite without a texture";
        if (!c.textures.empty())
        {
            // "Type0" and "S0" show the same texture, so equal values mean it was packed once and
            // both entries refer to that slice.
            EXPECT_EQ(GetPackedTexture(Sprite("Type0")), GetPackedTexture(Sprite("S0"))) << "terrain types pack too";
        }
        // The texture count is the first index outside the mapping: 2 for two textures, and 0 for
        // the package with none.
        EXPECT_EQ(packs.GetPackedTexture(uint32_t(c.textures.size())), kDefaultPackedTexture) << "past the mapping";
        EXPECT_FALSE(log.Has(" Strategic-view packing"));
        // All cases share one fixture and one file name, so the package is unloaded and the
        // library emptied before the next case writes its own "sprites.blp". Arrays left behind
        // would shift the indices that case expects.
        loader.UnloadAll();
        sprites.Clear();
        EXPECT_TRUE(sprites.GetPacks().GetArrays().empty());
    }
}

// Two textures of equal shape but different pixels go into one array, which is then read in two
// ways, because neither copy holds everything: one has every level of the first slice, the other
// has level 0 of both.
TEST_F(StrategicViewTest, TheSlicesHoldTheSourcePixels)
{
    const std::vector<TextureShape> textures = {{28, 4, 4, 3}, {28, 4, 4, 3}};
    SpritePackage package(textures);
    Pass(sprites, package.file, "sprites.blp");
    ASSERT_EQ(sprites.GetPacks().GetArrays().size(), 1u);
    const uint16_t array = sprites.GetPacks().GetArrays()[0];

    // The device's copy: the first slice with all its levels.
    Texture::ImageDesc image{};
    Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
    ASSERT_TRUE(Graphics::Renderer::ReadbackTexture(image, buffer, array));
    ASSERT_EQ(image.mipCount, 3u);
    const std::vector<uint8_t> first = PixelsOf(textures[0], 0);
    // Has to hold before the ranges below are built, as both use first.size() as their length. It
    // also shows that a single slice came back; two would be twice as long.
    ASSERT_EQ(image.GetTotalSize(), first.size());
    // The levels lie one after another from level 0, in the order PixelsOf made them, so one
    // comparison covers all three.
    EXPECT_EQ(std::vector<uint8_t>(image.GetData(0, 0), image.GetData(0, 0) + first.size()), first);

    // The kept copy: level 0 of every slice, in sorted order.
    const uint8_t* kept = Graphics::Renderer::GetTextureBytes(array);
    ASSERT_NE(kept, nullptr);
    for (uint32_t slice = 0; slice < 2; ++slice)
    {
        const std::vector<uint8_t> source = PixelsOf(textures[slice], slice);
        // Level 0 is 4 by 4 texels of 4 bytes, 64 in all. The kept copy has no smaller levels, so
        // slice 1 starts at byte 64, directly after slice 0's first level.
        EXPECT_EQ(std::vector<uint8_t>(kept + slice * 64, kept + slice * 64 + 64),
                  std::vector<uint8_t>(source.begin(), source.begin() + 64))
            << "slice " << slice;
    }
    loader.UnloadAll();
}

TEST_F(StrategicViewTest, CornerBlendAndRouteGettersDefaultTo2)
{
    BLP::RegisterEntryDescriptors();
    BLP::Package cornerPackage;
    ResourceTest::PackageBuilder cornerBuild(cornerPackage);
    for (uint32_t i = 0; i < 3; ++i)
        cornerBuild.TextureWithPixels(("c" + std::to_string(i)).c_str(), 28, 4, 4, 1, PixelsOf({}, i));
    auto* corner = AddEntry<StrategicView_TerrainBlendCornersPackageEntry>(cornerPackage, "Corners");
    // Only three of the four corners are set. The last one stays empty, which is what the lookup
    // of corner 3 relies on.
    for (uint32_t i = 0; i < 3; ++i)
    {
        corner->m_pTextures[i] = &cornerPackage.m_Textures[i];
        Needs(*corner, i);
    }
    auto* blend = AddEntry<StrategicView_TerrainBlendPackageEntry>(cornerPackage, "Blend");
    // Texture 2 is listed before texture 0 on purpose: a getter that followed package order
    // instead of the entry's list would return them swapped.
    blend->m_Textures.PushBack(&cornerPackage.m_Textures[2]);
    blend->m_Textures.PushBack(&cornerPackage.m_Textures[0]);
    blend->m_BlendType = StrategicView_TerrainBlendPackageEntry::RGStraight;
    Needs(*blend, 2);
    Needs(*blend, 0);
    // The same bytes hold a corners entry and a blend entry and are loaded into two libraries,
    // each of which builds arrays of its own. Handles from one must not be expected from the
    // other.
    const std::vector<uint8_t> cornerFile = cornerBuild.File(ResourceTest::WritePlainPackage(cornerPackage));
    Pass(corners, cornerFile, "corners.blp");
    Pass(blends, cornerFile, "blends.blp");

    BLP::Package routePackage;
    ResourceTest::PackageBuilder routeBuild(routePackage);
    // Width and height differ, so a getter that mixed them up would be caught.
    routeBuild.TextureWithPixels("road", 28, 8, 4, 1, PixelsOf({28, 8, 4}, 9));
    auto* road = AddEntry<StrategicView_RoutePackageEntry>(routePackage, "Road");
    road->m_pVisibleTextureArrayEntry = &routePackage.m_Textures[0];
    Needs(*road, 0);
    Pass(routes, routeBuild.File(ResourceTest::WritePlainPackage(routePackage)), "routes.blp");

    const BlendCornersEntry* c = BlendCornersLibrary::FromHeader(corners.FindEntry("Corners"));
    ASSERT_NE(c, nullptr);
    // at() throws on an empty list, so a failed packing ends the test instead of reading past the
    // end.
    const uint16_t cornerArray = corners.GetPacks().GetArrays().at(0);
    // The three textures have equal shapes and keep their package order, so corner i lies in slice
    // i.
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(GetCornerTexture(c, i), MakePackedTexture(cornerArray, uint16_t(i)));
    EXPECT_EQ(GetCornerTexture(c, 3), kDefaultPackedTexture) << "a corner without a texture";
    EXPECT_EQ(GetCornerTexture(c, 4), kDefaultPackedTexture) << "past the four corners";

    const BlendEntry* b = BlendLibrary::FromHeader(blends.FindEntry("Blend"));
    ASSERT_NE(b, nullptr);
    const uint16_t blendArray = blends.GetPacks().GetArrays().at(0);
    // Every entry of the package marks its textures, the corners' too: slice i is texture i.
    EXPECT_EQ(GetBlendTexture(b, 0), MakePackedTexture(blendArray, 2)) << "the entry's order";
    EXPECT_EQ(GetBlendTexture(b, 1), MakePackedTexture(blendArray, 0));
    EXPECT_EQ(GetBlendTexture(b, 2), kDefaultPackedTexture) << "past the count";
    EXPECT_EQ(GetBlendType(b), 16u);
    EXPECT_EQ(corners.FindEntry("Blend"), nullptr) << "each library takes its own kind";

    const RouteEntry* r = RouteLibrary::FromHeader(routes.FindEntry("Road"));
    ASSERT_NE(r, nullptr);
    EXPECT_GT(GetVisibleHandle(r), 9u) << "a plain renderer texture";
    EXPECT_EQ(GetVisibleHandleOrDefault(r), GetVisibleHandle(r));
    EXPECT_EQ(GetWidth(r), 8u);
    EXPECT_EQ(GetHeight(r), 4u);
    // The plain getter reports a missing texture as 0, which lets a caller tell that there is
    // none; the OrDefault form turns the same case into handle 2, which can be bound as it is.
    EXPECT_EQ(GetRevealedHandle(r), 0u) << "no revealed texture";
    EXPECT_EQ(GetRevealedHandleOrDefault(r), 2u);

    // Entries that do not exist give the neutral values.
    EXPECT_EQ(GetPackedTexture(static_cast<const SpriteEntry*>(nullptr)), 2u);
    EXPECT_EQ(GetCornerTexture(nullptr, 0), 2u);
    EXPECT_EQ(GetBlendTexture(nullptr, 0), 2u);
    EXPECT_EQ(GetVisibleHandleOrDefault(nullptr), 2u);
    // The number is written out in these checks, not taken from kDefaultPackedTexture, so a change
    // to the constant itself is noticed.
    EXPECT_EQ(GetDefaultPackedTexture(), 2u);
    loader.UnloadAll();
    // The library has not been cleared yet, so unloading the package alone must have returned its
    // entries to the pool.
    EXPECT_EQ(blends.GetEntryPool().GetLiveCount(), 0u);
}

// Skips the file and the loader: the package and its record are filled by hand and passed straight
// to the library, which is why the test also has to undo by hand what it set up.
TEST_F(StrategicViewTest, TexturesPastTheSliceLimitFillSeveralArrays)
{
    // 70,000 one-texel textures of one size, all marked, their bytes in memory.
    constexpr uint32_t kTextures = 70000;
    BLP::Package package;
    // Allocated in full before any address is taken and never resized, so the 70,000 pointers into
    // it stay valid. Each texture owns 4 bytes, starting at its index times 4.
    std::vector<uint8_t> texels(size_t(kTextures) * 4, 7);
    for (uint32_t i = 0; i < kTextures; ++i)
    {
        BLP::TextureEntry& texture = *package.m_Textures.PushBack();
        texture.m_eFormat = 28;
        texture.m_nWidth = texture.m_nHeight = texture.m_nDepth = texture.m_nArraySize = texture.m_nMips = 1;
        texture.m_nSize = 4;
        BLP::BigDataStorage::Set(texture, &texels[size_t(i) * 4], nullptr);
    }
    BLP::PackageRecord record;
    record.m_pHeaderObject = &package;
    // The bits are set up for this package's texture count first; only then can single textures be
    // marked.
    ASSERT_TRUE(record.ResetBigDataBits(package));
    for (uint32_t i = 0; i < kTextures; ++i)
        record.SetBigDataBit(BLP::BigDataType::TEXTURE, i);
    sprites.AddPackage(&record);
    sprites.LoadResources();

    const PackedTextureArrays& packs = sprites.GetPacks();
    // Rounds up. Were the limit 30,000, this would give (70,000 + 29,999) / 30,000 = 3 arrays, the
    // last holding 70,000 - 60,000 = 10,000 slices and the last texture in slice 69,999 % 30,000 =
    // 9,999.
    const uint32_t arrays = (kTextures + kMaxPackedSlices - 1) / kMaxPackedSlices;
    ASSERT_EQ(packs.GetArrays().size(), arrays);
    EXPECT_EQ(Layers(packs.GetArrays()[0]), kMaxPackedSlices);
    EXPECT_EQ(Layers(packs.GetArrays()[arrays - 1]), kTextures - (arrays - 1) * kMaxPackedSlices);
    EXPECT_EQ(packs.Lookup(&package.m_Textures[kTextures - 1]),
              MakePackedTexture(packs.GetArrays()[arrays - 1], uint16_t((kTextures - 1) % kMaxPackedSlices)));
    EXPECT_EQ(package.m_Textures[0].GetStorage(), texels.data()) << "bytes in memory are used, not freed";
    // Goes first, while the record still leads to the package whose textures the library mapped.
    sprites.RemovePackage(&record);
    record.m_pHeaderObject = nullptr;
    // texels is declared after package and so destroyed before it. Taking the pointers out keeps
    // the package from holding addresses of freed memory when its own turn comes.
    for (BLP::TextureEntry& texture : package.m_Textures)
        BLP::BigDataStorage::Set(texture, nullptr, nullptr);
}

TEST_F(StrategicViewTest, TexturesWhosePixelsDoNotFitStayOnTheDefault)
{
    ArtTest::LogCapture log;
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    ResourceTest::PackageBuilder build(package);
    build.TextureWithPixels("short", 28, 4, 4, 1, std::vector<uint8_t>(10, 1)); // 64 bytes described
    build.TextureWithPixels("good", 28, 4, 4, 1, PixelsOf({}, 1));
    // Both textures have the same shape and would share an array if both were usable. "Short" is
    // left out before slices are given, so "Good", texture 1, gets slice 0 of a one-array list.
    for (uint32_t i = 0; i < 2; ++i)
    {
        auto* sprite = AddEntry<StrategicView_SpritePackageEntry>(package, i == 0 ? "Short" : "Good");
        sprite->m_pTexture = &package.m_Textures[i];
        Needs(*sprite, i);
    }
    Pass(sprites, build.File(ResourceTest::WritePlainPackage(package)), "short.blp");
    EXPECT_EQ(GetPackedTexture(Sprite("Short")), kDefaultPackedTexture);
    ASSERT_EQ(sprites.GetPacks().GetArrays().size(), 1u);
    EXPECT_EQ(GetPackedTexture(Sprite("Good")), MakePackedTexture(sprites.GetPacks().GetArrays()[0], 0));
    // The line carries a total for the whole pass, so it is expected once, with the number of
    // textures left out.
    EXPECT_EQ(log.Count(" Strategic-view packing: 1 textures without usable pixels"), 1u);
    loader.UnloadAll();
}
// A shared texture's pixels live in its file in the shared-data store, not in the package: it
// packs like the others, and only a texture whose file is missing stays on the default.
TEST_F(StrategicViewTest, SharedTexturesPackFromTheSharedDataStore)
{
    ArtTest::LogCapture log;
    ::mkdir(folder.File("art").c_str(), 0755);
    ::mkdir(folder.File("art/SHARED_DATA").c_str(), 0755);
    // The folder entry below holds a pointer and a length into this string, so it has to live as
    // long as the folder list is used.
    const std::u16string art = folder.Wide("art");
    const BLP::SharedDataManager::FolderText folders[] = {{art.c_str(), uint32_t(art.size())}};
    // Set before the package is loaded, because the packing during that load already has to find
    // the shared file.
    loader.SetSharedDataFolders(folders, 1);
    const TextureShape shape{};
    BLP::TextureEntry described;
    described.m_eFormat = shape.format;
    described.m_nWidth = shape.width;
    described.m_nHeight = shape.height;
    described.m_nDepth = described.m_nArraySize = described.m_nMips = 1;
    const std::vector<uint8_t> pixels = PixelsOf(shape, 5);
    Platform::MemoryBuffer header(Platform::GetDefaultAllocator(), 0);
    // The header describes the texture and is told how many pixel bytes follow. The file is this
    // header with the pixels directly behind it.
    ASSERT_TRUE(described.WriteBigDataHeader(header, uint32_t(pixels.size())));
    std::vector<uint8_t> file(static_cast<const uint8_t*>(header.Data()),
                              static_cast<const uint8_t*>(header.Data()) + header.Size());
    file.insert(file.end(), pixels.begin(), pixels.end());
    // The file carries the texture's name without an extension. No file is written for
    // "missing_tex", and that is the only difference between the two shared textures.
    LoaderTest::WriteBytes(folder.File("art/SHARED_DATA/shared_tex"), file);

    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    ResourceTest::PackageBuilder build(package);
    build.TextureWithPixels("own", 28, 4, 4, 1, PixelsOf(shape, 1));
    build.Texture("shared_tex", 4, 4, 1, 1, 0, kResourceShared, 0); // no bytes in the package
    build.Texture("missing_tex", 4, 4, 1, 1, 0, kResourceShared, 0);
    const char* names[] = {"Own", "Shared", "Missing"};
    for (uint32_t i = 0; i < 3; ++i)
    {
        auto* sprite = AddEntry<StrategicView_SpritePackageEntry>(package, names[i]);
        sprite->m_pTexture = &package.m_Textures[i];
        Needs(*sprite, i);
    }
    Pass(sprites, build.File(ResourceTest::WritePlainPackage(package)), "shared.blp");

    ASSERT_EQ(sprites.GetPacks().GetArrays().size(), 1u);
    const uint16_t array = sprites.GetPacks().GetArrays()[0];
    // Three textures of one shape are described but only two have pixels. The missing one takes no
    // slice, so the array has two layers and not three.
    ASSERT_EQ(Layers(array), 2u) << "the shared texture has its slice";
    EXPECT_EQ(GetPackedTexture(Sprite("Own")), MakePackedTexture(array, 0));
    EXPECT_EQ(GetPackedTexture(Sprite("Shared")), MakePackedTexture(array, 1)) << "not the black array";
    EXPECT_EQ(GetWidth(Sprite("Shared")), 4u);
    const uint8_t* kept = Graphics::Renderer::GetTextureBytes(array);
    ASSERT_NE(kept, nullptr);
    // Bytes 64 to 127 are slice 1, the second 64-byte texture.
    EXPECT_EQ(std::vector<uint8_t>(kept + 64, kept + 128), pixels) << "the shared file's pixels";
    EXPECT_EQ(GetPackedTexture(Sprite("Missing")), kDefaultPackedTexture);
    EXPECT_EQ(log.Count(" Strategic-view packing: 1 textures without usable pixels"), 1u);
    // Checked while the package is still loaded, so the packing must already have let go of the
    // shared file once its pixels were copied.
    EXPECT_TRUE(loader.GetSharedDataManager().GetItems().IsEmpty()) << "the store keeps no user of ours";
    loader.UnloadAll();
}

// Directed assets and routes carry the same two arrays, each library its own kind only; the
// handles are plain renderer textures, released with the package.
TEST_F(StrategicViewTest, DirectedAssetsKeepBothArraysAndTheVisibleOnesSize)
{
    BLP::RegisterEntryDescriptors();
    BLP::Package package;
    ResourceTest::PackageBuilder build(package);
    // The two arrays differ in size, 16 by 8 against 4 by 4, so the size checks below can tell
    // which one a getter read. The slice count is given twice, once for the pixel bytes and once
    // for the texture, and both have to agree.
    build.TextureWithPixels("wallVisible", 28, 16, 8, 1, PixelsOf({28, 16, 8, 1, 6}, 1), 6);
    build.TextureWithPixels("wallRevealed", 28, 4, 4, 1, PixelsOf({28, 4, 4, 1, 6}, 2), 6);
    auto* wall = AddEntry<StrategicView_DirectedAssetPackageEntry>(package, "Wall");
    wall->m_pVisibleTextureArrayEntry = &package.m_Textures[0];
    wall->m_pRevealedTextureArrayEntry = &package.m_Textures[1];
    Needs(*wall, 0);
    Needs(*wall, 1);
    // Refers to the same texture as the wall's revealed array, to show that two entries share one
    // handle and do not get a copy each.
    auto* onlyRevealed = AddEntry<StrategicView_DirectedAssetPackageEntry>(package, "OnlyRevealed");
    onlyRevealed->m_pRevealedTextureArrayEntry = &package.m_Textures[1];
    Needs(*onlyRevealed, 1);
    AddEntry<StrategicView_DirectedAssetPackageEntry>(package, "Bare");
    auto* road = AddEntry<StrategicView_RoutePackageEntry>(package, "Road");
    road->m_pVisibleTextureArrayEntry = &package.m_Textures[1];
    Needs(*road, 1);
    const std::vector<uint8_t> file = build.File(ResourceTest::WritePlainPackage(package));
    Pass(directedAssets, file, "directed.blp");
    Pass(routes, file, "routes.blp");

    const DirectedAssetEntry* w = DirectedAssetLibrary::FromHeader(directedAssets.FindEntry("Wall"));
    ASSERT_NE(w, nullptr);
    EXPECT_GT(GetVisibleHandle(w), 9u) << "a renderer texture of its own";
    EXPECT_GT(GetRevealedHandle(w), 9u);
    EXPECT_NE(GetVisibleHandle(w), GetRevealedHandle(w));
    EXPECT_EQ(Layers(GetVisibleHandle(w)), 6u) << "one slice a direction";
    EXPECT_EQ(GetWidth(w), 16u) << "the visible array's size";
    EXPECT_EQ(GetHeight(w), 8u);

    const DirectedAssetEntry* r = DirectedAssetLibrary::FromHeader(directedAssets.FindEntry("OnlyRevealed"));
    ASSERT_NE(r, nullptr);
    EXPECT_EQ(GetVisibleHandle(r), 0u);
    EXPECT_EQ(GetVisibleHandleOrDefault(r), 2u);
    EXPECT_EQ(GetRevealedHandle(r), GetRevealedHandle(w)) << "one texture, one handle";
    // Width comes from the visible array alone: the revealed one is 4 wide, yet the result is 0.
    EXPECT_EQ(GetWidth(r), 0u) << "no visible array, no size";

    const DirectedAssetEntry* bare = DirectedAssetLibrary::FromHeader(directedAssets.FindEntry("Bare"));
    ASSERT_NE(bare, nullptr);
    EXPECT_EQ(GetRevealedHandleOrDefault(bare), 2u);

    EXPECT_EQ(directedAssets.FindEntry("Road"), nullptr) << "each library takes its own kind";
    EXPECT_EQ(routes.FindEntry("Wall"), nullptr);
    EXPECT_NE(routes.FindEntry("Road"), nullptr);

    // Counted while both libraries hold the package. Only a drop is required here; the exact
    // return to the starting count is left to TearDown.
    const uint32_t before = Graphics::Renderer::GetLiveHandleCount();
    loader.UnloadAll();
    Graphics::Renderer::FlushResources();
    EXPECT_LT(Graphics::Renderer::GetLiveHandleCount(), before) << "the package's textures go with it";
    EXPECT_EQ(directedAssets.GetEntryPool().GetLiveCount(), 0u);
}
} // namespace StrategicViewLibrariesTests
