// Package resources: what a load pass makes of the marked records, what unloading gives back,
// and records whose sizes do not fit their bytes.
#include "Graphics/ArtDefs/PackageResources.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"
#include "ResourceTestSupport.h"

#include "BLP/Package/ResourceEntries.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderRegistry.h"
#include "Graphics/VertexFormatStrides.h"
#include "BLP/BigData/SharedDataManager.h"
#include "Platform/Allocator.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/TempHeap.h"
#include "Texture/ImageDesc.h"

#include <gtest/gtest.h>

#include <fcntl.h>
#include <sys/stat.h>

namespace PackageResourcesTests
{
using BLP::BigDataType;
using ResourceTest::LoadFixture;
using ResourceTest::PackageBuilder;

// Builds small packages in memory, loads them through the fixture and checks which records end up
// with renderer objects and which of those go away on unload. A record is made only if an entry
// depends on it, it has no handle yet and its flags are not masked out; shared records get theirs
// from the shared-data store instead. The library's onLoad hook chooses the creation call for each
// test and so has to be set before Load. Leaks are found by comparing the renderer's live counts
// with those the fixture holds as its baseline.
constexpr const char* kFormat = "VF_Position"; // one float3 a vertex

// The stride is looked up by the hashed format name, so buffer sizes built from it keep matching
// the registered format.
uint32_t Stride()
{
    return Graphics::GetVertexFormatStride(
        Graphics::ShaderRegistry::GetVertexFormatByHash(Graphics::Renderer::HashName(kFormat)));
}

struct PackageResourcesTest : LoadFixture
{
    // One record of each renderer kind, the first vertex buffer deferred, a shared texture, and
    // entries naming them.
    std::vector<uint8_t> SampleFile(bool markAll)
    {
        // Dependencies name a record by its kind and its position within that kind, so the order
        // of the build calls matters: VB 0 is "vb0", VB 1 is "deferred", and TEXTURE 1 is
        // "shared". Reordering them would break the indices used throughout these tests.
        BLP::Package package;
        PackageBuilder build(package);
        build.VertexBuffer("vb0", kFormat, 4, 4 * Stride());
        build.VertexBuffer("deferred", kFormat, 3, 3 * Stride(), kResourceDeferredVertex);
        // Both index buffers hold 12 bytes, 6 indices of 2 bytes and 3 of 4, so the index size
        // alone has to tell them apart.
        build.IndexBuffer("ib16", 2, 6, 12);
        build.IndexBuffer("ib32", 4, 3, 12);
        build.Texture("diffuse", 8, 4, 1);
        build.Texture("shared", 4, 4, 1, 1, 0, kResourceShared);
        build.TypedBuffer("typed", 28, 4, 16);
        build.StructuredBuffer("structured", 12, 2, 24);
        if (markAll)
            build.Entry("User", {{BigDataType::VB, 0},
                                 {BigDataType::VB, 1},
                                 {BigDataType::IB, 0},
                                 {BigDataType::IB, 1},
                                 {BigDataType::TEXTURE, 0},
                                 {BigDataType::TEXTURE, 1},
                                 {BigDataType::TBUFFER, 0},
                                 {BigDataType::STRUCTUREDBUFFER, 0}});
        else
            build.Entry("Plain", {});
        return build.File(ResourceTest::WritePlainPackage(package));
    }
    // The cast holds only for kinds whose records derive from GPUResourceEntry, so this is not for
    // animations, which keep a file pointer instead of a handle.
    static uint32_t Handle(const BLP::Package& package, BigDataType kind, uint32_t index)
    {
        return static_cast<BLP::GPUResourceEntry*>(package.GetBigDataEntry(kind, index))->m_hGraphicsHandle;
    }
    // The renderer's counts cover the whole process, so they are compared with the fixture's
    // baseline and not with zero.
    void ExpectNothingLive()
    {
        EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), m_liveBuffers);
        EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), m_liveTextures);
    }
};

