/*
 * Checks two pieces of process-wide state: the store of counted map copies, and the
 * dirty-component sets with their table of message keys. The store tests share a fixture that
 * empties the store and restarts its ids, so exact ids can be expected. The dirty state has no
 * such reset, so those tests use message types of their own and destroy the sets they create. A
 * component reaches a set either through a direct add or through a message type the set subscribed
 * to, and the second way also needs a nonzero flag for the key.
 */
#include <gtest/gtest.h>

#include "App/GameCoreSupport/Host/GameCore_Utility_DirtyComponentsManager.h"
#include "App/GameCoreSupport/Host/Utility_TypedVariantMapReference.h"
#include "DataVariant/Data_TypedVariantMap.h"

namespace
{
class MapStoreTest : public ::testing::Test
{
protected:
    void SetUp() override
    {
        TypedVariantMapStore::Clear();
        // Clear leaves the id counter alone, so without this the ids would depend on which tests
        // ran before.
        TypedVariantMapStore::SetNextIdForTests(1);
    }
    void TearDown() override { TypedVariantMapStore::Clear(); }
};

TEST_F(MapStoreTest, IdsCountReleaseAndClear)
{
    Data::TypedVariantMap source;
    source.SetInt(7, 70);
    Data::TypedVariantMap* copy = nullptr;
    EXPECT_EQ(TypedVariantMapStore::Add(&source, &copy), 1u);
    ASSERT_NE(copy, nullptr);
    EXPECT_NE(copy, &source);
    // Changing the source after the add shows whether the store copied it: the stored value has to
    // stay 70.
    source.SetInt(7, 71);
    ASSERT_NE(copy->Find(7), nullptr);
    EXPECT_EQ(copy->Find(7)->m_Value.m_Payload.m_iValue, 70) << "the store keeps its own copy";
    EXPECT_EQ(TypedVariantMapStore::Add(&source), 2u);
    EXPECT_EQ(TypedVariantMapStore::Find(1), copy);

    // The count starts at 1, so the first release already destroys the copy. The second one finds
    // no entry and gives 0 as well, so the result does not tell the two apart.
    EXPECT_EQ(TypedVariantMapStore::ReleaseById(1), 0);
    EXPECT_EQ(TypedVariantMapStore::Find(1), nullptr);
    EXPECT_EQ(TypedVariantMapStore::ReleaseById(1), 0);
    // The pointer is stale by now and serves only as an address to compare. Entry 2 still lives,
    // so its map cannot have the same address.
    EXPECT_EQ(TypedVariantMapStore::ReleaseByObject(copy), 0) << "a released copy is not found again";
    EXPECT_EQ(TypedVariantMapStore::ReleaseByObject(nullptr), 0);
    EXPECT_EQ(TypedVariantMapStore::GetCount(), 1u);

    TypedVariantMapStore::Clear();
    EXPECT_EQ(TypedVariantMapStore::Find(2), nullptr);
    // Ids 1 and 2 were used before the clear, so the next is 3. A null source still makes an
    // entry.
    EXPECT_EQ(TypedVariantMapStore::Add(nullptr), 3u) << "numbering goes on after a clear";
}

TEST_F(MapStoreTest, ReleaseByObjectFindsTheCopyAndIdsSkipZeroOnWrap)
{
    Data::TypedVariantMap* copy = nullptr;
    // Starts at the largest id, so the first add uses 0xFFFFFFFF and the second must get 1, not 0.
    TypedVariantMapStore::SetNextIdForTests(0xFFFFFFFFu);
    EXPECT_EQ(TypedVariantMapStore::Add(nullptr, &copy), 0xFFFFFFFFu);
    EXPECT_EQ(TypedVariantMapStore::Add(nullptr), 1u);
    EXPECT_EQ(TypedVariantMapStore::ReleaseByObject(copy), 0);
    EXPECT_EQ(TypedVariantMapStore::Find(0xFFFFFFFFu), nullptr);
    EXPECT_NE(TypedVariantMapStore::Find(1), nullptr);
}

// Message types unique to these tests: the dirty state is process-wide and never cleared.
constexpr uint32_t kTypeA = 0x7E570001u;
constexpr uint32_t kTypeB = 0x7E570002u;
constexpr uint32_t kUnitKey = 0xF0548BB7u;

TEST(DirtyComponentsTest, KeyTableFlagsAndLookups)
{
    // Holds only while nothing in the process has touched kTypeA, so this check has to come before
    // the registration.
    EXPECT_EQ(GameCore::GetDirtyMessageKeyFlag(kTypeA, kUnitKey), 0u) << "unknown type";
    GameCore::RegisterDirtyMessageType(kTypeA);
    EXPECT_EQ(GameCore::GetDirtyMessageKeyFlag(kTypeA, kUnitKey), 0u) << "registered, key unknown";
    GameCore::SetDirtyMessageKey(kTypeA, kUnitKey, 1);
    EXPECT_EQ(GameCore::GetDirtyMessageKeyFlag(kTypeA, kUnitKey), 1u);
    // A key set to 0 reads the same as a key that was never set.
    GameCore::SetDirtyMessageKey(kTypeA, kUnitKey, 0);
    EXPECT_EQ(GameCore::GetDirtyMessageKeyFlag(kTypeA, kUnitKey), 0u);
    GameCore::RegisterDirtyMessageType(kTypeA);
    GameCore::SetDirtyMessageKey(kTypeA, kUnitKey, 3);
    EXPECT_EQ(GameCore::GetDirtyMessageKeyFlag(kTypeA, kUnitKey), 3u) << "registering again keeps the pairs";
}

TEST(DirtyComponentsTest, SetsCollectOncePerObjectAndOnlyWhenSubscribed)
{
    // kTypeB is never registered here, so setting a key has to be enough to make the type usable.
    GameCore::SetDirtyMessageKey(kTypeB, kUnitKey, 1);
    GameCore::SetDirtyMessageKey(kTypeB, 0x23739F42u, 0);
    DirtyComponents* subscribed = DirtyComponents::Create();
    DirtyComponents* other = DirtyComponents::Create();
    ASSERT_TRUE(DirtyComponents::Subscribe(subscribed, kTypeB));
    // Subscribing again succeeds but must not add a second subscription; the result 1 of the first
    // AddDirtyComponent below depends on that.
    ASSERT_TRUE(DirtyComponents::Subscribe(subscribed, kTypeB));
    EXPECT_FALSE(DirtyComponents::Subscribe(subscribed, 0));

    const ComponentID unit{2, 1, 17};
    EXPECT_EQ(GameCore::AddDirtyComponent(kTypeB, kUnitKey, unit), 1u) << "one set, subscribed once";
    // The result counts the sets that newly took the component, so repeating the same one gives 0.
    EXPECT_EQ(GameCore::AddDirtyComponent(kTypeB, kUnitKey, unit), 0u);
    EXPECT_EQ(GameCore::AddDirtyComponent(kTypeB, 0x23739F42u, ComponentID{2, 2, 5}), 0u) << "flag 0";
    EXPECT_EQ(DirtyComponents::GetCount(subscribed), 1u);
    EXPECT_EQ(DirtyComponents::GetCount(other), 0u);
    ComponentID entry{};
    ASSERT_TRUE(DirtyComponents::GetEntry(subscribed, 0, &entry));
    EXPECT_EQ(entry, unit);
    EXPECT_FALSE(DirtyComponents::GetEntry(subscribed, 1, &entry));

    // A direct add needs no subscription and no key flag.
    EXPECT_TRUE(DirtyComponents::Add(other, ComponentID{3, 1, 17}));
    EXPECT_FALSE(DirtyComponents::Add(other, ComponentID{3, 1, 17}));
    EXPECT_TRUE(DirtyComponents::Add(other, ComponentID{3, 2, 17})) << "the type is part of equality";
    EXPECT_EQ(DirtyComponents::GetCount(other), 2u);
    EXPECT_TRUE(DirtyComponents::Clear(other));
    EXPECT_EQ(DirtyComponents::GetCount(other), 0u);

    EXPECT_TRUE(DirtyComponents::Destroy(subscribed));
    // From here on the pointer is only a handle to look up, and each call has to refuse it.
    EXPECT_FALSE(DirtyComponents::IsLive(subscribed));
    EXPECT_FALSE(DirtyComponents::Destroy(subscribed)) << "a destroyed set is not live";
    EXPECT_FALSE(DirtyComponents::Add(subscribed, unit));
    // Uses a component not added before, so the 0 cannot come from the duplicate check.
    EXPECT_EQ(GameCore::AddDirtyComponent(kTypeB, kUnitKey, ComponentID{4, 1, 1}), 0u) << "unsubscribed on destroy";
    EXPECT_TRUE(DirtyComponents::Destroy(other));
}
} // namespace
