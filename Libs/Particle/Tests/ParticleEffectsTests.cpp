// Effect instances as one table of cases: creation limits, the kit's release through
// post-processing and compaction, visibility, variants, run-until times, the distance fade,
// spawned emitters and records that outgrow their reservation; then the placement matrix.
#include <cmath>
#include <string>

#include "Particle/Tests/ParticleTesting.h"
#include "ParticleKit/Tests/BlobFixture.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <gtest/gtest.h>

namespace ParticleEffectsTests
{
using ParticleTesting::Counters;
using ParticleTesting::Harness;
using ParticleTesting::OneEmitter;

// Three emitters, one per variant group.
const char* const kGroups = R"({"chunks": [{"type": 0, "name": "G0", "emitter": {"rate": 8}},
    {"type": 0, "name": "G1", "emitter": {"rate": 8, "group": 1}},
    {"type": 0, "name": "G2", "emitter": {"rate": 8, "group": 2}}]})";
// A burst of three that is over within a few frames, for the cases that wait for an effect to end
// by itself.
const char* const kShortLived = R"({"burst": 3, "floats": {"108": 0.25, "224": 0.1}})";

// A snapshot of the kit's chain for one effect, in the order the kit links it; the variant cases
// rely on that being the order of the definitions. Emitters spawned later are missing from it, and
// the pointers are of use only while the effect lives, so cases where emitters come and go call
// this again every frame.
std::vector<ParticleKit::Emitter*> Emitters(const Harness& h, int32_t index)
{
    std::vector<ParticleKit::Emitter*> emitters;
    for (ParticleKit::Emitter* e = ParticleKit::FirstEmitter(h.KitEffect(index)); e; e = ParticleKit::NextEmitter(e))
        emitters.push_back(e);
    return emitters;
}

bool Disabled(ParticleKit::Emitter* e)
{
    return (ParticleKit::EmitterFlags(e) & ParticleKit::kFlagDisabled) != 0;
}
bool Drawn(ParticleKit::Emitter* e)
{
    return (ParticleKit::EmitterFlags(e) & ParticleKit::kFlagDrawn) != 0;
}

// A name and a function without captures. run returns void, as the ASSERT macros need, and a
// failed ASSERT leaves only its own case: the loop in Instances goes on with the next.
struct Case
{
    const char* what;
    void (*run)();
};

