/*
 * Fills each tile's core with test patterns computed from global map coordinates, so a cell's
 * expected value follows from its position alone. SetupGlobal sizes a map-wide image and keeps its
 * row width; ProcessTile then writes the tile's grid and copies the same cells into that image.
 * Setup has to come first, because the image index relies on both.
 */
#include "DemoPasses.h"

#include "Synthesis/JobContext.h"
#include "Synthesis/Pipeline.h"

#include <cmath>

namespace SynthesisDemo
{
uint8_t IdPattern(int32_t x, int32_t y)
{
    // The mask wraps the sum to one byte: cell (40, 10) gives 280 + 30 = 310, stored as 54.
    return static_cast<uint8_t>((x * 7 + y * 3) & 255);
}

float HeightPattern(int32_t x, int32_t y)
{
    return 127.5f + 120.0f * std::sin(static_cast<float>(x) * 0.2f) * std::cos(static_cast<float>(y) * 0.3f);
}

void IdPass::SetupGlobal(const Synthesis::Input& input, Synthesis::JobContext&, const Synthesis::AllocatorRef&,
                         const Synthesis::AllocatorRef&)
{
    width = input.gridSize.x;
    image.assign(static_cast<size_t>(input.gridSize.x) * input.gridSize.y, 0);
}

void IdPass::ProcessTile(Synthesis::JobContext&, const Synthesis::Tile& tile, Synthesis::JobData& data)
{
    Synthesis::Grid& ids = data.ids;
    for (int32_t y = tile.localCore.y0; y < tile.localCore.y1; ++y)
        for (int32_t x = tile.localCore.x0; x < tile.localCore.x1; ++x)
        {
            // Local coordinates count from the padded corner: with padded.x0 = 96, local x 32 is
            // global 128.
            const int32_t gx = tile.padded.x0 + x, gy = tile.padded.y0 + y;
            ids.Cells()[y * ids.pitch + x] = IdPattern(gx, gy);
            image[gy * width + gx] = static_cast<uint8_t>(ids.Cells()[y * ids.pitch + x]);
        }
}

void HeightPass::SetupGlobal(const Synthesis::Input& input, Synthesis::JobContext&, const Synthesis::AllocatorRef&,
                             const Synthesis::AllocatorRef&)
{
    width = input.gridSize.x;
    image.assign(static_cast<size_t>(input.gridSize.x) * input.gridSize.y, 0);
}

void HeightPass::ProcessTile(Synthesis::JobContext&, const Synthesis::Tile& tile, Synthesis::JobData& data)
{
    Synthesis::HeightGrid& height = data.height;
    for (int32_t y = tile.localCore.y0; y < tile.localCore.y1; ++y)
        for (int32_t x = tile.localCore.x0; x < tile.localCore.x1; ++x)
        {
            const int32_t gx = tile.padded.x0 + x, gy = tile.padded.y0 + y;
            const int32_t q = height.Quantize(HeightPattern(gx, gy));
            height.grid.Cells()[y * height.grid.pitch + x] = static_cast<uint32_t>(q);
            // The image keeps bits 8 to 15 only: 0x1234 becomes 0x12.
            image[gy * width + gx] = static_cast<uint8_t>(q >> 8);
        }
}
} // namespace SynthesisDemo
