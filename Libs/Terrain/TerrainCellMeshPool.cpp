/*
 * Gathers cell meshes in CPU chunks of fixed size and then makes one GPU buffer from each chunk in
 * use. Init comes first, then AddCellMesh per cell, then CreateBuffers, and FreeChunks once the
 * chunks are no longer needed. AddCellMesh sorts a mesh's triangles by material and by quadrant,
 * appends the results to its bucket's lists and writes the ranges into the grid's cell. Buffer
 * handles don't exist yet at that point, so a locator per cell remembers the chunk numbers until
 * CreateBuffers can replace them with handles.
 */
#include "Terrain/TerrainCellMeshPool.h"

#include "Graphics/Renderer.h"
#include "Platform/Memory.h"
#include "Platform/TempHeap.h"
#include "Terrain/Terrain_Cell.h"
#include "Types/Math/Half.h"

#include <cfloat>
#include <cstring>

namespace
{
// Positions in Bucket::lists. The index list takes both orders of a cell's triangles, by material
// for baking and by quadrant for rendering.
enum List : uint32_t
{
    kIndices = 0,
    kRenderVertices = 1,
    kBakeVertices = 2,
};

// Inverted, so the first point given to Grow becomes both minimum and maximum. A quadrant without
// triangles keeps this box.
TerrainCellBox EmptyBox()
{
    return {FLT_MAX, FLT_MAX, FLT_MAX, -FLT_MAX, -FLT_MAX, -FLT_MAX};
}

void Grow(TerrainCellBox& box, float x, float y, float z)
{
    box = {box.minX < x ? box.minX : x, box.minY < y ? box.minY : y, box.minZ < z ? box.minZ : z,
           box.maxX > x ? box.maxX : x, box.maxY > y ? box.maxY : y, box.maxZ > z ? box.maxZ : z};
}

// Scratch for one cell, from the temp heap (or the general heap when it is full).
struct Scratch
{
    // A mesh without triangles asks for 0 bytes, hence the minimum of 16.
    explicit Scratch(size_t bytes)
        : memory(static_cast<uint8_t*>(Platform::TempHeapAllocateWithFallback(bytes < 16 ? 16 : bytes, 16)))
    {
    }
    ~Scratch() { Platform::TempHeapFreeWithFallback(memory); }
    uint8_t* memory;
};
} // namespace

void TerrainCellMeshPool::Init(uint32_t sizeUnit, uint32_t materialCount, TerrainCellGrid& grid)
{
    FreeChunks();
    m_uSizeUnit = sizeUnit;
    // AddCellMesh keeps one bit per material in a 64-bit mask, so the slot count must not go above
    // 64.
    m_uMaterialCount = materialCount > kTerrainMaterialSlots ? kTerrainMaterialSlots : materialCount;
    m_pGrid = &grid;
    const uint32_t cells = grid.GetCellCount();
    m_pLocators = static_cast<Locator*>(Platform::Allocate(sizeof(Locator) * (cells ? cells : 1)));
    for (uint32_t i = 0; i < cells; ++i)
        m_pLocators[i] = {-1, 0, 0, 0, 0};
    for (Bucket& bucket : m_Buckets)
    {
        // Capacities are in elements, and each works out at one size unit in bytes: with a unit of
        // 65536 a chunk holds 32768 indices or 8192 vertices.
        bucket.lists[kIndices] = {nullptr, 0, 0, sizeUnit / 2, 2};
        bucket.lists[kRenderVertices] = {nullptr, 0, 0, sizeUnit / 8, 8};
        bucket.lists[kBakeVertices] = {nullptr, 0, 0, sizeUnit / 8, 8};
    }
}

bool TerrainCellMeshPool::Place(ChunkList& list, const void* data, uint32_t count, uint32_t& chunk, uint32_t& offset)
{
    if (count > list.chunkCapacity)
        return false;
    // First fit over all chunks, so a small mesh can still fill an earlier gap. With capacity 8192
    // and 7000 used, 2000 vertices open a new chunk, but a later 1000 go to the first at offset
    // 7000.
    for (chunk = 0; chunk < list.count; ++chunk)
        if (list.chunks[chunk].used + count <= list.chunks[chunk].capacity)
            break;
    if (chunk == list.count)
    {
        if (list.count == list.capacity)
        {
            const uint32_t capacity = list.capacity * 2 > list.count + 1 ? list.capacity * 2 : list.count + 1;
            // The chunk array can move here, which is why locators hold chunk numbers and not
            // pointers. Capacity grows 1, 2, 4, 8.
            list.chunks = static_cast<Chunk*>(Platform::Reallocate(list.chunks, sizeof(Chunk) * capacity));
            list.capacity = capacity;
        }
        list.chunks[list.count++] = {
            static_cast<uint8_t*>(Platform::Allocate(size_t(list.chunkCapacity) * list.elementBytes)), 0,
            list.chunkCapacity, 0};
    }
    Chunk& target = list.chunks[chunk];
    offset = target.used;
    std::memcpy(target.data + size_t(offset) * list.elementBytes, data, size_t(count) * list.elementBytes);
    target.used += count;
    return true;
}

