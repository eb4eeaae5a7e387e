// Effect-definition blobs from the independent writer: the version check, the transform of
// every definition and child, and hostile blobs that must be refused with a log line, never read
// past, never looped over.
#include <cstring>
#include <iterator>
#include <string>
#include <vector>

#include "Particle/Particle_SDK/ParticleDefinitionBlob.h"
#include "ParticleKit/Tests/BlobFixture.h"
#include "Particle/Tests/ParticleTesting.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <gtest/gtest.h>

namespace ParticleDefinitionBlobTests
{
// Copies a matrix out of the definition that starts at the given byte offset, as blob.At returns
// it. The copy goes through memcpy, so the offset needs no alignment. Nothing checks the range:
// the caller must leave 484 + sizeof(ZhqMatrixRow) bytes between the offset and the blob's end.
ZhqMatrixRow MatrixAt(const BlobFixture::Blob& blob, size_t definition)
{
    ZhqMatrixRow m;
    std::memcpy(&m, blob.bytes.data() + definition + 484, sizeof(m));
    return m;
}

// Reads the float 196 bytes into a definition, unchecked like MatrixAt. The transform test expects
// it to be zero afterwards, whatever the JSON asked for.
float Parameter25(const BlobFixture::Blob& blob, size_t definition)
{
    float value = 0;
    std::memcpy(&value, blob.bytes.data() + definition + 196, sizeof(value));
    return value;
}

// Overwrites four bytes in the host's byte order. at counts from the blob's start, and at + 4 must
// not pass its end, since the write itself is not checked.
void Poke32(BlobFixture::Blob& blob, size_t at, uint32_t value)
{
    std::memcpy(blob.Data() + at, &value, sizeof(value));
}
// The eight-byte form, for the array and list offsets. Before the fix-up these count from the
// structure that holds them, which is why a caller subtracts At("data A") from a target's
// position.
void Poke64(BlobFixture::Blob& blob, size_t at, uint64_t value)
{
    std::memcpy(blob.Data() + at, &value, sizeof(value));
}

TEST(ParticleDefinitionBlob, OnlyTheCurrentVersionIsPrepared)
{
    // Both neighbours of 118 are tried, so a check for "at least" or "at most" fails here as
    // surely as no check at all.
    for (const uint32_t version : {118u, 117u, 119u})
    {
        BlobFixture::Blob blob = BlobFixture::Write(std::to_string(version));
        ASSERT_FALSE(blob.bytes.empty()) << "the writer ran";
        // The fix-up works in place, so the bytes are copied first to have something to compare
        // with.
        const std::vector<uint8_t> before = blob.bytes;
        EXPECT_EQ(Particle::CheckDefinitionVersion(blob.Data(), blob.Size()), version == 118) << version;
        EXPECT_EQ(Particle::PrepareDefinitionBlob(blob.Data(), blob.Size(), 1), version == 118) << version;
        if (version != 118)
        {
            EXPECT_EQ(blob.bytes, before) << "refused before any fix-up";
        }
    }
    // A null pointer comes with a plausible size, so a test of the size alone would let it
    // through.
    EXPECT_FALSE(Particle::CheckDefinitionVersion(nullptr, 4096));
    EXPECT_FALSE(Particle::PrepareDefinitionBlob(nullptr, 4096, 1));
}

TEST(ParticleDefinitionBlob, TheTransformReachesEveryDefinitionAndItsChildren)
{
    // A nests two levels deep, which makes a transform that stops at direct children fail. B sits
    // in a second chunk and has neither a matrix nor children.
    BlobFixture::Blob blob = BlobFixture::Write(R"({"chunks": [
        {"type": 0, "name": "A", "emitter": {"parameter25": 5, "matrix": [1,2,3,0, 4,5,6,0, 7,8,9,0, 1,1,1,1],
            "children": [{"parameter25": 3, "children": [{"parameter25": 4}]}]}},
        {"type": 0, "name": "B", "emitter": {"parameter25": 6}}]})");
    // A pure permutation of the axes, so the products are exact and can be compared with ==. The
    // order of the factors shows too: a * swap turns A's first row (1, 2, 3) into (3, 1, 2), while
    // swap * a would exchange whole rows.
    const ZhqMatrixRow swap{{0, 1, 0, 0}, {0, 0, 1, 0}, {1, 0, 0, 0}, {0, 0, 0, 1}};
    EXPECT_FALSE(Particle::ApplyDefinitionTransform(blob.Data(), blob.Size(), swap)) << "not prepared";
    ASSERT_TRUE(Particle::PrepareDefinitionBlob(blob.Data(), blob.Size(), 1));
    // Read after the fix-up and before the transform, because the transform overwrites the
    // matrices in the blob.
    const ZhqMatrixRow a = MatrixAt(blob, blob.At("data A")), b = MatrixAt(blob, blob.At("data B"));
    ASSERT_TRUE(Particle::ApplyDefinitionTransform(blob.Data(), blob.Size(), swap));
    EXPECT_EQ(MatrixAt(blob, blob.At("data A")), a * swap);
    EXPECT_EQ(MatrixAt(blob, blob.At("data B")), b * swap);
    // The JSON gives neither descendant a matrix, yet both must end up with A's transformed one.
    // "child A/0/0" is the first child of A's first child.
    for (const char* child : {"child A/0", "child A/0/0"})
    {
        EXPECT_EQ(MatrixAt(blob, blob.At(child)), a * swap) << child;
        EXPECT_EQ(Parameter25(blob, blob.At(child)), 0.0f) << child;
    }
    EXPECT_EQ(Parameter25(blob, blob.At("data A")), 0.0f);
    EXPECT_EQ(Parameter25(blob, blob.At("data B")), 0.0f);
}

