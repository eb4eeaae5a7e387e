#pragma once
// Coloured triangle lists drawn by the software device's reference pair (pass-through vertex
// shader, colour-times-texture pixel shader, no texture) into an RGBA8 target, read back and
// written as a PNG.
#include <cstdint>
#include <string>
#include <vector>

namespace D3D12Test
{
struct ColouredVertex
{
    float x = 0.0f; // clip space
    float y = 0.0f;
    float colour[4] = {0.0f, 0.0f, 0.0f, 1.0f};
};

// The triangles in order, each over what was drawn before (no blending), on a target cleared
// to transparent black. False, with a line on stderr, when the device or the file fails.
bool DrawTrianglePicture(uint32_t width, uint32_t height, const std::vector<ColouredVertex>& triangles,
                         const std::string& pngPath);
// The same picture read back into rgba (width x height pixels of four bytes, row 0 first) and
// not written.
bool DrawTriangles(uint32_t width, uint32_t height, const std::vector<ColouredVertex>& triangles,
                   std::vector<uint8_t>& rgba);
} // namespace D3D12Test
