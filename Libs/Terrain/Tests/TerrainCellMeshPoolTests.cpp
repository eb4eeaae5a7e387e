/*
 * Feeds small hand-made meshes to the cell mesh pool and checks where their indices, vertices and
 * buffers end up. A grid is laid out first, the pool is initialised against it, and AddCellMesh
 * then writes its results into the grid's cells, which is why the assertions read the grid and not
 * the pool. CreateBuffers turns the filled chunks into shared renderer buffers, and ReleaseMeshes
 * on the grid gives them back. The single test runs these steps in order, and its expected offsets
 * depend on the meshes added before.
 */
#include "Graphics/FrameLists.h"
#include "Graphics/Renderer.h"
#include "Graphics/ShaderRegistry.h"
#include "Terrain/TerrainCellMeshPool.h"
#include "Terrain/Terrain_Cell.h"
#include "Types/Math/Half.h"

#include <gtest/gtest.h>

#include <cstring>
#include <vector>

namespace TerrainCellMeshPoolTests
{
// Bytes 0 to 3 hold x and y as 16-bit integers and bytes 4 and 5 the height as a half float; the
// last two bytes stay 0. Copying with memcpy keeps the layout free of aliasing and alignment
// trouble.
uint64_t RenderVertex(int16_t x, int16_t y, float height)
{
    uint64_t vertex = 0;
    const uint16_t half = Math::FloatToHalf(height);
    std::memcpy(&vertex, &x, 2);
    std::memcpy(reinterpret_cast<uint8_t*>(&vertex) + 2, &y, 2);
    std::memcpy(reinterpret_cast<uint8_t*>(&vertex) + 4, &half, 2);
    return vertex;
}

// The two flags become bytes 4 and 5 as 0 or 1, and the material each one enables follows in bytes
// 6 and 7. A material whose flag is false is present in the vertex but must not count.
uint64_t BakeVertex(bool primary, bool secondary, uint8_t first, uint8_t second)
{
    const uint8_t bytes[8] = {0, 0, 0, 0, primary, secondary, first, second};
    uint64_t vertex;
    std::memcpy(&vertex, bytes, 8);
    return vertex;
}

TerrainCellGridDesc MeshGrid()
{
    TerrainCellGridDesc desc = {};
    desc.gridWidth = 8;
    desc.gridHeight = 4;
    desc.cellWidth = desc.cellHeight = 4; // 2 x 1 cells
    desc.hexToWorld[0][0] = 1;
    desc.hexToWorld[1][1] = 1;
    return desc;
}
} // namespace TerrainCellMeshPoolTests

using namespace TerrainCellMeshPoolTests;

