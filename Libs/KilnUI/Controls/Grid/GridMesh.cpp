#include "KilnUI/Controls/Grid/GridMesh.h"

#include "Graphics/Renderer.h"
#include "Graphics/VertexFormatStrides.h"

#include <cstring>

namespace KilnUI::GridMesh
{
namespace
{
struct SharedMesh
{
    uint32_t vertexBuffer;
    uint32_t indexBuffer;
};
SharedMesh g_Mesh = {0, 0};

// The four corners of a unit quad, in vertex order: position x, y and uv alike.
constexpr float kCorners[4][2] = {{1.0f, 1.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
constexpr uint16_t kQuadOrder[6] = {2, 1, 0, 3, 1, 2};
} // namespace

void BuildVertices(uint8_t (&bytes)[kVertexCount * kVertexBytes])
{
    std::memset(bytes, 0, sizeof(bytes));
    for (uint32_t piece = 0; piece < 9; ++piece)
    {
        for (uint32_t corner = 0; corner < 4; ++corner)
        {
            uint8_t* vertex = bytes + (piece * 4 + corner) * kVertexBytes;
            const float values[5] = {kCorners[corner][0], kCorners[corner][1], 0.0f, kCorners[corner][0],
                                     kCorners[corner][1]};
            std::memcpy(vertex, values, sizeof(values));
            const uint32_t white = 0xFFFFFFFFu;
            std::memcpy(vertex + 20, &white, sizeof(white));
            vertex[24] = static_cast<uint8_t>(piece);
            // Edges and centre (0, 1), corners (1, 0).
            vertex[25] = piece < 5 ? 0 : 1;
            vertex[26] = piece < 5 ? 1 : 0;
        }
    }
}

void BuildIndices(uint16_t (&indices)[kIndexCount])
{
    for (uint32_t piece = 0; piece < 9; ++piece)
        for (uint32_t i = 0; i < 6; ++i)
            indices[piece * 6 + i] = static_cast<uint16_t>(piece * 4 + kQuadOrder[i]);
}

bool InitializeRenderResources()
{
    if (g_Mesh.vertexBuffer != 0 || g_Mesh.indexBuffer != 0)
        return g_Mesh.vertexBuffer != 0 && g_Mesh.indexBuffer != 0;
    uint8_t vertices[kVertexCount * kVertexBytes];
    uint16_t indices[kIndexCount];
    BuildVertices(vertices);
    BuildIndices(indices);
    Graphics::RegisterVertexFormatStride(kVertexFormat, kVertexBytes);
    g_Mesh.vertexBuffer =
        Graphics::Renderer::CreateVertexBuffer(0, kVertexFormat, kVertexCount, vertices, 0, 0);
    g_Mesh.indexBuffer = Graphics::Renderer::CreateIndexBuffer(0, 0, kIndexCount, indices, 0, 0);
    return g_Mesh.vertexBuffer != 0 && g_Mesh.indexBuffer != 0;
}

void ReleaseRenderResources()
{
    if (g_Mesh.vertexBuffer != 0)
        Graphics::Renderer::ReleaseVertexBuffer(g_Mesh.vertexBuffer);
    if (g_Mesh.indexBuffer != 0)
        Graphics::Renderer::ReleaseIndexBuffer(g_Mesh.indexBuffer);
    g_Mesh = {0, 0};
}

uint32_t GetVertexBuffer()
{
    return g_Mesh.vertexBuffer;
}

uint32_t GetIndexBuffer()
{
    return g_Mesh.indexBuffer;
}
} // namespace KilnUI::GridMesh
