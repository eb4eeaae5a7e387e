// Setting effects up and dropping them: creation in one pass against the call sequence it
// stands for, placements made when first needed, callback sets past the shared table, and
// release without callbacks.
#include <cstring>
#include <vector>

#include "ParticleKit/Tests/BlobFixture.h"
#include "ParticleKit/Tests/KitTesting.h"

namespace KitEffectSetUpTests
{
using KitTesting::Kit;
using KitTesting::OneEmitter;

// Turned and moved by its own matrix, so that the effect's and the system's matrices show.
const char* const kTurned =
    R"({"rate": 16, "extents": [1, 1, 0, 0], "floats": {"108": 2, "112": 3, "116": 20, "124": 1},
  "matrix": [0,1,0,0, -1,0,0,0, 0,0,1,0, 1,2,3,1]})";

// Multiplies in row-vector order, a applied first and then b, with the translation in elements 12
// to 14. The sum starts with the first product instead of 0, since 0 + -0 would lose the sign and
// the results are compared bit by bit. The output must not overlap an input, because it is written
// while both are still being read.
void Product(const float a[16], const float b[16], float out[16])
{
    for (int i = 0; i < 4; ++i)
        for (int j = 0; j < 4; ++j)
        {
            float sum = a[i * 4] * b[j];
            for (int k = 1; k < 4; ++k)
                sum += a[i * 4 + k] * b[k * 4 + j];
            out[i * 4 + j] = sum;
        }
}

// Flattens five floats per particle in the emitter's list order, so comparing two vectors checks
// the count, the order and the exact values at once.
std::vector<float> Particles(const ParticleKit::Emitter* emitter)
{
    std::vector<float> values;
    for (const ParticleKit::Particle* p = ParticleKit::FirstParticle(emitter); p;
         p = ParticleKit::NextParticle(emitter, p))
        values.insert(values.end(), {p->position[0], p->position[1], p->position[2], p->size, p->velocity[0]});
    return values;
}

// Two effects of one definition go through the same steps in the same system, one set up call by
// call and the other by a single CreateEffect with an EffectStart. Their matrices and particles
// must then agree exactly.
TEST(KitEffectSetUp, CreationInOnePassMatchesTheCallsItStandsFor)
{
    struct Case
    {
        const char* what;
        float matrix[16];
        float scale;
        float system[16];
        float rowScale; // the one-pass creation's scaling of the rows; the calls get it applied
    };
    // In the last case the rows' 3 becomes 3 * 0.5 = 1.5, which equals the effect scale given,
    // while the move 7, 1, -2 stays as it is.
    const Case cases[] = {
        {"identity everywhere",
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
         1.0f,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
         1.0f},
        {"moved, scaled, under a turned system",
         {2, 0, 0, 0, 0, 2, 0, 0, 0, 0, 2, 0, 5, -3, 1, 1},
         2.0f,
         {0, 0, 1, 0, 0, 1, 0, 0, -1, 0, 0, 0, 0, 10, 0, 1},
         1.0f},
        {"rows scaled by the creation, the move kept",
         {0, 3, 0, 0, -3, 0, 0, 0, 0, 0, 3, 0, 7, 1, -2, 1},
         1.5f,
         {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1},
         0.5f},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        Kit kit;
        BlobFixture::Blob blob = BlobFixture::Write(OneEmitter(kTurned));
        ParticleKit::Definition* definition = kit.Load(blob);
        // Set before either effect is placed, because a placement uses the system's matrix of that
        // moment.
        ParticleKit::SetSystemMatrix(kit.system, c.system);

        ParticleKit::Effect* called = nullptr;
        // The 9 is the seed. Both effects must get the same one, or their particles would differ.
        ASSERT_EQ(ParticleKit::CreateEffect("Called", definition, kit.context, 9, &called), 0);
        ParticleKit::AttachEffect(called, kit.system);
        float scaled[16];
        // Does by hand what matrixRowScale asks of the creation: elements 0 to 11 are scaled, and
        // the last row, which holds the move, is kept.
        for (int i = 0; i < 16; ++i)
            scaled[i] = i < 12 ? c.matrix[i] * c.rowScale : c.matrix[i];
        ParticleKit::SetEffectMatrix(called, scaled);
        ParticleKit::SetEffectScale(called, c.scale);
        int user = 0;
        ParticleKit::SetEffectUser(called, &user);
        ParticleKit::StartEffect(called);

        ParticleKit::EffectStart start;
        start.system = kit.system;
        // Given unscaled, since matrixRowScale is applied by the creation. Passing the scaled
        // matrix would apply the factor twice.
        start.matrix = c.matrix;
        start.matrixRowScale = c.rowScale;
        start.scale = c.scale;
        start.user = &user;
        start.start = true;
        ParticleKit::Effect* once = nullptr;
        ASSERT_EQ(ParticleKit::CreateEffect("Once", definition, kit.context, 9, &once, start), 0);
        EXPECT_EQ(ParticleKit::GetEffectUser(once), &user);

        // Eight steps of 0.125 s make one second, half the 2 s lifetime, so no particle has died
        // when the two are compared.
        for (int frame = 0; frame < 8; ++frame)
            kit.Step(0.125f);
        const ParticleKit::Emitter* a = ParticleKit::FirstEmitter(called);
        const ParticleKit::Emitter* b = ParticleKit::FirstEmitter(once);
        float ma[16], mb[16];
        ParticleKit::GetEmitterMatrix(a, ma);
        ParticleKit::GetEmitterMatrix(b, mb);
        EXPECT_EQ(std::memcmp(ma, mb, sizeof ma), 0);
        // Keeps the comparison below from passing on two empty lists.
        EXPECT_GT(ParticleKit::EmitterParticleCount(b), 0u);
        EXPECT_EQ(Particles(a), Particles(b)) << "the same seed, place and scale: the same particles";
    }
}

