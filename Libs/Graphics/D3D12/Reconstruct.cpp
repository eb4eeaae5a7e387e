// Split-screen reconstruct: the cross-node staging of a shared copy and the two copies through it.
#include "Graphics/D3D12/ReconstructStaging.h"

#include "Graphics/D3D12/CmdList.h"
#include "Graphics/D3D12/CommandTranslator.h"
#include "Graphics/D3D12/Descriptions.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/TextureRecord.h"
#include "Graphics/RendererLog.h"

#include <utility>

namespace Graphics
{
namespace
{
// Resolves a handle to its texture record only if that record was made as a render target. Null
// covers handle 0, a handle past the table, an empty slot, a buffer and a plain texture, so
// callers need a single check.
TextureResourceRecord* RenderTargetRecord(uint32_t handle)
{
    if (handle == 0 || handle >= kTextureHandles)
        return nullptr;
    const TextureSlot& slot = GetTextureSlot(handle);
    // A slot with the buffer bit points at a buffer block, so this test has to come before the
    // cast to a texture record.
    if (!slot.record || (slot.flags & TextureSlot::kBufferBlock))
        return nullptr;
    TextureResourceRecord* record = AsTextureResource(slot.record);
    return (record->flags & TextureResourceRecord::kRenderTarget) ? record : nullptr;
}
} // namespace

// True also means that nothing was due: without the flag, the second node or a device, the record
// is left untouched.
bool CreateCrossNodeStaging(TextureResourceRecord& record, const D3D12_RESOURCE_DESC& desc, uint16_t flags)
{
    static RendererLog::Site failed;
    const RenderContext& context = GetRenderContext();
    if (!(flags & kTextureFlagSplitScreenReconstruct) || context.nodeCount != 2 || !context.device)
        return true;
    // Only copied into and out of: no render-target or unordered access needed.
    D3D12_RESOURCE_DESC staging = desc;
    staging.Flags = D3D12_RESOURCE_FLAG_NONE;
    // Created on node 0 and visible to every node, which lets node 1 write into it across the
    // adapter link.
    const D3D12_HEAP_PROPERTIES heap{D3D12_HEAP_TYPE_DEFAULT, 0, 0, NodeMask(0), AllNodesMask(context.nodeCount)};
    ID3D12Resource* resource = nullptr;
    if (FAILED(context.device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &staging,
                                                       D3D12_RESOURCE_STATE_COPY_DEST, nullptr, &resource)) ||
        !resource)
    {
        RendererLog::Counted(failed, "Split-screen reconstruct staging could not be created");
        return false;
    }
    SetDebugName(resource, "Split-Screen Reconstruct Staging");
    // The record holds one reference. An earlier staging is let go only once its replacement
    // exists, so a failed creation keeps the old one.
    if (record.staging)
        record.staging->Release();
    record.staging = resource;
    return true;
}

// The pointer is borrowed from the record without a new reference; callers must not release it.
ID3D12Resource* GetCrossNodeStaging(uint32_t sharedCopy)
{
    TextureResourceRecord* record = RenderTargetRecord(sharedCopy);
    return record ? record->staging : nullptr;
}

// Node 1 copies its half (or all) of the target into the shared copy's cross-node staging,
// node 0 copies it from there into its own target. The submission orders the two with queue
// waits. One node: nothing, silently.
void CommandTranslator::ReconstructResource(const CommandSet& set)
{
    static RendererLog::Site noStaging;
    if (GetRenderContext().nodeCount <= 1 || m_node > 1)
        return;
    const uint16_t targetHandle = set.reconstruct.target, copyHandle = set.reconstruct.sharedCopy;
    ID3D12Resource* staging = GetCrossNodeStaging(copyHandle);
    if (!staging)
    {
        RendererLog::Counted(noStaging, "GPU Staging buffer missing for RT - cannot perform split-screen reconstruct.  "
                                        "Missing Zhq_RT_ALLOW_SPLIT_SCREEN_RECONSTRUCT flag?");
        return;
    }
    TextureResourceRecord* target = RenderTargetRecord(targetHandle);
    if (!target || !target->tracked.resource[m_node] || !m_list->openList)
        return;
    const DeviceTextureRecord& texture = GetTextureRecord(targetHandle);
    // In split mode only the right half moves: a width of 1920 gives left = 960 and columns 960 to
    // 1919. In other modes left is 0 and the full width is copied.
    const uint32_t left = (set.multiGpu & 0xFF) == kMultiGpuModeSplit ? texture.width / 2 : 0;
    // The same left edge serves as box start and as destination x in both copies, so pixels keep
    // their position on the way through the staging.
    const D3D12_BOX box{left, 0, 0, texture.width, texture.height, 1};
    D3D12_TEXTURE_COPY_LOCATION node{}, shared{};
    node.pResource = target->tracked.resource[m_node];
    node.Type = shared.Type = D3D12_TEXTURE_COPY_TYPE_SUBRESOURCE_INDEX;
    shared.pResource = staging;
    if (m_node == 1)
    {
        // The state change has to be flushed before the copy is recorded, or the copy would run
        // with the target still in its former state.
        m_list->RequireState(target->tracked, D3D12_RESOURCE_STATE_COPY_SOURCE);
        m_list->FlushBarriers();
        m_list->openList->CopyTextureRegion(&shared, left, 0, 0, &node, &box);
        return;
    }
    // The staging rests in copy destination (node 1 writes it) between reconstructs.
    D3D12_RESOURCE_BARRIER toSource{};
    // The staging has no tracked state in the command list, so its transitions are written by hand
    // around the copy.
    toSource.Type = D3D12_RESOURCE_BARRIER_TYPE_TRANSITION;
    toSource.Transition = {staging, D3D12_RESOURCE_BARRIER_ALL_SUBRESOURCES, D3D12_RESOURCE_STATE_COPY_DEST,
                           D3D12_RESOURCE_STATE_COPY_SOURCE};
    m_list->RequireState(target->tracked, D3D12_RESOURCE_STATE_COPY_DEST);
    m_list->FlushBarriers();
    m_list->openList->ResourceBarrier(1, &toSource);
    m_list->openList->CopyTextureRegion(&node, left, 0, 0, &shared, &box);
    // Swapping the two states returns the staging to copy destination, the state that node 1's
    // next copy and the next toSource barrier both expect.
    D3D12_RESOURCE_BARRIER back = toSource;
    std::swap(back.Transition.StateBefore, back.Transition.StateAfter);
    m_list->openList->ResourceBarrier(1, &back);
}
} // namespace Graphics
