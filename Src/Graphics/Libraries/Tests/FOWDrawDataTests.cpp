// Fog-of-war draw data: the records and state blocks of each batch, sharing between entries,
// what a damaged package gets, and release.
#include "Graphics/Libraries/FOWMeshVisSystem_LibraryHelpers.h"
#include "Graphics/ArtDefs/Tests/ArtDefTestSupport.h"

#include "BLP/Entries/ModelPackage.h"
#include "BLP/Package/Hash.h"
#include "Graphics/CommandRecords.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderRegistry.h"
#include "Graphics/Common/Tests/StartedRenderer.h"

#include <gtest/gtest.h>

#include <vector>

namespace FOWDrawDataTests
{
using namespace FOWMeshVisSystem;

// The index that names no texture in a material.
constexpr uint32_t kNone = UINT32_MAX;

// A model package on the heap whose records hold handles as a load pass leaves them: vertex
// buffer 0 rigid (4 vertices), 1 skinned with 65,536 vertices; index buffers of 300 indices;
// textures 0 and 1; typed buffers 0 and 1. Material 0 has both textures, material 1 none.
struct FOWDrawDataTest : WorldViewRendererTest
{
    // The live counts are taken after a flush and before the first vertex buffer is made, so
    // TearDown can demand exactly the same numbers. Only the vertex buffers are real renderer
    // resources; the other handles are plain numbers in separate ranges: index buffers from 100,
    // textures from 200, typed buffers from 300 and scene handles from 500. A value found in a
    // state block thus tells where it came from, such as 201 for texture 1.
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        ASSERT_TRUE(Graphics::ShaderRegistry::InitVertexFormats());
        Graphics::Renderer::FlushResources();
        liveBuffers = Graphics::Renderer::GetLiveBufferCount();
        liveTextures = Graphics::Renderer::GetLiveHandleCount();
        AddVertexBuffer("VF_TerrainPacked", 24, 4);
        AddVertexBuffer("VF_TerrainSkinned", 25, 65536);
        for (uint32_t i = 0; i < 3; ++i)
        {
            BLP::IndexBufferEntry& ib = *package.m_IBs.PushBack();
            // 300 indices make 100 triangles, the limit that the range checks of the last test run
            // into.
            ib.m_nIndexCount = 300;
            ib.m_hGraphicsHandle = 100 + i;
        }
        for (uint32_t i = 0; i < 2; ++i)
        {
            package.m_Textures.PushBack()->m_hGraphicsHandle = 200 + i;
            package.m_TBuffers.PushBack()->m_hGraphicsHandle = 300 + i;
        }
        PackageMaterial& textured = *fow().Materials.PushBack();
        textured.nBaseTexture_ID = 0;
        textured.nOpacityTexture_ID = 1;
        PackageMaterial& plain = *fow().Materials.PushBack();
        plain.nBaseTexture_ID = kNone;
        plain.nOpacityTexture_ID = kNone;
        fow().GeoAABBs.PushBack(PackageAABB{});
        // Handle 0 turns up as the constants of the plain record, and 2 to 5 as textures 3, 4, 8
        // and 9 of the lit state.
        for (uint16_t i = 0; i < 6; ++i)
            scene.handles[i] = uint16_t(500 + i);
    }
    void TearDown() override
    {
        // Draw resources go first, while the vertex buffers their views were made from still
        // exist. The flush has to come before the counts, which would otherwise be compared with
        // ones taken after a flush. The call must also cope with tests that have released already.
        ReleaseFOWDrawResources(fow());
        for (BLP::VertexBufferEntry& vb : package.m_VBs)
            Graphics::Renderer::ReleaseVertexBuffer(vb.m_hGraphicsHandle);
        Graphics::Renderer::FlushResources();
        EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), liveBuffers);
        EXPECT_EQ(Graphics::Renderer::GetLiveHandleCount(), liveTextures);
        WorldViewRendererTest::TearDown();
    }
    void AddVertexBuffer(const char* format, uint32_t number, uint32_t count)
    {
        BLP::VertexBufferEntry& vb = *package.m_VBs.PushBack();
        vb.m_nFormat = BLP::HashName(format);
        vb.m_nVertexCount = count;
        // Zeroed data at 32 bytes a vertex, about 2 MB for the buffer of 65,536 vertices. The
        // tests look at handles and counts, not at vertex contents.
        std::vector<uint8_t> bytes(size_t(count) * 32);
        vb.m_hGraphicsHandle = Graphics::Renderer::CreateVertexBuffer(0, number, count, bytes.data(), 0, 0);
        ASSERT_NE(vb.m_hGraphicsHandle, 0u);
    }
    PackageData& fow() { return package.m_FOWPackage; }
    // Adds a batch that is valid as long as its two arguments are: it reads indices 3 to 32 (3 +
    // 10 * 3 = 33) of the 300 in index buffer 0. Tests then alter single fields through the
    // reference, which should be used before the next batch is added, as growth may move the
    // elements.
    PackageBatch& Batch(uint32_t vb, uint32_t material)
    {
        PackageBatch& batch = *fow().Batches.PushBack();
        batch.nVBBigData_ID = vb;
        batch.nIBBigData_ID = 0;
        batch.nFirstIndex = 3;
        batch.nTriangleCount = 10;
        batch.nBaseVertexIndex = 2;
        batch.nMaterialIndex = material;
        return batch;
    }
    // Tests reserve room in Assets before they call this, so that a reference they hold stays good
    // when another asset is added.
    PackageAsset& Asset(uint32_t first, uint32_t count)
    {
        PackageAsset& asset = *fow().Assets.PushBack();
        asset.nFirstBatch = first;
        asset.nBatchCount = count;
        return asset;
    }
    // Uses EXPECT because the fatal ASSERT macros cannot stand in a function that returns a value.
    // The state starts zeroed, so a failed copy does not leave the callers with random fields.
    static Graphics::DrawState State(uint32_t handle)
    {
        Graphics::DrawState state{};
        EXPECT_TRUE(Graphics::Renderer::CopyStateBlock(handle, state));
        return state;
    }

    ModelPackage package;
    FOWSceneHandles scene;
    uint32_t liveBuffers = 0;
    uint32_t liveTextures = 0;
};

