#pragma once
// Descriptor heaps of a GPU node: the CPU-only heaps views are created in, the null heaps
// that fill unused table entries, one shader-visible frame heap per frame slot from which
// command lists take descriptor chunks, and the shader-visible sampler-pair heap.
#include "Platform/SpinLock.h"

#include "D3D12/D3D12.h"

#include <cstdint>

namespace Graphics
{
struct DescriptorChunk;

enum DescriptorKind : uint32_t
{
    kDescriptorCBV = 0,
    kDescriptorSRV = 1,
    kDescriptorUAV = 2,
    kDescriptorSampler = 3,
    kDescriptorRTV = 4,
    kDescriptorDSV = 5,
};

D3D12_DESCRIPTOR_HEAP_TYPE HeapTypeOfKind(uint32_t kind);

// A CPU-only heap of one kind.
struct DescriptorHeap
{
    uint32_t kind = 0;
    ID3D12DescriptorHeap* heap = nullptr;
    uint32_t capacity = 0;
    uint32_t increment = 0;
    D3D12_CPU_DESCRIPTOR_HANDLE cpuStart{0};

    bool Create(ID3D12Device* device, uint32_t node, uint32_t kind, uint32_t count);
    void Release();
    D3D12_CPU_DESCRIPTOR_HANDLE At(uint32_t index) const { return {cpuStart.ptr + uint64_t(increment) * index}; }
};

// Null tables at the front: UAV (13 at index 0), SRV (31 at 13), CBV (10 at 44); the rest is
// handed out in chunks and rewound once per frame.
class FrameDescriptorHeap
{
public:
    static constexpr uint32_t kCapacity = 1000000;
    static constexpr uint32_t kNullUAVIndex = 0;
    static constexpr uint32_t kNullSRVIndex = 13;
    static constexpr uint32_t kNullCBVIndex = 44;
    static constexpr uint32_t kFirstDynamic = 54;

    // nullHeaps: the node's null CBV, SRV and UAV heaps, in that order.
    bool Create(ID3D12Device* device, uint32_t node, DescriptorHeap* nullHeaps, uint32_t capacity = kCapacity);
    void Release();
    // False (counted line, chunk unchanged) when n descriptors would pass the end.
    bool AllocateChunk(uint32_t n, DescriptorChunk& chunk);
    // A new chunk for a table of n: the chunk's own size (at least n), or what is left of
    // the heap when that is less but still holds n. False (counted line) when n does not fit.
    bool Refill(uint32_t n, DescriptorChunk& chunk);
    // Rewinds to the first dynamic index; chunks handed out before are no longer valid.
    void Reset();
    // Whether the chunk was handed out by this heap since its last reset.
    bool Holds(const DescriptorChunk& chunk) const;

    uint32_t next = 0;
    uint32_t firstDynamic = 0;
    uint32_t epoch = 0;   // raised by every reset
    uint32_t refused = 0; // requests refused since the last reset
    uint32_t capacity = 0;
    uint32_t increment = 0;
    uint32_t heapType = D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV;
    uint32_t defaultCount = 3;
    DescriptorHeap* defaults = nullptr;
    ID3D12DescriptorHeap* heap = nullptr;
    D3D12_CPU_DESCRIPTOR_HANDLE cpuStart{0};
    D3D12_GPU_DESCRIPTOR_HANDLE gpuStart{0};
    D3D12_GPU_DESCRIPTOR_HANDLE nullCBVTable{0};
    D3D12_GPU_DESCRIPTOR_HANDLE nullSRVTable{0};
    D3D12_GPU_DESCRIPTOR_HANDLE nullUAVTable{0};
    Platform::SpinLock lock;
};

struct SamplerHeap
{
    static constexpr uint32_t kCount = 288;
    ID3D12DescriptorHeap* heap = nullptr;
    uint32_t increment = 0;
    D3D12_CPU_DESCRIPTOR_HANDLE cpuStart{0};
    D3D12_GPU_DESCRIPTOR_HANDLE gpuStart{0};

    bool Create(ID3D12Device* device, uint32_t node);
    void Release();
};

constexpr uint32_t kFrameSlots = 3;

struct NodeDescriptorHeaps
{
    DescriptorHeap constantBufferViews;
    DescriptorHeap shaderResourceViews;
    DescriptorHeap unorderedAccessViews;
    DescriptorHeap samplers;
    DescriptorHeap renderTargetViews;
    DescriptorHeap depthStencilViews;
    DescriptorHeap secondRenderTargetViews;
    DescriptorHeap nullHeaps[3]; // CBV, SRV, UAV
    FrameDescriptorHeap frameHeaps[kFrameSlots];
    SamplerHeap samplerHeap;
};

NodeDescriptorHeaps& GetNodeDescriptorHeaps(uint32_t node);
// The static heaps, the filled null heaps, the three frame heaps and the sampler heap of the
// node. Creation results of single heaps are not fatal (the heap stays null); false only
// when a frame heap or the sampler heap could not be made.
bool CreateNodeDescriptorHeaps(ID3D12Device* device, uint32_t node,
                               uint32_t frameCapacity = FrameDescriptorHeap::kCapacity);
void ReleaseNodeDescriptorHeaps(uint32_t node);
} // namespace Graphics
