/*
 * Turns registered vertex formats into D3D12 input layouts. RegisterVertexFormat checks a list,
 * copies it into its slot and registers the stride; BuildInputLayouts later translates the slots
 * into element descriptions and semantic masks, which the getters hand out. Registration therefore
 * comes first: a format registered after a build reaches its layout with the next build.
 */
#include "Graphics/D3D12/InputLayouts.h"

#include "D3D12/D3D12PipelineState.h"
#include "Graphics/Vocabulary/ShaderNames.h"
#include "Graphics/RendererLog.h"
#include "Graphics/Vocabulary/ShaderDef.h"
#include "Graphics/VertexFormatStrides.h"

#include <algorithm>
#include <cstring>

namespace Graphics::Internal
{
namespace
{
struct RegisteredFormat
{
    VertexElement elements[kMaxVertexElements];
    uint32_t count;
};
// Written at start-up (registration, then BuildInputLayouts); read-only while pipelines exist.
RegisteredFormat g_formats[kMaxVertexFormats];

struct InputLayout
{
    D3D12_INPUT_ELEMENT_DESC elements[kMaxVertexElements];
    D3D12_INPUT_LAYOUT_DESC desc;
    uint32_t semanticMask;
};
InputLayout g_layouts[kMaxVertexFormats + 1]; // the last: no vertex input
} // namespace

bool RegisterVertexFormat(uint32_t index, const VertexElement* elements, uint32_t count)
{
    static RendererLog::Site s_refused;
    const char* bad = nullptr;
    if (index >= kMaxVertexFormats)
        bad = "slot";
    else if (count > kMaxVertexElements)
        bad = "element count";
    // Entered only when slot and count have passed, and left at the first bad element. Nothing is
    // stored until the whole list is accepted, so a refused call leaves the slot's earlier format
    // in place.
    for (uint32_t i = 0; !bad && elements && i < count; ++i)
    {
        if (elements[i].semantic >= kSemanticCount)
            bad = "semantic";
        else if (GetVertexElementBytes(elements[i].format) == 0)
            bad = "element format";
    }
    if (bad)
    {
        RendererLog::Counted(s_refused, "Vertex format %u refused: bad %s", index, bad);
        return false;
    }
    RegisteredFormat& format = g_formats[index];
    format.count = elements ? count : 0;
    uint32_t stride = 0;
    for (uint32_t i = 0; i < format.count; ++i)
    {
        format.elements[i] = elements[i];
        // The furthest end counts, whatever the element order: 12 bytes at offset 0 and 8 bytes at
        // offset 12 give a stride of 20.
        stride = std::max(stride, elements[i].offset + GetVertexElementBytes(elements[i].format));
    }
    RegisterVertexFormatStride(index, stride);
    return true;
}

void BuildInputLayouts()
{
    for (uint32_t slot = 0; slot <= kMaxVertexFormats; ++slot)
    {
        InputLayout& layout = g_layouts[slot];
        // Clears what an earlier build left, so entries beyond the new count are zero.
        layout = {};
        const uint32_t count = slot < kMaxVertexFormats ? g_formats[slot].count : 0;
        for (uint32_t i = 0; i < count; ++i)
        {
            const VertexElement& element = g_formats[slot].elements[i];
            layout.elements[i] = {GetSemanticBaseName(element.semantic),
                                  GetSemanticIndex(element.semantic),
                                  static_cast<DXGI_FORMAT>(GetVertexElementFormat(element.format)),
                                  0,
                                  element.offset,
                                  D3D12_INPUT_CLASSIFICATION_PER_VERTEX_DATA,
                                  0};
        }
        // The description points into its own table entry, so that entry must stay in place and
        // unchanged while a pipeline description refers to it.
        layout.desc = {count != 0 ? layout.elements : nullptr, count};
        layout.semanticMask = slot < kMaxVertexFormats ? GetSemanticMask(g_formats[slot].elements, count) : 0;
    }
}

const D3D12_INPUT_LAYOUT_DESC& GetInputLayout(uint32_t index)
{
    return g_layouts[std::min(index, kMaxVertexFormats)].desc;
}

uint32_t GetInputLayoutSemanticMask(uint32_t index)
{
    return g_layouts[std::min(index, kMaxVertexFormats)].semanticMask;
}
} // namespace Graphics::Internal
