/*
 * Copies finished synthesis tiles out of the pipeline: a simplified mesh for each cell into the
 * mesh pool and sampled heights into the height grid. SetupGlobal gives each job its own record of
 * buffers and works out the map's rectangle in grid hexes. ProcessTile then uses the record of its
 * job index, builds the meshes, passes each cell to ExportCell and ends with CopyHeights. Jobs
 * therefore share no working buffers, and the cell counters they do share are raised atomically.
 * Without a mesh pool only the heights are produced. Release gives the records back and also runs
 * at the start of each setup.
 */
#include "Graphics/WorldView/Terrain/TerrainExportPass.h"

#include "Graphics/WorldView/Terrain/TerrainBuildSteps.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"

#include "App/Engine/TerrainHeightSampler.h"
#include "Synthesis/CellMesh.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/Pipeline.h"
#include "Synthesis/TessellationMap.h"
#include "Terrain/TerrainCellMeshPool.h"
#include "Types/Math/HexMath.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <new>

namespace
{
using Synthesis::AllocatorRef;

// The cell's local lattice point (axial offsets from the region's origin) in the synthesis
// grid's offset coordinates.
void GridPoint(const Synthesis::Tile& tile, const Synthesis::CellRegion& region, int16_t x, int16_t y, int32_t& column,
               int32_t& row)
{
    // Columns are staggered, so half the column is added to the row, rounded down. With all
    // origins at 0, the axial point (5, 3) lands in column 5, row 3 + 2 = 5. The stagger counts
    // columns from the tile's padded corner, not from the whole grid's.
    const int32_t local = region.origin[0] + x;
    column = tile.padded.x0 + local;
    row = tile.padded.y0 + y + (local >> 1) + region.origin[1];
}

// The lattice x is the first signed 16-bit value in the packed vertex's memory; memcpy reads it
// without breaking aliasing rules.
int16_t VertexX(uint64_t vertex)
{
    int16_t xy[2];
    std::memcpy(xy, &vertex, sizeof xy);
    return xy[0];
}
// The lattice y is the second signed 16-bit value, right after x.
int16_t VertexY(uint64_t vertex)
{
    int16_t xy[2];
    std::memcpy(xy, &vertex, sizeof xy);
    return xy[1];
}
// Moves the 32 bits of x and y up by 16, leaving the low 16 bits free for a vertex index. Point
// (2, 1) gives 0x000100020000. The order of keys has no geometric meaning; they serve only to find
// equal points.
uint64_t PointKey(uint64_t vertex)
{
    return (vertex & 0xFFFFFFFFull) << 16;
}

// Geometry and material meshes differ in their range of levels but share the values and bounds of
// each level.
Synthesis::TessLevelParams LevelsOf(const uint32_t levels[3], const TerrainExportParameters& p)
{
    Synthesis::TessLevelParams out;
    out.firstLevel = levels[0];
    out.endLevel = levels[1];
    for (uint32_t i = 0; i < Synthesis::kTessLevels; ++i)
        out.levels[i] = {p.exportValues[i], p.lowerBounds[i], p.upperBounds[i]};
    return out;
}
} // namespace

// Drops the vertices no triangle uses, in place and in their old order, rewrites the indices to
// match and returns the new vertex count. Four vertices with the triangle 0, 2, 3 become three
// vertices with the triangle 0, 1, 2. If the working arrays can't be allocated, the mesh is left
// as it was.
uint32_t TerrainContext::CompactMesh(uint64_t* vertices, uint16_t* indices, uint32_t vertexCount,
                                     uint32_t triangleCount, const AllocatorRef& reference)
{
    if (vertexCount == 0 || vertices == nullptr)
        return 0;
    const uint32_t indexCount = 3 * triangleCount;
    reference.PushMark(false);
    auto* used = reference.AllocateArray<uint8_t>(vertexCount, 16);
    auto* remap = reference.AllocateArray<uint16_t>(vertexCount, 16);
    uint32_t kept = 0;
    if (used != nullptr && remap != nullptr)
    {
        std::memset(used, 0, vertexCount);
        // An index past the vertices marks nothing, which keeps the write inside `used`.
        for (uint32_t i = 0; i < indexCount; ++i)
            if (indices[i] < vertexCount)
                used[indices[i]] = 1;
        // Moving in place works because `kept` never passes v, so a vertex is read before its slot
        // is overwritten.
        for (uint32_t v = 0; v < vertexCount; ++v)
        {
            remap[v] = static_cast<uint16_t>(kept);
            if (used[v])
                vertices[kept++] = vertices[v];
        }
        // When nothing was dropped the remap is the identity, so the indices can stay.
        if (kept != vertexCount)
            for (uint32_t i = 0; i < indexCount; ++i)
                indices[i] = indices[i] < vertexCount ? remap[indices[i]] : 0;
    }
    else
    {
        kept = vertexCount; // nothing dropped without room to work out what
    }
    reference.Free(remap);
    reference.Free(used);
    reference.PopMark();
    return kept;
}

