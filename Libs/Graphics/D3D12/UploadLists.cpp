#include "Graphics/D3D12/UploadLists.h"

#include "Graphics/D3D12/CmdList.h"
#include "Graphics/D3D12/GPUQueue.h"

#include "Platform/SpinLock.h"

#include <mutex>

namespace Graphics
{
namespace
{
struct UploadState
{
    CmdList lists[kMaxNodes][kUploadLists];
    // Readers record (each on its own list); the flush is the writer.
    Platform::ReaderWriterSpinLock gate;
    // Threads outside the job pool share list 0.
    Platform::SpinLock sharedListLock;
    uint64_t ring[kMaxNodes][3] = {};
    uint32_t ringIndex = 0;
    uint32_t nodeCount = 0;
};

UploadState& State()
{
    static UploadState state;
    return state;
}

// Opens the list's segment when none is open; null when the list cannot record.
CmdList* ListForRecording(UploadState& state, uint32_t node, uint32_t index)
{
    CmdList& list = state.lists[node][index];
    if (!list.IsCreated())
        return nullptr;
    if (!list.openList && !list.OpenSegment(list.allocators[list.allocatorIndex]))
        return nullptr;
    return &list;
}

template <class Record> void RecordUpload(uint32_t node, int32_t worker, Record record)
{
    UploadState& state = State();
    if (node >= state.nodeCount)
        return;
    uint32_t index = worker > 0 && worker < int32_t(kUploadLists) ? uint32_t(worker) : 0;
    Platform::ReadSpinLockGuard reader(state.gate);
    if (index == 0)
    {
        std::lock_guard<Platform::SpinLock> shared(state.sharedListLock);
        if (CmdList* list = ListForRecording(state, node, 0))
            record(*list);
        return;
    }
    if (CmdList* list = ListForRecording(state, node, index))
        record(*list);
}
} // namespace

CmdList& GetUploadList(uint32_t node, uint32_t index)
{
    return State().lists[node < kMaxNodes ? node : 0][index < kUploadLists ? index : 0];
}

bool CreateUploadLists(ID3D12Device* device, uint32_t nodeCount, ID3D12RootSignature* defaultRootSignature)
{
    UploadState& state = State();
    if (!device || nodeCount == 0)
        return false;
    state.nodeCount = nodeCount > kMaxNodes ? kMaxNodes : nodeCount;
    for (uint32_t node = 0; node < state.nodeCount; ++node)
    {
        for (uint32_t i = 0; i < kUploadLists; ++i)
        {
            CmdList& list = state.lists[node][i];
            for (ID3D12CommandAllocator*& allocator : list.allocators)
            {
                if (FAILED(device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, &allocator)))
                {
                    allocator = nullptr;
                    return false;
                }
            }
            list.allocatorIndex = 0;
            if (!list.Startup(device, node, D3D12_COMMAND_LIST_TYPE_DIRECT, list.allocators[0]))
                return false;
            list.Begin(D3D12_COMMAND_LIST_TYPE_DIRECT, defaultRootSignature, i);
        }
    }
    state.ringIndex = 0;
    for (auto& ring : state.ring)
        ring[0] = ring[1] = ring[2] = 0;
    return true;
}

void ReleaseUploadLists()
{
    UploadState& state = State();
    for (auto& lists : state.lists)
    {
        for (CmdList& list : lists)
        {
            for (ID3D12CommandAllocator*& allocator : list.allocators)
            {
                if (allocator)
                    allocator->Release();
                allocator = nullptr;
            }
            list.Shutdown();
            list.Reset();
            list.touched.clear();
            list.segmentCount = 0;
        }
    }
    state.nodeCount = 0;
}

void UploadCopyTextureRegion(uint32_t node, int32_t worker, const D3D12_TEXTURE_COPY_LOCATION& source,
                             const D3D12_TEXTURE_COPY_LOCATION& destination, TrackedResource& destinationRecord,
                             uint32_t x, uint32_t y)
{
    RecordUpload(node, worker, [&](CmdList& list) {
        list.RequireState(destinationRecord, D3D12_RESOURCE_STATE_COPY_DEST);
        list.CopyTextureRegion(&destination, x, y, 0, &source, nullptr);
    });
}

void UploadCopyBufferRegion(uint32_t node, int32_t worker, ID3D12Resource* source, uint64_t sourceOffset, uint64_t size,
                            TrackedResource& destination, uint64_t destinationOffset)
{
    RecordUpload(node, worker, [&](CmdList& list) {
        list.RequireState(destination, D3D12_RESOURCE_STATE_COPY_DEST);
        list.CopyBufferRegion(destination.resource[node], destinationOffset, source, sourceOffset, size);
    });
}

void FlushUploadLists()
{
    UploadState& state = State();
    Platform::WriteSpinLockGuard writer(state.gate);
    for (uint32_t node = 0; node < state.nodeCount; ++node)
    {
        CmdList* lists[kUploadLists];
        for (uint32_t i = 0; i < kUploadLists; ++i)
        {
            CmdList& list = state.lists[node][i];
            if (list.openList)
                list.CloseSegment();
            list.SnapshotStates();
            list.ResolveStates();
            lists[i] = &list;
        }
        state.ring[node][state.ringIndex] = GPUQueue::Get(node, kGfxQueue).ExecuteCommandLists(kUploadLists, lists);
    }
    state.ringIndex = (state.ringIndex + 1) % 3;
    for (uint32_t node = 0; node < state.nodeCount; ++node)
    {
        GPUQueue& queue = GPUQueue::Get(node, kGfxQueue);
        if (queue.created)
            queue.WaitForValue(state.ring[node][state.ringIndex]);
        for (uint32_t i = 0; i < kUploadLists; ++i)
        {
            CmdList& list = state.lists[node][i];
            list.Reset();
            list.allocatorIndex = (list.allocatorIndex + 1) % 3;
            if (list.allocators[list.allocatorIndex])
                list.allocators[list.allocatorIndex]->Reset();
        }
    }
}
} // namespace Graphics
