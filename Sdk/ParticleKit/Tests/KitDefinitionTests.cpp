// Definitions from writer blobs: the fix-up writes each pointer where the format says, copies
// the parent's matrix into children, resolves spawn references by base name, binds the named
// and tagged records, and refuses a blob of another version or one moved after its fix-up.
#include <cstring>

#include "ParticleKit/Tests/BlobFixture.h"
#include "ParticleKit/Tests/KitTesting.h"

namespace KitDefinitionTests
{
// The bytes are copied out with memcpy because the offset may fall on any alignment. The caller
// must pass an offset with eight bytes left after it; nothing is checked here, and Blob::At
// answers size_t(-1) for a label it doesn't have.
uint64_t U64(const BlobFixture::Blob& blob, size_t at)
{
    uint64_t v;
    std::memcpy(&v, blob.bytes.data() + at, sizeof(v));
    return v;
}
// Works like U64 for four bytes, with the same precondition on the offset.
uint32_t U32(const BlobFixture::Blob& blob, size_t at)
{
    uint32_t v;
    std::memcpy(&v, blob.bytes.data() + at, sizeof(v));
    return v;
}

// The order and the names matter to the tests. Main is the first type 0 chunk and Spark the
// second, with chunks of other types between them. The type 3 records list Spark before Main, so
// binding by position would give the wrong words. Spark names both a type 0 and a type 4 chunk.
// Main's matrix differs from the identity, so a copy of it in the children can be recognised.
const char* const kFullBlob = R"({"chunks": [
  {"type": 0, "name": "Main", "emitter": {
     "matrix": [2,0,0,0, 0,2,0,0, 0,0,2,0, 7,8,9,1],
     "textures": [{"kind": 1, "file": "art\\fx/Smoke.dds"}],
     "shaders": [{"kind": 1, "file": "Glow.txt"}],
     "spawns": [{"file": "fx\\sparks/Spark"}, {"file": "Nothing"}],
     "properties": [{"kind": 3, "text": "x"}, {"kind": 10, "text": "Halo.dds"}],
     "arrays": {"276": 2, "328": 1, "412": 3}, "record408": 1, "record568": 2,
     "childFlags": 16777216,
     "children": [{"textures": [{"kind": 2, "file": "Rock.mesh"}]}, {}]}},
  {"type": 1, "name": "Effect", "list": {"a": 2, "b": 1, "pointer": true}},
  {"type": 3, "records": [{"name": "Spark", "values": [5, 6]}, {"name": "Main", "values": [7]}]},
  {"type": 0, "name": "Spark", "emitter": {}},
  {"type": 4, "name": "Spark", "tags": [[0, 1], [1, [1, 2, 3, 4]], [2, [8, 9]], [7]]},
  {"type": 9, "name": "Other", "bytes": 24}
]})";