// All checks come before the first Place, so a refused mesh changes neither chunks nor cell.
// Indices are stored as they came, counted from the mesh's own first vertex; the cell's
// firstVertex carries the shift. Adding a cell twice appends a second copy and points the cell at
// it.
bool TerrainCellMeshPool::AddCellMesh(uint64_t cellKey, const TerrainCellSourceMesh& mesh, uint32_t bucketIndex)
{
    if (!m_pGrid || !m_pLocators || bucketIndex >= kBuckets || m_uMaterialCount == 0)
        return false;
    // Column in the low 32 bits, row in the high 32: key 0x0000000200000005 is column 5, row 2.
    const int32_t x = static_cast<int32_t>(cellKey & 0xFFFFFFFF), y = static_cast<int32_t>(cellKey >> 32);
    if (x < 0 || y < 0 || x >= m_pGrid->GetColumns() || y >= m_pGrid->GetRows())
        return false;
    const uint32_t triangles = mesh.triangleCount, indexCount = 3 * mesh.triangleCount;
    // The indices are used below to read the vertex arrays, so they are checked before anything
    // else touches them.
    for (uint32_t i = 0; i < indexCount; ++i)
        if (mesh.triangles[i] >= mesh.vertexCount)
            return false;
    Bucket& bucket = m_Buckets[bucketIndex];

    // Scratch: per-triangle material masks, the material-sorted list (a triangle may sit in six
    // lists), and the quadrant-sorted list.
    Scratch scratch(sizeof(uint64_t) * triangles + sizeof(uint32_t) * triangles +
                    sizeof(uint16_t) * (6 * indexCount + indexCount));
    if (!scratch.memory)
        return false;
    // Laid out from the widest element to the narrowest, so each array starts aligned without
    // padding. Three corners with two materials each give the limit of six lists.
    auto* masks = reinterpret_cast<uint64_t*>(scratch.memory);
    auto* quadrantOf = reinterpret_cast<uint32_t*>(masks + triangles);
    auto* byMaterial = reinterpret_cast<uint16_t*>(quadrantOf + triangles);
    auto* byQuadrant = byMaterial + 6 * indexCount;

    // 1-2: the materials of each triangle's vertices, and each material's list.
    uint32_t counts[kTerrainMaterialSlots] = {};
    for (uint32_t t = 0; t < triangles; ++t)
    {
        uint64_t mask = 0;
        for (int corner = 0; corner < 3; ++corner)
        {
            uint8_t bytes[8];
            std::memcpy(bytes, &mesh.bakeVertices[mesh.triangles[3 * t + corner]], 8);
            for (int pick = 0; pick < 2; ++pick)
                if (bytes[4 + pick])
                {
                    // A material past the last counts as the last: with 10 materials, 200 becomes
                    // 9.
                    const uint32_t material =
                        bytes[6 + pick] < m_uMaterialCount ? bytes[6 + pick] : m_uMaterialCount - 1;
                    // The mask merges repeats, so a triangle whose corners share a material enters
                    // that list once. A triangle with no material present goes into no bake list
                    // but is still rendered.
                    mask |= uint64_t{1} << material;
                }
        }
        masks[t] = mask;
        for (uint32_t m = 0; m < m_uMaterialCount; ++m)
            counts[m] += (mask >> m) & 1;
    }
    uint32_t firsts[kTerrainMaterialSlots] = {};
    uint32_t total = 0;
    for (uint32_t m = 0; m < m_uMaterialCount; ++m)
    {
        // firsts counts indices while total counts triangles: counts of 2, 0, 3 give firsts 0, 6,
        // 6 and a total of 5.
        firsts[m] = 3 * total;
        total += counts[m];
    }
    uint32_t written[kTerrainMaterialSlots] = {};
    for (uint32_t t = 0; t < triangles; ++t)
        for (uint32_t m = 0; m < m_uMaterialCount; ++m)
            if ((masks[t] >> m) & 1)
            {
                std::memcpy(byMaterial + firsts[m] + 3 * written[m], mesh.triangles + 3 * t, 6);
                ++written[m];
            }

    // 4-5: world positions, the mesh box, quadrants.
    TerrainCell& cell = *m_pGrid->GetCell(cellKey);
    TerrainCellBox meshBox = EmptyBox();
    // Vertex offsets are relative to the cell's hex position, so q and r are added before the
    // conversion to world space.
    auto world = [&](uint32_t vertex, float& wx, float& wy, float& wz) {
        int16_t offsets[2];
        uint16_t height;
        std::memcpy(offsets, &mesh.renderVertices[vertex], 4);
        std::memcpy(&height, reinterpret_cast<const uint8_t*>(&mesh.renderVertices[vertex]) + 4, 2);
        m_pGrid->HexToWorld(static_cast<float>(cell.q + offsets[0]), static_cast<float>(cell.r + offsets[1]), wx, wy);
        wz = Math::HalfToFloat(height);
    };
    for (uint32_t v = 0; v < mesh.vertexCount; ++v)
    {
        float wx, wy, wz;
        world(v, wx, wy, wz);
        Grow(meshBox, wx, wy, wz);
    }
    const float centreX = (meshBox.minX + meshBox.maxX) * 0.5f, centreY = (meshBox.minY + meshBox.maxY) * 0.5f;
    TerrainCellQuadrant quadrants[4];
    for (TerrainCellQuadrant& quadrant : quadrants)
        quadrant = {EmptyBox(), 0, 0};
    for (uint32_t t = 0; t < triangles; ++t)
    {
        TerrainCellBox box = EmptyBox();
        for (int corner = 0; corner < 3; ++corner)
        {
            float wx, wy, wz;
            world(mesh.triangles[3 * t + corner], wx, wy, wz);
            Grow(box, wx, wy, wz);
        }
        // Bit 0 is the high x half and bit 1 the high y half; a centre exactly on the line goes to
        // the low side. The triangle's box centre decides, yet the whole triangle grows the
        // quadrant's box, so neighbouring boxes can overlap.
        const uint32_t quadrant =
            ((box.minX + box.maxX) * 0.5f > centreX ? 1u : 0u) | ((box.minY + box.maxY) * 0.5f > centreY ? 2u : 0u);
        quadrantOf[t] = quadrant;
        TerrainCellBox& q = quadrants[quadrant].box;
        Grow(q, box.minX, box.minY, box.minZ);
        Grow(q, box.maxX, box.maxY, box.maxZ);
        ++quadrants[quadrant].triangleCount;
    }
    uint32_t cursor[4];
    for (uint32_t q = 0, first = 0; q < 4; ++q)
    {
        // Triangle counts of 3, 0, 2, 1 give first indices 0, 9, 9, 15. The cursor then advances
        // with the writes while firstIndex stays at the start.
        cursor[q] = quadrants[q].firstIndex = first;
        first += 3 * quadrants[q].triangleCount;
    }
    for (uint32_t t = 0; t < triangles; ++t)
    {
        std::memcpy(byQuadrant + cursor[quadrantOf[t]], mesh.triangles + 3 * t, 6);
        cursor[quadrantOf[t]] += 3;
    }

    // 3 and 6: into the chunks. The whole mesh must fit one chunk of each list.
    ChunkList& indices = bucket.lists[kIndices];
    // The results of Place are ignored below, so this test has to cover them all; bake vertices
    // share the render vertices' capacity. The material list can be the longer one: 4000 triangles
    // in three materials each need 36000 indices and don't fit a chunk of 32768.
    if (3 * total > indices.chunkCapacity || indexCount > indices.chunkCapacity ||
        mesh.vertexCount > bucket.lists[kRenderVertices].chunkCapacity)
        return false;
    Locator& locator = m_pLocators[static_cast<uint32_t>(y) * m_pGrid->GetColumns() + x];
    uint32_t chunk = 0, bakeIndexOffset = 0, bakeVertexOffset = 0, renderIndexOffset = 0, renderVertexOffset = 0;
    // Each Place picks its own chunk, so the two index orders of one cell can end up in different
    // buffers.
    Place(indices, byMaterial, 3 * total, chunk, bakeIndexOffset);
    locator.bakeIndexChunk = static_cast<int32_t>(chunk);
    Place(bucket.lists[kBakeVertices], mesh.bakeVertices, mesh.vertexCount, chunk, bakeVertexOffset);
    locator.bakeVertexChunk = static_cast<int32_t>(chunk);
    Place(indices, byQuadrant, indexCount, chunk, renderIndexOffset);
    locator.renderIndexChunk = static_cast<int32_t>(chunk);
    Place(bucket.lists[kRenderVertices], mesh.renderVertices, mesh.vertexCount, chunk, renderVertexOffset);
    locator.renderVertexChunk = static_cast<int32_t>(chunk);
    locator.bucket = static_cast<int32_t>(bucketIndex);

    // Ranges were relative to this mesh and become offsets into the chunk: first index 6 placed at
    // offset 900 becomes 906. Slots past the material count are cleared.
    for (uint32_t m = 0; m < kTerrainMaterialSlots; ++m)
        cell.materials[m] = m < m_uMaterialCount ? TerrainCellMaterialRange{counts[m], firsts[m] + bakeIndexOffset}
                                                 : TerrainCellMaterialRange{0, 0};
    cell.bakeMesh.vertexCount = mesh.vertexCount;
    cell.bakeMesh.firstVertex = bakeVertexOffset;
    cell.meshBox = meshBox;
    for (uint32_t q = 0; q < 4; ++q)
    {
        cell.quadrants[q] = quadrants[q];
        cell.quadrants[q].firstIndex += renderIndexOffset;
    }
    cell.renderMesh.triangleCount = triangles;
    cell.renderMesh.firstIndex = renderIndexOffset;
    cell.renderMesh.vertexCount = mesh.vertexCount;
    cell.renderMesh.firstVertex = renderVertexOffset;
    return true;
}