// Each damaged blob is refused with one line naming its key, and left as it was.
TEST(ParticleDefinitionBlob, HostileBlobsAreRefusedWithALogLine)
{
    // Holds a target for each kind of damage below: an effect-data list, textures and a child list
    // in A, and a spawn name in B.
    const std::string sound = R"({"chunks": [
        {"type": 1, "name": "Data", "list": {"a": 1}},
        {"type": 0, "name": "A", "emitter": {"textures": [{"file": "a.dds"}], "children": [{}]}},
        {"type": 0, "name": "B", "emitter": {"spawns": [{"file": "A"}]}}]})";
    // The lambdas capture nothing, so they convert to plain function pointers, and each one looks
    // up its offsets through the labels of the blob it is given.
    struct Damage
    {
        const char* what;
        void (*damage)(BlobFixture::Blob& blob);
    };
    // Most cases spoil one field and leave the rest sound, so the refusal must come from the check
    // on that field. A chunk of size 0 would keep a walk on the same chunk, and a child list at
    // offset 0 leads back to itself. A count of 2^31 is there for 32-bit arithmetic: times an even
    // record size it wraps to 0 and would seem to fit. The misaligned array starts two bytes into
    // the real one, so its start is in range and only the alignment is wrong.
    const Damage damages[] = {
        {"first chunk past the end", [](BlobFixture::Blob& b) { Poke32(b, 12, 0xFFFFFFF0u); }},
        {"a chunk of size 0", [](BlobFixture::Blob& b) { Poke32(b, b.At("chunk A") + 256, 0); }},
        {"a data offset past its chunk", [](BlobFixture::Blob& b) { Poke32(b, b.At("chunk A") + 260, 0xFFFFFFF0u); }},
        {"the last-chunk bit never set", [](BlobFixture::Blob& b) { Poke32(b, b.At("chunk B") + 264, 0); }},
        {"a texture array past the end", [](BlobFixture::Blob& b) { Poke64(b, b.At("data A") + 320, b.Size()); }},
        {"a texture count past the end", [](BlobFixture::Blob& b) { Poke32(b, b.At("data A") + 304, 1000000); }},
        {"a misaligned texture array",
         [](BlobFixture::Blob& b) { Poke64(b, b.At("data A") + 320, b.At("textures A") + 2 - b.At("data A")); }},
        {"a child count of 2^31", [](BlobFixture::Blob& b) { Poke32(b, b.At("list A") + 40, 0x80000000u); }},
        {"a child list pointing at itself", [](BlobFixture::Blob& b) { Poke64(b, b.At("list A") + 48, 0); }},
        {"an effect-data count past the end",
         [](BlobFixture::Blob& b) { Poke32(b, b.At("list Data") + 40, 0xFFFFFFFFu); }},
        {"a spawn name without its end",
         [](BlobFixture::Blob& b) {
             // The name starts four bytes into the spawn record. Filling 260 bytes leaves no zero
             // among them, so a plain string read would run on into whatever follows.
             const size_t name = b.At("spawns B") + 4;
             std::memset(b.Data() + name, 'x', 260);
         }},
        {"a property area past the end", [](BlobFixture::Blob& b) { Poke32(b, b.At("data A") + 288, 0xFFFFFF00u); }},
    };
    for (const Damage& d : damages)
    {
        // A new harness for each case, so the log count below covers one blob.
        ParticleTesting::Harness harness;
        BlobFixture::Blob blob = BlobFixture::Write(sound);
        ASSERT_FALSE(blob.bytes.empty());
        d.damage(blob);
        // Taken after the damage: the comparison asks whether the refusal changed anything, not
        // whether the blob is sound.
        const std::vector<uint8_t> before = blob.bytes;
        EXPECT_FALSE(Particle::PrepareDefinitionBlob(blob.Data(), blob.Size(), 0xAB12)) << d.what;
        EXPECT_EQ(blob.bytes, before) << d.what;
        // The key is logged as sixteen lower-case hex digits, so 0xAB12 appears with twelve
        // leading zeros. The count is read before RegisterDefinition gets the same blob, so lines
        // from that call cannot disturb it.
        EXPECT_EQ(harness.LogCount(" Particle definition 000000000000ab12 refused: "), 1u) << d.what;
        EXPECT_FALSE(harness.system.RegisterDefinition("Hostile", blob.Data(), blob.Size(), 0xAB12)) << d.what;
        EXPECT_FALSE(harness.system.IsDefinitionRegistered(0xAB12)) << d.what;
    }
}

