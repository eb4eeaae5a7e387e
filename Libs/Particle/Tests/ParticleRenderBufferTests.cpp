// The render buffer read back from the renderer's buffers without a device: index and vertex
// buffer requests and their pools, batch records, and the draws of one view.
#include <cstring>
#include <vector>

#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Renderer.h"
#include "Graphics/VertexFormatStrides.h"
#include "Particle/Tests/ParticleTesting.h"

#include <gtest/gtest.h>

namespace ParticleRenderBufferTests
{
using Particle::ParticleBatchKey;
using Particle::ParticleDraw;
using Particle::ParticleRenderBuffer;

// Adds the kind to 100, so the 100 that DrawOneView finds at the end of its resource list shows
// that the variant was made for kind 0.
void DrawingFactory(uint32_t kind, const uint8_t*, uint32_t, Particle::ParticleShaderVariant& variant)
{
    variant.wordA = 100 + kind;
    variant.wordB = 7;       // the state handle set of every draw
    variant.bindings[0] = 1; // the batch texture goes to entry 1
    variant.bindings[2] = 3; // caller resource 0 to entry 3
}

// Each instance owns its own particle system, so the pools start empty and a test can state exact
// pool sizes and counts.
struct Buffer : ParticleTesting::Harness
{
    // Static because the constructor calls it to build the base class argument, before any member
    // of this object exists.
    static Particle::ParticleSystemSettings Settings()
    {
        Particle::ParticleSystemSettings settings = ParticleTesting::SmallSettings();
        settings.shaderVariantFactory = DrawingFactory;
        return settings;
    }
    Buffer() : Harness(Settings()) { Graphics::RegisterVertexFormatStride(Particle::kParticleVertexFormat, 112); }
    ParticleRenderBuffer& rb() { return system.RenderBuffer(); }
    // A draw of quads at the cursor: n particles.
    void Quads(uint32_t n, uint16_t texture = 5, ParticleBatchKey key = {})
    {
        // Starting at the buffer's current index and vertex counts makes successive calls
        // contiguous, which lets them share a record when key and texture match too. Two particles
        // give 4 triangles, 12 indices and 8 vertices.
        rb().AddDraw(key, ParticleDraw{rb().IndexCount(), 2 * n, 6 * n, 4 * n, rb().VertexCount(), texture, nullptr});
    }
};

TEST(ParticleRenderBuffer, IndexRequestsReuseTheOneQuadBuffer)
{
    Buffer b;
    ASSERT_TRUE(b.initialized);
    b.rb().BeginFrame();
    ASSERT_TRUE(b.rb().BeginBatch());
    b.Quads(1); // 4 vertices ask for 6 indices
    ASSERT_TRUE(b.rb().BeginBatch());
    b.Quads(2);
    b.rb().EndFrame();

    const auto& batches = b.rb().Batches();
    ASSERT_EQ(batches.size(), 2u);
    ASSERT_EQ(b.rb().IndexPool().size(), 1u);
    EXPECT_EQ(b.rb().IndexPool()[0].capacity, Particle::kQuadIndexCount);
    // Both batches use the same pattern from its start, so one index buffer serves them; their
    // vertices differ, so each needs a vertex buffer of its own within the frame.
    EXPECT_EQ(batches[0].indexBuffer, batches[1].indexBuffer);
    EXPECT_NE(batches[0].vertexBuffer, batches[1].vertexBuffer);
    const std::vector<uint8_t> bytes = Graphics::Renderer::ReadIndexBufferData(batches[0].indexBuffer);
    ASSERT_EQ(bytes.size(), Particle::kQuadIndexCount * 2u);
    uint16_t first[12];
    std::memcpy(first, bytes.data(), sizeof(first));
    // Quad q uses vertices 4q + {0, 1, 2, 2, 1, 3}. Twelve indices cover two quads, so the step of
    // 4 from one quad to the next is checked as well.
    const uint16_t pattern[12] = {0, 1, 2, 2, 1, 3, 4, 5, 6, 6, 5, 7};
    EXPECT_EQ(0, std::memcmp(first, pattern, sizeof(first)));
    // One and two particles add up to three quads: 3 * 2 triangles and 3 * 4 vertices, summed over
    // both batches.
    EXPECT_EQ(b.rb().Counters().triangles, 6u);
    EXPECT_EQ(b.rb().Counters().vertices, 12u);
}

TEST(ParticleRenderBuffer, IndexCountsRoundToWholeQuads)
{
    struct Case
    {
        uint32_t indices;
        uint32_t rounded;
        // 98298 is 6 * 16383 and stays as it is. One index more rounds up to 6 * 16384 = 98304,
        // which is past what a batch can get, so its record is dropped at the frame end.
        bool kept; // the batch got its buffers
    } const cases[] = {{6, 6, true}, {7, 12, true}, {12, 12, true}, {98298, 98298, true}, {98299, 98304, false}};
    for (const Case& c : cases)
    {
        EXPECT_EQ(ParticleRenderBuffer::RoundedIndexCount(c.indices), c.rounded) << c.indices;
        Buffer b;
        b.rb().BeginFrame();
        b.rb().BeginBatch();
        // Only the index count changes between cases; triangles and vertices stay at one quad, so
        // a missing record can only come from the index request.
        b.rb().AddDraw({}, ParticleDraw{0, 2, c.indices, 4, 0, 5, nullptr});
        b.rb().EndFrame();
        EXPECT_EQ(b.rb().Batches().size(), c.kept ? 1u : 0u) << c.indices;
    }
}

TEST(ParticleRenderBuffer, BatchRecords)
{
    ParticleBatchKey other;
    other.pass = 1;
    struct Case
    {
        const char* what;
        // A plain function pointer is enough because the lambdas capture nothing; each gets the
        // buffer with a batch already open.
        void (*draws)(Buffer&);
        std::vector<uint32_t> triangles; // per record
    } const cases[] = {
        {"one texture, contiguous: one record", [](Buffer& b) { b.Quads(1), b.Quads(2); }, {6}},
        {"two textures: two records", [](Buffer& b) { b.Quads(1, 5), b.Quads(1, 6); }, {2, 2}},
        {"a first index past the current count starts a record",
         [](Buffer& b) {
             // One quad leaves the index count at 6, so the next draw's first index of 12 leaves a
             // gap. Texture and key are unchanged, and the vertices do follow on at 4, so the gap
             // alone splits the record.
             b.Quads(1);
             b.rb().AddDraw({}, ParticleDraw{12, 2, 6, 4, 4, 5, nullptr});
         },
         {2, 2}},
        {"another key starts a record",
         [](Buffer& b) {
             // Only the pass differs from the default key; the texture is the same and the indices
             // are contiguous.
             ParticleBatchKey key;
             key.pass = 1;
             b.Quads(1);
             b.Quads(1, 5, key);
         },
         {2, 2}},
        {"an empty open batch disappears", [](Buffer& b) { b.rb().BeginBatch(); }, {}},
        {"a draw without triangles adds nothing",
         [](Buffer& b) {
             // The two vertices without triangles or indices are not enough to make a record.
             b.rb().AddDraw({}, ParticleDraw{0, 0, 0, 2, 0, 5, nullptr});
         },
         {}},
    };
    for (const Case& c : cases)
    {
        Buffer b;
        b.rb().BeginFrame();
        b.rb().BeginBatch();
        c.draws(b);
        b.rb().EndFrame();
        // Comparing the whole list checks the number of records and their order along with the
        // triangles in each.
        std::vector<uint32_t> triangles;
        for (const Particle::ParticleBatch& batch : b.rb().Batches())
            triangles.push_back(batch.triangleCount);
        EXPECT_EQ(triangles, c.triangles) << c.what;
    }
}

TEST(ParticleRenderBuffer, VertexBufferPool)
{
    Buffer b;
    // Runs one whole frame with a batch for each entry and returns the vertex buffer of each
    // record. The handles are read after EndFrame, once the batches have their buffers.
    auto frame = [&](std::vector<uint32_t> particlesPerBatch) {
        b.rb().BeginFrame();
        std::vector<uint32_t> handles;
        for (uint32_t n : particlesPerBatch)
        {
            b.rb().BeginBatch();
            b.Quads(n);
        }
        b.rb().EndFrame();
        for (const Particle::ParticleBatch& batch : b.rb().Batches())
            handles.push_back(batch.vertexBuffer);
        return handles;
    };
    // A buffer used in this frame is not handed out again, even when it fits.
    const std::vector<uint32_t> first = frame({2, 2});
    ASSERT_EQ(first.size(), 2u);
    EXPECT_NE(first[0], first[1]);
    // Best fit: the 8-vertex buffer serves 1 particle before the larger one is made.
    const std::vector<uint32_t> second = frame({1, 3});
    ASSERT_EQ(second.size(), 2u);
    // Both pooled buffers hold 8 vertices and fit the 4 needed equally well, so either may be
    // picked. The 12 vertices of the second batch fit neither, which brings the pool to three.
    EXPECT_TRUE(second[0] == first[0] || second[0] == first[1]);
    EXPECT_EQ(b.rb().VertexPool().size(), 3u);
    Graphics::BufferRecord record;
    ASSERT_TRUE(Graphics::Renderer::GetVertexBufferInfo(second[1], record));
    EXPECT_EQ(record.words[2], Particle::kParticleVertexFormat);
    EXPECT_EQ(record.words[1], 12u * 112u); // the count as capacity

    // Idle buffers go once they are more than 3 frames old, one per pool per frame.
    std::vector<size_t> sizes;
    for (int i = 0; i < 6; ++i)
    {
        frame({});
        sizes.push_back(b.rb().VertexPool().size());
    }
    // One buffer was last used in the first frame and the other two in the second. The oldest goes
    // in the fourth empty frame; the two others then leave one at a time, in the fifth and sixth.
    EXPECT_EQ(sizes, (std::vector<size_t>{3, 3, 3, 2, 1, 0}));
    EXPECT_TRUE(b.rb().IndexPool().empty());
}

TEST(ParticleRenderBuffer, VerticesReachTheBuffer)
{
    Buffer b;
    b.rb().BeginFrame();
    b.rb().BeginBatch();
    // The scratch is filled between BeginBatch and EndFrame, before the draw that claims it. Eight
    // vertices match the two quads added below, and each carries its own number so that a shifted
    // or reordered copy would show.
    for (uint32_t v = 0; v < 8; ++v)
        b.rb().Scratch()[v].group[3][0] = float(v);
    b.Quads(2);
    b.rb().EndFrame();
    ASSERT_EQ(b.rb().Batches().size(), 1u);
    const std::vector<uint8_t> bytes = Graphics::Renderer::ReadVertexBufferData(b.rb().Batches()[0].vertexBuffer);
    ASSERT_EQ(bytes.size(), 8u * sizeof(Particle::ParticleVertex));
    const auto* vertices = reinterpret_cast<const Particle::ParticleVertex*>(bytes.data());
    for (uint32_t v = 0; v < 8; ++v)
        EXPECT_EQ(vertices[v].group[3][0], float(v));
    EXPECT_EQ(b.rb().Scratch(), nullptr) << "the scratch goes back at the frame end";
}

// Handed to Render as the user pointer of both callbacks, which append to it. It is not cleared
// between Render calls, so the later calls in DrawOneView are checked through the statistics
// instead.
struct DrawLog
{
    std::vector<Particle::ParticleBlockDraw> blocks;
    std::vector<std::vector<uint16_t>> resources;
    std::vector<float> sortValues;
};
// Fills the draw state from the batch's own ranges and buffers and accepts each block, so the
// blocks logged can be matched with the draws in the list.
bool Block(void* data, const Particle::ParticleBlockDraw& draw, Graphics::DrawState& block)
{
    auto& log = *static_cast<DrawLog*>(data);
    log.blocks.push_back(draw);
    log.resources.emplace_back(draw.resources, draw.resources + 5);
    block.shaderPackage = 2;
    block.primitiveCount = draw.triangleCount;
    block.firstIndex = draw.firstIndex;
    block.indexBuffer = draw.indexBuffer;
    block.vertexBuffer = draw.vertexBuffer;
    return true;
}
void PerDraw(void* data, void*, float sortValue, Graphics::CommandStreamNode*)
{
    static_cast<DrawLog*>(data)->sortValues.push_back(sortValue);
}

TEST(ParticleRenderBuffer, DrawOneView)
{
    Buffer b;
    ParticleBatchKey a, pipelineTwo, otherView, passTwo;
    a.pipeline = 1;
    a.sortValue = 0.5f;
    // Each further key is a copy of the first with one field changed, so a split or a skipped
    // record can be put down to that field.
    pipelineTwo = a;
    pipelineTwo.pipeline = 2;
    otherView = a;
    otherView.view = 3;
    passTwo = a;
    passTwo.pass = 2;
    b.rb().BeginFrame();
    b.rb().BeginBatch();
    b.Quads(1, 5, a);
    b.Quads(2, 6, pipelineTwo);
    b.Quads(1, 5, otherView);
    // The four records hold 2, 4, 2 and 6 triangles. The third belongs to view 3, so drawing view
    // 0 leaves 2 + 4 + 6 = 12.
    b.Quads(3, 5, passTwo);
    b.rb().EndFrame();
    ASSERT_EQ(b.rb().Batches().size(), 4u);

    Graphics::CommandStream& stream = *b.system.OwnStream();
    Graphics::CommandStreamNode& list = *b.system.DrawRecordList();
    // Sets are counted from here on, so any that the stream already holds do not disturb the
    // checks.
    const uint32_t setsBefore = stream.GetSetCount();
    DrawLog log;
    Particle::ParticleDrawParams params;
    params.callerResources[0] = 44;
    params.stateOverride = 9;
    b.system.Render(0, 0, params, {&log, Block, PerDraw});

    // View 0 has three records; each pipeline change opens another "Particles" set.
    ASSERT_EQ(stream.GetSetCount() - setsBefore, 3u);
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_STREQ(stream.GetSets()[setsBefore + i].name, "Particles");
        // The pipelines run 1, 2, 1. The return to pipeline 1 opens a third set and does not
        // rejoin the first, which keeps the draws in record order.
        EXPECT_EQ(stream.GetSets()[setsBefore + i].surface.pipelineTemplate, i == 1 ? 2 : 1);
        EXPECT_EQ(stream.GetSets()[setsBefore + i].surface.endRange -
                      stream.GetSets()[setsBefore + i].surface.firstRange,
                  1u);
    }
    ASSERT_EQ(log.blocks.size(), 3u);
    EXPECT_EQ(log.blocks[0].triangleCount, 2u);
    // The second record starts after the 6 indices of the first quad, since all four draws were
    // added to one open batch.
    EXPECT_EQ(log.blocks[1].firstIndex, 6u);
    // The factory's bindings place the batch texture 5 in entry 1 and caller resource 44 in entry
    // 3; the last entry is wordA, and unbound entries stay 0.
    EXPECT_EQ(log.resources[0], (std::vector<uint16_t>{0, 5, 0, 44, 100}));
    EXPECT_EQ(log.sortValues, (std::vector<float>{0.5f, 0.5f, 0.5f}));
    ASSERT_EQ(list.GetDrawCount(), 3u);
    // The factory's wordB arrives as the shader set, and the state override given in the
    // parameters arrives as the method.
    EXPECT_EQ(list.GetDraws()[0].shaderSet, 7);
    EXPECT_EQ(list.GetDraws()[0].method, 9);
    EXPECT_EQ(b.system.Statistics().drawCount, 3u);
    EXPECT_EQ(b.system.Statistics().drawnTriangles, 2u + 4u + 6u);

