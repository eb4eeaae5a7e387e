// The simulation: emission counts, ageing and death, colour and size keys, run-until times,
// spawned emitters, the release callbacks, and the same particles on every run (a golden CSV).
#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <thread>
#include <vector>

#include "ParticleKit/Tests/BlobFixture.h"
#include "ParticleKit/Tests/KitTesting.h"

namespace KitSimulationTests
{
using KitTesting::Kit;
using KitTesting::OneEmitter;

// Rate 20/s, 1 s lifetime, speed 2 in a 30-degree cone, falling, over a 1 x 1 base.
const char* const kFountain = R"({"rate": 20, "extents": [1, 1, 0, 0], "floats": {"0": 90, "108": 1.0, "112": 2,
  "116": 30, "124": 1, "128": 2, "164": 0.5, "120": 0.5, "188": 0, "192": -1},
  "matrix": [1,0,0,0, 0,1,0,0, 0,0,1,0, 3,4,5,1]})";

// Runs the fountain in a kit of its own and returns one CSV row per live particle and frame. The
// 60 frames cover 2 s, twice the lifetime, so deaths and reused slots are part of the record.
// Positions are rounded to four decimals; smaller differences don't show.
std::string RunFountain()
{
    Kit kit;
    BlobFixture::Blob blob = BlobFixture::Write(OneEmitter(kFountain));
    ParticleKit::Effect* effect = kit.Start(kit.Load(blob), 7);
    const float matrix[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 10, 0, 0, 1};
    ParticleKit::SetEffectMatrix(effect, matrix);
    std::ostringstream csv;
    csv << "frame,index,x,y,z,size\n";
    char line[160];
    for (int frame = 0; frame < 60; ++frame)
    {
        kit.Step(1.0f / 30.0f);
        // Walks the slots up to the high-water mark rather than an emitter's list, so the index
        // column is the slot. A change in the way slots are reused therefore changes the text too.
        for (uint32_t i = 0; i < ParticleKit::ParticleHighWater(kit.system); ++i)
        {
            const ParticleKit::Particle* p = ParticleKit::ParticleAt(kit.system, i);
            // Slots of dead particles can lie between live ones.
            if (p->alive == 0)
                continue;
            std::snprintf(line, sizeof(line), "%d,%u,%.4f,%.4f,%.4f,%.4f\n", frame, i, double(p->position[0]),
                          double(p->position[1]), double(p->position[2]), double(p->size));
            csv << line;
        }
    }
    return csv.str();
}

TEST(KitSimulation, OneEmitterGivesTheSameParticlesOnEveryRun)
{
    const std::string first = RunFountain();
    // The second run in the same process shows whether anything carries over from the first kit;
    // the golden file shows changes between builds.
    EXPECT_EQ(RunFountain(), first);
    const std::string written = ::testing::TempDir() + "kit_fountain.csv";
    // The temporary stream closes at the end of the statement, so the file is complete before a
    // failure message names it for comparison.
    std::ofstream(written) << first;
    std::ifstream file(KIT_FIXTURES_DIR "/fountain_60_frames.csv");
    ASSERT_TRUE(file.good()) << "the golden file; the run wrote " << written;
    std::stringstream expected;
    expected << file.rdbuf();
    // Compared as a whole; on a difference the first differing line is shown.
    const std::string golden = expected.str();
    if (first != golden)
    {
        std::istringstream a(first), b(golden);
        std::string lineA, lineB;
        int line = 1;
        // Stops at the first pair of lines that differ, or where either text ends. Counting starts
        // at 1, the header line.
        while (std::getline(a, lineA) && std::getline(b, lineB) && lineA == lineB)
            ++line;
        ADD_FAILURE() << "line " << line << ": ran \"" << lineA << "\", golden \"" << lineB << "\"; compare "
                      << written;
    }
}

