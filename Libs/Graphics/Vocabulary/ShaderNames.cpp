/*
 * Translates between shader value names and their indexes, and gives the format, component count
 * and byte size of vertex elements. The tables are constant arrays filled by including
 * ShaderNames.def under a different macro for each list. Ten lists hold bare names and are reached
 * through kLists by enum value. Vertex element formats carry extra numbers, so they sit in an
 * array of their own and the lookups branch for them. GetShaderNameCount sets the bounds that
 * GetShaderName and FindShaderName rely on.
 */
#include "Graphics/Vocabulary/ShaderNames.h"

#include <cstring>

namespace Graphics::Internal
{
namespace
{
struct VertexElementFormat
{
    const char* name;
    uint8_t format;
    uint8_t components;
    uint8_t bytes;
};

// The macro supplies the comma, so an entry's position in the .def list becomes its index;
// reordering entries there renumbers them.
#define SHADER_UNIFORM_TYPE(name) name,
constexpr const char* kUniformTypes[] = {
#include "Graphics/Vocabulary/ShaderNames.def"
};
#define SHADER_CULL_MODE(name) name,
constexpr const char* kCullModes[] = {
#include "Graphics/Vocabulary/ShaderNames.def"
};
#define SHADER_D3D_CAPABILITY(name) name,
constexpr const char* kD3DCapabilities[] = {
#include "Graphics/Vocabulary/ShaderNames.def"
};
#define SHADER_GL_CAPABILITY(name) name,
constexpr const char* kGLCapabilities[] = {
#include "Graphics/Vocabulary/ShaderNames.def"
};
#define SHADER_FILTER(name) name,
constexpr const char* kFilters[] = {
#include "Graphics/Vocabulary/ShaderNames.def"
};
#define SHADER_ADDRESS_MODE(name) name,
constexpr const char* kAddressModes[] = {
#include "Graphics/Vocabulary/ShaderNames.def"
};
#define SHADER_STENCIL_OP(name) name,
constexpr const char* kStencilOps[] = {
#include "Graphics/Vocabulary/ShaderNames.def"
};
#define SHADER_COMPARISON(name) name,
constexpr const char* kComparisons[] = {
#include "Graphics/Vocabulary/ShaderNames.def"
};
#define SHADER_BLEND_OP(name) name,
constexpr const char* kBlendOps[] = {
#include "Graphics/Vocabulary/ShaderNames.def"
};
#define SHADER_BLEND_FACTOR(name) name,
constexpr const char* kBlendFactors[] = {
#include "Graphics/Vocabulary/ShaderNames.def"
};
#define SHADER_VERTEX_ELEMENT_FORMAT(name, format, components, bytes) {name, format, components, bytes},
constexpr VertexElementFormat kVertexElementFormats[] = {
#include "Graphics/Vocabulary/ShaderNames.def"
};
constexpr uint32_t kVertexElementFormatCount = sizeof(kVertexElementFormats) / sizeof(kVertexElementFormats[0]);

struct NameList
{
    const char* const* names;
    uint32_t count;
};

// Taking the array by reference lets N be deduced, so a list's count follows its array without
// being written by hand.
template <uint32_t N> constexpr NameList List(const char* const (&names)[N])
{
    return {names, N};
}

// The order must match ShaderNameTable, whose value is the index here: Filter is 4 and picks
// kFilters.
constexpr NameList kLists[] = {List(kUniformTypes), List(kCullModes),    List(kD3DCapabilities), List(kGLCapabilities),
                               List(kFilters),      List(kAddressModes), List(kStencilOps),      List(kComparisons),
                               List(kBlendOps),     List(kBlendFactors)};
// Ten lists against an enum value of 10. This catches a missing or extra list, but two swapped
// lists would still pass.
static_assert(sizeof(kLists) / sizeof(kLists[0]) == static_cast<uint32_t>(ShaderNameTable::VertexElementFormat));
} // namespace

uint32_t GetShaderNameCount(ShaderNameTable table)
{
    if (table == ShaderNameTable::VertexElementFormat)
        return kVertexElementFormatCount;
    // Count and larger values give 0, which in turn makes GetShaderName return null for them
    // before it reaches kLists.
    return table < ShaderNameTable::VertexElementFormat ? kLists[static_cast<uint32_t>(table)].count : 0;
}

const char* GetShaderName(ShaderNameTable table, uint32_t index)
{
    if (index >= GetShaderNameCount(table))
        return nullptr;
    if (table == ShaderNameTable::VertexElementFormat)
        return kVertexElementFormats[index].name;
    return kLists[static_cast<uint32_t>(table)].names[index];
}

// A null name skips the loop and returns the count, like a name that is absent. If a name occurs
// twice, the lower index wins.
uint32_t FindShaderName(ShaderNameTable table, const char* name)
{
    const uint32_t count = GetShaderNameCount(table);
    for (uint32_t i = 0; name != nullptr && i < count; ++i)
        if (std::strcmp(GetShaderName(table, i), name) == 0)
            return i;
    return count;
}

// Takes an index into the VertexElementFormat table. The count that FindShaderName returns for an
// absent name is out of range here and so gives 0.
uint32_t GetVertexElementFormat(uint32_t element)
{
    return element < kVertexElementFormatCount ? kVertexElementFormats[element].format : 0;
}
uint32_t GetVertexElementComponents(uint32_t element)
{
    return element < kVertexElementFormatCount ? kVertexElementFormats[element].components : 0;
}
uint32_t GetVertexElementBytes(uint32_t element)
{
    return element < kVertexElementFormatCount ? kVertexElementFormats[element].bytes : 0;
}
} // namespace Graphics::Internal
