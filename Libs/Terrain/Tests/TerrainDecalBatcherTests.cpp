/*
 * Runs world decals through the batcher and checks the draws, vertices and log text that come out.
 * The fixture owns the whole path: a slot table with quad vertices, a store with decals that refer
 * to a slot, a vertex pool for the transformed vertices, and a command stream and node that
 * receive states and draws. GatherAndBatch queries the stores, sorts the records, merges
 * neighbours with equal keys, writes their vertices and adds two draws for a batch, one per pass.
 * Further tests cover full capacity, full buffers, records with unusable values and the sort order
 * itself.
 */
#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/D3D12/CommandStreamD3D12.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderRegistry.h"
#include "Platform/Log.h"
#include "Terrain/AssetSlotTable.h"
#include "Terrain/TerrainWorldDecalStore.h"
#include "Terrain/Terrain_DecalSystem.h"
#include "Terrain/Terrain_ProceduralDecalSet.h"
#include "Types/Math/Half.h"

#include <gtest/gtest.h>

#include <limits>
#include <mutex>
#include <string>
#include <vector>

namespace TerrainDecalBatcherTests
{
constexpr DecalRect kBatchWorld = {0, 0, 100, 50};

// The text sent to "TerrainLog.log" while alive.
class TerrainLogCapture
{
public:
    // Clears what an earlier capture left before installing the callback, so that a test sees only
    // its own text. The text is shared by all captures, so only one should be alive at a time.
    TerrainLogCapture()
    {
        Text().clear();
        m_Previous = EXP_SetLogEventCallback(&Capture);
    }
    // Puts back the callback found at construction, so overlapping captures would have to end in
    // reverse order.
    ~TerrainLogCapture() { EXP_SetLogEventCallback(m_Previous); }
    std::string Get() const
    {
        std::lock_guard<std::mutex> guard(Lock());
        return Text();
    }

private:
    // Static because the log callback is a plain function without a user pointer; a member would
    // be out of its reach.
    static std::string& Text()
    {
        static std::string text;
        return text;
    }
    static std::mutex& Lock()
    {
        static std::mutex lock;
        return lock;
    }
    // Passes over other log files. The text is appended by its length and not as a terminated
    // string, and the lock covers log calls from other threads.
    static void Capture(const char16_t* name, const void* text, uint32_t length, uint32_t)
    {
        if (std::u16string(name) != u"TerrainLog.log")
            return;
        std::lock_guard<std::mutex> guard(Lock());
        Text().append(static_cast<const char*>(text), length);
    }
    Platform::LogEventCallback m_Previous;
};

// Pool vertices of a unit quad's two triangles, as the owners of world decals register them.
std::vector<TerrainPoolVertex> QuadVertices(uint32_t copies)
{
    // Two triangles that share the diagonal from (0, 0) to (1, 1). Each corner serves as position
    // and as texture coordinate, so vertex 2 is always the far corner of the rectangle.
    const float corners[6][2] = {{0, 0}, {1, 0}, {1, 1}, {0, 0}, {1, 1}, {0, 1}};
    std::vector<TerrainPoolVertex> vertices;
    for (uint32_t c = 0; c < copies; ++c)
        for (const auto& corner : corners)
            vertices.push_back({Math::FloatToHalf(corner[0]), Math::FloatToHalf(corner[1]),
                                Math::FloatToHalf(corner[0]), Math::FloatToHalf(corner[1])});
    return vertices;
}

// Builds what a gathering needs, with one store and one registered slot. Tests add decals with
// AddQuad, then call Gather and read the results from the pool and the draw list.
class TerrainDecalBatcherTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        Graphics::EndCommandFrame();
        ASSERT_TRUE(Graphics::ShaderRegistry::InitVertexFormats());
        m_pStream =
            Graphics::CommandStream::Create(Graphics::CommandStreamDesc{0, 64, 64 * 1024, 0, 16, 8, 4, 2, 0}, 0);
        m_pDrawList = Graphics::Renderer::CreateCommandStreamNode({64, 16 * 1024, 0});
        ASSERT_NE(m_pStream, nullptr);
        ASSERT_NE(m_pDrawList, nullptr);
        ASSERT_TRUE(m_Pool.Create(0));
        // The pool's frame has to be open while the tests gather; TearDown ends it before
        // releasing the pool.
        m_Pool.BeginFrame();
        // Four quads are 24 vertices, or 8 triangles, which is the most a decal of this slot may
        // use. The vector is a member because the table refers to its memory: it must stay alive
        // and must not be resized after Register.
        m_Vertices = QuadVertices(4);
        m_uSlot = m_Table.Register(m_Vertices.data(), static_cast<uint32_t>(m_Vertices.size()));
        m_World.Init(kBatchWorld, 10, 5, "Improvements");
        m_Stores.Add(&m_World);
    }
    void TearDown() override
    {
        m_Pool.EndFrame(0);
        m_Pool.Release();
        Graphics::Renderer::ReleaseCommandStreamNode(m_pDrawList);
        Graphics::EndCommandFrame();
        Graphics::CommandStream::Destroy(m_pStream);
        Graphics::EndCommandFrame();
    }

    // A negative slot stands for the fixture's own slot. The rotation is sine 0 and cosine 1, so
    // quads stay aligned to their rectangles, and the texture number keeps decals apart or lets
    // them merge.
    TerrainWorldDecalNode* AddQuad(const DecalRect& rect, uint16_t texture, float priority = 0,
                                   const float* path = nullptr, const float* params = nullptr, uint32_t triangles = 2,
                                   int32_t slot = -1)
    {
        const TerrainDecalDesc desc = {priority, {texture, 0, 0, 0}, 1};
        const TerrainDecalSource source = {slot < 0 ? static_cast<int32_t>(m_uSlot) : slot, 0, 0, 0, triangles, 0};
        return m_World.Add(desc, rect, 0, 0, 1, path, params, source);
    }
    // Uses a new batcher per call, so nothing but the fixture's pool, stream and draw list carries
    // over. The 0x10 comes back as the draws' maskB.
    TerrainDecalGatherResult Gather(const DecalRect& rect, uint32_t capacity = TerrainDecalBatcher::kBakeCapacity)
    {
        TerrainDecalBatcher batcher(m_Pool);
        return batcher.GatherAndBatch(m_Stores, m_Table, *m_pStream, *m_pDrawList, {rect, capacity, 1, 0x10, 1}, 0);
    }
    // The top bit of a state id is not part of the index, so it is masked off before the lookup.
    const Graphics::DrawState& State(uint32_t id) const
    {
        return static_cast<Graphics::CommandStreamD3D12*>(m_pStream)->GetStateRecords()[id & 0x7FFFFFFF];
    }

    Graphics::CommandStream* m_pStream = nullptr;
    Graphics::CommandStreamNode* m_pDrawList = nullptr;
    TerrainDecalVertexPool m_Pool;
    AssetSlotTable m_Table;
    std::vector<TerrainPoolVertex> m_Vertices;
    uint32_t m_uSlot = 0;
    TerrainWorldDecalStore m_World;
    TerrainDecalStoreList m_Stores;
};
} // namespace TerrainDecalBatcherTests

