// Binary form of variants and containers, including hostile streams.
#include <gtest/gtest.h>

#include <cstring>

#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_TypedVariantVector.h"
#include "DataVariant/Data_TypedVariantVectorMap.h"
#include "DataVariant/Data_VariantMap.h"
#include "VariantTestSupport.h"

using namespace Data;
using VariantTest::Bytes;
using VariantTest::PutU16;
using VariantTest::PutU32;

namespace
{
// Helpers and tests all go through this one default manager, so a value read by ReadValue can be
// released with Manager() in any test.
TypedVariantManager* Manager()
{
    return TypedVariantManager::GetDefault();
}

// Parses one typed variant from the bytes and reports whether the read succeeded. It doesn't check
// that every byte was consumed. What the value holds after a successful read is the caller's to
// release.
bool ReadValue(const std::vector<uint8_t>& bytes, TypedVariant& value)
{
    Serialization::PackageMemoryStream stream(bytes.data(), bytes.size());
    return value.Read(stream, Manager());
}

// A stream that cannot tell its size, like the compressed stream.
class UnsizedStream final : public Serialization::InputStream
{
public:
    explicit UnsizedStream(const std::vector<uint8_t>& bytes) : m_Inner(bytes.data(), bytes.size()) {}
    bool IsValid() const override { return true; }
    // Takes the stream length away from the reader, so an array size can't be compared with the
    // bytes that are left and some other limit has to stop it.
    uint64_t GetSize() const override { return kUnknownSize; }
    uint64_t GetPosition() const override { return m_Inner.GetPosition(); }
    // Seeking does nothing, so a reader that tried to skip over data would stay where it was.
    void SetPosition(uint64_t) override {}
    uint64_t Read(const Serialization::ReadRequest& r, Platform::MemoryBuffer& b, bool f) override
    {
        return m_Inner.Read(r, b, f);
    }

private:
    Serialization::PackageMemoryStream m_Inner;
};

// Builds the shared sample: keys 1, 2 and 6 at the top, with 6 holding a map of keys 3, 4 and 5,
// and 5 holding a two-element vector. It mixes inline, wide, text and container values, so the
// prefix test cuts through each of these forms.
std::vector<uint8_t> NestedMapStream()
{
    TypedVariantMap root;
    root.SetInt(1, 7);
    root.SetString(2, "Rome");
    // The nested containers are allocated with new and never deleted here, because SetVector and
    // SetMap hand them to their parent. A local object or an extra delete would break that
    // ownership.
    auto* child = new TypedVariantMap();
    child->SetFloat(3, 2.5f);
    child->SetInt64(4, -5);
    auto* vector = new TypedVariantVector();
    vector->AppendInt(9);
    vector->AppendString("x");
    child->SetVector(5, vector);
    root.SetMap(6, child);
    return VariantTest::WriteBytes(root);
}
} // namespace

