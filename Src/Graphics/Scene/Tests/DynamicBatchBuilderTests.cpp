/*
 * Drives a dynamic batch builder through Init, Begin, AddGeometry, End and Shutdown, then reads
 * the results back from the renderer's buffers. A batch starts from a template draw state; its
 * pieces are packed into shared vertex and index buffers, and draw records come out with their
 * ranges filled in. The fixture registers a vertex format for the tests and notes the live buffer
 * count, the baseline against which leaks show. Small capacities force a new buffer after a few
 * pieces, so most expected numbers can be worked out by hand, while one test has a Python script
 * recompute the indices.
 */
#include "Graphics/Scene/DynamicBatchBuilder.h"

#include "Graphics/CommandStream.h"
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "Graphics/Renderer.h"
#include "Graphics/VertexFormatStrides.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <vector>

namespace BatchBuilderTests
{
namespace
{
// A slot no shader package of these tests fills: 8-byte vertices.
constexpr uint32_t kFormat = 63;
// Has to equal sizeof(Vertex), two 4-byte floats, because the tests pass Vertex arrays to the
// builder and copy read-back bytes straight into them.
constexpr uint32_t kStride = 8;

struct Vertex
{
    float x, y;
};

// The tag goes into x and the vertex's place in its piece into y, so a vertex read back from a
// shared buffer shows which piece it came from and where it stood.
std::vector<Vertex> Vertices(uint32_t count, float tag)
{
    std::vector<Vertex> vertices(count);
    for (uint32_t i = 0; i < count; ++i)
        vertices[i] = {tag, float(i)};
    return vertices;
}

// The result may be longer than what a batch wrote, so callers check for at least the expected
// count and compare the front part.
std::vector<uint16_t> IndicesOf(uint32_t buffer)
{
    const std::vector<uint8_t> bytes = Graphics::Renderer::ReadIndexBufferData(buffer);
    std::vector<uint16_t> indices(bytes.size() / 2);
    std::memcpy(indices.data(), bytes.data(), indices.size() * 2);
    return indices;
}

// Flattens the builder's blocks into one vector that can be indexed. The records are copies: a
// handle set later by RegisterDraws does not show in a vector taken before it.
std::vector<BatchDrawRecord> Records(const DynamicBatchBuilder& builder)
{
    std::vector<BatchDrawRecord> records;
    builder.GetDraws().ForEach([&](const BatchDrawRecord& record) { records.push_back(record); });
    return records;
}

// The package 41 and texture 9 are markers to look for in the finished records. Buffers, first
// index and primitive count stay zero here, as the builder has to supply them.
Graphics::DrawState Template(uint16_t topology)
{
    Graphics::DrawState draw = {};
    draw.shaderPackage = 41;
    draw.primitiveType = topology;
    draw.textureCount = 1;
    draw.textures[0] = 9;
    return draw;
}
} // namespace

class DynamicBatchBuilderTest : public WorldViewRendererTest
{
protected:
    void SetUp() override
    {
        WorldViewRendererTest::SetUp();
        Graphics::RegisterVertexFormatStride(kFormat, kStride);
        // Taken before any Init, so whatever the renderer itself keeps alive is not counted
        // against the builder.
        m_LiveBuffers = Graphics::Renderer::GetLiveBufferCount();
    }
    void TearDown() override
    {
        // The builder keeps its buffers between batches, so Shutdown has to run before the count
        // below can match the baseline.
        m_Builder.Shutdown();
        EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), m_LiveBuffers) << "every buffer released";
        // The stride table is not part of the fixture, so the slot is set back to 0, the value
        // that stands for a format with no stride.
        Graphics::RegisterVertexFormatStride(kFormat, 0);
        WorldViewRendererTest::TearDown();
    }
    // With the last two settings at 1, Init leaves one free vertex buffer and one free index
    // buffer, as the shutdown test checks.
    bool Init(uint32_t vertices, uint32_t indices) { return m_Builder.Init({kFormat, vertices, indices, 1, 1}); }

    DynamicBatchBuilder m_Builder;
    uint32_t m_LiveBuffers = 0;
};