    // A pass filter names one pass; a pass without records draws nothing.
    params.passFilter = 1;
    b.system.Render(0, 0, params, {&log, Block, PerDraw});
    // The statistics describe the latest Render call alone: the count falls from 3 to 0 here and
    // is 1 after the next call.
    EXPECT_EQ(b.system.Statistics().drawCount, 0u);
    params.passFilter = 2;
    b.system.Render(0, 0, params, {&log, Block, PerDraw});
    EXPECT_EQ(b.system.Statistics().drawCount, 1u);
    EXPECT_EQ(b.system.Statistics().drawnTriangles, 6u);
    params.passFilter = -1;
    // No record was added for view 5, so nothing is drawn.
    b.system.Render(0, 5, params, {&log, Block, PerDraw});
    EXPECT_EQ(b.system.Statistics().drawCount, 0u);
}

TEST(ParticleRenderBuffer, ViewMatricesAndCameraPositions)
{
    Buffer b;
    // A camera at (1, 2, 3) looking down -z: the view matrix translates by its negation.
    const float view[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, -1, -2, -3, 1};
    b.rb().SetViewMatrix(0, 4, view);
    const float* camera = b.rb().CameraPosition(0, 4);
    EXPECT_FLOAT_EQ(camera[0], 1.0f);
    EXPECT_FLOAT_EQ(camera[1], 2.0f);
    EXPECT_FLOAT_EQ(camera[2], 3.0f);
    b.rb().SetViewMatrix(5, 0, view); // no such slot: ignored
    b.rb().SetViewMatrix(0, 12, view);
    // Slot (0, 0) was never set, so a 0 here, where the matrix holds -1, shows that neither
    // out-of-range call wrote into it.
    EXPECT_EQ(b.rb().ViewMatrix(0, 0)[12], 0.0f);
}
} // namespace ParticleRenderBufferTests
