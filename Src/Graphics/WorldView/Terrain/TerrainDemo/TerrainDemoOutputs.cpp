// The demo's extra outputs. The capture pass reads each tile's core after the map's last pass;
// tile cores do not overlap, so the tile jobs write the shared grids without a lock. The cell
// meshes are copied as the export stores them, since the cells' buffers live on the device.
#include "TerrainDemoOutputs.h"

#include "App/Engine/TerrainFeaturelineDatabase.h"
#include "Graphics/WorldView/Terrain/TerrainBuildSteps.h"
#include "Graphics/WorldView/Terrain/TerrainContext.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/MapPass.h"
#include "Synthesis/Pipeline.h"
#include "Terrain/TerrainCellMeshPool.h"
#include "Terrain/Terrain_Cell.h"
#include "Types/Math/Half.h"

#include <cmath>
#include <cstdio>
#include <cstring>
#include <map>
#include <mutex>

namespace
{
// Copies identifiers, heights and cell meshes out of a terrain build through two hooks, then
// writes them as pictures and text. Start must come before the build and Stop after it; the
// build's jobs fill the two globals in between. The identifier picture, the profiles and the mesh
// file read those globals, which Stop leaves filled, while the feature lines come straight from
// the context.
TerrainDemoGrids g_Grids;

// The export's cell meshes by cell key, in key order whatever the threads' order.
struct CapturedMesh
{
    // Each vertex stays packed in 8 bytes until WriteCellMeshes decodes it.
    std::vector<uint64_t> vertices;
    // Three indices a triangle, counted from 0 within this cell's own vertices.
    std::vector<uint16_t> triangles;
};
std::mutex g_MeshLock;
// The key holds x in its low 32 bits and y in its high 32, so iteration goes row by row: cell (1,
// 0) has key 1 and comes before (0, 1) with key 4294967296.
std::map<uint64_t, CapturedMesh> g_Meshes;

// The arrays are copied before the lock is taken, so threads wait on each other only for the map
// insertion. A second mesh for the same key replaces the first.
void KeepCellMesh(uint64_t cellKey, const TerrainCellSourceMesh& mesh)
{
    CapturedMesh copy;
    copy.vertices.assign(mesh.renderVertices, mesh.renderVertices + mesh.vertexCount);
    copy.triangles.assign(mesh.triangles, mesh.triangles + 3 * static_cast<size_t>(mesh.triangleCount));
    std::lock_guard<std::mutex> guard(g_MeshLock);
    g_Meshes[cellKey] = std::move(copy);
}

class CapturePass final : public Synthesis::MapPass
{
public:
    // Sizes the shared grids before the tiles run, since ProcessTile writes by index and does not
    // grow them. A negative size becomes 0, and a cell that no tile writes keeps identifier 0 and
    // height 0.
    void SetupGlobal(const Synthesis::Input& input, Synthesis::JobContext&, const Synthesis::AllocatorRef&,
                     const Synthesis::AllocatorRef&) override
    {
        g_Grids.width = std::max(input.gridSize.x, 0);
        g_Grids.height = std::max(input.gridSize.y, 0);
        const size_t cells = static_cast<size_t>(g_Grids.width) * static_cast<size_t>(g_Grids.height);
        g_Grids.ids.assign(cells, 0);
        g_Grids.heights.assign(cells, 0.0f);
    }
    void Release(const Synthesis::AllocatorRef&, Synthesis::LogLines*) override {}
    void ProcessTile(Synthesis::JobContext&, const Synthesis::Tile& tile, Synthesis::JobData& data) override
    {
        const Synthesis::Grid& ids = data.ids;
        const Synthesis::Grid& heights = data.height.grid;
        if (ids.Cells() == nullptr || heights.Cells() == nullptr)
            return;
        for (int32_t j = tile.localCore.y0; j < tile.localCore.y1; ++j)
            for (int32_t e = tile.localCore.x0; e < tile.localCore.x1; ++e)
            {
                // The core's bounds are local to the padded tile, so the padded origin turns them
                // into map cells: with padded.x0 at -8, local column 10 is map column 2.
                const int32_t x = tile.padded.x0 + e, y = tile.padded.y0 + j;
                // Skips core cells that fall off the map or outside the tile's identifier grid.
                if (x < 0 || y < 0 || x >= g_Grids.width || y >= g_Grids.height || e >= ids.size.x || j >= ids.size.y)
                    continue;
                const size_t at = static_cast<size_t>(y) * static_cast<size_t>(g_Grids.width) + static_cast<size_t>(x);
                // The tile's rows are pitch apart, while the shared grids are packed at exactly
                // the map's width.
                g_Grids.ids[at] = ids.Cells()[static_cast<size_t>(j) * ids.pitch + static_cast<size_t>(e)];
                const auto quantised = static_cast<int32_t>(
                    heights.Cells()[static_cast<size_t>(j) * heights.pitch + static_cast<size_t>(e)]);
                // The tile's own height data does the conversion, so the shared grid holds plain
                // heights that need no tile to read.
                g_Grids.heights[at] = data.height.Dequantize(quantised);
            }
    }
};

// The map's own passes, then the capture. The hook is taken away while the map's list is made,
// so the build's own set-up runs.
void CapturePasses(TerrainBuildStepArgs& args)
{
    // With the hook still set, SetupMapPasses could come straight back into this function.
    TerrainBuildTest::SetMapPasses(nullptr);
    SetupMapPasses(args);
    // Put back so that a further build before Stop is captured too.
    TerrainBuildTest::SetMapPasses(&CapturePasses);
    // With a full pass list the build goes on without the capture. The grids then stay as Start
    // left them, with width 0, and CellAt finds no cell.
    if (args.passes.count >= args.passCapacity)
        return;
    auto* pass = new CapturePass;
    pass->name = "TerrainDemoCapture";
    args.passes.passes[args.passes.count++] = pass;
}

// The synthesis cell under a world point; false off the grid.
bool CellAt(const TerrainDemoGrids& grids, const TerrainDemoLayout& layout, float wx, float wy, size_t& at)
{
    // Row-vector convention: the translation sits in the last row, and a world height of 0 is
    // assumed.
    const float(&m)[4][4] = layout.worldToGrid;
    const float gx = wx * m[0][0] + wy * m[1][0] + m[3][0];
    const float gy = wx * m[0][1] + wy * m[1][1] + m[3][1];
    // Rounding a NaN or an infinity to an integer has no defined result, so these are turned away
    // first.
    if (!std::isfinite(gx) || !std::isfinite(gy))
        return false;
    // The matrix gives axial (column, row); the grids keep a column's cells shifted down by half
    // its index, as the export reads them.
    const auto x = static_cast<int64_t>(std::lround(gx));
    // Axial (10, 10) lands in row 10 + 5 = 15. Leaving out the shift would shear the picture, more
    // so with each column to the east.
    const auto y = static_cast<int64_t>(std::lround(gy)) + (x >> 1);
    if (x < 0 || y < 0 || x >= grids.width || y >= grids.height)
        return false;
    at = static_cast<size_t>(y) * static_cast<size_t>(grids.width) + static_cast<size_t>(x);
    // Heights are sized together with the identifiers, so this one check covers both.
    return at < grids.ids.size();
}

// Owns the handle: the destructor closes it on early returns, while Close also reports whether the
// output was written.
struct File
{
    FILE* file;
    explicit File(const std::string& path) : file(std::fopen(path.c_str(), "wb")) {}
    ~File()
    {
        if (file)
            std::fclose(file);
    }
    // False when the file did not open or a write failed.
    bool Close()
    {
        if (!file)
            return false;
        // The stream's error flag is sticky, so the writers need not check each print. It has to
        // be read before fclose ends the stream.
        const bool ok = std::ferror(file) == 0;
        // Closing flushes the last buffered bytes and can fail by itself, so its result counts as
        // well.
        const bool closed = std::fclose(file) == 0;
        // Keeps the destructor from closing the file a second time.
        file = nullptr;
        return ok && closed;
    }
};
} // namespace

