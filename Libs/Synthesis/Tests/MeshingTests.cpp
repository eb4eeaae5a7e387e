// Adaptive meshing of terrain cells: slope thresholds and flatness, the tessellation map
// steps, material borders, and the cell meshes built from the maps.
#include "Synthesis/CellMesh.h"
#include "Synthesis/HexGradientKernels.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/TessellationMap.h"
#include "Synthesis/TileExport.h"

#include "Platform/Jobs/JobManager.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cmath>
#include <set>
#include <tuple>
#include <vector>

namespace
{
using namespace Synthesis;

// A tile of `size` cells with `levels` pyramid levels for heights and maps, heap-backed.
struct TileFixture
{
    AllocatorRef heap;
    JobData data;
    Tile tile;
    ExportBuffers buffers;
    // The core is the whole tile unless given (an apron keeps the slope kernels inside).
    TileFixture(Int2 size, uint32_t levels, Int2 cellSize, Rect core = Rect{})
    {
        EXPECT_TRUE(data.pyramid0.Allocate(size, levels, heap));
        EXPECT_TRUE(data.pyramid1.Allocate(size, levels, heap));
        EXPECT_TRUE(data.ids.Allocate(size, heap));
        data.ids.Fill(0);
        for (uint32_t k = 0; k < data.pyramid1.levelCount; ++k)
            data.pyramid1.levels[k].Fill(0);
        tile.padded = Rect{0, 0, size.x, size.y};
        tile.core = core.Width() > 0 ? core : tile.padded;
        tile.paddedSize = size;
        EXPECT_TRUE(buffers.Allocate(size, cellSize, heap));
        tile.ComputeCellRegions(levels, cellSize, Int2{}, Int2{}, buffers.regions);
    }
    ~TileFixture()
    {
        buffers.Release(heap);
        data.pyramid0.Release(heap);
        data.pyramid1.Release(heap);
        data.ids.Release(heap);
    }
    float& Height(int32_t x, int32_t y)
    {
        Grid& g = data.pyramid0.levels[0];
        return g.Floats()[static_cast<size_t>(y) * g.pitch + x];
    }
    uint32_t& Map(uint32_t level, int32_t x, int32_t y)
    {
        Grid& g = data.pyramid1.levels[level];
        return g.Cells()[static_cast<size_t>(y) * g.pitch + x];
    }
    void FillHeights(float (*height)(int32_t, int32_t))
    {
        const Grid& g = data.pyramid0.levels[0];
        for (int32_t y = 0; y < g.size.y; ++y)
            for (int32_t x = 0; x < g.size.x; ++x)
                Height(x, y) = height(x, y);
        JobContext context;
        context.BuildPyramid(data, 0);
    }
    static TessLevelParams Levels(uint32_t first, uint32_t end, float cosThreshold)
    {
        TessLevelParams levels;
        levels.firstLevel = first;
        levels.endLevel = end;
        for (auto& level : levels.levels)
            level = TessLevelParams::Level{cosThreshold, 1e9f, -1e9f}; // no band
        return levels;
    }
};

float Flat(int32_t, int32_t)
{
    return 5.0f;
}

float Hills(int32_t x, int32_t y)
{
    return 6.0f * std::sin(static_cast<float>(x) * 0.31f) * std::cos(static_cast<float>(y) * 0.17f) +
           (x > 40 ? 9.0f : 0.0f);
}

TEST(TessellationTest, SlopeThresholdSitsOnTheAngleAndFallsWithIt)
{
    float previous = 1e9f;
    for (const float a : {0.5f, 0.8f, 0.9f, 0.99f, 0.999f})
    {
        const float s = SlopeThreshold(a);
        const float m = 1.133956f * s * s;
        const float o = 0.749956f - m;
        const float lhs = (o < 0.0f ? -1.0f : 1.0f) * o * o;
        const float rhs = a * a * (m + 0.749956f) * (m + 0.749956f);
        EXPECT_NEAR(lhs, rhs, 1e-3f * rhs) << a;
        EXPECT_LT(s, previous) << "a tighter angle allows less slope";
        previous = s;
    }
}

TEST(TessellationTest, PlanesAreFlatAndRidgesAreNot)
{
    const float dx[6] = {1.0f, 0.5f, -0.5f, -1.0f, -0.5f, 0.5f};
    float plane[6], ridge[6];
    for (int k = 0; k < 6; ++k)
    {
        plane[k] = 3.0f * dx[k];
        ridge[k] = 4.0f * std::fabs(dx[k]);
    }
    EXPECT_TRUE(IsFlat(plane, 0.999f));
    EXPECT_FALSE(IsFlat(ridge, 0.9f));
    EXPECT_TRUE(IsFlat(ridge, -1.0f));
}

TEST(TessellationTest, FlatTileMarksOnlyTheCoarsestLevelWhole)
{
    TileFixture f({128, 128}, 4, {32, 32}, Rect{32, 32, 96, 96});
    f.FillHeights(&Flat);
    HexGradientKernels kernels;
    kernels.Build();
    JobContext context;
    const MeshBuildResult result =
        BuildGeometryMeshes(context, kernels, f.buffers, TileFixture::Levels(0, 3, 0.99f), 1.0f, f.data);
    EXPECT_EQ(result.droppedVertices, 0u);
    for (uint32_t k = 0; k < 3; ++k)
        for (int32_t y = 0; y < (128 >> k); ++y)
            for (int32_t x = 0; x < (128 >> k); ++x)
                ASSERT_EQ(f.Map(k, x, y) & 0xFFu, 0u) << "level " << k;
    for (int32_t y = 0; y < 16; ++y)
        for (int32_t x = 0; x < 16; ++x)
            ASSERT_EQ(f.Map(3, x, y) & 0xFFu, 0x77u);

    // Each cell: a pattern-1 pair per coarsest cell of its own area, vertices at level 3 only.
    const MeshSet& mesh = f.buffers.geometry;
    ASSERT_EQ(f.buffers.regions.count, 4u);
    for (uint32_t i = 0; i < 4; ++i)
    {
        EXPECT_EQ(mesh.triangleCounts[i], 4u * 4u * 2u) << i;
        const uint32_t vertices = mesh.levelCounts[i * kLevelCountsPerCell];
        EXPECT_GT(vertices, 0u);
        for (uint32_t v = 0; v < vertices; ++v)
        {
            const MeshVertex& vertex = mesh.vertices[f.buffers.offsets[i].vertexBase + v];
            EXPECT_EQ(vertex.level, 2) << "no finer vertices";
            EXPECT_EQ(mesh.Geometry(f.buffers.offsets[i].vertexBase + v).slopeX, 128u) << "flat: no slope";
        }
    }
}

TEST(TessellationTest, BandForcesMarksAndThreadsGiveTheSameMaps)
{
    TileFixture f({64, 64}, 4, {32, 32});
    f.FillHeights(&Flat);
    f.Height(20, 20) = 7.0f; // the only vertex whose range reaches into the band
    JobContext context;
    context.TessMapBaseLevel(f.buffers.regions, -1.0f, 6.0f, 8.0f, f.data, 0);
    // Its neighbours' ranges reach the band too; far away nothing is marked.
    EXPECT_EQ(f.Map(0, 20, 20) & 0xFu, 7u);
    EXPECT_EQ(f.Map(0, 5, 5), 0u);

    // The whole chain over hills on one thread and on eight: the same maps and meshes.
    TileFixture one({96, 64}, 4, {32, 32});
    TileFixture four({96, 64}, 4, {32, 32});
    one.FillHeights(&Hills);
    four.FillHeights(&Hills);
    HexGradientKernels kernels;
    kernels.Build();
    const TessLevelParams levels = TileFixture::Levels(0, 3, 0.995f);
    JobContext single;
    BuildGeometryMeshes(single, kernels, one.buffers, levels, 1.0f, one.data);
    Platform::JobManager::Init(8);
    JobContext many;
    many.multithreaded = true;
    many.threadCount = 8;
    many.jobList = Platform::JobManager::CreateJobList();
    BuildGeometryMeshes(many, kernels, four.buffers, levels, 1.0f, four.data);
    Platform::JobManager::FreeJobList(many.jobList);
    Platform::JobManager::DestroyJobSet(&many.jobSet);
    Platform::JobManager::Shutdown();
    uint32_t marked = 0;
    for (uint32_t k = 0; k < 4; ++k)
        for (int32_t y = 0; y < (64 >> k); ++y)
            for (int32_t x = 0; x < (96 >> k); ++x)
            {
                ASSERT_EQ(one.Map(k, x, y), four.Map(k, x, y)) << "level " << k << " cell " << x << "," << y;
                marked += (one.Map(k, x, y) & 0xFFu) != 0;
            }
    EXPECT_GT(marked, 100u) << "the hills are meshed finely somewhere";
    for (uint32_t i = 0; i < one.buffers.regions.count; ++i)
        EXPECT_EQ(one.buffers.geometry.triangleCounts[i], four.buffers.geometry.triangleCounts[i]);
}

TEST(TessellationTest, DeriveCodesEdgesAndFullChildren)
{
    TileFixture f({16, 16}, 2, {16, 16});
    JobContext context;
    // One marked fine vertex (3, 4): it is edge A of coarse (2, 2) triangle 0, the centre of
    // odd coarse (1, 2) triangle 0 and edge B of its triangle 1, and edge C of odd coarse
    // (1, 1) triangle 1. At the last level every other triangle is whole.
    f.Map(0, 3, 4) = 0x07;
    context.TessMapDerive(f.buffers.regions, 1, 1, f.data.pyramid1);
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
        {
            const uint32_t expected = x == 2 && y == 2   ? 0x71u
                                      : x == 1 && y == 2 ? 0x28u
                                      : x == 1 && y == 1 ? 0x47u
                                                         : 0x77u;
            EXPECT_EQ(f.Map(1, x, y) & 0xFFu, expected) << x << "," << y;
        }

    // All three edges passing: the triangle is subdivided and its children set in full.
    TileFixture g({16, 16}, 2, {16, 16});
    g.Map(0, 3, 4) = 0x01; // A of coarse (2, 2) triangle 0
    g.Map(0, 5, 3) = 0x01; // B
    g.Map(0, 5, 5) = 0x01; // C
    context.TessMapDerive(g.buffers.regions, 1, 1, g.data.pyramid1);
    EXPECT_EQ(g.Map(1, 2, 2) & 0xFu, 8u);
    EXPECT_EQ(g.Map(0, 4, 4) & 0xFFu, 0x77u) << "the child cell holding two children";
    EXPECT_EQ(g.Map(0, 4, 5) & 0x0Fu, 0x07u);
    EXPECT_EQ(g.Map(0, 5, 4) & 0xF0u, 0x70u);
}

TEST(TessellationTest, MaterialBordersFollowPriorityAndLevelLimits)
{
    MaterialTables tables;
    HexGradientKernels kernels;
    // Slot: priority, level limit. 0: 10, 3; 1: 5, 1; 2: 10, 2; 3: 10, 0.
    const ExportMaterial materials[] = {{1, 10, 3}, {2, 5, 1}, {3, 10, 2}, {4, 10, 0}};
    tables.Setup(kernels, materials, 4);
    // Every cell is visited, so a border is seen from both of its sides.
    struct Case
    {
        const char* what;
        uint32_t centre;
        uint32_t neighbour;
        uint32_t level;
        bool marked;
    } cases[] = {
        {"the higher priority's limit (1) holds from both sides: reached", 1, 2, 1, true},
        {"below it", 1, 2, 0, false},
        {"equal priorities, both limits above the level", 2, 0, 1, false},
        {"equal priorities, one side's limit reached", 2, 3, 0, true},
        {"same slot: no border", 1, 1, 5, false},
    };
    for (const Case& c : cases)
    {
        TileFixture f({8, 8}, 6, {8, 8});
        GridPyramid& map = f.data.pyramid1;
        const uint32_t lv = c.level < map.levelCount ? c.level : 0;
        Grid& grid = map.levels[lv];
        for (int32_t y = 0; y < grid.size.y; ++y)
            for (int32_t x = 0; x < grid.size.x; ++x)
                grid.Cells()[y * grid.pitch + x] = c.centre << 16;
        if (grid.size.x > 1)
            grid.Cells()[0 * grid.pitch + 1] = c.neighbour << 16;
        JobContext context;
        MarkMaterialBorders(context, tables, f.buffers.regions, lv, map);
        uint32_t codes = 0;
        for (int32_t y = 0; y < grid.size.y; ++y)
            for (int32_t x = 0; x < grid.size.x; ++x)
                codes |= grid.Cells()[y * grid.pitch + x] & 0xFFu;
        EXPECT_EQ(codes != 0, c.marked) << c.what;
    }
}

TEST(TessellationTest, EqualPrioritiesUseTheNeighboursLimit)
{
    // One cell of slot 1 among slot 0, equal priorities. Slot 0's limit (0) is reached at
    // level 0, slot 1's (5) is not: only the slot-1 vertex, whose neighbours' limit applies,
    // marks, and it marks its six triangles.
    MaterialTables tables;
    HexGradientKernels kernels;
    const ExportMaterial materials[] = {{7, 10, 0}, {8, 10, 5}};
    tables.Setup(kernels, materials, 2);
    TileFixture borders({12, 12}, 1, {12, 12});
    TileFixture expected({12, 12}, 1, {12, 12});
    borders.data.pyramid1.levels[0].Fill(0);
    borders.Map(0, 5, 6) = 1u << 16;
    JobContext context;
    MarkMaterialBorders(context, tables, borders.buffers.regions, 0, borders.data.pyramid1);
    MarkVertex(expected.data.pyramid1.levels[0], 5, 6);
    for (int32_t y = 0; y < 12; ++y)
        for (int32_t x = 0; x < 12; ++x)
            EXPECT_EQ(borders.Map(0, x, y) & 0xFFu, expected.Map(0, x, y)) << x << "," << y;
}

TEST(TessellationTest, HostileHeightsAndShapesFinish)
{
    HexGradientKernels kernels;
    kernels.Build();
    const TessLevelParams levels = TileFixture::Levels(0, 2, 0.99f);
    // Not-a-number and infinite heights count as 0 in the flatness test and the slopes.
    {
        TileFixture f({64, 64}, 3, {32, 32});
        f.FillHeights(&Hills);
        f.Height(10, 10) = std::nanf("");
        f.Height(11, 10) = INFINITY;
        f.Height(12, 10) = -INFINITY;
        JobContext context;
        BuildGeometryMeshes(context, kernels, f.buffers, levels, 1.0f, f.data);
        for (uint32_t v = 0; v < f.buffers.geometry.levelCounts[0]; ++v)
        {
            const Float2 slope = f.buffers.geometry.slopes[v];
            EXPECT_TRUE(std::isfinite(slope.x) && std::isfinite(slope.y)) << v;
        }
    }
    // A 1 x 1 tile, a cell larger than the tile (no region), and a single level.
    for (const auto& [size, levelCount, cell] :
         {std::tuple{Int2{1, 1}, 1u, Int2{1, 1}}, std::tuple{Int2{16, 16}, 2u, Int2{32, 32}},
          std::tuple{Int2{16, 16}, 1u, Int2{8, 8}}})
    {
        TileFixture f(size, levelCount, cell);
        f.FillHeights(&Hills);
        JobContext context;
        const MeshBuildResult result = BuildGeometryMeshes(context, kernels, f.buffers, levels, 1.0f, f.data);
        EXPECT_EQ(result.droppedTriangles, 0u);
        MaterialTables tables;
        BuildMaterialMeshes(context, tables, f.buffers, levels, f.data);
    }
    // No levels at all: every step returns without touching a grid.
    JobData empty;
    ExportBuffers buffers;
    JobContext context;
    BuildGeometryMeshes(context, kernels, buffers, levels, 1.0f, empty);
    MaterialTables tables;
    BuildMaterialMeshes(context, tables, buffers, levels, empty);
    context.BuildPyramid(empty, 0);
}

TEST(CellMeshTest, PatternsCodesAndVertexSharing)
{
    const uint32_t patterns[8] = {0, 2, 3, 5, 4, 7, 6, 1};
    for (uint32_t code = 0; code < 8; ++code)
        EXPECT_EQ(TrianglePattern(code), patterns[code]);
    EXPECT_EQ(PatternTriangleCount(1), 1u);
    EXPECT_EQ(PatternTriangleCount(7), 3u);
    EXPECT_EQ(PatternPoint(3, true, 1, 2), (Int2{2, 2}));

    // A coarse whole triangle beside fine ones: the shared lattice points are made once, by
    // the coarser level, and every index names a vertex that exists.
    TileFixture f({32, 32}, 3, {16, 16});
    f.Map(2, 1, 1) = 0x77;
    f.Map(1, 2, 4) = 0x17; // triangle 0 whole, triangle 1 one edge split
    f.Map(0, 5, 9) = 0x07;
    JobContext context;
    BuildMeshes(context, f.buffers.geometry, f.buffers.offsets, f.buffers.regions, f.data.pyramid1, f.buffers.border);
    const MeshSet& mesh = f.buffers.geometry;
    const CellOffsets& cell = f.buffers.offsets[0];
    const uint32_t vertices = mesh.levelCounts[0];
    ASSERT_GT(mesh.triangleCounts[0], 0u);
    std::set<std::tuple<int32_t, int32_t>> positions;
    for (uint32_t v = 0; v < vertices; ++v)
    {
        const MeshVertex& vertex = mesh.vertices[cell.vertexBase + v];
        const auto key = std::make_tuple(vertex.x << vertex.level, vertex.y << vertex.level);
        EXPECT_TRUE(positions.insert(key).second) << "one vertex per lattice point";
    }
    for (uint32_t n = 0; n < 3 * mesh.triangleCounts[0]; ++n)
        EXPECT_LT(mesh.IndexAt(cell, n), vertices);
    EXPECT_GE(mesh.levelCounts[1], 1u) << "level 2 made vertices first";
}

TEST(CellMeshTest, VertexLimitDropsPointsAndKeepsIndicesInside)
{
    // A cell of 4 x 4 = 16 vertices at most, every fine triangle marked: the limit is reached.
    TileFixture f({8, 8}, 1, {4, 4});
    for (int32_t y = 0; y < 8; ++y)
        for (int32_t x = 0; x < 8; ++x)
            f.Map(0, x, y) = 0x77;
    JobContext context;
    const MeshBuildResult result = BuildMeshes(context, f.buffers.geometry, f.buffers.offsets, f.buffers.regions,
                                               f.data.pyramid1, f.buffers.border);
    EXPECT_GT(result.droppedVertices, 0u);
    const MeshSet& mesh = f.buffers.geometry;
    for (uint32_t i = 0; i < f.buffers.regions.count; ++i)
    {
        const uint32_t vertices = mesh.levelCounts[i * kLevelCountsPerCell];
        EXPECT_LE(vertices, mesh.verticesPerCell);
        EXPECT_LE(mesh.triangleCounts[i], mesh.trianglesPerCell);
        for (uint32_t n = 0; n < 3 * mesh.triangleCounts[i]; ++n)
            EXPECT_LT(mesh.IndexAt(f.buffers.offsets[i], n), std::max(vertices, 1u)) << "cell " << i;
    }
}

TEST(CellMeshTest, MaterialWeightsTakeTheCentreAndTheLowestCommonest)
{
    TileFixture f({16, 16}, 1, {16, 16});
    Grid& slots = f.data.pyramid1.levels[0];
    slots.Fill(3u << 16);
    f.Map(0, 6, 6) = 0x77 | (3u << 16);
    JobContext context;
    BuildMeshes(context, f.buffers.material, f.buffers.offsets, f.buffers.regions, f.data.pyramid1, f.buffers.border);
    ComputeMaterialWeights(context, f.buffers.material, f.buffers.offsets, f.buffers.regions, f.data.pyramid1);
    const MaterialVertex all = f.buffers.material.Material(0);
    EXPECT_EQ(all.slot0, 3u);
    EXPECT_EQ(all.weight0, 255u);
    EXPECT_EQ(all.slot1, 0u) << "all seven agree: second slot 0 with count 0";
    EXPECT_EQ(all.weight1, 0u);

    // Around a vertex: two neighbours of slot 9, two of slot 5 (and 200, which counts as 1).
    const MeshVertex& vertex = f.buffers.material.vertices[0];
    const int32_t q = vertex.x, r = vertex.y;
    const auto put = [&](int32_t dq, int32_t dr, uint32_t slot) {
        const int32_t x = q + dq;
        f.Map(0, x, r + dr + (x >> 1)) = slot << 16;
    };
    put(0, 1, 9);
    put(-1, 0, 5);
    put(1, -1, 9);
    put(0, -1, 5);
    put(1, 0, 200);
    ComputeMaterialWeights(context, f.buffers.material, f.buffers.offsets, f.buffers.regions, f.data.pyramid1);
    const MaterialVertex mixed = f.buffers.material.Material(0);
    EXPECT_EQ(mixed.slot1, 5u) << "a tie goes to the lower slot";
    EXPECT_EQ(mixed.weight1, static_cast<uint8_t>(2.0f / 7.0f * 255.0f));
}
} // namespace