// Pins the exact little-endian layout: a 16-bit type code, 16 bits of flags, a 32-bit word with
// the count in its low bits and the storage flags in its top byte, a 32-bit element size, then the
// payload. For Int32 7 that is 2, 0, 0, 0 and 7, which makes 16 bytes.
TEST(VariantBinary, WrittenForms)
{
    TypedVariant int7;
    int7.m_eType = dvt_Int32;
    int7.m_Value.m_Payload.m_iValue = 7;

    TypedVariant ab;
    ASSERT_TRUE(Manager()->MakeString(ab, "ab"));

    TypedVariantMap map;
    // The returned pointer is used until the end of the test, so the map must stay alive and
    // unchanged until then.
    TypedVariant* empty = map.SetString(1, "");
    ASSERT_NE(nullptr, empty);
    EXPECT_EQ(1u, empty->m_Value.m_uiElementSize);

    TypedVariant int64;
    int64.m_eType = dvt_Int64;
    int64.m_Value.m_Payload.m_i64Value = -2;
    // The wide flag selects an eight-byte payload. With it, -2 is written as FE followed by seven
    // FF bytes, and the flag itself shows up as 0x80 in the top byte of the word.
    int64.m_Value.m_uiCountAndFlags = VF_Wide;
    TypedVariant copied;
    // The copy is what gets written, so the expected bytes also prove that CopyFrom keeps the wide
    // flag and the upper half of the payload.
    copied.CopyFrom(int64, Manager());

    const struct
    {
        const char* m_pszName;
        const TypedVariant* m_pValue;
        std::vector<uint8_t> m_Expected;
    } cases[] = {
        {"Int32 7", &int7, Bytes({2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 7, 0, 0, 0})},
        {"string ab", &ab, Bytes({5, 0, 0, 0, 3, 0, 0, 0x21, 1, 0, 0, 0, 0x61, 0x62, 0})},
        {"empty string", empty, Bytes({5, 0, 0, 0, 0, 0, 0, 0x20, 1, 0, 0, 0, 0, 0, 0, 0})},
        {"copied Int64", &copied,
         Bytes({20, 0, 0, 0, 0, 0, 0, 0x80, 0, 0, 0, 0, 0xFE, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF, 0xFF})},
    };
    for (const auto& c : cases)
        EXPECT_EQ(c.m_Expected, VariantTest::WriteBytes(*c.m_pValue)) << c.m_pszName;

    // An empty string doesn't come back as it was written: the word 0x20000000 reads as 0 and the
    // data pointer is null, while the type stays dvt_char8. Since nothing is held afterwards, the
    // same variable can take the next read without a release.
    TypedVariant back;
    ASSERT_TRUE(ReadValue(VariantTest::WriteBytes(*empty), back));
    EXPECT_EQ(dvt_char8, back.m_eType);
    EXPECT_EQ(nullptr, back.m_Value.m_Payload.m_pData);
    EXPECT_EQ(0u, back.m_Value.m_uiCountAndFlags);

    ASSERT_TRUE(ReadValue(VariantTest::WriteBytes(ab), back));
    // The count includes the terminator: "ab" has three elements, so the low part is 3 under the
    // top byte 0x21.
    EXPECT_EQ(0x21000003u, back.m_Value.m_uiCountAndFlags);
    EXPECT_STREQ("ab", static_cast<const char*>(back.m_Value.m_Payload.m_pData));
    back.Release(Manager());
    Manager()->ReleaseValue(ab);
}

// An array that the value only points to keeps its type through a round trip but loses its
// elements, so code that needs the data after reading must store an owned array.
TEST(VariantBinary, BorrowedArrayReadsBackEmpty)
{
    static const uint32_t values[] = {1, 2, 3};
    TypedVariant borrowed;
    ASSERT_TRUE(Manager()->MakeData(borrowed, dvt_UInt32, values, 4, 3, 0));
    // The word holds the array flag and the count 3, with no ownership flag. This is the state
    // that makes ReleaseValue leave the static array alone.
    EXPECT_EQ(VF_Array | 3u, borrowed.m_Value.m_uiCountAndFlags);
    TypedVariant back;
    ASSERT_TRUE(ReadValue(VariantTest::WriteBytes(borrowed), back));
    EXPECT_EQ(dvt_UInt32, back.m_eType);
    EXPECT_EQ(nullptr, back.m_Value.m_Payload.m_pData);
    EXPECT_EQ(0u, back.m_Value.m_uiCountAndFlags);
    Manager()->ReleaseValue(borrowed); // borrowed: nothing is freed
}

