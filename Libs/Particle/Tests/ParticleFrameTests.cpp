// The frame through the particle system over our deterministic kit: the simulation ranges,
// submission per view, the vertex limit, strips, the owner's drawers, hostile counts, and the
// same vertices whatever the number of workers.
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "Graphics/Renderer.h"
#include "Graphics/VertexFormatStrides.h"
#include "Particle/Tests/ParticleTesting.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/TextHash.h"

#include <gtest/gtest.h>

namespace ParticleFrameTests
{
using Particle::ParticleRange;
using ParticleTesting::OneEmitter;

// One bit per view. It is a global because the visibility query is a plain function, so it is
// shared by all frames, and the constructor of Frame sets it afresh.
uint32_t g_visibleViews = 1;
// Answers from the view's bit alone: with 0b1001, views 0 and 3 give 1, and views 1 and 2 give 0.
// The effect and its placement play no part, so what is submitted depends only on the mask.
uint8_t Visible(void*, uint32_t, uint32_t view, const Particle::ParticleVisibilityQuery&)
{
    return (g_visibleViews >> view) & 1;
}

struct Frame : ParticleTesting::Harness
{
    // Static, because the base class needs the settings before the Frame exists. Four emitters are
    // allowed for each effect.
    static Particle::ParticleSystemSettings Settings(uint32_t particles, uint32_t jobs, uint32_t effects = 4)
    {
        Particle::ParticleSystemSettings settings = ParticleTesting::SmallSettings();
        settings.maxParticles = particles;
        settings.maxEffects = effects;
        settings.maxEmitters = effects * 4;
        settings.jobCount = jobs;
        return settings;
    }
    explicit Frame(uint32_t particles = 4096, uint32_t jobs = 4, uint32_t visible = 1, uint32_t effects = 4)
        : Harness(Settings(particles, jobs, effects))
    {
        // The stride has to be known before an update creates vertex buffers of this format. The
        // byte count in the vertex-limit test rests on the same 112.
        Graphics::RegisterVertexFormatStride(Particle::kParticleVertexFormat, 112);
        g_visibleViews = visible;
        system.SetVisibilityQuery(Visible);
    }
    // A burst of n long-lived particles of the given draw type.
    // floats: more of the kit's own fields; fields: more named fields.
    int32_t Start(uint32_t n, uint32_t renderType = 1, const std::string& floats = "", const std::string& fields = "")
    {
        // The two extra strings are pasted into the JSON as they are, directly after an existing
        // entry, so each must be empty or begin with a comma, such as , "112": 2.
        const std::string emitter = R"({"burst": )" + std::to_string(n) + R"(, "renderType": )" +
                                    std::to_string(renderType) + R"(, "extents": [1, 1, 0, 0], "floats": {"108": 100)" +
                                    floats + "}" + fields + "}";
        // The key is a hash of the text, so starting the same emitter twice finds the definition
        // already there. Registering one key twice would be refused.
        const uint64_t key = Platform::HashBytesFNV1a(emitter.data(), emitter.size());
        if (!system.IsDefinitionRegistered(key))
        {
            EXPECT_TRUE(Register(OneEmitter(emitter), key));
        }
        return Create(key);
    }
    const Particle::ParticleStatistics& Stats() const { return system.Statistics(); }
    const std::vector<Particle::ParticleBatch>& Batches() { return system.RenderBuffer().Batches(); }
};

TEST(ParticleFrame, SimulationRanges)
{
    // Expected splits. The job count is cut down until each range has at least 128 particles, so
    // 300 gives two ranges and not four. The remainder goes to the first range: 1001 over three is
    // 333 each with 2 left, hence 335. An empty system still gets one empty range.
    struct Case
    {
        uint32_t highWater, jobs;
        std::vector<uint32_t> starts, counts;
    } const cases[] = {
        {300, 4, {0, 150}, {150, 150}},
        {127, 4, {0}, {127}},
        {0, 4, {0}, {0}},
        {1000, 4, {0, 250, 500, 750}, {250, 250, 250, 250}},
        {1001, 3, {0, 335, 668}, {335, 333, 333}},
        {100000, 40, {0}, {}}, // at most 16 jobs
    };
    for (const Case& c : cases)
    {
        // Sixteen entries are enough even for the case that asks for 40 jobs.
        ParticleRange ranges[16];
        const uint32_t n = Particle::SplitSimulationRanges(c.highWater, c.jobs, ranges);
        uint32_t covered = 0;
        for (uint32_t i = 0; i < n; ++i)
        {
            // Each range must begin where the one before it ended. Together with the sum below,
            // this proves that no particle is skipped or simulated twice.
            EXPECT_EQ(ranges[i].start, covered) << c.highWater;
            covered += ranges[i].count;
            // The first range is exempt because it may be the only one, and then as small as the
            // system.
            EXPECT_TRUE(i == 0 || ranges[i].count >= 128u) << c.highWater;
        }
        EXPECT_EQ(covered, c.highWater);
        // No expected counts means that only the cap on the number of ranges is checked.
        if (c.counts.empty())
        {
            EXPECT_EQ(n, 16u);
            continue;
        }
        // An ASSERT, since the loop below indexes the expected vectors with n.
        ASSERT_EQ(n, c.counts.size()) << c.highWater;
        for (uint32_t i = 0; i < n; ++i)
        {
            EXPECT_EQ(ranges[i].start, c.starts[i]);
            EXPECT_EQ(ranges[i].count, c.counts[i]);
        }
    }
    // Through the frame: 300 live particles use the caller and one job, 127 the caller alone.
    for (const auto& [particles, used] : {std::pair{300u, 2u}, std::pair{127u, 1u}})
    {
        Frame f;
        f.Start(particles);
        f.system.Update(0.1f);
        EXPECT_EQ(f.system.LastSimulationRanges(), used) << particles;
        EXPECT_EQ(f.Stats().kitParticles, particles);
    }
}

TEST(ParticleFrame, SubmissionPerView)
{
    // Views 0 and 3: two sets of batches, the particles counted twice.
    Frame f(4096, 4, 0b1001);
    // Ten quads make 20 triangles in each view. The submitted totals double with the two views,
    // while the live counts do not.
    f.Start(10);
    f.system.Update(0.1f);
    ASSERT_EQ(f.Batches().size(), 2u);
    EXPECT_EQ(f.Batches()[0].view, 0u);
    EXPECT_EQ(f.Batches()[1].view, 3u);
    EXPECT_EQ(f.Batches()[0].triangleCount, 20u);
    EXPECT_EQ(f.Stats().submittedParticles, 20u);
    EXPECT_EQ(f.Stats().submittedTriangles, 40u);
    EXPECT_EQ(f.Stats().liveEffects, 1u);
    EXPECT_EQ(f.Stats().liveEmitters, 1u);

    // A negative frame time advances nothing, but the particles are still submitted.
    const float total = f.system.TotalTime();
    // The age is read from the kit's own particle, so the check covers the simulation and not only
    // the system's clock.
    const float age = ParticleKit::ParticleAt(f.system.KitSystem(), 0)->age;
    f.system.Update(-1.0f);
    EXPECT_EQ(f.system.TotalTime(), total);
    EXPECT_EQ(ParticleKit::ParticleAt(f.system.KitSystem(), 0)->age, age);
    EXPECT_EQ(f.Stats().submittedParticles, 20u);

    // No view sees it: nothing submitted.
    g_visibleViews = 0;
    // The batches and the submitted counts belong to the last frame, so they must drop to nothing
    // and not keep the values from before.
    f.system.Update(0.1f);
    EXPECT_TRUE(f.Batches().empty());
    EXPECT_EQ(f.Stats().submittedParticles, 0u);
}

TEST(ParticleFrame, VertexLimitStartsANewBatch)
{
    // 17,000 quads: 16,383 fill 65,532 vertices, the next would pass 65,535.
    Frame f(17000);
    f.Start(17000);
    f.system.Update(0.1f);
    ASSERT_EQ(f.Batches().size(), 2u);
    // 65,535 / 4 leaves 16,383 whole quads, and a quad is not split between batches. The second
    // batch holds the other 617, or 1,234 triangles.
    EXPECT_EQ(f.Batches()[0].triangleCount, 16383u * 2);
    EXPECT_EQ(f.Batches()[1].triangleCount, (17000u - 16383) * 2);
    // Indices cannot reach past the limit, so the second batch needs a buffer of its own.
    EXPECT_NE(f.Batches()[0].vertexBuffer, f.Batches()[1].vertexBuffer);
    Graphics::BufferRecord record;
    ASSERT_TRUE(Graphics::Renderer::GetVertexBufferInfo(f.Batches()[0].vertexBuffer, record));
    // The first buffer is exactly as large as its contents: 65,532 vertices of 112 bytes, or
    // 7,339,584 bytes.
    EXPECT_EQ(record.words[1], 16383u * 4 * 112);
    EXPECT_EQ(f.Stats().submittedParticles, 17000u);
}

TEST(ParticleFrame, DrawTypes)
{
    // A strip has one segment of two triangles between each pair of neighbours, so three particles
    // give four triangles and one particle gives none. Quads and diamonds take two triangles each.
    struct Case
    {
        const char* what;
        uint32_t particles, renderType;
        uint32_t batches, triangles;
    } const cases[] = {
        {"a one-particle strip is not submitted", 1, 2, 0, 0},
        {"a strip of three particles: two segments", 3, 2, 1, 4},
        {"triangles", 5, 3, 1, 5},
        {"draw type 4 writes no vertices", 5, 4, 0, 0},
        {"diamonds", 2, 0, 1, 4},
    };
    for (const Case& c : cases)
    {
        Frame f;
        f.Start(c.particles, c.renderType);
        f.system.Update(0.1f);
        EXPECT_EQ(f.Batches().size(), c.batches) << c.what;
        EXPECT_EQ(f.Stats().submittedTriangles, c.triangles) << c.what;
    }
    // A strip after triangles and quads after a strip start on a whole quad.
    Frame f;
    // The order of creation matters, since the batches are expected in it. Three triangles use 9
    // indices, which ends in the middle of a quad's six, so the strip has to move up to the next
    // multiple of 6.
    f.Start(3, 3);
    f.Start(3, 2);
    f.Start(1, 1);
    f.system.Update(0.1f);
    ASSERT_EQ(f.Batches().size(), 3u);
    EXPECT_EQ(f.Batches()[0].primitiveMode, Particle::kPrimitiveTriangles);
    EXPECT_EQ(f.Batches()[1].firstIndex % 6, 0u);
    // The strip's 12 indices, then the 6 that skip its last pair.
    EXPECT_EQ(f.Batches()[2].firstIndex, f.Batches()[1].firstIndex + 12 + 6);
}

// The drawers are plain functions and collect into these globals. The test clears them first,
// because they outlive it.
std::vector<Particle::LightParticleRecord> g_lights;
std::vector<Particle::MeshParticleRecord> g_meshes;
void Light(void*, uint32_t, uint32_t, const Particle::LightParticleRecord& record)
{
    g_lights.push_back(record);
}
void Mesh(void*, uint32_t, uint32_t, const Particle::MeshParticleRecord& record)
{
    g_meshes.push_back(record);
}

TEST(ParticleFrame, LightAndMeshEmittersGoToTheDrawers)
{
    g_lights.clear();
    g_meshes.clear();
    // Views 0 and 1 both see the effects, so the drawers are called once per particle and view.
    Frame f(4096, 4, 0b11);
    f.system.SetLightParticleDrawer(Light);
    f.system.SetMeshParticleDrawer(Mesh);
    // The owner resolves the mesh emitter's model; its records carry it and the owner.
    int owner = 0;
    // Any address will do: the test only checks that the same pointer comes back in the records.
    f.system.SetOwner(&owner);
    // Answers 77 for one name and 0 for others, so a record with 77 proves that the emitter's own
    // texture reference was looked up.
    f.system.SetExternalResourceResolver(
        [](void*, const char* name, bool) -> uint32_t { return std::string(name) == "Rock.mesh" ? 77u : 0u; });
    f.Start(3, 1, "", R"(, "flags3": 4128, "light": [2, 3])"); // 0x1020: a light with its record bit
    f.Start(2, 1, "", R"(, "textures": [{"kind": 2, "file": "Rock.mesh"}], "flags1": 8)");
    f.system.Update(0.1f);
    // Both emitters have draw type 1, which would otherwise give quads. What goes to a drawer must
    // not be drawn as a batch too.
    EXPECT_TRUE(f.Batches().empty());
    ASSERT_EQ(g_lights.size(), 6u); // two views, three particles
    EXPECT_EQ(g_lights[0].lightBit, 1);
    // The second number of the "light" pair in the definition.
    EXPECT_EQ(g_lights[0].values[1], 3.0f);
    ASSERT_EQ(g_meshes.size(), 4u);
    EXPECT_EQ(g_meshes[0].facing, 1); // flags word 1 bit 8
    EXPECT_EQ(g_meshes[1].gatheredIndex, g_meshes[0].gatheredIndex + 1);
    EXPECT_EQ(g_meshes[0].meshAsset, 77u) << "the first texture reference, of kind 2";
    EXPECT_EQ(g_meshes[0].owner, &owner);
    // The records point at the kit's live particles, so these comparisons have to come before the
    // next update.
    EXPECT_EQ(g_meshes[0].life, g_meshes[0].particle->lifetime);
    EXPECT_EQ(g_meshes[0].scale, g_meshes[0].particle->size);
    f.system.SetDrawLightParticles(false);
    f.system.Update(0.1f);
    // Still the six from the first frame: with the switch off, the second update adds none.
    EXPECT_EQ(g_lights.size(), 6u);
}

TEST(ParticleFrame, HostileCountsStayWithinTheBudget)
{
    // The definition asks for ten million particles; the settings allow 10,000.
    Frame f(10000);
    // The burst and two more fields of the definition all ask for ten million, so the limit cannot
    // depend on one of them.
    f.Start(10000000, 1, R"(, "204": 10000000, "228": 10000000)");
    for (int frame = 0; frame < 3; ++frame)
    {
        f.system.Update(0.1f);
        EXPECT_LE(f.Stats().kitParticles, 10000u);
        EXPECT_LE(f.Stats().submittedParticles, 10000u);
        EXPECT_GT(f.Stats().refusedParticles, 0u);
    }
    // The budget is filled to the last particle. Refusing the whole burst would satisfy the upper
    // bounds above but not this.
    EXPECT_EQ(f.Stats().kitParticles, 10000u);
}

// Twenty effects, alternately of the two emitters, seen by the given views; every frame's
// vertices, hashed.
struct TwentyEffects
{
    const char* first;
    const char* second;
    uint32_t particlesEach;
    uint32_t visibleViews;
    int frames;
};

// Runs the scene with a given number of workers and returns one hash per frame, so that two runs
// can be compared and the first differing frame found. The job manager is global: it is started
// and shut down here, which is why runs must follow each other and not overlap.
std::vector<size_t> RunTwentyEffects(int32_t workers, const TwentyEffects& run)
{
    Platform::JobManager::Init(workers);
    std::vector<size_t> hashes;
    {
        // The particle limit is exactly what the effects need, 20 * 500 = 10,000 for the smaller
        // emitters. The inner scope destroys the frame while the job manager is still running.
        Frame f(20 * run.particlesEach, uint32_t(workers), run.visibleViews, 20);
        EXPECT_TRUE(f.Register(OneEmitter(run.first), 9));
        EXPECT_TRUE(f.Register(OneEmitter(run.second), 10));
        for (int e = 0; e < 20; ++e)
        {
            Particle::ParticleEffectParams params;
            // Keys 9 and 10 take turns, so neighbouring effects differ when the two emitters do.
            params.assetKey = e % 2 == 0 ? 9 : 10;
            // A different x for each effect. Otherwise effects of the same definition could change
            // places without changing the vertices.
            params.matrix[12] = float(e);
            int32_t index = -1;
            f.system.CreateEffect(params, index);
            EXPECT_GE(index, 0);
        }
        for (int frame = 0; frame < run.frames; ++frame)
        {
            f.system.Update(1.0f / 30.0f);
            size_t hash = 0;
            for (const Particle::ParticleBatch& batch : f.Batches())
            {
                const std::vector<uint8_t> bytes = Graphics::Renderer::ReadVertexBufferData(batch.vertexBuffer);
                // The library's hash: fast enough for 4.5 MB a frame under the sanitizers.
                const std::string_view view(reinterpret_cast<const char*>(bytes.data()), bytes.size());
                // Multiplying by 31 makes the order of the batches count, and the triangle count
                // and first index catch a batch that draws another part of the same vertices. The
                // sum may overflow, which for size_t simply wraps.
                hash = hash * 31 + std::hash<std::string_view>()(view) + batch.triangleCount + batch.firstIndex;
            }
            hashes.push_back(hash);
        }
        // No particle was refused or has died, so the hashes cover the full load.
        EXPECT_EQ(f.Stats().kitParticles, 20u * run.particlesEach);
    }
    Platform::JobManager::Shutdown();
    return hashes;
}

const char* const kQuads500 =
    R"({"burst": 500, "renderType": 1, "extents": [1, 1, 0, 0], "floats": {"108": 100, "112": 2, "116": 30}})";

TEST(ParticleFrame, FourWorkersWriteWhatOneWorkerWrites)
{
    // Twenty equal emitters over 100 frames: enough time for a difference in the simulation to
    // build up, where the runs below take three frames.
    const TwentyEffects run{kQuads500, kQuads500, 500, 1, 100};
    const std::vector<size_t> one = RunTwentyEffects(1, run);
    EXPECT_EQ(RunTwentyEffects(4, run), one);
}

// Runs the jobs gather themselves (quads or triangles of one view) go in lanes, the others as
// jobs of their own: both in one frame, past a full scratch, and seen by two views.
const char* const kQuads1000 =
    R"({"burst": 1000, "renderType": 1, "extents": [1, 1, 0, 0], "floats": {"108": 100, "112": 2, "116": 30}})";
const char* const kStrips1000 =
    R"({"burst": 1000, "renderType": 2, "extents": [1, 1, 0, 0], "floats": {"108": 100, "112": 2, "116": 30}})";
const char* const kTriangles1000 =
    R"({"burst": 1000, "renderType": 3, "extents": [1, 1, 0, 0], "floats": {"108": 100, "112": 2, "116": 30}})";

// Carries the parameter and nothing else; the state of a run lives inside RunTwentyEffects.
class EveryKindOfRun : public ::testing::TestWithParam<TwentyEffects>
{
};

TEST_P(EveryKindOfRun, FourWorkersWriteWhatOneWorkerWrites)
{
    const TwentyEffects& run = GetParam();
    const std::vector<size_t> one = RunTwentyEffects(1, run);
    // The message names both emitters and the view mask, because the generated test names carry
    // only a number.
    EXPECT_EQ(RunTwentyEffects(4, run), one) << run.first << " / " << run.second << " views " << run.visibleViews;
}

INSTANTIATE_TEST_SUITE_P(ParticleFrame, EveryKindOfRun,
                         ::testing::Values(
                             // 80,000 vertices of both kinds: two batches
                             TwentyEffects{kQuads1000, kStrips1000, 1000, 1, 3},
                             // lanes of runs of two costs
                             TwentyEffects{kQuads1000, kTriangles1000, 1000, 1, 3},
                             // two views: no lanes
                             TwentyEffects{kQuads500, kQuads500, 500, 0b1001, 3}));

// Dumps the vertices of three frames of six diamonds as CSV, one line per vertex. Four decimals
// hide differences in the last bits of a float but show a real change of position, size or normal.
std::string FrameVertices()
{
    Frame f;
    f.Start(6, 0, R"(, "112": 1, "116": 40, "124": 0.5, "164": 2)");
    std::ostringstream csv;
    csv << "frame,vertex,u,v,cx,cy,size,x,y,z,nx,ny,nz\n";
    char line[256];
    for (int frame = 0; frame < 3; ++frame)
    {
        f.system.Update(0.1f);
        for (const Particle::ParticleBatch& batch : f.Batches())
        {
            const std::vector<uint8_t> bytes = Graphics::Renderer::ReadVertexBufferData(batch.vertexBuffer);
            // The buffer is read as an array of ParticleVertex, so the count comes from dividing
            // its size by that of the struct.
            const auto* v = reinterpret_cast<const Particle::ParticleVertex*>(bytes.data());
            for (size_t i = 0; i < bytes.size() / sizeof(Particle::ParticleVertex); ++i)
            {
                const auto& g = v[i].group;
                // Group 2 is not written, so a change there would not show in the dump.
                std::snprintf(line, sizeof(line), "%d,%zu,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f,%.4f\n",
                              frame, i, double(g[0][0]), double(g[0][1]), double(g[1][0]), double(g[1][1]),
                              double(g[1][2]), double(g[3][0]), double(g[3][1]), double(g[3][2]), double(g[4][0]),
                              double(g[4][1]), double(g[4][2]));
                csv << line;
            }
        }
    }
    return csv.str();
}

TEST(ParticleFrame, VerticesMatchTheGoldenDump)
{
    const std::string first = FrameVertices();
    // Two runs in one process must agree first. If they do not, a difference from the golden file
    // would say nothing.
    EXPECT_EQ(FrameVertices(), first);
    const std::string written = ::testing::TempDir() + "particle_frame_vertices.csv";
    // Written before the golden file is opened, so the new dump is there to compare even when that
    // file is missing. The temporary stream closes at the end of the statement, which flushes it.
    std::ofstream(written) << first;
    std::ifstream file(PARTICLE_FIXTURES_DIR "/frame_vertices.csv");
    ASSERT_TRUE(file.good()) << "the golden file; the run wrote " << written;
    std::stringstream golden;
    golden << file.rdbuf();
    // Compared as text, so a change of format or line ends fails just as a changed number does.
    EXPECT_EQ(first, golden.str()) << "compare " << written;
}
} // namespace ParticleFrameTests
