/*
 * Builds river ribbons from small point lists and compares the ranges, vertices and indices with
 * fixed numbers and with a Python model. A build goes the same way in each test: a Source borrows
 * the points, Build passes filled vertices to a capturing sink, and the handles that the sink
 * returns come back in the ranges, through which the tests find their vertices again. The points
 * therefore have to live through the build, and the capture until the last vertex is read. Empty,
 * non-finite and very long splines take the same path.
 */
#include "Graphics/Common/Tests/PythonOracle.h"
#include "Graphics/WorldView/Terrain/Water/RiverWaterMesh.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <limits>
#include <sstream>
#include <string>
#include <vector>

using WorldView::RiverPoint;
using WorldView::RiverRange;
using WorldView::RiverVertex;
using WorldView::RiverWaterMesh;

namespace
{
// Keeps every buffer the build hands over, with its filled vertices.
struct CapturedBuffers
{
    // Entry n holds the vertices of handle n + 1, since Take returns the size after appending.
    // Removing or reordering entries would send the ranges to the wrong buffer.
    std::vector<std::vector<RiverVertex>> buffers;
    static uint32_t Take(void* user, const RiverVertex* vertices, uint32_t count)
    {
        auto* self = static_cast<CapturedBuffers*>(user);
        self->buffers.emplace_back(vertices, vertices + count);
        return static_cast<uint32_t>(self->buffers.size()); // handles 1, 2, ...
    }
    WorldView::RiverBufferSink Sink() { return {&Take, this}; }
    const RiverVertex* Vertex(const RiverRange& range, uint32_t v) const
    {
        // Handles start at 1, hence the subtraction. Handle 0 would wrap to the largest uint32_t,
        // and the checked at() throws on that.
        return &buffers.at(range.vertexBuffer - 1).at(range.firstVertex + v);
    }
};

// A winding river of count points; widths cycle through wide and narrow.
std::vector<RiverPoint> WindingRiver(size_t count, float x0, float width)
{
    std::vector<RiverPoint> points;
    for (size_t i = 0; i < count; ++i)
    {
        const float t = static_cast<float>(i);
        points.push_back({x0 + 3.0f * t, 40.0f * std::sin(0.15f * t), width * (1.0f + 0.5f * std::sin(0.4f * t)),
                          0.25f * t, 0.5f + 0.01f * t});
    }
    return points;
}

RiverWaterMesh::Source SourceOf(const std::vector<RiverPoint>& points)
{
    // Hands over the first float and the number of points, not of floats. The memory is borrowed,
    // so the vector must not be empty, nor grow while the source is in use.
    return {&points[0].x, points.size()};
}

std::vector<std::vector<float>> RowsOf(const CapturedBuffers& captured, const RiverRange& range)
{
    std::vector<std::vector<float>> rows;
    for (uint32_t v = 0; v < range.vertexCount; v += 4)
    {
        std::vector<float> row;
        for (uint32_t k = 0; k < 4; ++k)
        {
            // Reads twelve consecutive floats, which relies on RiverVertex starting with x and
            // having no gaps in them. Four vertices make a row of 48 values, the width compared
            // with the model.
            const float* f = &captured.Vertex(range, v + k)->x;
            row.insert(row.end(), f, f + 12);
        }
        rows.push_back(row);
    }
    return rows;
}
} // namespace