// A placement owed by SetEffectMatrix is made under the system's matrix of that moment, also
// when the system's matrix changes before the effect is first updated or read.
TEST(KitEffectSetUp, AnOwedPlacementKeepsTheSystemMatrixItWasOwedUnder)
{
    Kit kit;
    BlobFixture::Blob blob = BlobFixture::Write(OneEmitter(kTurned));
    ParticleKit::Definition* definition = kit.Load(blob);
    const float moved[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 4, 0, 0, 1};
    const float lifted[16] = {1, 0, 0, 0, 0, 1, 0, 0, 0, 0, 1, 0, 0, 0, 100, 1};
    float own[16], expected[16], withSystem[16], got[16];
    // The expected matrices are computed here from the definition's own matrix, independently of
    // the kit's placement.
    ParticleKit::GetDefinitionMatrix(ParticleKit::GetEmitterDefinition(definition, 0), own);
    Product(own, moved, expected);

    // The order is the point of the test: this effect gets its matrix while the system still has
    // the identity, the second one after the system has been lifted. Nothing reads or updates the
    // first in between.
    ParticleKit::Effect* before = kit.Start(definition);
    ParticleKit::SetEffectMatrix(before, moved);
    ParticleKit::SetSystemMatrix(kit.system, lifted);
    ParticleKit::Effect* after = kit.Start(definition);
    ParticleKit::SetEffectMatrix(after, moved);

    ParticleKit::GetEmitterMatrix(ParticleKit::FirstEmitter(before), got);
    EXPECT_EQ(std::memcmp(got, expected, sizeof got), 0) << "placed under the identity it was owed under";
    // The system's matrix is applied last, after the definition's and the effect's.
    Product(expected, lifted, withSystem);
    ParticleKit::GetEmitterMatrix(ParticleKit::FirstEmitter(after), got);
    EXPECT_EQ(std::memcmp(got, withSystem, sizeof got), 0);
    // An update that still regarded the placement as owed would use the lifted matrix now and move
    // the emitter up by 100.
    kit.Step(0.125f);
    ParticleKit::GetEmitterMatrix(ParticleKit::FirstEmitter(before), got);
    EXPECT_EQ(std::memcmp(got, expected, sizeof got), 0) << "the update does not place it again";
    float position[3];
    ParticleKit::GetEmitterPosition(ParticleKit::FirstEmitter(after), position);
    // The definition's own move gives z = 3, the effect's adds 0 and the system's adds 100.
    EXPECT_FLOAT_EQ(position[2], 103.0f);
}

// Distinct functions, so that each set differs from the others.
template <int N> struct Counted
{
    // The counters belong to one value of N and are never set back, so a number may serve one test
    // alone: 0 to 11 are used by the twelve sets, 20 by the discarding test.
    static inline int finished = 0;
    static inline int destroyed = 0;
    static void Finished(ParticleKit::Effect*) { ++finished; }
    static void Destroyed(ParticleKit::Emitter*) { ++destroyed; }
    static ParticleKit::Callbacks Set()
    {
        ParticleKit::Callbacks callbacks;
        callbacks.effectFinished = Finished;
        callbacks.emitterDestroyed = Destroyed;
        return callbacks;
    }
};

// Expands the numbers in order, so element i of each vector belongs to the i-th number and the
// counts can be compared as whole vectors.
template <int... N> struct CountedSets
{
    static std::vector<ParticleKit::Callbacks> Sets() { return {Counted<N>::Set()...}; }
    static std::vector<int> Finished() { return {Counted<N>::finished...}; }
    static std::vector<int> Destroyed() { return {Counted<N>::destroyed...}; }
};
using TwelveSets = CountedSets<0, 1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11>;