TEST(DynamicBatchBuilder, PrimitiveCountsFollowTheTopology)
{
    struct Case
    {
        uint16_t topology;
        uint32_t indices, primitives;
    };
    // Topology 0 takes three indices a primitive and drops a remainder (13 / 3 = 4), topology 1
    // takes two (12 / 2 = 6) and topology 3 sixteen (48 / 16 = 3). Topologies 2 and 7 give 0
    // whatever the index count here.
    const Case cases[] = {{0, 12, 4}, {0, 13, 4}, {1, 12, 6}, {3, 48, 3}, {2, 12, 0}, {7, 30, 0}};
    for (const Case& c : cases)
        EXPECT_EQ(DynamicBatchBuilder::PrimitiveCount(c.topology, c.indices), c.primitives) << c.topology;
}

TEST_F(DynamicBatchBuilderTest, PiecesThatFillABufferRollOverAndCloseTheDraw)
{
    ASSERT_TRUE(Init(8, 64));
    EXPECT_EQ(m_Builder.GetVertexStride(), kStride);
    const uint16_t quad[6] = {0, 1, 2, 2, 1, 3};
    const std::vector<Vertex> first = Vertices(4, 1.0f), second = Vertices(4, 2.0f), third = Vertices(3, 3.0f);

    m_Builder.Begin(Template(0), 5, 2);
    ASSERT_TRUE(m_Builder.AddGeometry(first.data(), quad, 4, 6));
    // 4 + 4 = 8: exactly the space left, so a new vertex buffer (the test is >=).
    ASSERT_TRUE(m_Builder.AddGeometry(second.data(), quad, 4, 6));
    // 4 + 3 < 8: shares the second buffer and its draw.
    ASSERT_TRUE(m_Builder.AddGeometry(third.data(), quad, 3, 3));
    m_Builder.End();

    const std::vector<BatchDrawRecord> draws = Records(m_Builder);
    ASSERT_EQ(draws.size(), 2u);
    // The first draw holds one quad, 6 / 3 = 2 primitives. The second holds 6 + 3 = 9 indices, so
    // 3 primitives, and starts at index 6 because the index buffer did not roll over with the
    // vertex buffer.
    EXPECT_EQ(draws[0].draw.primitiveCount, 2u);
    EXPECT_EQ(draws[0].draw.firstIndex, 0u);
    EXPECT_EQ(draws[1].draw.primitiveCount, 3u);
    EXPECT_EQ(draws[1].draw.firstIndex, 6u);
    EXPECT_EQ(draws[0].draw.indexBuffer, draws[1].draw.indexBuffer);
    EXPECT_NE(draws[0].draw.vertexBuffer, draws[1].draw.vertexBuffer);
    for (const BatchDrawRecord& record : draws)
    {
        EXPECT_EQ(record.draw.shaderPackage, 41u);
        EXPECT_EQ(record.draw.textures[0], 9u);
        EXPECT_EQ(record.instance, 5u);
        EXPECT_EQ(record.method, 2u);
    }

    // The third piece counts from the second's four vertices in the shared buffer.
    const std::vector<uint16_t> indices = IndicesOf(draws[0].draw.indexBuffer);
    ASSERT_GE(indices.size(), 15u);
    const uint16_t expected[15] = {0, 1, 2, 2, 1, 3, 0, 1, 2, 2, 1, 3, 4, 5, 6};
    for (int i = 0; i < 15; ++i)
        EXPECT_EQ(indices[size_t(i)], expected[i]) << i;
    const std::vector<uint8_t> vertices = Graphics::Renderer::ReadVertexBufferData(draws[1].draw.vertexBuffer);
    ASSERT_GE(vertices.size(), 7 * kStride);
    Vertex written[7];
    std::memcpy(written, vertices.data(), sizeof(written));
    // The second buffer holds four vertices tagged 2 and then three tagged 3, so the tag changes
    // between places 3 and 4, and place 6 is the third piece's vertex 2.
    EXPECT_EQ(written[3].x, 2.0f);
    EXPECT_EQ(written[4].x, 3.0f);
    EXPECT_EQ(written[6].y, 2.0f);
}

