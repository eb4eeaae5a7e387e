/*
 * Puts the sampler states into each node's sampler heap and then copies every ordered pair of them
 * into the shader-visible heap, remembering where each pair starts. WriteSamplerStates must run
 * before BuildSamplerPairs, which copies the descriptors it wrote. Draws then only look up a
 * stored handle with GetSamplerPair.
 */
#include "Graphics/D3D12/SamplerPairs.h"

#include "Graphics/D3D12/DescriptorHeaps.h"
#include "Graphics/D3D12/StateTables.h"

#include <algorithm>

namespace Graphics::Internal
{
namespace
{
constexpr uint32_t kMaxNodes = 4;
D3D12_GPU_DESCRIPTOR_HANDLE g_pairs[kMaxNodes][kSamplerPairStates][kSamplerPairStates];

// Calls visit for each node whose bit is set: mask 5 visits nodes 0 and 2.
template <class Visit> void ForEachNode(uint32_t nodeMask, Visit visit)
{
    for (uint32_t node = 0; node < kMaxNodes; ++node)
    {
        if ((nodeMask & (1u << node)) != 0)
            visit(node, GetNodeDescriptorHeaps(node));
    }
}
} // namespace

void WriteSamplerStates(ID3D12Device* device, uint32_t nodeMask, uint32_t count)
{
    count = std::min(count, kSamplerPairStates);
    ForEachNode(nodeMask, [&](uint32_t, NodeDescriptorHeaps& heaps) {
        if (!heaps.samplers.heap)
            return;
        for (uint32_t i = 0; i < count && i < heaps.samplers.capacity; ++i)
            device->CreateSampler(&GetSamplerState(i).desc, heaps.samplers.At(i));
    });
}

void BuildSamplerPairs(ID3D12Device* device, uint32_t nodeMask)
{
    ForEachNode(nodeMask, [&](uint32_t node, NodeDescriptorHeaps& heaps) {
        const SamplerHeap& visible = heaps.samplerHeap;
        // All 12 source samplers must fit in the heap, since the loops read every one of them.
        if (!heaps.samplers.heap || heaps.samplers.capacity < kSamplerPairStates || !visible.heap)
            return;
        for (uint32_t a = 0; a < kSamplerPairStates; ++a)
        {
            for (uint32_t b = 0; b < kSamplerPairStates; ++b)
            {
                // Each pair takes two neighbouring slots: a = 1, b = 2 gives 2 * (12 + 2) = 28, so
                // slots 28 and 29. The reverse pair (2, 1) starts at 50. All pairs together need
                // 288 slots.
                const uint64_t slot = 2ull * (kSamplerPairStates * a + b);
                const D3D12_CPU_DESCRIPTOR_HANDLE destination{visible.cpuStart.ptr + slot * visible.increment};
                device->CopyDescriptorsSimple(1, destination, heaps.samplers.At(a), D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
                device->CopyDescriptorsSimple(1, {destination.ptr + visible.increment}, heaps.samplers.At(b),
                                              D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
                // The same slot offset applied to the GPU start gives the handle that draws bind.
                g_pairs[node][a][b] = {visible.gpuStart.ptr + slot * visible.increment};
            }
        }
    });
}

D3D12_GPU_DESCRIPTOR_HANDLE GetSamplerPair(uint32_t node, uint32_t first, uint32_t second)
{
    if (node >= kMaxNodes || first >= kSamplerPairStates || second >= kSamplerPairStates)
        return {0};
    return g_pairs[node][first][second];
}

// Forgets the stored handles only; the descriptors in the heaps are left as they are.
void ClearSamplerPairs()
{
    for (auto& node : g_pairs)
        for (auto& row : node)
            for (D3D12_GPU_DESCRIPTOR_HANDLE& pair : row)
                pair = {0};
}
} // namespace Graphics::Internal
