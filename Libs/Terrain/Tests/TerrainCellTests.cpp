/*
 * Checks how terrain cells are laid out and marked dirty, and how the cache texture sets they
 * borrow are sized, lent and returned. The grid tests use a hex-to-world transform that keeps hex
 * coordinates readable, and link decal store bins to cells through the dirty flags. The cache
 * tests go from formats and memory per level, through the quality tables, to a pool that lends
 * sets from one stack per level. Only the last test creates real textures and checks their
 * records, so it alone uses the started renderer fixture.
 */
#include "Graphics/Renderer.h"
#include "Terrain/TerrainCacheSet.h"
#include "Terrain/TerrainWorldDecalStore.h"
#include "Terrain/Terrain_Cell.h"
#include "Texture/Texture.h"

#include "Graphics/Tests/StartedRendererFixture.h"

#include <gtest/gtest.h>

namespace TerrainCellTests
{
// Hex (q, r) at world (q, r): the boxes read as hex coordinates.
TerrainCellGridDesc PlainGrid(int32_t width, int32_t height, int32_t cellWidth, int32_t cellHeight)
{
    TerrainCellGridDesc desc = {};
    desc.gridWidth = width;
    desc.gridHeight = height;
    desc.cellWidth = cellWidth;
    desc.cellHeight = cellHeight;
    // These heights become the z range of a cell's boxes until a mesh narrows them.
    desc.minHeight = -3;
    desc.maxHeight = 9;
    desc.hexToWorld[0][0] = 1;
    desc.hexToWorld[1][1] = 1;
    // Row 3 is the translation: world x is q + 100, which is why a cell at q 4 starts at 104.
    desc.hexToWorld[3][0] = 100;
    return desc;
}
} // namespace TerrainCellTests

using namespace TerrainCellTests;

TEST(TerrainCellGrid, LayoutDropsTheRemainderAndPlacesEveryCell)
{
    TerrainCellGrid grid;
    EXPECT_EQ(grid.GetCellCount(), 0u);
    EXPECT_FALSE(grid.IsLaidOut());
    // 10 / 4 and 7 / 3 both give 2, so two hex columns and one hex row belong to no cell.
    grid.Layout(PlainGrid(10, 7, 4, 3));
    ASSERT_EQ(grid.GetColumns(), 2);
    ASSERT_EQ(grid.GetRows(), 2);
    EXPECT_TRUE(grid.IsLaidOut());
    const TerrainCell& cell = *grid.GetCell(MakeTerrainCellKey(1, 1));
    // Cells are stored row by row: 1 * 2 columns + 1 = 3.
    EXPECT_EQ(&cell, grid.GetCells() + 3);
    EXPECT_EQ(cell.q, 4);
    EXPECT_EQ(cell.r, 1) << "3 - (4 >> 1)";
    // The three hex coordinates sum to 0: 4 + 1 - 5.
    EXPECT_EQ(cell.s, -5);
    EXPECT_EQ(cell.box.minX, 104);
    EXPECT_EQ(cell.box.minY, 1);
    EXPECT_EQ(cell.box.maxX, 108) << "q + cell width";
    EXPECT_EQ(cell.box.maxY, 2) << "6 - (8 >> 1)";
    EXPECT_EQ(cell.box.minZ, -3);
    EXPECT_EQ(cell.meshBox.maxZ, 9);
    EXPECT_EQ(cell.flags, kTerrainCellBakeNeeded);
    // Odd columns shift down by the arithmetic half of q.
    EXPECT_EQ(grid.GetCell(MakeTerrainCellKey(0, 1))->r, 3);

    // The same count keeps the array and starts every cell anew.
    TerrainCell* cells = grid.GetCells();
    cells[0].flags = kTerrainCellDecalDirty;
    // A dummy address that is only compared, to show that a new layout drops the old set pointer.
    cells[0].viewSet = reinterpret_cast<TerrainCacheSet*>(cells);
    grid.Layout(PlainGrid(8, 6, 4, 3));
    EXPECT_EQ(grid.GetCells(), cells);
    for (uint32_t i = 0; i < grid.GetCellCount(); ++i)
    {
        EXPECT_EQ(cells[i].flags, kTerrainCellBakeNeeded);
        EXPECT_EQ(cells[i].viewSet, nullptr);
    }
    grid.Layout(PlainGrid(12, 6, 4, 3));
    EXPECT_EQ(grid.GetCellCount(), 6u);
    grid.Layout(PlainGrid(12, 6, 0, 3));
    EXPECT_EQ(grid.GetCellCount(), 0u) << "a cell size of 0 makes no cells";
    grid.ReleaseMeshes();
    EXPECT_FALSE(grid.IsLaidOut());
}

