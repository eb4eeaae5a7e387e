#pragma once
// The demo's map file: its size, a terrain and an owner row per map row (y = 0 first), river
// and cliff edges and road pieces. Comment lines start with '#'.
#include <cstdint>
#include <string>
#include <vector>

namespace StratGridDemo
{
struct PlotEdge
{
    int32_t x = 0, y = 0, edge = 0;
};
struct RoadPiece
{
    int32_t x = 0, y = 0, from = 0, to = 0;
};

struct DemoMap
{
    int32_t width = 0;
    int32_t height = 0;
    std::vector<int32_t> categories; // width x height, row by row
    std::vector<int32_t> owners;     // -1 none
    std::vector<PlotEdge> rivers;
    std::vector<PlotEdge> cliffs;
    std::vector<RoadPiece> roads;

    int32_t Category(int32_t x, int32_t y) const { return categories[size_t(y) * width + x]; }
    int32_t Owner(int32_t x, int32_t y) const { return owners[size_t(y) * width + x]; }
};

// False with the reason in error for anything malformed: sizes outside 1..64, rows of the
// wrong length, unknown letters, edges or plots outside the map.
bool ReadDemoMap(const std::string& path, DemoMap& map, std::string& error);
} // namespace StratGridDemo
