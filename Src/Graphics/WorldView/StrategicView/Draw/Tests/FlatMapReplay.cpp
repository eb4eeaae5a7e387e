/*
 * Turns a recorded frame back into flat coloured triangles, so that a test can look at where the
 * strategic view put its hexagons. Sets, ranges and draws are walked in recorded order; each
 * draw's state is looked up in its set's stream and the palette picks a colour or drops the draw.
 * The program in the state decides where the hexagon transforms lie in the constants, and Painter
 * takes the mesh corners from cube space through world space to clip space.
 */
#include "Graphics/WorldView/StrategicView/Draw/Tests/FlatMapReplay.h"

#include "Graphics/D3D12/CommandStreamD3D12.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewBuilders.h"
#include "Graphics/WorldView/StrategicView/Draw/StrategicViewRenderContext.h"

#include <cstring>

namespace SvDrawTest
{
namespace
{
using namespace StrategicView;

struct Painter
{
    const FlatMapLayout& layout;
    std::vector<D3D12Test::ColouredVertex>& out;

    void Hexagon(const ZhqMatrixRow& cubeToWorld, const ZhqVector3& centre, float offsetX,
                 const std::array<uint8_t, 3>& rgb)
    {
        for (uint16_t index : kHexIndices)
        {
            const float* c = kHexCorners[index];
            const ZhqVector3 cube{centre.x + c[0], centre.y + c[1], centre.z + c[2]};
            const ZhqVector3 world = ZhqMatrixRow::TransformCoord(cube, cubeToWorld);
            D3D12Test::ColouredVertex v;
            // Pixels become clip space, with the origin at -1 and the far edge at 1. In the
            // default layout world x 12.8 is pixel 128 of 256, which gives 0.
            v.x = ((world.x + offsetX - layout.originX) * layout.pixelsPerUnit) / float(layout.width) * 2.0f - 1.0f;
            v.y = ((world.y - layout.originY) * layout.pixelsPerUnit) / float(layout.height) * 2.0f - 1.0f;
            for (int i = 0; i < 3; ++i)
                v.colour[i] = rgb[i] / 255.0f;
            v.colour[3] = 1.0f;
            out.push_back(v);
        }
    }
};

ZhqMatrixRow MatrixAt(const std::vector<uint8_t>& bytes, size_t offset)
{
    ZhqMatrixRow m = ZhqMatrixRow::Identity();
    // Constants too short for a whole matrix at this offset yield the identity, so nothing is read
    // past their end and the hexagon still appears, around the cube origin.
    if (bytes.size() >= offset + sizeof m)
        std::memcpy(&m, bytes.data() + offset, sizeof m);
    return m;
}

float CopyOffset(const FlatMapLayout& layout, const GraphicsTest::RecordedSet& set)
{
    // The handle in the view slot tells which map copy the set was replayed for; the first match
    // wins.
    for (const auto& [slot, handle] : set.bindings)
        for (const auto& [copyHandle, offset] : layout.copies)
            if (slot == kConstantSetView && handle == copyHandle)
                return offset;
    return 0.0f;
}
} // namespace

std::vector<D3D12Test::ColouredVertex> FlatMapTriangles(const GraphicsTest::RecordedFrame& frame,
                                                        const FlatMapLayout& layout, const FlatMapPalette& palette)
{
    std::vector<D3D12Test::ColouredVertex> out;
    Painter painter{layout, out};
    for (const auto& set : frame.sets)
    {
        const float offsetX = CopyOffset(layout, set);
        const auto* stream = static_cast<const Graphics::CommandStreamD3D12*>(set.stream);
        for (const auto& range : set.ranges)
            for (const auto& draw : range.draws)
            {
                const uint32_t index = draw.record.state & ~Graphics::kStreamStateBit;
                // A state number is an index into this stream only when its flag bit is set; other
                // draws, and indices past the end, are left out.
                if (!(draw.record.state & Graphics::kStreamStateBit) || index >= stream->GetStateCount())
                    continue;
                const Graphics::DrawState& state = stream->GetStateRecords()[index];
                const auto rgb = palette(set.name, state, draw.record);
                if (!rgb)
                    continue;
                if (state.shaderPackage == kProgramTerrain)
                {
                    // Instances carry cube centres; the layout's matrix follows the UV transform.
                    StrategicViewTerrainConstants block{};
                    if (draw.constants.size() < sizeof block)
                        continue;
                    std::memcpy(&block, draw.constants.data(), sizeof block);
                    ZhqMatrixRow cubeToWorld;
                    std::memcpy(&cubeToWorld, block.cubeToWorld, sizeof cubeToWorld);
                    // One terrain draw holds several hexagons in its index range, so the count
                    // comes from the primitives and not from instanceCount. It is held to the
                    // batch size before centre is indexed.
                    const uint32_t n = std::min<uint32_t>(state.primitiveCount / kHexTriangles, kTerrainBatch);
                    for (uint32_t k = 0; k < n; ++k)
                        painter.Hexagon(cubeToWorld, {block.centre[k][0], block.centre[k][1], block.centre[k][2]},
                                        offsetX, *rgb);
                }
                else if (state.shaderPackage == kProgramWater)
                {
                    // Water is instanced instead, with one 64-byte matrix per hexagon from the
                    // start of the constants.
                    const uint32_t n = std::min<uint32_t>(draw.record.instanceCount, kWaterBatch);
                    for (uint32_t k = 0; k < n; ++k)
                        painter.Hexagon(MatrixAt(draw.constants, 64 * k), {}, offsetX, *rgb);
                }
                else
                    painter.Hexagon(MatrixAt(draw.constants, 0), {}, offsetX, *rgb);
            }
    }
    return out;
}
} // namespace SvDrawTest
