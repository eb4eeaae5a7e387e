/*
 * Draws coloured squares over a checkered ground with the software D3D12 device and reads the
 * result back as pixels that tests can count. DrawPicture puts the camera matrix, all vertices and
 * one matrix record per square into a single upload buffer, then draws the ground through the
 * world pipeline and each square through the model pipeline. Data must be in the buffer before the
 * frame is recorded and run. The resulting Picture answers questions by exact colour, so a test
 * gives each thing it looks for a colour of its own.
 */
#include "Graphics/WorldView/WonderMovieSystem/Tests/WonderMoviePicture.h"

#include "D3D12/D3D12.h"
#include "D3D12/D3D12Test.h"
#include "D3D12/Pictures/PicturePng.h"
#include "D3D12/Pictures/WorldPictureDevice.h"
#include "D3D12/ShaderBlob.h"

#include <cmath>
#include <cstring>

namespace WonderMovieTest
{
namespace
{
constexpr float kPixelsPerUnit = 2.0f;
constexpr float kPlot = 10.0f; // the checker's squares
constexpr UINT kStride = 16;
constexpr UINT kRecordBytes = 256;
constexpr uint32_t kDarkGreen = 0xFF2E6B2Au, kLightGreen = 0xFF3C8C36u;

using Vertex = D3D12Test::WorldVertex;
using Device = D3D12Test::WorldPictureDevice;

void Quad(std::vector<Vertex>& out, float x0, float y0, float x1, float y1, uint32_t colour)
{
    // Corners 0 and 1 share y0, 2 and 3 share y1; the triangles 0-1-2 and 2-1-3 wind the same way.
    // Each quad is therefore six vertices, which DrawPicture relies on when it steps through the
    // shapes.
    const float xs[4] = {x0, x1, x0, x1}, ys[4] = {y0, y0, y1, y1};
    for (int corner : {0, 1, 2, 2, 1, 3})
        out.push_back({xs[corner], ys[corner], 0.0f, colour});
}

uint32_t PixelAt(const Picture& p, size_t i)
{
    // The bytes r, g, b, a read as one little-endian number, so red is the lowest byte: 0xFF2E6B2A
    // has red 0x2A and alpha 0xFF.
    uint32_t v;
    std::memcpy(&v, &p.rgba[4 * i], 4);
    return v;
}
} // namespace

uint32_t Picture::CountColour(uint32_t colour) const
{
    uint32_t n = 0;
    for (size_t i = 0, count = size_t(width) * height; i < count; ++i)
        n += PixelAt(*this, i) == colour ? 1 : 0;
    return n;
}

bool Picture::Centroid(uint32_t colour, float& x, float& y) const
{
    double sx = 0, sy = 0;
    uint32_t n = 0;
    for (uint32_t row = 0; row < height; ++row)
        for (uint32_t column = 0; column < width; ++column)
            if (PixelAt(*this, size_t(row) * width + column) == colour)
            {
                // Half a pixel is added so that the mean is of pixel centres: columns 4 and 5
                // alone give x = 5.0, the edge between them.
                sx += column + 0.5;
                sy += row + 0.5;
                ++n;
            }
    if (n == 0)
        return false;
    x = float(sx / n);
    y = float(sy / n);
    return true;
}

bool DrawPicture(const float world[4], const std::vector<PictureSquare>& squares, Picture& out)
{
    const float spanX = world[2] - world[0], spanY = world[3] - world[1];
    const UINT width = UINT(std::lround(spanX * kPixelsPerUnit)), height = UINT(std::lround(spanY * kPixelsPerUnit));
    std::vector<Vertex> ground;
    // Starting at a multiple of the square's size at or below the edge keeps the checker fixed to
    // the world, whatever part of it is seen. A negative odd sum leaves -1, not 0, so the colours
    // still alternate below zero.
    for (float y = std::floor(world[1] / kPlot) * kPlot; y < world[3]; y += kPlot)
        for (float x = std::floor(world[0] / kPlot) * kPlot; x < world[2]; x += kPlot)
            Quad(ground, x, y, x + kPlot, y + kPlot,
                 (int(std::lround(x / kPlot)) + int(std::lround(y / kPlot))) % 2 == 0 ? kDarkGreen : kLightGreen);
    std::vector<Vertex> shapes;
    for (const PictureSquare& s : squares)
        Quad(shapes, s.x0, s.y0, s.x1, s.y1, s.colour);
    // Both vertex blocks are rounded up to 256 bytes because a constant buffer view must start at
    // a multiple of 256. For 80 x 80 units the ground is 64 quads, 6144 bytes, so the shapes start
    // at 6400; four squares take 384 bytes, rounded to 512, and the records start at 6912.
    const UINT64 groundAt = kRecordBytes, shapesAt = groundAt + (ground.size() * kStride + 255) / 256 * 256;
    const UINT64 recordsAt = shapesAt + (shapes.size() * kStride + 255) / 256 * 256;
    const UINT64 bytes = recordsAt + UINT64(squares.size() + 1) * kRecordBytes;
    Device d;
    if (!d.Start(width, height, bytes))
        return false;
    uint8_t* mapped = nullptr;
    if (d.buffer->Map(0, nullptr, reinterpret_cast<void**>(&mapped)) != S_OK || !mapped)
        return false;
    // Row vectors with the translation in the last row. For x from 60 to 140, x = 60 gives 1.5 -
    // 2.5 = -1 and x = 140 gives 3.5 - 2.5 = 1. The third row is zero, so height has no effect and
    // depth is 0.5 everywhere.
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
                                      -(world[0] + world[2]) / spanX,
                                      -(world[1] + world[3]) / spanY,
                                      0.5f,
                                      1};
    std::memset(mapped, 0, size_t(bytes));
    std::memcpy(mapped, viewProjection, sizeof(viewProjection));
    std::memcpy(mapped + groundAt, ground.data(), ground.size() * kStride);
    std::memcpy(mapped + shapesAt, shapes.data(), shapes.size() * kStride);
    for (size_t i = 0; i < squares.size(); ++i)
        std::memcpy(mapped + recordsAt + i * kRecordBytes, squares[i].matrix, 64);
    d.buffer->Unmap(0, nullptr);

