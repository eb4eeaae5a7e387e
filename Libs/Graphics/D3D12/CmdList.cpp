/*
 * Records GPU commands into up to three segments, each a command list paired with a residency set,
 * and hands them out in execution order. Startup creates the lists once; after that the cycle is
 * Begin, OpenSegment, commands, Gather and finally Reset. Commands go to the one open list and
 * flush waiting barriers first, while barriers for before and after the segments are recorded only
 * in Gather. Setting a root signature also binds the descriptor heaps and ties the descriptor
 * chunk to the current frame heap, so tables can be reserved only after it. The segments and both
 * barrier lists share one command allocator, so one list at a time may be recording.
 */
#include "Graphics/D3D12/CmdList.h"

#include "Graphics/D3D12/DescriptorHeaps.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/Residency.h"
#include "Graphics/RendererLog.h"

namespace Graphics
{
CmdList::CmdList() = default;

CmdList::~CmdList()
{
    Shutdown();
}

// Can be called again: lists and residency sets that exist are kept, and only null entries are
// created. The list allocator serves creation alone; recording uses the one given to OpenSegment.
bool CmdList::Startup(ID3D12Device* device, uint32_t nodeIndex, uint32_t type, ID3D12CommandAllocator* listAllocator)
{
    if (!device || !listAllocator || nodeIndex >= kMaxNodes)
        return false;
    createdFlags |= kCreatedFlag;
    node = nodeIndex;
    queueType = type;
    barrierCount = gatheredCount = 0;
    slot = kNoSlot;
    defaultRootSignature = nullptr;
    void* initialState = GetRenderContext().defaultPipelineState;
    ID3D12GraphicsCommandList** lists[] = {&preBarrierList, &postBarrierList, &segmentLists[0], &segmentLists[1],
                                           &segmentLists[2]};
    for (ID3D12GraphicsCommandList** list : lists)
    {
        if (*list)
            continue;
        // A new list starts out open, and an allocator accepts only one recording list at a time,
        // so each is closed before the next is created. It also has to be closed for the Reset in
        // OpenSegment.
        if (FAILED(device->CreateCommandList(NodeMask(node), D3D12_COMMAND_LIST_TYPE(type), listAllocator, initialState,
                                             list)))
        {
            *list = nullptr;
            return false;
        }
        (*list)->Close();
    }
    ResidencySetSlots& setSlots = ResidencyManager::Get(node).GetSetSlots();
    for (ResidencySet*& set : residencySets)
    {
        if (!set)
            set = new ResidencySet(&setSlots);
    }
    return true;
}

// Also run by the destructor; a second call finds null pointers and has nothing left to release.
void CmdList::Shutdown()
{
    createdFlags &= uint8_t(~kCreatedFlag);
    openList = nullptr;
    // openSet points into residencySets, so it is closed and forgotten before the loop below
    // deletes the sets.
    if (openSet && openSet->isOpen)
        openSet->Close();
    openSet = nullptr;
    ID3D12GraphicsCommandList** lists[] = {&preBarrierList, &postBarrierList, &segmentLists[0], &segmentLists[1],
                                           &segmentLists[2]};
    for (ID3D12GraphicsCommandList** list : lists)
    {
        if (*list)
            (*list)->Release();
        *list = nullptr;
    }
    for (ResidencySet*& set : residencySets)
    {
        delete set;
        set = nullptr;
    }
}

// The slot and root signature are stored even when the result is false, which tells the caller
// that this list was started for another queue type.
bool CmdList::Begin(uint32_t type, ID3D12RootSignature* rootSignature, uint32_t listSlot)
{
    slot = listSlot;
    defaultRootSignature = rootSignature;
    barrierCount = 0;
    gatheredCount = 0;
    return type == queueType;
}

bool CmdList::OpenSegment(ID3D12CommandAllocator* segmentAllocator)
{
    // An open segment is finished first, because the new one resets its list on the same
    // allocator.
    if (openList)
        CloseSegment();
    if (segmentCount >= kMaxSegments || !IsCreated() || slot >= kListSlots)
    {
        static RendererLog::Site site;
        RendererLog::Counted(site, "CmdList::OpenSegment refused (%s): the segment's commands are dropped",
                             segmentCount >= kMaxSegments ? "a fourth segment" : "list not started");
        return false;
    }
    // The first allocator given stays in use until Reset; one passed for a later segment is
    // ignored while it is set.
    if (!allocator)
        allocator = segmentAllocator;
    if (!allocator)
        return false;
    ResidencySet* set = residencySets[segmentCount];
    ID3D12GraphicsCommandList* list = segmentLists[segmentCount];
    // Nothing is marked open until the reset has succeeded, so a failure leaves no open list or
    // set and the segment number unused.
    if (FAILED(list->Reset(allocator, nullptr)))
    {
        static RendererLog::Site site;
        RendererLog::Counted(site, "CmdList::OpenSegment: the command list could not be reset");
        return false;
    }
    set->Open();
    openList = list;
    openSet = set;
    ++segmentCount;
    state = kSegmentOpen;
    return true;
}

void CmdList::CloseSegment()
{
    if (openList)
    {
        // Waiting barriers must be recorded now, since a closed list accepts no more commands.
        FlushBarriers();
        openList->Close();
    }
    if (openSet && openSet->isOpen)
        openSet->Close();
    openList = nullptr;
    openSet = nullptr;
    // A reset list carries no bindings over. Forgetting the signature makes the next
    // SetRootSignature bind it again instead of skipping it as unchanged.
    currentRootSignature = nullptr;
    state = kSegmentClosed;
}

// Records a whole list holding just these barriers. It resets the list on the shared allocator, so
// no segment may be open. The barriers are counted and cleared even when the reset fails and the
// list is not handed out.
bool CmdList::RecordBarrierList(ID3D12GraphicsCommandList* list, std::vector<D3D12_RESOURCE_BARRIER>& barriers)
{
    bool recorded = false;
    if (allocator && SUCCEEDED(list->Reset(allocator, nullptr)))
    {
        recorded = true;
        list->ResourceBarrier(UINT(barriers.size()), barriers.data());
        HRESULT closed = list->Close();
        if (FAILED(closed))
        {
            static RendererLog::Site site;
            RendererLog::Counted(site, "transition failed : %d", int(closed));
        }
    }
    barrierCount += uint32_t(barriers.size());
    barriers.clear();
    return recorded;
}

// Output order is pre-barriers, segments, post-barriers, at most five entries, so non-null arrays
// need that much room. Two segments with pre-barriers only give three lists, with sets null, first
// set, second set.
uint32_t CmdList::Gather(ID3D12CommandList** lists, ResidencySet** sets)
{
    // Closing comes first: it flushes the last barriers and frees the shared allocator for the
    // barrier lists.
    if (openList)
        CloseSegment();
    uint32_t count = 0;
    // Null outputs: the lists are gathered (and the list moves on) without being handed out.
    auto put = [&](ID3D12CommandList* list, ResidencySet* set) {
        if (lists)
            lists[count] = list;
        if (sets)
            sets[count] = set;
        ++count;
    };
    // Recorded after the segments but placed ahead of them, so the GPU runs these transitions
    // first.
    if (!preBarriers.empty())
    {
        if (RecordBarrierList(preBarrierList, preBarriers))
        {
            put(preBarrierList, nullptr);
        }
    }
    for (uint32_t i = 0; i < segmentCount; ++i)
    {
        put(segmentLists[i], residencySets[i]);
    }
    if (!postBarriers.empty())
    {
        if (RecordBarrierList(postBarrierList, postBarriers))
        {
            put(postBarrierList, nullptr);
        }
    }
    gatheredCount = count;
    currentRootSignature = nullptr;
    // The per-list states of touched resources are put back to unused for this node and slot, so
    // the next list with this slot does not start from this one's states.
    if (sharedStates && slot < kListSlots)
    {
        for (const TouchedResource& entry : touched)
            entry.record->listStates[node][slot] = {kStateUnused, kStateUnused};
    }
    touched.clear();
    sharedStates = false;
    // The next OpenSegment starts again with the first list and resets it, so the gathered lists
    // have to be submitted before then. The allocator is kept until Reset.
    segmentCount = 0;
    state = kGathered;
    return count;
}

// Adds the last chunk's use to the total, under the heap's lock when there is a heap, then drops
// the chunk and the allocator. Reservations fail from here until SetRootSignature names a frame
// heap again.
void CmdList::Reset()
{
    if (chunk.frameHeap)
    {
        std::lock_guard<Platform::SpinLock> guard(chunk.frameHeap->lock);
        chunk.usedTotal += chunk.used;
    }
    else
        chunk.usedTotal += chunk.used;
    chunk.frameHeap = nullptr;
    chunk.used = chunk.capacity = chunk.increment = 0;
    chunk.cpuBase = {0};
    chunk.gpuBase = {0};
    allocator = nullptr;
    state = kReset;
}

// Kind 0 is graphics, any other compute. True means the signature was really set, so root
// arguments have to be set again; false means no open list or no change.
bool CmdList::SetRootSignature(uint32_t kind, ID3D12RootSignature* rootSignature)
{
    if (!openList || (kind == rootSignatureKind && rootSignature == currentRootSignature))
        return false;
    rootSignatureKind = kind;
    currentRootSignature = rootSignature;
    if (kind == 0)
        openList->SetGraphicsRootSignature(rootSignature);
    else
        openList->SetComputeRootSignature(rootSignature);
    // A freshly reset list has no descriptor heaps, so they are bound along with the signature.
    // Both go in one call because each SetDescriptorHeaps call replaces the earlier set.
    NodeDescriptorHeaps& heaps = GetNodeDescriptorHeaps(node);
    FrameDescriptorHeap& frameHeap = heaps.frameHeaps[GetRenderContext().frameSlot % kFrameSlots];
    ID3D12DescriptorHeap* bound[2] = {frameHeap.heap, heaps.samplerHeap.heap};
    if (bound[0] && bound[1])
        openList->SetDescriptorHeaps(2, bound);
    chunk.frameHeap = &frameHeap;
    chunk.usedTotal = 0;
    chunk.allocatedTotal = 0;
    return true;
}

bool CmdList::Refill(uint32_t n)
{
    if (!chunk.frameHeap)
        return false;
    // The sum is taken in 64 bits so a huge n cannot wrap and seem to fit. With 60 of 64 used, 4
    // more fit and 5 go to the frame heap for a new chunk.
    if (chunk.used + uint64_t(n) <= chunk.capacity)
        return true;
    return chunk.frameHeap->Refill(n, chunk);
}

// Gives the GPU address of the next unused descriptor, or 0 when there is no room: with increment
// 32 and 10 used, the base plus 320. It does not advance chunk.used, so a second call without that
// gets the same start.
D3D12_GPU_DESCRIPTOR_HANDLE CmdList::ReserveTable(uint32_t n)
{
    if (!Refill(n))
        return {0};
    return {chunk.gpuBase.ptr + uint64_t(chunk.increment) * chunk.used};
}

D3D12_GPU_DESCRIPTOR_HANDLE CmdList::ReserveNullTable(uint32_t n, uint32_t kind)
{
    // The kind is checked before it is used as an index into nullHeaps.
    if (kind > kDescriptorUAV || !Refill(n))
        return {0};
    const DescriptorHeap& nullHeap = GetNodeDescriptorHeaps(node).nullHeaps[kind];
    // The null descriptors are copied as one run from the heap's start, so n cannot exceed its
    // capacity.
    if (!nullHeap.heap || n > nullHeap.capacity)
    {
        static RendererLog::Site site;
        RendererLog::Counted(site, "ReserveNullTable: %u null descriptors of kind %u are not available", n, kind);
        return {0};
    }
    ID3D12Device* device = GetRenderContext().device;
    // CPU and GPU addresses use the same increment and position, so the returned table is the one
    // just filled.
    D3D12_CPU_DESCRIPTOR_HANDLE destination{chunk.cpuBase.ptr + uint64_t(chunk.increment) * chunk.used};
    if (device && n)
        device->CopyDescriptorsSimple(n, destination, nullHeap.cpuStart,
                                      D3D12_DESCRIPTOR_HEAP_TYPE(chunk.copyHeapType));
    return {chunk.gpuBase.ptr + uint64_t(chunk.increment) * chunk.used};
}

// Commands. A dropped segment (refused OpenSegment) has no open list: nothing is recorded.
void CmdList::ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE view, UINT flags, FLOAT depth, uint8_t stencil,
                                    UINT rectCount, const D3D12_RECT* rects)
{
    // Barriers go in ahead of the command, as in the methods below, so the resource has reached
    // its needed state when the GPU gets there.
    FlushBarriers();
    if (openList)
        openList->ClearDepthStencilView(view, flags, depth, stencil, rectCount, rects);
}

