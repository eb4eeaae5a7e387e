/*
 * Checks where InsertPointer places an element, when it grows the array and which calls it
 * refuses. The stored pointers are small numbers cast to void*, so contents can be written as
 * plain lists and compared after being cast back. Nothing may dereference them.
 */
#include "Types/PointerVector.h"

#include <gtest/gtest.h>

#include <cstdint>
#include <vector>

namespace
{

void* P(uintptr_t value)
{
    return reinterpret_cast<void*>(value);
}

std::vector<uintptr_t> Values(const Types::PointerVector& vector)
{
    std::vector<uintptr_t> values;
    for (uint32_t i = 0; i < vector.Count(); ++i)
        values.push_back(reinterpret_cast<uintptr_t>(vector[i]));
    return values;
}

// Builds {1, 2, ..., count} with the given spare capacity.
void Build(Types::PointerVector& vector, uint32_t count)
{
    for (uint32_t i = 0; i < count; ++i)
    {
        void* value = P(i + 1);
        // A failed ASSERT leaves only this helper, so the calling test would carry on with a
        // vector that is too short.
        ASSERT_TRUE(vector.InsertPointer(vector.Count(), &value));
    }
}

TEST(PointerVector, InsertAtEveryPositionAndGrowth)
{
    struct Case
    {
        uint32_t count;
        uint32_t position;
        std::vector<uintptr_t> expected;
    };
    // Counts 0, 1, 2, 4 are full (capacity doubles); 3 has one spare slot.
    const Case cases[] = {
        {0, 0, {99}},          {1, 0, {99, 1}},       {1, 1, {1, 99}},          {3, 0, {99, 1, 2, 3}},
        {3, 2, {1, 2, 99, 3}}, {3, 3, {1, 2, 3, 99}}, {4, 1, {1, 99, 2, 3, 4}}, {4, 4, {1, 2, 3, 4, 99}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << "count " << c.count << " at " << c.position);
        Types::PointerVector vector;
        Build(vector, c.count);
        // Taken before the insertion, since the expected growth depends on whether a slot was
        // free.
        const uint32_t capacity = vector.Capacity();
        void* value = P(99);
        ASSERT_TRUE(vector.InsertPointer(c.position, &value));
        EXPECT_EQ(Values(vector), c.expected);
        // From 3 elements the capacity stays 4, from 4 it becomes 8, and from none it becomes 1.
        EXPECT_EQ(vector.Capacity(), c.count < capacity ? capacity : (c.count ? c.count * 2 : 1));
    }
}

TEST(PointerVector, InsertingAnElementOfTheVectorItself)
{
    // Spare capacity (the source slot moves up) and full (the array is reallocated).
    for (uint32_t count : {3u, 4u})
    {
        SCOPED_TRACE(count);
        Types::PointerVector vector;
        Build(vector, count);
        ASSERT_EQ(vector.Count() < vector.Capacity(), count == 3);
        std::vector<uintptr_t> expected = Values(vector);
        // For {1, 2, 3} the expected result is {1, 3, 2, 3}.
        expected.insert(expected.begin() + 1, expected[2]);
        // The argument is the address of a slot inside the array. Its value has to be fetched
        // before elements shift or the old array goes away, otherwise a neighbour or freed memory
        // would be stored.
        ASSERT_TRUE(vector.InsertPointer(1, &vector.Data()[2]));
        EXPECT_EQ(Values(vector), expected);
    }
}

TEST(PointerVector, PositionPastTheEndIsRefused)
{
    Types::PointerVector vector;
    Build(vector, 2);
    void* value = P(5);
    // With two elements, position 2 would append; 3 would leave a gap.
    EXPECT_FALSE(vector.InsertPointer(3, &value));
    // The position is valid here, so the refusal comes from the null address alone. Neither
    // refused call may alter the contents.
    EXPECT_FALSE(vector.InsertPointer(0, nullptr));
    EXPECT_EQ(Values(vector), (std::vector<uintptr_t>{1, 2}));
    vector.Release();
    EXPECT_EQ(vector.Count(), 0u);
    EXPECT_EQ(vector.Data(), nullptr);
}

} // namespace