namespace TerrainDemoCapture
{
// Drops the results of an earlier capture before the hooks go in, so two builds do not mix.
void Start()
{
    g_Grids = TerrainDemoGrids();
    g_Meshes.clear();
    TerrainBuildTest::SetMapPasses(&CapturePasses);
    TerrainBuildTest::SetCellMeshSink(&KeepCellMesh);
}

void Stop()
{
    TerrainBuildTest::SetMapPasses(nullptr);
    TerrainBuildTest::SetCellMeshSink(nullptr);
}

// Refers to the live global, so the next Start empties what the caller sees.
const TerrainDemoGrids& Grids()
{
    return g_Grids;
}
} // namespace TerrainDemoCapture

// Samples the identifiers at world points step apart, starting from (0, 0), with world y growing
// down the file. At a step of 8 and 4 world units a cell, column 3 reads x = 24, which is cell
// column 6. Points off the grid are written as 0, the same as an identifier whose low byte is 0.
bool WriteIdPicture(const std::string& path, const TerrainDemoGrids& grids, const TerrainDemoLayout& layout)
{
    File out(path);
    if (!out.file)
        return false;
    std::fprintf(out.file, "P5\n%d %d\n255\n", layout.columns, layout.rows);
    std::vector<uint8_t> row(static_cast<size_t>(std::max(layout.columns, 0)));
    for (int32_t j = 0; j < layout.rows; ++j)
    {
        for (int32_t i = 0; i < layout.columns; ++i)
        {
            size_t at = 0;
            row[static_cast<size_t>(i)] =
                CellAt(grids, layout, static_cast<float>(i) * layout.step, static_cast<float>(j) * layout.step, at)
                    ? static_cast<uint8_t>(grids.ids[at] & 0xFF)
                    : 0;
        }
        std::fwrite(row.data(), 1, row.size(), out.file);
    }
    return out.Close();
}

