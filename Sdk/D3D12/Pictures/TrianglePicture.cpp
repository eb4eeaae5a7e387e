/*
 * Draws a coloured triangle list on a software device created for that one picture and hands back
 * its pixels, or saves them as a PNG. The vertices are widened into the mapped upload buffer
 * before any command is recorded, then BeginFrame, the draw and EndFrame follow in that order.
 * Each failure prints one line and ends the call, and the destructors of the device and the
 * pipeline holder clean up on every path.
 */
#include "D3D12/Pictures/TrianglePicture.h"

#include "D3D12/D3D12.h"
#include "D3D12/PicturePipeline.h"
#include "D3D12/Pictures/PicturePng.h"
#include "D3D12/Pictures/WorldPictureDevice.h"
#include "D3D12/ShaderBlob.h"

#include <algorithm>
#include <cstdio>
#include <cstring>

namespace D3D12Test
{
namespace
{
// The reference pair's vertex: clip-space position, colour, texture coordinates.
struct DeviceVertex
{
    // The byte offsets 0, 16 and 32 and the total of 40 must agree with the input layout in
    // ReferencePipeline.
    float position[4];
    float colour[4];
    float uv[2];
};

std::vector<uint8_t> ReferenceShader(uint8_t stage, uint8_t behaviour)
{
    return D3D12ShaderBlob::Write(ReferencePairShader(stage, behaviour));
}

bool Fail(const char* what)
{
    std::fprintf(stderr, "Triangle picture: %s\n", what);
    return false;
}

// The reference pair over the picture device's root signature (the pair reads none of its
// records), writing without blending.
ID3D12PipelineState* ReferencePipeline(WorldPictureDevice& d)
{
    // The description only points into these two vectors, so they have to outlive the create call
    // below.
    const std::vector<uint8_t> vs = ReferenceShader(D3D12ShaderBlob::kVertex, D3D12ShaderBlob::kPassThroughVertex);
    const std::vector<uint8_t> ps = ReferenceShader(D3D12ShaderBlob::kPixel, D3D12ShaderBlob::kColorTimesTexturePixel);
    const D3D12_INPUT_ELEMENT_DESC elements[3] = {
        {"POSITION", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 0, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"COLOR", 0, DXGI_FORMAT_R32G32B32A32_FLOAT, 0, 16, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
        {"TEXCOORD", 0, DXGI_FORMAT(16) /* R32G32 float */, 0, 32, D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA, 0},
    };
    const D3D12_GRAPHICS_PIPELINE_STATE_DESC desc = PictureDesc(d.root, vs, ps, {elements, 3}, PictureOverwrite());
    ID3D12PipelineState* pipeline = nullptr;
    return d.device->CreateGraphicsPipelineState(&desc, &pipeline) == S_OK ? pipeline : nullptr;
}

struct HeldPipeline
{
    ID3D12PipelineState* pipeline = nullptr;
    ~HeldPipeline() { ReleaseObject(pipeline); }
};
} // namespace

bool DrawTriangles(uint32_t width, uint32_t height, const std::vector<ColouredVertex>& triangles,
                   std::vector<uint8_t>& rgba)
{
    // An empty list still gets room for three vertices, 3 * 40 = 120 bytes, so the buffer never
    // has size zero.
    const uint64_t vertexBytes = std::max<uint64_t>(triangles.size(), 3) * sizeof(DeviceVertex);
    WorldPictureDevice d;
    if (!d.Start(width, height, vertexBytes))
        return Fail("the software device refused the picture's objects");
    // Declared after the device, so it is released before it; by then EndFrame has flushed the
    // queue.
    HeldPipeline held{ReferencePipeline(d)};
    if (!held.pipeline)
        return Fail("pipeline not created");
    uint8_t* mapped = nullptr;
    if (d.buffer->Map(0, nullptr, reinterpret_cast<void**>(&mapped)) != S_OK)
        return Fail("vertex buffer not mapped");
    for (size_t i = 0; i < triangles.size(); ++i)
    {
        const ColouredVertex& v = triangles[i];
        // With w = 1 the perspective divide leaves x and y as the caller gave them.
        const DeviceVertex out{{v.x, v.y, 0.0f, 1.0f}, {v.colour[0], v.colour[1], v.colour[2], v.colour[3]}, {0, 0}};
        std::memcpy(mapped + i * sizeof out, &out, sizeof out);
    }
    d.buffer->Unmap(0, nullptr);

    // BeginFrame sets the root signature and topology but no pipeline, so that is bound here.
    d.BeginFrame(0);
    d.list->SetPipelineState(held.pipeline);
    const D3D12_VERTEX_BUFFER_VIEW view{d.buffer->GetGPUVirtualAddress(), static_cast<UINT>(vertexBytes),
                                        sizeof(DeviceVertex)};
    d.list->IASetVertexBuffers(0, 1, &view);
    // Without triangles the frame still runs and yields the cleared target.
    if (!triangles.empty())
        d.list->DrawInstanced(static_cast<UINT>(triangles.size()), 1, 0, 0);
    if (!d.EndFrame(rgba))
        return Fail("the picture was not drawn or read back");
    return true;
}

bool DrawTrianglePicture(uint32_t width, uint32_t height, const std::vector<ColouredVertex>& triangles,
                         const std::string& pngPath)
{
    std::vector<uint8_t> rgba;
    return DrawTriangles(width, height, triangles, rgba) &&
           WritePicturePng(pngPath, width, height, rgba, PictureAlpha::Keep);
}
} // namespace D3D12Test
