#include "Types/ArrayMap.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <memory>
#include <vector>

namespace
{
// A value whose default state shows: a reused slot that kept an old value is caught.
struct Record
{
    int32_t number = -1;
    std::vector<int32_t> items;
};

// Fills `count` keys (1, 2, ...) with values, clears, and fills `again` keys: every appended
// value must read as new, in place and on the heap, after growth and after clearing.
template <uint32_t InPlace> void AppendsAfterClearAndGrowthReadAsNew(uint32_t count, uint32_t again)
{
    Types::ArrayMap<uint32_t, Record, InPlace> map;
    Types::ArrayMap<uint32_t, std::unique_ptr<int32_t>, InPlace> owners;
    for (uint32_t round = 0; round < 2; ++round)
    {
        const uint32_t n = round == 0 ? count : again;
        for (uint32_t key = 1; key <= n; ++key)
        {
            Record& record = map.Append(key);
            EXPECT_EQ(record.number, -1) << "key " << key << " round " << round;
            EXPECT_TRUE(record.items.empty()) << "key " << key << " round " << round;
            record.number = static_cast<int32_t>(key);
            record.items.assign(3, 7);
            std::unique_ptr<int32_t>& owner = owners.Set(key);
            EXPECT_EQ(owner, nullptr) << "key " << key << " round " << round;
            owner = std::make_unique<int32_t>(static_cast<int32_t>(key));
        }
        ASSERT_EQ(map.Count(), n);
        for (uint32_t key = 1; key <= n; ++key)
        {
            const Record* found = map.Find(key);
            ASSERT_NE(found, nullptr) << key;
            EXPECT_EQ(found->number, static_cast<int32_t>(key));
            ASSERT_NE(owners.Find(key), nullptr) << key;
            EXPECT_EQ(**owners.Find(key), static_cast<int32_t>(key));
        }
        // Cleared slots hold the default key (0): it is not found past the count.
        EXPECT_EQ(map.Find(0), nullptr);
        EXPECT_EQ(map.Find(n + 1), nullptr);
        map.Clear();
        owners.Clear();
        EXPECT_EQ(map.Find(1), nullptr);
        EXPECT_EQ(map.Find(0), nullptr);
    }
}
} // namespace

TEST(TypesArrayMap, AppendedValuesReadAsNewInPlaceOnTheHeapAndAfterClearing)
{
    struct Case
    {
        uint32_t count;
        uint32_t again;
    };
    // Fewer than the in-place keys, all of them, past them (to the heap), then again after
    // clearing with fewer and with more.
    const Case cases[] = {{3, 2}, {8, 8}, {9, 3}, {2, 40}, {40, 17}};
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.count << " then " << c.again);
        AppendsAfterClearAndGrowthReadAsNew<2>(c.count, c.again);
        AppendsAfterClearAndGrowthReadAsNew<8>(c.count, c.again);
        AppendsAfterClearAndGrowthReadAsNew<16>(c.count, c.again);
    }
}

TEST(TypesArrayMap, FindGivesTheFirstOfEqualKeysAndNothingPastTheCount)
{
    for (uint32_t count = 0; count <= 8; ++count)
    {
        Types::ArrayMap<uint32_t, uint32_t, 8> map;
        // Every key 5: the first wins; keys of cleared slots (0) are past the count.
        for (uint32_t i = 0; i < count; ++i)
            map.Append(5) = i;
        const uint32_t* found = map.Find(5);
        if (count == 0)
            EXPECT_EQ(found, nullptr);
        else
        {
            ASSERT_NE(found, nullptr) << count;
            EXPECT_EQ(*found, 0u) << count;
        }
        EXPECT_EQ(map.Find(0), nullptr) << count;
    }
}