void CmdList::ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE view, const FLOAT color[4], UINT rectCount,
                                    const D3D12_RECT* rects)
{
    FlushBarriers();
    if (openList)
        openList->ClearRenderTargetView(view, color, rectCount, rects);
}

void CmdList::ClearUnorderedAccessViewFloat(D3D12_GPU_DESCRIPTOR_HANDLE gpuView, D3D12_CPU_DESCRIPTOR_HANDLE view,
                                            ID3D12Resource* resource, const FLOAT values[4], UINT rectCount,
                                            const D3D12_RECT* rects)
{
    // The GPU handle has to lie in the descriptor heap bound to the list, so SetRootSignature must
    // have bound the heaps in this segment.
    FlushBarriers();
    if (openList)
        openList->ClearUnorderedAccessViewFloat(gpuView, view, resource, values, rectCount, rects);
}

void CmdList::ClearUnorderedAccessViewUint(D3D12_GPU_DESCRIPTOR_HANDLE gpuView, D3D12_CPU_DESCRIPTOR_HANDLE view,
                                           ID3D12Resource* resource, const UINT values[4], UINT rectCount,
                                           const D3D12_RECT* rects)
{
    FlushBarriers();
    if (openList)
        openList->ClearUnorderedAccessViewUint(gpuView, view, resource, values, rectCount, rects);
}

