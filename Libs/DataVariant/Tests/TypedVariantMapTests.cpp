// Keyed containers, vectors and the manager: setters and their notifications, copies,
// merges and key names.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "DataVariant/Data_TypedVariantManager.h"
#include "DataVariant/Data_TypedVariantMap.h"
#include "DataVariant/Data_TypedVariantVector.h"
#include "DataVariant/Data_TypedVariantVectorMap.h"
#include "Types/String/BasicT.h"
#include "VariantTestSupport.h"

using namespace Data;

// The counts run on through the test: each expectation is the total since the listener was
// attached.
TEST(TypedVariantMap, ScalarSettersNotifyOnChangeOnly)
{
    TypedVariantMap map;
    auto listener = VariantTest::Listen(map);
    // A key that was absent counts as a change, so the first set notifies and the identical second
    // one does not.
    map.SetInt(1, 5);
    map.SetInt(1, 5);
    EXPECT_EQ(1u, listener->m_Changes.size());
    map.SetInt(1, 6);
    EXPECT_EQ(2u, listener->m_Changes.size());
    // The number is still 6, but the entry goes from dvt_Int32 to dvt_Float.
    map.SetFloat(1, 6.0f);
    EXPECT_EQ(3u, listener->m_Changes.size()) << "a new code is a change";
    // Three calls, two changes: the new key and the step from 9 to 10 take the total from 3 to 5.
    map.SetUInt64(2, 9);
    map.SetUInt64(2, 9);
    map.SetUInt64(2, 10);
    EXPECT_EQ(5u, listener->m_Changes.size()) << "SetUInt64 notifies like the others";
    EXPECT_EQ(VF_Wide, map.Find(2)->m_Value.m_uiCountAndFlags);

    // NaN never equals itself, so a plain comparison in the setter would notify on both calls and
    // give 7.
    const float nan = std::numeric_limits<float>::quiet_NaN();
    map.SetFloat(3, nan);
    map.SetFloat(3, nan);
    EXPECT_EQ(6u, listener->m_Changes.size()) << "NaN compared with NaN counts as unchanged";
}

TEST(TypedVariantMap, RemoveAndParentForwarding)
{
    TypedVariantMap parent;
    auto listener = VariantTest::Listen(parent);
    // The child is declared after its parent and therefore destroyed before it, so its parent
    // pointer stays valid.
    TypedVariantMap child;
    child.SetParent(&parent);
    child.SetInt(4, 1);
    ASSERT_EQ(1u, listener->m_Changes.size()) << "a child without listener reports to its parent";

    parent.Remove(77);
    EXPECT_EQ(1u, listener->m_Changes.size()) << "removing an absent key notifies nothing";
    // Adding and removing are one notification each, which takes the total from 1 to 3.
    parent.SetInt(8, 2);
    parent.Remove(8);
    ASSERT_EQ(3u, listener->m_Changes.size());
    EXPECT_EQ(8u, listener->m_Changes.back().m_uiKey);
    // A removal is told apart from a set by this flag; the key is still reported.
    EXPECT_FALSE(listener->m_Changes.back().m_bHasValue);
    EXPECT_EQ(nullptr, parent.Find(8));
    // FindOrNone answers an absent key with a dvt_None value where Find returns null.
    EXPECT_EQ(dvt_None, parent.FindOrNone(8).m_eType);
}

TEST(TypedVariantMap, StringStorageIsReused)
{
    TypedVariantMap map;
    TypedVariant* value = map.SetString(1, "hello");
    const void* block = value->m_Value.m_Payload.m_pData;
    // "hi" needs 3 bytes and the block already holds the 6 of "hello", so the same block is
    // expected to serve again.
    value = map.SetString(1, "hi");
    EXPECT_EQ(block, value->m_Value.m_Payload.m_pData);
    EXPECT_EQ(1u, value->m_Value.m_uiElementSize);
    // The count includes the terminator: 2 characters plus 1.
    EXPECT_EQ(3u, value->m_Value.GetCount());
    EXPECT_STREQ("hi", static_cast<const char*>(value->m_Value.m_Payload.m_pData));

    // This text needs 26 bytes, more than the block was made for. Only the contents are checked,
    // since the address may or may not change.
    value = map.SetString(1, "a longer text than before");
    EXPECT_STREQ("a longer text than before", static_cast<const char*>(value->m_Value.m_Payload.m_pData));

    // Setting a value from its own storage keeps it intact.
    const char* own = static_cast<const char*>(value->m_Value.m_Payload.m_pData);
    // The source starts two characters into the stored text, so storage that is overwritten or
    // released before the copy is finished would spoil the result.
    value = map.SetString(1, own + 2);
    EXPECT_STREQ("longer text than before", static_cast<const char*>(value->m_Value.m_Payload.m_pData));
}

