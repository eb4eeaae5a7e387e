/*
 * Exports a synthetic 128 by 128 tile into cell meshes and reports them. Bump heights go into
 * level 0 of the first pyramid and two material ids into the id grid; the pyramid is built from
 * those heights, then the geometry and material builders fill the shared export buffers. Counts go
 * to stdout, and the two meshes of cell 0 go to the OBJ file. The result is 0 only when that file
 * was opened and closed without error.
 */
#include "MeshDemo.h"

#include "Synthesis/CellMesh.h"
#include "Synthesis/HexGradientKernels.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/TessellationMap.h"
#include "Synthesis/TileExport.h"

#include "Types/Math/Half.h"

#include <algorithm>
#include <cmath>
#include <cstdio>

namespace SynthesisDemo
{
namespace
{
using namespace Synthesis;

constexpr Int2 kTileSize{128, 128};
// Leaves 32 grid cells of padding on each side; the 64 by 64 core has room for 2 by 2 mesh cells
// of kCellSize.
constexpr Rect kCore{32, 32, 96, 96};
constexpr Int2 kCellSize{32, 32};
constexpr uint32_t kLevels = 4;

float Bump(int32_t x, int32_t y)
{
    const float dx = static_cast<float>(x - 60);
    const float dy = static_cast<float>(y - 58);
    // Peaks at 12 over (60, 58); at (70, 68) the exponent is -200 / 200 = -1, which gives about
    // 4.41.
    return 12.0f * std::exp(-(dx * dx + dy * dy) / 200.0f);
}

void WriteMesh(FILE* file, const char* name, const MeshSet& mesh, const CellOffsets& cell, uint32_t index,
               bool geometry, uint32_t& base)
{
    // The clamp keeps the loop inside the cell's verticesPerCell slots when the recorded count is
    // larger.
    const uint32_t vertices = std::min(mesh.levelCounts[index * kLevelCountsPerCell], mesh.verticesPerCell);
    std::fprintf(file, "o %s\n", name);
    for (uint32_t v = 0; v < vertices; ++v)
    {
        const uint64_t at = static_cast<uint64_t>(cell.vertexBase) + v;
        if (geometry)
        {
            const GeometryVertex g = mesh.Geometry(at);
            std::fprintf(file, "v %d %d %.4f\n", g.x, g.y, static_cast<double>(Math::HalfToFloat(g.height)));
        }
        else
        {
            const MaterialVertex m = mesh.Material(at);
            // The third coordinate is slot0, so this mesh is raised by slot number, not by height.
            std::fprintf(file, "v %d %d %d\n", m.x, m.y, m.slot0);
        }
    }
    // OBJ numbers vertices from 1 across the whole file, while mesh indices count from the cell's
    // first vertex. If the first mesh wrote 100 vertices, index 0 of the second becomes 100 + 0 +
    // 1 = 101.
    for (uint32_t t = 0; t < mesh.triangleCounts[index]; ++t)
        std::fprintf(file, "f %u %u %u\n", base + mesh.IndexAt(cell, 3 * t) + 1,
                     base + mesh.IndexAt(cell, 3 * t + 1) + 1, base + mesh.IndexAt(cell, 3 * t + 2) + 1);
    base += vertices;
}
} // namespace

int WriteMeshes(const char* objPath)
{
    const AllocatorRef heap;
    JobData data;
    Tile tile;
    ExportBuffers buffers;
    // The chain stops at the first allocation that fails, and everything that reads the grids is
    // then skipped.
    bool ready = data.pyramid0.Allocate(kTileSize, kLevels, heap) && data.pyramid1.Allocate(kTileSize, kLevels, heap) &&
                 data.ids.Allocate(kTileSize, heap) && buffers.Allocate(kTileSize, kCellSize, heap);
    int status = 1;
    if (ready)
    {
        tile.padded = Rect{0, 0, kTileSize.x, kTileSize.y};
        tile.core = kCore;
        tile.paddedSize = kTileSize;
        tile.ComputeCellRegions(kLevels, kCellSize, Int2{}, Int2{}, buffers.regions);
        float low = 1e30f, high = -1e30f;
        Grid& level0 = data.pyramid0.levels[0];
        for (int32_t y = 0; y < kTileSize.y; ++y)
            for (int32_t x = 0; x < kTileSize.x; ++x)
            {
                const float h = Bump(x, y);
                level0.Floats()[static_cast<uint64_t>(y) * level0.pitch + static_cast<uint32_t>(x)] = h;
                // The id changes at x = 64, the middle of the core, so the material border runs
                // through it. Both ids have an entry in the materials array below.
                data.ids.Cells()[static_cast<uint64_t>(y) * data.ids.pitch + static_cast<uint32_t>(x)] =
                    x < 64 ? 11u : 22u;
                low = std::min(low, h);
                high = std::max(high, h);
            }
        JobContext context;
        // Needs level 0 complete, so it follows the fill loop and precedes both mesh builders.
        context.BuildPyramid(data, 0);
        HexGradientKernels kernels;
        MaterialTables tables;
        const ExportMaterial materials[] = {{11, 10, 0}, {22, 20, 1}};
        tables.Setup(kernels, materials, 2);
        TessLevelParams levels;
        levels.firstLevel = 0;
        levels.endLevel = kLevels - 1;
        for (auto& level : levels.levels)
            level = TessLevelParams::Level{0.998f, 1e9f, -1e9f};
        const MeshBuildResult geometry = BuildGeometryMeshes(context, kernels, buffers, levels, 1.0f, data);
        const MeshBuildResult material = BuildMaterialMeshes(context, tables, buffers, levels, data);
        std::printf("# height range %.4f %.4f\n", static_cast<double>(low), static_cast<double>(high));
        std::printf("cell x y geometry_triangles geometry_vertices material_triangles material_vertices\n");
        for (uint32_t i = 0; i < buffers.regions.count; ++i)
            std::printf("%u %d %d %u %u %u %u\n", i, buffers.regions.regions[i].cellX, buffers.regions.regions[i].cellY,
                        buffers.geometry.triangleCounts[i], buffers.geometry.levelCounts[i * kLevelCountsPerCell],
                        buffers.material.triangleCounts[i], buffers.material.levelCounts[i * kLevelCountsPerCell]);
        std::printf("# dropped vertices %u %u\n", geometry.droppedVertices, material.droppedVertices);
        // The table is already printed here; if the open fails, status keeps its initial 1.
        FILE* file = std::fopen(objPath, "w");
        if (file)
        {
            // The cell nearest the bump: its two meshes.
            const uint32_t cell = 0;
            uint32_t base = 0;
            std::fprintf(file, "# terrain cell %u of the demo tile\n", cell);
            WriteMesh(file, "geometry", buffers.geometry, buffers.offsets[cell], cell, true, base);
            WriteMesh(file, "material", buffers.material, buffers.offsets[cell], cell, false, base);
            status = std::fclose(file) == 0 ? 0 : 1;
        }
    }
    // Runs on the failure path too, so a partly completed allocation is also given back.
    buffers.Release(heap);
    data.pyramid0.Release(heap);
    data.pyramid1.Release(heap);
    data.ids.Release(heap);
    return status;
}
} // namespace SynthesisDemo