TEST_F(DynamicBatchBuilderTest, EmptyBatchesRecordNothingAndBuffersComeBackNextFrame)
{
    ASSERT_TRUE(Init(4, 128));
    m_Builder.Begin(Template(0), 5, 2);
    m_Builder.End();
    // A batch without pieces must leave neither a draw of zero primitives nor a block allocated
    // for records.
    EXPECT_EQ(m_Builder.GetDrawCount(), 0u);
    EXPECT_EQ(m_Builder.GetDraws().BlockCount(), 0u);

    // Three vertices a piece in buffers of four: every piece after the first rolls over, so
    // each closes a draw: 30 draws, one block of 29 and a second.
    const uint16_t triangle[3] = {0, 1, 2};
    const std::vector<Vertex> piece = Vertices(3, 1.0f);
    m_Builder.Begin(Template(0), 5, 2);
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(m_Builder.AddGeometry(piece.data(), triangle, 3, 3));
    m_Builder.End();
    EXPECT_EQ(m_Builder.GetDrawCount(), 30u);
    EXPECT_EQ(m_Builder.GetDraws().BlockCount(), 2u);
    EXPECT_EQ(m_Builder.GetUsedVertexBufferCount(), 30u);
    // 30 pieces of 3 indices make 90, below the 128 an index buffer holds, so the vertex buffers
    // alone roll over.
    EXPECT_EQ(m_Builder.GetUsedIndexBufferCount(), 1u);
    const uint32_t live = Graphics::Renderer::GetLiveBufferCount();

    // The next frame reuses the 30 vertex buffers rather than making more.
    m_Builder.Begin(Template(0), 5, 2);
    for (int i = 0; i < 30; ++i)
        ASSERT_TRUE(m_Builder.AddGeometry(piece.data(), triangle, 3, 3));
    m_Builder.End();
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), live);
    // All 30 are in use again; a free one left here would mean that a piece had been given a new
    // buffer instead.
    EXPECT_EQ(m_Builder.GetFreeVertexBufferCount(), 0u);
}

TEST_F(DynamicBatchBuilderTest, ShutdownReleasesEverythingAndInitMakesBuffersAnew)
{
    ASSERT_TRUE(Init(16, 64));
    // One vertex buffer and one index buffer, made by Init before any batch begins.
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), m_LiveBuffers + 2);
    m_Builder.Begin(Template(0), 5, 2);
    const uint16_t triangle[3] = {0, 1, 2};
    const std::vector<Vertex> piece = Vertices(3, 1.0f);
    ASSERT_TRUE(m_Builder.AddGeometry(piece.data(), triangle, 3, 3));
    m_Builder.End();

    m_Builder.Shutdown();
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), m_LiveBuffers);
    EXPECT_EQ(m_Builder.GetFreeVertexBufferCount(), 0u);
    // Shutdown forgets the recorded draws too, since they name buffers that are now released.
    EXPECT_EQ(m_Builder.GetDrawCount(), 0u);

    ASSERT_TRUE(Init(16, 64));
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), m_LiveBuffers + 2);
    EXPECT_EQ(m_Builder.GetFreeVertexBufferCount(), 1u);
    EXPECT_EQ(m_Builder.GetFreeIndexBufferCount(), 1u);
    m_Builder.Begin(Template(0), 5, 2);
    ASSERT_TRUE(m_Builder.AddGeometry(piece.data(), triangle, 3, 3));
    m_Builder.End();
    EXPECT_NE(Records(m_Builder)[0].draw.vertexBuffer, 0u);
}