namespace
{
// How often each point of a sample grid over the tile's columns lies inside a cell's geometry
// triangle. The points sit off every lattice line (a quarter step apart, shifted off the
// vertical and both slanted edge directions), so a count above one is an overlap, not a
// shared edge. Rows are measured along a column: row r of column c lies at r + (c & 1) / 2.
struct Coverage
{
    static constexpr float kStep = 0.25f, kShiftX = 0.1f, kShiftY = 0.07f;
    float x0, y0;
    int32_t columns, rows;
    std::vector<uint8_t> counts;

    Coverage(float left, float bottom, float right, float top)
        : x0(left), y0(bottom), columns(static_cast<int32_t>((right - left) / kStep)),
          rows(static_cast<int32_t>((top - bottom) / kStep)), counts(static_cast<size_t>(columns * rows), 0)
    {
    }
    float X(int32_t i) const { return x0 + static_cast<float>(i) * kStep + kShiftX; }
    float Y(int32_t j) const { return y0 + static_cast<float>(j) * kStep + kShiftY; }
    uint8_t At(int32_t i, int32_t j) const { return counts[static_cast<size_t>(j * columns + i)]; }

    void AddTriangle(const float (&p)[3][2])
    {
        const auto side = [](const float* a, const float* b, float x, float y) {
            return (b[0] - a[0]) * (y - a[1]) - (b[1] - a[1]) * (x - a[0]);
        };
        const float lowX = std::min({p[0][0], p[1][0], p[2][0]}), highX = std::max({p[0][0], p[1][0], p[2][0]});
        const float lowY = std::min({p[0][1], p[1][1], p[2][1]}), highY = std::max({p[0][1], p[1][1], p[2][1]});
        const int32_t i0 = std::max(0, static_cast<int32_t>(std::floor((lowX - x0 - kShiftX) / kStep)));
        const int32_t j0 = std::max(0, static_cast<int32_t>(std::floor((lowY - y0 - kShiftY) / kStep)));
        for (int32_t j = j0; j < rows && Y(j) <= highY; ++j)
            for (int32_t i = i0; i < columns && X(i) <= highX; ++i)
            {
                const float a = side(p[0], p[1], X(i), Y(j)), b = side(p[1], p[2], X(i), Y(j)),
                            c = side(p[2], p[0], X(i), Y(j));
                if ((a > 0 && b > 0 && c > 0) || (a < 0 && b < 0 && c < 0))
                    ++counts[static_cast<size_t>(j * columns + i)];
            }
    }
};

// Every geometry triangle of the tile's cells, in fine columns and rows of the padded grid;
// also the lowest and highest points and how many triangles turn the other way round (the
// lattice's turn clockwise, and a renderer that culls by winding would drop the others).
Coverage CoverageOf(const TileFixture& f, float bottom, float top, float& lowest, float& highest,
                    uint32_t& anticlockwise)
{
    const Rect& core = f.tile.core;
    Coverage coverage(static_cast<float>(core.x0), bottom, static_cast<float>(core.x1), top);
    const MeshSet& mesh = f.buffers.geometry;
    lowest = INFINITY;
    highest = -INFINITY;
    anticlockwise = 0;
    for (uint32_t i = 0; i < f.buffers.regions.count; ++i)
    {
        const CellRegion& region = f.buffers.regions.regions[i];
        const CellOffsets& cell = f.buffers.offsets[i];
        for (uint32_t t = 0; t < mesh.triangleCounts[i]; ++t)
        {
            float p[3][2];
            for (uint32_t c = 0; c < 3; ++c)
            {
                const MeshVertex& v = mesh.vertices[cell.vertexBase + mesh.IndexAt(cell, 3 * t + c)];
                const int32_t column = region.origin[0] + (v.x << v.level);
                const int32_t r = region.origin[1] + (v.y << v.level);
                p[c][0] = static_cast<float>(column);
                p[c][1] = static_cast<float>(r) + 0.5f * static_cast<float>(column);
                lowest = std::min(lowest, p[c][1]);
                highest = std::max(highest, p[c][1]);
            }
            const float turn = (p[1][0] - p[0][0]) * (p[2][1] - p[0][1]) - (p[1][1] - p[0][1]) * (p[2][0] - p[0][0]);
            anticlockwise += turn >= 0.0f ? 1u : 0u;
            coverage.AddTriangle(p);
        }
    }
    return coverage;
}

// Two bumps on flat ground by the south edge, one steep and one gentle: fine, middle and
// coarse triangles all meet the edge.
float BumpsByTheSouthEdge(int32_t x, int32_t y)
{
    const auto bump = [&](float cx, float cy, float spread) {
        const float dx = static_cast<float>(x) - cx, dy = static_cast<float>(y) - cy;
        return std::exp(-(dx * dx + dy * dy) / spread);
    };
    return 6.0f * bump(8.0f, 2.0f, 8.0f) + 1.5f * bump(36.0f, 4.0f, 24.0f);
}

// The same by the north edge of a 64-row grid.
float BumpsByTheNorthEdge(int32_t x, int32_t y)
{
    return BumpsByTheSouthEdge(x, 63 - y);
}
} // namespace

