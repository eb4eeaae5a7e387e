// Damaged and lying value packages: every cut, every byte of the allocation table and stripes
// overwritten or bit-flipped, and packages that name the wrong class, a class too large for
// its bytes, no registered class, or strings that do not fit. Each loads as null or as a set
// whose lookups answer with defaults; the sanitizers watch for everything else.
#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "PackageBytesView.h"
#include "Serialization/Package/PackageFormat.h"
#include "Serialization/Package/PackageWriter.h"
#include "ValueTestSupport.h"

namespace ValueHostileTests
{
using namespace ValueTest;
using Serialization::PackageAllocation;
using Serialization::PackageHeader;

using View = PackageTest::PackageBytesView;

// Loads whatever it is given; a loaded record's lookups and virtual calls must work.
bool LoadAndExercise(const uint8_t* bytes, size_t size)
{
    // False means the load was refused. After a load that succeeds, the lookups and the virtual
    // call must run without a fault, whatever they answer.
    LoadedRecord load;
    if (!load.Load(bytes, size))
        return false;
    ExerciseLookups(load.Get()->m_Set);
    // Damage can leave this pointer null. The result is thrown away because the point is the
    // virtual call, which goes through the object's table pointer.
    if (const BLP::Value* favourite = load.Get()->m_pFavourite.Get())
        (void)favourite->GetTypeInfo();
    return true;
}

TEST(ValuePackageDamage, EveryCutIsRefused)
{
    const std::vector<uint8_t>& bytes = SamplePackage();
    ASSERT_FALSE(bytes.empty());
    // Runs from an empty input up to one byte short of the whole package.
    for (size_t size = 0; size < bytes.size(); ++size)
        ASSERT_FALSE(LoadAndExercise(bytes.data(), size)) << "a cut at " << size << " loaded";
    // The uncut package must load, which shows that the refusals above come from the cuts.
    EXPECT_TRUE(LoadAndExercise(bytes.data(), bytes.size()));
}

// Every byte of [begin, end) set to 0x00 and 0xFF and each of its bits flipped in turn.
void DamageEachByte(const std::vector<uint8_t>& clean, size_t begin, size_t end)
{
    std::vector<uint8_t> bytes = clean;
    uint32_t loaded = 0;
    for (size_t at = begin; at < end; ++at)
    {
        const uint8_t original = bytes[at];
        // Ten variants: two fixed values, then eight single-bit flips. For 0x41 the flips are
        // 0x40, 0x43, 0x45, 0x49, 0x51, 0x61, 0x01 and 0xC1. A byte that already is 0x00 or 0xFF
        // has one variant that changes nothing.
        uint8_t variants[10] = {0x00, 0xFF};
        for (int bit = 0; bit < 8; ++bit)
            variants[2 + bit] = uint8_t(original ^ (1u << bit));
        for (uint8_t v : variants)
        {
            bytes[at] = v;
            loaded += LoadAndExercise(bytes.data(), bytes.size()) ? 1 : 0;
        }
        // Restored before moving on, so only one byte differs from the clean package at a time.
        bytes[at] = original;
    }
    // Bytes that only hold data (a float, a character, padding) still load.
    EXPECT_GT(loaded, 0u);
}

// Built on the first call and then shared. A small sample matters because DamageEachByte loads the
// package ten times for each byte in its range. Callers get a const reference and damage their own
// copies.
const std::vector<uint8_t>& SmallPackage()
{
    static const std::vector<uint8_t> s_bytes = [] {
        StringPool strings;
        Record record;
        BuildSmallSample(record, strings);
        return WritePackage(record);
    }();
    return s_bytes;
}

// The allocation records, in two halves to keep each test short.
void DamageTable(bool secondHalf)
{
    std::vector<uint8_t> bytes = SmallPackage();
    ASSERT_FALSE(bytes.empty());
    View view(bytes);
    // The table starts uiLinkerDataOffset bytes into the temp data and holds one PackageAllocation
    // per record.
    const size_t table = view.Temp() + view.header.uiLinkerDataOffset;
    const size_t size = size_t(view.RecordCount()) * sizeof(PackageAllocation);
    // The halves are [table, middle) and [middle, table + size), so each byte is covered once. The
    // split may fall inside a record, which is fine because the damage goes byte by byte.
    const size_t middle = table + size / 2;
    if (secondHalf)
        DamageEachByte(bytes, middle, table + size);
    else
        DamageEachByte(bytes, table, middle);
}

TEST(ValuePackageDamage, AllocationTableFirstHalf)
{
    DamageTable(false);
}

TEST(ValuePackageDamage, AllocationTableSecondHalf)
{
    DamageTable(true);
}

TEST(ValuePackageDamage, PackageBlockBytes)
{
    const std::vector<uint8_t>& bytes = SmallPackage();
    ASSERT_FALSE(bytes.empty());
    std::vector<uint8_t> copy = bytes;
    View view(copy);
    // uiStart counts from the start of the package bytes, so it serves directly as an index into
    // them.
    const auto& block = view.header.stripes[PackageHeader::kPackageBlockStripe];
    DamageEachByte(bytes, block.uiStart, block.uiStart + block.uiSize);
}

// The temp data before the table: the root record and the type-name texts.
TEST(ValuePackageDamage, RootAndTypeNameBytes)
{
    const std::vector<uint8_t>& bytes = SmallPackage();
    ASSERT_FALSE(bytes.empty());
    std::vector<uint8_t> copy = bytes;
    View view(copy);
    // Ends where the allocation table begins, so this range and the one in DamageTable meet
    // without overlapping.
    DamageEachByte(bytes, view.Temp(), view.Temp() + view.header.uiLinkerDataOffset);
}

// A package with three extra texts in its package block, which lies can point at.
std::vector<uint8_t> PackageWithTexts()
{
    StringPool strings;
    Record record;
    BuildSample(record, strings);
    PackageTool::AssembleOptions options;
    options.prepare = [](Serialization::PackageWriter& writer) {
        // Static, so the addresses handed to the writer stay valid however late it reads them.
        static const char* const kTexts[] = {"BLP::ValueSet", "BLP::NoSuchValue", "BLP::BLPEntryValue", "char"};
        for (const char* text : kTexts)
        {
            uint64_t word = reinterpret_cast<uint64_t>(text);
            // The count includes the terminating zero: "char" takes 5 elements.
            Serialization::AllocateResource(writer, Serialization::GetTypeInfo<char>(), &word,
                                            uint32_t(std::strlen(text) + 1), PackageAllocation::kPackageBlock, 16);
        }
    };
    return WritePackage(record, options);
}

TEST(ValuePackageLies, RefusedClassesLoadAsNull)
{
    const std::vector<uint8_t> clean = PackageWithTexts();
    ASSERT_FALSE(clean.empty());
    {
        // The unpatched package must load and give 2.5, or the defaults expected below would prove
        // nothing.
        LoadedRecord load;
        ASSERT_TRUE(load.Load(clean)) << Serialization::GetLastLoadError();
        EXPECT_EQ(load.Get()->m_Set.GetFloat("Intensity", -1.0f), 2.5f);
    }
    struct Case
    {
        const char* what;
        const char* victim; // the class whose first object is lied about
        const char* named;  // the text its user data is pointed at; null: the raw number
        uint64_t number;
        const char* reason; // part of GetLastLoadError
        const char* lookup; // a name that must now give the default
    };
    // The number 0x100000001 is 2^32 + 1. Cut to 32 bits it would become 1, which looks like an
    // ordinary record number, so it must be refused at full width.
    const Case cases[] = {
        {"a value naming the set class", "BLP::FloatValue", "BLP::ValueSet", 0, "not a BLP::Value", "Intensity"},
        {"a class larger than its allocation", "BLP::FloatValue", "BLP::BLPEntryValue", 0, "does not hold",
         "Intensity"},
        {"an unregistered class", "BLP::FloatValue", "BLP::NoSuchValue", 0, "no registered class", "Intensity"},
        {"a registered type that is no value", "BLP::StringValue", "char", 0, "not a BLP::Value", "Label"},
        {"no class name at all", "BLP::FloatValue", nullptr, 0, "no registered class", "Intensity"},
        {"a name reference past the table", "BLP::StringValue", nullptr, 100000, "no registered class", "Label"},
        {"a name reference with high bits", "BLP::FloatValue", nullptr, 0x100000001ull, "no registered class",
         "Intensity"},
        {"a collection named as a float", "BLP::CollectionValue", "BLP::BLPEntryValue", 0, "does not hold", "Tint"},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = clean;
        View view(bytes);
        const uint32_t victim = view.FirstOfClass(c.victim);
        // Record numbers start at 1, so 0 means no record was found.
        ASSERT_NE(victim, 0u);
        const uint64_t text = c.named ? view.FindText(c.named) : c.number;
        if (c.named)
        {
            ASSERT_NE(text, 0u);
        }
        view.SetUserData(victim, text);
        LoadedRecord load;
        // Refusing one class does not fail the load. The set survives without that value, and the
        // reason is left in GetLastLoadError.
        ASSERT_TRUE(load.Load(bytes)) << Serialization::GetLastLoadError();
        EXPECT_NE(std::string(Serialization::GetLastLoadError()).find(c.reason), std::string::npos)
            << Serialization::GetLastLoadError();
        const BLP::ValueSet& set = load.Get()->m_Set;
        EXPECT_EQ(set.FindValue(c.lookup), nullptr);
        EXPECT_EQ(set.GetFloat(c.lookup, -1.0f), -1.0f);
        EXPECT_STREQ(set.GetString(c.lookup, "default"), "default");
        ExerciseLookups(set);
        // The other values are untouched.
        EXPECT_EQ(set.GetBool("Visible", false), true);
    }
}

TEST(ValuePackageLies, StringsThatDoNotFitLoadEmpty)
{
    struct Case
    {
        const char* what;
        uint32_t lengthWord; // 0: keep
        bool dropZero;
    };
    // The second length is 8 below 2^32, so adding the 8 bytes that precede the characters wraps a
    // 32-bit sum to 0, which would seem to fit. The third case keeps the length and damages only
    // the text.
    const Case cases[] = {
        {"length word past the block", 1000, false},
        {"length word that wraps", 0xFFFFFFF8u, false},
        {"no terminating zero", 0, true},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = SamplePackage();
        View view(bytes);
        const uint32_t string = view.FindPackageString("Intensity");
        ASSERT_NE(string, 0u);
        uint8_t* data = view.Data(view.Record(string));
        // The length word is at offset 4 and the characters start at offset 8.
        if (c.lengthWord != 0)
            std::memcpy(data + 4, &c.lengthWord, 4);
        // "Intensity" has 9 letters at offsets 8 to 16, so 8 + 9 = 17 is its terminating zero.
        if (c.dropZero)
            data[8 + 9] = 'X';
        LoadedRecord load;
        ASSERT_TRUE(load.Load(bytes)) << Serialization::GetLastLoadError();
        EXPECT_NE(std::string(Serialization::GetLastLoadError()).find("do not fit"), std::string::npos)
            << Serialization::GetLastLoadError();
        const BLP::ValueSet& set = load.Get()->m_Set;
        // The value named "Intensity" is the first in the set. It stays there but loses its name.
        const BLP::Value* first = set.m_Values[0].Get();
        ASSERT_NE(first, nullptr);
        EXPECT_STREQ(first->GetParamName(), "");
        // The name must be the shared empty string, neither null nor a view of the damaged bytes.
        EXPECT_TRUE(first->m_pParamName->IsSharedEmpty());
        // With its name gone the value can't be found, so the default comes back, while "Label"
        // still reads its own text.
        EXPECT_EQ(set.GetFloat("Intensity", -1.0f), -1.0f);
        EXPECT_STREQ(set.GetString("Label", nullptr), "hello");
    }
}

TEST(ValuePackageLies, CountsAndTypeNamesThatLieFailTheLoad)
{
    struct Case
    {
        const char* what;
        void (*patch)(View& view);
        const char* reason;
    };
    const Case cases[] = {
        {"a value count past the stored array",
         [](View& v) {
             // One more than the array holds, the smallest count that must be refused.
             const uint32_t count = kSampleCount + 1;
             std::memcpy(v.bytes.data() + v.Temp() + offsetof(Record, m_Set) + 16, &count, 4);
         },
         "over allocation"},
        {"a value count of 2^32 - 1",
         [](View& v) {
             // The largest 32-bit count. Multiplied by an element size above one byte it no longer
             // fits 32 bits, yet the load must still see that it is too big.
             const uint32_t count = 0xFFFFFFFFu;
             std::memcpy(v.bytes.data() + v.Temp() + 16, &count, 4);
         },
         "over allocation"},
        {"a float allocation stored as a 64-byte class",
         [](View& v) { v.SetTypeName(v.FirstOfClass("BLP::FloatValue"), v.FindText("BLP::BLPEntryValue")); },
         "do not fit"},
        {"the value array stored as another type",
         [](View& v) {
             // Record numbers run from 1 to RecordCount inclusive. Only the first match is
             // renamed.
             for (uint32_t n = 1; n <= v.RecordCount(); ++n)
                 if (v.TypeOf(n) == "BLP::BLPPtr<BLP::Value>")
                 {
                     v.SetTypeName(n, v.FindText("char"));
                     return;
                 }
         },
         "where a"},
        {"an unregistered stored type",
         [](View& v) { v.SetTypeName(v.FirstOfClass("BLP::FloatValue"), v.FindText("BLP::NoSuchValue")); },
         "unknown type"},
        {"a name pointer to an allocation of no elements",
         [](View& v) {
             // The string object naming "Intensity" lies just before its character block.
             const uint32_t chars = v.FindPackageString("Intensity");
             // rfind with position 0 is a prefix test, so it accepts a string type whatever its
             // template arguments are.
             for (uint32_t n = 1; n <= v.RecordCount(); ++n)
                 if (v.TypeOf(n).rfind("String::BasicT<", 0) == 0 && n + 1 == chars)
                 {
                     const uint32_t zero = 0;
                     // Only the element count changes. The name pointer still refers to this
                     // record, which now holds nothing to point at.
                     std::memcpy(v.RecordBytes(n) + offsetof(PackageAllocation, dwElementCount), &zero, 4);
                     return;
                 }
         },
         "holds no"},
    };
    const std::vector<uint8_t> clean = PackageWithTexts();
    ASSERT_FALSE(clean.empty());
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        std::vector<uint8_t> bytes = clean;
        View view(bytes);
        c.patch(view);
        // A patch whose search matched nothing would leave the bytes as they were, so this shows
        // that the lie was really written.
        ASSERT_NE(bytes, clean);
        // Unlike a refused class, these lies fail the whole load.
        EXPECT_FALSE(LoadAndExercise(bytes.data(), bytes.size()));
        // Checks that the load failed for the reason this case is about and not for some other
        // one.
        EXPECT_NE(std::string(Serialization::GetLastLoadError()).find(c.reason), std::string::npos)
            << Serialization::GetLastLoadError();
    }
}
} // namespace ValueHostileTests