TEST(VariantBinary, ContainersRoundTrip)
{
    const std::vector<uint8_t> bytes = NestedMapStream();
    Serialization::PackageMemoryStream stream(bytes.data(), bytes.size());
    TypedVariantMap back;
    ASSERT_TRUE(back.Read(stream));
    // The read must end exactly at the last byte. Stopping early or running over would shift
    // whatever follows the map in a larger stream.
    EXPECT_EQ(bytes.size(), stream.GetPosition());
    EXPECT_EQ(bytes, VariantTest::WriteBytes(back)) << "reading and writing again gives the same bytes";
    const TypedVariantMap* child = back.FindOrNone(6).AsTypedVariantMap();
    ASSERT_NE(nullptr, child);
    EXPECT_EQ(-5, child->FindOrNone(4).m_Value.m_Payload.m_i64Value);
    const TypedVariantVector* vector = child->FindOrNone(5).AsTypedVariantVector();
    ASSERT_NE(nullptr, vector);
    EXPECT_EQ(2u, vector->GetCount());

    TypedVariantVectorMap vectorMap;
    // Key 5 goes in before key 3 on purpose: a container that sorted its keys would return 3 first
    // and fail the check below.
    vectorMap.SetInt(5, 1);
    vectorMap.SetString(3, "b");
    const std::vector<uint8_t> vmBytes = VariantTest::WriteBytes(vectorMap);
    Serialization::PackageMemoryStream vmStream(vmBytes.data(), vmBytes.size());
    TypedVariantVectorMap vmBack;
    ASSERT_TRUE(vmBack.Read(vmStream));
    ASSERT_EQ(2u, vmBack.GetCount());
    EXPECT_EQ(5u, vmBack.GetEntries()[0].m_uiKey) << "insertion order is kept";

    // The untyped map writes two sections, each with its own count: first the integers (1 entry,
    // key 4, value -1), then the general cells (1 entry, key 8, word 0, element size 0, payload
    // 12). No type codes are stored, so the reader depends on this order.
    VariantMap untyped;
    untyped.SetInt(4, -1);
    Variant cell;
    cell.m_Payload.m_iValue = 12;
    untyped.SetValue(8, cell);
    const std::vector<uint8_t> vBytes = VariantTest::WriteBytes(untyped);
    EXPECT_EQ(Bytes({1, 0, 0, 0, 4, 0, 0, 0, 0xFF, 0xFF, 0xFF, 0xFF, 1,  0, 0, 0,
                     8, 0, 0, 0, 0, 0, 0, 0, 0,    0,    0,    0,    12, 0, 0, 0}),
              vBytes);
    Serialization::PackageMemoryStream vStream(vBytes.data(), vBytes.size());
    VariantMap vBack;
    ASSERT_TRUE(vBack.Read(vStream));
    ASSERT_NE(nullptr, vBack.FindInt(4));
    EXPECT_EQ(-1, *vBack.FindInt(4));
}

TEST(VariantBinary, EveryPrefixOfANestedMapFailsCleanly)
{
    const std::vector<uint8_t> bytes = NestedMapStream();
    // The full length is left out because it is the only one that should succeed. Length 0 is
    // included, so an empty stream has to fail as well.
    for (size_t length = 0; length < bytes.size(); ++length)
    {
        Serialization::PackageMemoryStream stream(bytes.data(), length);
        TypedVariantMap map;
        // The entry with key 99 makes the count check mean something: without it, a Read that
        // failed before clearing the map would also leave a count of 0.
        map.SetInt(99, 1);
        EXPECT_FALSE(map.Read(stream)) << "prefix " << length;
        EXPECT_EQ(0u, map.GetCount()) << "a failed read leaves the map empty";
    }
}

TEST(VariantBinary, HostileStreams)
{
    // Each stream is one typed variant.
    auto typed = [](uint16_t code, uint32_t word, uint32_t elementSize, std::vector<uint8_t> tail) {
        std::vector<uint8_t> bytes;
        PutU16(bytes, code);
        PutU16(bytes, 0);
        PutU32(bytes, word);
        PutU32(bytes, elementSize);
        bytes.insert(bytes.end(), tail.begin(), tail.end());
        return bytes;
    };
    std::vector<uint8_t> hugeCount;
    PutU32(hugeCount, 0xFFFFFFFFu);

    // The refused rows have sizes or counts that the stream can't back, or flags that don't fit
    // together. For example, 0x21000010 with element size 4 asks for 16 * 4 = 64 bytes where only
    // 4 follow. The accepted rows have a container code without its container flag, so their bytes
    // are consumed but not kept.
    const struct
    {
        const char* m_pszName;
        std::vector<uint8_t> m_Bytes;
        bool m_bReads;
    } cases[] = {
        {"huge owned array", typed(3, 0x21FFFFFF, 0xFFFFFFFF, Bytes({1, 2, 3, 4})), false},
        {"array longer than the stream", typed(3, 0x21000010, 4, Bytes({1, 2, 3, 4})), false},
        {"map flag with code 2", typed(2, 0x05000000, 0, Bytes({0, 0, 0, 0})), false},
        {"two container flags", typed(10, 0x15000000, 0, Bytes({0, 0, 0, 0})), false},
        {"map count beyond the stream", typed(10, 0x05000000, 0, hugeCount), false},
        {"code 10 with inline bytes", typed(10, 0, 0, Bytes({0x10, 0x20, 0x30, 0x40})), true},
        {"code 10 with an owned array", typed(10, 0x21000004, 1, Bytes({1, 2, 3, 4})), true},
        {"code 11 wide inline", typed(11, 0x80000000, 0, Bytes({1, 2, 3, 4, 5, 6, 7, 8})), true},
    };
    for (const auto& c : cases)
    {
        SCOPED_TRACE(c.m_pszName);
        TypedVariant value;
        EXPECT_EQ(c.m_bReads, ReadValue(c.m_Bytes, value));
        // Nothing that came from the stream may be taken for a pointer.
        EXPECT_EQ(nullptr, value.m_Value.m_Payload.m_pData);
        EXPECT_EQ(nullptr, value.AsTypedVariantMap());
        EXPECT_EQ(nullptr, value.m_Value.GetContainer());
        value.Release(Manager());
    }
}

