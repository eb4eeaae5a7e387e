/*
 * Checks the decal bin grid, mostly with 10 x 5 bins of 10 x 10 units: which bin a point falls in,
 * how nodes are linked into bins and handed out in blocks, and which bins a box covers. Nodes
 * belong to the grid: Insert hands one out, Remove takes it back and Release drops the blocks.
 * Bins are numbered along the row first, row x 10 + column, so (15, 25) is bin 21. The last test
 * builds grids from unusable sizes and rectangles.
 */
#include "Terrain/Terrain_DecalBin2D.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstddef>
#include <limits>
#include <vector>

namespace DecalBin2DTests
{
// The payload stands before the link, so the link's offset is not zero and GetNode has to subtract
// it to get from a link to its node.
struct Node
{
    float payload[6];
    DecalBinLink link;
};
constexpr uint32_t kNodesPerBlock = 4096 / sizeof(Node) - 1;
constexpr float kNaN = std::numeric_limits<float>::quiet_NaN();

// 100 x 50 world units in 10 x 5 bins of 10 x 10.
struct Grid : DecalBin2D
{
    Grid() : DecalBin2D(sizeof(Node), kNodesPerBlock, offsetof(Node, link)) { Init({0, 0, 100, 50}, 10, 5); }
};
} // namespace DecalBin2DTests

using namespace DecalBin2DTests;

TEST(DecalBin2D, CentresFallInTheirBinWithWrappingColumns)
{
    struct Case
    {
        float x, y;
        uint32_t bin;
    };
    // Rows do not wrap as columns do: y = 70 would be row 7, and 7 mod 5 would give bin 20, yet
    // bin 0 is expected. A NaN counts as 0 on its own axis only.
    const Case cases[] = {
        // Offsets truncate toward zero, so -5 is still column 0 and -15 wraps to column 9.
        {5, 5, 0},   {15, 25, 21},   {99.9f, 49.9f, 49}, {-5, 5, 0},    {-15, 5, 9},
        {-95, 5, 1}, {-250, 5, 5},   {105, 15, 10},      {5, -3, 0},    {5, 50, 0},
        {5, 70, 0},  {kNaN, 15, 10}, {35, kNaN, 3},      {1e30f, 5, 7}, // INT64_MAX mod 10
    };
    Grid grid;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(testing::Message() << c.x << ", " << c.y);
        EXPECT_EQ(grid.GetBinOfPoint(c.x, c.y), c.bin);
    }
}

TEST(DecalBin2D, InsertAndRemoveLinkNodesAndMarkTheirBins)
{
    Grid grid;
    // a and b share bin 1 (column 1, row 0); c falls in column 5, row 4, which is bin 45.
    auto* a = static_cast<Node*>(grid.Insert(15, 5));
    auto* b = static_cast<Node*>(grid.Insert(12, 8));
    auto* c = static_cast<Node*>(grid.Insert(55, 45));
    EXPECT_EQ(grid.GetCount(), 3);
    EXPECT_TRUE(grid.IsBinChanged(1));
    EXPECT_TRUE(grid.IsBinChanged(45));
    EXPECT_FALSE(grid.IsBinChanged(2));
    EXPECT_EQ(grid.GetBinHead(1, 0), &b->link) << "newest first";
    EXPECT_EQ(b->link.next, &a->link);
    EXPECT_EQ(grid.GetBinHead(11, -5), &b->link) << "columns and rows taken modulo";
    EXPECT_EQ(grid.GetNode(&a->link), a);

    grid.Remove(b);
    EXPECT_EQ(grid.GetBinHead(1, 0), &a->link);
    EXPECT_EQ(a->link.previous, nullptr);
    grid.Remove(b); // already removed: nothing
    EXPECT_EQ(grid.GetCount(), 2);
    EXPECT_EQ(grid.GetNodesHandedOut(), 2);
    grid.Remove(c);
    grid.Remove(a);
    EXPECT_EQ(grid.GetBinHead(1, 0), nullptr);
    EXPECT_EQ(grid.GetCount(), 0);
    EXPECT_TRUE(grid.IsBinChanged(45)) << "changed bytes clear only at initialisation";

    // A block holds kNodesPerBlock nodes; one more takes a second block.
    std::vector<void*> nodes;
    for (uint32_t i = 0; i <= kNodesPerBlock; ++i)
        nodes.push_back(grid.Insert(static_cast<float>(i % 100), 20));
    EXPECT_EQ(grid.GetBlockCount(), 2u);
    grid.Release();
    EXPECT_EQ(grid.GetNodesHandedOut(), 0);
    EXPECT_EQ(grid.GetBinCount(), 0u);
    EXPECT_EQ(grid.Insert(5, 5), nullptr) << "released grids take no nodes";
}