// Words overwritten all over a rich blob: whatever the fix-up accepts, the system registers and
// runs without reading outside the blob (the sanitizers watch).
TEST(ParticleDefinitionBlob, DamagedWordsNeverLeadOutsideTheBlob)
{
    // Written once and copied for each damaged word, which spares a run of the writer per
    // iteration.
    const BlobFixture::Blob sound = BlobFixture::Write(R"({"chunks": [
        {"type": 1, "name": "Data", "list": {"a": 2, "b": 1, "pointer": true}},
        {"type": 0, "name": "A", "emitter": {"rate": 40, "burst": 4, "floats": {"108": 0.1},
            "textures": [{"file": "a.dds"}], "shaders": [{"file": "Mask.txt"}], "spawns": [{"file": "B"}],
            "properties": [{"kind": 10, "text": "m.dds"}], "arrays": {"276": 2}, "record408": 1, "record568": 1,
            "children": [{"textures": [{"file": "c.dds"}], "children": [{}]}]}},
        {"type": 3, "records": [{"name": "A", "values": [1]}]},
        {"type": 4, "name": "A", "tags": [[0, 1], [2, [3, 4]]]},
        {"type": 0, "name": "B", "emitter": {"burst": 2, "floats": {"108": 0.1}}}]})");
    ASSERT_FALSE(sound.bytes.empty());
    // The edges of signed and unsigned 32-bit counts, then 8 and 0x10C (268), small multiples of
    // four that can pass as aligned offsets inside the blob.
    const uint32_t values[] = {0, 1, 0x7FFFFFFFu, 0xFFFFFFFFu, 0x80000000u, 8, 0x10C};
    uint32_t accepted = 0, tried = 0;
    ParticleTesting::Harness harness;
    // Starts at byte 12, so the words before it stay intact. The condition at + 4 <= Size() keeps
    // the last write inside the blob.
    for (size_t at = 12; at + 4 <= sound.Size(); at += 4)
    {
        BlobFixture::Blob blob = sound;
        // One value per word, taken in rotation: offset 12 is word 3 and gets 0xFFFFFFFF, offset
        // 16 gets 0x80000000, and offset 28 starts again at 0.
        const uint32_t value = values[(at / 4) % std::size(values)];
        Poke32(blob, at, value);
        ++tried;
        // The offset serves as the key, so a log line that names the key also tells which word was
        // damaged.
        const uint64_t key = at;
        if (!Particle::PrepareDefinitionBlob(blob.Data(), blob.Size(), key))
            continue;
        ++accepted;
        // Registration may still refuse what the fix-up accepted; that is no failure here.
        if (!harness.system.RegisterDefinition("Damaged", blob.Data(), blob.Size(), key))
            continue;
        const int32_t index = harness.Create(key);
        for (int frame = 0; frame < 3; ++frame)
            harness.system.Update(0.125f);
        // The effect may have ended during the three frames. A dead index is allowed, a negative
        // one from a failed creation is skipped.
        if (index >= 0)
            harness.system.UpdateEffect(index, 0.0f);
        harness.system.ReleaseAllEffects();
        harness.system.Update(0.0f);
        // The definition keeps pointing into this blob: it goes with it.
        harness.system.Shutdown();
        // The next round needs a running system with no definitions, so a failure here ends the
        // test.
        ASSERT_TRUE(harness.system.Initialize(ParticleTesting::SmallSettings(), 0));
    }
    // These bounds keep the test from passing on nothing. More than 500 tries means a blob of at
    // least 12 + 501 * 4 = 2016 bytes, and the last two demand that some damage is accepted and
    // some refused.
    EXPECT_GT(tried, 500u);
    EXPECT_GT(accepted, 0u) << "some damage lands where the kit does not look";
    EXPECT_LT(accepted, tried);
}

