#pragma once
// The terrain cut into rectangular cells: each cell has its world box, its meshes, the
// per-material triangle ranges the bake draws, and its cache texture sets. Cells are stored
// row by row; a cell key packs x in the low 32 bits and y in the high 32 bits.
#include <cstdint>

class TerrainDecalStoreList;
struct TerrainCacheSet;

struct TerrainCellGridDesc
{
    int32_t gridWidth, gridHeight; // in hexes
    int32_t cellWidth, cellHeight; // in hexes
    float minHeight, maxHeight;    // every cell box's height bounds
    uint8_t unused[8];
    // A hex (q, r) lies at q A + r B - (q + r) C + O (x and y of each row).
    float hexToWorld[4][4];
    float extraRow[4];
};

struct TerrainCellBox
{
    float minX, minY, minZ, maxX, maxY, maxZ;
};

struct TerrainCellQuadrant
{
    TerrainCellBox box;
    uint32_t firstIndex; // in the render index list
    uint32_t triangleCount;
};

struct TerrainCellMaterialRange
{
    uint32_t triangleCount;
    uint32_t firstIndex; // includes the bake mesh's place in its index buffer
};

constexpr uint32_t kTerrainMaterialSlots = 64;
constexpr uint8_t kTerrainCellBakeNeeded = 1;
constexpr uint8_t kTerrainCellDecalDirty = 2;

struct TerrainCell
{
    int32_t x, y;
    int32_t q, r, s; // hex origin
    TerrainCellBox box;
    TerrainCellBox meshBox;
    TerrainCellQuadrant quadrants[4];
    struct
    {
        uint32_t triangleCount, firstIndex, indexBuffer, vertexCount, firstVertex, vertexBuffer;
    } renderMesh;
    TerrainCellMaterialRange materials[kTerrainMaterialSlots];
    struct
    {
        uint32_t indexBuffer, vertexCount, firstVertex, vertexBuffer;
    } bakeMesh;
    uint8_t flags;
    TerrainCacheSet* fixedSet;
    TerrainCacheSet* viewSet; // lent by the view-cache pool, or null
};

inline uint64_t MakeTerrainCellKey(int32_t x, int32_t y)
{
    return static_cast<uint32_t>(x) | (uint64_t{static_cast<uint32_t>(y)} << 32);
}

class TerrainCellGrid
{
public:
    TerrainCellGrid() = default;
    ~TerrainCellGrid() { Free(); }
    TerrainCellGrid(const TerrainCellGrid&) = delete;
    TerrainCellGrid& operator=(const TerrainCellGrid&) = delete;

    // Columns and rows by integer division (a remainder is dropped); every cell starts anew
    // with bake-needed set. The array is kept when the count stays.
    void Layout(const TerrainCellGridDesc& desc);
    void Free();
    // No bounds check: callers wrap their coordinates.
    TerrainCell* GetCell(uint64_t key) const;
    int32_t GetColumns() const { return m_iColumns; }
    int32_t GetRows() const { return m_iRows; }
    uint32_t GetCellCount() const { return m_uCount; }
    TerrainCell* GetCells() const { return m_pCells; }
    bool IsLaidOut() const { return m_bLaidOut; }
    const TerrainCellGridDesc& GetDesc() const { return m_Desc; }

    // A changed bin (x, y) of any store marks cells (x, y), (x + 1, y), (x, y + 1) and
    // (x + 1, y + 1), wrapping; the stores' bin flags are cleared afterwards.
    void MarkDecalDirty(const TerrainDecalStoreList& stores);
    // Drops the cells' set pointers and releases their mesh buffers.
    void ReleaseMeshes();

    // World (x, y) of a hex.
    void HexToWorld(float q, float r, float& x, float& y) const;

private:
    TerrainCell* m_pCells = nullptr;
    uint32_t m_uCount = 0;
    int32_t m_iColumns = 0;
    int32_t m_iRows = 0;
    TerrainCellGridDesc m_Desc = {};
    bool m_bLaidOut = false;
};
