#include "ClutterPicture.h"

#include "D3D12/D3D12.h"
#include "D3D12/D3D12Test.h"
#include "D3D12/Pictures/PicturePng.h"
#include "D3D12/Pictures/WorldPictureDevice.h"
#include "D3D12/ShaderBlob.h"

#include <algorithm>
#include <cmath>
#include <cstdio>
#include <cstring>
#include <numbers>

namespace
{
constexpr float kPixelsPerUnit = 0.5f;
// The plant cone in the model's own space: its base of this radius at z 0, its tip above.
constexpr float kConeRadius = 8.0f, kConeHeight = 16.0f;
constexpr int kConeSides = 12;
constexpr UINT kStride = 16;       // three floats, then the colour
constexpr UINT kRecordBytes = 256; // a constant buffer's alignment

using Vertex = D3D12Test::WorldVertex;
using Device = D3D12Test::WorldPictureDevice;

void Add(std::vector<Vertex>& out, float x, float y, float z, uint32_t colour)
{
    out.push_back({x, y, z, colour});
}

// The cone's sides as a triangle list, lighter toward the tip so the cones read as cones.
std::vector<Vertex> Cone(uint32_t colour)
{
    const uint32_t tip = colour | 0x00202020u;
    std::vector<Vertex> out;
    for (int i = 0; i < kConeSides; ++i)
    {
        const double a = 2.0 * std::numbers::pi * i / kConeSides, b = 2.0 * std::numbers::pi * (i + 1) / kConeSides;
        Add(out, float(kConeRadius * std::cos(a)), float(kConeRadius * std::sin(a)), 0.0f, colour);
        Add(out, float(kConeRadius * std::cos(b)), float(kConeRadius * std::sin(b)), 0.0f, colour);
        Add(out, 0.0f, 0.0f, kConeHeight, tip);
    }
    return out;
}
} // namespace

bool WriteClutterPicture(const std::string& path, const ClutterPictureScene& scene)
{
    const float spanX = scene.world[2] - scene.world[0], spanY = scene.world[3] - scene.world[1];
    if (!(spanX > 0.0f) || !(spanY > 0.0f))
        return false;
    const UINT width = UINT(std::lround(spanX * kPixelsPerUnit)), height = UINT(std::lround(spanY * kPixelsPerUnit));
    // The view block, the river triangles, one cone per colour, then one record per plant.
    std::vector<Vertex> rivers;
    for (const std::array<float, 8>& q : scene.rivers)
        for (int corner : {0, 1, 2, 2, 1, 3})
            Add(rivers, q[2 * corner], q[2 * corner + 1], 0.0f, scene.river);
    std::vector<uint32_t> colours;
    for (const ClutterPicturePlant& plant : scene.plants)
        if (std::find(colours.begin(), colours.end(), plant.colour) == colours.end())
            colours.push_back(plant.colour);
    std::vector<Vertex> cones;
    for (uint32_t colour : colours)
    {
        const std::vector<Vertex> cone = Cone(colour);
        cones.insert(cones.end(), cone.begin(), cone.end());
    }
    const UINT coneVertices = 3 * kConeSides;
    const UINT64 riversAt = kRecordBytes, conesAt = riversAt + (rivers.size() * kStride + 255) / 256 * 256;
    const UINT64 recordsAt = conesAt + (cones.size() * kStride + 255) / 256 * 256;
    const UINT64 bytes = recordsAt + UINT64(scene.plants.size() + 1) * kRecordBytes;
    Device d;
    if (!d.Start(width, height, bytes))
    {
        std::fprintf(stderr, "TerrainDemo: the software device refused the picture's objects\n");
        return false;
    }
    uint8_t* mapped = nullptr;
    if (d.buffer->Map(0, nullptr, reinterpret_cast<void**>(&mapped)) != S_OK || !mapped)
        return false;
    // Straight down: x and y of the world rectangle onto the target, depth 0.5.
    const float viewProjection[16] = {2.0f / spanX,
                                      0,
                                      0,
                                      0,
                                      0,
                                      2.0f / spanY,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      0,
                                      -(scene.world[0] + scene.world[2]) / spanX,
                                      -(scene.world[1] + scene.world[3]) / spanY,
                                      0.5f,
                                      1};
    std::memset(mapped, 0, size_t(bytes));
    std::memcpy(mapped, viewProjection, sizeof(viewProjection));
    std::memcpy(mapped + riversAt, rivers.data(), rivers.size() * kStride);
    std::memcpy(mapped + conesAt, cones.data(), cones.size() * kStride);
    for (size_t i = 0; i < scene.plants.size(); ++i)
        std::memcpy(mapped + recordsAt + i * kRecordBytes, scene.plants[i].matrix, 64);
    d.buffer->Unmap(0, nullptr);

    ID3D12GraphicsCommandList* list = d.list;
    d.BeginFrame(scene.ground);
    const D3D12_GPU_VIRTUAL_ADDRESS base = d.buffer->GetGPUVirtualAddress();
    list->SetGraphicsRootConstantBufferView(1, base);
    if (!rivers.empty())
    {
        list->SetPipelineState(d.world);
        const D3D12_VERTEX_BUFFER_VIEW view{base + riversAt, UINT(rivers.size() * kStride), kStride};
        list->IASetVertexBuffers(0, 1, &view);
        list->DrawInstanced(UINT(rivers.size()), 1, 0, 0);
    }
    list->SetPipelineState(d.model);
    for (size_t i = 0; i < scene.plants.size(); ++i)
    {
        const size_t colour =
            size_t(std::find(colours.begin(), colours.end(), scene.plants[i].colour) - colours.begin());
        const D3D12_VERTEX_BUFFER_VIEW view{base + conesAt + colour * coneVertices * kStride, coneVertices * kStride,
                                            kStride};
        list->IASetVertexBuffers(0, 1, &view);
        list->SetGraphicsRootConstantBufferView(0, base + recordsAt + i * kRecordBytes);
        list->DrawInstanced(coneVertices, 1, 0, 0);
    }
    std::vector<uint8_t> pixels;
    if (!d.EndFrame(pixels))
    {
        std::fprintf(stderr, "TerrainDemo: the picture was not drawn or read back\n");
        return false;
    }
    // Row 0 of the target is the world's top (y up): the picture's first row too.
    return D3D12Test::WritePicturePng(path, width, height, pixels);
}