TEST_F(FOWDrawDataTest, ABatchGivesThePlainAndLitRecordsOverItsStateBlocks)
{
    Batch(0, 0);
    fow().Assets.Reserve(1, true);
    PackageAsset& asset = Asset(0, 1);
    FOWMeshDrawData* data = GetFOWDrawData(package, fow(), asset, scene);
    ASSERT_NE(data, nullptr);
    ASSERT_EQ(data->nDrawRecords, 3u);
    // Three records but two state blocks: the second and third record both use the lit block and
    // differ in kind and pass mask.
    ASSERT_EQ(data->nHandleWords, 2u);
    EXPECT_EQ(data->nBatches, 1u);
    EXPECT_EQ(data->pFirstBatch, fow().Batches.Data());
    EXPECT_EQ(data->nGeoAABBs, 1u);
    const PackageMaterial& material = fow().Materials[0];
    ASSERT_NE(material.hSPIHandleRigid, 0u);
    ASSERT_NE(material.hSPIHandleSkinned, 0u);
    struct Expected
    {
        uint32_t state;
        uint16_t constants;
        uint8_t flags, kind;
        uint16_t mask;
    };
    const uint32_t a = data->pHandleWords[0], b = data->pHandleWords[1];
    const uint16_t v = uint16_t(material.hSPIHandleRigid);
    // In the order state, constants, flags, kind, pass mask. The plain record takes scene handle 0
    // (500) as its constants, the two others the material's rigid set, because vertex buffer 0 is
    // rigid. Flag 1 is set throughout as material 0 has an opacity texture.
    const Expected expected[] = {{a, 500, 1, 2, 1}, {b, v, 1, 1, 2}, {b, v, 1, 2, 16}};
    for (uint32_t i = 0; i < 3; ++i)
    {
        const FOWMeshDrawRecord& record = data->pDrawRecords[i];
        EXPECT_EQ(record.hStateBlock, expected[i].state) << i;
        EXPECT_EQ(record.nBatch, 0u) << i;
        EXPECT_EQ(record.hConstants, expected[i].constants) << i;
        EXPECT_EQ(record.nFlags, expected[i].flags) << i;
        EXPECT_EQ(record.nKind, expected[i].kind) << i;
        EXPECT_EQ(record.nPassMask, expected[i].mask) << i;
    }
    const Graphics::DrawState plain = State(a);
    EXPECT_EQ(plain.shaderPackage, 37u);
    EXPECT_EQ(plain.primitiveCount, 10u);
    EXPECT_EQ(plain.firstIndex, 3u);
    EXPECT_EQ(plain.baseVertex, 2);
    EXPECT_EQ(plain.indexBuffer, 100u);
    EXPECT_EQ(plain.vertexBuffer, package.m_VBs[0].m_hGraphicsHandle);
    EXPECT_EQ(plain.textureCount, 3u);
    EXPECT_EQ(plain.textures[2], 201u) << "the opacity texture";
    const Graphics::DrawState lit = State(b);
    EXPECT_EQ(lit.shaderPackage, 38u);
    EXPECT_EQ(lit.textureCount, 10u);
    // Material and scene textures are mixed: 201 is the opacity texture, 200 the base texture, and
    // 502 to 505 are scene handles 2 to 5. The zeros are slots left empty for this batch.
    const uint16_t litTextures[10] = {0, 0, 201, 502, 503, 200, 0, 0, 504, 505};
    for (uint32_t i = 0; i < 10; ++i)
        EXPECT_EQ(lit.textures[i], litTextures[i]) << i;

    // A second call returns the same pointer, so callers may ask again without building a second
    // set of records and state blocks.
    EXPECT_EQ(GetFOWDrawData(package, fow(), asset, scene), data) << "built once";
}

