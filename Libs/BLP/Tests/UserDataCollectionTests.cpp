// User-data collections: lookups by kind, deep copies, destruction on the heap and in
// package memory, and null elements a package could not recreate.
#include <gtest/gtest.h>

#include <cstring>

#include "BLP/Package/PackageReflection.h"
#include "Serialization/Package/PackageManager.h"
#include "UserDataTestKinds.h"
#include "ValueTestSupport.h"

namespace UserDataCollectionTests
{
using namespace UserDataTest;
using BLP::ExtensibleCollection::Copy;
using BLP::ExtensibleCollection::Destroy;
using ZhqModel::UserDataCollection;

// 'B' base, 'D' derived, 'O' other, '0' a null slot.
UserDataCollection Build(const char* kinds)
{
    // One slot per letter, so a letter's position is its index in the collection. That index also
    // becomes the object's data: the texture or word is i, the weight is i and a derived object's
    // vertex buffer is 100 + i. In "BDO" the derived object has vertex buffer 101. The caller ends
    // the collection's life with Destroy.
    UserDataCollection collection;
    for (uint32_t i = 0; kinds[i] != 0; ++i)
    {
        const float weight = float(i);
        switch (kinds[i])
        {
        case 'B':
            collection.Add(MakeBase(i, weight));
            break;
        case 'D':
            collection.Add(MakeDerived(i, weight, 100 + i));
            break;
        case 'O':
            collection.Add(MakeOther(i));
            break;
        default:
            // Pushed straight into the vector, bypassing Add, to get a slot that really holds
            // null.
            collection.m_Data.PushBack(BLP::BLPPtr<ZhqModel::IUserData>(nullptr));
            break;
        }
    }
    return collection;
}

// Gives -1 for a null object even when the collection has null slots; otherwise a failed Find
// would seem to have found the first empty one.
int32_t IndexOf(const UserDataCollection& collection, const ZhqModel::IUserData* object)
{
    for (uint32_t i = 0; i < collection.Size(); ++i)
    {
        if (collection[i] == object && object != nullptr)
            return int32_t(i);
    }
    return -1;
}

TEST(UserDataCollection, FindReturnsTheFirstObjectOfTheKindOrDerivedFromIt)
{
    struct Case
    {
        const char* kinds;
        int32_t base, derived, other; // expected index of Find<K>, -1 for null
    };
    // A derived object also counts as a base one, so "ODD" has its first base at 1. Null slots are
    // passed over but keep their positions: in "0O0B" the base is at 3 and the other kind at 1.
    const Case cases[] = {
        {"", -1, -1, -1}, {"DB", 0, 0, -1},   {"BD", 0, 1, -1},    {"BB", 0, -1, -1},
        {"ODD", 1, 1, 0}, {"0O0B", 3, -1, 1}, {"000", -1, -1, -1}, {"OBDO", 1, 2, 0},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.kinds);
        UserDataCollection collection = Build(c.kinds);
        EXPECT_EQ(IndexOf(collection, collection.Find<BaseKind>()), c.base);
        EXPECT_EQ(IndexOf(collection, collection.Find<DerivedKind>()), c.derived);
        EXPECT_EQ(IndexOf(collection, collection.Find<OtherKind>()), c.other);
        // Every kind derives from the interface: the first object that is there.
        const char* first = std::strpbrk(c.kinds, "BDO");
        // Build makes one slot per letter, so the distance from the start of the string is the
        // expected index. For "" and "000" no letter is found and the answer is -1.
        EXPECT_EQ(IndexOf(collection, collection.Find<ZhqModel::IUserData>()),
                  first != nullptr ? int32_t(first - c.kinds) : -1);
        Destroy(collection);
    }
}

TEST(UserDataCollection, CopyingAnEmptyCollectionGivesANullBlock)
{
    UserDataCollection source;
    UserDataCollection destination;
    // Filled with junk to show that Copy treats the destination as raw storage. If it tried to
    // release an old block first, it would follow a garbage pointer.
    std::memset(static_cast<void*>(&destination), 0xAB, sizeof(destination)); // storage not yet a collection
    EXPECT_TRUE(Copy(destination, source));
    EXPECT_EQ(destination.m_Data.Data(), nullptr);
    EXPECT_EQ(destination.m_Data.Capacity(), 0u);
    EXPECT_EQ(destination.Size(), 0u);
}

