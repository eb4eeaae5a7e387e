// The terrain export's tile steps: grid pyramids and gradient kernels against Python written
// from the rules, cell regions, height conversion, material slots and the sampled height map.
#include "Synthesis/HexGradientKernels.h"
#include "Synthesis/HexPyramid.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/TileExport.h"

#include "Platform/Jobs/JobManager.h"

#include "PythonCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstring>
#include <fstream>
#include <random>
#include <sstream>
#include <string>
#include <unistd.h>
#include <vector>

namespace
{
using namespace Synthesis;

// A grid over its own vector.
struct OwnedGrid
{
    // grid.data points into this vector. Moving the struct keeps the pointer good, as a moved
    // vector hands over its buffer; a copy's grid would still point at the source's cells.
    std::vector<uint32_t> cells;
    Grid grid;
    explicit OwnedGrid(Int2 size, uint32_t fill = 0)
        : cells(static_cast<size_t>(size.x) * static_cast<size_t>(size.y), fill)
    {
        grid.data = cells.data();
        // The pitch counts cells and equals the width, so rows follow one another without padding
        // and a whole grid can be filled by one memcpy.
        grid.pitch = static_cast<uint32_t>(size.x);
        grid.allocSize = grid.size = size;
    }
    // Reads the same 32-bit cells as U, but as floats. Neither accessor checks its range.
    float& F(int32_t x, int32_t y) { return grid.Floats()[static_cast<size_t>(y) * grid.pitch + x]; }
    uint32_t& U(int32_t x, int32_t y) { return cells[static_cast<size_t>(y) * grid.pitch + x]; }
};

// Tests write through levels while the pyramid reads through headers; both reach the same cells,
// because a header copies the pointer and not the data.
struct OwnedPyramid
{
    std::vector<OwnedGrid> levels;
    std::vector<Grid> headers;
    GridPyramid pyramid;
    OwnedPyramid(Int2 size, uint32_t count)
    {
        // The shift drops odd remainders: a 37 x 23 level 0 gives an 18 x 11 level 1.
        for (uint32_t k = 0; k < count; ++k)
            levels.emplace_back(Int2{size.x >> k, size.y >> k});
        // Headers are copied in a second pass, once levels has stopped growing.
        for (OwnedGrid& level : levels)
            headers.push_back(level.grid);
        pyramid.levelCount = count;
        // Taken after the last push_back, which could have moved the array. Copying this struct
        // would leave levels pointing at the source's headers.
        pyramid.levels = headers.data();
    }
    float F(uint32_t level, int32_t x, int32_t y) const
    {
        const Grid& g = headers[level];
        return g.Floats()[static_cast<size_t>(y) * g.pitch + x];
    }
};

// Ties the job manager to a scope, so it is shut down even when a failed ASSERT returns early.
// Declare it before any context whose job set needs it.
class JobManagerScope
{
public:
    explicit JobManagerScope(int32_t threads) { Platform::JobManager::Init(threads); }
    ~JobManagerScope() { Platform::JobManager::Shutdown(); }
};

// Writes the text to a new file of unique name and returns its path; the caller removes it. The
// temporary stream closes at the end of its statement, so the text is on disk before another
// process opens the file.
std::string TempFile(const std::string& text)
{
    // An array and not a pointer to a literal, because mkstemp writes the chosen name over the
    // X's.
    char pattern[] = "/tmp/synthesis-export-XXXXXX";
    const int fd = mkstemp(pattern);
    EXPECT_GE(fd, 0);
    const std::string path = pattern;
    close(fd);
    std::ofstream(path) << text;
    return path;
}

// ---- Pyramids

TEST(HexPyramidTest, LevelOneMatchesThePythonRuleAndEdgesClamp)
{
    // 64 x 64 random heights, and an odd 37 x 23 grid whose last column and row clamp.
    for (const Int2 size : {Int2{64, 64}, Int2{37, 23}})
    {
        OwnedPyramid pyramid(size, 2);
        // A fixed seed repeats the same heights on each run, so a mismatch can be reproduced.
        std::mt19937 random(7);
        std::uniform_real_distribution<float> height(-50.0f, 50.0f);
        std::ostringstream text;
        text << size.x << ' ' << size.y;
        char number[64];
        for (int32_t y = 0; y < size.y; ++y)
            for (int32_t x = 0; x < size.x; ++x)
            {
                pyramid.levels[0].F(x, y) = height(random);
                // Nine significant digits are enough to bring a float back exactly, so the script
                // works from the same heights as the pyramid.
                std::snprintf(number, sizeof number, " %.9g", static_cast<double>(pyramid.levels[0].F(x, y)));
                text << number;
            }
        JobData data;
        data.pyramid0 = pyramid.pyramid;
        JobContext context;
        context.BuildPyramid(data, 0);

        const std::string path = TempFile(text.str());
        std::string output;
        ASSERT_EQ(SynthesisTest::RunPythonCheck("hex_downsample.py", path, output), 0) << output;
        std::remove(path.c_str());
        std::istringstream expected(output);
        for (int32_t i = 0; i < size.y / 2; ++i)
            for (int32_t j = 0; j < size.x / 2; ++j)
            {
                double value = 0;
                ASSERT_TRUE(expected >> value);
                // Compared exactly, with no tolerance: the script's double is narrowed to float
                // and must equal the stored value.
                ASSERT_EQ(pyramid.F(1, j, i), static_cast<float>(value)) << size.x << " cell " << j << "," << i;
            }
    }
}

TEST(HexPyramidTest, OneLevelBuildsNothingAndJobsGroupWholeRows)
{
    OwnedPyramid pyramid({16, 16}, 3);
    // A marker in the level that would be written first; it survives only if the build leaves
    // level 1 alone.
    pyramid.levels[1].F(0, 0) = 123.0f;
    JobData data;
    data.pyramid0 = pyramid.pyramid;
    JobContext context;
    // The second argument limits the level count even though this pyramid holds three. The test
    // above passes 0 and does get its level 1 built.
    context.BuildPyramid(data, 1);
    EXPECT_EQ(pyramid.F(1, 0, 0), 123.0f) << "a level count of 1 builds nothing";

    // Rows of 100 cells: groups close at 82 rows (8,200 cells); the rest is a job of its own.
    struct Case
    {
        // 200 rows of 100 split into 82, 82 and 36. 90 rows of 90 are 8,100 cells, too few to
        // close a group, so they make one job. A row of 8,192 closes a group by itself, and a grid
        // without columns makes no job.
        Int2 destination;
        int32_t jobs;
    } cases[] = {{{100, 200}, 3}, {{90, 90}, 1}, {{8192, 1}, 1}, {{8192, 3}, 3}, {{0, 5}, 0}};
    JobManagerScope manager(1);
    for (const Case& c : cases)
    {
        OwnedGrid source({c.destination.x * 2, c.destination.y * 2});
        OwnedGrid destination(c.destination);
        // One record per row is room enough, since a job takes at least one whole row.
        std::vector<HexDownsampleJob> records(static_cast<size_t>(std::max(c.destination.y, 1)));
        Platform::JobSet set;
        const DownsampleKernel kernel = DownsampleKernel::SingleTap();
        EXPECT_EQ(Hex::Textre_ExecuteMT(destination.grid, source.grid, kernel, set, records.data()), c.jobs)
            << c.destination.x << "x" << c.destination.y;
        // The jobs use grids and records that die with this loop pass, so they must finish before
        // the checks and before the scope ends.
        Platform::JobManager::Wait(&set);
        int32_t covered = 0;
        for (int32_t r = 0; r < c.jobs; ++r)
        {
            // Starting where the previous job ended means no row is skipped or done twice; y1 is
            // exclusive. With no jobs, covered stays 0 although the grid has 5 rows.
            EXPECT_EQ(records[r].y0, covered);
            covered = records[r].y1;
        }
        EXPECT_EQ(covered, c.jobs ? c.destination.y : 0);
        Platform::JobManager::DestroyJobSet(&set);
    }
}

TEST(HexPyramidTest, ThreadedLevelsEqualTheSingleThreadedOnes)
{
    // Level 1 is 150 x 100, or 15,000 cells, more than one group of rows holds in the test above.
    // The smaller levels, 75 x 50 and 37 x 25, would fit in one.
    const Int2 size{300, 200};
    OwnedPyramid single(size, 4);
    OwnedPyramid threaded(size, 4);
    for (int32_t y = 0; y < size.y; ++y)
        for (int32_t x = 0; x < size.x; ++x)
            single.levels[0].F(x, y) = threaded.levels[0].F(x, y) = static_cast<float>((x * 31 + y * 17) % 97);
    JobData a;
    a.pyramid0 = single.pyramid;
    JobContext one;
    one.BuildPyramid(a, 0);

    JobManagerScope manager(4);
    JobData b;
    b.pyramid0 = threaded.pyramid;
    JobContext many;
    many.multithreaded = true;
    many.threadCount = 4;
    many.BuildPyramid(b, 0);
    // The context's job set is destroyed by hand, while the manager is still running.
    Platform::JobManager::DestroyJobSet(&many.jobSet);
    // Compares raw 32-bit cells, so the levels must agree to the bit. Level 0 is the shared input
    // and is left out.
    for (uint32_t k = 1; k < 4; ++k)
        EXPECT_EQ(single.levels[k].cells, threaded.levels[k].cells) << "level " << k;
}

TEST(DownsampleKernelTest, NormalisesBySumOfMagnitudesAndDropsTinyTaps)
{
    // The magnitudes add up to about 8, where the signed sum would be 4. So 2 becomes 0.25, -2
    // becomes -0.25 and 4 becomes 0.5, while 1e-6 shrinks to about 1.25e-7 and is dropped.
    const float weights[] = {2.0f, -2.0f, 1e-6f, 4.0f};
    const Int2 offsets[] = {{0, 0}, {1, 0}, {0, 1}, {1, 1}};
    const DownsampleKernel kernel = DownsampleKernel::Normalised(weights, offsets, 4);
    ASSERT_EQ(kernel.tapCount, 3u);
    EXPECT_FLOAT_EQ(kernel.weights[0], 0.25f);
    EXPECT_FLOAT_EQ(kernel.weights[1], -0.25f);
    EXPECT_FLOAT_EQ(kernel.weights[2], 0.5f);
    // The last tap moves down into the dropped one's place, and its offset has to move with its
    // weight.
    EXPECT_EQ(kernel.offsets[2], (Int2{1, 1}));
    EXPECT_EQ(DownsampleKernel::SingleTap().tapCount, 1u);
    EXPECT_EQ(DownsampleKernel::SingleTap().weights[0], 1.0f);
}

// ---- Gradient kernels

TEST(HexGradientKernelsTest, BothSetsEqualTheGoldenTableTheScriptWrites)
{
    // The golden file is compared twice: with the script's output as text, then with the built
    // kernels number by number. A change to the rule therefore has to reach the script, the file
    // and the C++ code together.
    std::ifstream golden(std::string(SYNTHESIS_TESTS_DIR) + "/Fixtures/hex_gradient_kernels.golden");
    std::stringstream goldenText;
    goldenText << golden.rdbuf();
    std::string output;
    ASSERT_EQ(SynthesisTest::RunPythonCheck("hex_gradient_kernels.py", "", output), 0) << output;
    EXPECT_EQ(output, goldenText.str()) << "the golden table is the script's output";

    HexGradientKernels kernels;
    kernels.Build();
    std::istringstream lines(goldenText.str());
    std::string set;
    int32_t x = 0, y = 0;
    double gx = 0, gy = 0;
    uint32_t a = 0, b = 0;
    // Reading stops at the first line that does not parse; the count checks after the loop catch a
    // table cut short that way.
    while (lines >> set >> x >> y >> gx >> gy)
    {
        const bool isA = set == "A";
        // The sets are counted apart, so their lines may interleave, but within a set the order
        // must be the order of the taps.
        const uint32_t index = isA ? a++ : b++;
        // An ASSERT, because the index is used on the arrays right below and must not run past the
        // taps that were built.
        ASSERT_LT(index, isA ? kernels.countA : kernels.countB) << set;
        const GradientTap& tap = isA ? kernels.setA[index] : kernels.setB[index];
        EXPECT_EQ(tap.offset, (Int2{x, y})) << set << index;
        EXPECT_NEAR(tap.gx, gx, 1e-6) << set << index;
        EXPECT_NEAR(tap.gy, gy, 1e-6) << set << index;
    }
    EXPECT_EQ(a, kernels.countA);
    EXPECT_EQ(b, kernels.countB);
    // The centred set is nearly antisymmetric (the pruning keeps a few unpaired outer taps).
    float sx = 0.0f, sy = 0.0f;
    // Weights that sum to zero give level land no slope, whatever its height.
    for (uint32_t i = 0; i < kernels.countA; ++i)
    {
        sx += kernels.setA[i].gx;
        sy += kernels.setA[i].gy;
    }
    EXPECT_NEAR(sx, 0.0f, 1e-4f);
    EXPECT_NEAR(sy, 0.0f, 1e-4f);
}

TEST(HexGradientKernelsTest, SixtyOneCellsWithinFourSteps)
{
    // A hex disc of radius 4 holds 1 + 6 + 12 + 18 + 24 = 61 cells, so 61 distinct offsets inside
    // it are the whole disc.
    Int2 offsets[HexGradientKernels::kMaxTaps];
    VisitHexesWithinFour(offsets);
    for (uint32_t i = 0; i < HexGradientKernels::kMaxTaps; ++i)
    {
        const Int2 o = offsets[i];
        // Hex distance with x + y standing for the third axis: (4, -1) gives (4 + 1 + 3) / 2 = 4
        // and is inside, while (3, 2) gives (3 + 2 + 5) / 2 = 5 and is not.
        const int32_t distance = (std::abs(o.x) + std::abs(o.y) + std::abs(o.x + o.y)) / 2;
        EXPECT_LE(distance, 4) << i;
        for (uint32_t j = 0; j < i; ++j)
            EXPECT_FALSE(offsets[j] == o) << "cell " << i << " visited twice";
    }
}

// ---- Tile export

TEST(TileExportTest, CellRegionsCoverWholeCellsOfTheCore)
{
    Tile tile;
    // Upper bounds are exclusive: 72 + 8 = 80 and 44 + 4 = 48 match paddedSize. Regions are
    // expected in coordinates local to this rectangle.
    tile.padded = Rect{-8, -4, 72, 44};
    tile.core = Rect{0, 0, 70, 40}; // not a multiple of 32: two columns, one row of cells
    tile.paddedSize = Int2{80, 48};
    std::vector<CellRegion> storage(8);
    CellRegionList list{storage.data(), 8, 0};
    tile.ComputeCellRegions(3, Int2{32, 32}, Int2{2, 2}, Int2{4, 4}, list);
    ASSERT_EQ(list.count, 2u);
    const CellRegion& second = list.regions[1];
    EXPECT_EQ(second.cellX, 1);
    // The extra 2 goes on the high side only: 40 + 32 + 2 = 74 and 4 + 32 + 2 = 38.
    EXPECT_EQ(second.cellY, 0);
    // l = 32 - (-8) = 40, m = 0 - (-4) = 4.
    EXPECT_EQ(second.inner[0], (Rect{40, 4, 74, 38}));
    // The corner and the cell size halve with the level but the extra 2 does not: 20 + 16 + 2 = 38
    // and 2 + 16 + 2 = 20.
    EXPECT_EQ(second.inner[1], (Rect{20, 2, 38, 20}));
    EXPECT_EQ(second.inner[2], (Rect{10, 1, 20, 11}));
    // The inner rectangle widened by 2 on each side, which makes 4 in all per axis.
    EXPECT_EQ(second.outer[0], (Rect{38, 2, 76, 40}));
    // Unlike the inner one, the outer rectangle is halved as a whole, its margin included.
    EXPECT_EQ(second.outer[1], (Rect{19, 1, 38, 20}));
    // The origin is a cube coordinate whose parts sum to zero: 40, then row 4 less half the
    // column, -16, then -24.
    EXPECT_EQ(second.origin[0], 40);
    EXPECT_EQ(second.origin[1], 4 - 20);
    EXPECT_EQ(second.origin[2], -(40 + 4 - 20));
    // The first cell starts at local x = 8, so it ends at 42; the padded width of 80 does not cut
    // it here.
    EXPECT_EQ(list.regions[0].inner[0].x1, std::min(32 + 8 + 2, 80));

    // Room for one region, though the core still holds two whole cells.
    CellRegionList small{storage.data(), 1, 0};
    tile.ComputeCellRegions(3, Int2{32, 32}, Int2{}, Int2{}, small);
    EXPECT_EQ(small.count, 1u) << "never past the list's room";
}

TEST(TileExportTest, HeightsDequantiseOnTheCallerOrOnJobs)
{
    for (const Int2 size : {Int2{100, 100}, Int2{300, 300}}) // under and over 32,768 cells
    {
        HeightGrid heights;
        heights.SetRange(-100.0f, 200.0f);
        OwnedGrid quantised(size);
        // Copies the header only, so the values written to quantised below are what heights reads.
        heights.grid = quantised.grid;
        for (int32_t y = 0; y < size.y; ++y)
            for (int32_t x = 0; x < size.x; ++x)
                quantised.U(x, y) = static_cast<uint32_t>((x * 251 + y * 13) % 65536);
        OwnedGrid single(size), threaded(size);
        JobContext one;
        // Runs before the manager of this pass exists, so this path has to do the work on the
        // calling thread.
        one.CopySubregion(single.grid, heights);
        // The same operations in the same order as the conversion, which is why exact equality can
        // be asked for.
        for (int32_t y = 0; y < size.y; ++y)
            for (int32_t x = 0; x < size.x; ++x)
                ASSERT_EQ(single.F(x, y), static_cast<float>(quantised.U(x, y)) * heights.invScale + heights.minimum);

        JobManagerScope manager(3);
        JobContext many;
        many.multithreaded = true;
        many.CopySubregion(threaded.grid, heights);
        Platform::JobManager::DestroyJobSet(&many.jobSet);
        EXPECT_EQ(single.cells, threaded.cells) << size.x;
    }
    // A destination smaller than the source takes only what fits.
    HeightGrid heights;
    heights.SetRange(0.0f, 1.0f);
    OwnedGrid quantised({8, 8}, 65535);
    heights.grid = quantised.grid;
    OwnedGrid small({4, 4});
    JobContext context;
    context.CopySubregion(small.grid, heights);
    // The top code, 65535, comes back as the maximum of the range.
    EXPECT_FLOAT_EQ(small.F(3, 3), 1.0f);
}

TEST(TileExportTest, MaterialSlotsAndTheLevelVote)
{
    MaterialTables tables;
    HexGradientKernels kernels;
    const ExportMaterial materials[] = {{10, 5, 2}, {20, 1, 4}, {30, 1000, 3}};
    // Three materials take slots 0 to 2 in array order. Slots 3 and 63 belong to none of them, yet
    // must hold set values: 1000 and 3 here.
    tables.Setup(kernels, materials, 3);
    EXPECT_GT(kernels.countA, 0u) << "set-up builds the kernels";
    EXPECT_EQ(tables.materialIds[1], 20u);
    EXPECT_EQ(tables.priority[3], 1000u);
    EXPECT_EQ(tables.maxLevel[63], 3u);

    OwnedGrid ids({4, 2});
    const uint32_t row[] = {20, 20, 99, 30, 10, 0, 30, 30};
    std::memcpy(ids.cells.data(), row, sizeof row);
    OwnedGrid slots({4, 2});
    JobContext context;
    context.MaterialIdDownsample(ids.grid, slots.grid, tables);
    // 99 is in no slot: slot 0. Identifier 0 is the first unused slot's (3), as unused slots
    // hold identifier 0.
    const uint32_t expected[] = {1u << 16, 1u << 16, 0, 2u << 16, 0, 3u << 16, 2u << 16, 2u << 16};
    for (size_t i = 0; i < 8; ++i)
        EXPECT_EQ(slots.cells[i], expected[i]) << "cell " << i;

    // The vote at level 1: source (2x, 2y) weighs 32, each neighbour 16.
    struct Case
    {
        const char* what;
        uint32_t centre;
        uint32_t neighbours[6]; // (0,-1) (1,-1) (-1,0) (1,0) (-1,1) (0,1)
        uint32_t result;
    } cases[] = {
        {"centre alone", 5, {1, 2, 3, 4, 6, 7}, 5},
        {"two neighbours tie the centre: centre kept", 5, {7, 7, 1, 2, 3, 4}, 5},
        {"three neighbours beat the centre", 5, {7, 7, 7, 2, 3, 4}, 7},
        {"tie between neighbours: first found", 5, {7, 7, 8, 8, 8, 1}, 8},
        {"slots of 64 or more count as slot 1", 200, {1, 1, 70, 3, 4, 6}, 1},
    };
    for (const Case& c : cases)
    {
        OwnedPyramid pyramid({6, 6}, 2);
        // Source cell (2, 2) is the one that level 1 cell (1, 1) is centred on.
        const int32_t cx = 2, cy = 2;
        pyramid.levels[0].U(cx, cy) = c.centre << 16;
        // The six neighbours in skewed hex coordinates; (-1, -1) and (1, 1) are not among them.
        const Int2 around[6] = {{0, -1}, {1, -1}, {-1, 0}, {1, 0}, {-1, 1}, {0, 1}};
        for (int n = 0; n < 6; ++n)
            pyramid.levels[0].U(cx + around[n].x, cy + around[n].y) = c.neighbours[n] << 16;
        context.MaterialIdDownsampleLevel(pyramid.pyramid, 1);
        EXPECT_EQ(pyramid.levels[1].U(1, 1), c.result << 16) << c.what;
    }
}

TEST(TileExportTest, SampledHeightsFollowTheCoreAndClampOutside)
{
    OwnedPyramid heights({16, 16}, 1);
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            heights.levels[0].F(x, y) = static_cast<float>(100 * y + x);
    Tile tile;
    tile.padded = Rect{0, 0, 16, 16};
    tile.core = Rect{4, 4, 12, 12};
    tile.coreWorld = WorldCorners{Float2{4.0f, 4.0f}, Float2{12.0f, 12.0f}};
    HeightSamples map;
    AllocatorRef heap;
    ZhqMatrixRow identity = ZhqMatrixRow::Identity();
    // The shift of 1 halves the 8 x 8 core to 4 x 4 samples, two cells apart. The second sample
    // therefore lies at world x = 6.
    ASSERT_TRUE(map.Allocate(Int2{8, 8}, identity, 1, heap));
    EXPECT_EQ(map.size, (Int2{4, 4}));
    JobContext context;
    SampleHeights(context, map, heights.pyramid, tile);
    // World (6, 4) is hex (6, 4): local x 6, local y = 4 + 0 + 3 = 7.
    float value;
    // The cells hold float bits in unsigned words; memcpy reads them without breaking the aliasing
    // rules.
    std::memcpy(&value, &map.values.Cells()[1], sizeof value);
    EXPECT_EQ(value, heights.F(0, 6, 7));

    // A matrix that throws every point far outside reads the edge cells, never past the grid.
    ZhqMatrixRow far = ZhqMatrixRow::Identity();
    // Column 1,000,000 clamps to 15. Half of it is added to the row, which still leaves about
    // -500,000 and clamps to 0, so the height read is 15.
    far.mRow3.x = 1e6f;
    far.mRow3.y = -1e6f;
    map.matrix = far;
    SampleHeights(context, map, heights.pyramid, tile);
    std::memcpy(&value, &map.values.Cells()[0], sizeof value);
    EXPECT_EQ(value, heights.F(0, 15, 0));
    map.Release(heap);
}

// An export without meshes samples the quantised heights directly: the same bits as sampling
// level 0 once the heights are copied to it, on a skewed matrix and one that throws every
// point outside the tile; on varied heights, level land, and level land but for one cell
// (the first, the last of the first row, the last, the one the far points read).
TEST(TileExportTest, SamplesFromTheQuantisedHeightsMatchThoseFromLevelZero)
{
    const Int2 size{40, 36};
    const struct
    {
        const char* what;
        // Sampling that took the land for level without looking at these cells would pass the
        // other cases and fail here.
        int32_t oddX, oddY; // the one cell of other height on level land; -1: varied heights
        bool level;
    } grids[] = {
        {"varied", -1, -1, false},           {"level", -1, -1, true},
        {"first cell differs", 0, 0, true},  {"end of the first row differs", 39, 0, true},
        {"last cell differs", 39, 35, true}, {"the cell the far points read differs", 0, 35, true},
    };
    for (const auto& g : grids)
    {
        SCOPED_TRACE(g.what);
        HeightGrid heights;
        heights.SetRange(-25.0f, 110.0f);
        OwnedGrid quantised(size);
        heights.grid = quantised.grid;
        for (int32_t y = 0; y < size.y; ++y)
            for (int32_t x = 0; x < size.x; ++x)
                quantised.U(x, y) = g.level ? 30000u : static_cast<uint32_t>((x * 2654435761u + y * 40503u) % 65536u);
        if (g.oddX >= 0)
            quantised.U(g.oddX, g.oddY) = 123u;
        OwnedPyramid level0(size, 1);
        JobContext context;
        context.CopySubregion(level0.levels[0].grid, heights);
        Tile tile;
        // 40 x 36 cells, the size of the grid, but away from the origin, so that forgetting to
        // subtract the corner would show.
        tile.padded = Rect{3, 5, 43, 41};
        tile.core = Rect{9, 11, 37, 35};
        // 27.5 world units across 28 cells: samples do not simply fall on whole cells.
        tile.coreWorld = WorldCorners{Float2{9.5f, 11.25f}, Float2{37.0f, 35.5f}};
        ZhqMatrixRow skewed = ZhqMatrixRow::Identity();
        skewed.mRow0 = {0.93f, -0.41f, 0.0f, 0.0f};
        skewed.mRow1 = {0.17f, 1.07f, 0.0f, 0.0f};
        skewed.mRow3 = {-1.5f, 2.25f, 0.0f, 1.0f};
        ZhqMatrixRow far = ZhqMatrixRow::Identity();
        // Column -1,000,000 clamps to 0, and the row, still about 500,000 after half the column is
        // added, clamps to 35. That is the cell (0, 35) of the last case.
        far.mRow3.x = -1e6f;
        far.mRow3.y = 1e6f;
        AllocatorRef heap;
        for (const int32_t shift : {0, 1})
        {
            for (const ZhqMatrixRow& matrix : {skewed, far})
            {
                HeightSamples fromLevel0, fromQuantised;
                ASSERT_TRUE(fromLevel0.Allocate(Int2{28, 24}, matrix, shift, heap));
                ASSERT_TRUE(fromQuantised.Allocate(Int2{28, 24}, matrix, shift, heap));
                // The two maps start with different patterns, so a sample that neither call writes
                // differs and fails.
                fromLevel0.values.Fill(0xDEADBEEFu);
                fromQuantised.values.Fill(0x12345678u);
                SampleHeights(context, fromLevel0, level0.pyramid, tile);
                SampleHeights(context, fromQuantised, heights, tile);
                const Grid& a = fromLevel0.values;
                const Grid& b = fromQuantised.values;
                ASSERT_EQ(a.size, (Int2{28 >> shift, 24 >> shift}));
                ASSERT_EQ(b.size, a.size);
                for (int32_t y = 0; y < a.size.y; ++y)
                    for (int32_t x = 0; x < a.size.x; ++x)
                        ASSERT_EQ(a.Cells()[static_cast<size_t>(y) * a.pitch + x],
                                  b.Cells()[static_cast<size_t>(y) * b.pitch + x])
                            << "shift " << shift << " at " << x << ", " << y;
                fromLevel0.Release(heap);
                fromQuantised.Release(heap);
            }
        }
    }
}

TEST(TileExportTest, BuffersRefuseSizesThatDoNotFitAndReleaseClean)
{
    AllocatorRef heap;
    ExportBuffers buffers;
    EXPECT_FALSE(buffers.Allocate(Int2{64, 64}, Int2{0, 32}, heap));
    // 257 * 256 = 65,792 vertices, 256 more than 16 bits can number.
    EXPECT_FALSE(buffers.Allocate(Int2{1024, 1024}, Int2{257, 256}, heap)) << "over 16-bit vertex numbers";
    // The default detail's cells: 65,536 vertices, numbered 0 to 65535.
    ASSERT_TRUE(buffers.Allocate(Int2{256, 256}, Int2{256, 256}, heap));
    EXPECT_EQ(buffers.geometry.verticesPerCell, 65536u);
    EXPECT_EQ(buffers.regions.capacity, 1u);
    // Allocates again with no Release in between; the sizes checked from here on are those of this
    // call.
    ASSERT_TRUE(buffers.Allocate(Int2{128, 96}, Int2{32, 32}, heap));
    EXPECT_EQ(buffers.regions.capacity, 4u * 3u);
    EXPECT_EQ(buffers.border.size, (Int2{160, 160}));
    // A 32 x 32 cell has 1,024 vertices and 6 indices for each, so the third cell starts at index
    // 12,288 and vertex 2,048.
    EXPECT_EQ(buffers.offsets[2].indexBase, 2u * 6u * 1024u);
    EXPECT_EQ(buffers.offsets[2].vertexBase, 2u * 1024u);
    // 6 * 1,024 indices, three to a triangle.
    EXPECT_EQ(buffers.geometry.trianglesPerCell, 2048u);
    EXPECT_NE(buffers.geometry.slopes, nullptr);
    // Slopes are allocated for the geometry only; code handling the material buffers has to expect
    // null here.
    EXPECT_EQ(buffers.material.slopes, nullptr);
    buffers.Release(heap);
    EXPECT_EQ(buffers.geometry.vertices, nullptr);
}
} // namespace