TEST(KitDefinition, TheFixUpWritesEveryPointerTheFormatNames)
{
    // Write hands out a copy, so fixing this blob up leaves the cached bytes raw for the other
    // tests that use the same JSON.
    BlobFixture::Blob blob = BlobFixture::Write(kFullBlob);
    ASSERT_FALSE(blob.bytes.empty()) << "the writer ran";
    // The fix-up stores absolute addresses, so each expected value is this base plus a label's
    // offset. The vector must not reallocate after this point.
    const uint64_t base = reinterpret_cast<uintptr_t>(blob.Data());
    const size_t main = blob.At("data Main"), spark = blob.At("data Spark");
    // Has to be read before the fix-up, which overwrites the stored offset with the address.
    const uint64_t storedTextures = U64(blob, main + 320);
    const char* why = nullptr;
    ASSERT_TRUE(ParticleKit::FixDefinitionOffsets(blob.Data(), blob.Size(), &why)) << why;

    EXPECT_EQ(U64(blob, main + 320), base + blob.At("textures Main"));
    EXPECT_EQ(U64(blob, main + 320), base + main + storedTextures) << "stored against the definition";
    EXPECT_EQ(U64(blob, main + 312), U64(blob, main + 320)) << "the copy";
    EXPECT_EQ(U64(blob, main + 440), base + blob.At("shaders Main"));
    EXPECT_EQ(U64(blob, main + 464), base + blob.At("spawns Main"));
    EXPECT_EQ(U64(blob, main + 352), base + blob.At("list Main"));
    // Turns the fixed-up address at 568 back into an offset in the blob, so the record's own
    // pointers can be read. With a count of 2, the first points 32 bytes past the record's start
    // and the second 4 * 2 = 8 bytes later, at 40.
    const uint64_t record = U64(blob, main + 568) - base;
    EXPECT_EQ(U64(blob, record + 8), base + record + 32);
    EXPECT_EQ(U64(blob, record + 16), base + record + 32 + 4 * 2);

    // Spawn references by base name; the target is marked.
    const size_t spawns = blob.At("spawns Main");
    EXPECT_EQ(U64(blob, spawns + 280), base + spark) << "\"fx\\sparks/Spark\" names the chunk Spark";
    // Entries are 296 bytes apart and hold their target at 280, so the second target lies at 576.
    // An unresolved name is no error: the fix-up succeeds and the pointer is null.
    EXPECT_EQ(U64(blob, spawns + 296 + 280), 0u) << "no chunk of that name";
    // Bit 0x10000 marks a definition that a spawn refers to. Spark gets it; Main, which nothing
    // refers to, must stay without it.
    EXPECT_NE(U32(blob, spark + 104) & 0x10000, 0u);
    EXPECT_EQ(U32(blob, main + 104) & 0x10000, 0u);

    // Children: pointers against the entry, the parent's matrix, the entry field at 712.
    const size_t child = blob.At("child Main/0");
    EXPECT_EQ(U64(blob, child + 320), base + blob.At("textures Main/0"));
    // The 64 bytes at 484 are the sixteen floats of the matrix. The second child is empty in the
    // JSON and must receive them as well.
    EXPECT_EQ(0, std::memcmp(blob.Data() + child + 484, blob.Data() + main + 484, 64));
    EXPECT_EQ(0, std::memcmp(blob.Data() + blob.At("child Main/1") + 484, blob.Data() + main + 484, 64));
    // The list entry starts 8 bytes before the definition it holds, so its field at 712 is 704
    // bytes into the child. A value of at least the base shows that an offset has become an
    // address.
    EXPECT_GE(U64(blob, child - 8 + 712), base);

    // ListEmitterDefinitions is not told the array's size, so the array must have room for the
    // maximum. The count of 2 below covers Main and Spark; Main's two children are reached through
    // their parent.
    ParticleKit::EmitterDefinition* emitters[ParticleKit::kMaxEmitterDefinitions];
    uint32_t count = 0;
    ASSERT_TRUE(ParticleKit::ListEmitterDefinitions(blob.Data(), blob.Size(), emitters, &count));
    ASSERT_EQ(count, 2u);
    EXPECT_EQ(ParticleKit::ChildDefinitionCount(emitters[0]), 2u);
    EXPECT_EQ(reinterpret_cast<uint8_t*>(ParticleKit::ChildDefinition(emitters[0], 0)), blob.Data() + child);
    EXPECT_STREQ(ParticleKit::ReferenceFileName(emitters[0], ParticleKit::ReferenceList::Textures, 0),
                 "art\\fx/Smoke.dds");
    EXPECT_EQ(ParticleKit::ReferenceKind(ParticleKit::ChildDefinition(emitters[0], 0),
                                         ParticleKit::ReferenceList::Textures, 0),
              2u);
    uint32_t size = 0;
    const uint8_t* shader = ParticleKit::FindPropertyBlock(emitters[0], 10, &size);
    ASSERT_NE(shader, nullptr);
    // The text begins four bytes into the property block.
    EXPECT_STREQ(reinterpret_cast<const char*>(shader + 4), "Halo.dds");
    EXPECT_EQ(ParticleKit::FindPropertyBlock(emitters[0], 11, &size), nullptr);

    // A second fix-up is a no-op.
    const std::vector<uint8_t> fixed = blob.bytes;
    EXPECT_TRUE(ParticleKit::FixDefinitionOffsets(blob.Data(), blob.Size(), &why));
    // Comparing all bytes would show an address that had the base added a second time.
    EXPECT_EQ(blob.bytes, fixed);
}

TEST(KitDefinition, LoadingBindsRecordsByName)
{
    KitTesting::Kit kit;
    BlobFixture::Blob blob = BlobFixture::Write(kFullBlob);
    // The definition refers to the blob's bytes in place, as the last check shows by address, so
    // the blob has to outlive its use.
    ParticleKit::Definition* definition = kit.Load(blob);
    ASSERT_NE(definition, nullptr);
    ASSERT_EQ(ParticleKit::EmitterDefinitionCount(definition), 2u);
    // Indices count the type 0 chunks in blob order, so Spark is 1 although it is the fourth
    // chunk.
    ParticleKit::EmitterDefinition* spark = ParticleKit::GetEmitterDefinition(definition, 1);
    EXPECT_STREQ(ParticleKit::EmitterDefinitionName(definition, spark), "Spark");
    uint32_t n = 0;
    // The index is the emitter's, not the record's. Main's record holds the single word 7, Spark's
    // the two words 5 and 6.
    const uint8_t* words = ParticleKit::NamedRecordOf(definition, 0, &n);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(n, 1u);
    uint32_t first = 0;
    std::memcpy(&first, words, sizeof(first));
    EXPECT_EQ(first, 7u) << "Main's record, though it comes second";
    EXPECT_NE(ParticleKit::NamedRecordOf(definition, 1, &n), nullptr);
    EXPECT_EQ(n, 2u);
    EXPECT_EQ(ParticleKit::TaggedRecordsOf(definition, 0), nullptr);
    // The later chunk of that name is the type 4 one; its data follows its 272-byte header.
    EXPECT_EQ(ParticleKit::TaggedRecordsOf(definition, 1), blob.Data() + blob.At("chunk Spark") + 272);
}