void TerrainContext::InitExportPass(TerrainContextExport& pass, const TerrainExportParameters& parameters,
                                    TerrainCellMeshPool* meshes, Engine::HeightGrid* heights)
{
    pass.Init(parameters, meshes, heights);
}

// Allocates nothing; the job records come with SetupGlobal. Since the job pointer is overwritten
// without being freed, call this before the first setup or after Release. The cell counters
// restart here and not in Release, so they add up over repeated setups.
void TerrainContextExport::Init(const TerrainExportParameters& parameters, TerrainCellMeshPool* meshes,
                                Engine::HeightGrid* heights)
{
    name = "TerrainContextExport";
    m_Parameters = parameters;
    m_pMeshes = meshes;
    m_pHeights = heights;
    m_uJobCount = 0;
    m_pJobs = nullptr;
    m_uExportedCells = 0;
    m_uRefusedCells = 0;
}

void TerrainContextExport::SetupGlobal(const Synthesis::Input& input, Synthesis::JobContext& context,
                                       const AllocatorRef& persistent, const AllocatorRef&)
{
    // A repeated setup would otherwise lose the previous records.
    Release(persistent, nullptr);
    m_uJobCount = std::max(context.jobCount, 1u);
    m_Tables.Setup(m_Kernels, m_Parameters.materials, m_Parameters.materialCount);
    m_pJobs = persistent.AllocateArray<JobRecord>(m_uJobCount, 16);
    // With a job count of 0 and no records, ProcessTile returns at once for every tile.
    if (m_pJobs == nullptr)
    {
        m_uJobCount = 0;
        return;
    }
    // The records are constructed in place, and Release runs their destructors by hand to match.
    for (uint32_t i = 0; i < m_uJobCount; ++i)
        new (&m_pJobs[i]) JobRecord();

    // Width and height are maximised separately, possibly from different tiles, so buffers of this
    // size fit any tile a job may be given.
    Synthesis::Int2 largest{0, 0};
    for (uint32_t i = 0; i < input.tiles.count; ++i)
    {
        largest.x = std::max(largest.x, input.tiles.padded[i].Width());
        largest.y = std::max(largest.y, input.tiles.padded[i].Height());
    }
    const Synthesis::Int2 cellSize{m_Parameters.cellSize[0], m_Parameters.cellSize[1]};
    const auto shift = static_cast<int32_t>(m_Parameters.levelShift);
    for (uint32_t i = 0; i < m_uJobCount; ++i)
    {
        // A job whose buffers could not be allocated stays not ready and skips its tiles, while
        // the other jobs carry on.
        JobRecord& record = m_pJobs[i];
        // Without a mesh pool the samples are all a job needs: the mesh buffers would go unused.
        record.ready = (m_pMeshes == nullptr || record.buffers.Allocate(largest, cellSize, persistent)) &&
                       record.buffers.heightSamples.Allocate(largest, input.parameters.matrices[2], shift, persistent);
    }

    // The map's world rectangle in the grid's hexes.
    float rect[4];
    std::memcpy(rect, input.parameters.values, sizeof rect);
    const ZhqMatrixRow& toGrid = input.parameters.matrices[2];
    ZhqVector4 corners[2];
    for (int i = 0; i < 2; ++i)
    {
        // The third cube coordinate is filled in so that the three sum to zero, as cube rounding
        // expects.
        const ZhqVector2 p = ZhqMatrixRow::TransformCoord2(ZhqVector2{rect[2 * i], rect[2 * i + 1]}, toGrid);
        corners[i] = {p.x, p.y, -p.x - p.y, 1.0f};
    }
    HexMath::RoundCubeCoords(corners, corners, 2);
    int32_t columns[2], rows[2];
    for (int i = 0; i < 2; ++i)
    {
        // A corner past the int range (a hostile rectangle) saturates rather than wraps; one
        // that is not a number counts as the origin.
        const float q = std::isfinite(corners[i].x) ? std::clamp(corners[i].x, -1.0e9f, 1.0e9f) : 0.0f;
        // The clamp also leaves room for the row sum below: 1.0e9 plus half of 1.0e9 is 1.5e9,
        // still inside an int32_t.
        const float r = std::isfinite(corners[i].y) ? std::clamp(corners[i].y, -1.0e9f, 1.0e9f) : 0.0f;
        columns[i] = static_cast<int32_t>(q);
        // Uses the same stagger as GridPoint, so that triangles can be compared with this
        // rectangle: q = 5, r = 3 is column 5, row 5.
        rows[i] = static_cast<int32_t>(r) + (columns[i] >> 1);
    }
    // Sorted here because the matrix may mirror an axis and swap the two corners.
    m_HexRect[0] = std::min(columns[0], columns[1]);
    m_HexRect[1] = std::min(rows[0], rows[1]);
    m_HexRect[2] = std::max(columns[0], columns[1]);
    m_HexRect[3] = std::max(rows[0], rows[1]);
}

