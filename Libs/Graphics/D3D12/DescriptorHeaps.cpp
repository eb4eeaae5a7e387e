/*
 * Manages descriptor heaps for each GPU node: CPU-only heaps where views are created, and
 * shader-visible heaps that the GPU reads. Creation runs in a fixed order, because the frame heaps
 * copy null descriptors from the CPU-only null heaps into their front slots. After that a frame
 * heap hands out chunks by moving one index forward under a lock, and Reset moves it back behind
 * the null tables. An epoch number, raised by Create, Reset and Release, lets Holds recognise
 * chunks handed out before such a change.
 */
#include "Graphics/D3D12/DescriptorHeaps.h"

#include "Graphics/D3D12/CmdList.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/ResourceStates.h"
#include "Graphics/RendererLog.h"

#include <algorithm>
#include <mutex>

namespace Graphics
{
namespace
{
// The member pointer names the heap inside NodeDescriptorHeaps, so one table drives both creation
// and release and the two cannot drift apart.
struct StaticHeap
{
    DescriptorHeap NodeDescriptorHeaps::*member;
    uint32_t kind;
    uint32_t count;
};

constexpr StaticHeap kStaticHeaps[] = {
    {&NodeDescriptorHeaps::constantBufferViews, kDescriptorCBV, 32768},
    {&NodeDescriptorHeaps::shaderResourceViews, kDescriptorSRV, 32768},
    {&NodeDescriptorHeaps::unorderedAccessViews, kDescriptorUAV, 32768},
    {&NodeDescriptorHeaps::samplers, kDescriptorSampler, 12},
    {&NodeDescriptorHeaps::renderTargetViews, kDescriptorRTV, 32768},
    {&NodeDescriptorHeaps::depthStencilViews, kDescriptorDSV, 64},
    {&NodeDescriptorHeaps::secondRenderTargetViews, kDescriptorRTV, 256},
};

// Null CBV, SRV and UAV heaps.
constexpr uint32_t kNullCounts[3] = {10, 31, 13};
// A null view has no resource to take its format from, so D3D12 needs one stated.
constexpr DXGI_FORMAT kNullViewFormat = DXGI_FORMAT_R8G8B8A8_UNORM;
} // namespace

// Constant, shader-resource and unordered-access views share one D3D12 heap type, which is the
// default here.
D3D12_DESCRIPTOR_HEAP_TYPE HeapTypeOfKind(uint32_t kind)
{
    switch (kind)
    {
    case kDescriptorSampler:
        return D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER;
    case kDescriptorRTV:
        return D3D12_DESCRIPTOR_HEAP_TYPE_RTV;
    case kDescriptorDSV:
        return D3D12_DESCRIPTOR_HEAP_TYPE_DSV;
    default:
        return D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV;
    }
}

// Releases what it held before, so it can be called again on a live heap. FLAG_NONE makes the heap
// CPU-only, which D3D12 requires of a heap that descriptors are copied from.
bool DescriptorHeap::Create(ID3D12Device* device, uint32_t node, uint32_t heapKind, uint32_t count)
{
    Release();
    D3D12_DESCRIPTOR_HEAP_TYPE type = HeapTypeOfKind(heapKind);
    D3D12_DESCRIPTOR_HEAP_DESC desc{type, count, D3D12_DESCRIPTOR_HEAP_FLAG_NONE, NodeMask(node)};
    if (!device || FAILED(device->CreateDescriptorHeap(&desc, &heap)))
    {
        heap = nullptr;
        return false;
    }
    kind = heapKind;
    capacity = count;
    increment = device->GetDescriptorHandleIncrementSize(type);
    cpuStart = heap->GetCPUDescriptorHandleForHeapStart();
    return true;
}

void DescriptorHeap::Release()
{
    if (heap)
        heap->Release();
    heap = nullptr;
    capacity = 0;
    cpuStart = {0};
}

// Call this after the null heaps are filled, since their contents are copied here. The nullHeaps
// pointer is kept, so the array must outlive this heap. A count below kFirstDynamic is refused
// because the null tables would not fit.
bool FrameDescriptorHeap::Create(ID3D12Device* device, uint32_t node, DescriptorHeap* nullHeaps, uint32_t count)
{
    Release();
    if (!device || !nullHeaps || count < kFirstDynamic)
        return false;
    D3D12_DESCRIPTOR_HEAP_DESC desc{D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV, count,
                                    D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, NodeMask(node)};
    if (FAILED(device->CreateDescriptorHeap(&desc, &heap)))
    {
        heap = nullptr;
        return false;
    }
    heap->SetName(u"Per Frame Descriptor Heap");
    capacity = count;
    heapType = D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV;
    increment = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    cpuStart = heap->GetCPUDescriptorHandleForHeapStart();
    gpuStart = heap->GetGPUDescriptorHandleForHeapStart();
    defaults = nullHeaps;
    defaultCount = 3;
    // UAV, SRV, CBV null tables at the front.
    const uint32_t order[3] = {kDescriptorUAV, kDescriptorSRV, kDescriptorCBV};
    const uint32_t at[3] = {kNullUAVIndex, kNullSRVIndex, kNullCBVIndex};
    for (uint32_t i = 0; i < 3; ++i)
    {
        // The source array is indexed by descriptor kind while the destination follows the fixed
        // null indices. A null heap that does not exist is skipped.
        const DescriptorHeap& source = nullHeaps[order[i]];
        if (source.heap)
            device->CopyDescriptorsSimple(kNullCounts[order[i]], {cpuStart.ptr + uint64_t(increment) * at[i]},
                                          source.cpuStart, D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV);
    }
    nullUAVTable = {gpuStart.ptr + uint64_t(increment) * kNullUAVIndex};
    nullSRVTable = {gpuStart.ptr + uint64_t(increment) * kNullSRVIndex};
    nullCBVTable = {gpuStart.ptr + uint64_t(increment) * kNullCBVIndex};
    next = firstDynamic = kFirstDynamic;
    refused = 0;
    // Chunks from the previous heap carry the old epoch, so Holds rejects them from here on.
    ++epoch;
    return true;
}

void FrameDescriptorHeap::Release()
{
    if (heap)
        heap->Release();
    heap = nullptr;
    capacity = next = firstDynamic = 0;
    ++epoch;
}

namespace
{
void LogHeapFull(uint32_t n, uint32_t next, uint32_t capacity)
{
    static RendererLog::Site site;
    RendererLog::Counted(site, "Frame descriptor heap full: %u descriptors refused (%u of %u used)", n, next, capacity);
}

// Caller holds the heap's lock.
void HandOut(FrameDescriptorHeap& heap, uint32_t n, DescriptorChunk& chunk)
{
    // With next 100, increment 32 and n 16, the chunk starts 3200 bytes into the heap and next
    // becomes 116. CPU and GPU bases use the same offset, so one slot number is valid for both.
    // The caller has already checked the room.
    chunk.used = 0;
    chunk.cpuBase = {heap.cpuStart.ptr + uint64_t(heap.increment) * heap.next};
    chunk.gpuBase = {heap.gpuStart.ptr + uint64_t(heap.increment) * heap.next};
    chunk.capacity = n;
    chunk.increment = heap.increment;
    chunk.heapEpoch = heap.epoch;
    heap.next += n;
}
} // namespace

// Gives exactly n descriptors or fails, leaving the chunk untouched. The sum is formed in 64 bits
// so that a large n cannot wrap past the capacity test.
bool FrameDescriptorHeap::AllocateChunk(uint32_t n, DescriptorChunk& chunk)
{
    std::lock_guard<Platform::SpinLock> guard(lock);
    if (!heap || uint64_t(next) + n > capacity)
    {
        ++refused;
        LogHeapFull(n, next, capacity);
        return false;
    }
    HandOut(*this, n, chunk);
    return true;
}

bool FrameDescriptorHeap::Refill(uint32_t n, DescriptorChunk& chunk)
{
    std::lock_guard<Platform::SpinLock> guard(lock);
    // The comparison comes first because the unsigned subtraction would wrap if next were beyond
    // capacity.
    const uint64_t left = heap && capacity > next ? capacity - next : 0;
    if (left < n)
    {
        ++refused;
        LogHeapFull(n, next, capacity);
        return false;
    }
    // Read before HandOut, which sets used back to 0.
    const uint32_t oldUsed = chunk.used;
    // Takes the larger of the request and the chunk's usual size, cut to what is left: with n 8,
    // chunkSize 256 and 100 left, the chunk gets 100.
    HandOut(*this, uint32_t(std::min<uint64_t>(std::max(n, chunk.chunkSize), left)), chunk);
    chunk.usedTotal += oldUsed;
    chunk.allocatedTotal += chunk.capacity;
    return true;
}

// Makes the whole dynamic range available again while keeping the null tables. The GPU must have
// finished with the old descriptors, because new chunks overwrite the same slots.
void FrameDescriptorHeap::Reset()
{
    std::lock_guard<Platform::SpinLock> guard(lock);
    next = firstDynamic;
    refused = 0;
    ++epoch;
}

// True when the chunk belongs to this heap, has room assigned and was handed out since the last
// epoch change. HandOut does not set frameHeap, so it must be set elsewhere.
bool FrameDescriptorHeap::Holds(const DescriptorChunk& chunk) const
{
    return chunk.frameHeap == this && chunk.capacity != 0 && chunk.heapEpoch == epoch;
}

// Samplers need a heap of their own, since D3D12 does not let them share one with the other view
// types.
bool SamplerHeap::Create(ID3D12Device* device, uint32_t node)
{
    Release();
    D3D12_DESCRIPTOR_HEAP_DESC desc{D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER, kCount,
                                    D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE, NodeMask(node)};
    if (!device || FAILED(device->CreateDescriptorHeap(&desc, &heap)))
    {
        heap = nullptr;
        return false;
    }
    increment = device->GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER);
    cpuStart = heap->GetCPUDescriptorHandleForHeapStart();
    gpuStart = heap->GetGPUDescriptorHandleForHeapStart();
    return true;
}

