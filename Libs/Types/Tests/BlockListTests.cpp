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

namespace
{
// A record that owns a resource: it counts the live resources, and a moved-from record owns none.
struct Owner
{
    static inline int live = 0;
    int* resource = nullptr;
    int id = 0;

    explicit Owner(int value) : resource(new int(value)), id(value) { ++live; }
    Owner(Owner&& other) noexcept : resource(other.resource), id(other.id) { other.resource = nullptr; }
    Owner& operator=(Owner&& other) noexcept
    {
        if (this != &other)
        {
            Drop();
            resource = other.resource;
            id = other.id;
            other.resource = nullptr;
        }
        return *this;
    }
    ~Owner() { Drop(); }
    void Drop()
    {
        if (resource)
            --live;
        delete resource;
        resource = nullptr;
    }
};

TEST(BlockListOwners, RemovalMovesTheLastRecordWithItsResourceAndClearDestroysEvery)
{
    Owner::live = 0;
    {
        Types::BlockList<Owner, 3> list;
        for (int i = 0; i < 7; ++i)
            ASSERT_TRUE(list.Append(Owner(i)));
        EXPECT_EQ(Owner::live, 7);
        list.RemoveAt(1); // the last (6) moves into slot 1; 1's resource is freed
        EXPECT_EQ(Owner::live, 6);
        ASSERT_EQ(list.Count(), 6u);
        EXPECT_EQ(list[1].id, 6);
        ASSERT_NE(list[1].resource, nullptr);
        EXPECT_EQ(*list[1].resource, 6);
        list.RemoveAt(list.Count() - 1); // the last itself: destroyed in place
        EXPECT_EQ(Owner::live, 5);
        list.VisitAndRemove([](Owner& o) { return o.id % 2 == 0; });
        int remaining = 0;
        list.ForEach([&](Owner& o) {
            EXPECT_NE(o.id % 2, 0);
            EXPECT_EQ(*o.resource, o.id);
            ++remaining;
        });
        EXPECT_EQ(Owner::live, remaining);
        list.Clear();
        EXPECT_EQ(Owner::live, 0);
        list.Append(Owner(9));
    } // the list's destructor ends the last one
    EXPECT_EQ(Owner::live, 0);
}
} // namespace
