// The package header and the entry records in memory: descriptors, lookups, dependency
// lists, the growth of resource vectors and what destroying a header releases.
#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <utility>
#include <vector>

#include "BLP/Package/BigDataStorage.h"
#include "BLP/Package/Hash.h"
#include "PackageTestSupport.h"
#include "Platform/Allocator.h"
#include "Serialization/TypeRegistry.h"

namespace PackageRecordTests
{
using BLP::BigDataType;
using Fields = std::vector<std::pair<std::string, uint32_t>>;

// Keeps the descriptor's own order, so comparing two results checks the order of the fields as
// well as their names and offsets.
Fields FieldsOf(const Reflection::TypeInfo* info)
{
    Fields out;
    for (uint32_t i = 0; i < info->fieldCount; ++i)
        out.emplace_back(info->fields[i].name.m_sz, info->fields[i].offset);
    return out;
}

TEST(PackageRecords, DescriptorsListTheStoredFieldsInTheirOrder)
{
    // Registration comes first because the table below already asks for the type infos while it is
    // being built.
    BLP::RegisterPackageDescriptors();
    // Fields stand in descriptor order, which is not offset order: m_Entries lies at 16 but comes
    // last. A derived record lists only its own fields, and its base is checked by name. The
    // offsets also show the layout: the vectors in the header are 24 bytes apart, and the last one
    // at 208 ends at the size of 232.
    const struct
    {
        const Reflection::TypeInfo* info;
        const char* name;
        uint32_t size;
        const char* base;
        Fields fields;
    } cases[] = {
        {Serialization::GetTypeInfo<BLP::Package>(),
         "BLP::Package",
         232,
         nullptr,
         {{"m_nContentVersionNumber", 8},
          {"m_VBs", 40},
          {"m_IBs", 64},
          {"m_Textures", 88},
          {"m_Animations", 112},
          {"m_Blobs", 136},
          {"m_TBuffers", 160},
          {"m_StructuredBuffers", 184},
          {"m_StringTable", 208},
          {"m_Entries", 16}}},
        {Serialization::GetTypeInfo<BLP::Package::EntryMap>(),
         "BLP::Package::EntryMap",
         16,
         nullptr,
         {{"nNameHash", 0}, {"pEntry", 8}}},
        {Serialization::GetTypeInfo<BLP::PackageAssetEntry>(),
         "BLP::PackageAssetEntry",
         48,
         nullptr,
         {{"m_BigData", 8}, {"m_Name", 32}, {"m_nNameHash", 40}}},
        {Serialization::GetTypeInfo<BLP::BigDataDependency>(),
         "BLP::BigDataDependency",
         8,
         nullptr,
         {{"eType", 0}, {"nIndex", 4}}},
        {Serialization::GetTypeInfo<BLP::BigDataEntry>(),
         "BLP::BigDataEntry",
         56,
         nullptr,
         {{"m_nNameHash", 48},
          {"m_nOffset", 32},
          {"m_nSize", 40},
          {"m_mFlags", 44},
          {"m_Name", 8},
          {"m_pStorage", 16},
          {"m_pAllocator", 24}}},
        {Serialization::GetTypeInfo<BLP::GPUResourceEntry>(),
         "BLP::GPUResourceEntry",
         64,
         "BLP::BigDataEntry",
         {{"m_hGraphicsHandle", 56}}},
        {Serialization::GetTypeInfo<BLP::TextureEntry>(),
         "BLP::TextureEntry",
         104,
         "BLP::GPUResourceEntry",
         {{"m_TextureClass", 64},
          {"m_eFormat", 88},
          {"m_nHeight", 92},
          {"m_nWidth", 90},
          {"m_nDepth", 94},
          {"m_eType", 99},
          {"m_nArraySize", 96},
          {"m_nMips", 98},
          {"m_vChannelScales", 72}}},
        {Serialization::GetTypeInfo<BLP::TBufferEntry>(),
         "BLP::TBufferEntry",
         72,
         "BLP::GPUResourceEntry",
         {{"m_eFormat", 68}, {"m_nElementCount", 64}}},
        {Serialization::GetTypeInfo<BLP::AnimationEntry>(),
         "BLP::AnimationEntry",
         64,
         "BLP::BigDataEntry",
         {{"m_pAnimationFile", 56}}},
        {Serialization::GetTypeInfo<BLP::BlobEntry>(),
         "BLP::BlobEntry",
         64,
         "BLP::BigDataEntry",
         {{"m_nBlobType", 56}}},
    };
    for (const auto& c : cases)
    {
        ASSERT_NE(c.info, nullptr) << c.name;
        EXPECT_STREQ(c.info->name.m_sz, c.name);
        EXPECT_EQ(c.info->size, c.size) << c.name;
        // A row without a base requires the descriptor to have none, so a base added by mistake
        // fails too.
        if (c.base)
        {
            ASSERT_NE(c.info->base, nullptr) << c.name;
            EXPECT_STREQ(c.info->base->name.m_sz, c.base);
        }
        else
            EXPECT_EQ(c.info->base, nullptr) << c.name;
        EXPECT_EQ(FieldsOf(c.info), c.fields) << c.name;
        // Compares addresses: looking a type up by name must give the very object the template
        // gives, not an equal copy.
        EXPECT_EQ(Serialization::TypeRegistry::Instance().FindTypeInfo(String::Global(c.name)), c.info) << c.name;
    }
    EXPECT_STREQ(Serialization::GetTypeInfo<BLP::Package::EntryMap>()->fields[1].type->name.m_sz,
                 "BLP::BLPPtr<BLP::PackageAssetEntry>");
    // Records with a virtual table say so; the plain ones do not.
    EXPECT_EQ(Serialization::GetTypeInfo<BLP::Package>()->traits, uint32_t(Reflection::TRAIT_POLYMORPHIC));
    EXPECT_EQ(Serialization::GetTypeInfo<BLP::TextureEntry>()->traits, uint32_t(Reflection::TRAIT_POLYMORPHIC));
    EXPECT_EQ(Serialization::GetTypeInfo<BLP::Package::EntryMap>()->traits, 0u);
    EXPECT_EQ(Serialization::GetTypeInfo<BLP::BigDataDependency>()->traits, 0u);
}

TEST(PackageRecords, BigDataKindNamesAreRegistered)
{
    BLP::RegisterPackageDescriptors();
    const Reflection::TypeInfo* kind = Serialization::GetTypeInfo<BLP::BigDataType>();
    EXPECT_STREQ(kind->name.m_sz, "BLP::BigDataType");
    EXPECT_EQ(kind->size, 4u);
    EXPECT_EQ(kind->traits, uint32_t(Reflection::TRAIT_ENUM));
    const Serialization::EnumTable* table =
        Serialization::TypeRegistry::Instance().FindEnum(String::Global("BLP::BigDataType"));
    ASSERT_NE(table, nullptr);
    // The position in this list is the enum value. The first seven are the resource kinds, and
    // value 7 is the name that stands just past them.
    const char* const names[] = {"VB",   "IB",      "TEXTURE",          "ANIMATION",
                                 "BLOB", "TBUFFER", "STRUCTUREDBUFFER", "UNKNOWN_ENUM_VALUE"};
    for (int32_t value = 0; value <= 7; ++value)
    {
        String::Global out;
        Serialization::EnumToString(out, value, table);
        EXPECT_STREQ(out.m_sz, names[value]) << value;
    }
}

TEST(PackageRecords, NewHeaderIsEmptyAndNamesItself)
{
    BLP::Package package;
    EXPECT_EQ(package.m_nContentVersionNumber, 0u);
    for (uint32_t kind = 0; kind < BLP::kBigDataTypeCount; ++kind)
        EXPECT_EQ(package.GetBigDataCount(BigDataType(kind)), 0u);
    EXPECT_EQ(package.m_Entries.Size(), 0u);
    // The lookup has to cope with a map that has no elements yet.
    EXPECT_EQ(package.FindEntry(BLP::HashName("Scout")), nullptr) << "an empty map finds nothing";
    String::Global name;
    EXPECT_STREQ(package.GetTypeName(name).m_sz, "BLP::Package");
    EXPECT_EQ(package.GetTypeInfo(), Serialization::GetTypeInfo<BLP::Package>());
}

TEST(PackageRecords, FindEntryTakesTheFirstElementWithTheHash)
{
    BLP::Package package;
    BLP::PackageAssetEntry* first = PackageTest::MakeEntry("first");
    BLP::PackageAssetEntry* second = PackageTest::MakeEntry("second");
    const struct
    {
        uint32_t hash;
        BLP::PackageAssetEntry* entry;
    } map[] = {{7, nullptr}, {5, first}, {5, second}, {9, second}};
    // Hash 5 is stored twice, so only the order of the elements decides between first and second.
    // The package takes over both entries; second sits under two hashes and is still destroyed
    // once.
    for (const auto& m : map)
    {
        BLP::Package::EntryMap& element = *package.m_Entries.PushBack();
        element.nNameHash = m.hash;
        element.pEntry = m.entry;
    }
    // Hash 7 is present with a null entry and hash 8 is absent, and both give null, so a caller
    // cannot tell the two apart by the result.
    const struct
    {
        uint32_t hash;
        BLP::PackageAssetEntry* expected;
    } cases[] = {{5, first}, {9, second}, {7, nullptr}, {8, nullptr}, {0, nullptr}};
    for (const auto& c : cases)
        EXPECT_EQ(package.FindEntry(c.hash), c.expected) << c.hash;
}

TEST(PackageRecords, BigDataLookupsStayInsideTheVectors)
{
    BLP::Package package;
    PackageTest::BuildSample(package);
    // The sample already has one texture, so two more make three and index 2 is the last valid
    // one.
    for (int i = 0; i < 2; ++i)
        package.m_Textures.PushBack();
    ASSERT_EQ(package.GetBigDataCount(BigDataType::TEXTURE), 3u);
    // The step must be the size of the real class: 2 * 104 = 208. Stepping by the 56 bytes of the
    // base record would land at 112, inside the second texture.
    EXPECT_EQ(reinterpret_cast<const uint8_t*>(package.GetBigDataEntry(BigDataType::TEXTURE, 2)),
              reinterpret_cast<const uint8_t*>(package.m_Textures.Data()) + 208);
    // Covers a kind past the end, a negative kind, an index equal to the count (2, 3) and the
    // largest index, which a signed or overflowing comparison could let through.
    const struct
    {
        int32_t kind;
        uint32_t index;
    } misses[] = {{7, 0}, {100, 0}, {-1, 0}, {2, 3}, {0, 1}, {6, 1}, {3, 1000000}, {2, 0xFFFFFFFFu}};
    for (const auto& m : misses)
        EXPECT_EQ(package.GetBigDataEntry(BigDataType(m.kind), m.index), nullptr) << m.kind << " " << m.index;
    for (int32_t kind : {7, 100, -1})
        EXPECT_EQ(package.GetBigDataCount(BigDataType(kind)), 0u);
    // Each class answers with the kind of the vector that holds it.
    for (uint32_t kind = 0; kind < BLP::kBigDataTypeCount; ++kind)
    {
        const BLP::BigDataEntry* entry = package.GetBigDataEntry(BigDataType(kind), 0);
        ASSERT_NE(entry, nullptr) << kind;
        EXPECT_EQ(entry->GetBigDataType(), BigDataType(kind));
        String::Global name;
        // Both sides are pointers, so the name has to be the same stored string as the
        // descriptor's and not just the same text.
        EXPECT_EQ(entry->GetTypeName(name).m_sz, entry->GetTypeInfo()->name.m_sz);
    }
}

TEST(PackageRecords, DependenciesAreListedOnce)
{
    BLP::PackageAssetEntry entry;
    // Kind and index both count: TEXTURE 1 and VB 1 are different pairs. Of the six adds, two are
    // repeats.
    const BLP::BigDataDependency adds[] = {{BigDataType::TEXTURE, 1}, {BigDataType::TEXTURE, 1},
                                           {BigDataType::VB, 1},      {BigDataType::TEXTURE, 2},
                                           {BigDataType::VB, 1},      {BigDataType::BLOB, 0}};
    // A repeat also returns true: the pair is in the list afterwards, whether or not this call put
    // it there.
    for (const auto& add : adds)
        EXPECT_TRUE(entry.AddBigDataDependency(add));
    const std::vector<BLP::BigDataDependency> expected = {
        {BigDataType::TEXTURE, 1}, {BigDataType::VB, 1}, {BigDataType::TEXTURE, 2}, {BigDataType::BLOB, 0}};
    // The kept pairs stand in the order in which they were first added.
    EXPECT_EQ(std::vector<BLP::BigDataDependency>(entry.m_BigData.begin(), entry.m_BigData.end()), expected);
    // With the two repeats stored as well, six pairs would not have fitted into 4.
    EXPECT_EQ(entry.m_BigData.Capacity(), 4u) << "a full list doubles";
}

// Counts the destructions of entry objects.
struct CountedEntry : BLP::PackageAssetEntry
{
    // The override is reached through a base pointer, since the package knows its entries only as
    // PackageAssetEntry.
    ~CountedEntry() override { ++s_destroyed; }
    static inline int s_destroyed = 0;
};

TEST(PackageRecords, AnEntryUnderSeveralHashesIsDestroyedOnce)
{
    // The counter is static and outlives the test body, so a repeated run in the same process must
    // start from zero.
    CountedEntry::s_destroyed = 0;
    {
        BLP::Package package;
        auto* shared = new CountedEntry();
        auto* single = new CountedEntry();
        // The shared entry stands at positions 0, 2 and 4 with a null and another entry between,
        // so comparing neighbours alone would not find the repeats. The casts give the list one
        // element type.
        for (BLP::PackageAssetEntry* entry :
             {static_cast<BLP::PackageAssetEntry*>(shared), (BLP::PackageAssetEntry*)nullptr,
              static_cast<BLP::PackageAssetEntry*>(shared), static_cast<BLP::PackageAssetEntry*>(single),
              static_cast<BLP::PackageAssetEntry*>(shared)})
            package.m_Entries.PushBack()->pEntry = entry;
        package.ReleaseContents();
        // Five elements, but two objects: three of the elements lead to the same one.
        EXPECT_EQ(CountedEntry::s_destroyed, 2);
        EXPECT_EQ(package.m_Entries.Size(), 0u);
        // Reads the storage behind a size of 0 on purpose. The elements remain within the capacity
        // of 8, and a pointer left in one of them would dangle.
        for (uint32_t i = 0; i < 5; ++i)
            EXPECT_EQ(package.m_Entries.Data()[i].pEntry.Get(), nullptr) << "element " << i << " let go";
        EXPECT_EQ(package.m_Entries.Capacity(), 8u) << "the arrays stay";
    }
    // The package's destructor ran at the closing brace, after ReleaseContents had already emptied
    // it.
    EXPECT_EQ(CountedEntry::s_destroyed, 2) << "nothing twice";
}

TEST(PackageRecords, ReleasingStringsToleratesNullAndTheSharedEmptyString)
{
    BLP::Package package;
    package.m_StringTable.PushBack(BLP::BLPPtr<BLP::PackageString>(nullptr));
    package.m_StringTable.PushBack(BLP::BLPPtr<BLP::PackageString>(PackageTest::MakeString("kept")));
    package.m_StringTable.PushBack(BLP::BLPPtr<BLP::PackageString>(PackageTest::MakeString("")));
    // Makes sure the third element really is the shared sentinel, as otherwise the release below
    // would not test that case.
    ASSERT_TRUE(package.m_StringTable[2]->IsSharedEmpty());
    package.ReleaseContents(); // the sanitizers catch a freed sentinel or a leaked string
    EXPECT_EQ(package.m_StringTable.Size(), 0u);
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_EQ(package.m_StringTable.Data()[i].Get(), nullptr) << i;
    EXPECT_STREQ(EXP_GetEmptyBasicString(), "") << "the sentinel is untouched";
}

// An allocator that counts what it hands out and takes back.
struct CountingAllocator final : Platform::Allocator
{
    void* Allocate(size_t size, size_t alignment) override
    {
        // Counted before the fail flag is looked at, so a refused request is included in
        // allocations.
        ++allocations;
        lastAlignment = alignment;
        return fail ? nullptr : Platform::GetDefaultAllocator()->Allocate(size, alignment);
    }
    void Free(void* pointer) override
    {
        ++frees;
        Platform::GetDefaultAllocator()->Free(pointer);
    }
    int allocations = 0;
    int frees = 0;
    size_t lastAlignment = 0;
    bool fail = false;
};

TEST(PackageRecords, BigDataStorageFreesOnlyWhatItOwns)
{
    // Declared outside the inner block so that it outlives the entry, whose destructor calls Free,
    // and so that the totals can be read afterwards.
    CountingAllocator allocator;
    uint8_t borrowed[16] = {};
    {
        BLP::BlobEntry entry;
        // Allocate has no size argument; the entry's own size says how much is needed.
        entry.m_nSize = 100;
        // No allocator: nothing happens and nothing is stored.
        EXPECT_EQ(BLP::BigDataStorage::Allocate(entry, nullptr, 16), nullptr);
        // A null allocator beside a block marks it as borrowed: the entry points to it but will
        // not free it.
        BLP::BigDataStorage::Set(entry, borrowed, nullptr);
        EXPECT_EQ(BLP::BigDataStorage::Allocate(entry, nullptr, 16), nullptr);
        EXPECT_EQ(entry.GetStorage(), borrowed) << "a null allocator keeps the current block";
        // An owned block replaces the borrowed one without freeing it.
        void* owned = BLP::BigDataStorage::Allocate(entry, &allocator, 64);
        // The block keeps its allocator with it, because that same allocator must take it back
        // later.
        ASSERT_NE(owned, nullptr);
        EXPECT_EQ(allocator.lastAlignment, 64u);
        EXPECT_EQ(entry.GetStorage(), owned);
        EXPECT_EQ(entry.GetStorageAllocator(), &allocator);
        EXPECT_EQ(allocator.frees, 0);
        // Setting a borrowed block frees the owned one.
        BLP::BigDataStorage::Set(entry, borrowed, nullptr);
        EXPECT_EQ(allocator.frees, 1);
        BLP::BigDataStorage::Release(entry);
        EXPECT_EQ(allocator.frees, 1) << "a borrowed block is never freed";
        EXPECT_EQ(entry.GetStorage(), nullptr);
        // A failing allocator leaves no block; the entry's destruction frees the last owned one.
        allocator.fail = true;
        EXPECT_EQ(BLP::BigDataStorage::Allocate(entry, &allocator, 16), nullptr);
        allocator.fail = false;
        ASSERT_NE(BLP::BigDataStorage::Allocate(entry, &allocator, 16), nullptr);
    }
    // The three are the 64-aligned block, the refused request and the last block. The calls with a
    // null allocator reach no allocator and are not counted.
    EXPECT_EQ(allocator.allocations, 3);
    // One for the owned block that Set replaced and one from the entry's destructor.
    EXPECT_EQ(allocator.frees, 2);
}

TEST(PackageRecords, ResourceVectorsGrowByTheExactFlagAndKeepTheirBlocks)
{
    // Each case starts from a capacity of 3. Asking for 4 gives 6 by doubling, or just 4 when
    // exact. Asking for 3 or 2 changes nothing, so Reserve does not shrink. Asking for 7 gives 7,
    // because doubling to 6 would not be enough.
    const struct
    {
        uint32_t want;
        bool exact;
        uint32_t capacity;
    } cases[] = {{4, false, 6}, {4, true, 4}, {3, false, 3}, {2, true, 3}, {7, false, 7}};
    for (const auto& c : cases)
    {
        CountingAllocator allocator;
        {
            BLP::BLPVector<BLP::TextureEntry> textures;
            ASSERT_TRUE(textures.Reserve(3, true));
            for (int i = 0; i < 3; ++i)
            {
                BLP::TextureEntry& texture = *textures.PushBack();
                // Set before Allocate, which takes the block's size from here.
                texture.m_nSize = 16;
                texture.m_TextureClass.Assign("Class");
                BLP::BigDataStorage::Allocate(texture, &allocator, 16);
            }
            // Remembered before the array moves. The entries get new addresses, but the blocks
            // they own must stay where they are and must not be freed with the old array.
            void* block = textures[1].GetStorage();
            ASSERT_TRUE(textures.Reserve(c.want, c.exact));
            EXPECT_EQ(textures.Capacity(), c.capacity) << c.want << " " << c.exact;
            EXPECT_EQ(textures[1].GetStorage(), block) << "the moved entry keeps its block";
            EXPECT_STREQ(textures[2].m_TextureClass.c_str(), "Class");
            EXPECT_EQ(allocator.frees, 0) << "growing releases no block";
            BLP::Package owner;
            // The header now holds the textures, so its destructor releases their blocks at the
            // end of this scope, while the allocator is still alive.
            std::swap(owner.m_Textures, textures);
        }
        // Three textures with one block each: fewer frees would be a leak, and more would mean
        // that the old array's entries released their blocks too.
        EXPECT_EQ(allocator.frees, 3) << "the header released each block once";
    }
}
} // namespace PackageRecordTests
