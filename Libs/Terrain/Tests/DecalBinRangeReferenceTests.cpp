/*
 * Compares the store's bin ranges with those a Python script works out for the same boxes. The
 * cases go to a text file, one line each, the script writes four numbers per case to a second
 * file, and the test reads them back in step with its own list. The two sides are matched by order
 * alone, so the script has to keep it.
 */
#include "Terrain/TerrainWorldDecalStore.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <random>
#include <string>
#include <unistd.h>
#include <vector>

namespace DecalBinRangeReferenceTests
{
struct RangeCase
{
    DecalRect world;
    int32_t columns, rows;
    DecalRect box;
};

// Three worlds with 150 random boxes and 3 edge boxes each, 459 cases. The fixed seed repeats the
// same boxes on each run with a given standard library.
std::vector<RangeCase> MakeRangeCases()
{
    std::vector<RangeCase> cases;
    const DecalRect worlds[] = {{0, 0, 100, 50}, {-3000, 200, 5192, 5320}, {0.5f, 0.25f, 7.75f, 3.5f}};
    const int32_t grids[][2] = {{10, 5}, {128, 80}, {7, 3}};
    std::mt19937 random(5);
    for (int w = 0; w < 3; ++w)
    {
        const DecalRect& world = worlds[w];
        const float width = world.maxX - world.minX, height = world.maxY - world.minY;
        // Corners reach 1.2 widths past the world, beyond the one width by which the extended
        // rectangle exceeds it, so boxes can also start outside that rectangle.
        std::uniform_real_distribution<float> x(world.minX - 1.2f * width, world.maxX + 1.2f * width);
        std::uniform_real_distribution<float> y(world.minY - 1.2f * height, world.maxY + 1.2f * height);
        std::uniform_real_distribution<float> size(0, 0.3f * width);
        for (int i = 0; i < 150; ++i)
        {
            const float x0 = x(random), y0 = y(random);
            cases.push_back({world, grids[w][0], grids[w][1], {x0, y0, x0 + size(random), y0 + size(random)}});
        }
        // The edges of the extended rectangle and of the world itself.
        cases.push_back({world, grids[w][0], grids[w][1], {world.minX - width, world.minY, world.minX, world.maxY}});
        cases.push_back({world,
                         grids[w][0],
                         grids[w][1],
                         {world.maxX, world.minY - height, world.maxX + width, world.maxY + height}});
        cases.push_back({world, grids[w][0], grids[w][1], world});
    }
    return cases;
}
} // namespace DecalBinRangeReferenceTests

using namespace DecalBinRangeReferenceTests;

TEST(DecalBin2D, BinRangesMatchTheWrittenOutRule)
{
    const std::vector<RangeCase> cases = MakeRangeCases();
    // The process id keeps test runs going on side by side out of each other's files.
    const std::string input = "/tmp/decal-bin-range-" + std::to_string(getpid()) + ".in";
    const std::string output = "/tmp/decal-bin-range-" + std::to_string(getpid()) + ".out";
    {
        // The inner scope closes the file, so its buffer is written out before the script starts.
        // Nine significant digits bring a float back unchanged.
        std::ofstream file(input);
        file.precision(9);
        for (const RangeCase& c : cases)
            file << c.world.minX << ' ' << c.world.minY << ' ' << c.world.maxX << ' ' << c.world.maxY << ' '
                 << c.columns << ' ' << c.rows << ' ' << c.box.minX << ' ' << c.box.minY << ' ' << c.box.maxX << ' '
                 << c.box.maxY << '\n';
    }
    const std::string command =
        std::string("python3 ") + TERRAIN_TESTS_DIR + "/bin_range_reference.py " + input + " " + output;
    ASSERT_EQ(std::system(command.c_str()), 0) << command;
    std::ifstream file(output);
    for (const RangeCase& c : cases)
    {
        TerrainWorldDecalStore store;
        store.Init(c.world, c.columns, c.rows, "Ranges");
        DecalBinRange expected = {};
        // Output that is too short or malformed stops the test here instead of being compared as
        // zeros.
        ASSERT_TRUE(file >> expected.firstColumn >> expected.firstRow >> expected.endColumn >> expected.endRow);
        const DecalBinRange range = store.GetBins().GetBinRange(c.box);
        SCOPED_TRACE(testing::Message() << c.box.minX << ", " << c.box.minY << ", " << c.box.maxX << ", " << c.box.maxY
                                        << " over " << c.columns << " x " << c.rows);
        EXPECT_EQ(range.firstColumn, expected.firstColumn);
        EXPECT_EQ(range.firstRow, expected.firstRow);
        EXPECT_EQ(range.endColumn, expected.endColumn);
        EXPECT_EQ(range.endRow, expected.endRow);
    }
    std::remove(input.c_str());
    std::remove(output.c_str());
}
