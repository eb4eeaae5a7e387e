#pragma once
// A wonder sequence drawn on the software device from straight above: the fixture map's plots
// as a checker of two greens, each visible submesh of the fixture wonder a coloured square
// placed by its instance's matrix through the model path, and optionally the camera as a small
// white square. RGBA8 pixels, two per world unit, row 0 the world's top.
#include <cstdint>
#include <string>
#include <vector>

namespace WonderMovieTest
{
struct PictureSquare
{
    float matrix[16];     // object to world, row-major, translation last
    float x0, y0, x1, y1; // in the object's space
    uint32_t colour;      // RGBA8 as the bytes r, g, b, a
};

struct Picture
{
    uint32_t width = 0;
    uint32_t height = 0;
    std::vector<uint8_t> rgba;
    uint32_t CountColour(uint32_t colour) const;
    // The centre of the pixels of that colour; false when there are none.
    bool Centroid(uint32_t colour, float& x, float& y) const;
};

// world = x0, y0, x1, y1. False (with a test failure) when the device refuses.
bool DrawPicture(const float world[4], const std::vector<PictureSquare>& squares, Picture& out);
bool WritePicturePng(const std::string& path, const Picture& picture);
} // namespace WonderMovieTest
