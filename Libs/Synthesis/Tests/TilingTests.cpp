/*
 * Compares the tiles that TileSet::Build makes with a table that a Python script works out on its
 * own. Each case gives both sides the same grid, tile size and apron, then matches every rectangle
 * in cells and its corners in world units. The script is not passed the matrix, so OracleMatrix
 * and the script's own must be changed together. Running the test needs python3 on the path.
 */
#include "Synthesis/Tiling.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <sstream>
#include <string>

namespace
{
using namespace Synthesis;

// Returns all that the script prints. If it cannot be run the text is empty, and the line count at
// the end of the test then fails for any grid that has tiles.
std::string RunTilingOracle(int w, int h, int tile, int apron)
{
    const std::string command = "python3 " + std::string(SYNTHESIS_TESTS_DIR) + "/Fixtures/tiling_oracle.py " +
                                std::to_string(w) + " " + std::to_string(h) + " " + std::to_string(tile) + " " +
                                std::to_string(apron);
    std::string output;
    FILE* pipe = popen(command.c_str(), "r");
    if (!pipe)
        return output;
    std::array<char, 512> buffer;
    while (fgets(buffer.data(), static_cast<int>(buffer.size()), pipe))
        output += buffer.data();
    pclose(pipe);
    return output;
}

ZhqMatrixRow OracleMatrix()
{
    // Unequal scales, a 0.25 shear and an offset make a swapped axis or a dropped term show in the
    // corner values.
    return ZhqMatrixRow({1.0f, 0.25f, 0, 0}, {0.0f, 0.75f, 0, 0}, {0.5f, -0.5f, 0, 0}, {10.0f, 20.0f, 0, 1});
}

// The tile set against a table computed from the rules by a short Python script: narrow
// last columns, short last rows, y clamped, x reaching past the grid.
TEST(SynthesisTilingTest, TilesMatchTheRulesComputedIndependently)
{
    const struct
    {
        // With 100 x 37 and tiles of 32, the last column is 4 cells wide (96 to 100) and the last
        // row 5 high (32 to 37).
        int w, h, tile, apron;
    } cases[] = {{24, 16, 8, 4}, {100, 37, 32, 16}, {0, 0, 8, 4}, {5, 0, 8, 4}};
    for (const auto& c : cases)
    {
        Tiling tiling;
        tiling.gridSize = {c.w, c.h};
        tiling.tileSize = {c.tile, c.tile};
        tiling.apron = {c.apron, c.apron};
        TileSet tiles;
        AllocatorRef heap;
        ASSERT_TRUE(tiles.Build(tiling, OracleMatrix(), heap));
        // The apron widens x only: 24 x 16 with an apron of 4 gives -4 to 28 in x and still 0 to
        // 16 in y.
        EXPECT_EQ(tiles.paddedBounds, (Rect{-c.apron, 0, c.w + c.apron, c.h}));
        EXPECT_EQ(tiles.coreBounds, (Rect{0, 0, c.w, c.h}));
        std::istringstream expected(RunTilingOracle(c.w, c.h, c.tile, c.apron));
        std::string line;
        uint32_t lines = 0;
        while (std::getline(expected, line))
        {
            std::istringstream fields(line);
            uint32_t index;
            std::string word;
            Rect core, padded;
            float world[8];
            // word swallows the labels between the groups of numbers, so the reads must keep the
            // order of the script's columns.
            fields >> index >> word >> core.x0 >> core.y0 >> core.x1 >> core.y1 >> word >> padded.x0 >> padded.y0 >>
                padded.x1 >> padded.y1 >> word;
            for (float& v : world)
                fields >> v;
            // Must come before the arrays are indexed with a number read from text.
            ASSERT_LT(index, tiles.count);
            EXPECT_EQ(tiles.core[index], core) << c.w << "x" << c.h << " tile " << index;
            EXPECT_EQ(tiles.padded[index], padded) << c.w << "x" << c.h << " tile " << index;
            const float got[8] = {tiles.coreWorld[index].low.x,    tiles.coreWorld[index].low.y,
                                  tiles.coreWorld[index].high.x,   tiles.coreWorld[index].high.y,
                                  tiles.paddedWorld[index].low.x,  tiles.paddedWorld[index].low.y,
                                  tiles.paddedWorld[index].high.x, tiles.paddedWorld[index].high.y};
            // World corners come from float arithmetic and pass through text, so they are compared
            // with a tolerance, unlike the whole cells above.
            for (int k = 0; k < 8; ++k)
                EXPECT_NEAR(got[k], world[k], 1e-3f) << "tile " << index << " corner value " << k;
            ++lines;
        }
        // Catches tiles that the script did not list, which the loop above would never visit.
        EXPECT_EQ(lines, tiles.count) << c.w << "x" << c.h;
        tiles.Release(heap);
    }
}
} // namespace