TEST(KitSimulation, EmissionAgeingAndKeys)
{
    Kit kit;
    // Colour keys red -> green (0.5) -> blue (0.75) -> white; sizes 1 -> 3 (at 0.5) -> 2. Steps of
    // 1/8 s are exact in floats: one particle a step.
    BlobFixture::Blob blob = BlobFixture::Write(OneEmitter(R"({"rate": 8, "parameter0": [1,0,0,1],
        "parameter1": [0,1,0,1], "parameter2": [0,0,1,1], "parameter3": [1,1,1,1],
        "colourFraction1": 0.5, "colourFraction2": 0.75, "sizeMiddle": 0.5,
        "floats": {"108": 2.0, "124": 1, "128": 3, "164": 2}})"));
    ParticleKit::Effect* effect = kit.Start(kit.Load(blob));
    ParticleKit::Emitter* emitter = ParticleKit::FirstEmitter(effect);
    for (int i = 0; i < 8; ++i)
        kit.Step(0.125f);
    EXPECT_EQ(ParticleKit::EmitterParticleCount(emitter), 8u) << "8 per second";
    // The oldest particle is 1 s old (it ages in the step that emits it): life fraction 0.5, on
    // the green key and the middle size.
    const ParticleKit::Particle* oldest = nullptr;
    // Searches the whole list by age, so the test doesn't depend on the order in which particles
    // are linked.
    for (const ParticleKit::Particle* p = ParticleKit::FirstParticle(emitter); p;
         p = ParticleKit::NextParticle(emitter, p))
        if (oldest == nullptr || p->age > oldest->age)
            oldest = p;
    ASSERT_NE(oldest, nullptr);
    // Exact equality is fair here, as eight additions of 0.125 have no rounding.
    EXPECT_EQ(oldest->age, 1.0f);
    EXPECT_NEAR(oldest->color[1], 1.0f, 1e-3f);
    EXPECT_NEAR(oldest->color[0], 0.0f, 1e-3f);
    EXPECT_NEAR(oldest->size, 3.0f, 1e-3f);
    for (int i = 0; i < 16; ++i)
        kit.Step(0.125f);
    // A particle dies in the step its age reaches its lifetime.
    EXPECT_EQ(ParticleKit::EmitterParticleCount(emitter), 15u) << "2 s lifetime at 8 per second";
    EXPECT_EQ(ParticleKit::LiveParticleCount(kit.system), 15u);
}

// The distance fade is a factor on the particles' alpha, asked of emitters with the flag only:
// 1 is fully shown, 0 gone; values past the ends are clamped and a non-number shows nothing.
namespace Fade
{
// The callback receives just the emitter, so the test passes the factor through this variable and
// must set it before stepping.
float value = 1.0f;
float Ask(ParticleKit::Emitter*)
{
    return value;
}
} // namespace Fade

TEST(KitSimulation, TheDistanceFadeScalesTheParticlesAlpha)
{
    // The expected alpha is the definition's 0.8 times the clamped factor: 0.25 gives 0.2, and 4
    // counts as 1 and gives 0.8. In the first case the callback would answer 0, so an alpha of 0.8
    // proves that it wasn't asked.
    const struct
    {
        const char* name;
        bool flag;
        float callback;
        float alpha;
    } cases[] = {
        {"no fade flag: the callback is not asked", false, 0.0f, 0.8f},
        {"factor 1 at and beyond the range", true, 1.0f, 0.8f},
        {"factor 0.25", true, 0.25f, 0.2f},
        {"factor 0 at the origin", true, 0.0f, 0.0f},
        {"above 1 is clamped", true, 4.0f, 0.8f},
        {"not a number", true, std::numeric_limits<float>::quiet_NaN(), 0.0f},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.name);
        Kit kit;
        // All four colour keys have the same alpha, so a particle's age has no effect on the
        // result.
        BlobFixture::Blob blob = BlobFixture::Write(OneEmitter(R"({"rate": 8, "parameter0": [1,1,1,0.8],
            "parameter1": [1,1,1,0.8], "parameter2": [1,1,1,0.8], "parameter3": [1,1,1,0.8],
            "floats": {"108": 2.0}})"));
        ParticleKit::Effect* effect = kit.Start(kit.Load(blob));
        ParticleKit::Callbacks callbacks;
        callbacks.distanceFade = Fade::Ask;
        ParticleKit::SetEffectCallbacks(effect, callbacks);
        ParticleKit::Emitter* emitter = ParticleKit::FirstEmitter(effect);
        if (c.flag)
            ParticleKit::SetEmitterFlag(emitter, ParticleKit::kFlagDistanceFade, true);
        Fade::value = c.callback;
        for (int i = 0; i < 4; ++i)
            kit.Step(0.125f);
        // Four steps at one particle each. A fatal check, because the loop below would pass on an
        // empty list.
        ASSERT_EQ(ParticleKit::EmitterParticleCount(emitter), 4u);
        for (const ParticleKit::Particle* p = ParticleKit::FirstParticle(emitter); p;
             p = ParticleKit::NextParticle(emitter, p))
            EXPECT_NEAR(p->color[3], c.alpha, 1e-5f);
    }
}