bool WriteProfiles(const std::string& path, const TerrainDemoGrids& grids, const TerrainDemoLayout& layout,
                   const TerrainDemoSection* sections, uint32_t count, float step)
{
    File out(path);
    // Written as a negation so that a NaN step is refused along with zero and negative ones.
    if (!out.file || !(step > 0.0f))
        return false;
    for (uint32_t s = 0; s < count; ++s)
    {
        const TerrainDemoSection& section = sections[s];
        std::fprintf(out.file, "section %s\n", section.name);
        const float dx = section.x1 - section.x0, dy = section.y1 - section.y0;
        const float length = std::sqrt(dx * dx + dy * dy);
        // Rounded down so that no sample passes the section's end. A length of 448 at step 4 gives
        // 112 steps and so 113 lines; the end point itself is hit only when the step divides the
        // length.
        const auto steps = static_cast<int32_t>(std::floor(length / step));
        for (int32_t k = 0; k <= steps; ++k)
        {
            // A section of no length has 0 steps and writes one line, at its start.
            const float t = length > 0.0f ? static_cast<float>(k) * step / length : 0.0f;
            size_t at = 0;
            if (CellAt(grids, layout, section.x0 + t * dx, section.y0 + t * dy, at))
                std::fprintf(out.file, "%g %.3f %u\n", static_cast<double>(static_cast<float>(k) * step),
                             static_cast<double>(grids.heights[at]), grids.ids[at] & 0xFF);
            else
                std::fprintf(out.file, "%g - -\n", static_cast<double>(static_cast<float>(k) * step));
        }
    }
    return out.Close();
}