// The listener is attached before Read, so a notification sent for a half-read entry would show up
// as a wrong count, code or payload.
TEST(TypedVariantMap, ReadNotifiesOnceWithTheRealValues)
{
    TypedVariantMap source;
    source.SetInt(1, 10);
    source.SetString(2, "two");
    source.SetBool(3, true);
    const std::vector<uint8_t> bytes = VariantTest::WriteBytes(source);

    TypedVariantMap map;
    auto listener = VariantTest::Listen(map);
    Serialization::PackageMemoryStream stream(bytes.data(), bytes.size());
    ASSERT_TRUE(map.Read(stream));
    // One change for each stored entry, in the order 1, 2, 3.
    ASSERT_EQ(3u, listener->m_Changes.size());
    EXPECT_EQ(dvt_Int32, listener->m_Changes[0].m_eType);
    EXPECT_EQ(10u, listener->m_Changes[0].m_uiPayload);
    EXPECT_EQ(dvt_char8, listener->m_Changes[1].m_eType);
    EXPECT_EQ(dvt_Bool, listener->m_Changes[2].m_eType);
    EXPECT_EQ(1u, listener->m_Changes[2].m_uiPayload);

    // The vector map the same way, duplicate keys included.
    TypedVariantVectorMap vectorSource;
    vectorSource.SetInt(4, 40);
    vectorSource.SetFloat(5, 2.5f);
    TypedVariantMap more;
    more.SetInt(4, 41);
    // AppendFrom does not merge equal keys, so the vector map now holds 4, 5 and 4 again.
    vectorSource.AppendFrom(more, nullptr, true);
    const std::vector<uint8_t> vectorBytes = VariantTest::WriteBytes(vectorSource);
    TypedVariantVectorMap vectorMap;
    auto vectorListener = VariantTest::Listen(vectorMap);
    Serialization::PackageMemoryStream vectorStream(vectorBytes.data(), vectorBytes.size());
    ASSERT_TRUE(vectorMap.Read(vectorStream));
    ASSERT_EQ(3u, vectorListener->m_Changes.size());
    // The expected notifications follow the stored order, with key 4 reported twice.
    const uint32_t keys[] = {4, 5, 4};
    const uint16_t types[] = {dvt_Int32, dvt_Float, dvt_Int32};
    for (size_t i = 0; i < 3; ++i)
    {
        EXPECT_EQ(keys[i], vectorListener->m_Changes[i].m_uiKey) << i;
        EXPECT_TRUE(vectorListener->m_Changes[i].m_bHasValue) << i;
        EXPECT_EQ(types[i], vectorListener->m_Changes[i].m_eType) << i;
    }
    // The values 40 and 41 show that both entries of key 4 were read, and in their old order.
    EXPECT_EQ(40u, vectorListener->m_Changes[0].m_uiPayload);
    EXPECT_EQ(41u, vectorListener->m_Changes[2].m_uiPayload);
}