TEST(KitSimulation, EmissionLimits)
{
    struct Case
    {
        const char* what;
        const char* emitter;
        uint32_t afterOneSecond;
    };
    // A lifetime of 5 s outlasts the one second simulated, so the live count equals the number
    // emitted. The repeated burst comes four times with 2 particles. The rate of 100 would give
    // 12.5 a step, but the flag allows one in each of the 8 updates. A duration of 0.5 s ends
    // emission after 4 steps of one particle.
    const Case cases[] = {
        {"a burst at the start", R"({"burst": 7, "floats": {"108": 5}})", 7},
        {"a burst repeated every 0.25 s", R"({"burst": 2, "burstInterval": [0.25, 0.25], "floats": {"108": 5}})", 8},
        {"at most the maximum live", R"({"rate": 100, "maxLive": 5, "floats": {"108": 5}})", 5},
        {"one per update", R"({"rate": 100, "flags1": 1073741824, "floats": {"108": 5}})", 8},
        {"emission ends after its duration", R"({"rate": 8, "floats": {"108": 5, "224": 0.5}})", 4},
    };
    for (const Case& c : cases)
    {
        Kit kit;
        BlobFixture::Blob blob = BlobFixture::Write(OneEmitter(c.emitter));
        ParticleKit::Effect* effect = kit.Start(kit.Load(blob));
        for (int i = 0; i < 8; ++i)
            kit.Step(0.125f);
        EXPECT_EQ(ParticleKit::EmitterParticleCount(ParticleKit::FirstEmitter(effect)), c.afterOneSecond) << c.what;
    }
}

// The callbacks are plain functions without user data, so they count in statics. The test that
// uses them must set both back to 0 first.
struct Calls
{
    static inline int destroyed = 0;
    static inline int finished = 0;
    static void Destroyed(ParticleKit::Emitter*) { ++destroyed; }
    static void Finished(ParticleKit::Effect*) { ++finished; }
};

TEST(KitSimulation, AnEmitterPastItsRunUntilTimeDiesWithItsLastParticleAndTheEffectWithIt)
{
    Kit kit;
    BlobFixture::Blob blob = BlobFixture::Write(OneEmitter(R"({"rate": 8, "floats": {"108": 0.5}})"));
    ParticleKit::Effect* effect = kit.Start(kit.Load(blob));
    ParticleKit::Callbacks callbacks;
    callbacks.emitterDestroyed = Calls::Destroyed;
    callbacks.effectFinished = Calls::Finished;
    ParticleKit::SetEffectCallbacks(effect, callbacks);
    Calls::destroyed = Calls::finished = 0;
    ParticleKit::Emitter* emitter = ParticleKit::FirstEmitter(effect);
    // 0.375 s is the end of the third step, so the emitter emits in steps 1 to 3.
    ParticleKit::SetEmitterRunUntil(emitter, 0.375f);
    int frames = 0;
    // The limit on frames ends the test if the effect never finishes. The emitter pointer is read
    // in frames 3 and 4 alone, while its particles still keep it alive.
    while (Calls::finished == 0 && frames < 100)
    {
        kit.Step(0.125f);
        ++frames;
        if (frames == 3)
        {
            // The time has reached 0.375 s by now, but the flag is not set until the next step,
            // which is the first to begin at the end time.
            EXPECT_EQ(ParticleKit::EmitterFlags(emitter) & ParticleKit::kFlagFinished, 0u);
            EXPECT_EQ(ParticleKit::EmitterParticleCount(emitter), 3u) << "emitting over [0, 0.375)";
        }
        if (frames == 4)
        {
            EXPECT_NE(ParticleKit::EmitterFlags(emitter) & ParticleKit::kFlagFinished, 0u) << "stopped at 0.375 s";
        }
    }
    // The particle of step 3 is 0.125 s old after that step, then 0.25, 0.375 and, in step 6, 0.5.
    EXPECT_EQ(frames, 6) << "the last particle, emitted in step 3, reaches its 0.5 s in step 6";
    EXPECT_EQ(Calls::destroyed, 1);
    EXPECT_EQ(Calls::finished, 1);
    EXPECT_EQ(ParticleKit::LiveParticleCount(kit.system), 0u);
}

