// The particle system's start-up, definition registry, textures and shader variants, as one
// table of cases over writer blobs.
#include <cstring>
#include <string>

#include "Particle/Tests/ParticleTesting.h"
#include "ParticleKit/Tests/BlobFixture.h"

#include <gtest/gtest.h>

namespace ParticleSystemTests
{
using ParticleKit::ReferenceList;
using ParticleTesting::Counters;
using ParticleTesting::Harness;
using ParticleTesting::OneEmitter;

// Looks up the fixture's label for the named chunk and reads the emitter in place. The pointer
// goes into the blob's own bytes, so it shows what registration wrote there, and it holds only
// while those bytes stay where they are.
ParticleKit::EmitterDefinition* EmitterAt(BlobFixture::Blob& blob, const std::string& name)
{
    return reinterpret_cast<ParticleKit::EmitterDefinition*>(blob.Data() + blob.At("data " + name));
}

// The emitter part of a blob, to be wrapped by OneEmitter: one shader reference plus a property
// block of kind 10 whose text names "Halo.dds". The fake volume case counts references to that
// texture.
std::string Shader(const char* file)
{
    // The raw string ends at the parenthesis and quote after the open quote of the file value, so
    // the name lands between JSON quotes. It is inserted unescaped.
    return std::string(R"({"shaders": [{"file": ")") + file +
           R"("}], "properties": [{"kind": 10, "text": "Halo.dds"}]})";
}

// An effect that ends by itself: a burst of particles living 0.25 s, emission over at 0.1 s.
const char* const kShortLived = R"({"burst": 3, "floats": {"108": 0.25, "224": 0.1}})";

struct Case
{
    const char* what;
    // A plain function pointer, so the lambdas can capture nothing and each case has to build its
    // own Harness.
    void (*run)();
};