TEST(CellMeshTest, MeshesCoverTheGridFromItsSouthEdgeToItsNorthEdge)
{
    // The sky shows wherever the terrain leaves the map rectangle open; the map's south edge
    // is the grid's first row and its north edge the grid's end. Whole coarse triangles zigzag
    // by each edge over half a coarse row, and the finer ones stop short of the north edge (no
    // ring of points lies past the grid); the mesh must still reach past both edges in every
    // column, by half a coarsest (level-3) row, with no triangle over another. A core inside
    // the grid has the cells of the neighbouring tile past that side: its mesh stays inside.
    struct Case
    {
        const char* what;
        float (*height)(int32_t, int32_t);
        Int2 size;
        Rect core;
    } cases[] = {
        {"flat: the coarsest triangles alone", &Flat, {64, 64}, Rect{}},
        {"bumps: every level meets the south edge somewhere", &BumpsByTheSouthEdge, {64, 64}, Rect{}},
        {"bumps: every level meets the north edge somewhere", &BumpsByTheNorthEdge, {64, 64}, Rect{}},
        {"a core above the grid's first row", &Flat, {64, 96}, Rect{0, 32, 64, 96}},
        {"a core below the grid's last row", &Flat, {64, 96}, Rect{0, 0, 64, 64}},
    };
    HexGradientKernels kernels;
    kernels.Build();
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.what);
        TileFixture f(c.size, 4, {32, 32}, c.core);
        f.FillHeights(c.height);
        JobContext context;
        const MeshBuildResult result =
            BuildGeometryMeshes(context, kernels, f.buffers, TileFixture::Levels(0, 3, 0.995f), 1.0f, f.data);
        EXPECT_EQ(result.droppedVertices + result.droppedTriangles, 0u);
        const bool onTheSouthEdge = f.tile.core.y0 == 0;
        const bool onTheNorthEdge = f.tile.core.y1 == c.size.y;
        const float south = onTheSouthEdge ? -4.0f : static_cast<float>(f.tile.core.y0);
        const float north = static_cast<float>(f.tile.core.y1) + (onTheNorthEdge ? 4.0f : 0.0f);
        float lowest = 0.0f, highest = 0.0f;
        uint32_t anticlockwise = 0;
        const Coverage coverage = CoverageOf(f, south, north, lowest, highest, anticlockwise);
        EXPECT_EQ(anticlockwise, 0u);
        // Inside, and past a covered edge, exactly once; by an edge left to a neighbouring
        // tile, the zigzag (up to half a coarse row and the odd columns' half) at most once.
        const float whole0 = onTheSouthEdge ? south : south + 4.5f;
        const float whole1 = onTheNorthEdge ? north : north - 4.5f;
        for (int32_t j = 0; j < coverage.rows; ++j)
            for (int32_t i = 0; i < coverage.columns; ++i)
            {
                const uint8_t count = coverage.At(i, j);
                if (coverage.Y(j) > whole0 && coverage.Y(j) < whole1)
                    ASSERT_EQ(count, 1u) << "at column " << coverage.X(i) << ", row " << coverage.Y(j);
                else
                    ASSERT_LE(count, 1u) << "at column " << coverage.X(i) << ", row " << coverage.Y(j);
            }
        // No further than that (odd columns' points sit half a row further out).
        EXPECT_GE(lowest, onTheSouthEdge ? -4.5f : south);
        if (onTheNorthEdge)
        {
            EXPECT_LE(highest, north + 0.5f);
        }

        // The cover only adds: the lattice's own triangles and points come first, as they are
        // without it.
        const MeshSet& mesh = f.buffers.geometry;
        std::vector<std::vector<uint16_t>> coveredIndices(f.buffers.regions.count);
        std::vector<std::vector<std::tuple<int32_t, int32_t, int32_t>>> coveredPoints(f.buffers.regions.count);
        for (uint32_t i = 0; i < f.buffers.regions.count; ++i)
        {
            const CellOffsets& cell = f.buffers.offsets[i];
            for (uint32_t n = 0; n < 3 * mesh.triangleCounts[i]; ++n)
                coveredIndices[i].push_back(mesh.IndexAt(cell, n));
            for (uint32_t v = 0; v < mesh.levelCounts[i * kLevelCountsPerCell]; ++v)
            {
                const MeshVertex& vertex = mesh.vertices[cell.vertexBase + v];
                coveredPoints[i].emplace_back(vertex.x, vertex.y, vertex.level);
            }
        }
        BuildMeshes(context, f.buffers.geometry, f.buffers.offsets, f.buffers.regions, f.data.pyramid1,
                    f.buffers.border, GridEdges::Lattice);
        for (uint32_t i = 0; i < f.buffers.regions.count; ++i)
        {
            const CellRegion& region = f.buffers.regions.regions[i];
            const CellOffsets& cell = f.buffers.offsets[i];
            ASSERT_LE(3 * mesh.triangleCounts[i], coveredIndices[i].size());
            ASSERT_LE(mesh.levelCounts[i * kLevelCountsPerCell], coveredPoints[i].size());
            for (uint32_t n = 0; n < 3 * mesh.triangleCounts[i]; ++n)
                ASSERT_EQ(mesh.IndexAt(cell, n), coveredIndices[i][n]) << "cell " << i;
            for (uint32_t v = 0; v < mesh.levelCounts[i * kLevelCountsPerCell]; ++v)
            {
                const MeshVertex& vertex = mesh.vertices[cell.vertexBase + v];
                ASSERT_EQ(std::make_tuple(vertex.x, vertex.y, vertex.level), coveredPoints[i][v]) << "cell " << i;
            }
            const uint32_t added = static_cast<uint32_t>(coveredIndices[i].size() / 3) - mesh.triangleCounts[i];
            const bool onAnEdge = region.inner[0].y0 == 0 || region.inner[0].y0 + 32 == c.size.y;
            EXPECT_EQ(added > 0, onAnEdge)
                << "cell " << i << ": only cells on the grid's first or last row are covered";
        }
    }
}
