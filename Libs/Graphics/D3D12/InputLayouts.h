#pragma once
// Vertex input layouts, one per vertex-format slot, built from the registered vertex formats:
// the element descriptions pipeline states use, and each layout's semantic mask.
#include "Graphics/Vocabulary/VertexElements.h"

#include <cstdint>

struct D3D12_INPUT_LAYOUT_DESC;

namespace Graphics::Internal
{
inline constexpr uint32_t kMaxVertexElements = 17;

// Stores the list in slot index and registers its stride (largest offset + element size). A
// null list or count 0 gives stride 0. Refused (false, one log line) for a slot past 63, more
// than 17 elements, or an unknown semantic or element format.
bool RegisterVertexFormat(uint32_t index, const VertexElement* elements, uint32_t count);

// Rebuilds every slot's layout from the registered formats (an unregistered slot is empty).
void BuildInputLayouts();
// The layout of a slot; the empty layout for slot 64 (no vertex input) and past it.
const D3D12_INPUT_LAYOUT_DESC& GetInputLayout(uint32_t index);
uint32_t GetInputLayoutSemanticMask(uint32_t index);
} // namespace Graphics::Internal
