#include "Graphics/Scene/LeaderScreen/LeaderQuads.h"

#include "Graphics/Renderer.h"
#include "Graphics/VertexFormatStrides.h"

#include <cstring>
#include <vector>

namespace LeaderQuads
{
uint32_t CreateVertices(uint32_t format, const float* values, uint32_t count, uint32_t floatsPerVertex)
{
    // The stride comes from the shader package; a format it does not know still gets our values.
    const uint32_t given = uint32_t(floatsPerVertex * sizeof(float));
    const uint32_t registered = Graphics::GetVertexFormatStride(format);
    const uint32_t stride = registered > given ? registered : given;
    std::vector<uint8_t> bytes(size_t(stride) * count, 0);
    for (uint32_t v = 0; v < count; ++v)
        std::memcpy(&bytes[size_t(v) * stride], values + size_t(v) * floatsPerVertex, given);
    return Graphics::Renderer::CreateVertexBuffer(0, format, count, bytes.data(), 0, 0);
}

uint32_t FullMipCount(uint32_t size)
{
    uint32_t mips = 1;
    while (size > 1)
    {
        size >>= 1;
        ++mips;
    }
    return mips;
}
} // namespace LeaderQuads