    ID3D12GraphicsCommandList* list = d.list;
    d.BeginFrame(0xFF000000u); // opaque black
    const D3D12_GPU_VIRTUAL_ADDRESS base = d.buffer->GetGPUVirtualAddress();
    // Root arguments outlast a change of pipeline state, so this one binding of the camera serves
    // both the ground and the squares.
    list->SetGraphicsRootConstantBufferView(1, base);
    list->SetPipelineState(d.world);
    const D3D12_VERTEX_BUFFER_VIEW groundView{base + groundAt, UINT(ground.size() * kStride), kStride};
    list->IASetVertexBuffers(0, 1, &groundView);
    list->DrawInstanced(UINT(ground.size()), 1, 0, 0);
    list->SetPipelineState(d.model);
    for (size_t i = 0; i < squares.size(); ++i)
    {
        const D3D12_VERTEX_BUFFER_VIEW view{base + shapesAt + i * 6 * kStride, 6 * kStride, kStride};
        list->IASetVertexBuffers(0, 1, &view);
        // Each square has its own record because the list runs only after all draws are recorded;
        // one record rewritten per draw would leave every square with the last matrix.
        list->SetGraphicsRootConstantBufferView(0, base + recordsAt + i * kRecordBytes);
        list->DrawInstanced(6, 1, 0, 0);
    }
    out.width = width;
    out.height = height;
    return d.EndFrame(out.rgba);
}

bool WritePicturePng(const std::string& path, const Picture& picture)
{
    return D3D12Test::WritePicturePng(path, picture.width, picture.height, picture.rgba);
}
} // namespace WonderMovieTest