TEST(UserDataCollection, CopyMakesHeapObjectsOfTheSameClassesAndLeavesNullsOut)
{
    UserDataCollection source = Build("D0BO");
    UserDataCollection copy;
    ASSERT_TRUE(Copy(copy, source));
    ASSERT_EQ(copy.Size(), 3u);
    // Room is made for all four source slots before the null is left out, so the capacity exceeds
    // the size of 3.
    EXPECT_EQ(copy.m_Data.Capacity(), 4u); // exactly the source's count
    // Where each copied object stood in "D0BO": leaving out slot 1 moves the later ones down by
    // one.
    const uint32_t sourceIndex[] = {0, 2, 3};
    for (uint32_t i = 0; i < 3; ++i)
    {
        const ZhqModel::IUserData* from = source[sourceIndex[i]];
        const ZhqModel::IUserData* to = copy[i];
        ASSERT_NE(to, nullptr);
        EXPECT_NE(to, from);
        EXPECT_EQ(to->GetTypeInfo(), from->GetTypeInfo());
        // Same class, same data: the whole object after the virtual-table word.
        EXPECT_EQ(std::memcmp(reinterpret_cast<const char*>(to) + 8, reinterpret_cast<const char*>(from) + 8,
                              from->GetTypeInfo()->size - 8),
                  0);
    }
    // The derived object was at index 0, so its vertex buffer is 100 + 0.
    EXPECT_EQ(static_cast<const DerivedKind*>(copy[0])->m_nVertexBuffer, 100u);
    Destroy(source);
    Destroy(copy); // every object and both blocks: LeakSanitizer checks
    EXPECT_EQ(copy.m_Data.Data(), nullptr);
}

TEST(UserDataCollection, ClearDestroysTheObjectsAndKeepsTheBlock)
{
    // The null slot is there so that Clear has to cope with one.
    UserDataCollection collection = Build("BD0");
    const void* block = collection.m_Data.Data();
    BLP::ExtensibleCollection::Clear(collection);
    EXPECT_EQ(collection.Size(), 0u);
    EXPECT_EQ(collection.m_Data.Data(), block);
    EXPECT_TRUE(collection.Add(MakeOther(5)));
    // Three slots were in use before, so a single object fits into the kept block without a new
    // allocation.
    EXPECT_EQ(collection.m_Data.Data(), block);
    Destroy(collection);
}

TEST(UserDataCollection, DependenciesAreListedOnceAndNoneIsSkipped)
{
    UserDataCollection collection;
    // A derived object lists its vertex buffer before its texture, which is why VB 7 comes ahead
    // of TEXTURE 3 in the expected list.
    collection.Add(MakeDerived(3, 0.0f, 7));
    collection.Add(MakeBase(3, 0.0f));          // texture 3 again
    collection.Add(MakeBase(UINT32_MAX, 0.0f)); // no texture
    collection.m_Data.PushBack(BLP::BLPPtr<ZhqModel::IUserData>(nullptr));
    // UINT32_MAX means no vertex buffer here, so this object adds only TEXTURE 4.
    collection.Add(MakeDerived(4, 0.0f, UINT32_MAX));
    ZhqModel::BigDataDependencyList list;
    BLP::ExtensibleCollection::CollectBigDataDependencies(collection, list);
    ASSERT_EQ(list.Size(), 3u);
    EXPECT_EQ(list[0], (BLP::BigDataDependency{BLP::BigDataType::VB, 7}));
    EXPECT_EQ(list[1], (BLP::BigDataDependency{BLP::BigDataType::TEXTURE, 3}));
    EXPECT_EQ(list[2], (BLP::BigDataDependency{BLP::BigDataType::TEXTURE, 4}));
    // The list has its own memory, separate from the collection's, and is released explicitly.
    list.Release();
    Destroy(collection);
}

TEST(UserDataCollection, AWrittenObjectStoresZeroAndItsClassName)
{
    Holder holder;
    holder.m_First = Build("DB");
    const std::vector<uint8_t> bytes = Write(holder);
    // The written bytes stand alone, so the source objects can go before the bytes are examined.
    Destroy(holder.m_First);
    ASSERT_FALSE(bytes.empty());
    std::vector<ValueTest::ToolRecord> records;
    ASSERT_TRUE(ValueTest::ListAllocations(bytes, records));
    uint32_t objects = 0;
    for (const ValueTest::ToolRecord& record : records)
    {
        // The package also holds records of other types, such as the holder; only the two
        // user-data objects matter here.
        if (record.type != "UserDataTest::BaseKind" && record.type != "UserDataTest::DerivedKind")
            continue;
        ++objects;
        EXPECT_EQ(record.userType, record.type);
        EXPECT_EQ(record.stripe, 0u); // in the package block, loaded in place
        const uint32_t block = ValueTest::StripeStart(bytes, Serialization::PackageHeader::kPackageBlockStripe);
        // Starts as 1 so that the zero expected below must have come from the file. The word is
        // the object's first 8 bytes, where the virtual-table pointer sits in memory; a pointer
        // from the writing process would mean nothing to a reader.
        uint64_t word = 1;
        ASSERT_LE(block + record.offset + 8u, bytes.size());
        std::memcpy(&word, bytes.data() + block + record.offset, sizeof(word));
        EXPECT_EQ(word, 0u) << record.type;
    }
    // Guards against a loop that matched nothing and so checked nothing: "DB" has to give exactly
    // two objects.
    EXPECT_EQ(objects, 2u);
}