using namespace TerrainDecalBatcherTests;

TEST_F(TerrainDecalBatcherTest, NoDecalLogsNothingAndSucceeds)
{
    TerrainLogCapture log;
    const TerrainDecalGatherResult result = Gather({20, 20, 30, 30});
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.draws, 0u);
    EXPECT_EQ(log.Get(), "");
    EXPECT_EQ(m_pDrawList->GetDrawCount(), 0u);
}

TEST_F(TerrainDecalBatcherTest, EqualKeysShareADrawAndPathDecalsDrawAlone)
{
    // Three points of x, y and z, running along +x from 20 to 30 at y 20.
    const float path[] = {20, 20, 0, 25, 20, 0, 30, 20, 0};
    const float params[4] = {0, 1, 1, 0};
    AddQuad({21, 21, 22, 22}, 5);
    AddQuad({23, 21, 24, 22}, 5);
    AddQuad({25, 21, 26, 22}, 6, 1);
    AddQuad({21, 24, 29, 26}, 7, 2, path, params);
    AddQuad({21, 27, 29, 28}, 7, 2, path, params);
    // The line written below holds the ratio of key changes to records, the records, the key
    // changes and the vertices: 3 / 5 = 0.60, and 5 quads of 6 vertices are 30.
    TerrainLogCapture log;
    const TerrainDecalGatherResult result = Gather({20, 20, 30, 30});
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.draws, 4u) << "two quads together, then the other priority, then each path decal";
    // Sorted: (5), (5), (6 prio 1), path, path: the key changes at the first of each texture,
    // and the two path decals share theirs.
    EXPECT_EQ(log.Get(), "0.60, 5, 3, 30\n");

    // Four batches with two passes each.
    ASSERT_EQ(m_pDrawList->GetDrawCount(), 8u);
    const Graphics::DrawRecord* entries = m_pDrawList->GetDraws();
    // The path decals have equal keys but still get separate states, since they are drawn alone.
    EXPECT_NE(entries[4].state, entries[6].state);
    // Entries come in pairs: i & ~1u is the base pass of the pair, and both passes use its state.
    for (uint32_t i = 0; i < 8; ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_EQ(entries[i].state, entries[i & ~1u].state);
        EXPECT_EQ(entries[i].maskA, i % 2 ? 2u : 1u) << "base, then height pass";
        EXPECT_EQ(entries[i].maskB, 0x10u);
        EXPECT_EQ(entries[i].method, i % 2 ? 2 : 1);
        EXPECT_EQ(entries[i].shaderSet, m_Pool.GetDrawInstance()) << "the renderer reads the set as an instance";
    }
    const Graphics::DrawState& shared = State(entries[0].state);
    EXPECT_EQ(shared.shaderPackage, 77);
    EXPECT_EQ(shared.primitiveType, 4);
    // Two merged quads of 2 triangles; the next batch therefore starts at vertex 2 * 6 = 12.
    EXPECT_EQ(shared.primitiveCount, 4u);
    EXPECT_EQ(shared.firstIndex, 0u);
    EXPECT_EQ(shared.vertexBuffer, m_Pool.GetBuffer(0).handle);
    EXPECT_EQ(shared.textureCount, 4u);
    EXPECT_EQ(shared.textures[0], 5);
    EXPECT_EQ(State(entries[2].state).firstIndex, 12u);
    EXPECT_EQ(m_Pool.GetBuffer(0).used, 30u);

    // The first quad lands on its rectangle; the path decal's first vertex (a 0, b 0) on the path start.
    const float* vertices = m_Pool.GetBuffer(0).mapped;
    // A vertex takes four floats, position first. Vertex 2 is corner (1, 1), which lands on the
    // rectangle's maximum (22, 22).
    EXPECT_FLOAT_EQ(vertices[4 * 2 + 0], 22);
    EXPECT_FLOAT_EQ(vertices[4 * 2 + 1], 22);
    // Three plain quads come before it: 3 * 6 = 18 vertices.
    const float* pathVertex = vertices + 4 * 18;
    EXPECT_NEAR(pathVertex[0], 20.0f, 0.02f);
    EXPECT_NEAR(pathVertex[1], 20.0f, 1e-4f);
    // a 1 is one unit to the right of the direction of travel (+x): y - 1.
    EXPECT_NEAR(vertices[4 * 19 + 1], 19.0f, 1e-4f);
}