// Each batch starts with three records and two state blocks, and wings and fins add one of both
// apiece: 3 + 1 + 1 = 5 records and 4 blocks for the third case. In an edge record's flags 2
// stands for wings, 4 for fins and 1 for the large vertex buffer, so wings there give 2 + 1 = 3.
// In the first record flag 1 means an opacity texture instead.
TEST_F(FOWDrawDataTest, WingsFinsAndMissingTexturesShapeTheRecords)
{
    struct Case
    {
        const char* name;
        uint32_t vb;
        uint32_t material;
        uint32_t wings, fins;
        bool noWings;
        uint32_t records, handles;
        uint8_t wingFlags;    // of the first edge record
        uint16_t constantsOf; // 0 rigid, 1 skinned
    };
    const Case cases[] = {
        {"wings suppressed by the material", 0, 0, 5, 0, true, 3, 2, 0, 0},
        {"wings", 0, 0, 5, 0, false, 4, 3, 2, 0},
        {"wings and fins of 65,536 vertices", 1, 1, 5, 4, false, 5, 4, 3, 1},
        {"fins only", 0, 1, 0, 4, false, 4, 3, 4, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        // Released before the arrays are emptied, since the draw data is reached through the
        // assets that are about to go.
        ReleaseFOWDrawResources(fow());
        fow().Batches.Release();
        fow().Assets.Release();
        // Written in each case, not just where it is set: the first two cases share material 0,
        // and the flag would otherwise carry over and suppress the wings of the second.
        fow().Materials[c.material].bNoWings = c.noWings ? 1 : 0;
        PackageBatch& batch = Batch(c.vb, c.material);
        // Wings and fins get different buffers and start indices, so a mix-up shows: wings use
        // index buffer 1 from 30, fins index buffer 2 from 60. Both ranges fit the 300 indices,
        // ending at 30 + 15 = 45 and 60 + 12 = 72.
        batch.nWingTriangleCount = c.wings;
        batch.nWingsIB_ID = 1;
        batch.nWingsTBuffer_ID = 0;
        batch.nFirstWingIndex = 30;
        batch.nFinTriangleCount = c.fins;
        batch.nFinsIB_ID = 2;
        batch.nFinsTBuffer_ID = 1;
        batch.nFirstFinIndex = 60;
        fow().Assets.Reserve(1, true);
        FOWMeshDrawData* data = GetFOWDrawData(package, fow(), Asset(0, 1), scene);
        ASSERT_NE(data, nullptr);
        ASSERT_EQ(data->nDrawRecords, c.records);
        EXPECT_EQ(data->nHandleWords, c.handles);
        const PackageMaterial& material = fow().Materials[c.material];
        // Vertex buffer 1 is the skinned one, so the third case expects the skinned constants and
        // the others the rigid ones.
        const uint16_t v = uint16_t(c.constantsOf == 0 ? material.hSPIHandleRigid : material.hSPIHandleSkinned);
        const uint8_t o = material.nOpacityTexture_ID != kNone ? 1 : 0;
        EXPECT_EQ(data->pDrawRecords[0].nFlags, o);
        EXPECT_EQ(data->pDrawRecords[1].hConstants, v);
        if (c.material == 1)
        {
            const Graphics::DrawState plain = State(data->pHandleWords[0]);
            const Graphics::DrawState lit = State(data->pHandleWords[1]);
            EXPECT_EQ(plain.textureCount, 0u) << "no opacity texture";
            EXPECT_EQ(lit.textures[2], 4u) << "white stands in";
            EXPECT_EQ(lit.textures[5], 4u) << "white stands in";
        }
        if (c.records > 3)
        {
            // Wings come before fins, so record 3 is the fin record only when there are no wings.
            // State block 2 goes with it.
            const FOWMeshDrawRecord& edge = data->pDrawRecords[3];
            EXPECT_EQ(edge.nFlags, c.wingFlags);
            EXPECT_EQ(edge.nKind, 3u);
            EXPECT_EQ(edge.nPassMask, c.wings != 0 ? 4u : 8u);
            EXPECT_EQ(edge.hConstants, v);
            const Graphics::DrawState state = State(data->pHandleWords[2]);
            EXPECT_EQ(state.shaderPackage, 38u);
            EXPECT_EQ(state.primitiveCount, c.wings != 0 ? c.wings : c.fins);
            EXPECT_EQ(state.firstIndex, c.wings != 0 ? 30u : 60u);
            EXPECT_EQ(state.indexBuffer, c.wings != 0 ? 101u : 102u);
            // No vertex buffer is bound for edges; the vertices are reached through the view in
            // texture 0, with the typed buffer of the wings or fins in texture 1.
            EXPECT_EQ(state.vertexBuffer, 0u);
            EXPECT_NE(state.textures[0], 0u) << "the vertex view";
            EXPECT_EQ(state.textures[0], GetVertexTextureView(fow(), package, c.vb));
            EXPECT_EQ(state.textures[1], c.wings != 0 ? 300u : 301u);
            EXPECT_EQ(state.textures[3], 502u);
        }
        if (c.records == 5)
        {
            EXPECT_EQ(data->pDrawRecords[4].nFlags, 5u) << "fins of a large buffer";
            EXPECT_EQ(data->pDrawRecords[4].nPassMask, 8u);
        }
    }
}

TEST_F(FOWDrawDataTest, EntriesOfOneAssetShareItsDrawDataAndEmptyAssetsHaveOnlyTheHeader)
{
    Batch(0, 0);
    Batch(0, 0);
    fow().Assets.Reserve(2, true);
    PackageAsset& asset = Asset(0, 2);
    // Starts at 2, just past the last batch, with a count of 0. That is still a valid range and
    // gives draw data with null arrays, not a null result.
    PackageAsset& empty = Asset(2, 0);
    const uint32_t before = Graphics::Renderer::GetLiveBufferCount();
    FOWMeshDrawData* first = GetFOWDrawData(package, fow(), asset, scene);
    const uint32_t rigid = fow().Materials[0].hSPIHandleRigid;
    FOWMeshDrawData* second = GetFOWDrawData(package, fow(), asset, scene);
    EXPECT_EQ(first, second);
    EXPECT_EQ(fow().Materials[0].hSPIHandleRigid, rigid);
    // Two batches of one material and two calls together add just two buffers: the rigid and the
    // skinned constants of material 0.
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount() - before, 2u) << "one constant set per handle set, made once";
    EXPECT_EQ(first->nDrawRecords, 6u);
    // Records are laid out batch by batch, three for each here, so record 3 is the first of batch
    // 1.
    EXPECT_EQ(first->pDrawRecords[3].nBatch, 1u);

    FOWMeshDrawData* header = GetFOWDrawData(package, fow(), empty, scene);
    ASSERT_NE(header, nullptr);
    EXPECT_EQ(header->nDrawRecords, 0u);
    EXPECT_EQ(header->nHandleWords, 0u);
    EXPECT_EQ(header->pDrawRecords, nullptr);
    EXPECT_EQ(header->pHandleWords, nullptr);
    EXPECT_EQ(GetRuntimeDrawData(empty), header);

    // Release also clears the pointers and handles kept in the package, which is why TearDown can
    // call it a second time.
    ReleaseFOWDrawResources(fow());
    EXPECT_EQ(GetRuntimeDrawData(asset), nullptr);
    EXPECT_EQ(fow().Materials[0].hSPIHandleRigid, 0u);
    EXPECT_EQ(fow().pVertexTBufferHandles.m_p.Get(), nullptr);
}