// The ranges are simulated on other threads, as the particle system's jobs do: each death is
// noted for its emitter there, and only noted emitters are walked to collect their dead.
TEST(KitSimulation, ParticlesDyingInRangesOfOtherThreadsAreCollected)
{
    // Two emitters share the system: one whose 200 particles all die in the second step and one
    // that loses none. Collecting from the wrong emitter would show in either count.
    Kit kit;
    BlobFixture::Blob brief = BlobFixture::Write(OneEmitter(R"({"burst": 200, "floats": {"108": 0.25}})"));
    BlobFixture::Blob lasting = BlobFixture::Write(OneEmitter(R"({"burst": 200, "floats": {"108": 10}})"));
    ParticleKit::Emitter* dying = ParticleKit::FirstEmitter(kit.Start(kit.Load(brief), 1));
    ParticleKit::Emitter* staying = ParticleKit::FirstEmitter(kit.Start(kit.Load(lasting), 2));
    // Keeps the order that the threads depend on: PreProcess emits before the ranges are divided,
    // and all threads are joined before PostProcess, which collects the deaths they noted.
    auto step = [&kit](float seconds) {
        ParticleKit::PreProcess(kit.system, seconds);
        // Read after PreProcess, since emission there can raise it.
        const uint32_t high = ParticleKit::ParticleHighWater(kit.system);
        std::vector<std::thread> threads;
        // With 400 slots, the four threads take 100 each, starting at 0, 100, 200 and 300.
        for (uint32_t r = 0; r < 4; ++r)
            threads.emplace_back([&kit, high, r] {
                ParticleKit::ProcessParticleRange(kit.system, r * high / 4, high / 4 + (r == 3 ? high % 4 : 0));
            });
        for (std::thread& thread : threads)
            thread.join();
        ParticleKit::PostProcess(kit.system, seconds);
    };
    step(0.125f);
    ASSERT_EQ(ParticleKit::LiveParticleCount(kit.system), 400u);
    step(0.125f);
    EXPECT_EQ(ParticleKit::EmitterParticleCount(dying), 0u) << "all reached their 0.25 s";
    EXPECT_EQ(ParticleKit::FirstParticle(dying), nullptr);
    EXPECT_EQ(ParticleKit::EmitterParticleCount(staying), 200u);
    EXPECT_EQ(ParticleKit::LiveParticleCount(kit.system), 200u);
    // Counts through the list as well, because the emitter's counter could be right while its
    // links still led to dead particles.
    uint32_t listed = 0;
    for (const ParticleKit::Particle* p = ParticleKit::FirstParticle(staying); p != nullptr;
         p = ParticleKit::NextParticle(staying, p))
        listed += p->dying == 0 ? 1u : 0u;
    EXPECT_EQ(listed, 200u);
    step(0.125f);
    EXPECT_EQ(ParticleKit::LiveParticleCount(kit.system), 200u) << "nothing is collected twice";
}

