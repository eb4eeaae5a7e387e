#include "Graphics/WorldView/Terrain/TerrainAssetManager.h"
#include "Graphics/WorldView/Terrain/TerrainBuildSteps.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Graphics/WorldView/Terrain/TerrainExportPass.h"

#include "ArtFixtures.h"
#include "Graphics/Common/Tests/StartedRenderer.h"
#include "TerrainFixtureMap.h"

#include "Platform/Jobs/JobManager.h"
#include "Synthesis/AllocatorRef.h"
#include "Synthesis/Grid.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/MapPass.h"
#include "Synthesis/Pipeline.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <vector>

namespace
{
// ---- Compacting a cell mesh.

TEST(TerrainCompactMeshTest, UnusedVerticesGoAndIndicesFollow)
{
    struct Case
    {
        const char* name;
        std::vector<uint64_t> vertices;
        std::vector<uint16_t> indices;
        std::vector<uint64_t> keptVertices;
        std::vector<uint16_t> keptIndices;
    };
    const Case cases[] = {
        {"every vertex used", {10, 11, 12, 13}, {0, 1, 2, 2, 1, 3}, {10, 11, 12, 13}, {0, 1, 2, 2, 1, 3}},
        {"first and middle unused", {10, 11, 12, 13, 14}, {1, 3, 4}, {11, 13, 14}, {0, 1, 2}},
        {"last unused, reversed order", {10, 11, 12, 13}, {2, 1, 0}, {10, 11, 12}, {2, 1, 0}},
        {"no triangles", {10, 11, 12}, {}, {}, {}},
        {"no vertices", {}, {}, {}, {}},
    };
    const Synthesis::AllocatorRef heap;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        std::vector<uint64_t> vertices = c.vertices;
        std::vector<uint16_t> indices = c.indices;
        const uint32_t kept =
            TerrainContext::CompactMesh(vertices.data(), indices.data(), static_cast<uint32_t>(vertices.size()),
                                        static_cast<uint32_t>(indices.size() / 3), heap);
        ASSERT_EQ(kept, c.keptVertices.size());
        EXPECT_EQ(std::vector<uint64_t>(vertices.begin(), vertices.begin() + kept), c.keptVertices);
        EXPECT_EQ(indices, c.keptIndices);
    }
}

// ---- The export within a build.

// Heights that vary over the grid, so the meshes have detail and the samples differ.
class HillsPass final : public Synthesis::MapPass
{
public:
    HillsPass() { name = "Hills"; }
    void SetupGlobal(const Synthesis::Input&, Synthesis::JobContext&, const Synthesis::AllocatorRef&,
                     const Synthesis::AllocatorRef&) override
    {
    }
    void Release(const Synthesis::AllocatorRef&, Synthesis::LogLines*) override {}
    void ProcessTile(Synthesis::JobContext&, const Synthesis::Tile& tile, Synthesis::JobData& data) override
    {
        Synthesis::Grid& grid = data.height.grid;
        for (int32_t y = 0; y < grid.size.y; ++y)
            for (int32_t x = 0; x < grid.size.x; ++x)
            {
                const float gx = static_cast<float>(tile.padded.x0 + x), gy = static_cast<float>(tile.padded.y0 + y);
                const float h = 8.0f * std::sin(gx * 0.07f) * std::cos(gy * 0.05f) + 0.02f * gx;
                grid.Cells()[static_cast<uint64_t>(y) * grid.pitch + static_cast<uint32_t>(x)] =
                    static_cast<uint32_t>(data.height.Quantize(h));
            }
        data.ids.Fill(1);
    }
};

void AddHills(TerrainBuildStepArgs& args)
{
    args.passes.passes[args.passes.count++] = new HillsPass;
}

uint64_t Mix(uint64_t hash, const void* data, size_t bytes)
{
    const auto* p = static_cast<const uint8_t*>(data);
    for (size_t i = 0; i < bytes; ++i)
        hash = (hash ^ p[i]) * 1099511628211ull;
    return hash;
}

