/*
 * Tests the helpers that terrain passes build on: block lists, counted shared grids, segment bins,
 * curve resampling, hex rounding and weights, noise, and the walk from linked nodes to polylines.
 * Each test feeds a helper small or seeded input and compares the outcome with hand-worked
 * numbers, a brute-force search or a second implementation. Memory is taken through a default
 * AllocatorRef and goes back through one as well, by hand or, for Lines, in the destructor.
 */
#include "Synthesis/BlockList.h"
#include "Synthesis/FeatureLineGraph.h"
#include "Synthesis/FeatureLineWalk.h"
#include "Synthesis/HexKernel.h"
#include "Synthesis/HexMap.h"
#include "Synthesis/HexSampling.h"
#include "Synthesis/PolylineBuffer.h"
#include "Synthesis/ResampleCurve.h"
#include "Synthesis/SegmentBins.h"

#include "Types/Math/TinyMT.h"

#include "Synthesis/Tests/PythonCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <limits>
#include <string>
#include <vector>

namespace
{
using namespace Synthesis;

// The caller owns the set and has to release it. EXPECT is used because a fatal gtest assertion
// can only return from a void function, so after a failed build the set is still handed back.
TileSet MakeTiles(Int2 grid, int32_t tile, int32_t apron, const AllocatorRef& heap)
{
    Tiling tiling;
    tiling.gridSize = grid;
    tiling.tileSize = {tile, tile};
    tiling.apron = {apron, apron};
    TileSet tiles;
    EXPECT_TRUE(tiles.Build(tiling, ZhqMatrixRow::Identity(), heap));
    return tiles;
}

// Polylines in world space straight from point lists.
struct Lines
{
    PolylineBuffer buffer;
    AllocatorRef heap;
    // The first pass adds up the points so that one allocation fits exactly; the second copies
    // them and records where each line starts. Lines of 1 and 4 points give records starting at 0
    // and 1 and a pointCount of 5.
    explicit Lines(const std::vector<std::vector<std::pair<float, float>>>& lines)
    {
        uint32_t points = 0;
        for (const auto& line : lines)
            points += static_cast<uint32_t>(line.size());
        EXPECT_TRUE(buffer.Allocate(points, 0, static_cast<uint32_t>(lines.size()), heap));
        uint32_t at = 0;
        for (const auto& line : lines)
        {
            buffer.polylines[buffer.polylineCount++] = PolylineRecord{at, 0, static_cast<uint32_t>(line.size())};
            for (const auto& p : line)
            {
                buffer.points[at * 2] = p.first;
                buffer.points[at * 2 + 1] = p.second;
                ++at;
            }
        }
        buffer.pointCount = at;
    }
    ~Lines() { buffer.Release(heap); }
};

TEST(SynthesisPassSupportTest, BlockListsDropPartialBlocksAndSharedGridsAreCounted)
{
    const AllocatorRef heap;
    TileSet tiles = MakeTiles({100, 70}, 32, 8, heap);
    BlockList list;
    ASSERT_TRUE(list.Build({32, 32}, tiles, ZhqMatrixRow::Identity(), heap));
    EXPECT_EQ(list.blockCount, 6u); // 3 whole columns of 100, 2 whole rows of 70
    EXPECT_EQ(list.rows, 2u);
    EXPECT_EQ(list.rowStarts[1], 3u);
    list.Release(heap);

    std::vector<HexMapCell> cells(6 * 4);
    // The first value cycles from 0 to 4 and sets the bit of that number in the cell's word: cell
    // 7 has 7 % 5 = 2, hence the 1u << 2 expected below. A value of 40 has no place in a 32-bit
    // word.
    for (size_t i = 0; i < cells.size(); ++i)
        cells[i] = HexMapCell{static_cast<int32_t>(i % 5), 40, 0, 0, 0, {0, 0}}; // 40: no bit
    const HexMap map{6, 4, 1, cells.data()};
    const uint32_t* words = HexClassBitGrid::Acquire(map, heap);
    ASSERT_NE(words, nullptr);
    EXPECT_EQ(words[7], 1u << 2);
    EXPECT_EQ(HexClassBitGrid::Acquire(map, heap), words); // the second user shares it
    HexClassBitGrid::Release(heap);
    // Two Acquire calls need two Release calls: the first only lowers the count, the second drops
    // the words.
    EXPECT_EQ(HexClassBitGrid::Words(), words); // still held
    HexClassBitGrid::Release(heap);
    EXPECT_EQ(HexClassBitGrid::Words(), nullptr);
    EXPECT_EQ(HexClassBitGrid::UseCount(), 0u);

    BlockGrid* grid = SharedBlockGrid::Acquire(tiles, ZhqMatrixRow::Identity(), heap);
    ASSERT_NE(grid, nullptr);
    EXPECT_EQ(grid->blocksPerAxis, (Int2{3, 2})); // the padded bounds 116 x 70
    EXPECT_EQ(SharedBlockGrid::Acquire(tiles, ZhqMatrixRow::Identity(), heap), grid);
    SharedBlockGrid::Release(heap);
    SharedBlockGrid::Release(heap);
    EXPECT_EQ(SharedBlockGrid::UseCount(), 0u);
    tiles.Release(heap);
}

TEST(SynthesisPassSupportTest, SegmentsAreBinnedOncePerRunAndEveryTouchedBinReachesThem)
{
    const AllocatorRef heap;
    TileSet tiles = MakeTiles({128, 64}, 32, 0, heap);
    // World x = cell x, world y = cell y at even columns: 4 x 2 bins of 32 world units.
    const ZhqMatrixRow toWorld({1, 0.5f, 0, 0}, {0, 1, 0, 0}, {0, 0, 0, 0}, {0, 0, 0, 1});
    BlockGrid grid;
    ASSERT_TRUE(grid.Build(toWorld, tiles.paddedBounds, {32, 32}, heap));
    {
        // A polyline of one point has no segment and leaves no entry, which is why the only entry
        // names polyline 1. Its three segments stay inside the first 32 x 32 bin even when grown
        // by the margin of 0.5, so they share one run.
        Lines lines({{{5, 5}}, {{2, 2}, {6, 3}, {9, 8}, {12, 4}}});
        SegmentBins bins;
        ASSERT_TRUE(bins.Build(grid, lines.buffer, 1.0f, 0.5f, 0.0f, heap));
        EXPECT_EQ(bins.entryCount, 1u); // one bin, three consecutive segments, one entry
        EXPECT_EQ(bins.entries[0].runLength, 3u);
        EXPECT_EQ(bins.entries[0].polyline, 1u);
        bins.Release(heap);
    }

    // 200 random segments, some reaching past the grid in x (a period of 128 wraps them).
    Math::TinyMT random(3);
    std::vector<std::vector<std::pair<float, float>>> segments;
    for (int i = 0; i < 200; ++i)
    {
        // Starts lie between -16 and 144 in x and ends up to 20 further, so segments stay within
        // -36 to 164. That is less than a period past either side, so the shifts -1, 0 and 1 below
        // cover every copy that can touch the grid.
        const float x = random.NextFloat() * 160.0f - 16.0f, y = random.NextFloat() * 64.0f;
        segments.push_back({{x, y}, {x + random.NextFloat() * 40.0f - 20.0f, y + random.NextFloat() * 20.0f - 10.0f}});
    }
    Lines lines(segments);
    SegmentBins bins;
    const float margin = 1.5f, period = 128.0f;
    ASSERT_TRUE(bins.Build(grid, lines.buffer, 1.0f, margin, period, heap));
    for (uint32_t p = 0; p < lines.buffer.polylineCount; ++p)
    {
        const float* a = lines.buffer.Point(p * 2);
        const float* b = lines.buffer.Point(p * 2 + 1);
        for (int shift = -1; shift <= 1; ++shift)
        {
            const float dx = shift * period;
            const float x0 = std::fmin(a[0], b[0]) + dx - margin, x1 = std::fmax(a[0], b[0]) + dx + margin;
            const float y0 = std::fmin(a[1], b[1]) - margin, y1 = std::fmax(a[1], b[1]) + margin;
            for (int32_t by = 0; by < 2; ++by)
                for (int32_t bx = 0; bx < 4; ++bx)
                {
                    const float bx0 = bx * 32.0f, by0 = by * 32.0f;
                    // A bin has to list the segment when the grown bounding box touches it, edges
                    // included, even if the line itself passes the bin by. Only missing entries
                    // fail the test; extra ones do not.
                    if (x1 < bx0 || x0 > bx0 + 32.0f || y1 < by0 || y0 > by0 + 32.0f)
                        continue; // the grown box misses this bin
                    const BinRange& bin = bins.bins[by * 4 + bx];
                    bool reached = false;
                    for (uint32_t e = bin.first; e < bin.first + bin.count; ++e)
                        reached = reached || (bins.entries[e].polyline == p && bins.entries[e].shiftX == dx);
                    EXPECT_TRUE(reached) << "segment " << p << " shift " << shift << " bin " << bx << "," << by;
                }
        }
    }
    TileBinLists lists;
    ASSERT_TRUE(lists.Build(tiles, bins, grid, heap));
    uint32_t listed = 0;
    for (uint32_t t = 0; t < tiles.count; ++t)
        listed += lists.tiles[t].count;
    EXPECT_EQ(listed, lists.binCount);
    EXPECT_GT(listed, 0u);
    lists.Release(heap);
    bins.Release(heap);
    grid.Release(heap);
    tiles.Release(heap);
}

TEST(SynthesisPassSupportTest, SegmentBoxTestsCurvesAndRounding)
{
    // The last two arguments are the segment's ends a and b, with t = 0 at a and t = 1 at b. The
    // second case must report a hit although its segment starts at x = 1.5, beyond the box, so a
    // hit only means the box is on the segment or a little before a.
    EXPECT_TRUE(SegmentHitsBox({0, 0}, {1, 1}, {-1, 0.5f}, {2, 0.5f}));
    EXPECT_TRUE(SegmentHitsBox({0, 0}, {1, 1}, {1.5f, 0.5f}, {2.5f, 0.5f})); // just behind a: t from -1.5 to -0.5
    EXPECT_FALSE(SegmentHitsBox({0, 0}, {1, 1}, {5, 0.5f}, {6, 0.5f}));      // only far behind a
    EXPECT_FALSE(SegmentHitsBox({0, 0}, {1, 1}, {-1, 3}, {2, 3}));

    float out[5];
    ResampledCurve curve;
    const float four[] = {0, 2, 4, 10};
    ResampleCurve(curve, four, 4, 5, out);
    EXPECT_FLOAT_EQ(out[0], 1.0f); // the mean of the first two
    EXPECT_FLOAT_EQ(out[4], 7.0f); // the mean of the last two
    const float two[] = {3, 5};
    // With two samples the first pair and the last pair are the same, so the whole curve is (3 +
    // 5) / 2 = 4. curve and out are reused between calls, so values left from a longer input would
    // show in the shorter cases.
    ResampleCurve(curve, two, 2, 5, out);
    for (float v : out)
        EXPECT_FLOAT_EQ(v, 4.0f);
    const float one[] = {6};
    ResampleCurve(curve, one, 1, 3, out);
    EXPECT_FLOAT_EQ(out[2], 6.0f);
    ResampleCurve(curve, nullptr, 0, 3, out);
    EXPECT_FLOAT_EQ(out[1], 0.0f);

    EXPECT_EQ(RoundHex(0.5f, -0.5f, 0.0f), (HexCoord{1, -1}));
    // The three values round to 0, 0 and -1, which no longer sum to 0, so one coordinate is
    // rebuilt from the other two. The first two have equal errors of 0.4 and the tie goes to the
    // first: 0 + 1 = 1.
    EXPECT_EQ(RoundHex(0.4f, 0.4f, -0.8f), (HexCoord{1, 0}));
    const float nan = std::numeric_limits<float>::quiet_NaN(), inf = std::numeric_limits<float>::infinity();
    // Nothing is compared here; the calls only have to return. Converting a NaN or an out-of-range
    // float to an integer is undefined in C++, so such values must be caught before the cast.
    // BinOf also has to cope with bins that were never built.
    for (const float bad : {nan, inf, -inf, 1e30f, -1e30f})
    {
        RoundHex(bad, 0.0f, -bad);
        SimplexNoise2(bad, 1.0f);
        SegmentBins none;
        none.BinOf(bad, bad);
    }

    // Through a cell-to-hex mapping of four cells a hex, the four weights of every cell sum to 1.
    for (int32_t y = 0; y < 64; ++y)
        for (int32_t x = 0; x < 64; ++x)
        {
            // For x = 3, y = 2 this gives u = 0.75 and v = (2 - 1) * 0.25 = 0.25, which rounds to
            // hex (1, 0) and leaves the offsets -0.25 and 0.25 for the weights.
            const float u = x * 0.25f, v = (y - (x >> 1)) * 0.25f;
            const HexCoord hex = RoundHex(u, v, -u - v);
            HexWeights4Result weights;
            HexWeights4(u - hex.q, v - hex.r, weights);
            const float sum = weights.weights[0] + weights.weights[1] + weights.weights[2] + weights.weights[3];
            ASSERT_NEAR(sum, 1.0f, 1e-5f) << x << "," << y;
        }
}

// The hex rounding avoids the library's round; it must give exactly what std::round gives,
// sign of zero included, at the halves and next to them, and on seeded values of every size.
TEST(SynthesisPassSupportTest, HexRoundingIsExactlyStdRound)
{
    // 0.49999997 is the float just below 0.5; adding 0.5 to it in float gives 1, so a plain
    // floor(v + 0.5) would fail on it. From 8388608, or 2^23, floats have no fraction left, and
    // 1073741760 is the last float below 2^30.
    std::vector<float> values = {0.0f,       -0.0f,       0.5f,          -0.5f,         1.5f,       -1.5f,
                                 2.5f,       -2.5f,       0.49999997f,   -0.49999997f,  8388607.5f, -8388607.5f,
                                 8388608.0f, 16777217.0f, 1073741760.0f, -1073741760.0f};
    for (float half = 0.5f; half < 1e6f; half = half * 2.0f + 1.0f)
        for (const float v : {half, std::nextafter(half, 0.0f), std::nextafter(half, 1e9f)})
        {
            values.push_back(v);
            values.push_back(-v);
        }
    Math::TinyMT random(7);
    for (int i = 0; i < 2000; ++i)
        values.push_back((random.NextFloat() - 0.5f) * std::ldexp(1.0f, i % 31));
    for (const float v : values)
    {
        const float rounded = Synthesis::Detail::RoundAway(v);
        ASSERT_EQ(rounded, std::round(v)) << v;
        // Equality treats 0.0 and -0.0 as the same, so the sign needs a check of its own: -0.3
        // must round to -0.0.
        ASSERT_EQ(std::signbit(rounded), std::signbit(std::round(v))) << v;
    }
    EXPECT_EQ(Synthesis::Detail::RoundAway(1073741824.0f), 0.0f); // past 2^30: the origin's row
}

TEST(SynthesisPassSupportTest, SimplexNoiseAgreesWithARecomputation)
{
    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("simplex-" + std::to_string(::getpid()) + ".txt");
    Math::TinyMT random(9);
    float smallest = 0.0f, largest = 0.0f;
    {
        // The inner scope closes the stream, so every line is flushed before the script opens the
        // file. Nine significant digits are enough to read back the same float.
        std::ofstream out(file);
        out.precision(9);
        for (int i = 0; i < 1000; ++i)
        {
            const float x = random.NextFloat() * 200.0f - 100.0f, y = random.NextFloat() * 200.0f - 100.0f;
            const float value = SimplexNoise2(x, y);
            smallest = std::fmin(smallest, value);
            largest = std::fmax(largest, value);
            out << x << ' ' << y << ' ' << value << '\n';
        }
    }
    EXPECT_GE(smallest, -1.05f);
    EXPECT_LE(largest, 1.05f);
    std::string output;
    EXPECT_EQ(SynthesisTest::RunPythonCheck("simplex_oracle.py", file.string(), output), 0) << output;
    std::filesystem::remove(file);
}

TEST(SynthesisPassSupportTest, GraphsWalkIntoPolylinesAndLoopsClose)
{
    const AllocatorRef heap;
    FeatureLineGraph graph;
    ASSERT_TRUE(graph.Allocate(8, 0, heap));
    const auto add = [&graph](float x, float y) {
        FeatureLineNode node{};
        node.position[0] = x;
        node.position[1] = y;
        node.prev = Links::kEmpty;
        for (uint32_t& link : node.next)
            link = Links::kEmpty;
        node.kind = 2;
        return graph.AddBlock(node);
    };
    // An open line 0 -> 1 -> 2 and a loop 3 -> 4 -> 5 -> 3.
    const uint32_t a = add(0, 0), b = add(1, 0), c = add(2, 0);
    graph.NodeAt(a).next[0] = Links::Make(b, 1);
    graph.NodeAt(b).next[0] = Links::Make(c, 1);
    const uint32_t d = add(5, 5), e = add(6, 5), f = add(5, 6);
    graph.NodeAt(d).next[0] = Links::Make(e, 1);
    graph.NodeAt(e).next[0] = Links::Make(f, 1);
    graph.NodeAt(f).next[0] = Links::Make(d, 1);
    // The nodes were added with an empty prev and only next is set by hand, so this call has to
    // follow the last next link.
    graph.LinkBack();

    PolylineWriter writer;
    const uint32_t none[1] = {0};
    writer.Init(&graph, none, 0, ZhqMatrixRow::Identity());
    // Without an output the writer only counts, which gives the sizes to allocate. The second walk
    // must use the same arguments, or its points might not fit the buffer.
    WalkFeatureLines(writer, 7, &graph, 0, {}, heap); // counting
    EXPECT_EQ(writer.lines, 2u);
    EXPECT_EQ(writer.points, 3u + 4u); // the loop ends on its first node again
    PolylineBuffer buffer;
    ASSERT_TRUE(buffer.Allocate(writer.points, 0, writer.lines, heap));
    writer.SetOutput(&buffer);
    WalkFeatureLines(writer, 7, &graph, 0, {}, heap);
    ASSERT_EQ(buffer.polylineCount, 2u);
    EXPECT_EQ(buffer.polylines[0].identifier, 7u);
    EXPECT_EQ(buffer.polylines[0].pointCount, 3u);
    EXPECT_FLOAT_EQ(buffer.Point(0)[0], 2.0f); // walked from the line's end back to its root
    const PolylineRecord& loop = buffer.polylines[1];
    EXPECT_EQ(loop.pointCount, 4u);
    // The test leaves open which node the loop starts on. Both ends come from the same node, so
    // they must be exactly equal.
    EXPECT_EQ(buffer.Point(loop.firstPoint)[0], buffer.Point(loop.firstPoint + 3)[0]);
    EXPECT_EQ(buffer.Point(loop.firstPoint)[1], buffer.Point(loop.firstPoint + 3)[1]);
    buffer.Release(heap);
    WalkFeatureLines(writer, 0, nullptr, 0, {}, heap); // no graph: nothing
    graph.Release(heap);
}
} // namespace