TEST(KitSimulation, StoppingAnEmitterWhoseParticlesNeverAgeRemovesThemAtOnce)
{
    // Two separate flags keep particles from ageing, one in each flag word, and stopping has to
    // honour both.
    for (const char* emitter : {R"({"burst": 3, "flags1": 536870912})", R"({"burst": 3, "flags3": 16})"})
    {
        Kit kit;
        BlobFixture::Blob blob = BlobFixture::Write(OneEmitter(emitter));
        ParticleKit::Effect* effect = kit.Start(kit.Load(blob));
        kit.Step(0.125f);
        ParticleKit::Emitter* e = ParticleKit::FirstEmitter(effect);
        EXPECT_EQ(ParticleKit::EmitterParticleCount(e), 3u) << emitter;
        ParticleKit::StopEmission(e);
        // No step is run between the stop and this check. Particles that don't age would never
        // reach a lifetime, so waiting for their deaths would leave them there for good.
        EXPECT_EQ(ParticleKit::EmitterParticleCount(e), 0u) << emitter;
    }
}

TEST(KitSimulation, ADyingParticleSpawnsItsReferencedEmitterWhereItDied)
{
    Kit kit;
    // The rocket emits a single particle that lives 0.5 s at speed 4, and its own emission ends
    // after 0.1 s. Flash is named through a path, and its last part is matched to the chunk.
    BlobFixture::Blob blob = BlobFixture::Write(R"({"chunks": [
        {"type": 0, "name": "Rocket", "emitter": {"burst": 1, "floats": {"108": 0.5, "112": 4, "224": 0.1},
           "spawns": [{"file": "fx/Flash"}]}},
        {"type": 0, "name": "Flash", "emitter": {"burst": 4, "floats": {"108": 0.2, "224": 0.1}}}]})");
    ParticleKit::Definition* definition = kit.Load(blob);
    ParticleKit::Effect* effect = kit.Start(definition);
    uint32_t emitters = 0;
    for (ParticleKit::Emitter* e = ParticleKit::FirstEmitter(effect); e; e = ParticleKit::NextEmitter(e))
        ++emitters;
    EXPECT_EQ(emitters, 1u) << "a spawn target is not started with the effect";
    // Four steps make 0.5 s, so the particle dies in the last of them.
    for (int i = 0; i < 4; ++i)
        kit.Step(0.125f);
    // The rocket died with its particle; the flash took its place.
    ParticleKit::Emitter* flash = ParticleKit::FirstEmitter(effect);
    ASSERT_NE(flash, nullptr) << "spawned when the rocket's particle died";
    EXPECT_EQ(ParticleKit::DefinitionOf(flash), ParticleKit::GetEmitterDefinition(definition, 1));
    // A flash alone in the list shows both that the rocket was removed and that one death spawned
    // one emitter.
    EXPECT_EQ(ParticleKit::NextEmitter(flash), nullptr);
    float position[3];
    ParticleKit::GetEmitterPosition(flash, position);
    // Three steps of 0.125 s at speed 4 give 1.5. In the step of its death the particle is not
    // moved again, or the flash would be at 2.
    EXPECT_FLOAT_EQ(position[2], 1.5f) << "moved at speed 4 for the three steps before the one it died in";
    // The spawned emitter emits its burst in the step after the one that created it.
    kit.Step(0.125f);
    EXPECT_EQ(ParticleKit::EmitterParticleCount(flash), 4u);
}

