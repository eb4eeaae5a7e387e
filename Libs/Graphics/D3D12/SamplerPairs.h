#pragma once
// The package's sampler states in each node's sampler heap, and the shader-visible table of
// every ordered pair of them that draws bind at s12-s13.
#include "D3D12/D3D12.h"

#include <cstdint>

namespace Graphics::Internal
{
inline constexpr uint32_t kSamplerPairStates = 12;

// Writes sampler state i (0..count-1) at position i of the sampler heap of every node in the
// mask whose heaps exist.
void WriteSamplerStates(ID3D12Device* device, uint32_t nodeMask, uint32_t count);
// Copies samplers a and b of each node's sampler heap into slots 2(12a + b) and 2(12a + b) + 1
// of its shader-visible sampler heap; the pair's table starts at the first.
void BuildSamplerPairs(ID3D12Device* device, uint32_t nodeMask);
// Null (ptr 0) before the pairs are built, for a node without heaps or a sampler past 11.
D3D12_GPU_DESCRIPTOR_HANDLE GetSamplerPair(uint32_t node, uint32_t first, uint32_t second);
void ClearSamplerPairs();
} // namespace Graphics::Internal
