#pragma once
// The tracked command list: every recording goes through one. Up to three segments between
// two gathers, each with its own D3D12 list and residency set; batched barriers from
// RequireState; a pre-barrier list resolved at submission so parallel recordings still chain
// their states in execution order; a post-barrier list run after the segments.
//
// Use: Begin, then OpenSegment ... commands ... CloseSegment (up to three times),
// SnapshotStates, ResolveStates (in execution order), execution through a GPUQueue, Reset.
#include "Graphics/D3D12/ResourceStates.h"

#include "D3D12/D3D12.h"

#include <cstdint>
#include <memory>
#include <vector>

namespace Graphics
{
class FrameDescriptorHeap;
class ResidencySet;

// A list's window into a frame heap.
struct DescriptorChunk
{
    uint32_t chunkSize = 512; // descriptors taken per refill
    uint32_t usedTotal = 0;
    uint32_t allocatedTotal = 0;
    FrameDescriptorHeap* frameHeap = nullptr;
    uint32_t used = 0;
    uint32_t capacity = 0;
    uint32_t increment = 0;
    D3D12_CPU_DESCRIPTOR_HANDLE cpuBase{0};
    D3D12_GPU_DESCRIPTOR_HANDLE gpuBase{0};
    uint32_t copyHeapType = D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV;
    uint32_t heapEpoch = 0; // the frame heap's reset count when the chunk was handed out
};

struct TouchedResource
{
    TrackedResource* record;
    uint16_t first;
    uint16_t final;
};

class CmdList
{
public:
    enum State : uint32_t
    {
        kSegmentOpen = 0,
        kSegmentClosed = 1,
        kSnapshotted = 2,
        kResolved = 3,
        kGathered = 4,
        kReset = 5,
    };
    static constexpr uint32_t kMaxSegments = 3;
    // Most lists one gather returns: pre-barriers, segments, post-barriers.
    static constexpr uint32_t kMaxGathered = kMaxSegments + 2;
    static constexpr uint32_t kNoSlot = 0xFFFFFFFF;

    CmdList();
    ~CmdList();
    CmdList(const CmdList&) = delete;
    CmdList& operator=(const CmdList&) = delete;

    // Creates the pre-, post-barrier and segment lists (closed) and the residency sets of the
    // node's manager. False on the first failure.
    bool Startup(ID3D12Device* device, uint32_t node, uint32_t type, ID3D12CommandAllocator* allocator);
    void Shutdown();
    // True when queueType is the list's type.
    bool Begin(uint32_t queueType, ID3D12RootSignature* defaultRootSignature, uint32_t slot);
    // False (counted line) for a fourth segment or a list not started; the commands recorded
    // until the next CloseSegment are then dropped.
    bool OpenSegment(ID3D12CommandAllocator* allocator);
    void CloseSegment();

    // Resource states. A list keeps the states of its first kLocalStates resources in its
    // touched entries; past that in the records' per-slot entries.
    static constexpr uint32_t kLocalStates = 8;
    void RequireState(TrackedResource& record, uint32_t state);
    // The first state the list needs the resource in while it records; kStateUnused when the
    // list does not use it.
    uint32_t FirstState(const TrackedResource& record) const;
    void FlushBarriers();
    void SnapshotStates();
    void ResolveStates();

    // Appends at most kMaxGathered lists and sets (null sets for the barrier lists); returns
    // how many.
    uint32_t Gather(ID3D12CommandList** lists, ResidencySet** sets);
    void Reset();

    // kind 0 graphics, 1 compute. False when both are the current ones or no segment is open.
    bool SetRootSignature(uint32_t kind, ID3D12RootSignature* rootSignature);
    // A table of n descriptors in the chunk; a null handle when the frame heap is full (the
    // caller draws nothing for the range) or no root signature bound a frame heap.
    D3D12_GPU_DESCRIPTOR_HANDLE ReserveTable(uint32_t n);
    // The same, filled from the node's null heap of the kind (0 CBV, 1 SRV, 2 UAV).
    D3D12_GPU_DESCRIPTOR_HANDLE ReserveNullTable(uint32_t n, uint32_t kind);

