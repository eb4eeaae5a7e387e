/*
 * Supplies the corner data, buffers and vertex layout of a quad that spans clip space from -1 to
 * 1. The layout is two elements, and the second starts at byte 12, right after three 4-byte
 * floats.
 */
#include "Graphics/D3D12/DefaultObjects.h"

#include "Graphics/D3D12/InputLayouts.h"
#include "Graphics/Vocabulary/ShaderNames.h"
#include "Graphics/Renderer.h"

namespace Graphics::Internal::DefaultObjects
{
namespace
{
// Corners run top right, top left, bottom right, bottom left; kQuadIndices refers to them by
// position, so reordering them changes both triangles.
constexpr QuadVertex kFullScreenQuad[4] = {
    {{1, 1, 0}, {1, 0}},
    {{-1, 1, 0}, {0, 0}},
    {{1, -1, 0}, {1, 1}},
    {{-1, -1, 0}, {0, 1}},
};
} // namespace

const QuadVertex* GetFullScreenQuad()
{
    return kFullScreenQuad;
}

bool CreateDefaultVBandIBs(const void* vertices, uint32_t vertexFormat)
{
    const bool vertexMade = Renderer::RecreateVertexBuffer(kQuadVertexBuffer, 0, vertexFormat, 4, vertices, 0, 0);
    const bool indexMade = Renderer::RecreateIndexBuffer(kQuadIndexBuffer, 0, 0, 6, kQuadIndices, 0, 0);
    return vertexMade && indexMade;
}

bool RegisterQuadVertexFormat()
{
    const VertexElement elements[2] = {
        {FindSemantic("POSITION"), FindShaderName(ShaderNameTable::VertexElementFormat, "VEF_FLOAT3"), 0, 0},
        {FindSemantic("TEXCOORD0"), FindShaderName(ShaderNameTable::VertexElementFormat, "VEF_FLOAT2"), 12, 0},
    };
    return RegisterVertexFormat(0, elements, 2);
}
} // namespace Graphics::Internal::DefaultObjects