TEST(UserDataCollection, ALoadedCollectionStaysInPlaceAndCopiesToTheHeap)
{
    Holder holder;
    holder.m_First = Build("BDO");
    holder.m_Second = Build("D");
    const std::vector<uint8_t> bytes = Write(holder);
    // Destroyed before loading, so the loaded collection cannot be leaning on the originals.
    Destroy(holder.m_First);
    Destroy(holder.m_Second);

    LoadedHolder loaded;
    ASSERT_TRUE(loaded.Load(bytes));
    UserDataCollection& first = loaded.Get()->m_First;
    ASSERT_EQ(first.Size(), 3u);
    EXPECT_TRUE(Serialization::IsPackageMemory(first.m_Data.Data()));
    for (uint32_t i = 0; i < 3; ++i)
        EXPECT_TRUE(Serialization::IsPackageMemory(first[i]));
    ASSERT_NE(first.Find<DerivedKind>(), nullptr);
    // The derived object was built at index 1, hence 100 + 1; the other kind's word below is its
    // index 2.
    EXPECT_EQ(first.Find<DerivedKind>()->m_nVertexBuffer, 101u);
    EXPECT_EQ(first.Find<BaseKind>(), first[0]);
    EXPECT_EQ(first.Find<OtherKind>()->m_nWord, 2u);

    UserDataCollection copy;
    ASSERT_TRUE(Copy(copy, first));
    ASSERT_EQ(copy.Size(), 3u);
    // Both the block and the objects must be outside package memory, or the copy would depend on
    // the loaded package.
    EXPECT_FALSE(Serialization::IsPackageMemory(copy.m_Data.Data()));
    for (uint32_t i = 0; i < 3; ++i)
    {
        EXPECT_FALSE(Serialization::IsPackageMemory(copy[i]));
        EXPECT_EQ(copy[i]->GetTypeInfo(), first[i]->GetTypeInfo());
        // The virtual table is the class's own, in both.
        EXPECT_EQ(std::memcmp(copy[i], first[i], first[i]->GetTypeInfo()->size), 0);
    }
    // Destroying the loaded ones frees nothing (the sanitizer would see a bad free).
    Destroy(first);
    Destroy(loaded.Get()->m_Second);
    EXPECT_EQ(first.Size(), 0u);
    // Read after the loaded objects were destroyed, which shows that the copy shares nothing with
    // them. The base object was built at index 0, so its texture is 0.
    EXPECT_EQ(copy.Find<BaseKind>()->m_nTexture, 0u);
    Destroy(copy);
}

TEST(UserDataCollection, ObjectsOfClassesThatAreNoUserDataKindLoadAsNullAndAreSkipped)
{
    BLP::RegisterPackageDescriptors();
    // Stored under the name of a class that does not derive from the interface.
    Holder holder;
    holder.m_First.Add(MakeOther(9));
    // Placed between valid objects, to show that an object that cannot be recreated does not
    // disturb its neighbours.
    holder.m_First.Add(new Impostor<BLP::PackageAssetEntry>());
    holder.m_First.Add(MakeBase(4, 1.0f));
    holder.m_First.Add(new InterfaceImpostor());
    const std::vector<uint8_t> bytes = Write(holder);
    Destroy(holder.m_First);

    LoadedHolder loaded;
    ASSERT_TRUE(loaded.Load(bytes));
    UserDataCollection& first = loaded.Get()->m_First;
    // Slots are kept on loading: the two impostors become nulls at 1 and 3, and the base object is
    // still at index 2.
    ASSERT_EQ(first.Size(), 4u);
    EXPECT_EQ(first[1], nullptr);
    EXPECT_EQ(first[3], nullptr); // the interface has no table to restore
    EXPECT_EQ(first.Find<BaseKind>(), first[2]);
    UserDataCollection copy;
    ASSERT_TRUE(Copy(copy, first));
    // Only the other kind and the base object are copied; the two null slots are left out.
    EXPECT_EQ(copy.Size(), 2u);
    ZhqModel::BigDataDependencyList list;
    BLP::ExtensibleCollection::CollectBigDataDependencies(first, list);
    // The one dependency is texture 4 of the base object. The other kind contributes none, and the
    // nulls are skipped.
    EXPECT_EQ(list.Size(), 1u);
    list.Release();
    Destroy(copy);
    Destroy(first);
}
} // namespace UserDataCollectionTests