TEST(TerrainCellGrid, ChangedBinsMarkTheCoveringCellsWrapping)
{
    TerrainCellGrid grid;
    grid.Layout(PlainGrid(16, 9, 4, 3)); // 4 x 3 cells
    TerrainWorldDecalStore store;
    // The 4 x 3 bins match the 4 x 3 cells in number, so a bin and a cell with the same
    // coordinates correspond.
    store.Init({0, 0, 40, 30}, 4, 3, "Decals"); // bins of 10 x 10
    // Starts from clean bins, so that the marks seen later come from the decal added next.
    store.ClearBinDirty();
    ASSERT_NE(store.Add({0, {1, 0, 0, 0}, 1}, {35, 13, 36, 14}, 0, 0, 1, nullptr, nullptr, {1, 0, 0, 0, 1, 0}),
              nullptr);
    ASSERT_TRUE(store.IsBinDirty(3, 1));
    for (uint32_t i = 0; i < grid.GetCellCount(); ++i)
        grid.GetCells()[i].flags = 0;
    TerrainDecalStoreList stores;
    stores.Add(&store);
    grid.MarkDecalDirty(stores);

    // The decal's marked range spans columns 3 to 4 (wrapping to 0) and rows 1 and 2; each
    // changed bin marks its cell and the cells right and above.
    const bool expected[3][4] = {{false, false, false, false}, {true, false, false, true}, {true, false, false, true}};
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 4; ++x)
            EXPECT_EQ((grid.GetCell(MakeTerrainCellKey(x, y))->flags & kTerrainCellDecalDirty) != 0, expected[y][x])
                << x << ", " << y;
    EXPECT_FALSE(store.IsBinDirty(3, 1)) << "the stores' flags are cleared";

    // The last row wraps to row 0.
    store.Add({0, {1, 0, 0, 0}, 1}, {35, 25, 36, 26}, 0, 0, 1, nullptr, nullptr, {1, 0, 0, 0, 1, 0});
    // The decal lies in bin (3, 2). Its right neighbour is column 4 and the one above is row 3,
    // and both wrap to 0, which reaches the cell at (0, 0).
    grid.MarkDecalDirty(stores);
    EXPECT_NE(grid.GetCell(MakeTerrainCellKey(0, 0))->flags & kTerrainCellDecalDirty, 0);
}

TEST(TerrainCacheSet, FormatsAndMemoryFollowTheFlags)
{
    struct Case
    {
        int32_t flags;
        int32_t formats[4]; // base, fog, normal, specular with fuzz
    };
    // No flag and all four bits come first, then single flags, so that a flag acting on the wrong
    // texture shows up.
    const Case cases[] = {
        {0, {29, 29, 49, 49}},
        {15, {72, 72, 83, 83}},
        {kTerrainCacheCompressFog, {29, 72, 49, 49}},
        {kTerrainCacheCompressNormal, {29, 29, 83, 49}},
        {kTerrainCacheCompressSpecFuzz, {29, 29, 49, 83}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.flags);
        int32_t formats[4];
        TerrainCacheSet::GetFormats(c.flags, formats);
        for (int i = 0; i < 4; ++i)
            EXPECT_EQ(formats[i], c.formats[i]);
        // The lowest, a middle and the highest level that has a set. A level gives a side of
        // 2^level and level - 4 mips: level 5 is 32 wide with 1 mip, level 11 is 2048 wide with 7.
        for (int32_t level : {5, 8, 11})
        {
            uint64_t expected = 0;
            for (int32_t format : c.formats)
                expected += Texture::GetSurfaceSize(static_cast<uint32_t>(format), 1u << level, 1u << level, 1,
                                                    static_cast<uint32_t>(level - 4));
            EXPECT_EQ(TerrainCacheSet::GetMemory(level, c.flags), expected) << level;
        }
    }
    EXPECT_EQ(TerrainCacheSet::GetMemory(4, 0), 0u);
    EXPECT_EQ(TerrainCacheSet::GetMemory(12, 0), 0u);
    TerrainCacheSet record;
    // Starts at a value other than 0, so that both a reset and an addition by the refused Create
    // would be noticed.
    uint64_t total = 7;
    TerrainCacheSet::Create(record, 3, 0, &total);
    EXPECT_EQ(record.level, 0) << "levels below 5 make no set";
    EXPECT_EQ(total, 7u);
}

TEST(TerrainCacheQuality, TablesGiveTheBakeLevelAndCompression)
{
    EXPECT_EQ(GetTerrainCacheQuality(0).GetMaxLevel(), 8);
    EXPECT_EQ(GetTerrainCacheQuality(1).GetMaxLevel(), 8);
    EXPECT_EQ(GetTerrainCacheQuality(3).GetMaxLevel(), 10);
    EXPECT_EQ(GetTerrainCacheQuality(9).GetMaxLevel(), 11) << "quality clamps to 4";
    EXPECT_EQ(GetTerrainCacheQuality(-2).fixedLevel, 5);
    EXPECT_TRUE(GetTerrainCacheQuality(2).NeedsCompression());
    // A copy, so that clearing flags leaves the quality table alone. Compression is needed as soon
    // as the fixed flags or a level row ask for it, so both have to be cleared for the answer to
    // turn false.
    TerrainCacheQuality plain = GetTerrainCacheQuality(2);
    plain.fixedFlags = 0;
    for (TerrainCacheLevelRow& row : plain.viewLevels)
        row.flags = 0;
    EXPECT_FALSE(plain.NeedsCompression());
}