TEST(TerrainCellMeshPool, MeshesAreSortedByMaterialAndQuadrantIntoSharedChunks)
{
    ASSERT_TRUE(Graphics::ShaderRegistry::InitVertexFormats());
    TerrainCellGrid grid;
    grid.Layout(MeshGrid());
    TerrainCellMeshPool pool;
    // The 3 is the material count, so material numbers above 2 clamp to 2.
    pool.Init(64, 3, grid); // index chunks of 32, vertex chunks of 8

    // Two triangles in opposite corners of hexes (0, 0)-(2, 2) of the cell.
    const uint64_t render[6] = {RenderVertex(0, 0, 1), RenderVertex(1, 0, 1), RenderVertex(0, 1, 1),
                                RenderVertex(2, 2, 4), RenderVertex(1, 2, 1), RenderVertex(2, 1, 1)};
    // Vertex 2 carries material 1 beside 0; vertex 5 only a secondary material past the count
    // (clamped to 2).
    const uint64_t bake[6] = {BakeVertex(true, false, 0, 0), BakeVertex(true, false, 0, 0),
                              BakeVertex(true, true, 0, 1),  BakeVertex(true, false, 0, 0),
                              BakeVertex(true, false, 0, 0), BakeVertex(false, true, 0, 9)};
    // The triangle in the far corner comes first, so that quadrant order and input order differ.
    const uint16_t triangles[6] = {3, 4, 5, 0, 1, 2};
    const TerrainCellSourceMesh mesh = {render, bake, 6, triangles, 2};
    ASSERT_TRUE(pool.AddCellMesh(MakeTerrainCellKey(1, 0), mesh, 0));

    const TerrainCell& cell = *grid.GetCell(MakeTerrainCellKey(1, 0));
    // Both triangles use material 0, the second also material 1, and the first also material 2
    // through vertex 5. The lists follow each other: 2 triangles are indices 0 to 5, material 1
    // takes 6 to 8 and material 2 takes 9 to 11.
    EXPECT_EQ(cell.materials[0].triangleCount, 2u);
    EXPECT_EQ(cell.materials[1].triangleCount, 1u);
    EXPECT_EQ(cell.materials[2].triangleCount, 1u);
    EXPECT_EQ(cell.materials[0].firstIndex, 0u);
    EXPECT_EQ(cell.materials[1].firstIndex, 6u);
    EXPECT_EQ(cell.materials[2].firstIndex, 9u) << "only the triangle of vertex 5";
    // The cell's origin is hex (4, -2): the mesh spans x 4 to 6 and y -2 to 0.
    EXPECT_EQ(cell.meshBox.minX, 4);
    EXPECT_EQ(cell.meshBox.maxY, 0);
    EXPECT_EQ(cell.meshBox.maxZ, 4);
    EXPECT_EQ(cell.renderMesh.triangleCount, 2u);
    EXPECT_EQ(cell.renderMesh.firstIndex, 12u) << "after the bake mesh's 12 indices in the shared chunk";
    EXPECT_EQ(cell.quadrants[0].triangleCount, 1u);
    EXPECT_EQ(cell.quadrants[3].triangleCount, 1u);
    EXPECT_EQ(cell.quadrants[0].firstIndex, 12u) << "quadrant order, not triangle order";
    EXPECT_EQ(cell.quadrants[3].firstIndex, 15u);
    // The far triangle's smallest x is 1, plus the cell's origin 4.
    EXPECT_EQ(cell.quadrants[3].box.minX, 5);

    // The second cell's bake indices still fit the first chunk, its render indices and its
    // vertices need new chunks.
    ASSERT_TRUE(pool.AddCellMesh(MakeTerrainCellKey(0, 0), mesh, 0));
    // The first cell used 12 + 6 = 18 indices. Another 12 make 30 of 32, but the 6 render indices
    // after them would reach 36. Six of 8 vertices are taken, so 6 more cannot fit either.
    EXPECT_EQ(pool.GetChunkCount(0, 0), 2u);
    EXPECT_EQ(pool.GetChunkCount(0, 2), 2u);
    EXPECT_EQ(grid.GetCell(MakeTerrainCellKey(0, 0))->bakeMesh.firstVertex, 0u);
    EXPECT_EQ(grid.GetCell(MakeTerrainCellKey(0, 0))->materials[0].firstIndex, 18u);

    // Refused: outside the grid, a bucket past the last, a bad index, a mesh over one chunk.
    EXPECT_FALSE(pool.AddCellMesh(MakeTerrainCellKey(2, 0), mesh, 0));
    EXPECT_FALSE(pool.AddCellMesh(MakeTerrainCellKey(0, 0), mesh, 8));
    // Index 4 is one past the last of the 4 vertices passed below.
    const uint16_t bad[3] = {0, 1, 4};
    EXPECT_FALSE(pool.AddCellMesh(MakeTerrainCellKey(0, 0), {render, bake, 4, bad, 1}, 1));
    // 11 triangles need 33 indices, one more than an index chunk holds.
    std::vector<uint16_t> many(3 * 11, 0);
    EXPECT_FALSE(pool.AddCellMesh(MakeTerrainCellKey(0, 0), {render, bake, 4, many.data(), 11}, 1));

    const uint32_t liveBefore = Graphics::Renderer::GetLiveBufferCount();
    const TerrainCellBufferCounts counts = pool.CreateBuffers();
    EXPECT_EQ(counts.indexBuffers, 2u);
    EXPECT_EQ(counts.vertexBuffers, 4u);
    // Buffers have the full chunk size of 64 bytes even where a chunk is partly filled.
    EXPECT_EQ(counts.bytes, 6u * 64);
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), liveBefore + 6);
    EXPECT_EQ(cell.renderMesh.indexBuffer, cell.bakeMesh.indexBuffer) << "one shared index chunk";
    EXPECT_NE(cell.renderMesh.vertexBuffer, grid.GetCell(MakeTerrainCellKey(0, 0))->renderMesh.vertexBuffer);
    pool.FreeChunks();
    int32_t columns = 0, rows = 0;
    pool.GetGridSize(columns, rows);
    EXPECT_EQ(columns, 2);
    EXPECT_EQ(rows, 1);
    // Several meshes name the same index buffer here, so releasing per mesh must not free it more
    // than once.
    grid.ReleaseMeshes();
    Graphics::Renderer::FlushResources();
    EXPECT_EQ(Graphics::Renderer::GetLiveBufferCount(), liveBefore) << "each shared buffer goes once";
    EXPECT_EQ(cell.renderMesh.vertexBuffer, 0u);
}