TEST_F(PackageResourcesTest, MarkedRecordsBecomeRendererObjectsAndUnloadGivesEveryOneBack)
{
    m_library.onLoad = [](ResourceTest::ResourceLibrary& library) { LoadPackageResources(library); };
    BLP::PackageRecord* record = Load(SampleFile(true));
    ASSERT_NE(record, nullptr);
    const BLP::Package& package = PackageOf(record);
    struct Made
    {
        BigDataType kind;
        uint32_t index;
    };
    // TEXTURE 1 is left out because it is the shared record, which this load pass does not create.
    for (const Made& made :
         {Made{BigDataType::VB, 0}, Made{BigDataType::VB, 1}, Made{BigDataType::IB, 0}, Made{BigDataType::IB, 1},
          Made{BigDataType::TEXTURE, 0}, Made{BigDataType::TBUFFER, 0}, Made{BigDataType::STRUCTUREDBUFFER, 0}})
        EXPECT_NE(Handle(package, made.kind, made.index), 0u) << int(made.kind) << " " << made.index;
    Graphics::BufferRecord buffer{};
    ASSERT_TRUE(Graphics::Renderer::GetIndexBufferInfo(Handle(package, BigDataType::IB, 0), buffer));
    EXPECT_EQ(buffer.words[0], 57u) << "2 bytes an index: 16-bit";
    ASSERT_TRUE(Graphics::Renderer::GetIndexBufferInfo(Handle(package, BigDataType::IB, 1), buffer));
    EXPECT_EQ(buffer.words[0], 42u);
    ASSERT_TRUE(Graphics::Renderer::GetVertexBufferInfo(Handle(package, BigDataType::VB, 0), buffer));
    EXPECT_EQ(buffer.words[1], 4 * Stride());
    EXPECT_EQ(Graphics::Renderer::ReadVertexBufferData(Handle(package, BigDataType::VB, 0)).size(), 4 * Stride());
    Graphics::TextureRecord texture;
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(Graphics::TextureHandle(Handle(package, BigDataType::TEXTURE, 0)),
                                                     texture));
    EXPECT_EQ(texture.width, 8u);
    EXPECT_EQ(texture.height, 4u);
    EXPECT_EQ(package.m_Textures[0].GetStorage(), nullptr) << "the staging buffer is not kept";
    EXPECT_EQ(Handle(package, BigDataType::TEXTURE, 1), 0u) << "shared records are the store's";

    UnloadAll();
    ExpectNothingLive();
}

TEST_F(PackageResourcesTest, CreationAndReleaseFollowTheMarksHandlesAndMasks)
{
    struct Case
    {
        const char* name;
        bool markAll;
        uint32_t createMask;
        uint32_t unloadMask;
        bool presetVertexHandle;
        uint32_t createdBuffers; // vertex, index, typed and structured (typed and structured are textures)
        uint32_t createdTextures;
        uint32_t keptAfterUnload; // buffers the unload left to their owner
    };
    // With everything marked, the four buffers are two vertex and two index buffers, and the three
    // textures are "diffuse", the typed buffer and the structured buffer. Skipping the deferred
    // buffer or presetting the handle of "vb0" takes one buffer away, which gives 3.
    const Case cases[] = {
        {"no entry uses a record", false, 0, 0, false, 0, 0, 0},
        // The shared texture is left to the shared-resource store.
        {"everything marked", true, 0, 0, false, 4, 3, 0},
        {"deferred vertex buffers skipped and kept", true, kResourceDeferredVertex, kResourceDeferredVertex, false, 3,
         3, 0},
        {"a record with a handle is skipped", true, 0, 0, true, 3, 3, 0},
        {"unload with the deferred mask keeps the deferred buffer", true, 0, kResourceDeferredVertex, false, 4, 3, 1},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        m_library.unloadMask = c.unloadMask;
        // The row is captured by reference, which works because the hook runs inside Load, within
        // the same iteration.
        m_library.onLoad = [&c](ResourceTest::ResourceLibrary& library) {
            BLP::PackageRecord* record = library.GetPackages()[0];
            // This handle belongs to no real object. It is set before creation so that the record
            // looks already made and is passed over.
            if (c.presetVertexHandle)
                record->m_pHeaderObject->m_VBs[0].m_hGraphicsHandle = 0xBEEF;
            Platform::TempHeapAllocator allocator;
            CreatePackageResources(allocator, library, c.createMask, nullptr);
        };
        BLP::PackageRecord* record = Load(SampleFile(c.markAll));
        ASSERT_NE(record, nullptr);
        BLP::Package& package = PackageOf(record);
        EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount() - m_liveBuffers, c.createdBuffers);
        EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount() - m_liveTextures, c.createdTextures);
        // The made-up handle has to be cleared before the unload, which would otherwise be asked
        // to release an object that does not exist.
        if (c.presetVertexHandle)
        {
            EXPECT_EQ(package.m_VBs[0].m_hGraphicsHandle, 0xBEEFu);
            package.m_VBs[0].m_hGraphicsHandle = 0;
        }
        // The handle is copied out first because the package and its records are gone after the
        // unload, while the buffer itself may remain.
        const uint32_t deferred = package.m_VBs[1].m_hGraphicsHandle;
        UnloadAll();
        EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount() - m_liveBuffers, c.keptAfterUnload);
        EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), m_liveTextures);
        // A buffer the unload left to its owner is released by hand, so that the next row starts
        // from the baseline again.
        if (c.keptAfterUnload != 0)
            Graphics::Renderer::ReleaseVertexBuffer(deferred);
        Graphics::Renderer::FlushResources();
        ExpectNothingLive();
    }
}