TerrainCellBufferCounts TerrainCellMeshPool::CreateBuffers()
{
    TerrainCellBufferCounts counts = {0, 0, 0};
    for (Bucket& bucket : m_Buckets)
        for (uint32_t list = 0; list < 3; ++list)
            for (uint32_t c = 0; c < bucket.lists[list].count; ++c)
            {
                Chunk& chunk = bucket.lists[list].chunks[c];
                // Placing zero elements can open a chunk that stays empty; it gets no buffer and
                // its handle stays 0.
                if (chunk.used == 0)
                    continue;
                if (list == kIndices)
                {
                    chunk.buffer = Graphics::Renderer::CreateIndexBuffer(0, 0, chunk.used, chunk.data, 0, 0);
                    counts.indexBuffers += chunk.buffer != 0;
                }
                else
                {
                    const uint32_t format = list == kRenderVertices ? kRenderVertexFormat : kBakeVertexFormat;
                    chunk.buffer = Graphics::Renderer::CreateVertexBuffer(0, format, chunk.used, chunk.data, 0, 0);
                    counts.vertexBuffers += chunk.buffer != 0;
                }
            }
    // Counts a full size unit per buffer, however little of the chunk is used: five buffers of
    // 65536 give 327680. Buffers that came back as 0 are left out.
    counts.bytes = uint64_t{counts.indexBuffers + counts.vertexBuffers} * m_uSizeUnit;
    // The cells keep the buffers: together they hold the one reference each buffer was made with.
    for (uint32_t i = 0; m_pGrid && m_pLocators && i < m_pGrid->GetCellCount(); ++i)
    {
        // Locators and cells share one row by row index; AddCellMesh computes the same one from
        // the key.
        const Locator& locator = m_pLocators[i];
        if (locator.bucket < 0)
            continue;
        Bucket& bucket = m_Buckets[locator.bucket];
        TerrainCell& cell = m_pGrid->GetCells()[i];
        cell.renderMesh.indexBuffer = bucket.lists[kIndices].chunks[locator.renderIndexChunk].buffer;
        cell.renderMesh.vertexBuffer = bucket.lists[kRenderVertices].chunks[locator.renderVertexChunk].buffer;
        cell.bakeMesh.indexBuffer = bucket.lists[kIndices].chunks[locator.bakeIndexChunk].buffer;
        cell.bakeMesh.vertexBuffer = bucket.lists[kBakeVertices].chunks[locator.bakeVertexChunk].buffer;
    }
    return counts;
}

// Frees the CPU side alone; the buffers stay with the cells. The grid pointer is kept, so
// GetGridSize still answers, while the null locators make AddCellMesh refuse until the next Init.
void TerrainCellMeshPool::FreeChunks()
{
    for (Bucket& bucket : m_Buckets)
        for (ChunkList& list : bucket.lists)
        {
            for (uint32_t c = 0; c < list.count; ++c)
                Platform::Free(list.chunks[c].data);
            Platform::Free(list.chunks);
            list.chunks = nullptr;
            list.count = list.capacity = 0;
        }
    Platform::Free(m_pLocators);
    m_pLocators = nullptr;
}

void TerrainCellMeshPool::GetGridSize(int32_t& columns, int32_t& rows) const
{
    columns = m_pGrid ? m_pGrid->GetColumns() : 0;
    rows = m_pGrid ? m_pGrid->GetRows() : 0;
}

uint32_t TerrainCellMeshPool::GetChunkCount(uint32_t bucket, uint32_t list) const
{
    return bucket < kBuckets && list < 3 ? m_Buckets[bucket].lists[list].count : 0;
}