void TerrainContextExport::SetupGlobalPost(const Synthesis::Input&, Synthesis::JobContext&, const AllocatorRef&,
                                           const AllocatorRef&)
{
    if (m_pMeshes != nullptr)
    {
        int32_t columns = 0, rows = 0;
        m_pMeshes->GetGridSize(columns, rows);
    }
}

// Must be given the allocator SetupGlobal used. Clearing the pointer and the count makes a second
// call harmless; the parameters and targets stay, so the pass can be set up again.
void TerrainContextExport::Release(const AllocatorRef& persistent, Synthesis::LogLines*)
{
    for (uint32_t i = 0; i < m_uJobCount; ++i)
    {
        m_pJobs[i].buffers.Release(persistent);
        m_pJobs[i].~JobRecord();
    }
    if (m_pJobs != nullptr)
        persistent.Free(m_pJobs);
    m_pJobs = nullptr;
    m_uJobCount = 0;
    m_Tables.Reset();
}

// Lowest column, lowest row, highest column, highest row, both ends included and without the
// margin ExportCell adds. Filled by SetupGlobal.
void TerrainContextExport::GetHexRect(int32_t rect[4]) const
{
    std::memcpy(rect, m_HexRect, sizeof m_HexRect);
}

void TerrainContextExport::ProcessTile(Synthesis::JobContext& context, const Synthesis::Tile& tile,
                                       Synthesis::JobData& data)
{
    // Returns before the scratch mark is pushed, so there is nothing to pop on this path.
    if (m_pJobs == nullptr || context.jobIndex >= m_uJobCount || !m_pJobs[context.jobIndex].ready)
        return;
    JobRecord& record = m_pJobs[context.jobIndex];
    Synthesis::ExportBuffers& buffers = record.buffers;
    context.scratch.PushMark(true);

    const Synthesis::Int2 cellSize{m_Parameters.cellSize[0], m_Parameters.cellSize[1]};
    // The regions come first, because the export loop below runs over them.
    tile.ComputeCellRegions(data.pyramid0.levelCount, cellSize,
                            Synthesis::Int2{m_Parameters.regionOffset[0], m_Parameters.regionOffset[1]},
                            Synthesis::Int2{m_Parameters.regionSize[0], m_Parameters.regionSize[1]}, buffers.regions);
    // The pyramid feeds the meshes; without them the heights are sampled from the tile's
    // quantised heights, the values level 0 would hold.
    if (data.pyramid0.levelCount != 0 && m_pMeshes != nullptr)
    {
        // The coarser levels are built from level 0, so it has to be filled first.
        context.CopySubregion(data.pyramid0.levels[0], data.height);
        context.BuildPyramid(data, 0);
    }
    const Synthesis::TessLevelParams geometry = LevelsOf(m_Parameters.geometryLevels, m_Parameters);
    const Synthesis::TessLevelParams material = LevelsOf(m_Parameters.materialLevels, m_Parameters);
    // Without a mesh pool the pass copies out the heights alone.
    if (m_pMeshes != nullptr)
    {
        Synthesis::BuildGeometryMeshes(context, m_Kernels, buffers, geometry, static_cast<float>(cellSize.x) / 256.0f,
                                       data);
        Synthesis::BuildMaterialMeshes(context, m_Tables, buffers, material, data);
    }
    if (m_pMeshes != nullptr)
        Synthesis::SampleHeights(context, buffers.heightSamples, data.pyramid0, tile);
    else if (data.pyramid0.levelCount != 0)
        Synthesis::SampleHeights(context, buffers.heightSamples, data.height, tile);

    for (uint32_t i = 0; m_pMeshes != nullptr && i < buffers.regions.count; ++i)
        ExportCell(context, tile, record, i);
    // Has to follow the sampling above, which fills the values it copies.
    CopyHeights(tile, buffers.heightSamples);
    context.scratch.PopMark();
}