TEST(ParticleDefinitionBlob, TruncatedAtEveryChunkBoundaryAndBeyondIsRefused)
{
    BlobFixture::Blob whole = BlobFixture::Write(R"({"chunks": [
        {"type": 0, "name": "A", "emitter": {"textures": [{"file": "a.dds"}], "children": [{}]}},
        {"type": 3, "records": [{"name": "A", "values": [1, 2]}]},
        {"type": 4, "name": "A", "tags": [[0, 1], [2, [3, 4]]]},
        {"type": 0, "name": "B", "emitter": {}}]})");
    std::vector<size_t> cuts;
    // rfind with position 0 is a test for the prefix, so only chunk labels count. The cuts fall on
    // the chunk's start, inside its first bytes, just before its data offset at 260, and beyond
    // its header words.
    for (const auto& [label, offset] : whole.labels)
        if (label.rfind("chunk ", 0) == 0)
            for (size_t delta : {size_t(0), size_t(4), size_t(260), size_t(300)})
                cuts.push_back(offset + delta);
    // A step of 97 is odd, so these cuts also fall on unaligned lengths; the first leaves a single
    // byte.
    for (size_t cut = 1; cut < whole.Size(); cut += 97)
        cuts.push_back(cut);
    ParticleTesting::Harness harness;
    uint32_t refused = 0;
    for (const size_t cut : cuts)
    {
        // A cut at the full size would be the sound blob, and one beyond it would read past the
        // source.
        if (cut >= whole.Size())
            continue;
        // A buffer of exactly the cut length lets the sanitizers catch a read past it. A shorter
        // size over the whole blob would hide one.
        std::vector<uint8_t> bytes(whole.bytes.begin(), whole.bytes.begin() + long(cut));
        EXPECT_FALSE(Particle::PrepareDefinitionBlob(bytes.data(), bytes.size(), 7)) << "cut at " << cut;
        ++refused;
    }
    // One harness sees all the cuts, so the lines add up. Repeated cuts count again on both sides.
    EXPECT_EQ(harness.LogCount(" Particle definition 0000000000000007 refused: "), refused) << "a line each";
    // Accepted whole, which shows that the cuts caused the refusals. The copies above left it
    // unprepared.
    EXPECT_TRUE(Particle::PrepareDefinitionBlob(whole.Data(), whole.Size(), 7));
}

TEST(ParticleDefinitionBlob, MoreThan128EmitterDefinitionsAreRefused)
{
    // The last count that is accepted and the first that is refused.
    for (const int count : {128, 129})
    {
        std::string json = R"({"chunks": [)";
        for (int i = 0; i < count; ++i)
            json +=
                std::string(i ? "," : "") + R"({"type": 0, "name": "E)" + std::to_string(i) + R"(", "emitter": {}})";
        json += "]}";
        ParticleTesting::Harness harness;
        BlobFixture::Blob blob = BlobFixture::Write(json);
        EXPECT_EQ(Particle::PrepareDefinitionBlob(blob.Data(), blob.Size(), 5), count == 128) << count;
        // The prefix includes the reason, so a refusal on other grounds would not be counted.
        EXPECT_EQ(harness.LogCount(" Particle definition 0000000000000005 refused: more than 128"),
                  count == 128 ? 0u : 1u);
    }
}
} // namespace ParticleDefinitionBlobTests