TEST_F(TerrainDecalBatcherTest, FullCapacityFailsAndLogsEveryStore)
{
    TerrainWorldDecalStore unnamed;
    unnamed.Init(kBatchWorld, 10, 5, nullptr);
    m_Stores.Add(&unnamed);
    // One triangle per decal and three alternating textures, which sorting brings together into
    // three batches.
    for (int i = 0; i < 1000; ++i)
        AddQuad({20, 20, 21, 21}, static_cast<uint16_t>(i % 3), 0, nullptr, nullptr, 1);
    // These bring the total to 1,030, so only 24 of them fit into the 1,024 records. Their texture
    // 9 makes the fourth batch.
    for (int i = 0; i < 30; ++i)
        unnamed.Add({0, {9, 0, 0, 0}, 1}, {22, 20, 23, 21}, 0, 0, 1, nullptr, nullptr, {1, 0, 0, 0, 1, 0});
    const TerrainDecalQuery query = {{19, 19, 24, 22}, TerrainDecalBatcher::kBakeCapacity, 1, 1, 0};
    TerrainLogCapture log;
    TerrainDecalBatcher batcher(m_Pool);
    const TerrainDecalGatherResult result =
        batcher.GatherAndBatch(m_Stores, m_Table, *m_pStream, *m_pDrawList, query, 0);
    EXPECT_FALSE(result.success) << "exactly 1,024 records";
    EXPECT_EQ(result.draws, 4u);
    // Texture 0 matches the all-zero starting key: three changes.
    EXPECT_EQ(log.Get(), "0.00, 1024, 3, 3072\n");
    // Counts each store anew and without the gathering's limit, so it reports all 30 decals of the
    // second store although only 24 were gathered. A store without a name is logged as <null>.
    TerrainDecalBatcher::LogStoreCounts(m_Stores, query, result.draws);
    EXPECT_EQ(log.Get(), "0.00, 1024, 3, 3072\n\n\nLogging decal set counts for cell (4 draws total):\n"
                         "Improvements: 1000 decals in range.\n<null>: 30 decals in range.\n");
}

TEST_F(TerrainDecalBatcherTest, BatchesBeyondBothBuffersAreDroppedAndTheGatheringFails)
{
    // 65,532 vertices are 21,844 triangles, so one such decal fills a vertex buffer and leaves no
    // room for another.
    std::vector<TerrainPoolVertex> big(65532);
    const uint32_t bigSlot = m_Table.Register(big.data(), static_cast<uint32_t>(big.size()));
    // Different textures keep the three decals from merging. The first two take the pool's two
    // buffers and the third is dropped.
    for (uint16_t texture = 1; texture <= 3; ++texture)
        AddQuad({20, 20, 21, 21}, texture, 0, nullptr, nullptr, 21844, static_cast<int32_t>(bigSlot));
    const TerrainDecalGatherResult result = Gather({19, 19, 22, 22});
    EXPECT_FALSE(result.success) << "a dropped batch leaves the cell to be baked again";
    EXPECT_EQ(result.draws, 3u) << "dropped batches still count";
    EXPECT_EQ(m_Pool.GetBufferCount(), 2u);
    // The two batches that were written, with two passes each; the dropped one adds no entries.
    EXPECT_EQ(m_pDrawList->GetDrawCount(), 4u);
    EXPECT_EQ(m_Pool.GetBuffer(1).used, 65532u);
}

