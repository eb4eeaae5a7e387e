#pragma once
// The effect demo's last frame as a picture: the particles of each camera view (one per map
// copy), drawn on the software device through the particle form of the world path with that
// view's view-projection, blended over a plain ground, written as a PNG.
#include <cstdint>
#include <string>
#include <vector>

struct VfxPictureView
{
    float viewProjection[16] = {};
    std::vector<uint8_t> vertices; // particle vertices, four a quad in the render buffer's pattern
};

// False with a line on stderr when the device, the drawing or the file fails.
bool WriteVfxPicture(const std::string& path, uint32_t width, uint32_t height, uint32_t ground,
                     const std::vector<VfxPictureView>& views);