TEST_F(PackageResourcesTest, ReleaseLeavesSharedRecordsAndBuiltInTexturesAlone)
{
    const uint32_t shared = 0x4321; // as the shared-resource store hands it out
    // The lambda can use the handle without capturing it because it is a const integer with a
    // constant initialiser. The handle is in place before the load pass, as it would be after the
    // store had filled it in.
    m_library.onLoad = [](ResourceTest::ResourceLibrary& library) {
        library.GetPackages()[0]->m_pHeaderObject->m_Textures[1].m_hGraphicsHandle = shared;
        LoadPackageResources(library);
    };
    BLP::PackageRecord* record = Load(SampleFile(true));
    ASSERT_NE(record, nullptr);
    BLP::Package& package = PackageOf(record);
    Frame();
    package.m_IBs[0].m_hGraphicsHandle =
        (Graphics::Renderer::ReleaseIndexBuffer(package.m_IBs[0].m_hGraphicsHandle), 0);
    package.m_Textures[0].m_hGraphicsHandle =
        (Graphics::Renderer::ReleaseTexture(Graphics::TextureHandle(package.m_Textures[0].m_hGraphicsHandle)), 4);
    // The comma expressions above release the old object first and then store the new handle: 0
    // for the index buffer, meaning none, and 4, a built-in texture, for "diffuse".
    Graphics::Renderer::FlushResources();
    // Counted after the flush, so the release of "diffuse" is already included and the drop of two
    // comes from ReleasePackageResources alone.
    const uint32_t live = Graphics::Renderer::GetLiveHandleCount();
    ReleasePackageResources(package, 0);
    Graphics::Renderer::FlushResources();
    EXPECT_EQ(package.m_Textures[1].m_hGraphicsHandle, shared) << "shared records are the store's";
    EXPECT_EQ(package.m_Textures[0].m_hGraphicsHandle, 0u);
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), live - 2)
        << "the typed and structured buffers go, the built-in default standing in for the texture stays";
    package.m_Textures[1].m_hGraphicsHandle = 0;
    // The made-up shared handle was cleared just above because no store owns it. Records released
    // earlier hold 0 by now, so the unload does not release them a second time.
    UnloadAll();
    ExpectNothingLive();
}

TEST_F(PackageResourcesTest, ReducedTexturesLoseTheirLargestLevelButKeepASingleOne)
{
    struct Case
    {
        uint32_t width;
        uint32_t mips;
        bool reduced;
        uint32_t createdWidth;
        uint32_t createdMips;
    };
    // A chain of 8, 4, 2, 1 loses its first level and becomes 4, 2, 1, hence width 4 and 3 levels.
    // With a single level there is nothing to fall back to, so that texture stays 8 wide even when
    // reduction is asked for.
    const Case cases[] = {{8, 4, false, 8, 4}, {8, 4, true, 4, 3}, {8, 1, true, 8, 1}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.width << " " << c.mips << " " << c.reduced);
        BLP::Package package;
        PackageBuilder build(package);
        build.Texture("t", c.width, c.width, c.mips);
        build.Entry("User", {{BigDataType::TEXTURE, 0}});
        m_library.onLoad = [&c](ResourceTest::ResourceLibrary& library) {
            // The table replaces the default callbacks that a null pointer selects in the other
            // tests, and the reduction is chosen when it is made.
            const ResourceCallbackTable table = MakeModelResourceCallbacks(c.reduced);
            Platform::TempHeapAllocator allocator;
            CreatePackageResources(allocator, library, 0, &table);
        };
        BLP::PackageRecord* record = Load(build.File(ResourceTest::WritePlainPackage(package)));
        ASSERT_NE(record, nullptr);
        Graphics::TextureRecord texture;
        ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(
            Graphics::TextureHandle(PackageOf(record).m_Textures[0].m_hGraphicsHandle), texture));
        EXPECT_EQ(texture.width, c.createdWidth);
        EXPECT_EQ(texture.mipCount, c.createdMips);
        UnloadAll();
    }
    ExpectNothingLive();
}

