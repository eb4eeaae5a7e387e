#pragma once
// The clutter of the demo's map: the forest art on its grassland and hills, a river strip along
// the map's river edges, the clutter system's update run until every patch is generated.
// Writes into the out folder:
//   clutter.txt  the river strips ("river" and four corners), then per plot with clutter
//                "plot x y set count" and one "instance x y height scale rx ry rz plant" line per
//                drawn instance (angles in degrees, plant by model name)
//   clutter.svg  a top-down picture: the river strips and one dot per instance
//   clutter.png  the same seen from above on the software device: the river strips, and each
//                plant a cone placed by its instance's matrix through the model path
#include <cstdint>
#include <string>

struct ClutterDemoMap
{
    int32_t width = 0;
    int32_t height = 0;
    const char* const* rows = nullptr; // row 0 first; 'g' grassland and 'h' hills grow forest
    // Plots (x, y) whose edge toward direction riverDirection carries the river.
    int32_t riverRow = 0;
    int32_t riverFirst = 0;
    int32_t riverLast = -1;
    int32_t riverDirection = 0;
};

// 0 on success; 1 with a line on stderr.
int RunClutterDemo(const ClutterDemoMap& map, const std::string& out);
