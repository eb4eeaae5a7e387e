#pragma once
// Names of the shader package's value lists (ShaderNames.def), by index and back.
#include <cstdint>

namespace Graphics::Internal
{
enum class ShaderNameTable : uint8_t
{
    UniformType,
    CullMode,
    D3DCapability,
    GLCapability,
    Filter,
    AddressMode,
    StencilOp,
    Comparison,
    BlendOp,
    BlendFactor,
    VertexElementFormat,
    Count
};

uint32_t GetShaderNameCount(ShaderNameTable table);
// Null for an index outside the table.
const char* GetShaderName(ShaderNameTable table, uint32_t index);
// Exact comparison; the table's count when the name is not in it.
uint32_t FindShaderName(ShaderNameTable table, const char* name);

// Vertex element formats: DXGI format (0 when unknown), components (1-4; 0 when unknown),
// bytes per element (0 when unknown).
uint32_t GetVertexElementFormat(uint32_t element);
uint32_t GetVertexElementComponents(uint32_t element);
uint32_t GetVertexElementBytes(uint32_t element);
} // namespace Graphics::Internal