TEST(TerrainViewCachePool, SetsAreLentAndReturnedPerLevel)
{
    TerrainViewCachePool pool;
    TerrainCacheQuality quality = GetTerrainCacheQuality(0); // level 7: 128, level 8: 24
    // Small counts let the test exhaust a level: three sets at level 7 with flags 15, and one at
    // level 8 with flags 0.
    quality.viewLevels[7].count = 3;
    quality.viewLevels[8].count = 1;
    quality.viewLevels[8].flags = 0;
    EXPECT_EQ(pool.Create(quality), 3 * TerrainCacheSet::GetMemory(7, 15) + TerrainCacheSet::GetMemory(8, 0));
    EXPECT_EQ(pool.GetSetCount(), 4u);
    EXPECT_EQ(pool.Acquire(5), nullptr) << "no sets at level 5";
    EXPECT_EQ(pool.Acquire(-1), nullptr);
    EXPECT_EQ(pool.Acquire(12), nullptr);

    TerrainCacheSet* a = pool.Acquire(7);
    TerrainCacheSet* b = pool.Acquire(7);
    TerrainCacheSet* c = pool.Acquire(7);
    ASSERT_NE(c, nullptr);
    EXPECT_EQ(pool.Acquire(7), nullptr) << "all lent";
    EXPECT_EQ(a->level, 7);
    EXPECT_EQ(a->formats[0], 72);

    // Equal in content to a lent set but at another address, so the pool has to recognise its sets
    // by address and not by level.
    TerrainCacheSet foreign = *a;
    pool.Return(&foreign);
    pool.Return(nullptr);
    EXPECT_EQ(pool.GetInUse(7), 3u) << "a record of no pool changes nothing";
    TerrainCacheSet* only = pool.Acquire(8);
    // Another dummy address; Return must clear the owner, or the next borrower would inherit it.
    only->owner = reinterpret_cast<TerrainCell*>(&foreign);
    pool.Return(only);
    EXPECT_EQ(pool.GetInUse(8), 0u);
    EXPECT_EQ(only->owner, nullptr);
    EXPECT_EQ(pool.GetStackEntry(8, 0), only) << "the only one returned leaves the stack as it was";
    pool.Return(only);
    EXPECT_EQ(pool.GetInUse(8), 0u) << "not in use: ignored";

    // The stack is a, b, c with all three in use. Returning a swaps it with c, the last in use,
    // giving c, b, a with two in use. The sets in use stay at the front, so the next Acquire takes
    // entry 2, which is a again.
    pool.Return(a);
    EXPECT_EQ(pool.GetInUse(7), 2u);
    EXPECT_EQ(pool.GetStackEntry(7, 0), c) << "the last in use moves into the gap";
    EXPECT_EQ(pool.GetStackEntry(7, 1), b);
    EXPECT_EQ(pool.GetStackEntry(7, 2), a);
    EXPECT_EQ(pool.Acquire(7), a);
    pool.Release();
    EXPECT_EQ(pool.GetSetCount(), 0u);
    EXPECT_EQ(pool.Acquire(7), nullptr);
}

// The package the started renderer loads.
[[maybe_unused]] constexpr const char* kTerrainShaderPackageDir = GRAPHICS_SHADER_PACKAGE_DIR;

// Adds nothing to the base; it only gives the test a name of its own on a started renderer.
class TerrainCacheSetTextures : public StartedRendererTest
{
};

TEST_F(TerrainCacheSetTextures, SetsMakeTheirFourTexturesEmpty)
{
    TerrainCacheSet set;
    uint64_t total = 0;
    // Create returns the record it filled and adds the memory of the set to the total. Level 6
    // means 64 x 64 textures with 6 - 4 = 2 mips.
    ASSERT_EQ(TerrainCacheSet::Create(set, 6, 0, &total), &set);
    EXPECT_EQ(total, TerrainCacheSet::GetMemory(6, 0));
    const uint32_t formats[4] = {29, 29, 49, 49};
    for (int i = 0; i < 4; ++i)
    {
        SCOPED_TRACE(i);
        ASSERT_NE(set.textures[i], 0);
        Graphics::TextureRecord record;
        ASSERT_TRUE(Graphics::Renderer::GetTextureRecord(set.textures[i], record));
        EXPECT_EQ(record.width, 64u);
        EXPECT_EQ(record.height, 64u);
        EXPECT_EQ(record.mipCount, 2u);
        EXPECT_EQ(record.format, formats[i]);
    }
    set.Release();
    // Release resets the handles and the level, so the record reads like one that has no set.
    EXPECT_EQ(set.textures[0], 0);
    EXPECT_EQ(set.level, 0);
}