void CmdList::CopyBufferRegion(ID3D12Resource* destination, UINT64 destinationOffset, ID3D12Resource* source,
                               UINT64 sourceOffset, UINT64 size)
{
    FlushBarriers();
    if (openList)
        openList->CopyBufferRegion(destination, destinationOffset, source, sourceOffset, size);
}

void CmdList::CopyResource(ID3D12Resource* destination, ID3D12Resource* source)
{
    FlushBarriers();
    if (openList)
        openList->CopyResource(destination, source);
}

void CmdList::CopyTextureRegion(const D3D12_TEXTURE_COPY_LOCATION* destination, UINT x, UINT y, UINT z,
                                const D3D12_TEXTURE_COPY_LOCATION* source, const D3D12_BOX* box)
{
    FlushBarriers();
    if (openList)
        openList->CopyTextureRegion(destination, x, y, z, source, box);
}

void CmdList::DiscardResource(ID3D12Resource* resource, const void* region)
{
    FlushBarriers();
    if (openList)
        openList->DiscardResource(resource, region);
}

void CmdList::Dispatch(UINT x, UINT y, UINT z)
{
    FlushBarriers();
    if (openList)
        openList->Dispatch(x, y, z);
}

void CmdList::DrawIndexedInstanced(UINT indexCount, UINT instanceCount, UINT startIndex, int32_t baseVertex,
                                   UINT startInstance)
{
    // Draws test for waiting barriers first and so skip the flush call when there are none.
    if (!pendingBarriers.empty())
        FlushBarriers();
    if (openList)
        openList->DrawIndexedInstanced(indexCount, instanceCount, startIndex, baseVertex, startInstance);
}

void CmdList::DrawInstanced(UINT vertexCount, UINT instanceCount, UINT startVertex, UINT startInstance)
{
    if (!pendingBarriers.empty())
        FlushBarriers();
    if (openList)
        openList->DrawInstanced(vertexCount, instanceCount, startVertex, startInstance);
}

void CmdList::ResolveSubresource(ID3D12Resource* destination, UINT destinationSubresource, ID3D12Resource* source,
                                 UINT sourceSubresource, DXGI_FORMAT format)
{
    FlushBarriers();
    if (openList)
        openList->ResolveSubresource(destination, destinationSubresource, source, sourceSubresource, format);
}
} // namespace Graphics
