/*
 * Checks a doubly linked list whose elements sit in numbered slots, with END standing for no slot.
 * Slot numbers returned by the insert calls are kept and used later as anchors and for removal, so
 * the order of the steps matters: each expectation depends on which slots are free at that point.
 */
#include "Types/List.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <vector>

namespace
{

std::vector<int> ListValues(const Types::List<int>& list)
{
    std::vector<int> values;
    for (uint32_t i = list.Head(); i != Types::List<int>::END; i = list.Next(i))
        values.push_back(list[i]);
    return values;
}

// Follows the previous links from the tail. A link broken in one direction only would not show in
// ListValues.
std::vector<int> ListValuesBackwards(const Types::List<int>& list)
{
    std::vector<int> values;
    for (uint32_t i = list.Tail(); i != Types::List<int>::END; i = list.Previous(i))
        values.push_back(list[i]);
    return values;
}

} // namespace

TEST(TypesList, KeepsTheSharedLayout)
{
    using L = Types::List<void*>;
    EXPECT_EQ(L::END, 0x0FFFFFFFu);
    EXPECT_EQ(sizeof(L), 40u);
    EXPECT_EQ(sizeof(L::Slot), 16u);
    EXPECT_EQ(offsetof(L::Slot, m_Element), 8u);
}

TEST(TypesList, LinksRemovesAndReusesSlots)
{
    Types::List<int> list;
    EXPECT_EQ(list.Head(), Types::List<int>::END);
    const uint32_t a = list.PushBack(1);
    const uint32_t b = list.PushBack(2);
    const uint32_t c = list.PushBack(3);
    list.PushFront(0);
    list.InsertAfter(b, 25);
    EXPECT_EQ(ListValues(list), (std::vector<int>{0, 1, 2, 25, 3}));
    EXPECT_EQ(ListValuesBackwards(list), (std::vector<int>{3, 25, 2, 1, 0}));

    EXPECT_TRUE(list.Remove(b));
    EXPECT_FALSE(list.Remove(b)) << "a slot is removed once";
    EXPECT_FALSE(list.Remove(1000));
    // A failed insert returns END and must leave the order as it was, which the next line checks.
    EXPECT_EQ(list.InsertAfter(b, 9), Types::List<int>::END) << "a free slot is no anchor";
    EXPECT_EQ(ListValues(list), (std::vector<int>{0, 1, 25, 3}));
    // Slot numbers are reused, so one kept after Remove can come to name another element: b held 2
    // and now holds 4.
    EXPECT_EQ(list.PushBack(4), b) << "the freed slot is taken first";
    EXPECT_TRUE(list.Remove(c));
    EXPECT_TRUE(list.Remove(a));
    EXPECT_EQ(ListValues(list), (std::vector<int>{0, 25, 4}));
    EXPECT_EQ(ListValuesBackwards(list), (std::vector<int>{4, 25, 0}));
    EXPECT_EQ(list.GetCount(), 3u);
    EXPECT_EQ(list.Find(25), list.Next(list.Head()));
    EXPECT_EQ(list.Find(7), Types::List<int>::END);

    for (int i = 0; i < 100; ++i)
        list.PushBack(i);
    // Three elements were left, and 100 more make 103.
    EXPECT_EQ(list.GetCount(), 103u);
    list.Clear();
    EXPECT_TRUE(list.IsEmpty());
    EXPECT_EQ(ListValues(list), std::vector<int>{});
}