// The heights of every sampler block, and of every cell what its meshes hold whichever tile
// job (and so buffer) took it.
struct BuildHashes
{
    uint64_t heights = 14695981039346656037ull;
    uint64_t meshes = 14695981039346656037ull;
    uint32_t cellsWithMeshes = 0;
    bool operator==(const BuildHashes&) const = default;
};

BuildHashes HashOf(TerrainContext& context)
{
    BuildHashes hashes;
    const Engine::HeightGrid& grid = context.GetHeightSampler().GetGrid();
    for (uint32_t i = 0; i < grid.GetTilesPerRow() * grid.GetTileRows(); ++i)
        hashes.heights = Mix(hashes.heights, grid.GetTile(i), sizeof(float) * Engine::HeightGrid::kTileSamples);
    const TerrainCell* cells = context.GetCellGrid().GetCells();
    for (uint32_t i = 0; i < context.GetCellGrid().GetCellCount(); ++i)
    {
        const TerrainCell& cell = cells[i];
        hashes.meshes = Mix(hashes.meshes, &cell.renderMesh.triangleCount, 4);
        hashes.meshes = Mix(hashes.meshes, &cell.renderMesh.vertexCount, 4);
        hashes.meshes = Mix(hashes.meshes, &cell.meshBox, sizeof cell.meshBox);
        for (const TerrainCellQuadrant& quadrant : cell.quadrants)
            hashes.meshes = Mix(hashes.meshes, &quadrant.triangleCount, 4);
        for (const TerrainCellMaterialRange& range : cell.materials)
            hashes.meshes = Mix(hashes.meshes, &range.triangleCount, 4);
        hashes.cellsWithMeshes += cell.renderMesh.triangleCount != 0 ? 1 : 0;
    }
    return hashes;
}

class TerrainExportBuildTest : public WorldViewRendererTest
{
protected:
    void TearDown() override
    {
        context.Release(0);
        TerrainBuildTest::SetMapPasses(nullptr);
        WorldViewRendererTest::TearDown();
    }
    TerrainContext context;
    TerrainBuildMaterials materials;
};

struct ExportCase
{
    int32_t width, height;
    uint32_t u, shift;
};

// The sampler's blocks under the cores hold the land height, and every cell a mesh.
void CheckFlatExport(TerrainContext& context, const TerrainBuildMaterials& materials, const ExportCase& c)
{
    SCOPED_TRACE(std::to_string(c.width) + "x" + std::to_string(c.height) + " at " + std::to_string(c.u));
    Synthesis::HeightGrid quantiser;
    quantiser.SetRange(-25.0f, 110.0f);
    const float land = quantiser.Dequantize(quantiser.Quantize(kFlatLandHeight));
    TerrainFixtureMap fixture(c.width, c.height, c.u);
    fixture.parameters.levelShift = c.shift;
    ArtFixtures::AnyLogCapture log;
    ASSERT_TRUE(context.Build(fixture.parameters, materials, nullptr, 0));
    const Engine::HeightGrid& grid = context.GetHeightSampler().GetGrid();
    const TerrainGridSize size = ComputeTerrainGridSize(c.width, c.height, c.u);
    // Blocks under the tiles' cores: the grid's whole blocks of 32 << shift cells.
    const uint32_t span = 32u << c.shift;
    const auto columns = static_cast<uint32_t>(size.width / span), rows = static_cast<uint32_t>(size.height / span);
    ASSERT_GT(columns * rows, 0u);
    for (uint32_t row = 0; row < rows; ++row)
        for (uint32_t column = 0; column < columns; ++column)
        {
            const float* block = grid.GetTile(column + row * grid.GetTilesPerRow());
            ASSERT_NE(block, nullptr);
            for (uint32_t i = 0; i < Engine::HeightGrid::kTileSamples; ++i)
                ASSERT_EQ(block[i], land) << "block " << column << "," << row << " sample " << i;
        }
    // Every cell of a flat map on the map gets a mesh; its quarters and its one material
    // share out its triangles.
    const BuildHashes hashes = HashOf(context);
    EXPECT_EQ(hashes.cellsWithMeshes, context.GetCellGrid().GetCellCount());
    const TerrainCell* cells = context.GetCellGrid().GetCells();
    for (uint32_t i = 0; i < context.GetCellGrid().GetCellCount(); ++i)
    {
        EXPECT_NEAR(cells[i].meshBox.minZ, land, 0.01f);
        EXPECT_NEAR(cells[i].meshBox.maxZ, land, 0.01f);
        uint32_t quadrantTriangles = 0;
        for (const TerrainCellQuadrant& quadrant : cells[i].quadrants)
            quadrantTriangles += quadrant.triangleCount;
        EXPECT_EQ(quadrantTriangles, cells[i].renderMesh.triangleCount);
        EXPECT_EQ(cells[i].materials[0].triangleCount, cells[i].renderMesh.triangleCount);
    }
    context.Release(0);
}