TEST_F(PackageResourcesTest, TexturesThatDoNotFitTheirBytesGetTheBuiltInDefaultAndOneLine)
{
    struct Case
    {
        const char* name;
        uint32_t width;
        uint32_t height;
        uint32_t mips;
        uint32_t slices;
        uint32_t type;
        int64_t bytes;
        uint32_t handle; // 0: a texture of its own
    };
    // At 4 bytes a texel, 8 x 8 needs 256 bytes, so 255 is one short. Three 4 x 4 slices need 192
    // and get 128; six cube faces need 384 and get 64. A size of -1 leaves the byte count to the
    // builder, and those last two rows load as real textures. The refused ones get built-in handle
    // 1, 2 for an array or 3 for a cube.
    const Case cases[] = {
        {"huge", 16384, 16384, 1, 1, 0, 100, 1}, {"short", 8, 8, 1, 1, 0, 255, 1},
        {"too many mips", 8, 8, 5, 1, 0, -1, 1}, {"short array", 4, 4, 1, 3, 0, 128, 2},
        {"short cube", 4, 4, 1, 1, 2, 64, 3},    {"array", 4, 4, 1, 3, 0, -1, 0},
        {"cube", 4, 4, 1, 1, 2, -1, 0},
    };
    BLP::Package package;
    PackageBuilder build(package);
    std::vector<BLP::BigDataDependency> all;
    for (const Case& c : cases)
    {
        all.push_back(
            {BigDataType::TEXTURE, build.Texture(c.name, c.width, c.height, c.mips, c.slices, c.type, 0, c.bytes)});
    }
    // A 5-level chain of 8 x 8 does not exist: the description alone is refused.
    package.m_Textures[2].m_nMips = 5;
    build.Entry("User", all);
    m_library.onLoad = [](ResourceTest::ResourceLibrary& library) { LoadPackageResources(library); };
    ArtTest::LogCapture log;
    BLP::PackageRecord* record = Load(build.File(ResourceTest::WritePlainPackage(package)), "hostile.blp");
    ASSERT_NE(record, nullptr);
    // The textures were built in table order, so record i belongs to row i. Adding or moving a row
    // also shifts the record patched by index above.
    for (size_t i = 0; i < std::size(cases); ++i)
    {
        const Case& c = cases[i];
        SCOPED_TRACE(c.name);
        const uint32_t handle = PackageOf(record).m_Textures[uint32_t(i)].m_hGraphicsHandle;
        if (c.handle != 0)
        {
            EXPECT_EQ(handle, c.handle);
            EXPECT_EQ(log.Count(std::string(" Texture '") + c.name + "' of package 'hostile.blp'"), 1u);
        }
        else
        {
            // Handles up to 9 are taken as built-in textures, so a larger one means that the
            // record got a texture of its own.
            EXPECT_GT(handle, 9u);
            Graphics::TextureRecord texture;
            ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(Graphics::TextureHandle(handle), texture));
            EXPECT_EQ(texture.arrayLayers, c.slices) << "six faces are one cube";
        }
    }
    // Several records hold built-in handles here, and the unload has to leave those textures alive
    // for the counts to match.
    UnloadAll();
    ExpectNothingLive();
}

