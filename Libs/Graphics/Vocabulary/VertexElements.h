#pragma once
// The vertex elements a vertex format is made of, and the 14 semantics they name. The shader
// compiler shares these tables with the renderer (the GraphicsVocabulary library).
#include <cstdint>

namespace Graphics::Internal
{
inline constexpr uint32_t kSemanticCount = 14;

// One element of a vertex format: semantic 0-13 (POSITION, NORMAL, TEXCOORD0-3, COLOR0-1,
// BLENDWEIGHT0-1, BLENDINDICES0-1, TANGENT, BINORMAL), element format (VEF_ index), offset.
struct VertexElement
{
    uint32_t semantic;
    uint32_t format;
    uint16_t offset;
    uint16_t reserved;
};
static_assert(sizeof(VertexElement) == 12, "vertex elements are 12 bytes");

// Semantic name ("TEXCOORD0" form) and index of semantic 0-13 (null name past 13), and the
// semantic's number by name (exact; kSemanticCount when absent).
const char* GetSemanticName(uint32_t semantic);
uint32_t GetSemanticIndex(uint32_t semantic);
uint32_t FindSemantic(const char* name);
// The name without its index ("TEXCOORD"), as input layouts give it; null past 13.
const char* GetSemanticBaseName(uint32_t semantic);
// Bit (semantic & 31) of every element.
uint32_t GetSemanticMask(const VertexElement* elements, uint32_t count);
} // namespace Graphics::Internal
