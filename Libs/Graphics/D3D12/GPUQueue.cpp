/*
 * Submits tracked command lists to the D3D12 queue of a node and slot, and uses a fence per queue
 * to tell how far the GPU has come. Create makes the queue and its fence; ExecuteCommandLists
 * gathers lists, hands them to the node's residency manager and signals a value that WaitForValue
 * or WaitOnQueue can wait for. AdvanceFrame uses the same kind of values to pace frames over three
 * slots. Submission is serialised by executeLock, signalling and event waits by signalLock.
 */
#include "Graphics/D3D12/GPUQueue.h"

#include "Graphics/D3D12/CmdList.h"
#include "Graphics/D3D12/Residency.h"
#include "Graphics/RendererLog.h"

#include <mutex>

namespace Graphics
{
RenderContext& GetRenderContext()
{
    static RenderContext context;
    return context;
}

GPUQueue& GPUQueue::Get(uint32_t node, uint32_t slot)
{
    // Out-of-range arguments are clamped to the last entry, so node 7 with slot 9 yields node 1,
    // slot 5 instead of reading past the array.
    static GPUQueue queues[kMaxNodes][kQueueSlots];
    return queues[node < kMaxNodes ? node : kMaxNodes - 1][slot < kQueueSlots ? slot : kQueueSlots - 1];
}

const char* GPUQueue::SlotName(uint32_t slot)
{
    constexpr const char* kNames[kQueueSlots] = {"GfxQueue",      "CopyQueue",     "ComputeQueue0",
                                                 "ComputeQueue1", "ComputeQueue2", "ComputeQueue3"};
    return slot < kQueueSlots ? kNames[slot] : "";
}

void GPUQueue::FlushAll()
{
    for (uint32_t node = 0; node < kMaxNodes; ++node)
    {
        for (uint32_t slot = 0; slot < kQueueSlots; ++slot)
            Get(node, slot).Flush();
    }
}

bool GPUQueue::Create(ID3D12Device* device, uint32_t nodeIndex, uint32_t listType)
{
    if (created || !device || nodeIndex >= kMaxNodes)
        return false;
    D3D12_COMMAND_QUEUE_DESC desc{D3D12_COMMAND_LIST_TYPE(listType),
                                  listType == D3D12_COMMAND_LIST_TYPE_DIRECT ? D3D12_COMMAND_QUEUE_PRIORITY_HIGH
                                                                             : D3D12_COMMAND_QUEUE_PRIORITY_NORMAL,
                                  0, NodeMask(nodeIndex)};
    if (FAILED(device->CreateCommandQueue(&desc, &queue)))
    {
        queue = nullptr;
        return false;
    }
    if (FAILED(device->CreateFence(0, 0, &fence)))
    {
        fence = nullptr;
        queue->Release();
        queue = nullptr;
        return false;
    }
    type = listType;
    node = nodeIndex;
    // The new fence starts at 0 and the first signal is 1, so the zeroed frame values count as
    // complete and a wait for them returns at once.
    completedValue = 0;
    nextValue = 1;
    for (uint64_t& value : frameValues)
        value = 0;
    signals = evicted = madeResident = residencySplits = 0;
    event = new FenceEvent();
    created = true;
    return true;
}

void GPUQueue::Destroy()
{
    if (!created)
        return;
    queue->Release();
    fence->Release();
    queue = nullptr;
    fence = nullptr;
    delete event;
    event = nullptr;
    created = false;
}

// The caller holds signalLock: taking a number and signalling it must not interleave with another
// thread, or the fence could be given a smaller value after a larger one.
uint64_t GPUQueue::SignalLocked()
{
    uint64_t value = nextValue;
    ++signals;
    nextValue = value + 1;
    queue->Signal(fence, value);
    return value;
}

uint64_t GPUQueue::Signal()
{
    std::lock_guard<Platform::SpinLock> guard(signalLock);
    return SignalLocked();
}

bool GPUQueue::WaitForValue(uint64_t value)
{
    if (value <= completedValue)
        return true;
    uint64_t reached = fence->GetCompletedValue();
    if (reached > completedValue)
        completedValue = reached;
    if (value <= completedValue)
        return true;
    // The queue has a single event, so waiters take turns; Signal takes the same lock and is held
    // up until the wait ends.
    std::lock_guard<Platform::SpinLock> guard(signalLock);
    HRESULT result = fence->SetEventOnCompletion(value, event);
    // A refused event would never be set: waiting for it would hang.
    if (SUCCEEDED(result))
        event->Wait();
    completedValue = value;
    return SUCCEEDED(result);
}

bool GPUQueue::WaitOnQueue(GPUQueue& other, uint64_t value)
{
    if (!created || !other.created)
        return false;
    return SUCCEEDED(queue->Wait(other.fence, value));
}

void GPUQueue::Flush()
{
    if (!created)
        return;
    WaitForValue(Signal());
}

void GPUQueue::AdvanceFrame(uint32_t frameSlot)
{
    if (!created)
        return;
    // Slot 0 waits for slot 1's value and slot 2 for slot 0's. With the slots used in turn, that
    // value was signalled two frames ago.
    frameSlot %= 3;
    WaitForValue(frameValues[(frameSlot + 1) % 3]);
    frameValues[frameSlot] = Signal();
}

uint64_t GPUQueue::ExecuteCommandLists(uint32_t count, CmdList* const* lists)
{
    if (!created)
        return 0;
    ID3D12CommandList* gathered[kMaxGathered] = {};
    ResidencySet* sets[kMaxGathered] = {};
    uint32_t total = 0;
    for (uint32_t i = 0; i < count && lists; ++i)
    {
        CmdList* list = lists[i];
        if (!list)
            continue;
        if (list->queueType != type)
        {
            static RendererLog::Site site;
            RendererLog::Counted(site, "Trying to execute command list on the wrong type of queue!  Skipping...");
            continue;
        }
        // Room for the most one list can gather is checked beforehand, because Gather writes
        // straight into the arrays from total on.
        if (total + CmdList::kMaxGathered > kMaxGathered)
        {
            static RendererLog::Site site;
            RendererLog::Counted(site, "Too many command lists in one execution: %u lists skipped", count - i);
            break;
        }
        total += list->Gather(gathered + total, sets + total);
    }
    if (total == 0)
        return 0;
    ExecutionResult result;
    {
        // This lock ends before signalLock is taken, so another thread may submit in between. The
        // value returned still follows these lists; it may then cover the other thread's lists
        // too.
        std::lock_guard<Platform::SpinLock> guard(executeLock);
        ResidencyManager::Get(node).ExecuteCommandLists(queue, gathered, sets, total, &result);
    }
    uint64_t value;
    {
        std::lock_guard<Platform::SpinLock> guard(signalLock);
        value = SignalLocked();
    }
    evicted += result.evicted;
    madeResident += result.madeResident;
    residencySplits += result.splits;
    return value;
}
} // namespace Graphics