TEST(DecalBin2D, BinRangesGrowTheBoxAndWrapColumns)
{
    struct Case
    {
        const char* name;
        DecalRect box;
        DecalBinRange range;
    };
    // End column and row are exclusive. The first box grows to 20..30, which covers columns 2 and
    // 3, so the end is 4. The second moves right by 100 and grows to 80..105: columns 8 to 10,
    // left unwrapped, so a caller has to take them modulo 10 as GetBinHead does.
    const Case cases[] = {
        {"inside, grown by 2", {22, 22, 28, 28}, {2, 2, 4, 4}},
        {"left of the world looks one width right", {-18, 12, 3, 18}, {8, 1, 11, 3}},
        {"right edge runs past the last column", {95, 5, 104, 8}, {9, 0, 11, 2}},
        {"rows clamp to the grid", {40, -10, 45, 80}, {3, 0, 5, 5}},
        {"beyond the extended rectangle", {150, 10, 210, 20}, {0, 0, 0, 0}},
        {"NaN", {kNaN, 10, 20, 20}, {0, 0, 0, 0}},
    };
    Grid grid;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        const DecalBinRange range = grid.GetBinRange(c.box);
        EXPECT_EQ(range.firstColumn, c.range.firstColumn);
        EXPECT_EQ(range.firstRow, c.range.firstRow);
        EXPECT_EQ(range.endColumn, c.range.endColumn);
        EXPECT_EQ(range.endRow, c.range.endRow);
    }
}

TEST(DecalBin2D, DegenerateGridsStayUsable)
{
    struct Case
    {
        const char* name;
        DecalRect world;
        int32_t binsX, binsY;
        int32_t wantX, wantY;
    };
    const float inf = std::numeric_limits<float>::infinity();
    // Zero and negative counts become 1. Too many bins cost rows, not columns: 1000 x 131 is
    // 131,000 bins.
    const Case cases[] = {
        {"no bins", {0, 0, 10, 10}, 0, -4, 1, 1},
        {"too many bins", {0, 0, 10, 10}, 1000, 1000, 1000, 131},
        {"empty rectangle", {5, 5, 5, 5}, 4, 4, 4, 4},
        {"non-finite rectangle", {kNaN, 0, inf, 10}, 4, 4, 4, 4},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        DecalBin2D grid(sizeof(Node), kNodesPerBlock, offsetof(Node, link));
        grid.Init(c.world, c.binsX, c.binsY);
        EXPECT_EQ(grid.GetBinsX(), c.wantX);
        EXPECT_EQ(grid.GetBinsY(), c.wantY);
        EXPECT_LE(grid.GetBinCount(), kDecalMaxBins);
        void* node = grid.Insert(3, 3);
        ASSERT_NE(node, nullptr);
        EXPECT_LT(static_cast<Node*>(node)->link.binWord & kDecalBinIndexMask, grid.GetBinCount());
        // The range is not compared; the call only has to cope with these worlds and return.
        grid.GetBinRange({1, 1, 2, 2});
        grid.Remove(node);
        EXPECT_EQ(grid.GetCount(), 0);
    }
}