void SamplerHeap::Release()
{
    if (heap)
        heap->Release();
    heap = nullptr;
}

// The heaps are static and live until the program ends. A node beyond the range gets the last
// entry.
NodeDescriptorHeaps& GetNodeDescriptorHeaps(uint32_t node)
{
    static NodeDescriptorHeaps heaps[kMaxNodes];
    return heaps[node < kMaxNodes ? node : kMaxNodes - 1];
}

bool CreateNodeDescriptorHeaps(ID3D12Device* device, uint32_t node, uint32_t frameCapacity)
{
    if (!device || node >= kMaxNodes)
        return false;
    NodeDescriptorHeaps& heaps = GetNodeDescriptorHeaps(node);
    for (const StaticHeap& entry : kStaticHeaps)
        (heaps.*entry.member).Create(device, node, entry.kind, entry.count);
    // The kinds from CBV to UAV are consecutive and also index nullHeaps and kNullCounts.
    for (uint32_t kind = kDescriptorCBV; kind <= kDescriptorUAV; ++kind)
    {
        DescriptorHeap& nullHeap = heaps.nullHeaps[kind];
        if (!nullHeap.Create(device, node, kind, kNullCounts[kind]))
            continue;
        for (uint32_t i = 0; i < nullHeap.capacity; ++i)
        {
            if (kind == kDescriptorCBV)
            {
                // Address 0 with size 0 is a null constant buffer view.
                D3D12_CONSTANT_BUFFER_VIEW_DESC view{0, 0};
                device->CreateConstantBufferView(&view, nullHeap.At(i));
            }
            else if (kind == kDescriptorSRV)
            {
                D3D12_SHADER_RESOURCE_VIEW_DESC view{};
                view.Format = kNullViewFormat;
                view.ViewDimension = D3D12_SRV_DIMENSION_TEXTURE2D;
                view.Shader4ComponentMapping = D3D12_DEFAULT_SHADER_4_COMPONENT_MAPPING;
                device->CreateShaderResourceView(nullptr, &view, nullHeap.At(i));
            }
            else
            {
                D3D12_UNORDERED_ACCESS_VIEW_DESC view{};
                view.Format = kNullViewFormat;
                view.ViewDimension = D3D12_UAV_DIMENSION_TEXTURE2D;
                device->CreateUnorderedAccessView(nullptr, nullptr, &view, nullHeap.At(i));
            }
        }
    }
    bool created = true;
    // This follows the null heaps because each frame heap copies from them. Create stands before
    // the && so that the remaining heaps are still made after one fails.
    for (FrameDescriptorHeap& frameHeap : heaps.frameHeaps)
        created = frameHeap.Create(device, node, heaps.nullHeaps, frameCapacity) && created;
    return heaps.samplerHeap.Create(device, node) && created;
}

// Releasing twice does no harm, as the Release methods skip a null heap and set the pointer to
// null.
void ReleaseNodeDescriptorHeaps(uint32_t node)
{
    NodeDescriptorHeaps& heaps = GetNodeDescriptorHeaps(node);
    for (const StaticHeap& entry : kStaticHeaps)
        (heaps.*entry.member).Release();
    for (DescriptorHeap& nullHeap : heaps.nullHeaps)
        nullHeap.Release();
    for (FrameDescriptorHeap& frameHeap : heaps.frameHeaps)
        frameHeap.Release();
    heaps.samplerHeap.Release();
}
} // namespace Graphics
