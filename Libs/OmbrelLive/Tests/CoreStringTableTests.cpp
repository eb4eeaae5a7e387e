#include "OmbrelLive/Core/StringTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using OmbrelLive::StringTable;

TEST(OmbrelLiveStringTable, OffsetsBlockAndGrowth)
{
    StringTable table;
    EXPECT_EQ(table.Add(static_cast<const char*>(nullptr)), 0u);
    EXPECT_EQ(table.Block(), nullptr);
    EXPECT_EQ(table.Add("a"), 4u);
    EXPECT_EQ(table.Add(std::string("bc")), 6u);
    EXPECT_EQ(table.Add("a"), 4u);
    EXPECT_EQ(table.Used(), 9u);
    EXPECT_EQ(table.Capacity(), 4096u);
    EXPECT_EQ(std::memcmp(table.Block(), "<:>\0a\0bc\0\0", 10), 0);

    const uint32_t empty = table.Add("");
    EXPECT_EQ(empty, 9u);
    EXPECT_EQ(table.Add(""), empty);
    EXPECT_EQ(table.Used(), 10u);

    table.Clear();
    EXPECT_EQ(table.Used(), 0u);
    EXPECT_EQ(table.Capacity(), 0u);
    EXPECT_EQ(table.Add(std::string(5000, 'z')), 4u);
    EXPECT_EQ(table.Capacity(), 8192u);
    EXPECT_EQ(table.Used(), 5005u);
    EXPECT_EQ(table.Block()[5004], 0);

    // Growth keeps what was there: fill past the first 8 KiB.
    const uint32_t later = table.Add(std::string(4000, 'y'));
    EXPECT_EQ(later, 5005u);
    EXPECT_EQ(table.Capacity(), 12288u);
    EXPECT_EQ(table.Block()[4], 'z');
    EXPECT_EQ(table.Block()[later], 'y');
    EXPECT_EQ(table.Block()[table.Used()], 0);

    table.Clear();
    EXPECT_EQ(table.Add("bc"), 4u);
}
