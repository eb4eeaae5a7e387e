// The block-allocated list under every SDK queue.
#include <vector>

#include <gtest/gtest.h>

#include "Tamber/Framework/SharedList.h"
#include "TamberTestSupport.h"

namespace SharedListTests {

TEST(SharedList, NodesComeFromBlocksAndPositionsMustBelongToTheList)
{
    tamber::tamberlist_shared<int> list;
    tamber::tamberlist_shared<int> other;
    for (int i = 0; i < 9; ++i)
        ASSERT_NE(list.push_back(i), nullptr);
    // Nine nodes do not fit in one block, so the last push adds a second.
    EXPECT_EQ(list.blockCount(), 2u);
    auto* stranger = other.push_back(99);
    // A node of another list is refused with null, and the contents checked below show that 100
    // was not inserted.
    EXPECT_EQ(list.insert(stranger, 100), nullptr);
    EXPECT_NE(list.push_front(-1), nullptr);
    // After the push_front, begin() holds -1, so its next node is the one holding 0.
    list.erase(list.begin()->next); // 0
    std::vector<int> values;
    for (auto* node = list.begin(); node != nullptr; node = node->next)
        values.push_back(node->value);
    EXPECT_EQ(values, (std::vector<int>{-1, 1, 2, 3, 4, 5, 6, 7, 8}));
    // Freed nodes are reused before a block is added.
    EXPECT_NE(list.push_back(9), nullptr);
    EXPECT_EQ(list.blockCount(), 2u);
    EXPECT_EQ(list.size(), 10u);
    list.clear();
    EXPECT_EQ(list.size(), 0u);
    EXPECT_EQ(list.blockCount(), 0u);
    int value = 0;
    EXPECT_FALSE(list.pop_front(value));
}

TEST(SharedList, AFailedBlockAllocationInsertsNothing)
{
    // 100 failures outlast the three tries of the retry ladder, so the first push gets no block.
    TamberTest::MemoryProbe::install(100);
    tamber::tamberlist_shared<int> list;
    EXPECT_EQ(list.push_back(1), nullptr);
    EXPECT_EQ(list.size(), 0u);
    // The same list must work once memory is back, which shows that the failed push left it
    // consistent.
    TamberTest::MemoryProbe::failuresLeft = 0;
    EXPECT_NE(list.push_back(1), nullptr);
}

} // namespace SharedListTests