const Case kCases[] = {
    {"too few emitters left gives -1 and leaves both arrays unchanged",
     [] {
         Particle::ParticleSystemSettings settings = ParticleTesting::SmallSettings();
         // kGroups takes three emitters, so the first effect leaves room for one.
         settings.maxEmitters = 4;
         Harness h(settings);
         ASSERT_TRUE(h.Register(kGroups, 1));
         EXPECT_EQ(h.Create(1), 0);
         EXPECT_EQ(h.system.GetEmitterCount(1, 0), 3u);
         EXPECT_EQ(h.system.GetEmitterCount(1, 2), 2u);
         EXPECT_EQ(h.system.GetEmitterCount(1, 7), 3u) << "a variant above 2 counts as 0";
         // Three live and two more make five, over the limit of four.
         EXPECT_FALSE(h.system.CanCreateEmitters(2));
         // The sizes are noted before the refused creation. An implementation that takes the
         // effect record first and then finds no room for the emitters would leave an extra record
         // behind.
         const uint32_t effects = h.system.EffectRecords().Size(), emitters = h.system.EmitterRecords().Size();
         EXPECT_EQ(h.Create(1, 1), -1);
         EXPECT_EQ(h.system.EffectRecords().Size(), effects);
         EXPECT_EQ(h.system.EmitterRecords().Size(), emitters);
         EXPECT_EQ(h.system.LiveEmitters(), 3u);
         EXPECT_EQ(h.Create(2), -1) << "an unregistered key";
         Particle::ParticleEffectParams params;
         params.assetKey = 1;
         params.renderSlot = 1;
         // Any value other than -1 will do: it shows that CreateEffect writes the result on
         // failure as well.
         int32_t index = 5;
         h.system.CreateEffect(params, index);
         EXPECT_EQ(index, -1) << "a render slot past the count";
     }},
    {"past the maximum effects CreateEffect gives -1",
     [] {
         Harness h;
         ASSERT_TRUE(h.Register(OneEmitter("{}"), 1));
         // The small settings allow four effects, and their records come out as 0 to 3.
         for (int32_t i = 0; i < 4; ++i)
             EXPECT_EQ(h.Create(1), i);
         EXPECT_FALSE(h.system.CanCreateEffects(1));
         EXPECT_TRUE(h.system.CanCreateEffects(0));
         // With four live effects, 4 + 0xFFFFFFFF wraps to 3 in 32 bits, which a plain "sum within
         // the maximum" test would accept.
         EXPECT_FALSE(h.system.CanCreateEffects(0xFFFFFFFFu)) << "no overflow";
         EXPECT_EQ(h.Create(1), -1);
         EXPECT_EQ(h.system.EffectRecords().Size(), 4u);
     }},
    {"an effect whose emitters all die is released in post-processing and unlinked at that frame's compaction",
     [] {
         Harness h;
         ASSERT_TRUE(h.Register(OneEmitter(kShortLived), 1));
         const int32_t index = h.Create(1);
         ASSERT_EQ(index, 0);
         int frames = 0;
         // Counters::released collects the indices of the release notices. The limit of 20 frames
         // turns an effect that never ends into a failure instead of a hang.
         while (Counters::released.empty() && frames < 20)
         {
             h.system.Update(0.125f);
             ++frames;
         }
         EXPECT_EQ(Counters::released, std::vector<int32_t>{0});
         // Checked before another update runs: the notice and the unlinking must both belong to
         // the frame in which the effect ended.
         EXPECT_EQ(h.ActiveEffectRecords(), 0u) << "unlinked in the same update";
         EXPECT_EQ(h.system.LiveEffects(), 0u);
         EXPECT_EQ(h.system.LiveEmitters(), 0u);
         EXPECT_EQ(h.system.EmitterRecords().First(), Particle::kListEnd);
         // One more frame, to catch a record that is still visited and reported a second time.
         h.system.Update(0.125f);
         EXPECT_EQ(Counters::released.size(), 1u) << "one notice";
         h.system.UpdateEffect(index, 1.0f); // a dead index does nothing
     }},
    {"SetEffectVisible(0) hides until the next UpdateEffect",
     [] {
         Harness h;
         ASSERT_TRUE(h.Register(kGroups, 1));
         const int32_t index = h.Create(1);
         h.system.SetEffectVisible(index, 0);
         for (ParticleKit::Emitter* e : Emitters(h, index))
             EXPECT_FALSE(Drawn(e));
         // Simulating a frame must not set the drawn flag again; that is left to UpdateEffect.
         h.system.Update(0.125f);
         for (ParticleKit::Emitter* e : Emitters(h, index))
             EXPECT_FALSE(Drawn(e)) << "a frame alone does not show it";
         h.system.UpdateEffect(index, 0.125f);
         for (ParticleKit::Emitter* e : Emitters(h, index))
             EXPECT_TRUE(Drawn(e));
         // The record has its own copy of the state, which has to agree with the kit's flags.
         EXPECT_EQ(h.system.EffectRecords()[uint32_t(index)].shown, 1u);
     }},
    {"variant 2 disables group 1 only; variant 0 runs all",
     [] {
         Harness h;
         ASSERT_TRUE(h.Register(kGroups, 1));
         const int32_t index = h.Create(1, 2);
         // These pointers are kept through the whole case, which works because the effect stays
         // alive to the end.
         std::vector<ParticleKit::Emitter*> e = Emitters(h, index);
         ASSERT_EQ(e.size(), 3u);
         EXPECT_FALSE(Disabled(e[0]));
         EXPECT_TRUE(Disabled(e[1]));
         EXPECT_FALSE(Disabled(e[2]));
         h.system.SetEffectVariant(index, 0);
         for (ParticleKit::Emitter* emitter : e)
             EXPECT_FALSE(Disabled(emitter));
         // Disables group 2 first, so that the out-of-range variant 9 has something to switch back
         // on. Without this step the next check would pass even if 9 were ignored.
         h.system.SetEffectVariant(index, 1);
         EXPECT_TRUE(Disabled(e[2]));
         h.system.SetEffectVariant(index, 9);
         EXPECT_FALSE(Disabled(e[2])) << "a variant above 2 counts as 0";
         // Four frames are 0.5 s, and at a rate of 8 that makes four particles per emitter.
         for (int i = 0; i < 4; ++i)
             h.system.Update(0.125f);
         h.system.SetEffectVariant(index, 2);
         EXPECT_GT(ParticleKit::EmitterParticleCount(e[1]), 0u);
         h.system.Update(0.125f);
         // A fifth particle would be due in this frame if the emitter still ran. The count of four
         // also shows that disabling leaves the living particles alone.
         EXPECT_EQ(ParticleKit::EmitterParticleCount(e[1]), 4u) << "a disabled emitter stops emitting";
     }},
    {"UpdateEffect with a negative time sets run-until to the current or minimum emission time",
     [] {
         Harness h;
         ASSERT_TRUE(h.Register(kGroups, 1));
         const int32_t index = h.Create(1);
         ParticleKit::Emitter* e = Emitters(h, index)[0];
         h.system.Update(0.125f);
         // Only the sign counts, not the 3. The emitter is 0.125 s old, so the larger of 0.125 and
         // the 0.25 s minimum is taken.
         h.system.UpdateEffect(index, -3.0f);
         EXPECT_EQ(ParticleKit::EmitterRunUntil(e), 0.25f) << "younger than the 0.25 s minimum";
         // Now the emitter is 0.5 s old, past the minimum, and its own time wins. The frame times
         // are exact in binary, so the floats can be compared with ==.
         for (int i = 0; i < 3; ++i)
             h.system.Update(0.125f);
         h.system.UpdateEffect(index, -3.0f);
         EXPECT_EQ(ParticleKit::EmitterRunUntil(e), 0.5f) << "its own time";
         // A positive time moves the limit ahead of the emitter's time: 0.5 + 0.125 = 0.625.
         h.system.UpdateEffect(index, 0.125f);
         EXPECT_EQ(ParticleKit::EmitterRunUntil(e), 0.625f);
     }},
    {"without parameter 26 a timed start emits for at least 0.25 s",
     [] {
         Harness h;
         ASSERT_TRUE(h.Register(OneEmitter(R"({"rate": 8, "floats": {"108": 5}})"), 1));
         ASSERT_TRUE(h.Register(OneEmitter(R"({"rate": 8, "parameter26": 0.5, "floats": {"108": 5}})"), 2));
         // The third argument asks for the timed start. The definitions differ only in
         // parameter26.
         const int32_t plain = h.Create(1, 0, 1), longer = h.Create(2, 0, 1);
         ParticleKit::Emitter* a = Emitters(h, plain)[0];
         ParticleKit::Emitter* b = Emitters(h, longer)[0];
         EXPECT_EQ(ParticleKit::EmitterRunUntil(a), 0.25f);
         EXPECT_EQ(ParticleKit::EmitterRunUntil(b), 0.5f);
         // One second in all, longer than either limit, while the particles live for 5 s. The
         // counts are therefore everything that was emitted: 8 * 0.25 = 2 and 8 * 0.5 = 4.
         for (int i = 0; i < 8; ++i)
             h.system.Update(0.125f);
         EXPECT_EQ(ParticleKit::EmitterParticleCount(a), 2u) << "emitted over [0, 0.25)";
         EXPECT_EQ(ParticleKit::EmitterParticleCount(b), 4u);
         // Here 0 stands for "no limit", not for a limit that has already passed.
         const int32_t untimed = h.Create(1);
         EXPECT_EQ(ParticleKit::EmitterRunUntil(Emitters(h, untimed)[0]), 0.0f) << "no limit";
     }},
    {"the distance fade is 0 at range 0 and 1 at and beyond the range",
     [] {
         Harness h;
         ASSERT_TRUE(h.Register(OneEmitter("{}"), 1));
         const int32_t index = h.Create(1);
         ParticleKit::Emitter* e = Emitters(h, index)[0];
         const float origin[3] = {0, 0, 0};
         const float step[3] = {5, 0, 0};
         // A range of 0 needs its own answer, since the distance of 5 cannot be divided by it.
         h.system.SetDistanceFade(origin, 0.0f);
         h.system.TranslateEffect(index, step);
         EXPECT_EQ(Particle::ParticleSystem::OnKitDistanceFade(e), 0.0f);
         // The effect is 5 from the origin, so a range of 10 gives 5 / 10 = 0.5.
         h.system.SetDistanceFade(origin, 10.0f);
         EXPECT_FLOAT_EQ(Particle::ParticleSystem::OnKitDistanceFade(e), 0.5f);
         h.system.TranslateEffect(index, step);
         EXPECT_EQ(Particle::ParticleSystem::OnKitDistanceFade(e), 1.0f) << "at the range";
         // Translations add up. The distance is now 15, and 15 / 10 has to be held at 1.
         h.system.TranslateEffect(index, step);
         EXPECT_EQ(Particle::ParticleSystem::OnKitDistanceFade(e), 1.0f) << "beyond it";
     }},
    {"a spawned emitter gets a record of its parent's effect",
     [] {
         Harness h;
         ASSERT_TRUE(h.Register(R"({"chunks": [
             {"type": 0, "name": "Rocket", "emitter": {"burst": 1, "floats": {"108": 0.25, "224": 0.1}, "spawns": [{"file": "Flash"}]}},
             {"type": 0, "name": "Flash", "emitter": {"burst": 2, "floats": {"108": 0.25, "224": 0.1}}}]})",
                                1));
         const int32_t index = h.Create(1);
         // Rocket alone: a definition that another one names as a spawn does not start with the
         // effect.
         EXPECT_EQ(h.system.LiveEmitters(), 1u);
         bool spawned = false;
         // Stops at the release notice, after which the effect has no emitters to look at.
         for (int i = 0; i < 20 && Counters::released.empty(); ++i)
         {
             h.system.Update(0.125f);
             for (ParticleKit::Emitter* e : Emitters(h, index))
             {
                 // The kit's user pointer leads to the system's record, the link a spawned emitter
                 // must be given as well.
                 const auto* record =
                     static_cast<const Particle::ParticleEmitterRecord*>(ParticleKit::GetEmitterUser(e));
                 // Flash is recognised either as a later emitter in the chain or by its two
                 // particles. The second test covers the time after Rocket is gone and Flash has
                 // become the first; Rocket itself bursts a single particle.
                 if (e != Emitters(h, index)[0] || ParticleKit::EmitterParticleCount(e) == 2)
                 {
                     spawned = true;
                     ASSERT_NE(record, nullptr);
                     EXPECT_EQ(record->effectIndex, index);
                 }
             }
         }
         // Without this the checks in the loop could be skipped entirely and the case would still
         // pass.
         EXPECT_TRUE(spawned);
         EXPECT_EQ(Counters::released, std::vector<int32_t>{index}) << "the effect ends once the flash has died too";
     }},
    {"records that outgrow their reservation keep the kit's links",
     [] {
         Particle::ParticleSystemSettings settings = ParticleTesting::SmallSettings();
         // A small reservation that the dead records below are sure to exceed.
         settings.maxEffects = 2;
         settings.renderSlotCount = 2;
         // With all groups active the mask would not matter, and the effects in slot 1 would live
         // on.
         settings.allGroupsActive = 0;
         Harness h(settings);
         h.system.SetGroupMask(1); // slot 1 is masked: its effects die at their first update
         ASSERT_TRUE(h.Register(OneEmitter(kShortLived), 1));
         const int32_t kept = h.Create(1);
         for (int i = 0; i < 6; ++i)
         {
             const int32_t masked = h.Create(1, 0, 0, 1);
             // Creation keeps succeeding because the masked effects die at once. The live count
             // stays within two while the dead records pile up.
             ASSERT_GE(masked, 0);
             h.system.UpdateEffect(masked, 0.125f);
         }
         // One kept and six masked effects, with no frame in between to compact them. The kit's
         // user pointers lead into the system's records, so growing the storage must not leave
         // them at an old place.
         EXPECT_GT(h.system.EffectRecords().Size(), 2u) << "dead records wait for the compaction";
         // Seven notices are due: six for the masked effects and one for the kept effect.
         for (int i = 0; i < 20 && Counters::released.size() < 7; ++i)
             h.system.Update(0.125f);
         EXPECT_EQ(Counters::released.size(), 7u);
         EXPECT_EQ(Counters::released.back(), kept) << "the live one ended by itself";
         EXPECT_EQ(h.ActiveEffectRecords(), 0u);
     }},
    {"effects of definitions taken in turn each get their own definition's emitters",
     [] {
         Harness h;
         ASSERT_TRUE(h.Register(kGroups, 1));
         ASSERT_TRUE(h.Register(OneEmitter(kShortLived), 2));
         // A change of definition, a repeat and a change back, so emitters remembered from the
         // previous creation would give a wrong count.
         const uint64_t keys[] = {1, 2, 2, 1};
         for (uint64_t key : keys)
         {
             const int32_t index = h.Create(key);
             ASSERT_GE(index, 0);
             EXPECT_EQ(Emitters(h, index).size(), key == 1 ? 3u : 1u) << "key " << key;
         }
         // kGroups has three emitters where key 2 has one, so the count further down tells which
         // of the two is in force.
         EXPECT_FALSE(h.Register(kGroups, 2)) << "the same key twice";
         // The four effects above fill the small settings; the next creation needs the room.
         h.system.ReleaseAllEffects();
         const int32_t index = h.Create(2);
         ASSERT_GE(index, 0);
         EXPECT_EQ(Emitters(h, index).size(), 1u) << "a refused registration leaves the first";
         // A system started again forgets the definitions it had.
         h.system.Shutdown();
         ASSERT_TRUE(h.system.Initialize(ParticleTesting::SmallSettings(), 0));
         EXPECT_EQ(h.Create(2), -1);
         // The key is free again after the restart and may now stand for another definition, hence
         // three emitters.
         ASSERT_TRUE(h.Register(kGroups, 2));
         EXPECT_EQ(Emitters(h, h.Create(2)).size(), 3u);
     }},
    {"ReleaseAllEffects notifies every record and empties both lists",
     [] {
         Harness h;
         ASSERT_TRUE(h.Register(kGroups, 1));
         h.Create(1);
         h.Create(1);
         h.system.ReleaseAllEffects();
         EXPECT_EQ(Counters::released, (std::vector<int32_t>{0, 1}));
         EXPECT_EQ(h.system.LiveEffects(), 0u);
         EXPECT_EQ(h.system.LiveEmitters(), 0u);
         EXPECT_EQ(h.ActiveEffectRecords(), 0u);
         // Index 0 comes back, not 2: the storage is emptied, not merely unlinked.
         EXPECT_EQ(h.Create(1), 0) << "the arrays start again";
     }},
};