TEST_F(PackageResourcesTest, BuffersClaimingMoreThanTheirBytesAreRefusedWithOneLine)
{
    BLP::Package package;
    PackageBuilder build(package);
    // Count times stride is far beyond the 64 bytes supplied, so the count cannot be trusted as a
    // size to read.
    build.VertexBuffer("endless", kFormat, 0xFFFFFFFFu, 64);
    build.VertexBuffer("unknown format", "VF_NoSuchFormat", 4, 4 * 64);
    // Ten indices of 4 bytes need 40 bytes, one more than the record has.
    build.IndexBuffer("short indices", 4, 10, 39);
    build.TypedBuffer("short typed", 28, 5, 16);
    // 16 x 0x10000000 is exactly 2 to the 32nd, which wraps to 0 in 32-bit arithmetic and would
    // then seem to fit in 32 bytes. The size check has to work in a wider type or divide instead.
    build.StructuredBuffer("short structured", 16, 0x10000000u, 32);
    build.Entry("User", {{BigDataType::VB, 0},
                         {BigDataType::VB, 1},
                         {BigDataType::IB, 0},
                         {BigDataType::TBUFFER, 0},
                         {BigDataType::STRUCTUREDBUFFER, 0}});
    m_library.onLoad = [](ResourceTest::ResourceLibrary& library) { LoadPackageResources(library); };
    ArtTest::LogCapture log;
    BLP::PackageRecord* record = Load(build.File(ResourceTest::WritePlainPackage(package)), "hostile.blp");
    ASSERT_NE(record, nullptr);
    const BLP::Package& loaded = PackageOf(record);
    EXPECT_EQ(loaded.m_VBs[0].m_hGraphicsHandle, 0u);
    EXPECT_EQ(loaded.m_IBs[0].m_hGraphicsHandle, 0u);
    EXPECT_EQ(loaded.m_TBuffers[0].m_hGraphicsHandle, 0u);
    EXPECT_EQ(loaded.m_StructuredBuffers[0].m_hGraphicsHandle, 0u);
    for (const char* line :
         {" Vertex buffer 'endless' of package 'hostile.blp'", " Index buffer 'short indices' of package 'hostile.blp'",
          " Typed buffer 'short typed' of package 'hostile.blp'",
          " Structured buffer 'short structured' of package 'hostile.blp'"})
        EXPECT_EQ(log.Count(line), 1u) << line;
    UnloadAll();
    ExpectNothingLive();
}

TEST_F(PackageResourcesTest, DeferredVertexBuffersKeepTheirBytesAndUseTheOwnersCreate)
{
    // A static local can be used by a lambda without a capture. It keeps its value between runs in
    // one process, so it is reset before use.
    static uint32_t s_created = 0;
    s_created = 0;
    m_library.unloadMask = kResourceDeferredVertex;
    m_library.onLoad = [](ResourceTest::ResourceLibrary& library) {
        Platform::TempHeapAllocator temp;
        // The general pass skips the deferred buffer, and the next call makes it through the
        // supplied function. The temporary heap ends with this hook, so the bytes that stay with
        // the record have to come from the default allocator.
        CreatePackageResources(temp, library, kResourceDeferredVertex, nullptr);
        CreateDeferredVertexBuffers(temp, *Platform::GetDefaultAllocator(), library,
                                    [](BLP::BigDataEntry& record, const BLP::PackageRecord* package) {
                                        ++s_created;
                                        return CreateVertexBufferResource(record, package);
                                    });
    };
    BLP::PackageRecord* record = Load(SampleFile(true));
    ASSERT_NE(record, nullptr);
    BLP::Package& package = PackageOf(record);
    EXPECT_EQ(s_created, 1u);
    BLP::VertexBufferEntry& deferred = package.m_VBs[1];
    ASSERT_NE(deferred.m_hGraphicsHandle, 0u);
    ASSERT_NE(deferred.GetStorage(), nullptr) << "the owner keeps the bytes";
    EXPECT_EQ(static_cast<const uint8_t*>(deferred.GetStorage())[1], 10u) << "the block's own bytes";
    // Only the deferred record keeps its storage; the ordinary vertex buffer made in the same load
    // has none afterwards.
    EXPECT_EQ(package.m_VBs[0].GetStorage(), nullptr);
    // The unload mask excludes deferred buffers, so this one has to be released here, and its
    // handle cleared so that the record no longer names it.
    Graphics::Renderer::ReleaseVertexBuffer(deferred.m_hGraphicsHandle);
    deferred.m_hGraphicsHandle = 0;
    UnloadAll();
    ExpectNothingLive();
}

