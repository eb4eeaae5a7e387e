/*
 * Checks the growth step of VectorU32 for capacity, kept elements, 16-byte alignment and refusal.
 * The push leaves count alone, so Fill raises it after each push, while the tests look for the new
 * element at index count. The struct frees nothing by itself, hence the Release that ends the
 * tests.
 */
#include "Types/VectorU32.h"

#include <gtest/gtest.h>

#include <cstdint>

namespace
{
using Types::VectorU32;

// Fills {10, 11, ...} up to count with pushes that grow exactly.
void Fill(VectorU32& vector, uint32_t count)
{
    while (vector.count < count)
    {
        const uint32_t value = 10 + vector.count;
        // Asking for exactly count + 1 keeps capacity equal to count, so after Fill(vector, 4) the
        // array is full and one more push has to grow it.
        ASSERT_TRUE(VectorU32::GrowAndPushU32(vector, vector.count + 1, &value, true));
        ++vector.count;
    }
}

TEST(VectorU32, GrowthKeepsTheElementsAndWritesAtTheEnd)
{
    struct Case
    {
        const char* what;
        uint32_t required;
        bool exact;
        uint32_t capacity;
    };
    const Case cases[] = {
        {"doubles from 4 when one more is asked", 5, false, 8},
        {"exact growth takes what is asked", 5, true, 5},
        {"a large request beats doubling", 20, false, 20},
        {"room left: written in place", 4, false, 4},
        {"a request below the count still finds the slot", 2, false, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        VectorU32 vector;
        Fill(vector, 4);
        ASSERT_EQ(vector.capacity, 4u);
        // With count 3 and capacity 4 no growth is needed: 99 replaces the 13 at index 3, and the
        // loop below checks 10 to 12.
        if (c.required == 4)
            vector.count = 3; // one slot free
        const uint32_t pushed = 99;
        ASSERT_TRUE(VectorU32::GrowAndPushU32(vector, c.required, &pushed, c.exact));
        EXPECT_EQ(vector.capacity, c.capacity);
        EXPECT_EQ(vector.data[vector.count], 99u);
        for (uint32_t i = 0; i < vector.count; ++i)
            EXPECT_EQ(vector.data[i], 10 + i);
        EXPECT_EQ(reinterpret_cast<uintptr_t>(vector.data) % 16, 0u);
        VectorU32::Release(vector);
    }
}

TEST(VectorU32, AnElementFromTheOldArraySurvivesTheGrowth)
{
    VectorU32 vector;
    Fill(vector, 4);
    // The source pointer lies in the array that this growth frees, so 11 arrives only if it is
    // copied before the free.
    ASSERT_TRUE(VectorU32::GrowAndPushU32(vector, 5, &vector.data[1], false));
    EXPECT_EQ(vector.data[4], 11u);
    VectorU32::Release(vector);
}

TEST(VectorU32, AnImpossibleCapacityIsRefusedAndTheVectorKept)
{
    VectorU32 vector;
    Fill(vector, 2);
    uint32_t* before = vector.data;
    const uint32_t value = 7;
    // The capacity limit is UINT32_MAX / 4 elements, so this is refused before any allocation is
    // tried.
    EXPECT_FALSE(VectorU32::GrowAndPushU32(vector, UINT32_MAX, &value, true));
    EXPECT_EQ(vector.data, before);
    EXPECT_EQ(vector.capacity, 2u);
    EXPECT_EQ(vector.data[1], 11u);
    VectorU32::Release(vector);
}
} // namespace