TEST(TypedVariantMap, CopyMergeAndManagerAdoption)
{
    // Declared first so that it outlives the maps that use it, including those that adopt it by
    // copying.
    TypedVariantManager other;
    TypedVariantMap source(&other);
    source.SetInt(1, 1);
    source.SetString(2, "text");
    // SetMap hands the new map to source, so the test does not delete it.
    auto* inner = new TypedVariantMap(&other);
    inner->SetInt(5, 50);
    source.SetMap(3, inner);

    TypedVariantMap copy;
    // Present only to show that a plain CopyFrom discards what the destination held.
    copy.SetInt(9, 9);
    copy.CopyFrom(source);
    EXPECT_EQ(&other, copy.GetManager()) << "the destination adopts the source's manager";
    EXPECT_EQ(nullptr, copy.Find(9));
    ASSERT_EQ(3u, copy.GetCount());
    // Different addresses prove that the text was duplicated and not shared between the two maps.
    EXPECT_NE(source.Find(2)->m_Value.m_Payload.m_pData, copy.Find(2)->m_Value.m_Payload.m_pData);
    EXPECT_NE(inner, copy.Find(3)->AsTypedVariantMap()) << "containers are cloned";
    EXPECT_EQ(50, copy.Find(3)->AsTypedVariantMap()->Find(5)->m_Value.m_Payload.m_iValue);

    // With a key list only key 2 is copied, and the true argument keeps what partial already had.
    // Key 1 is not listed, so it stays 100 although the source has 1 there, and the total is 2.
    const uint32_t listed[] = {2};
    KeyList keys{listed, 1};
    TypedVariantMap partial;
    partial.SetInt(1, 100);
    partial.CopyFrom(source, &keys, true);
    EXPECT_EQ(2u, partial.GetCount());
    EXPECT_EQ(100, partial.Find(1)->m_Value.m_Payload.m_iValue);

    // Merging comes after the copies because it empties the source values.
    TypedVariantMap merged;
    merged.SetInt(1, 7);
    merged.MergeFrom(source, nullptr, true);
    // The source's 1 replaces the 7 that was there.
    EXPECT_EQ(1, merged.Find(1)->m_Value.m_Payload.m_iValue);
    EXPECT_EQ(inner, merged.Find(3)->AsTypedVariantMap()) << "merging moves the values";
    EXPECT_EQ(3u, source.GetCount()) << "the source keeps its entries";
    // The key remains in the source but its value has been moved out, so the inner map now belongs
    // to merged alone.
    EXPECT_EQ(dvt_None, source.Find(3)->m_eType);

    // The copy constructor is checked through the text form, which covers the keys and the nested
    // map in one comparison.
    TypedVariantMap copied(merged);
    EXPECT_STREQ(merged.ToString().c_str(), copied.ToString().c_str());
}

TEST(TypedVariantMap, GetOrAddAndSetters)
{
    TypedVariantMap map;
    auto listener = VariantTest::Listen(map);
    TypedVariant& added = map.GetOrAdd(4, dvt_Int32, 1);
    EXPECT_EQ(dvt_Int32, added.m_eType);
    EXPECT_EQ(1u, added.m_uiFlags);
    // The key exists, so the other type and flags are ignored and the same entry comes back.
    EXPECT_EQ(&added, &map.GetOrAdd(4, dvt_Float, 0));
    // GetOrAdd is silent even when it creates the entry; a caller that fills the entry gets no
    // notification from this call.
    EXPECT_TRUE(listener->m_Changes.empty());

    map.SetString16(5, u"wide");
    EXPECT_EQ(dvt_char16, map.Find(5)->m_eType);
    // Four characters and the terminator; the count is in elements, not bytes.
    EXPECT_EQ(5u, map.Find(5)->m_Value.GetCount());

    TypedVariant value;
    value.m_eType = dvt_UInt32;
    value.m_Value.m_Payload.m_uiValue = 3;
    map.Set(6, value);
    EXPECT_TRUE(value.IsNone()) << "Set moves the value in";
    // A null value means removal.
    map.SetOrRemove(6, nullptr);
    EXPECT_EQ(nullptr, map.Find(6));
    // A null map still creates the entry: it has the map code but neither count nor flags, so no
    // map object is attached.
    map.SetMap(7, nullptr);
    EXPECT_EQ(dvt_TypedVariantMap, map.Find(7)->m_eType);
    EXPECT_EQ(0u, map.Find(7)->m_Value.m_uiCountAndFlags);
    map.Clear();
    EXPECT_EQ(0u, map.GetCount());

    // The manager is declared before the map that uses it, so it is destroyed after it.
    TypedVariantManager names;
    TypedVariantMap named(&names);
    TypedVariantMapWriter writer(named);
    writer.SetInt("TURN", 3);
    writer.SetString("LEADER", "Cleopatra");
    // The writer stores under the hash of the name, so a reader that knows the name can find the
    // entry without the manager.
    EXPECT_EQ(3, named.FindOrNone(HashVariantKeyName("TURN")).m_Value.m_Payload.m_iValue);
    EXPECT_STREQ("LEADER", names.GetKeyName(HashVariantKeyName("LEADER"))) << "the writer registers the names";
}