TEST(KitDefinition, BlobsTheKitMustNotUseAreRefusedUntouched)
{
    struct Case
    {
        const char* what;
        std::string json;
        // The result expected of the fix-up. Where it is false, the blob must also keep its bytes
        // exactly.
        bool fixed;
    };
    // The version 117 blob has a texture, so a fix-up that went ahead would have a pointer to
    // write. The last case puts 4660 in the texture field while the count is 0: the fix-up
    // succeeds but must not add the base to it.
    const Case cases[] = {
        {"version 117",
         R"({"version": 117, "chunks": [{"type": 0, "name": "E", "emitter": {"textures": [{"file": "a.dds"}]}}]})",
         false},
        {"no emitter definition", R"({"chunks": [{"type": 1, "name": "L", "list": {"a": 1}}]})", false},
        {"texture count 0 keeps its field", KitTesting::OneEmitter(R"({"raw64": {"320": 4660}})"), true},
    };
    for (const Case& c : cases)
    {
        BlobFixture::Blob blob = BlobFixture::Write(c.json);
        // Without this, a writer that failed to run would look like a refused blob.
        ASSERT_FALSE(blob.bytes.empty()) << c.what;
        const std::vector<uint8_t> before = blob.bytes;
        EXPECT_EQ(ParticleKit::FixDefinitionOffsets(blob.Data(), blob.Size(), nullptr), c.fixed) << c.what;
        if (!c.fixed)
        {
            EXPECT_EQ(blob.bytes, before) << c.what;
        }
        else
        {
            EXPECT_EQ(U64(blob, blob.At("data E") + 320), 4660u) << c.what;
        }
    }
    // The version can be read from a blob that the fix-up refuses. Both temporaries live until the
    // comparison ends, and both hold the same cached bytes.
    EXPECT_EQ(ParticleKit::DefinitionVersion(BlobFixture::Write("117").Data(), BlobFixture::Write("117").Size()), 117u);
}

TEST(KitDefinition, AFixedUpBlobMovedElsewhereIsRefused)
{
    KitTesting::Kit kit;
    BlobFixture::Blob blob = BlobFixture::Write(kFullBlob);
    ASSERT_TRUE(ParticleKit::FixDefinitionOffsets(blob.Data(), blob.Size(), nullptr));
    std::vector<uint8_t> moved = blob.bytes; // its pointers still point into the first copy
    ParticleKit::Definition* definition = nullptr;
    // The copy has storage of its own while the first vector is still alive, so the two addresses
    // are sure to differ. Moving the vector instead would have kept the storage, and the pointers
    // would still fit.
    EXPECT_NE(ParticleKit::LoadDefinition(moved.data(), moved.size(), kit.context, &definition), 0);
    EXPECT_FALSE(ParticleKit::IsFixedUp(moved.data(), moved.size()));
    // The fields now hold addresses rather than offsets, so adding the new base to them would give
    // nonsense; the call must refuse.
    EXPECT_FALSE(ParticleKit::FixDefinitionOffsets(moved.data(), moved.size(), nullptr));
    BlobFixture::Blob raw = BlobFixture::Write(kFullBlob);
    EXPECT_NE(ParticleKit::LoadDefinition(raw.Data(), raw.Size(), kit.context, &definition), 0) << "not fixed up";
}

TEST(KitDefinition, ParametersById)
{
    BlobFixture::Blob blob =
        BlobFixture::Write(KitTesting::OneEmitter(R"({"rate": 12.5, "flags1": 1207959553, "renderType": 2})"));
    ASSERT_TRUE(ParticleKit::FixDefinitionOffsets(blob.Data(), blob.Size(), nullptr));
    // The definition is a view onto the blob's own bytes, so SetParameter below writes into the
    // blob.
    auto* emitter = reinterpret_cast<ParticleKit::EmitterDefinition*>(blob.Data() + blob.At("data E"));
    float rate = 0;
    EXPECT_TRUE(ParticleKit::GetParameter(emitter, 23, &rate, sizeof(rate)));
    EXPECT_EQ(rate, 12.5f);
    EXPECT_FALSE(ParticleKit::GetParameter(emitter, 15, &rate, sizeof(rate))) << "15-21 are not defined";
    EXPECT_FALSE(ParticleKit::GetParameter(emitter, 33, &rate, sizeof(rate)));
    // The size passed must match the parameter's: four bytes are refused for one of sixteen.
    EXPECT_FALSE(ParticleKit::GetParameter(emitter, 7, &rate, sizeof(rate))) << "a colour is 16 bytes";
    const uint8_t three = 3, five = 5;
    EXPECT_FALSE(ParticleKit::SetParameter(emitter, 22, &five, 1));
    ASSERT_TRUE(ParticleKit::SetParameter(emitter, 22, &three, 1));
    uint8_t type = 0;
    ParticleKit::GetParameter(emitter, 22, &type, 1);
    EXPECT_EQ(type, 3u);
    // The flags were 1207959553, which is 0x48000001. Setting parameter 22 to 3 clears the two
    // high bits and leaves 1.
    EXPECT_EQ(ParticleKit::DefinitionFlags(emitter, 1), 1u) << "bits 0x40000000 and 0x8000000 cleared, the rest kept";
}
} // namespace KitDefinitionTests
