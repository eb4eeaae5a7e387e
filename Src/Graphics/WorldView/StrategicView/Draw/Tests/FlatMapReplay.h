#pragma once
// A check of the strategic view's recorded geometry and order, not a shader emulation: every
// recorded hexagon instance (corners from the hex mesh and the instance's cell transform, moved
// by its map copy's offset) becomes two-dimensional triangles in one flat colour chosen from
// the draw's set and state, in submission order, drawn by the software device's reference pair
// and written as a PNG.
#include "D3D12/Pictures/TrianglePicture.h"
#include "Graphics/CommandRecords.h"
#include "Graphics/Tests/RecordedFrame.h"

#include <array>
#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace SvDrawTest
{
struct FlatMapLayout
{
    uint32_t width = 256;
    uint32_t height = 160;
    float originX = 0.0f; // the world point at pixel (0, bottom)
    float originY = 0.0f;
    float pixelsPerUnit = 10.0f;
    // The copies' set 1 buffers and their world x offsets; a set bound to none has offset 0.
    std::vector<std::pair<uint16_t, float>> copies;
};

// RGB 0 to 255, or none to leave the draw out.
using FlatMapPalette = std::function<std::optional<std::array<uint8_t, 3>>(
    const std::string& set, const Graphics::DrawState& state, const Graphics::DrawRecord& draw)>;

std::vector<D3D12Test::ColouredVertex> FlatMapTriangles(const GraphicsTest::RecordedFrame& frame,
                                                        const FlatMapLayout& layout, const FlatMapPalette& palette);
} // namespace SvDrawTest