TEST(TypedVariantVectorMap, AppendFromKeepsDuplicatesAndFindsTheOlder)
{
    TypedVariantVectorMap vectorMap;
    vectorMap.SetInt(1, 10);
    TypedVariantMap map;
    map.SetInt(1, 20);
    map.SetInt(2, 30);
    // The entries are now 1 with 10, 1 with 20 and 2 with 30.
    vectorMap.AppendFrom(map, nullptr, true);
    ASSERT_EQ(3u, vectorMap.GetCount());
    EXPECT_EQ(10, vectorMap.Find(1)->m_Value.m_Payload.m_iValue);
    EXPECT_EQ(dvt_None, map.Find(1)->m_eType) << "the source values were moved";

    // Attached only after the setup, so the count starts at zero for the removal.
    auto listener = VariantTest::Listen(vectorMap);
    // Removes a single entry, the one Find would return, and so uncovers the second entry of key
    // 1.
    vectorMap.Remove(1);
    EXPECT_EQ(2u, vectorMap.GetCount());
    EXPECT_EQ(20, vectorMap.Find(1)->m_Value.m_Payload.m_iValue);
    ASSERT_EQ(1u, listener->m_Changes.size());
    // The comparison is with the uncovered 20, not with the removed 10, so nothing is reported.
    vectorMap.SetInt(1, 20);
    EXPECT_EQ(1u, listener->m_Changes.size()) << "unchanged value";
}

TEST(TypedVariantVector, Operations)
{
    TypedVariantVector vector;
    vector.AppendInt(1);
    vector.AppendString("b");
    TypedVariant extra;
    extra.m_eType = dvt_Int32;
    extra.m_Value.m_Payload.m_iValue = 9;
    // Inserting at 0 shifts the others up: the vector is now 9, 1, "b".
    vector.Insert(0, extra);
    EXPECT_EQ(dvt_Int32, extra.m_eType) << "an insert in range stores a copy";
    ASSERT_EQ(3u, vector.GetCount());
    EXPECT_EQ(9, vector.GetAt(0)->m_Value.m_Payload.m_iValue);
    EXPECT_EQ(nullptr, vector.GetAt(3));
    EXPECT_FALSE(vector.RemoveAt(3));
    // Elements are identified by address. The local value equals the first element but is not in
    // the vector, so nothing is removed.
    EXPECT_FALSE(vector.Remove(&extra));
    // Position 2 is "b", which leaves 9 and 1.
    EXPECT_TRUE(vector.Remove(vector.GetAt(2)));
    EXPECT_EQ(2u, vector.GetCount());

    TypedVariantVector other;
    other.AppendInt(5);
    // With true the taken elements are appended, giving 9, 1, 5. The other vector keeps its count,
    // but its element is now empty.
    vector.TakeFrom(other, true);
    EXPECT_EQ(3u, vector.GetCount());
    EXPECT_EQ(1u, other.GetCount());
    EXPECT_TRUE(other.GetAt(0)->IsNone());
    // Copying replaces the single empty element, so the count is 3 and not 4.
    other.CopyFrom(vector);
    EXPECT_EQ(3u, other.GetCount());
    // With false the old contents are replaced, so the count stays 3 instead of growing to 6, and
    // the other vector ends up empty.
    vector.TakeFrom(other, false);
    EXPECT_EQ(3u, vector.GetCount());
    EXPECT_EQ(0u, other.GetCount());
}