TEST_F(TerrainDecalBatcherTest, HostileRecordsAreSkippedNotRead)
{
    const float path[] = {20, 20, 0, 25, 20, 0, 30, 20, 0};
    const float badParams[4] = {0, 1, std::numeric_limits<float>::quiet_NaN(), 0};
    const float hugeParams[4] = {0, 1, 1, 3e9f};
    // Each decal has its own texture and so its own batch, which lets the test tell from the
    // counts which ones wrote vertices.
    AddQuad({21, 21, 22, 22}, 1, 0, nullptr, nullptr, 2, 77);                            // no such slot
    AddQuad({21, 21, 22, 22}, 2, 0, nullptr, nullptr, 4, static_cast<int32_t>(m_uSlot)); // fits
    // 9 triangles would read 27 vertices, 3 more than the slot holds, while the 4 triangles above
    // read 12.
    AddQuad({21, 21, 22, 22}, 3, 0, nullptr, nullptr, 9, static_cast<int32_t>(m_uSlot)); // past the slot's 24
    AddQuad({21, 24, 29, 26}, 4, 0, path, badParams);
    AddQuad({21, 24, 29, 26}, 5, 0, path, hugeParams);
    m_World.Add({std::numeric_limits<float>::quiet_NaN(), {6, 0, 0, 0}, 1}, {21, 21, 22, 22}, 0, 0, 1, nullptr, nullptr,
                {static_cast<int32_t>(m_uSlot), 0, 0, 0, 2, 0});
    const TerrainDecalGatherResult result = Gather({20, 20, 30, 30});
    EXPECT_TRUE(result.success);
    EXPECT_EQ(result.draws, 6u);
    // 4 triangles give 12 vertices and the last quad 6.
    EXPECT_EQ(m_Pool.GetBuffer(0).used, 18u) << "only the fitting quad and the NaN-priority one wrote vertices";
    const Graphics::DrawRecord* entries = m_pDrawList->GetDraws();
    // Skipped records write no vertices but still count as batches, hence 6 draws and 12 entries.
    // Entry 10 is the base pass of the last batch.
    ASSERT_EQ(m_pDrawList->GetDrawCount(), 12u);
    EXPECT_EQ(State(entries[10].state).textures[0], 6) << "NaN priorities sort last";
}

TEST(TerrainDecalRecordOrder, SortKeysInTheirOrder)
{
    // Made-up addresses that are compared and not read; they only have to differ and be in a known
    // order.
    const float* tableA = reinterpret_cast<const float*>(uintptr_t{16});
    const float* tableB = reinterpret_cast<const float*>(uintptr_t{32});
    auto make = [](float priority, uint16_t kind, const float* path, uint16_t t0, uint16_t t3, float minX) {
        TerrainDecalRecord record = {};
        record.priority = priority;
        record.kind = kind;
        record.pathTable = path;
        record.textures[0] = t0;
        record.textures[3] = t3;
        record.rect.minX = minX;
        return record;
    };
    // Each neighbouring pair is decided by one key: priority, kind, path table with null first,
    // first texture, last texture, left edge, and at last the NaN priority. Where a later key
    // differs, it mostly points the other way, so checking the keys in the wrong order would fail.
    const TerrainDecalRecord ordered[] = {
        make(-1, 7, tableB, 9, 9, 9), make(0, 0, tableB, 9, 9, 9),
        make(0, 1, nullptr, 9, 9, 9), make(0, 1, tableA, 0, 9, 9),
        make(0, 1, tableA, 1, 0, 9),  make(0, 1, tableA, 1, 1, 0),
        make(0, 1, tableA, 1, 1, 5),  make(std::numeric_limits<float>::quiet_NaN(), 0, nullptr, 0, 0, 0)};
    // Both directions are checked, because a sort needs a strict order in which two records never
    // both come first.
    for (size_t i = 0; i + 1 < std::size(ordered); ++i)
    {
        SCOPED_TRACE(i);
        EXPECT_TRUE(TerrainDecalRecordBefore(ordered[i], ordered[i + 1]));
        EXPECT_FALSE(TerrainDecalRecordBefore(ordered[i + 1], ordered[i]));
    }
}
