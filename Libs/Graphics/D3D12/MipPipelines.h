#pragma once
// Built-in pipelines that generate mip levels: a compute pipeline (compute lists) and a graphics
// pipeline per colour format that renders and samples (other lists), each with its own root
// signature, and sixteen one-descriptor render-target-view heaps.
#include <cstdint>

class ID3D12DescriptorHeap;
class ID3D12Device;
class ID3D12PipelineState;
class ID3D12RootSignature;

namespace Graphics::Internal
{
inline constexpr uint32_t kMipFormatCount = 100; // DXGI formats 1-99
inline constexpr uint32_t kMipTargetHeapCount = 16;

// False when a root signature or the compute pipeline cannot be made (one log line); a
// format whose pipeline fails simply has none.
bool CreateMipGenerationPipelines(ID3D12Device* device, uint32_t nodeMask);
void ReleaseMipGenerationPipelines();

ID3D12RootSignature* GetMipComputeRootSignature();
ID3D12PipelineState* GetMipComputePipeline();
ID3D12RootSignature* GetMipGraphicsRootSignature();
ID3D12PipelineState* GetMipGraphicsPipeline(uint32_t format); // null when the format has none
ID3D12DescriptorHeap* GetMipTargetHeap(uint32_t index);
} // namespace Graphics::Internal
