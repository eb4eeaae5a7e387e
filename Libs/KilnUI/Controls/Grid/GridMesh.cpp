/*
 * Keeps the one mesh, frame constant set and shader handle set that grids draw with. The mesh is
 * nine unit quads that differ only in the piece number and two marker bytes of their vertices;
 * real sizes and positions come from the constant block of each draw. InitializeRenderResources
 * has to succeed before grids can draw, UpdateFrameConstants then refreshes the frame values, and
 * ReleaseRenderResources clears the handles so that everything can be made again.
 */
#include "KilnUI/Controls/Grid/GridMesh.h"

#include "Graphics/Renderer.h"
#include "Graphics/VertexFormatStrides.h"

#include <cstring>

namespace KilnUI::GridMesh
{
namespace
{
// In each field 0 stands for a resource that does not exist.
struct SharedMesh
{
    uint32_t vertexBuffer;
    uint32_t indexBuffer;
    uint16_t frameConstants;
    uint16_t shaderObject;
    uint16_t shaderInstance;
};
SharedMesh g_Mesh = {0, 0, 0, 0, 0};

// The four corners of a unit quad, in vertex order: position x, y and uv alike.
constexpr float kCorners[4][2] = {{1.0f, 1.0f}, {0.0f, 1.0f}, {1.0f, 0.0f}, {0.0f, 0.0f}};
// Two triangles that share the diagonal between corners 1 and 2 and wind the same way.
constexpr uint16_t kQuadOrder[6] = {2, 1, 0, 3, 1, 2};
} // namespace

// Bytes 0 to 11 hold the position, 12 to 19 the uv, 20 to 23 the colour and 24 to 26 the piece
// data; anything after that stays zero.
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

// Piece 1 starts at vertex 4 and gets 6, 5, 4, 7, 5, 6. Nine pieces make 54 indices, the 18
// triangles of GridRecord::kPrimitiveCount.
void BuildIndices(uint16_t (&indices)[kIndexCount])
{
    for (uint32_t piece = 0; piece < 9; ++piece)
        for (uint32_t i = 0; i < 6; ++i)
            indices[piece * 6 + i] = static_cast<uint16_t>(piece * 4 + kQuadOrder[i]);
}

bool InitializeRenderResources()
{
    // Once either buffer exists, a further call creates nothing and only reports whether the set
    // is complete.
    if (g_Mesh.vertexBuffer != 0 || g_Mesh.indexBuffer != 0)
        return g_Mesh.vertexBuffer != 0 && g_Mesh.indexBuffer != 0 && g_Mesh.shaderObject != 0;
    uint8_t vertices[kVertexCount * kVertexBytes];
    uint16_t indices[kIndexCount];
    BuildVertices(vertices);
    BuildIndices(indices);
    // Registered ahead of the buffer, whose creation is given the format and vertex count but no
    // byte size.
    Graphics::RegisterVertexFormatStride(kVertexFormat, kVertexBytes);
    g_Mesh.vertexBuffer = Graphics::Renderer::CreateVertexBuffer(0, kVertexFormat, kVertexCount, vertices, 0, 0);
    g_Mesh.indexBuffer = Graphics::Renderer::CreateIndexBuffer(0, 0, kIndexCount, indices, 0, 0);
    g_Mesh.frameConstants = Graphics::Renderer::CreateConstantSet(2, kFrameConstantBytes);
    const Graphics::ShaderSet* shaders = Graphics::ShaderSet::Find("GridShader");
    // The handle set is built on the constant set, so that has to exist first.
    if (shaders && g_Mesh.frameConstants != 0)
        g_Mesh.shaderObject =
            Graphics::Renderer::CreateHandleSet(kDrawKind, shaders->instance, &g_Mesh.frameConstants, 1);
    // Stays 0 without a handle set, and GridControl::Draw then skips the grid.
    g_Mesh.shaderInstance = g_Mesh.shaderObject != 0 ? shaders->instance : 0;
    // Seeded with identity matrices until the first frame writes them.
    FrameInputs seed = {};
    // Elements 0, 5, 10 and 15 are the diagonal of a 4 x 4 matrix.
    for (uint32_t i = 0; i < 4; ++i)
        seed.transform[i * 5] = seed.matrixB[i * 5] = seed.matrixA[i * 5] = 1.0f;
    UpdateFrameConstants(seed);
    return g_Mesh.vertexBuffer != 0 && g_Mesh.indexBuffer != 0 && g_Mesh.shaderObject != 0;
}

void ReleaseRenderResources()
{
    if (g_Mesh.vertexBuffer != 0)
        Graphics::Renderer::ReleaseVertexBuffer(g_Mesh.vertexBuffer);
    if (g_Mesh.indexBuffer != 0)
        Graphics::Renderer::ReleaseIndexBuffer(g_Mesh.indexBuffer);
    // Released before the constant set that it refers to.
    if (g_Mesh.shaderObject != 0)
        Graphics::Renderer::ReleaseHandleSet(g_Mesh.shaderObject);
    if (g_Mesh.frameConstants != 0)
        Graphics::Renderer::ReleaseConstantSet(g_Mesh.frameConstants);
    g_Mesh = {0, 0, 0, 0, 0};
}

uint16_t GetShaderObject()
{
    return g_Mesh.shaderObject;
}

uint16_t GetShaderInstance()
{
    return g_Mesh.shaderInstance;
}

uint16_t GetFrameConstants()
{
    return g_Mesh.frameConstants;
}

// The two 12-byte points start 16 bytes apart, at 192 and 208; the gaps after them stay zero.
void WriteFrameConstants(uint8_t (&bytes)[kFrameConstantBytes], const FrameInputs& inputs)
{
    std::memset(bytes, 0, sizeof(bytes));
    std::memcpy(bytes, inputs.transform, 64);
    std::memcpy(bytes + 64, inputs.matrixB, 64);
    std::memcpy(bytes + 128, inputs.matrixA, 64);
    std::memcpy(bytes + 192, inputs.pointA, 12);
    std::memcpy(bytes + 208, inputs.pointB, 12);
    std::memcpy(bytes + 224, &inputs.value, 4);
}

void UpdateFrameConstants(const FrameInputs& inputs)
{
    if (g_Mesh.frameConstants == 0)
        return;
    uint8_t* constants = Graphics::Renderer::MapBuffer(g_Mesh.frameConstants);
    // If mapping fails, the constants written earlier remain in use.
    if (!constants)
        return;
    uint8_t bytes[kFrameConstantBytes];
    WriteFrameConstants(bytes, inputs);
    std::memcpy(constants, bytes, sizeof(bytes));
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