TEST(KitEffectSetUp, EveryEffectCallsItsOwnCallbacksPastTheSharedTable)
{
    // The second limit counts emitters: 32 leave ample room for twelve effects of one emitter
    // each, so the callback sets are what is put under pressure.
    Kit kit(ParticleKit::Limits{1, 32, 64, 16, 1});
    BlobFixture::Blob blob = BlobFixture::Write(OneEmitter(R"({"rate": 8})"));
    ParticleKit::Definition* definition = kit.Load(blob);
    std::vector<ParticleKit::Effect*> effects;
    {
        // Given from sets that are gone before the callbacks run.
        const std::vector<ParticleKit::Callbacks> sets = TwelveSets::Sets();
        for (size_t i = 0; i < sets.size(); ++i)
        {
            ParticleKit::Effect* effect = nullptr;
            const ParticleKit::Callbacks copy = sets[i];
            // Even effects get their callbacks at creation and odd ones afterwards, so both ways
            // are tried early and late in the series. The copy ends with each round, so the kit
            // can't rely on the address it was given.
            if (i % 2 == 0)
                ASSERT_EQ(ParticleKit::CreateEffect("E", definition, kit.context, 1, &effect, &copy), 0);
            else
            {
                effect = kit.Start(definition);
                ParticleKit::SetEffectCallbacks(effect, copy);
            }
            effects.push_back(effect);
        }
    }
    for (ParticleKit::Effect* effect : effects)
        ParticleKit::ReleaseEffect(effect);
    // Exactly one call per set. An effect that used another's set would show up as a 2 in one
    // place and a 0 in another.
    EXPECT_EQ(TwelveSets::Finished(), std::vector<int>(12, 1));
    EXPECT_EQ(TwelveSets::Destroyed(), std::vector<int>(12, 1));
}

TEST(KitEffectSetUp, DiscardingCallsNoCallbackAndFreesEverything)
{
    // Four emitters are the limit, and each effect here takes one, so a slot that isn't given back
    // makes the next round fail.
    Kit kit(ParticleKit::Limits{1, 4, 64, 4, 1});
    BlobFixture::Blob blob = BlobFixture::Write(OneEmitter(R"({"burst": 3, "floats": {"108": 5}})"));
    ParticleKit::Definition* definition = kit.Load(blob);
    const ParticleKit::Callbacks callbacks = Counted<20>::Set();
    // Fills the kit to its limit and checks that a fifth effect is refused. The checks are EXPECT
    // because the lambda returns a value, and a fatal gtest assertion can be used only where the
    // function returns void.
    auto fill = [&] {
        std::vector<ParticleKit::Effect*> effects;
        for (int i = 0; i < 4; ++i)
        {
            ParticleKit::Effect* effect = nullptr;
            EXPECT_EQ(ParticleKit::CreateEffect("E", definition, kit.context, 1, &effect, &callbacks), 0);
            effects.push_back(effect);
        }
        ParticleKit::Effect* extra = nullptr;
        EXPECT_NE(ParticleKit::CreateEffect("E", definition, kit.context, 1, &extra, &callbacks), 0) << "full";
        return effects;
    };
    // The second round can create its four effects only if the first gave back everything it used.
    for (int round = 0; round < 2; ++round)
    {
        std::vector<ParticleKit::Effect*> effects = fill();
        // The fourth effect stays unattached, so that DiscardEffect is tried on one that
        // DiscardEffects, which goes by system, would not reach.
        for (size_t i = 0; i < 3; ++i)
        {
            ParticleKit::AttachEffect(effects[i], kit.system);
            ParticleKit::StartEffect(effects[i]);
        }
        kit.Step(0.125f);
        // Three started effects with a burst of 3 each give 9 particles.
        EXPECT_EQ(ParticleKit::LiveParticleCount(kit.system), 9u);
        ParticleKit::DiscardEffect(effects[3]); // never attached
        ParticleKit::DiscardEffects(kit.system);
        EXPECT_EQ(ParticleKit::LiveParticleCount(kit.system), 0u);
        EXPECT_EQ(ParticleKit::ParticleHighWater(kit.system), 0u);
        kit.Step(0.125f);
        EXPECT_EQ(ParticleKit::GetDrawList(kit.system, nullptr), 0u) << "nothing left attached";
    }
    EXPECT_EQ(Counted<20>::finished, 0);
    EXPECT_EQ(Counted<20>::destroyed, 0);
}
} // namespace KitEffectSetUpTests
