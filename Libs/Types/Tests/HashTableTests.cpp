/*
 * Checks the bucket layout, growth, rehashing and value handling of a hash table with uint32_t
 * keys. The tests look at the raw bucket array as well as the public lookups, because a node in
 * the wrong bucket can still be seen by ForEach while Find misses it.
 */
#include "Types/HashTable.h"

#include <gtest/gtest.h>

#include <map>
#include <string>

namespace HashTableTests
{
struct Colour
{
    float r, g, b, a;
};

// Copies the table into an ordered map for comparison. emplace refuses a key it already holds, so
// a node visited twice fails the test.
std::map<uint32_t, int> Contents(const Types::HashTable<int>& table)
{
    std::map<uint32_t, int> seen;
    table.ForEach([&seen](uint32_t key, int value) { EXPECT_TRUE(seen.emplace(key, value).second) << key; });
    return seen;
}
} // namespace HashTableTests

using namespace HashTableTests;

TEST(HashTable, StartsWithOneBucketAndDoublesWhenTheLoadFactorPassesOne)
{
    Types::HashTable<int> table;
    EXPECT_EQ(table.BucketCount(), 1u);
    // The array has one slot past the last bucket, and it must hold the end marker after each
    // growth too.
    EXPECT_EQ(table.Buckets()[1], Types::HashTableCore::EndMarker());
    // Sizes at which the bucket count changes: past 1, 2, 4, 8 nodes.
    const struct
    {
        uint32_t size;
        uint32_t buckets;
    } steps[] = {{1, 1}, {2, 2}, {3, 4}, {4, 4}, {5, 8}, {9, 16}, {17, 32}};
    // Carried over between steps, so one table grows throughout. Four nodes in four buckets stay
    // put; the fifth passes a load factor of one and gives eight.
    uint32_t inserted = 0;
    for (const auto& step : steps)
    {
        while (inserted < step.size)
        {
            ASSERT_NE(table.FindOrInsert(inserted * 7919u), nullptr);
            ++inserted;
        }
        EXPECT_EQ(table.BucketCount(), step.buckets) << "size " << step.size;
        EXPECT_EQ(table.Buckets()[step.buckets], Types::HashTableCore::EndMarker());
    }
}

TEST(HashTable, RehashKeepsEveryNodeInTheBucketOfItsKey)
{
    Types::HashTable<int> table;
    std::map<uint32_t, int> expected;
    // Keys that collide modulo small powers of two, and the extremes.
    for (uint32_t i = 0; i < 200; ++i)
    {
        // Index 5 gives 5 * 64 + 2 = 322. The added remainder is at most 2, below the stride of
        // 64, so no two keys are equal.
        const uint32_t key = i < 2 ? (i ? 0xFFFFFFFFu : 0u) : i * 64u + (i % 3);
        ASSERT_TRUE(table.Set(key, static_cast<int>(i)));
        expected[key] = static_cast<int>(i);
    }
    for (uint32_t buckets : {3u, 1u, 1000u, 0u, 256u})
    {
        SCOPED_TRACE(buckets);
        ASSERT_TRUE(table.Rehash(buckets));
        // A request for zero buckets is expected to leave one.
        const uint32_t count = buckets ? buckets : 1u;
        EXPECT_EQ(table.BucketCount(), count);
        EXPECT_EQ(table.Size(), expected.size());
        EXPECT_EQ(Contents(table), expected);
        for (uint32_t b = 0; b < count; ++b)
            for (auto* node = table.Buckets()[b]; node; node = node->next)
                EXPECT_EQ(node->key % count, b);
        for (const auto& [key, value] : expected)
            ASSERT_NE(table.Find(key), nullptr) << key;
    }
}

TEST(HashTable, SetOverwritesFindMissesAndClearEmpties)
{
    Types::HashTable<Colour> table;
    EXPECT_EQ(table.Find(5), nullptr);
    ASSERT_TRUE(table.Set(5, {1, 0, 0, 1}));
    ASSERT_TRUE(table.Set(5, {0, 1, 0, 0.5f}));
    EXPECT_EQ(table.Size(), 1u);
    ASSERT_NE(table.Find(5), nullptr);
    EXPECT_EQ(table.Find(5)->g, 1.0f);
    EXPECT_EQ(table.Find(5)->a, 0.5f);
    EXPECT_EQ(table.Find(6), nullptr);
    // FindOrInsert adds the missing key 6, which Find has just reported as absent.
    EXPECT_EQ(table.FindOrInsert(6)->r, 0.0f) << "new values start at zero";
    table.Clear();
    EXPECT_EQ(table.Size(), 0u);
    EXPECT_EQ(table.Find(5), nullptr);
    ASSERT_TRUE(table.Set(5, {0, 0, 1, 1})) << "usable after Clear";
    EXPECT_EQ(table.Find(5)->b, 1.0f);
}
