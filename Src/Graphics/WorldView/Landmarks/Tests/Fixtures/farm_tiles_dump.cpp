// farm_tiles_dump <folder> [width height wraps seed]: writes the farm pattern table and the
// tile grid of a map of that size ("farm_tiles.json", "farm_tiles.pgm") and the shape table as
// text ("farm_shapes.txt"). Defaults: a 24 x 16 wrapping map and the world view's seed.
#include "Graphics/WorldView/Landmarks/FarmPatternTable.h"
#include "Graphics/WorldView/Landmarks/FarmSystem.h"
#include "Graphics/WorldView/Landmarks/FarmTileGrid.h"
#include "Graphics/WorldView/Landmarks/FarmTilesDump.h"
#include "Platform/Allocator.h"

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <string>

// Builds the pattern table, sets its shape areas and builds the tile grid from it, in that order,
// then formats all three texts before the first file is opened. The table and the grid take their
// memory from the default allocator and are released by hand with the same one. A failed write
// therefore only sets the exit status, and the code runs on to the releases.
int main(int argc, char** argv)
{
    if (argc != 2 && argc != 6)
    {
        std::fprintf(stderr, "usage: farm_tiles_dump <folder> [width height wraps seed]\n");
        return 2;
    }
    const std::string folder = argv[1];
    const int width = argc == 6 ? std::atoi(argv[2]) : 24;
    const int height = argc == 6 ? std::atoi(argv[3]) : 16;
    const bool wraps = argc == 6 ? std::atoi(argv[4]) != 0 : true;
    // strtoul gives 0 for text that is not a number, so such a seed counts as 0.
    const unsigned seed =
        argc == 6 ? static_cast<unsigned>(std::strtoul(argv[5], nullptr, 10)) : WorldView::kFarmTileSeed;
    // This also stops sizes that are not numbers, since atoi turns them into 0.
    if (width <= 0 || height <= 0 || width > 4096 || height > 4096)
    {
        std::fprintf(stderr, "farm_tiles_dump: a map of 1 to 4096 plots a side, not %d x %d\n", width, height);
        return 2;
    }
    Platform::Allocator& allocator = *Platform::GetDefaultAllocator();
    WorldView::FarmShapeTable table;
    WorldView::BuildFarmPatternTable(table, allocator);
    WorldView::SetFarmShapeAreas(table, 64.0f);
    WorldView::FarmTileGrid grid;
    grid.Build(table, width, height, wraps, allocator, seed);
    const struct
    {
        const char* name;
        std::string text;
    } files[] = {{"farm_tiles.json", WorldView::FarmTilesJson(table, grid, wraps, seed)},
                 {"farm_tiles.pgm", WorldView::FarmTilesPgm(grid)},
                 {"farm_shapes.txt", WorldView::FormatFarmShapeTable(table)}};
    int status = 0;
    for (const auto& file : files)
    {
        std::ofstream out(folder + "/" + file.name, std::ios::binary);
        out << file.text;
        // A stream that could not be opened fails here too, because writing to it leaves it in a
        // failed state. The loop goes on, so the remaining files are still tried.
        if (!out)
        {
            std::fprintf(stderr, "farm_tiles_dump: cannot write %s/%s\n", folder.c_str(), file.name);
            status = 1;
        }
    }
    grid.Release(allocator);
    WorldView::ReleaseFarmPatternTable(table, allocator);
    return status;
}
