#pragma once
// The clutter demo's picture, drawn on the software device from straight above: the map's
// ground, the river strips through the world path, and every drawn plant a cone placed by its
// instance's own matrix (the one its model vis draws by) through the model path, in its
// plant's colour; written as a PNG of half a pixel per world unit.
#include <array>
#include <cstdint>
#include <string>
#include <vector>

struct ClutterPicturePlant
{
    float matrix[16];    // object to world, row-major, translation last
    uint32_t colour = 0; // RGBA8 as the bytes r, g, b, a
};

struct ClutterPictureScene
{
    float world[4] = {}; // x0, y0, x1, y1
    uint32_t ground = 0;
    uint32_t river = 0;
    std::vector<std::array<float, 8>> rivers; // corners start left, start right, end left, end right
    std::vector<ClutterPicturePlant> plants;
};

// False with a line on stderr when the device, the drawing or the file fails.
bool WriteClutterPicture(const std::string& path, const ClutterPictureScene& scene);