// Cuts a cell's geometry down to the triangles near the map, pairs each remaining vertex with a
// material vertex and offers the result to the pool. The cell ends up counted either as exported
// or as refused.
void TerrainContextExport::ExportCell(Synthesis::JobContext& context, const Synthesis::Tile& tile, JobRecord& record,
                                      uint32_t index)
{
    Synthesis::ExportBuffers& buffers = record.buffers;
    const Synthesis::CellRegion& region = buffers.regions.regions[index];
    const Synthesis::CellOffsets& offsets = buffers.offsets[index];
    const Synthesis::MeshSet& geometry = buffers.geometry;
    const Synthesis::MeshSet& material = buffers.material;
    const uint64_t counts = static_cast<uint64_t>(index) * Synthesis::kLevelCountsPerCell;
    // The counts are capped at the room a cell has, so the reads below stay inside this cell's
    // part of the shared arrays.
    const uint32_t vertexCount = std::min(geometry.levelCounts[counts], geometry.verticesPerCell);
    const uint32_t materialCount = std::min(material.levelCounts[counts], material.verticesPerCell);
    const uint32_t triangles = std::min(geometry.triangleCounts[index], geometry.trianglesPerCell);

    const AllocatorRef& scratch = context.scratch;
    scratch.PushMark(true);
    // At least one element is requested, so an empty cell isn't mistaken for a failed allocation.
    auto* render = scratch.AllocateArray<uint64_t>(std::max(vertexCount, 1u), 16);
    auto* bake = scratch.AllocateArray<uint64_t>(std::max(vertexCount, 1u), 16);
    auto* indices = scratch.AllocateArray<uint16_t>(std::max(3 * triangles, 1u), 16);
    auto* points = scratch.AllocateArray<uint64_t>(std::max(materialCount, 1u), 16);
    if (render == nullptr || bake == nullptr || indices == nullptr || points == nullptr)
    {
        scratch.PopMark();
        m_uRefusedCells.fetch_add(1);
        return;
    }
    // A copy, because CompactMesh rewrites its vertices in place and the shared geometry must stay
    // as built.
    std::memcpy(render, geometry.packed + offsets.vertexBase, sizeof(uint64_t) * vertexCount);

    // The triangles near the map: their lattice rectangle meets the map's grown by the margin.
    const int32_t x0 = m_HexRect[0] - kHexRectMargin, y0 = m_HexRect[1] - kHexRectMargin;
    const int32_t x1 = m_HexRect[2] + kHexRectMargin, y1 = m_HexRect[3] + kHexRectMargin;
    uint32_t kept = 0;
    for (uint32_t t = 0; t < triangles; ++t)
    {
        uint16_t corner[3];
        int32_t low[2] = {INT32_MAX, INT32_MAX}, high[2] = {INT32_MIN, INT32_MIN};
        bool valid = true;
        for (uint32_t c = 0; c < 3; ++c)
        {
            corner[c] = geometry.IndexAt(offsets, 3 * t + c);
            // A triangle with an index outside the cell's vertices is dropped whole, before the
            // index is used to read a vertex.
            if (corner[c] >= vertexCount)
            {
                valid = false;
                break;
            }
            int32_t column, row;
            GridPoint(tile, region, VertexX(render[corner[c]]), VertexY(render[corner[c]]), column, row);
            low[0] = std::min(low[0], column);
            low[1] = std::min(low[1], row);
            high[0] = std::max(high[0], column);
            high[1] = std::max(high[1], row);
        }
        // Compares the bounding box, edges included, so a triangle that merely comes close may be
        // kept, but none that reaches the grown rectangle is lost.
        if (!valid || high[0] < x0 || low[0] > x1 || high[1] < y0 || low[1] > y1)
            continue;
        // `kept` never exceeds t, so the kept triangles pack to the front and fit the buffer.
        std::memcpy(indices + 3 * kept, corner, sizeof corner);
        ++kept;
    }
    const uint32_t keptVertices = TerrainContext::CompactMesh(render, indices, vertexCount, kept, scratch);

    // Each render vertex bakes with the materials of the material mesh's vertex at the same
    // lattice point, or of the nearest one when that mesh is coarser there.
    for (uint32_t v = 0; v < materialCount; ++v)
        points[v] = PointKey(material.packed[offsets.vertexBase + v]) | v;
    // Sorted for the binary search below; the index in the low bits breaks ties between equal
    // points.
    std::sort(points, points + materialCount);
    for (uint32_t v = 0; v < keptVertices; ++v)
    {
        const uint64_t key = PointKey(render[v]);
        // The search key has zero low bits, so it lands on the first entry of that point, the one
        // with the lowest index.
        const uint64_t* found = std::lower_bound(points, points + materialCount, key);
        int64_t pick = -1;
        if (found != points + materialCount && (*found & ~0xFFFFull) == key)
        {
            pick = static_cast<int64_t>(*found & 0xFFFF);
        }
        else
        {
            // A plain scan over the cell's material vertices; on equal distance the first one
            // stays.
            int64_t best = INT64_MAX;
            for (uint32_t m = 0; m < materialCount; ++m)
            {
                const uint64_t other = material.packed[offsets.vertexBase + m];
                const int64_t dx = VertexX(other) - VertexX(render[v]);
                const int64_t dy = VertexY(other) - VertexY(render[v]);
                // The step (1, -1) gives 1 + 1 - 1 = 1, a direct neighbour, while (1, 1) gives 3
                // and is farther away.
                const int64_t distance = dx * dx + dy * dy + dx * dy; // hex metric on axial offsets
                if (distance < best)
                {
                    best = distance;
                    pick = m;
                }
            }
        }
        // With no material vertex at all, the render vertex's own position is kept and its upper
        // 32 bits are cleared.
        bake[v] =
            pick >= 0 ? material.packed[offsets.vertexBase + static_cast<uint64_t>(pick)] : (render[v] & 0xFFFFFFFFull);
    }

    // Holds pointers into scratch memory, so it is valid only until the PopMark at the end.
    const TerrainCellSourceMesh mesh = {render, bake, keptVertices, indices, kept};
    const uint64_t cellKey = MakeTerrainCellKey(region.cellX, region.cellY);
    if (m_pMeshes != nullptr && m_pMeshes->AddCellMesh(cellKey, mesh, context.jobIndex))
    {
        m_uExportedCells.fetch_add(1);
        // The sink is optional and sees just the cells the pool accepted.
        if (const TerrainBuildTest::CellMeshSink sink = TerrainBuildTest::ActiveCellMeshSink())
            sink(cellKey, mesh);
    }
    else
        m_uRefusedCells.fetch_add(1);
    scratch.PopMark();
}