TEST_F(DynamicBatchBuilderTest, UnusableSettingsAndHostilePiecesAreRefused)
{
    EXPECT_FALSE(m_Builder.Init({kFormat, 70000, 64, 1, 1})) << "past 16-bit indexing";
    // Guards the next check: if another test had left a stride in this slot, the refusal would not
    // be tested.
    ASSERT_EQ(Graphics::GetVertexFormatStride(kFormat - 1), 0u);
    EXPECT_FALSE(m_Builder.Init({kFormat - 1, 16, 64, 1, 1})) << "a format with no stride";
    EXPECT_FALSE(m_Builder.Init({kFormat, 16, 0, 1, 1})) << "no index space";
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), m_LiveBuffers);

    // 5461 vertices make the largest acceptable piece 5460: a piece that reaches the capacity
    // counts as full, so 5461 would not fit even an empty buffer.
    ASSERT_TRUE(Init(5461, 32768));
    const uint16_t triangle[3] = {0, 1, 2};
    EXPECT_FALSE(m_Builder.AddGeometry(nullptr, triangle, 3, 3)) << "outside a batch";
    m_Builder.Begin(Template(0), 5, 2);
    // Both arrays really have 70,000 elements, so a missing size check would fail the test rather
    // than read past their ends.
    std::vector<Vertex> huge(70000);
    std::vector<uint16_t> many(70000, 0);
    EXPECT_FALSE(m_Builder.AddGeometry(huge.data(), triangle, 70000, 3)) << "70,000 vertices in one piece";
    EXPECT_FALSE(m_Builder.AddGeometry(huge.data(), many.data(), 3, 70000)) << "70,000 indices";
    EXPECT_FALSE(m_Builder.AddGeometry(huge.data(), triangle, 5461, 3)) << "a whole buffer's vertices";
    EXPECT_FALSE(m_Builder.AddGeometry(nullptr, triangle, 3, 3)) << "no vertices given";
    EXPECT_TRUE(m_Builder.AddGeometry(huge.data(), triangle, 5460, 3)) << "the largest piece";
    m_Builder.End();
    // The refused pieces left no trace: one draw with the single triangle of the accepted piece.
    ASSERT_EQ(m_Builder.GetDrawCount(), 1u);
    EXPECT_EQ(Records(m_Builder)[0].draw.primitiveCount, 1u);
    // A small, valid piece after End: the buffers are unmapped, so nothing is written or counted.
    EXPECT_FALSE(m_Builder.AddGeometry(huge.data(), triangle, 3, 3)) << "after the batch";
    EXPECT_EQ(m_Builder.GetDrawCount(), 1u);
}

TEST_F(DynamicBatchBuilderTest, DrawsAreRegisteredAndSubmittedIntoTheStream)
{
    // Four vertices a buffer again, so three pieces of three give three draws, well within the
    // stream's budgets of 8.
    ASSERT_TRUE(Init(4, 64));
    Graphics::CommandStreamDesc desc = {};
    desc.extraRanges = desc.nodeDraws = desc.commandSets = desc.stateRecords = 8;
    desc.dispatchRecords = desc.dispatchDescs = 1;
    desc.nodeConstantBudget = desc.uploadSpace = 256;
    Graphics::CommandStream* stream = Graphics::CommandStream::Create(desc, 0);
    ASSERT_NE(stream, nullptr);

    const uint16_t triangle[3] = {0, 1, 2};
    const std::vector<Vertex> piece = Vertices(3, 1.0f);
    m_Builder.Begin(Template(0), 5, 2);
    for (int i = 0; i < 3; ++i)
        ASSERT_TRUE(m_Builder.AddGeometry(piece.data(), triangle, 3, 3));
    m_Builder.End();
    // Registering comes before submitting: it records one state per draw in the stream and stores
    // the handle in the builder's own record.
    m_Builder.RegisterDraws(*stream);
    EXPECT_EQ(stream->GetStateCount(), 3u);
    for (const BatchDrawRecord& record : Records(m_Builder))
        EXPECT_NE(record.drawHandle, 0u);

    const uint16_t target = Graphics::Renderer::GetBackBuffer();
    // Draws are submitted between BeginCommandSet and EndCommandSet, so a set has to be open
    // first.
    ASSERT_NE(stream->BeginCommandSet(1, 1, &target, 0, nullptr, 0, "Batch", 0), Graphics::kNoRecord);
    m_Builder.SubmitDraws(*stream);
    EXPECT_EQ(stream->GetDrawCount(), 3u);
    stream->EndCommandSet();
    Graphics::CommandStream::Destroy(stream);
}