    // Commands: the pending barriers first, then the open segment's list.
    void ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE view, UINT flags, FLOAT depth, uint8_t stencil,
                               UINT rectCount, const D3D12_RECT* rects);
    void ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE view, const FLOAT color[4], UINT rectCount,
                               const D3D12_RECT* rects);
    void ClearUnorderedAccessViewFloat(D3D12_GPU_DESCRIPTOR_HANDLE gpuView, D3D12_CPU_DESCRIPTOR_HANDLE view,
                                       ID3D12Resource* resource, const FLOAT values[4], UINT rectCount,
                                       const D3D12_RECT* rects);
    void ClearUnorderedAccessViewUint(D3D12_GPU_DESCRIPTOR_HANDLE gpuView, D3D12_CPU_DESCRIPTOR_HANDLE view,
                                      ID3D12Resource* resource, const UINT values[4], UINT rectCount,
                                      const D3D12_RECT* rects);
    void CopyBufferRegion(ID3D12Resource* destination, UINT64 destinationOffset, ID3D12Resource* source,
                          UINT64 sourceOffset, UINT64 size);
    void CopyResource(ID3D12Resource* destination, ID3D12Resource* source);
    void CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION* destination, UINT x, UINT y, UINT z,
                           const D3D12_TEXTURE_COPY_LOCATION* source, const D3D12_BOX* box);
    void DiscardResource(ID3D12Resource* resource, const void* region);
    void Dispatch(UINT x, UINT y, UINT z);
    void DrawIndexedInstanced(UINT indexCount, UINT instanceCount, UINT startIndex, int32_t baseVertex,
                              UINT startInstance);
    void DrawInstanced(UINT vertexCount, UINT instanceCount, UINT startVertex, UINT startInstance);
    void ResolveSubresource(ID3D12Resource* destination, UINT destinationSubresource, ID3D12Resource* source,
                            UINT sourceSubresource, DXGI_FORMAT format);

    bool IsCreated() const { return (createdFlags & kCreatedFlag) != 0; }

    DescriptorChunk chunk;
    uint32_t slot = kNoSlot;
    uint32_t node = 0;
    uint32_t queueType = 0;
    uint32_t rootSignatureKind = 0;
    uint32_t state = kReset;
    ID3D12GraphicsCommandList* preBarrierList = nullptr;
    ID3D12GraphicsCommandList* postBarrierList = nullptr;
    ID3D12RootSignature* defaultRootSignature = nullptr;
    ID3D12RootSignature* currentRootSignature = nullptr;
    ID3D12GraphicsCommandList* segmentLists[kMaxSegments] = {};
    ResidencySet* residencySets[kMaxSegments] = {};
    uint32_t segmentCount = 0;
    ID3D12GraphicsCommandList* openList = nullptr;
    ResidencySet* openSet = nullptr;
    ID3D12CommandAllocator* allocator = nullptr;
    std::vector<D3D12_RESOURCE_BARRIER> preBarriers;
    std::vector<D3D12_RESOURCE_BARRIER> pendingBarriers;
    std::vector<D3D12_RESOURCE_BARRIER> postBarriers;
    std::vector<TouchedResource> touched;
    bool sharedStates = false; // the touched records' slots hold this list's states
    static constexpr uint8_t kCreatedFlag = 0x2;
    uint8_t createdFlags = 0;
    uint32_t barrierCount = 0;
    uint32_t gatheredCount = 0;
    // Only lists that own their allocators (the upload lists).
    ID3D12CommandAllocator* allocators[3] = {};
    uint32_t allocatorIndex = 0;

private:
    bool Refill(uint32_t n);
    // The barriers moving a resource from current to wanted; current becomes the new state.
    void AddBarriers(TrackedResource& record, uint32_t& current, uint32_t wanted);
    // Records and empties the barriers; false when the list could not be reset (the barriers
    // are dropped then). A failed close is logged and the list still runs.
    bool RecordBarrierList(ID3D12GraphicsCommandList* list, std::vector<D3D12_RESOURCE_BARRIER>& barriers);
};

// Barrier records of the kinds the tracking makes.
D3D12_RESOURCE_BARRIER MakeTransition(ID3D12Resource* resource, uint32_t before, uint32_t after);
D3D12_RESOURCE_BARRIER MakeUAVBarrier(ID3D12Resource* resource);
} // namespace Graphics