// Copies the tile's samples into the height grid block by block. It walks the core rectangle
// rather than the padded one, so the padding around a tile isn't written.
void TerrainContextExport::CopyHeights(const Synthesis::Tile& tile, const Synthesis::HeightSamples& samples)
{
    if (m_pHeights == nullptr || samples.values.Cells() == nullptr)
        return;
    constexpr uint32_t kBlock = Engine::HeightGrid::kTileSize;
    // One block covers this many synthesis cells along an axis; each step of the shift doubles it.
    const int32_t span = static_cast<int32_t>(kBlock) << samples.shift;
    const int32_t firstColumn = tile.core.x0 / span, firstRow = tile.core.y0 / span;
    const uint32_t perRow = m_pHeights->GetTilesPerRow();
    for (int32_t row = firstRow; row < tile.core.y1 / span; ++row)
        for (int32_t column = firstColumn; column < tile.core.x1 / span; ++column)
        {
            // Without the column test, a column past the row's end would address a block of the
            // next row.
            if (column < 0 || row < 0 || static_cast<uint32_t>(column) >= perRow)
                continue;
            float* block = m_pHeights->GetTile(static_cast<uint32_t>(column) + static_cast<uint32_t>(row) * perRow);
            if (block == nullptr)
                continue;
            // Where this block starts within the tile's samples, counted from the tile's first
            // block.
            const uint32_t sx = kBlock * static_cast<uint32_t>(column - firstColumn);
            const uint32_t sy = kBlock * static_cast<uint32_t>(row - firstRow);
            for (uint32_t y = 0; y < kBlock; ++y)
            {
                // Rows the samples don't reach keep what the block held before.
                if (static_cast<int32_t>(sy + y) >= samples.values.size.y)
                    break;
                const uint32_t width = static_cast<uint32_t>(std::max(samples.values.size.x, 0));
                // Cuts the copy at the sample grid's right edge. If kBlock were 16, a width of 40
                // and sx = 32 would copy 8 values a row; a block starting beyond the edge copies
                // none.
                const uint32_t count = sx < width ? std::min(kBlock, width - sx) : 0;
                // The two sides step differently: the block's rows are kBlock apart, the samples'
                // rows their own pitch.
                std::memcpy(block + y * kBlock,
                            samples.values.Cells() + static_cast<uint64_t>(sy + y) * samples.values.pitch + sx,
                            sizeof(float) * count);
            }
        }
}