TEST_F(PackageResourcesTest, EntriesAndTextureRequestsMakeEachMissingRecordOnce)
{
    BLP::Package package;
    PackageBuilder build(package);
    build.Texture("a", 4, 4, 1);
    build.Texture("b", 4, 4, 1);
    build.VertexBuffer("vb", kFormat, 2, 2 * Stride());
    // The package has no animation record, yet this entry depends on one. Creating the entry's
    // resources still has to succeed.
    build.Entry("First", {{BigDataType::TEXTURE, 0}, {BigDataType::VB, 0}, {BigDataType::ANIMATION, 0}});
    build.Entry("Second", {{BigDataType::TEXTURE, 0}, {BigDataType::VB, 0}});
    BLP::PackageRecord* record = Load(build.File(ResourceTest::WritePlainPackage(package)));
    ASSERT_NE(record, nullptr);
    BLP::Package& loaded = PackageOf(record);
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), m_liveBuffers) << "nothing made at the pass";

    // "Second" appears twice and shares both of its records with "First", so three references must
    // still lead to one buffer and one texture. Texture "b" belongs to no entry and is left for
    // the requests below.
    std::vector<BLP::PackageEntryRef*> references = {m_library.FindEntry("Second"), m_library.FindEntry("First"),
                                                     m_library.FindEntry("Second")};
    ASSERT_NE(references[0], nullptr);
    ASSERT_NE(references[1], nullptr);
    Platform::TempHeapAllocator allocator;
    EXPECT_TRUE(CreateResourcesForEntries(allocator, references.data(), uint32_t(references.size())));
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount() - m_liveBuffers, 1u);
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount() - m_liveTextures, 1u);
    const uint32_t first = loaded.m_Textures[0].m_hGraphicsHandle;
    EXPECT_TRUE(CreateResourcesForEntries(allocator, references.data(), 1));
    EXPECT_EQ(loaded.m_Textures[0].m_hGraphicsHandle, first) << "made records are not made again";

    TextureRequestList requests;
    requests.Add(&loaded.m_Textures[1], record);
    requests.Add(&loaded.m_Textures[1], record);
    requests.Add(&loaded.m_Textures[0], record); // has a handle: ignored
    requests.Add(nullptr, record);
    requests.Add(&loaded.m_Textures[1], nullptr);
    // The list keeps both requests for "b" and drops the other three: one whose texture has a
    // handle, one without a texture and one without a package. Duplicates are settled in Flush,
    // where the first request gives the record its handle.
    EXPECT_EQ(requests.GetCount(), 2u);
    requests.Flush(allocator);
    EXPECT_EQ(requests.GetCount(), 0u);
    EXPECT_NE(loaded.m_Textures[1].m_hGraphicsHandle, 0u);
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount() - m_liveTextures, 2u) << "requested twice, made once";
    // Flushing an empty list is allowed and creates nothing.
    requests.Flush(allocator);

    UnloadAll();
    ExpectNothingLive();
}
} // namespace PackageResourcesTests