const Case kCases[] = {
    {"version 117 is refused before any fix-up",
     [] {
         Harness h;
         BlobFixture::Blob& blob = h.Blob(
             R"({"version": 117, "chunks": [{"type": 0, "name": "E", "emitter": {"textures": [{"file": "a.dds"}]}}]})");
         // Copied before both calls, so the comparison covers the check as well as the
         // preparation: a refused blob must keep its bytes unchanged.
         const std::vector<uint8_t> before = blob.bytes;
         EXPECT_FALSE(Particle::CheckDefinitionVersion(blob.Data(), blob.Size()));
         EXPECT_FALSE(Particle::PrepareDefinitionBlob(blob.Data(), blob.Size(), 3));
         EXPECT_EQ(blob.bytes, before);
         // Registration is tried directly here, without Harness::Register, whose failed
         // preparation would keep the call from being reached.
         EXPECT_FALSE(h.system.RegisterDefinition("Old", blob.Data(), blob.Size(), 3));
         EXPECT_FALSE(h.system.IsDefinitionRegistered(3));
     }},
    {"a spawn reference with folders resolves by base name, and its target is no emitter of its own",
     [] {
         Harness h;
         ASSERT_TRUE(h.Register(
             R"({"chunks": [{"type": 0, "name": "Main", "emitter": {"spawns": [{"file": "fx\\sparks/Spark"}]}},
                                    {"type": 0, "name": "Spark", "emitter": {}}]})",
             1));
         BlobFixture::Blob& blob = h.blobs.back();
         // After registration the slot holds the address of the target emitter itself. The JSON
         // escape makes the reference fx\sparks/Spark, so both kinds of separator have to be cut
         // to leave "Spark".
         EXPECT_EQ(ParticleKit::ReferenceSlot(EmitterAt(blob, "Main"), ReferenceList::Spawns, 0),
                   reinterpret_cast<uintptr_t>(EmitterAt(blob, "Spark")));
         // Two emitter chunks but a count of one: Spark is reached through Main's spawn list and
         // must not start by itself as well.
         EXPECT_EQ(h.system.GetEmitterCount(1, 0), 1u);
     }},
    {"a texture reference count of 0 keeps its field",
     [] {
         Harness h;
         // Writes 4660 as a 64-bit value at byte 320 of the emitter and lists no textures. The
         // field is then not a reference list to be resolved, and a fix-up that ignored the count
         // would change it.
         ASSERT_TRUE(h.Register(OneEmitter(R"({"raw64": {"320": 4660}})"), 1));
         uint64_t field = 0;
         std::memcpy(&field, h.blobs.back().Data() + h.blobs.back().At("data E") + 320, sizeof(field));
         EXPECT_EQ(field, 4660u);
         EXPECT_EQ(Counters::imageLoads, 0);
     }},
    {"the same key twice fails the second time and keeps the first",
     [] {
         Harness h;
         ASSERT_TRUE(h.Register(OneEmitter("{}"), 9));
         // Remembered from the registry and not from h.blobs, because the failed second Register
         // still appends its blob and back() then names the wrong one.
         const void* first = h.system.FindDefinition(9)->blob;
         EXPECT_FALSE(h.Register(OneEmitter(R"({"group": 1})"), 9));
         EXPECT_EQ(h.system.FindDefinition(9)->blob, first);
         EXPECT_EQ(h.system.GetEmitterCount(9, 1), 1u) << "the first definition's counts";
     }},
    {"a full registry fails without calling the kit",
     [] {
         Particle::ParticleSystemSettings settings = ParticleTesting::SmallSettings();
         // Key 1 takes the single place, so key 2 is the first to find the registry full.
         settings.maxDefinitions = 1;
         Harness h(settings);
         ASSERT_TRUE(h.Register(OneEmitter("{}"), 1));
         EXPECT_FALSE(h.Register(OneEmitter(R"({"textures": [{"file": "a.dds"}]})"), 2));
         EXPECT_EQ(Counters::imageLoads, 0) << "nothing of the second definition was loaded";
         EXPECT_FALSE(h.system.IsDefinitionRegistered(2));
     }},
    {"textures register by base name and their handles land in the references",
     [] {
         Harness h;
         ASSERT_TRUE(
             h.Register(R"({"chunks": [{"type": 0, "name": "A", "emitter": {"textures": [{"file": "art\\Smoke.dds"}],
                                    "children": [{"textures": [{"file": "fx/Smoke.dds"}]}]}}]})",
                        1));
         BlobFixture::Blob& blob = h.blobs.back();
         // Both paths reduce to "Smoke.dds". The emitter's reference loads the image and the
         // child's finds the entry, which gives one load, two references and the same handle in
         // both slots.
         const uint64_t handle = ParticleKit::ReferenceSlot(EmitterAt(blob, "A"), ReferenceList::Textures, 0);
         EXPECT_NE(handle, 0u);
         auto* child = reinterpret_cast<ParticleKit::EmitterDefinition*>(blob.Data() + blob.At("child A/0"));
         EXPECT_EQ(ParticleKit::ReferenceSlot(child, ReferenceList::Textures, 0), handle) << "the child's, depth first";
         EXPECT_EQ(Counters::imageLoads, 1);
         EXPECT_EQ(h.system.TextureReferences("Smoke.dds"), 2u);
     }},
    {"\"GLOW.TXT\" selects variant 0",
     [] {
         Harness h;
         ASSERT_TRUE(h.Register(OneEmitter(Shader("GLOW.TXT")), 1));
         // The name is matched with its case: "GLOW.TXT" is not recognised, so the slot stays at 0
         // and the factory is not asked for a glow variant.
         EXPECT_EQ(ParticleKit::ReferenceSlot(EmitterAt(h.blobs.back(), "E"), ReferenceList::Shaders, 0), 0u);
         EXPECT_EQ(Counters::factoryCalls[Particle::kShaderGlow], 0);
         ASSERT_TRUE(h.Register(OneEmitter(Shader("Glow.txt")), 2));
         // Slots 0 and 1 belong to the base variants, and the first definition took none of its
         // own, so the first variant made for an emitter gets 2.
         EXPECT_EQ(ParticleKit::ReferenceSlot(EmitterAt(h.blobs.back(), "E"), ReferenceList::Shaders, 0), 2u);
         EXPECT_EQ(Counters::factoryCalls[Particle::kShaderGlow], 1);
     }},
    {"two definitions naming \"Mask.txt\" get two variants",
     [] {
         Harness h;
         ASSERT_TRUE(h.Register(OneEmitter(Shader("Mask.txt")), 1));
         ASSERT_TRUE(h.Register(OneEmitter(Shader("Mask.txt")), 2));
         // The blobs stand in order of registration, so index 0 belongs to key 1 and index 1 to
         // key 2.
         const uint64_t first = ParticleKit::ReferenceSlot(EmitterAt(h.blobs[0], "E"), ReferenceList::Shaders, 0);
         const uint64_t second = ParticleKit::ReferenceSlot(EmitterAt(h.blobs[1], "E"), ReferenceList::Shaders, 0);
         EXPECT_GE(first, 2u);
         EXPECT_GE(second, 2u);
         EXPECT_NE(first, second);
         EXPECT_EQ(Counters::factoryCalls[Particle::kShaderMask], 2);
         // The factory is told how long the emitter's shader block is (it copies the mask's four values).
         uint32_t blockBytes = 0;
         // Kind 10 is the block that Shader() writes. Its length is read back from the prepared
         // blob, so the test does not depend on a fixed size.
         ASSERT_NE(ParticleKit::FindPropertyBlock(EmitterAt(h.blobs[1], "E"), 10, &blockBytes), nullptr);
         EXPECT_GT(blockBytes, 0u);
         EXPECT_EQ(Counters::blockBytes[Particle::kShaderMask], blockBytes);
         EXPECT_EQ(Counters::blockBytes[Particle::kShaderDefault], 0u) << "the base variants have no block";
         // The test factory stores 100 + kind in wordA, so 103 shows that the variant was built by
         // a call with kind 3.
         EXPECT_EQ(h.system.ShaderVariants()[uint32_t(second)].wordA, 103u);
         // Releasing the emitter must free its variant and also clear the slot. A slot left at the
         // old number would name a variant that a later definition may take.
         h.system.OnEmitterDefinitionReleased(EmitterAt(h.blobs[1], "E"));
         EXPECT_FALSE(h.system.ShaderVariants().InUse(int64_t(second)));
         EXPECT_EQ(ParticleKit::ReferenceSlot(EmitterAt(h.blobs[1], "E"), ReferenceList::Shaders, 0), 0u);
     }},
    {"a fake volume copies variant 1 and registers the block's texture",
     [] {
         Harness h;
         ASSERT_TRUE(h.Register(OneEmitter(Shader("FakeVolume.txt")), 1));
         const uint64_t slot = ParticleKit::ReferenceSlot(EmitterAt(h.blobs.back(), "E"), ReferenceList::Shaders, 0);
         ASSERT_GE(slot, 2u);
         // 104 is what the test factory writes for kind 4, here carried over from variant 1 into
         // the emitter's own variant.
         EXPECT_EQ(h.system.ShaderVariants()[uint32_t(slot)].wordA, 104u) << "variant 1's words";
         EXPECT_NE(h.system.ShaderVariants()[uint32_t(slot)].texture, 0u);
         // This reference comes from the text of the property block, as the emitter lists no
         // textures. Releasing the emitter has to give it back, which the last check confirms.
         EXPECT_EQ(h.system.TextureReferences("Halo.dds"), 1u);
         h.system.OnEmitterDefinitionReleased(EmitterAt(h.blobs.back(), "E"));
         EXPECT_EQ(h.system.TextureReferences("Halo.dds"), 0u);
     }},
    {"external textures make ReleaseTexture a no-op",
     [] {
         Particle::ParticleSystemSettings settings = ParticleTesting::SmallSettings();
         settings.externalTextures = 1;
         Harness h(settings);
         // Set before the first registration, which already asks the resolver for "a.dds".
         h.system.SetExternalTextureResolver(ParticleTesting::ExternalTexture);
         ASSERT_TRUE(h.Register(OneEmitter(R"({"textures": [{"file": "a.dds"}]})"), 1));
         // The resolver answers 77 to any name, and the slot must carry that value as it is. The
         // system's own texture map stays empty, so there is no entry for ReleaseTexture to count
         // down.
         EXPECT_EQ(ParticleKit::ReferenceSlot(EmitterAt(h.blobs.back(), "E"), ReferenceList::Textures, 0), 77u);
         EXPECT_EQ(h.system.RegisterTexture("a.dds", false), 77u);
         h.system.ReleaseTexture("a.dds");
         EXPECT_EQ(h.system.TextureEntries(), 0u);
         EXPECT_EQ(Counters::imageLoads, 0);
     }},
    {"reload at the same total time loads once",
     [] {
         Harness h;
         const uint16_t handle = h.system.RegisterTexture("a.dds", false);
         ASSERT_NE(handle, 0u);
         // A reload is asked for, but the total time has not moved since the first load, so the
         // existing image is used and the count stays at 1.
         EXPECT_EQ(h.system.RegisterTexture("a.dds", true), handle);
         EXPECT_EQ(Counters::imageLoads, 1);
         // Moves the total time on by half a second, after which the same request loads again
         // under the same handle.
         h.system.Update(0.5f);
         EXPECT_EQ(h.system.RegisterTexture("a.dds", true), handle);
         EXPECT_EQ(Counters::imageLoads, 2) << "later, the reload loads again";
         // Reload requests count as references too: three RegisterTexture calls were made, so
         // three releases are needed before the entry goes.
         EXPECT_EQ(h.system.TextureReferences("a.dds"), 3u);
         for (int i = 0; i < 3; ++i)
             h.system.ReleaseTexture("a.dds");
         EXPECT_EQ(h.system.TextureEntries(), 0u);
     }},
    {"a second Initialize fails and the first system still runs an effect to its end",
     [] {
         Harness h;
         ASSERT_TRUE(h.initialized);
         ASSERT_TRUE(h.Register(OneEmitter(kShortLived), 1));
         EXPECT_FALSE(h.system.Initialize(ParticleTesting::SmallSettings(), 0));
         EXPECT_TRUE(h.system.IsDefinitionRegistered(1)) << "the running system is untouched";
         const int32_t index = h.Create(1);
         ASSERT_EQ(index, 0);
         // The effect needs about 0.1 + 0.25 = 0.35 s, which is three steps of 0.125 s. The limit
         // of 20 steps, 2.5 s, only keeps an effect that never ends from hanging the test.
         for (int i = 0; i < 20 && Counters::released.empty(); ++i)
             h.system.Update(0.125f);
         // Compares the whole list, so a second notice for the same effect would fail as well as a
         // missing one.
         EXPECT_EQ(Counters::released, std::vector<int32_t>{0});
     }},
    {"counts the kit's block cannot hold fail Initialize cleanly",
     [] {
         Particle::ParticleSystemSettings settings = ParticleTesting::SmallSettings();
         settings.maxParticles = 0xFFFFFFFFu;
         Harness h(settings);
         EXPECT_FALSE(h.initialized);
         EXPECT_FALSE(h.system.IsInitialized());
         EXPECT_FALSE(h.Register(OneEmitter("{}"), 1));
         // Harness::Create starts its index at -2, so -1 proves that CreateEffect wrote a failure
         // result and did not merely return early.
         EXPECT_EQ(h.Create(1), -1);
         // The same system object is started again with a count that fits, which works only if the
         // failed attempt released what it had taken.
         settings.maxParticles = 64;
         EXPECT_TRUE(h.system.Initialize(settings, 0)) << "a failed start leaves nothing behind";
     }},
    {"Shutdown forgets the handles it wrote, so a new start registers the blob afresh",
     [] {
         Harness h;
         ASSERT_TRUE(h.Register(OneEmitter(R"({"textures": [{"file": "a.dds"}], "shaders": [{"file": "Mask.txt"}],
                                    "properties": [{"kind": 10, "text": "m.dds"}]})"),
                                1));
         BlobFixture::Blob& blob = h.blobs.back();
         // Shutdown writes to the registered blobs, so they have to be alive at this point.
         // Handles left in the slots would mean nothing to the next start.
         h.system.Shutdown();
         EXPECT_EQ(ParticleKit::ReferenceSlot(EmitterAt(blob, "E"), ReferenceList::Textures, 0), 0u);
         EXPECT_EQ(ParticleKit::ReferenceSlot(EmitterAt(blob, "E"), ReferenceList::Shaders, 0), 0u);
         ASSERT_TRUE(h.system.Initialize(ParticleTesting::SmallSettings(), 0));
         // Registers the same bytes directly. Harness::Register would write a new blob, and the
         // cleared slots would not be put to use.
         ASSERT_TRUE(h.system.RegisterDefinition("Again", blob.Data(), blob.Size(), 1));
         // The counters are reset when a Harness is built, not by Initialize, so the sum covers
         // both starts: one load each.
         EXPECT_EQ(Counters::imageLoads, 2) << "the texture loaded again";
         EXPECT_GE(ParticleKit::ReferenceSlot(EmitterAt(blob, "E"), ReferenceList::Shaders, 0), 2u);
     }},
};

TEST(ParticleSystem, DefinitionsTexturesAndVariants)
{
    for (const Case& c : kCases)
    {
        // Puts the case's name on its failures, which otherwise would show only a line inside a
        // lambda.
        SCOPED_TRACE(c.what);
        // A failed ASSERT returns from the lambda alone, so the remaining cases still run, each
        // with fresh counters from its own Harness.
        c.run();
    }
}
} // namespace ParticleSystemTests