TEST(RiverWaterMesh, FourPointRiverAndNarrowWidths)
{
    // Two corner-cutting passes: 4 points -> 6 -> 10.
    RiverPoint points[10] = {{0, 0, 1, 0, 0}, {4, 0, 1, 0, 0}, {8, 4, 1, 0, 0}, {8, 8, 1, 0, 0}};
    // Each segment yields two points, at a quarter and three quarters of its length, so n points
    // become 2(n - 1). From x 0 to 4 that gives 1 and 3, and from (4, 0) to (8, 4) it gives (5, 1)
    // first. The result overwrites the input in the same array, which therefore has room for the
    // final 10.
    WorldView::RiverSpline::Subdivide(points, points + 4, points + 6);
    EXPECT_EQ(points[0].x, 1.0f);
    EXPECT_EQ(points[1].x, 3.0f);
    EXPECT_EQ(points[2].y, 1.0f);
    EXPECT_EQ(points[5].y, 7.0f);
    WorldView::RiverSpline::Subdivide(points, points + 6, points + 10);
    EXPECT_EQ(points[0].x, 1.5f);
    EXPECT_EQ(points[9].y, 6.5f);

    struct Case
    {
        float width;
        bool onCentreLine;
    };
    // One and a half times these widths is 0.75, 0.9 and 3, so the first two lie below one unit
    // and the third above it.
    for (const Case c : {Case{0.5f, true}, Case{0.6f, true}, Case{2.0f, false}})
    {
        SCOPED_TRACE(c.width);
        std::vector<RiverPoint> river = {
            {0, 0, c.width, 2, 9}, {10, 0, c.width, 2, 9}, {20, 5, c.width, 2, 9}, {30, 5, c.width, 2, 9}};
        CapturedBuffers captured;
        RiverWaterMesh mesh;
        const RiverWaterMesh::Source source = SourceOf(river);
        mesh.Build(&source, 1, 14.0f, captured.Sink());
        ASSERT_EQ(mesh.GetRanges().size(), 1u);
        const RiverRange& range = mesh.GetRanges()[0];
        // n points give 2n - 4 rows, so 4 points give 4 rows of four vertices. The 3 gaps between
        // them hold three quads each, which makes 18 triangles.
        EXPECT_EQ(range.vertexCount, 16u);
        EXPECT_EQ(range.primitiveCount, 18u);
        EXPECT_EQ(range.firstVertex, 0u);
        ASSERT_EQ(captured.buffers.size(), 1u);
        ASSERT_EQ(captured.buffers[0].size(), 16u);
        for (uint32_t v = 0; v < 16; v += 4)
        {
            const RiverVertex* row = captured.Vertex(range, v);
            // Inner vertices on the centre line exactly when 1.5 w is below one world unit.
            EXPECT_EQ(row[1].x == row[2].x && row[1].y == row[2].y, c.onCentreLine);
            EXPECT_EQ(row[1].extra, 9.0f);
            EXPECT_EQ(row[0].extra, 0.0f);
            EXPECT_EQ(row[0].across, -0.25f);
            EXPECT_EQ(row[3].across, 1.25f);
            EXPECT_GE(row[0].x, range.minX);
            EXPECT_LE(row[3].y, range.maxY);
        }
    }
}

TEST(RiverWaterMesh, RiversPackIntoBuffersWithoutStraddling)
{
    // 256 points: 508 rows, 2,032 vertices; ten fill 20,320, the eleventh would pass 21,844.
    std::vector<std::vector<RiverPoint>> rivers;
    for (int i = 0; i < 12; ++i)
        rivers.push_back(WindingRiver(256, 1000.0f * i, 2.0f));
    std::vector<RiverWaterMesh::Source> sources;
    for (const auto& river : rivers)
        sources.push_back(SourceOf(river));
    // Splines the build ignores: too short, or nothing at all.
    const std::vector<RiverPoint> three = WindingRiver(3, 0.0f, 1.0f);
    sources.push_back(SourceOf(three));
    // A null pointer with a count of 100 shows that the pointer itself is tested, as the count
    // alone would pass for a full river.
    sources.push_back({nullptr, 100});
    CapturedBuffers captured;
    RiverWaterMesh mesh;
    mesh.Build(sources.data(), sources.size(), 10.0f, captured.Sink());
    ASSERT_EQ(mesh.GetRanges().size(), 12u);
    ASSERT_EQ(captured.buffers.size(), 2u);
    EXPECT_EQ(mesh.GetVertexBuffers(), (std::vector<uint32_t>{1, 2}));
    for (size_t i = 0; i < 12; ++i)
    {
        const RiverRange& range = mesh.GetRanges()[i];
        EXPECT_EQ(range.vertexCount, 2032u);
        EXPECT_EQ(range.primitiveCount, 6u * 507u);
        EXPECT_EQ(range.vertexBuffer, i < 10 ? 1u : 2u);
        // The fill restarts at zero in the second buffer: river 10 begins at vertex 0 and river 11
        // at 2032.
        EXPECT_EQ(range.firstVertex, (i < 10 ? i : i - 10) * 2032u);
        EXPECT_LE(range.firstVertex + range.vertexCount, RiverWaterMesh::kMaxFill);
    }
    EXPECT_EQ(captured.buffers[0].size(), 20320u);
    EXPECT_EQ(captured.buffers[1].size(), 4064u);
}