// The rebasing checked against an independent recomputation: each piece's indices plus the
// vertices before it in its buffer, as 16-bit values.
TEST_F(DynamicBatchBuilderTest, RebasedIndicesAgreeWithPython)
{
    const std::string python = WorldViewTest::PythonWith("json");
    if (python.empty())
        GTEST_SKIP() << "python3 recomputes the indices";
    // 40 pieces of at most 69 indices make at most 2760, so one index buffer holds them all and
    // the first draw's buffer is enough to compare.
    ASSERT_TRUE(Init(1024, 32768));
    std::mt19937 random(190);
    std::ostringstream pieces;
    m_Builder.Begin(Template(0), 5, 2);
    std::vector<Vertex> vertices = Vertices(200, 1.0f);
    for (int p = 0; p < 40; ++p)
    {
        // The fixed seed gives the same pieces on every run. A piece has 1 to 200 vertices and 0
        // to 69 indices, so pieces without indices may occur and have to be accepted.
        const uint32_t nv = 1 + random() % 200, ni = random() % 70;
        std::vector<uint16_t> indices(ni);
        for (uint16_t& index : indices)
            index = static_cast<uint16_t>(random() % nv);
        ASSERT_TRUE(m_Builder.AddGeometry(vertices.data(), indices.data(), nv, ni));
        pieces << nv;
        for (uint16_t index : indices)
            pieces << ' ' << index;
        pieces << '\n';
    }
    m_Builder.End();
    const std::vector<BatchDrawRecord> draws = Records(m_Builder);
    ASSERT_FALSE(draws.empty());

    const std::string file = (std::filesystem::temp_directory_path() / "batch_pieces.txt").string();
    // The temporary stream closes at the end of this statement, so the text is on disk before
    // Python opens it.
    std::ofstream(file) << pieces.str();
    // Vertex buffers of 1024: the running base restarts at 0 whenever a piece would reach it.
    const std::string script = "import sys\n"
                               "base = 0\nout = []\n"
                               "for line in open(sys.argv[1]):\n"
                               "    v = [int(t) for t in line.split()]\n"
                               "    if base + v[0] >= 1024: base = 0\n"
                               "    out += [(i + base) & 0xFFFF for i in v[1:]]\n"
                               "    base += v[0]\n"
                               "print(' '.join(map(str, out)))\n";
    int status = 0;
    // The script travels inside double quotes, which is why its own strings use single quotes. The
    // file's path arrives as sys.argv[1].
    const std::string output = WorldViewTest::RunCapturingOutput(python + " -c \"" + script + "\" " + file, status);
    // Removed before the status check, which would leave the test early on failure.
    std::remove(file.c_str());
    ASSERT_EQ(status, 0) << output;
    std::istringstream expected(output);
    const std::vector<uint16_t> written = IndicesOf(draws[0].draw.indexBuffer);
    uint32_t count = 0, value = 0;
    while (expected >> value)
    {
        ASSERT_LT(count, written.size());
        EXPECT_EQ(written[count], value) << count;
        ++count;
    }
    // Without this, a script that printed nothing would pass, as the loop would compare no values.
    EXPECT_GT(count, 1000u);
}
} // namespace BatchBuilderTests