TEST(TypedVariantManager, KeysAndNames)
{
    TypedVariantManager manager;
    // Literal values pin the hash function. Keys are these hashes, so a changed function would no
    // longer find entries stored under the old ones.
    EXPECT_EQ(0xD08444C1u, manager.RegisterKey("CONFIGURATION_TYPE"));
    EXPECT_EQ(0x7F712264u, manager.RegisterKey("CONFIGURATION_GAME"));
    const VariantKeyInfo* info = nullptr;
    const char* name = nullptr;
    ASSERT_TRUE(manager.LookupKey(0xD08444C1u, &info, &name));
    EXPECT_STREQ("CONFIGURATION_TYPE", name);
    // Declaring a known key adds its type but does not rename it.
    manager.DeclareKey(0xD08444C1u, "OTHER_NAME", dvt_Int32, 1);
    ASSERT_TRUE(manager.LookupKey(0xD08444C1u, &info, &name));
    EXPECT_STREQ("CONFIGURATION_TYPE", name) << "the first name stays";
    EXPECT_EQ(dvt_Int32, info->m_eType);
    EXPECT_FALSE(manager.LookupKey(1234, &info, &name));
    const uint32_t localKey = manager.RegisterKey("ONLY_IN_A_LOCAL_MANAGER");
    EXPECT_EQ(nullptr, TypedVariantManager::GetDefault()->GetKeyName(localKey)) << "managers keep separate names";

    // Many names, one of them longer than a block.
    std::string longName(20000, 'n');
    for (int i = 0; i < 2000; ++i)
        manager.RegisterKey(("KEY_" + std::to_string(i)).c_str());
    // Registered after the many short names, so the two lookups below check both the long name
    // itself and that a short one is still intact.
    const uint32_t longKey = manager.RegisterKey(longName.c_str());
    EXPECT_EQ(longName, manager.GetKeyName(longKey));
    EXPECT_STREQ("KEY_1999", manager.GetKeyName(manager.HashKeyName("KEY_1999")));
    manager.Clear();
    // Both output pointers may be null when only the presence of a key matters.
    EXPECT_FALSE(manager.LookupKey(longKey, nullptr, nullptr));
}

TEST(TypedVariantManager, AllocationAndFactories)
{
    TypedVariantManager manager;
    Variant cell;
    // 1 << 24 is 16777216, one more than the largest count of 16777215.
    EXPECT_FALSE(manager.Allocate(1, 1u << 24, cell)) << "the count must fit in 24 bits";
    ASSERT_TRUE(manager.Allocate(4, 2, cell));
    // The low 24 bits hold the count of 2, and the flags sit above them.
    EXPECT_EQ(0x21000002u, cell.m_uiCountAndFlags);
    // Marks the last element, so the larger block can be checked for the old contents.
    static_cast<uint32_t*>(cell.m_Payload.m_pData)[1] = 77;
    ASSERT_TRUE(manager.Reallocate(4, 4, cell));
    EXPECT_EQ(77u, static_cast<uint32_t*>(cell.m_Payload.m_pData)[1]);
    EXPECT_TRUE(manager.Free(cell));
    // The second call finds nothing left to free and reports it by returning false.
    EXPECT_FALSE(manager.Free(cell));
    cell.Reset();

    // The array flag is set without the owned flag, so the cell points at memory the manager did
    // not allocate.
    uint32_t borrowed = 5;
    cell.m_Payload.m_pData = &borrowed;
    cell.m_uiCountAndFlags = VF_Array | 1;
    cell.m_uiElementSize = 4;
    EXPECT_FALSE(manager.Reallocate(4, 2, cell)) << "borrowed memory is not reallocated";

    TypedVariant value;
    // There is no data and the count is 0, so the owned flag passed in is dropped: the result is
    // an empty array that keeps its element size.
    EXPECT_TRUE(manager.MakeData(value, dvt_Float, nullptr, 4, 0, VF_Owned));
    EXPECT_EQ(VF_Array, value.m_Value.m_uiCountAndFlags);
    EXPECT_EQ(4u, value.m_Value.m_uiElementSize);
    const bool flags[] = {true, false};
    ASSERT_TRUE(manager.MakeBoolArray(value, flags, 2));
    EXPECT_EQ(dvt_Bool, value.m_eType);
    TypedVariant clone;
    manager.Clone(clone, value);
    // The clone has its own block, which is why both values are released at the end.
    EXPECT_NE(value.m_Value.m_Payload.m_pData, clone.m_Value.m_Payload.m_pData);
    // The value still holds the bool array here, and the vector takes its place.
    manager.CreateTypedVariantVector(value);
    EXPECT_NE(nullptr, value.AsTypedVariantVector());
    manager.ReleaseValue(value);
    manager.ReleaseValue(clone);

    // Built by hand with the code and flag of an untyped map but no object behind it.
    TypedVariant map;
    map.m_eType = dvt_VariantMap;
    map.m_Value.m_uiCountAndFlags = VF_VariantMapObject;
    TypedVariant copy;
    copy.CopyFrom(map, &manager);
    EXPECT_TRUE(copy.IsNone()) << "untyped maps are not copied";
}