TEST_F(TerrainExportBuildTest, SamplerBlocksHoldTheLandHeightUnderEveryCore)
{
    // Each a grid of 2 x 2 whole blocks, one a tile core, over a half row of tiles: blocks in a
    // second column and row, a middle tile row with neighbours on every side, a partial last row.
    const ExportCase cases[] = {{8, 12, 16, 1}, {8, 12, 32, 2}};
    for (const ExportCase& c : cases)
        CheckFlatExport(context, materials, c);
}

TEST_F(TerrainExportBuildTest, TheLargerFixtureMapExportsEveryCell)
{
    // A grid of 4 x 2 whole tiles and no partial row: more tiles than tile jobs, so each job's
    // buffers take a second tile.
    CheckFlatExport(context, materials, {16, 10, 16, 1});
}

TEST_F(TerrainExportBuildTest, AMapWhollyOutsideItsGridExportsEmptyMeshes)
{
    TerrainFixtureMap fixture(8, 8);
    // The world rectangle far from the grid: every triangle lies outside it.
    const float rect[4] = {5000.0f, 5000.0f, 5010.0f, 5010.0f};
    std::memcpy(fixture.parameters.worldRect, rect, sizeof rect);
    ArtFixtures::AnyLogCapture log;
    ASSERT_TRUE(context.Build(fixture.parameters, materials, nullptr, 0));
    const TerrainCell* cells = context.GetCellGrid().GetCells();
    ASSERT_GT(context.GetCellGrid().GetCellCount(), 0u);
    for (uint32_t i = 0; i < context.GetCellGrid().GetCellCount(); ++i)
    {
        EXPECT_EQ(cells[i].renderMesh.triangleCount, 0u);
        EXPECT_EQ(cells[i].renderMesh.vertexCount, 0u);
    }
}

TEST_F(TerrainExportBuildTest, OneAndEightThreadsBuildTheSameTerrain)
{
    TerrainBuildTest::SetMapPasses(&AddHills);
    // 8 tiles (a whole row and a half row) over at most 4 tile jobs: one thread runs them all in
    // one job, eight share them out.
    TerrainFixtureMap fixture(16, 6);
    BuildHashes hashes[2];
    const int32_t threads[2] = {1, 8};
    for (int run = 0; run < 2; ++run)
    {
        Platform::JobManager::Init(threads[run]);
        ArtFixtures::AnyLogCapture log;
        ASSERT_TRUE(context.Build(fixture.parameters, materials, nullptr, 0));
        hashes[run] = HashOf(context);
        context.Release(0);
        Platform::JobManager::Shutdown();
    }
    EXPECT_EQ(hashes[0], hashes[1]);
    EXPECT_GT(hashes[0].cellsWithMeshes, 0u);
}
} // namespace