// When the size is unknown the reader needs its own upper limit. The first header asks for
// 0xFFFFFF elements of 0xFFFFFFFF bytes each, a product that doesn't fit in 32 bits.
TEST(VariantBinary, UnsizedStreamsCapArrays)
{
    std::vector<uint8_t> bytes;
    PutU16(bytes, 3);
    PutU16(bytes, 0);
    PutU32(bytes, 0x21FFFFFF);
    PutU32(bytes, 0xFFFFFFFF);
    UnsizedStream stream(bytes);
    TypedVariant value;
    EXPECT_FALSE(value.Read(stream, Manager())) << "refused before any allocation";

    std::vector<uint8_t> fits;
    PutU16(fits, 3);
    PutU16(fits, 0);
    // Two elements of 4 bytes match the 8 bytes that follow, so an ordinary small array must still
    // pass when the size is unknown.
    PutU32(fits, 0x21000002);
    PutU32(fits, 4);
    PutU32(fits, 10);
    PutU32(fits, 20);
    UnsizedStream small(fits);
    ASSERT_TRUE(value.Read(small, Manager()));
    EXPECT_EQ(20u, static_cast<const uint32_t*>(value.m_Value.m_Payload.m_pData)[1]);
    value.Release(Manager());
}

// Reading recurses into child maps, so depth needs a limit of its own: every level here is well
// formed and costs just 20 bytes, and no size check would stop it.
TEST(VariantBinary, DeepNestingIsRefused)
{
    // 10,000 maps, each the only entry of the one around it.
    std::vector<uint8_t> bytes;
    const int depth = 10000;
    for (int i = 0; i < depth; ++i)
    {
        PutU32(bytes, 1);          // entry count
        PutU32(bytes, 0x1000 + i); // key
        PutU16(bytes, dvt_TypedVariantMap);
        PutU16(bytes, 0);
        PutU32(bytes, 0x05000000);
        PutU32(bytes, 0);
    }
    // The innermost map has no entries. This closing count completes the stream, so the refusal
    // can only come from the depth.
    PutU32(bytes, 0);
    Serialization::PackageMemoryStream stream(bytes.data(), bytes.size());
    TypedVariantMap map;
    EXPECT_FALSE(map.Read(stream));
    EXPECT_EQ(0u, map.GetCount());

    // 64 levels below the top still read.
    std::vector<uint8_t> shallow;
    // Tests the limit from the allowed side. The loop adds kMaxVariantNesting maps below the top
    // one, and one level fewer in the reader would make this fail. It reuses the map from the
    // refused read, which must still be usable.
    for (uint32_t i = 0; i < kMaxVariantNesting; ++i)
    {
        PutU32(shallow, 1);
        PutU32(shallow, i);
        PutU16(shallow, dvt_TypedVariantMap);
        PutU16(shallow, 0);
        PutU32(shallow, 0x05000000);
        PutU32(shallow, 0);
    }
    PutU32(shallow, 0);
    Serialization::PackageMemoryStream ok(shallow.data(), shallow.size());
    EXPECT_TRUE(map.Read(ok));
}