TEST(KitSimulation, TranslationMovesTheEffectItsEmittersAndTheirParticles)
{
    Kit kit;
    BlobFixture::Blob blob = BlobFixture::Write(OneEmitter(R"({"burst": 2, "floats": {"108": 5}})"));
    ParticleKit::Effect* effect = kit.Start(kit.Load(blob));
    kit.Step(0.125f);
    ParticleKit::Emitter* emitter = ParticleKit::FirstEmitter(effect);
    const ParticleKit::Particle* p = ParticleKit::FirstParticle(emitter);
    // Copied now, because the pointer goes on referring to the same particle, whose position the
    // translation changes in place.
    const float before = p->position[0];
    const float delta[3] = {5, 0, 0};
    // No step follows the call, so the particle, the emitter's position and matrix and the effect
    // must all have moved at once.
    ParticleKit::TranslateEffect(effect, delta);
    EXPECT_FLOAT_EQ(p->position[0], before + 5);
    float position[3], matrix[16], effectPosition[3];
    ParticleKit::GetEmitterPosition(emitter, position);
    ParticleKit::GetEmitterMatrix(emitter, matrix);
    ParticleKit::GetEffectPosition(effect, effectPosition);
    EXPECT_FLOAT_EQ(position[0], 5);
    EXPECT_FLOAT_EQ(matrix[12], 5);
    EXPECT_FLOAT_EQ(effectPosition[0], 5);
}

// The emitter's matrix is its definition's matrix times the effect's, bit for bit, also where
// the effect's matrix holds -0, an inf or a NaN (an identity definition matrix takes a shorter
// road there).
TEST(KitSimulation, EmitterMatrixIsTheProductOfDefinitionAndEffectMatrices)
{
    const float inf = std::numeric_limits<float>::infinity();
    const float nan = std::numeric_limits<float>::quiet_NaN();
    struct Case
    {
        const char* name;
        float effect[16];
    };
    // The special values show where copying the effect's matrix would differ from multiplying by
    // an identity. With the infinity at element 5, element 1 of the product is 1 * 0 + 0 * inf, a
    // NaN where a copy has 0. The NaN at element 12 likewise spreads through the whole first
    // column, even with factors of 0.
    const Case cases[] = {
        {"a rotation and a move", {0, 1, 0, 0, -1, 0, 0, 0, 0, 0, 2, 0, 3, -4, 5, 1}},
        {"negative zeros", {-0.0f, 1, -0.0f, 0, -1, -0.0f, 0, 0, -0.0f, -0.0f, 1, 0, -0.0f, -2, -0.0f, 1}},
        {"an infinity", {1, 0, 0, 0, 0, inf, 0, 0, 0, 0, 1, 0, 1, 2, 3, 1}},
        {"a NaN", {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, nan, 2, 3, 1}},
    };
    const char* const definitions[] = {
        R"({"rate": 1})",
        R"({"rate": 1, "matrix": [0,0,1,0, 0,1,0,0, -1,0,0,0, 7,8,-9,1]})",
    };
    Kit kit;
    for (const char* definitionText : definitions)
    {
        BlobFixture::Blob blob = BlobFixture::Write(OneEmitter(definitionText));
        ParticleKit::Definition* definition = kit.Load(blob);
        for (const Case& c : cases)
        {
            ParticleKit::Effect* effect = kit.Start(definition);
            ParticleKit::SetEffectMatrix(effect, c.effect);
            float own[16], expected[16], got[16];
            ParticleKit::GetDefinitionMatrix(ParticleKit::GetEmitterDefinition(definition, 0), own);
            for (int i = 0; i < 4; ++i)
                for (int j = 0; j < 4; ++j)
                {
                    // Starts from the first product and not from 0. For the negative zeros and an
                    // identity definition, element 0 sums four products that are each -0 and must
                    // stay -0; adding them to +0 would give +0.
                    float sum = own[i * 4] * c.effect[j];
                    for (int k = 1; k < 4; ++k)
                        sum += own[i * 4 + k] * c.effect[k * 4 + j];
                    expected[i * 4 + j] = sum;
                }
            ParticleKit::GetEmitterMatrix(ParticleKit::FirstEmitter(effect), got);
            // Compared as bytes, since a NaN is unequal to itself and -0 equals 0 under the float
            // comparison.
            EXPECT_EQ(std::memcmp(got, expected, sizeof got), 0) << definitionText << ", " << c.name;
            // The kit is shared by all cases, so each effect is released before the next starts,
            // and the definition after the last effect that uses it.
            ParticleKit::ReleaseEffect(effect);
        }
        ParticleKit::ReleaseDefinition(definition);
    }
}
} // namespace KitSimulationTests
