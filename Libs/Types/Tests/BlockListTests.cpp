#include "Types/BlockList.h"

#include <gtest/gtest.h>

#include <vector>

namespace
{
std::vector<int> Contents(const Types::BlockList<int, 3>& list)
{
    std::vector<int> out;
    list.ForEach([&](const int& v) { out.push_back(v); });
    return out;
}
} // namespace

TEST(BlockList, RemovalMovesTheLastElementAndBlocksAreReused)
{
    Types::BlockList<int, 3> list;
    for (int i = 0; i < 7; ++i)
        ASSERT_TRUE(list.Append(i));
    EXPECT_EQ(list.BlockCount(), 3u);
    list.RemoveAt(1); // 6 moves into slot 1; the last block empties and goes to the free chain
    EXPECT_EQ(Contents(list), (std::vector<int>{0, 6, 2, 3, 4, 5}));
    list.RemoveAt(5);
    EXPECT_EQ(Contents(list), (std::vector<int>{0, 6, 2, 3, 4}));
    list.RemoveAt(99);
    EXPECT_EQ(list.Count(), 5u) << "an index past the end removes nothing";
    EXPECT_EQ(list[3], 3);
    EXPECT_EQ(list.FindIndex([](int v) { return v == 4; }), 4);
    EXPECT_EQ(list.FindIndex([](int v) { return v == 42; }), -1);

    // Visiting with removal revisits the element moved into the hole.
    list.VisitAndRemove([](int v) { return v % 2 == 0; });
    EXPECT_EQ(Contents(list), (std::vector<int>{3}));
    list.VisitAndRemove([](int) { return true; });
    EXPECT_TRUE(list.IsEmpty());

    // Clearing keeps the blocks: filling again allocates none.
    for (int i = 0; i < 9; ++i)
        list.Append(i);
    list.Clear();
    for (int i = 0; i < 9; ++i)
        list.Append(i);
    EXPECT_EQ(list.BlockCount(), 3u);

    Types::BlockList<int, 3> other;
    other.Swap(list);
    EXPECT_EQ(other.Count(), 9u);
    EXPECT_TRUE(list.IsEmpty());
    other.Teardown();
    EXPECT_EQ(other.BlockCount(), 0u);
}