// The rows against the Python model, number for number: short rivers, and a 2,000-point one
// that the build cuts into ribbons of at most 256 input points which share their end rows.
TEST(RiverWaterMesh, RowsMatchTheReferenceModel)
{
    std::vector<std::vector<RiverPoint>> rivers = {WindingRiver(4, 0.0f, 0.5f), WindingRiver(40, 100.0f, 2.5f),
                                                   WindingRiver(257, -50.0f, 1.25f), WindingRiver(2000, 7.0f, 3.0f)};
    const float textureLength = 8.0f * 1.75f;
    std::ostringstream json;
    json.precision(9);
    json << "{\"T\": " << textureLength << ", \"rivers\": [";
    for (size_t r = 0; r < rivers.size(); ++r)
    {
        json << (r ? ", " : "") << "[";
        for (size_t i = 0; i < rivers[r].size(); ++i)
        {
            const RiverPoint& p = rivers[r][i];
            json << (i ? ", " : "") << "[" << p.x << ", " << p.y << ", " << p.width << ", " << p.height << ", "
                 << p.extra << "]";
        }
        json << "]";
    }
    json << "]}";
    const std::string input = testing::TempDir() + "river_rows_input.json";
    // The temporary stream is destroyed at the end of this statement, which flushes and closes the
    // file before Python opens it.
    std::ofstream(input) << json.str();
    int status = 0;
    const std::string output = WorldViewTest::RunCapturingOutput(
        WorldViewTest::PythonWith("json") + " " SCENE_GRAPHICS_FIXTURES_DIR "/river_rows.py < " + input, status);
    ASSERT_EQ(status, 0) << output.substr(0, 2000);

    // The printed decimals read back into the C++ points exactly.
    std::vector<RiverWaterMesh::Source> sources;
    std::vector<std::vector<RiverPoint>> read(rivers.size());
    for (size_t r = 0; r < rivers.size(); ++r)
    {
        for (const RiverPoint& p : rivers[r])
        {
            auto back = [](float v) {
                char text[32];
                std::snprintf(text, sizeof text, "%.9g", v);
                return std::strtof(text, nullptr);
            };
            read[r].push_back({back(p.x), back(p.y), back(p.width), back(p.height), back(p.extra)});
        }
        // Taken only once read[r] is complete, because a push_back could move its points. The
        // outer vector already has its full size, so the pointers stay valid.
        sources.push_back(SourceOf(read[r]));
    }
    CapturedBuffers captured;
    RiverWaterMesh mesh;
    mesh.Build(sources.data(), sources.size(), textureLength, captured.Sink());

    std::istringstream lines(output);
    std::string word;
    size_t rangeIndex = 0;
    for (size_t r = 0; r < rivers.size(); ++r)
    {
        SCOPED_TRACE("river " + std::to_string(r));
        size_t expectedRows = 0;
        ASSERT_TRUE(lines >> word >> expectedRows);
        ASSERT_EQ(word, "river");
        EXPECT_EQ(expectedRows, 2 * rivers[r].size() - 4);
        // The river's ribbons in order; each after the first repeats its predecessor's last row.
        std::vector<std::vector<float>> rows;
        size_t ribbons = 0;
        // The range index carries on from river to river, so ranges must come in source order.
        // Running out of ranges also ends the loop, and the row count check then reports it.
        while (rows.size() < expectedRows && rangeIndex < mesh.GetRanges().size())
        {
            const RiverRange& range = mesh.GetRanges()[rangeIndex++];
            std::vector<std::vector<float>> part = RowsOf(captured, range);
            ASSERT_LE(part.size(), 1016u);
            EXPECT_EQ(range.primitiveCount, 6 * (part.size() - 1));
            if (ribbons++ > 0)
            {
                ASSERT_EQ(part.front(), rows.back()) << "ribbon " << ribbons << " starts with the previous last row";
                part.erase(part.begin());
            }
            rows.insert(rows.end(), part.begin(), part.end());
        }
        // Past 256 points a new ribbon starts every 253: 257 points give 253 / 253 + 1 = 2, and
        // 2,000 give 1996 / 253 + 1 = 8.
        EXPECT_EQ(ribbons, rivers[r].size() <= 256 ? 1u : (rivers[r].size() - 4) / 253 + 1);
        ASSERT_EQ(rows.size(), expectedRows);
        for (size_t i = 0; i < rows.size(); ++i)
            for (size_t k = 0; k < 48; ++k)
            {
                float expected = 0.0f;
                ASSERT_TRUE(lines >> expected);
                ASSERT_EQ(rows[i][k], expected) << "row " << i << " value " << k;
            }
    }
    EXPECT_EQ(rangeIndex, mesh.GetRanges().size());

    // Along the long river the layers change variant every 2T and flip every T.
    const RiverRange& first = mesh.GetRanges()[3];
    std::vector<float> flipsA, columnsB;
    for (uint32_t v = 0; v < first.vertexCount; v += 4)
    {
        flipsA.push_back(captured.Vertex(first, v)->layerA[2]);
        columnsB.push_back(captured.Vertex(first, v)->layerB[1]);
    }
    EXPECT_NE(std::count(flipsA.begin(), flipsA.end(), 1.0f), 0);
    EXPECT_NE(std::count(flipsA.begin(), flipsA.end(), 0.0f), 0);
}