TEST(ParticleEffects, Instances)
{
    for (const Case& c : kCases)
    {
        // Adds the name of the case to each failure reported while it runs, since all of them
        // share one test.
        SCOPED_TRACE(c.what);
        c.run();
    }
}

// Reads one element by row and column. Column 2 and anything above it give z, so callers stay
// within 0 to 2.
float Element(const ZhqMatrixRow& m, int row, int column)
{
    const ZhqVector4& v = m.Row(row);
    return column == 0 ? v.x : column == 1 ? v.y : v.z;
}

TEST(ParticleEffects, PlacementMatrix)
{
    Particle::ParticlePlacement placement;
    placement.position[0] = 1;
    placement.position[1] = 2;
    placement.position[2] = 3;
    // The uniform scale multiplies each axis's own: 2 * 1, 2 * 1 and 2 * 3 = 6 on the diagonal.
    // The position goes unscaled into the last row.
    placement.uniformScale = 2;
    placement.scales[2] = 3;
    ZhqMatrixRow out;
    Particle::BuildPlacementMatrix(placement, out);
    EXPECT_EQ(out, (ZhqMatrixRow{{2, 0, 0, 0}, {0, 2, 0, 0}, {0, 0, 6, 0}, {1, 2, 3, 1}}));
    // A quarter turn about z through the Euler angles and again through the placement's angles.
    placement.uniformScale = 1;
    // The scales go back to 1, so the rows are a pure rotation. The position stays set, but the
    // comparison reads only the upper 3 x 3.
    placement.scales[2] = 1;
    placement.euler[2] = float(M_PI / 2);
    placement.angles[2] = float(M_PI / 2);
    Particle::BuildPlacementMatrix(placement, out);
    ZhqMatrixRow half;
    ZhqMatrixRow::RotationZ(half, float(M_PI));
    // Compared with a tolerance, because two quarter turns and one half turn round differently.
    for (int r = 0; r < 3; ++r)
        for (int c = 0; c < 3; ++c)
            EXPECT_NEAR(Element(out, r, c), Element(half, r, c), 1e-6f);
    // Axis mode: rows from the vectors turned about the axis, then the 3 x 3 frame.
    Particle::ParticlePlacement axis;
    axis.axisMode = 1;
    // The first vector is y and the second x, so before the frame is applied the rows are the unit
    // axes with x and y exchanged. No angle is set, so nothing is turned about the axis.
    axis.firstVector[1] = 1;
    axis.secondVector[0] = 1;
    axis.axis[2] = 1;
    // The same exchange of x and y. It undoes itself, so rows and frame together give the
    // identity; a frame left out or applied twice would leave the two axes swapped.
    const float q[9] = {0, 1, 0, 1, 0, 0, 0, 0, 1};
    std::copy(q, q + 9, axis.q);
    Particle::BuildPlacementMatrix(axis, out);
    EXPECT_EQ(out, (ZhqMatrixRow{{1, 0, 0, 0}, {0, 1, 0, 0}, {0, 0, 1, 0}, {0, 0, 0, 1}}));
}
} // namespace ParticleEffectsTests