namespace PackageResourcesTests
{
// Shared records: made once through the shared-data store from "SHARED_DATA" files, read again
// when a file changes (the texture keeps its handle), released when the package goes.
struct SharedResourcesTest : LoadFixture
{
    void SetUp() override
    {
        LoadFixture::SetUp();
        ::mkdir(m_folder.File("art").c_str(), 0755);
        ::mkdir(m_folder.File("art/SHARED_DATA").c_str(), 0755);
        // The folder handed to the loader is the parent of SHARED_DATA, and its length counts
        // char16_t units, not bytes.
        const std::u16string art = m_folder.Wide("art");
        const BLP::SharedDataManager::FolderText folders[] = {{art.c_str(), uint32_t(art.size())}};
        m_loader.SetSharedDataFolders(folders, 1);
    }
    // Writes one shared-data file: the header that the record describes, including the data size,
    // followed directly by the data. A failed assertion in here leaves only this function, not the
    // calling test.
    template <class Record>
    void Put(const char* name, const Record& described, const std::vector<uint8_t>& data, time_t seconds)
    {
        Platform::MemoryBuffer buffer(Platform::GetDefaultAllocator(), 0);
        ASSERT_TRUE(described.WriteBigDataHeader(buffer, uint32_t(data.size())));
        std::vector<uint8_t> file(static_cast<const uint8_t*>(buffer.Data()),
                                  static_cast<const uint8_t*>(buffer.Data()) + buffer.Size());
        file.insert(file.end(), data.begin(), data.end());
        const std::string path = m_folder.File(std::string("art/SHARED_DATA/") + name);
        LoaderTest::WriteBytes(path, file);
        // Access and modification times are set outright, so a file rewritten within the same
        // moment still counts as changed when the caller passes a later time.
        const struct timespec times[2] = {{seconds, 0}, {seconds, 0}};
        ASSERT_EQ(::utimensat(AT_FDCWD, path.c_str(), times, 0), 0);
    }
    static BLP::TextureEntry Square(uint16_t size)
    {
        BLP::TextureEntry texture;
        texture.m_eFormat = 28;
        texture.m_nWidth = size;
        texture.m_nHeight = size;
        texture.m_nDepth = 1;
        texture.m_nArraySize = 1;
        texture.m_nMips = 1;
        return texture;
    }
};

TEST_F(SharedResourcesTest, SharedTexturesAndAnimationsLoadOnceReloadInPlaceAndGoWithThePackage)
{
    const std::vector<uint8_t> kit = ResourceTest::KitFileBytes();
    // A 4 x 4 square at 4 bytes a texel needs 64 bytes. The fill value 9 marks this first file so
    // that its texels can be recognised later.
    Put("shared_tex", Square(4), std::vector<uint8_t>(64, 9), 1000);
    Put("shared_anim", BLP::AnimationEntry(), kit, 1000);
    BLP::Package package;
    PackageBuilder build(package);
    // The record in the package carries no bytes of its own, so texels that appear behind its
    // handle must come from the shared file.
    build.Texture("shared_tex", 4, 4, 1, 1, 0, kResourceShared, 0);
    build.Animation("shared_anim", {}, kResourceShared);
    build.Entry("User", {{BigDataType::TEXTURE, 0}, {BigDataType::ANIMATION, 0}});
    m_library.onLoad = [](ResourceTest::ResourceLibrary& library) {
        // The store fills in the shared records first, and the package pass then leaves them
        // alone, so one texture is live afterwards.
        LoadSharedResources(library, false);
        LoadPackageResources(library);
    };
    BLP::PackageRecord* record = Load(build.File(ResourceTest::WritePlainPackage(package)));
    ASSERT_NE(record, nullptr);
    const BLP::Package& loaded = PackageOf(record);
    const uint32_t handle = loaded.m_Textures[0].m_hGraphicsHandle;
    ASSERT_GT(handle, 9u);
    Graphics::TextureRecord texture;
    ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(Graphics::TextureHandle(handle), texture));
    EXPECT_EQ(texture.width, 4u);
    ASSERT_EQ(Graphics::Renderer::GetTextureBytes(Graphics::TextureHandle(handle))[0], 9u);
    ASSERT_NE(loaded.m_Animations[0].m_pAnimationFile, nullptr);
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount() - m_liveTextures, 1u);

    Frame();
    // The replacement differs in size, 8 x 8 with 256 bytes, in fill value and in file time. The
    // time lets the store notice the change, and the other two show that the new content arrived.
    Put("shared_tex", Square(8), std::vector<uint8_t>(256, 5), 2000);
    Put("shared_anim", BLP::AnimationEntry(), kit, 2000);
    m_loader.HotloadSharedData(MakeSharedResourceCallbacks(false));
    Frame();
    EXPECT_EQ(loaded.m_Textures[0].m_hGraphicsHandle, handle) << "new images behind the same handle";
    Texture::ImageDesc image;
    Platform::MemoryBuffer pixels(Platform::GetDefaultAllocator(), 0);
    // Reading back through the old handle shows that the image was replaced behind it, so the
    // record in the package needed no update.
    ASSERT_TRUE(Graphics::Renderer::ReadbackTexture(image, pixels, Graphics::TextureHandle(handle)));
    EXPECT_EQ(image.mips[0].width, 8u);
    EXPECT_EQ(image.mips[0].data[0][0], 5u) << "the new file's texels";
    EXPECT_NE(loaded.m_Animations[0].m_pAnimationFile, nullptr); // the old file is freed (LeakSanitizer)

    // The test releases nothing itself: the store has to drop the texture once the package that
    // used it is gone.
    UnloadAll();
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), m_liveBuffers);
    EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), m_liveTextures) << "the store let the texture go";
}
} // namespace PackageResourcesTests
