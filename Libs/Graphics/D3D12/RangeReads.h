// What draws read, for the state transitions before they are recorded. The prepared (hybrid)
// path walks a whole range ahead; the direct translation asks at the first draw of each state
// and method. Both take the reads from here, so both require the same states.
#pragma once

#include "Graphics/CommandRecords.h"
#include "Graphics/D3D12/CommandTranslator.h"
#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/D3D12/ResourceTables.h"
#include "Graphics/D3D12/TextureRecord.h"

#include "D3D12/D3D12States.h"

#include <algorithm>
#include <cstdint>

namespace Graphics
{
constexpr uint32_t kNonPixelRead = D3D12_RESOURCE_STATE_NON_PIXEL_SHADER_RESOURCE;
constexpr uint32_t kPixelRead = D3D12_RESOURCE_STATE_PIXEL_SHADER_RESOURCE;

// What one draw state read through one method: onBuffer(block) gets the vertex, index and
// buffer-backed texture blocks (null when there is none); onTexture(handle, slot, wanted) each
// texture the method reads, with the read states it needs (both under root signature 1.1).
template <class OnBuffer, class OnTexture>
void ForEachStateRead(const DrawState& state, uint32_t method, bool rs11, OnBuffer&& onBuffer, OnTexture&& onTexture)
{
    if (state.vertexBuffer && state.vertexBuffer < kVertexBufferHandles)
        onBuffer(GetVertexBufferRecord(state.vertexBuffer).address.block);
    if (state.indexBuffer && state.indexBuffer < kIndexBufferHandles)
        onBuffer(GetIndexBufferRecord(state.indexBuffer).address.block);
    const Internal::MethodPipelineRange& masks = Internal::GetMethodPipelineRange(state.shaderPackage, method);
    const uint32_t count = std::min<uint32_t>(state.textureCount, CommandTranslator::kTableTextures);
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint32_t bit = 1u << i;
        uint32_t wanted =
            ((masks.vertexTextureMask & bit) ? kNonPixelRead : 0) | ((masks.pixelTextureMask & bit) ? kPixelRead : 0);
        const uint16_t handle = state.textures[i];
        if (!wanted || handle == 0 || handle >= kTextureHandles)
            continue;
        const TextureSlot& slot = GetTextureSlot(handle);
        if (slot.flags & TextureSlot::kBufferBlock)
        {
            onBuffer(slot.record);
            continue;
        }
        if (!slot.record)
            continue;
        if (rs11)
            wanted = kNonPixelRead | kPixelRead;
        onTexture(handle, slot, wanted);
    }
}

// The reads of draws [first, end) that pass the range's masks, each run of equal state and
// method looked at once (see ForEachStateRead). Returns the number of draws in the range.
template <class StateOf, class OnBuffer, class OnTexture>
uint32_t ForEachRangeRead(const DrawRecord* draws, uint32_t first, uint32_t end, const DrawRange& range, bool rs11,
                          StateOf&& stateOf, OnBuffer&& onBuffer, OnTexture&& onTexture)
{
    uint32_t drawCount = 0;
    uint32_t previousId = 0xFFFFFFFF, previousMethod = 0xFFFFFFFF;
    for (uint32_t d = first; d < end; ++d)
    {
        const DrawRecord& record = draws[d];
        if (!(record.maskA & range.maskA) || !(record.maskB & range.maskB))
            continue;
        ++drawCount;
        if (record.state == previousId && record.method == previousMethod)
            continue;
        previousId = record.state;
        previousMethod = record.method;
        if (const DrawState* state = stateOf(record.state))
            ForEachStateRead(*state, record.method, rs11, onBuffer, onTexture);
    }
    return drawCount;
}
} // namespace Graphics
