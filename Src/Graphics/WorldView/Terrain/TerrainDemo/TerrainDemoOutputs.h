#pragma once
// What the terrain demo writes besides its frames: the synthesis's final grids (heights and
// material identifiers, kept by a pass the demo runs after the map's own), the cells' render
// meshes as OBJ, height and identifier profiles across fixed sections, and the build's feature
// lines as SVG.
#include <cstdint>
#include <string>
#include <vector>

class TerrainContext;

// The final grids of the last build, one value per synthesis cell, row-major.
struct TerrainDemoGrids
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<uint32_t> ids;
    std::vector<float> heights;
};

// From Start until Stop the builds run a capture pass after the map's passes (just before the
// export) and keep a copy of each cell mesh the export stores.
namespace TerrainDemoCapture
{
void Start();
void Stop();
const TerrainDemoGrids& Grids();
} // namespace TerrainDemoCapture

// How the demo's pictures and sections lie on the world: sample (i, j) of a picture is the world
// point (i, j) * step; world to synthesis cell through the build's matrix 6 (row vectors).
struct TerrainDemoLayout
{
    float step = 8.0f;
    int32_t columns = 0, rows = 0;
    float worldToGrid[4][4] = {};
};

// An 8-bit PGM of the identifiers' low byte at each sample (0 off the grid).
bool WriteIdPicture(const std::string& path, const TerrainDemoGrids& grids, const TerrainDemoLayout& layout);

// One profile: the world segment from (x0, y0) to (x1, y1) read every `step` units.
struct TerrainDemoSection
{
    const char* name;
    float x0, y0, x1, y1;
};
// Per section a "section NAME" line, then "distance height id" lines; "-" where off the grid.
bool WriteProfiles(const std::string& path, const TerrainDemoGrids& grids, const TerrainDemoLayout& layout,
                   const TerrainDemoSection* sections, uint32_t count, float step);

// The cells' render meshes the export stored during the capture, in world units (z the height),
// one "o cell_X_Y" group a cell.
bool WriteCellMeshes(const std::string& path, const TerrainContext& context);

// The feature lines (ridges, coast, rivers, river decals, cliff runs) over the world rectangle.
bool WriteFeatureLines(const std::string& path, TerrainContext& context, const float worldRect[4]);
