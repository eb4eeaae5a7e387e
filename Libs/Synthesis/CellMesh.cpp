#include "Synthesis/CellMesh.h"

#include "Synthesis/HexGradientKernels.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/TessellationMap.h"
#include "Synthesis/TileExport.h"

#include "Types/Math/Half.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <utility>
#include <vector>

namespace Synthesis
{
namespace
{
constexpr uint8_t kCodeToPattern[8] = {0, 2, 3, 5, 4, 7, 6, 1};
constexpr uint8_t kPatternTriangles[8] = {0, 1, 2, 2, 2, 3, 3, 3};

struct PatternTriangle
{
    int8_t points[3][2];
};
// [pattern][parity][triangle]
constexpr PatternTriangle kPatterns[8][2][3] = {
    {},
    {{{{{0, 0}, {0, 2}, {2, 1}}}}, {{{{0, 1}, {2, 2}, {2, 0}}}}},
    {{{{{0, 0}, {0, 1}, {2, 1}}}, {{{2, 1}, {0, 1}, {0, 2}}}},
     {{{{0, 1}, {2, 2}, {2, 1}}}, {{{0, 1}, {2, 1}, {2, 0}}}}},
    {{{{{0, 0}, {0, 2}, {1, 0}}}, {{{1, 0}, {0, 2}, {2, 1}}}},
     {{{{0, 1}, {1, 1}, {2, 0}}}, {{{2, 0}, {1, 1}, {2, 2}}}}},
    {{{{{0, 0}, {0, 2}, {1, 1}}}, {{{0, 0}, {1, 1}, {2, 1}}}},
     {{{{0, 1}, {2, 2}, {1, 0}}}, {{{1, 0}, {2, 2}, {2, 0}}}}},
    {{{{{0, 0}, {0, 1}, {1, 0}}}, {{{0, 1}, {0, 2}, {1, 0}}}, {{{1, 0}, {0, 2}, {2, 1}}}},
     {{{{0, 1}, {1, 1}, {2, 0}}}, {{{1, 1}, {2, 1}, {2, 0}}}, {{{1, 1}, {2, 2}, {2, 1}}}}},
    {{{{{0, 0}, {0, 2}, {1, 0}}}, {{{1, 0}, {0, 2}, {1, 1}}}, {{{1, 0}, {1, 1}, {2, 1}}}},
     {{{{0, 1}, {1, 1}, {1, 0}}}, {{{1, 1}, {2, 2}, {1, 0}}}, {{{1, 0}, {2, 2}, {2, 0}}}}},
    {{{{{0, 0}, {1, 1}, {2, 1}}}, {{{0, 0}, {0, 1}, {1, 1}}}, {{{0, 1}, {0, 2}, {1, 1}}}},
     {{{{0, 1}, {2, 2}, {1, 0}}}, {{{1, 0}, {2, 2}, {2, 1}}}, {{{1, 0}, {2, 1}, {2, 0}}}}},
};

constexpr int32_t kVertexMapMargin = 64;
constexpr Int2 kSlotNeighbours[6] = {{0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};

inline int32_t LevelOfCount(uint32_t k)
{
    return k > 0 ? static_cast<int32_t>(k) - 1 : 0;
}

// A height that is not a number counts as 0 in the slopes.
inline float HeightAt(const Grid& grid, int32_t x, int32_t y)
{
    const float h = grid.Floats()[static_cast<uint64_t>(y) * grid.pitch + static_cast<uint32_t>(x)];
    return std::isfinite(h) ? h : 0.0f;
}

struct CellBuilder
{
    MeshSet& mesh;
    const CellOffsets& cell;
    uint32_t cellIndex;
    const CellRegion& region;
    Grid& vertexMap;
    uint32_t vertexCount = 0;
    uint32_t triangleCount = 0;
    MeshBuildResult result;

    // The vertex number of a lattice point (axial, in level-s units), made on first sight; 0
    // for a point past the limit or outside the vertex map.
    uint16_t Vertex(int32_t X, int32_t R, int32_t s)
    {
        const int32_t x0 = (X << s) - region.origin[0];
        const int32_t r0 = (R << s) - region.origin[1];
        const int32_t column = x0 + kVertexMapMargin;
        const int32_t row = r0 + (x0 >> 1) + kVertexMapMargin;
        if (column < 0 || row < 0 || column >= vertexMap.size.x || row >= vertexMap.size.y)
        {
            ++result.droppedVertices;
            return 0;
        }
        auto& slot = reinterpret_cast<int32_t&>(
            vertexMap.Cells()[static_cast<uint64_t>(row) * vertexMap.pitch + static_cast<uint32_t>(column)]);
        if (slot >= 0)
            return static_cast<uint16_t>(slot);
        if (vertexCount >= mesh.verticesPerCell)
        {
            ++result.droppedVertices;
            return 0;
        }
        const uint32_t number = vertexCount++;
        slot = static_cast<int32_t>(number);
        mesh.vertices[static_cast<uint64_t>(cell.vertexBase) + number] =
            MeshVertex{X - (region.origin[0] >> s), R - (region.origin[1] >> s), s, 0};
        return static_cast<uint16_t>(number);
    }

    void Visit(const Grid& level, uint32_t k, int32_t x, int32_t y, bool emit)
    {
        if (x < 0 || y < 0 || x >= level.size.x || y >= level.size.y)
            return;
        const uint32_t value = level.Cells()[static_cast<uint64_t>(y) * level.pitch + static_cast<uint32_t>(x)];
        const int32_t s = LevelOfCount(k);
        for (uint32_t t = 0; t < 2; ++t)
        {
            const uint32_t pattern = TrianglePattern((value >> (t ? 4 : 0)) & 7u);
            const uint32_t triangles = PatternTriangleCount(pattern);
            if (triangles == 0)
                continue;
            // The whole pattern fits the cell's index range, or it is left out.
            if (emit && triangleCount + triangles > mesh.trianglesPerCell)
            {
                ++result.droppedTriangles;
                continue;
            }
            const bool odd = ((x + static_cast<int32_t>(t)) & 1) != 0;
            for (uint32_t n = 0; n < triangles; ++n)
            {
                uint16_t numbers[3];
                for (uint32_t c = 0; c < 3; ++c)
                {
                    const Int2 p = PatternPoint(pattern, odd, n, c);
                    int32_t X = 2 * x + p.x;
                    int32_t R = 2 * y + p.y + static_cast<int32_t>(t) - (X >> 1);
                    if (k == 0)
                    {
                        X >>= 1;
                        R >>= 1;
                    }
                    numbers[c] = Vertex(X, R, s);
                }
                if (!emit)
                    continue;
                for (uint32_t c = 0; c < 3; ++c)
                    mesh.SetIndex(cell, 3 * triangleCount + c, numbers[c]);
                ++triangleCount;
            }
        }
    }

    // A vertex's lattice point in level-0 columns of the padded grid and twice its height in
    // rows (row r of column c lies at r + (c & 1) / 2): integers, so edges compare exactly.
    struct Point
    {
        int32_t column;
        int32_t twiceRow;
    };
    Point PointOf(uint16_t number) const
    {
        const MeshVertex& v = mesh.vertices[static_cast<uint64_t>(cell.vertexBase) + number];
        const int32_t column = region.origin[0] + v.x * (1 << v.level);
        const int32_t r = region.origin[1] + v.y * (1 << v.level);
        return Point{column, 2 * r + column};
    }

    // The level-0 lattice point of the same column `depth` rows below the grid's first row
    // (half a row more in odd columns, whose rows sit half a row up), or `depth` rows above
    // row `northRow`; false when it cannot be had.
    bool Beyond(uint16_t number, int32_t depth, bool north, int32_t northRow, uint16_t& beyond)
    {
        const int32_t column = PointOf(number).column;
        const int32_t twiceRow = north ? 2 * (northRow + depth) + (column & 1) : -2 * depth - (column & 1);
        const uint32_t dropped = result.droppedVertices;
        beyond = Vertex(column, (twiceRow - column) / 2, 0);
        return result.droppedVertices == dropped;
    }

    void Emit(uint16_t a, uint16_t b, uint16_t c)
    {
        if (triangleCount + 1 > mesh.trianglesPerCell)
        {
            ++result.droppedTriangles;
            return;
        }
        // Clockwise on the ground plane, as the lattice triangles are.
        const Point pa = PointOf(a), pb = PointOf(b), pc = PointOf(c);
        const int64_t turn = int64_t{pb.column - pa.column} * (pc.twiceRow - pa.twiceRow) -
                             int64_t{pb.twiceRow - pa.twiceRow} * (pc.column - pa.column);
        if (turn == 0)
            return;
        if (turn > 0)
            std::swap(b, c);
        mesh.SetIndex(cell, 3 * triangleCount, a);
        mesh.SetIndex(cell, 3 * triangleCount + 1, b);
        mesh.SetIndex(cell, 3 * triangleCount + 2, c);
        ++triangleCount;
    }

    // The lattice triangles of the grid's first rows zigzag above its edge, up to half a row of
    // the coarsest level they are whole at. Every stretch of the mesh's lower boundary in the
    // cell's columns is joined to the points `depth` rows below the edge in its end columns:
    // the mesh then reaches past the edge by that much in every column (so a view along the
    // ground sees no gap where the edge's heights stand above it), never over itself. The
    // north edge (row `northRow`, one past the grid's last) is covered alike from the mesh's
    // upper boundary: there the coarsest triangles reach `depth` rows past it and the finer
    // ones stop short of it, as no ring of points lies beyond the grid.
    void CoverEdge(int32_t depth, bool north, int32_t northRow)
    {
        // The cell's columns: from its own first one to the easternmost its triangles reach.
        const int32_t first = region.inner[0].x0;
        int32_t end = first;
        for (uint32_t n = 0; n < 3 * triangleCount; ++n)
            end = std::max(end, PointOf(mesh.IndexAt(cell, n)).column);
        if (end <= first)
            return;
        // Per level-0 column strip, the lowest (north: highest) triangle edge over it.
        struct Edge
        {
            uint16_t from, to; // from the western end
            Point west, east;
            bool found;
        };
        std::vector<Edge> lowest(static_cast<size_t>(end - first), Edge{0, 0, {}, {}, false});
        const auto heightAt = [](const Edge& e, int32_t strip) {
            // Twice the edge's height at the strip's middle, times twice its width.
            const int64_t width = e.east.column - e.west.column;
            return int64_t{e.west.twiceRow} * 2 * width +
                   int64_t{e.east.twiceRow - e.west.twiceRow} * (2 * (strip - e.west.column) + 1);
        };
        for (uint32_t t = 0; t < triangleCount; ++t)
        {
            const uint16_t corners[3] = {mesh.IndexAt(cell, 3 * t), mesh.IndexAt(cell, 3 * t + 1),
                                         mesh.IndexAt(cell, 3 * t + 2)};
            for (uint32_t n = 0; n < 3; ++n)
            {
                Edge e{corners[n], corners[(n + 1) % 3], PointOf(corners[n]), PointOf(corners[(n + 1) % 3]), true};
                if (e.west.column == e.east.column)
                    continue;
                if (e.west.column > e.east.column)
                {
                    std::swap(e.from, e.to);
                    std::swap(e.west, e.east);
                }
                const int64_t width = e.east.column - e.west.column;
                for (int32_t strip = std::max(e.west.column, first); strip < std::min(e.east.column, end); ++strip)
                {
                    Edge& low = lowest[static_cast<size_t>(strip - first)];
                    const int64_t lowWidth = low.east.column - low.west.column;
                    const int64_t here = heightAt(e, strip) * lowWidth, there = heightAt(low, strip) * width;
                    if (!low.found || (north ? here > there : here < there))
                        low = e;
                }
            }
        }
        // Runs of strips under one edge: each run's ends are its edge's ends or the neighbour
        // run's, lattice points on the boundary.
        for (int32_t strip = first; strip < end;)
        {
            const Edge& e = lowest[static_cast<size_t>(strip - first)];
            int32_t next = strip + 1;
            while (next < end && lowest[static_cast<size_t>(next - first)].found && e.found &&
                   lowest[static_cast<size_t>(next - first)].from == e.from &&
                   lowest[static_cast<size_t>(next - first)].to == e.to)
                ++next;
            if (e.found)
            {
                const Edge* before = strip > first ? &lowest[static_cast<size_t>(strip - 1 - first)] : nullptr;
                const Edge* after = next < end ? &lowest[static_cast<size_t>(next - first)] : nullptr;
                int32_t west = -1, east = -1;
                if (e.west.column == strip)
                    west = e.from;
                else if (before && before->found && before->east.column == strip)
                    west = before->to;
                if (e.east.column == next)
                    east = e.to;
                else if (after && after->found && after->west.column == next)
                    east = after->from;
                // Only a boundary near the edge: a hole further in is not the edge's to fill.
                if (west >= 0 && east >= 0 && NearTheEdge(static_cast<uint16_t>(west), north, northRow) &&
                    NearTheEdge(static_cast<uint16_t>(east), north, northRow))
                {
                    const auto w = static_cast<uint16_t>(west), x = static_cast<uint16_t>(east);
                    uint16_t wb = 0, xb = 0;
                    if (Beyond(w, depth, north, northRow, wb) && Beyond(x, depth, north, northRow, xb))
                    {
                        Emit(w, xb, wb);
                        Emit(w, x, xb);
                    }
                }
            }
            strip = next;
        }
    }

    bool NearTheEdge(uint16_t number, bool north, int32_t northRow) const
    {
        const int32_t twiceRow = PointOf(number).twiceRow;
        return north ? twiceRow >= 2 * northRow - kEdgeReach : twiceRow <= kEdgeReach;
    }

    // Twice the deepest notch the coarsest level leaves, in rows, with room for the odd
    // columns' half row.
    static constexpr int32_t kEdgeReach = int32_t{1} << kMaxRegionLevels;
};
} // namespace

uint32_t TrianglePattern(uint32_t code)
{
    return kCodeToPattern[code & 7u];
}

uint32_t PatternTriangleCount(uint32_t pattern)
{
    return pattern < 8 ? kPatternTriangles[pattern] : 0;
}

Int2 PatternPoint(uint32_t pattern, bool odd, uint32_t index, uint32_t corner)
{
    if (pattern >= 8 || index >= kPatternTriangles[pattern] || corner >= 3)
        return Int2{};
    const auto& point = kPatterns[pattern][odd ? 1 : 0][index].points[corner];
    return Int2{point[0], point[1]};
}

MeshBuildResult BuildMeshes(JobContext&, MeshSet& mesh, const CellOffsets* offsets, const CellRegionList& regions,
                            const GridPyramid& map, Grid& vertexMap, GridEdges edges)
{
    MeshBuildResult total;
    const uint32_t cells = std::min(regions.count, mesh.cellCount);
    if (!offsets || !vertexMap.Cells() || cells == 0)
        return total;
    // Only the cells built here are cleared: the rest are not read.
    const size_t indexWordsPerCell = static_cast<size_t>(mesh.verticesPerCell) * 3;
    std::memset(mesh.triangleCounts, 0, cells * sizeof(uint32_t));
    std::memset(mesh.levelCounts, 0, static_cast<size_t>(cells) * kLevelCountsPerCell * sizeof(uint32_t));
    for (uint32_t i = 0; i < cells; ++i)
    {
        const CellRegion& region = regions.regions[i];
        std::memset(&mesh.indices[offsets[i].indexBase / 2], 0, indexWordsPerCell * sizeof(uint32_t));
        vertexMap.Fill(0xFFFFFFFFu);
        CellBuilder builder{mesh, offsets[i], i, region, vertexMap, 0, 0, MeshBuildResult()};
        const uint32_t top = std::min({region.levelCount, map.levelCount, kMaxRegionLevels});
        for (uint32_t k = top; k-- > 0;)
        {
            const Grid& level = map.levels[k];
            if (!level.Cells())
                continue;
            const Rect& r = region.inner[k];
            const int32_t ownX1 = r.x1 - 2;
            const int32_t ownY1 = r.y1 - 2;
            // The ring around the own area only makes vertices, so shared edges number alike.
            for (int32_t y = r.y0; y < ownY1; ++y)
            {
                if (r.x0 >= 1)
                    builder.Visit(level, k, r.x0 - 1, y, false);
                if (r.x1 < level.size.x)
                    builder.Visit(level, k, ownX1, y, false);
            }
            for (int32_t x = r.x0; x < ownX1; ++x)
            {
                if (r.y0 >= 1)
                    builder.Visit(level, k, x, r.y0 - 1, false);
                if (r.y1 < level.size.y)
                    builder.Visit(level, k, x, ownY1, false);
            }
            for (int32_t y = r.y0; y < ownY1; ++y)
                for (int32_t x = r.x0; x < ownX1; ++x)
                    builder.Visit(level, k, x, y, true);
            mesh.levelCounts[static_cast<uint64_t>(i) * kLevelCountsPerCell + static_cast<uint32_t>(LevelOfCount(k))] =
                builder.vertexCount;
        }
        // A cell on the grid's first row (the tile's levels start there too, no rows below), or
        // one whose ring of rows meets the grid's end (a tile's apron ends only at the grid's
        // last row): its cover reaches half a row of the coarsest level past the edge, as deep
        // as that level's notches, and stays inside the vertex map's margin, which is as wide
        // at the north as at the south. The points it adds are level-0 ones.
        if (edges == GridEdges::Covered && map.levelCount > 0)
        {
            const uint32_t top = std::min({region.levelCount, map.levelCount, kMaxRegionLevels});
            const int32_t depth = top >= 2 ? int32_t{1} << (top - 2) : 1;
            const int32_t rows = map.levels[0].size.y;
            if (region.cellY == 0 && region.inner[0].y0 == 0)
                builder.CoverEdge(depth, false, rows);
            if (region.inner[0].y1 >= rows && region.inner[0].y0 < rows)
                builder.CoverEdge(depth, true, rows);
            mesh.levelCounts[static_cast<uint64_t>(i) * kLevelCountsPerCell] = builder.vertexCount;
        }
        mesh.triangleCounts[i] = builder.triangleCount;
        total.droppedVertices += builder.result.droppedVertices;
        total.droppedTriangles += builder.result.droppedTriangles;
    }
    return total;
}

void JobContext::ComputeVertexSlopes(MeshSet& mesh, const CellOffsets* offsets, const CellRegionList& regions,
                                     const HexGradientKernels& kernels, float scale, const GridPyramid& heights)
{
    if (!mesh.slopes || !offsets)
        return;
    const uint32_t cells = std::min(regions.count, mesh.cellCount);
    for (uint32_t i = 0; i < cells; ++i)
    {
        const CellRegion& region = regions.regions[i];
        const uint32_t* counts = &mesh.levelCounts[static_cast<uint64_t>(i) * kLevelCountsPerCell];
        uint32_t first = 0;
        for (uint32_t s = kLevelCountsPerCell; s-- > 0;)
        {
            const uint32_t end = std::min(counts[s], mesh.verticesPerCell);
            if (end <= first)
                continue;
            const uint32_t m = s > 0 ? s - 1 : 0;
            if (m >= heights.levelCount || !heights.levels[m].Floats())
            {
                first = end;
                continue;
            }
            const Grid& level = heights.levels[m];
            const float weight = 2.5f * scale / static_cast<float>(1u << m);
            for (uint32_t v = first; v < end; ++v)
            {
                const uint64_t index = static_cast<uint64_t>(offsets[i].vertexBase) + v;
                const MeshVertex& vertex = mesh.vertices[index];
                const int32_t x = (s > 0 ? 2 * vertex.x : vertex.x) + (region.origin[0] >> m);
                int32_t y = (s > 0 ? 2 * vertex.y : vertex.y) + (region.origin[1] >> m);
                // A point below the grid's first row (the south edge's cover) slopes as the
                // first row's point of its column does, as it takes that point's height.
                y = std::max(y, -(x >> 1));
                Float2 slope{0.0f, 0.0f};
                for (uint32_t t = 0; t < kernels.countA; ++t)
                {
                    const GradientTap& tap = kernels.setA[t];
                    const int32_t sx = x + tap.offset.x;
                    const int32_t sy = y + tap.offset.y + (sx >> 1);
                    if (sx < 0 || sy < 0 || sx >= level.size.x || sy >= level.size.y)
                        continue;
                    const float h = weight * HeightAt(level, sx, sy);
                    slope.x += h * tap.gx;
                    slope.y += h * tap.gy;
                }
                mesh.slopes[index] = slope;
            }
            first = end;
        }
    }
}

namespace
{
uint8_t SlopeByte(float gradient)
{
    const float v = gradient * 51.0f;
    if (!(v >= -127.0f))
        return 0; // below -127, and not a number
    return static_cast<uint8_t>(static_cast<int32_t>(std::min(v, 127.0f)) + 128);
}

int16_t ToShort(int32_t value)
{
    return static_cast<int16_t>(std::clamp(value, -32768, 32767));
}
} // namespace

void PackGeometryVertices(JobContext&, MeshSet& mesh, const CellOffsets* offsets, const CellRegionList& regions,
                          const GridPyramid& heights)
{
    if (!offsets || heights.levelCount == 0 || !heights.levels[0].Floats())
        return;
    const Grid& level0 = heights.levels[0];
    const uint32_t cells = std::min(regions.count, mesh.cellCount);
    for (uint32_t i = 0; i < cells; ++i)
    {
        const CellRegion& region = regions.regions[i];
        const uint32_t count =
            std::min(mesh.levelCounts[static_cast<uint64_t>(i) * kLevelCountsPerCell], mesh.verticesPerCell);
        for (uint32_t v = 0; v < count; ++v)
        {
            const uint64_t index = static_cast<uint64_t>(offsets[i].vertexBase) + v;
            const MeshVertex& vertex = mesh.vertices[index];
            const int32_t xs = vertex.x * (1 << vertex.level);
            const int32_t ys = vertex.y * (1 << vertex.level);
            const int32_t column = std::clamp(region.origin[0] + xs, 0, level0.size.x - 1);
            const int32_t row = std::clamp(ys + (column >> 1) + region.origin[1], 0, level0.size.y - 1);
            const float height =
                level0.Floats()[static_cast<uint64_t>(row) * level0.pitch + static_cast<uint32_t>(column)];
            const Float2 slope = mesh.slopes ? mesh.slopes[index] : Float2{};
            const GeometryVertex out{ToShort(xs), ToShort(ys), Math::FloatToHalf(height), SlopeByte(slope.x),
                                     SlopeByte(slope.y)};
            std::memcpy(&mesh.packed[index], &out, sizeof out);
        }
    }
}

void ComputeMaterialWeights(JobContext&, MeshSet& mesh, const CellOffsets* offsets, const CellRegionList& regions,
                            const GridPyramid& slots)
{
    if (!offsets)
        return;
    const uint32_t cells = std::min(regions.count, mesh.cellCount);
    for (uint32_t i = 0; i < cells; ++i)
    {
        const CellRegion& region = regions.regions[i];
        const uint32_t count =
            std::min(mesh.levelCounts[static_cast<uint64_t>(i) * kLevelCountsPerCell], mesh.verticesPerCell);
        for (uint32_t v = 0; v < count; ++v)
        {
            const uint64_t index = static_cast<uint64_t>(offsets[i].vertexBase) + v;
            const MeshVertex& vertex = mesh.vertices[index];
            const auto level = static_cast<uint32_t>(std::max(vertex.level, 0));
            const Grid* grid = level < slots.levelCount ? &slots.levels[level] : nullptr;
            const int32_t q = vertex.x + (region.origin[0] >> level);
            const int32_t r = vertex.y + (region.origin[1] >> level);
            uint32_t counts[kMaterialSlots] = {};
            const auto sample = [&](int32_t dq, int32_t dr) {
                const int32_t x = q + dq;
                const int32_t y = r + dr + (x >> 1);
                if (!grid || !grid->Cells() || x < 0 || y < 0 || x >= grid->size.x || y >= grid->size.y)
                    return 0u;
                const uint32_t value = grid->Cells()[static_cast<uint64_t>(y) * grid->pitch + static_cast<uint32_t>(x)];
                return MaterialTables::UsableSlot((value >> 16) & 0xFFu);
            };
            const uint32_t centre = sample(0, 0);
            ++counts[centre];
            for (const Int2& n : kSlotNeighbours)
                ++counts[sample(n.x, n.y)];
            uint32_t second = 0;
            uint32_t secondCount = 0;
            for (uint32_t s = 0; s < kMaterialSlots; ++s)
                if (s != centre && counts[s] > secondCount)
                {
                    second = s;
                    secondCount = counts[s];
                }
            const auto weight = [](uint32_t n) { return static_cast<uint8_t>(static_cast<float>(n) / 7.0f * 255.0f); };
            const MaterialVertex out{ToShort(vertex.x * (1 << vertex.level)),
                                     ToShort(vertex.y * (1 << vertex.level)),
                                     weight(counts[centre]),
                                     weight(secondCount),
                                     static_cast<uint8_t>(centre),
                                     static_cast<uint8_t>(second)};
            std::memcpy(&mesh.packed[index], &out, sizeof out);
        }
    }
}

MeshBuildResult BuildGeometryMeshes(JobContext& context, const HexGradientKernels& kernels, ExportBuffers& buffers,
                                    const TessLevelParams& levels, float scale, JobData& data)
{
    GridPyramid& map = data.pyramid1;
    for (uint32_t k = 0; k < map.levelCount; ++k)
        map.levels[k].Fill(0);
    const CellRegionList& regions = buffers.regions;
    const uint32_t end = std::min({levels.endLevel, kTessLevels, map.levelCount});
    for (uint32_t i = levels.firstLevel; i < end; ++i)
    {
        const TessLevelParams::Level& p = levels.levels[i];
        context.TessMapBaseLevel(regions, p.cosThreshold, p.bandLow, p.bandHigh, data, i);
        context.TessMapComplete(regions, i, map);
        context.TessMapDerive(regions, i + 1, levels.endLevel, map);
    }
    const MeshBuildResult result =
        BuildMeshes(context, buffers.geometry, buffers.offsets, regions, map, buffers.border, GridEdges::Covered);
    context.ComputeVertexSlopes(buffers.geometry, buffers.offsets, regions, kernels, scale, data.pyramid0);
    PackGeometryVertices(context, buffers.geometry, buffers.offsets, regions, data.pyramid0);
    return result;
}

MeshBuildResult BuildMaterialMeshes(JobContext& context, const MaterialTables& tables, ExportBuffers& buffers,
                                    const TessLevelParams& levels, JobData& data)
{
    GridPyramid& slots = data.pyramid1;
    if (slots.levelCount == 0)
        return MeshBuildResult();
    context.MaterialIdDownsample(data.ids, slots.levels[0], tables);
    for (uint32_t k = 1; k < slots.levelCount; ++k)
        context.MaterialIdDownsampleLevel(slots, k);
    const CellRegionList& regions = buffers.regions;
    const uint32_t end = std::min({levels.endLevel, kTessLevels, slots.levelCount});
    for (uint32_t i = levels.firstLevel; i < end; ++i)
    {
        MarkMaterialBorders(context, tables, regions, i, slots);
        context.TessMapComplete(regions, i, slots);
        context.TessMapDerive(regions, i + 1, levels.endLevel, slots);
    }
    const MeshBuildResult result =
        BuildMeshes(context, buffers.material, buffers.offsets, regions, slots, buffers.border);
    ComputeMaterialWeights(context, buffers.material, buffers.offsets, regions, slots);
    return result;
}
} // namespace Synthesis