TEST_F(FOWDrawDataTest, BatchesNamingWhatThePackageLacksAreLeftOutWithALineEach)
{
    Batch(0, 0);                              // good
    Batch(0, 1000000);                        // material
    Batch(7, 0);                              // vertex buffer
    Batch(0, 0).nIBBigData_ID = 0xFFFFFFFFu;  // index buffer
    // Three indices a triangle make 4,831,838,208, more than 32 bits hold, so this also exercises
    // the range check with a product that would wrap.
    Batch(0, 0).nTriangleCount = 0x60000000u; // range past the index buffer
    PackageBatch& wings = Batch(0, 0);
    // The main mesh of this batch is sound, yet a bad wing range costs the whole batch, not just
    // its wing record.
    wings.nWingTriangleCount = 200; // 600 indices past the 300 of buffer 1
    wings.nWingsIB_ID = 1;
    wings.nWingsTBuffer_ID = 0;
    fow().Assets.Reserve(3, true);
    PackageAsset& asset = Asset(0, 6);
    // Batches 4 and 5 exist, but 4 + 100 = 104 runs past the 6 in the package. The range is
    // refused as a whole and not shortened, so the result has no batches.
    PackageAsset& outside = Asset(4, 100);
    // Set up before the first build, because the lines are written while the draw data is made.
    ArtTest::LogCapture log;
    FOWMeshDrawData* data = GetFOWDrawData(package, fow(), asset, scene);
    ASSERT_NE(data, nullptr);
    EXPECT_EQ(data->nDrawRecords, 3u) << "only the good batch";
    EXPECT_EQ(data->pDrawRecords[0].nBatch, 0u);
    // One line for each of the five bad batches; the good one stays silent.
    EXPECT_EQ(log.Count(" Fog-of-war batch "), 5u);

    FOWMeshDrawData* empty = GetFOWDrawData(package, fow(), outside, scene);
    ASSERT_NE(empty, nullptr);
    EXPECT_EQ(empty->nDrawRecords, 0u);
    EXPECT_EQ(empty->nBatches, 0u);
    EXPECT_EQ(log.Count(" Fog-of-war asset with batches 4 + 100"), 1u);

    // Lives on the stack, outside the package's Assets array. That gives null, unlike an asset
    // with a bad range, which still gets its header.
    PackageAsset stray;
    EXPECT_EQ(GetFOWDrawData(package, fow(), stray, scene), nullptr) << "not an asset of the package";
    // The package has vertex buffers 0 and 1 only; an index past them gives view 0.
    EXPECT_EQ(GetVertexTextureView(fow(), package, 2), 0u);
}
} // namespace FOWDrawDataTests
