#pragma once
// The cells' meshes while the terrain is built: each cell's render mesh (indices grouped by
// quadrant) and bake mesh (indices grouped by material) appended to the chunk lists of one of
// eight buckets, then one static buffer per chunk, whose handles the cells keep.
#include <cstdint>

class TerrainCellGrid;

// A cell's mesh as the export hands it over.
struct TerrainCellSourceMesh
{
    const uint64_t* renderVertices; // int16 hex offsets x and y, half-float height, two bytes
    const uint64_t* bakeVertices;   // bytes 4-7: primary present, secondary present, primary, secondary
    uint32_t vertexCount;
    const uint16_t* triangles; // three vertex indices each
    uint32_t triangleCount;
};

struct TerrainCellBufferCounts
{
    uint32_t indexBuffers;
    uint32_t vertexBuffers;
    uint64_t bytes; // buffers times the size unit
};

class TerrainCellMeshPool
{
public:
    static constexpr uint32_t kBuckets = 8;
    static constexpr uint32_t kRenderVertexFormat = 23;
    static constexpr uint32_t kBakeVertexFormat = 37;

    TerrainCellMeshPool() = default;
    ~TerrainCellMeshPool() { FreeChunks(); }
    TerrainCellMeshPool(const TerrainCellMeshPool&) = delete;
    TerrainCellMeshPool& operator=(const TerrainCellMeshPool&) = delete;

    // Index chunks of half the size unit, vertex chunks of an eighth.
    void Init(uint32_t sizeUnit, uint32_t materialCount, TerrainCellGrid& grid);
    // False (nothing stored) for a cell outside the grid, a bucket past the last, an index past
    // the vertices, or a mesh larger than one chunk.
    bool AddCellMesh(uint64_t cellKey, const TerrainCellSourceMesh& mesh, uint32_t bucket);
    TerrainCellBufferCounts CreateBuffers();
    void FreeChunks();
    void GetGridSize(int32_t& columns, int32_t& rows) const;

    uint32_t GetChunkCount(uint32_t bucket, uint32_t list) const;

private:
    struct Chunk
    {
        uint8_t* data;
        uint32_t used;
        uint32_t capacity;
        uint32_t buffer;
    };
    struct ChunkList
    {
        Chunk* chunks;
        uint32_t count;
        uint32_t capacity;
        uint32_t chunkCapacity;
        uint32_t elementBytes;
    };
    // Index lists, render vertices, bake vertices.
    struct Bucket
    {
        ChunkList lists[3];
    };
    struct Locator
    {
        int32_t bucket; // -1 until the cell has a mesh
        int32_t renderIndexChunk, renderVertexChunk, bakeIndexChunk, bakeVertexChunk;
    };

    // The chunk and offset the elements went to; false when they cannot fit any chunk.
    static bool Place(ChunkList& list, const void* data, uint32_t count, uint32_t& chunk, uint32_t& offset);

    Bucket m_Buckets[kBuckets] = {};
    Locator* m_pLocators = nullptr;
    uint32_t m_uSizeUnit = 0;
    uint32_t m_uMaterialCount = 0;
    TerrainCellGrid* m_pGrid = nullptr;
};