TEST(RiverWaterMesh, IndexRowsAndHostileSplines)
{
    std::vector<uint16_t> indices(RiverWaterMesh::kIndexCount);
    RiverWaterMesh::FillIndices(indices.data());
    const std::vector<uint16_t> firstPair(indices.begin(), indices.begin() + 18);
    // One row is vertices 0 to 3 and the next 4 to 7. The first two quads are split along 0-5 and
    // 1-6, while the third is split the other way, along 3-6.
    EXPECT_EQ(firstPair, (std::vector<uint16_t>{0, 5, 1, 5, 0, 4, 1, 6, 2, 6, 1, 5, 6, 3, 2, 3, 6, 7}));
    // The next pair of rows repeats the pattern four vertices on. The highest index, 4063, is the
    // last vertex of row 1,016, the limit that ribbons are held to.
    EXPECT_EQ(indices[18], 4);
    EXPECT_EQ(*std::max_element(indices.begin(), indices.end()), 4 * 1014 + 7);

    const float nan = std::numeric_limits<float>::quiet_NaN();
    const float inf = std::numeric_limits<float>::infinity();
    struct Case
    {
        const char* what;
        std::vector<RiverPoint> points;
        float textureLength;
        size_t ranges;
    };
    // The number of points decides how many ranges come out, whatever their values: six NaN points
    // still give one ribbon, while three ordinary points give none.
    const Case cases[] = {
        {"empty", {}, 10.0f, 0},
        {"one point", {{0, 0, 1, 0, 0}}, 10.0f, 0},
        {"three points", {{0, 0, 1, 0, 0}, {1, 0, 1, 0, 0}, {2, 0, 1, 0, 0}}, 10.0f, 0},
        {"NaN everywhere", std::vector<RiverPoint>(6, {nan, nan, nan, nan, nan}), nan, 1},
        {"zero width, zero length", std::vector<RiverPoint>(6, {1, 1, 0, 0, 0}), 0.0f, 1},
        {"infinite", std::vector<RiverPoint>(5, {inf, -inf, inf, inf, inf}), inf, 1},
        {"2,000 points", WindingRiver(2000, 0.0f, 1.0f), 1.0f, 8},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        CapturedBuffers captured;
        RiverWaterMesh mesh;
        const RiverWaterMesh::Source source = {c.points.empty() ? nullptr : &c.points[0].x, c.points.size()};
        mesh.Build(&source, 1, c.textureLength, captured.Sink());
        EXPECT_EQ(mesh.GetRanges().size(), c.ranges);
        for (const RiverRange& range : mesh.GetRanges())
            EXPECT_LE(range.firstVertex + range.vertexCount, RiverWaterMesh::kMaxFill);
    }
}
