// The index-linked record arrays: creation order in the active list, and the free list that
// hands low indices out first.
#include "Particle/Particle_SDK/IndexLinkedArray.h"

#include <gtest/gtest.h>

namespace IndexLinkedArrayTests
{
struct Record : Particle::IndexLinkedRecord
{
    int value = 0;
};

std::vector<uint32_t> Active(const Particle::IndexLinkedArray<Record>& array)
{
    std::vector<uint32_t> order;
    for (uint32_t i = array.First(); i != Particle::kListEnd; i = array.Next(i))
        order.push_back(i);
    return order;
}

TEST(IndexLinkedArray, FreedRecordsComeBackLowestFirstAndNewOnesLinkLast)
{
    Particle::IndexLinkedArray<Record> array;
    for (int i = 0; i < 6; ++i)
        EXPECT_EQ(array.Take(), uint32_t(i));
    array[3].value = 7;
    // Free 4, then 1 (below the front: new front), then 5 (above it: right after the front).
    array.UnlinkIf([](uint32_t i) { return i == 4; });
    array.UnlinkIf([](uint32_t i) { return i == 1 || i == 5; });
    EXPECT_EQ(Active(array), (std::vector<uint32_t>{0, 2, 3}));
    EXPECT_FALSE(array.InUse(1));
    EXPECT_FALSE(array.InUse(-1));
    EXPECT_FALSE(array.InUse(6));
    EXPECT_EQ(array.Take(), 1u);
    EXPECT_EQ(array.Take(), 5u);
    EXPECT_EQ(array.Take(), 4u);
    EXPECT_EQ(array.Take(), 6u) << "appended once the free list is empty";
    EXPECT_EQ(Active(array), (std::vector<uint32_t>{0, 2, 3, 1, 5, 4, 6}));
    EXPECT_EQ(array[3].value, 7) << "a live record keeps its index and contents";
    EXPECT_EQ(array[1].value, 0) << "a reused record starts fresh";
}
} // namespace IndexLinkedArrayTests