// Needs the context's cell grid still in place, because the captured vertices are only offsets
// from their cell's origin.
bool WriteCellMeshes(const std::string& path, const TerrainContext& context)
{
    File out(path);
    if (!out.file)
        return false;
    const TerrainCellGrid& grid = context.GetCellGrid();
    uint64_t written = 0; // vertices so far; OBJ indices count from 1 over the whole file
    for (const auto& [key, mesh] : g_Meshes)
    {
        const TerrainCell* cell = grid.GetCellCount() != 0 ? grid.GetCell(key) : nullptr;
        const auto x = static_cast<int32_t>(key & 0xFFFFFFFFu), y = static_cast<int32_t>(key >> 32);
        // A skipped mesh adds nothing to the vertex count, so the indices of later cells still
        // match.
        if (cell == nullptr || x < 0 || y < 0 || x >= grid.GetColumns() || y >= grid.GetRows())
            continue;
        std::fprintf(out.file, "o cell_%d_%d\n", x, y);
        for (const uint64_t vertex : mesh.vertices)
        {
            // int16 hex offsets from the cell's origin, then the half-float height.
            int16_t offsets[2];
            uint16_t height;
            // Bytes 0 to 3 hold the two offsets and bytes 4 and 5 the height; memcpy avoids
            // reading the integer through another type.
            std::memcpy(offsets, &vertex, sizeof offsets);
            std::memcpy(&height, reinterpret_cast<const uint8_t*>(&vertex) + 4, sizeof height);
            float wx = 0.0f, wy = 0.0f;
            grid.HexToWorld(static_cast<float>(cell->q + offsets[0]), static_cast<float>(cell->r + offsets[1]), wx, wy);
            std::fprintf(out.file, "v %.3f %.3f %.3f\n", static_cast<double>(wx), static_cast<double>(wy),
                         static_cast<double>(Math::HalfToFloat(height)));
        }
        // After 100 vertices from earlier cells, local index 0 becomes 101. An incomplete triple
        // at the end is dropped.
        for (size_t t = 0; t + 2 < mesh.triangles.size(); t += 3)
            std::fprintf(out.file, "f %llu %llu %llu\n",
                         static_cast<unsigned long long>(written + mesh.triangles[t] + 1),
                         static_cast<unsigned long long>(written + mesh.triangles[t + 1] + 1),
                         static_cast<unsigned long long>(written + mesh.triangles[t + 2] + 1));
        // Moved on only after the faces, which need the count from before this cell.
        written += mesh.vertices.size();
    }
    return out.Close();
}

bool WriteFeatureLines(const std::string& path, TerrainContext& context, const float worldRect[4])
{
    // Kinds 0 ridges, 1 coast, 2 rivers, 3 river decals, 4 cliff runs.
    static const char* const kColours[] = {"#8b5a2b", "#1f4e9c", "#2aa3d8", "#7fd3f0", "#555555"};
    File out(path);
    if (!out.file)
        return false;
    // The group's transform maps y to y0 + y1 - y, which keeps the drawing inside the same view
    // box: for a rect from 0 to 768, a point at 100 is drawn at 668.
    const float width = worldRect[2] - worldRect[0], height = worldRect[3] - worldRect[1];
    // World y grows up the map; the picture's rows grow down.
    std::fprintf(out.file,
                 "<svg xmlns=\"http://www.w3.org/2000/svg\" viewBox=\"%g %g %g %g\">\n"
                 "<rect x=\"%g\" y=\"%g\" width=\"%g\" height=\"%g\" fill=\"#f4f1e8\"/>\n"
                 "<g transform=\"matrix(1 0 0 -1 0 %g)\" fill=\"none\" stroke-width=\"2\">\n",
                 static_cast<double>(worldRect[0]), static_cast<double>(worldRect[1]), static_cast<double>(width),
                 static_cast<double>(height), static_cast<double>(worldRect[0]), static_cast<double>(worldRect[1]),
                 static_cast<double>(width), static_cast<double>(height),
                 static_cast<double>(worldRect[1] + worldRect[3]));
    const Engine::TerrainFeaturelineDatabase& lines = context.GetFeatureLines();
    for (int32_t i = 0; i < lines.GetRecordCount(); ++i)
    {
        const Engine::FeatureLineRecord* record = lines.GetRecord(i);
        const float* points = lines.GetPoints(i);
        // A record without points, or with fewer than two floats a point, has no x and y to draw.
        if (record == nullptr || points == nullptr || record->count <= 0 || record->floatsPerPoint < 2)
            continue;
        // A kind beyond the table is drawn in black.
        const char* colour = record->kind < std::size(kColours) ? kColours[record->kind] : "#000000";
        std::fprintf(out.file, "<polyline class=\"kind%u\" stroke=\"%s\" points=\"", record->kind, colour);
        for (int32_t p = 0; p < record->count; ++p)
        {
            // Points are floatsPerPoint apart and only the first two floats are used: with three a
            // point, point 2 starts at float 6.
            const float* point = points + static_cast<size_t>(p) * static_cast<size_t>(record->floatsPerPoint);
            std::fprintf(out.file, "%s%.2f,%.2f", p == 0 ? "" : " ", static_cast<double>(point[0]),
                         static_cast<double>(point[1]));
        }
        std::fprintf(out.file, "\"/>\n");
    }
    std::fprintf(out.file, "</g>\n</svg>\n");
    return out.Close();
}
