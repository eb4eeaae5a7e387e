#pragma once
// The command queues of each GPU node, each with its fence: signals, CPU and cross-queue
// waits, frame pacing, and the execution of tracked command lists through the node's
// residency manager.
#include "Graphics/CommandRecords.h"
#include "Platform/SpinLock.h"

#include "D3D12/D3D12.h"

#include <atomic>
#include <cstdint>

namespace Graphics
{
class CmdList;

// Queue slots of a node: kGfxQueue (direct), kCopyQueue and kComputeQueue0, the queue
// numbers of the command records. Slots 3-5 (the further compute queues) are never created;
// they are kept so those numbers stay as they are.
constexpr uint32_t kQueueSlots = 6;

// What the queue layer needs of the renderer's device: set at start-up (and by tests).
struct RenderContext
{
    ID3D12Device* device = nullptr;
    uint32_t nodeCount = 1;
    uint32_t frameSlot = 0; // the swap chain's back-buffer index, 0..2
    // Frames completed. Stepped by the main thread at frame end while recording and loading
    // jobs read it: through FrameCounter and StepFrameCounter only.
    alignas(std::atomic_ref<uint64_t>::required_alignment) uint64_t frameCounter = 0;
    void* defaultPipelineState = nullptr; // initial pipeline state of new lists
};
RenderContext& GetRenderContext();

inline uint64_t FrameCounter()
{
    return std::atomic_ref<uint64_t>(GetRenderContext().frameCounter).load(std::memory_order_relaxed);
}
inline void StepFrameCounter()
{
    std::atomic_ref<uint64_t>(GetRenderContext().frameCounter).fetch_add(1, std::memory_order_relaxed);
}

inline uint32_t NodeMask(uint32_t node)
{
    return 1u << node;
}
inline uint32_t AllNodesMask(uint32_t nodeCount)
{
    return nodeCount <= 1 ? 1u : (1u << nodeCount) - 1;
}

class GPUQueue
{
public:
    static constexpr uint32_t kMaxGathered = 6144;

    // The queue of a node and slot (2 x 6).
    static GPUQueue& Get(uint32_t node, uint32_t slot);
    static const char* SlotName(uint32_t slot);
    // Flush on every queue, node then slot; absent queues are skipped.
    static void FlushAll();

    bool Create(ID3D12Device* device, uint32_t node, uint32_t type);
    void Destroy();
    uint64_t Signal();
    // True at once when the value is known complete; otherwise waits for it on the CPU. False
    // when the fence cannot set its event (the cached value is raised anyway).
    bool WaitForValue(uint64_t value);
    // This queue's GPU waits for the other's fence to reach the value.
    bool WaitOnQueue(GPUQueue& other, uint64_t value);
    void Flush();
    // At the end of frame slot s: wait for the value of the frame that used the next slot,
    // then signal this one's.
    void AdvanceFrame(uint32_t frameSlot);
    // Lists of another type are skipped with a line. The fence value signalled after the
    // lists; 0 when nothing ran.
    uint64_t ExecuteCommandLists(uint32_t count, CmdList* const* lists);

    ID3D12CommandQueue* queue = nullptr;
    uint32_t type = 0;
    uint32_t node = 0;
    uint64_t completedValue = 0;
    uint64_t nextValue = 1;
    FenceEvent* event = nullptr;
    ID3D12Fence* fence = nullptr;
    uint64_t frameValues[3] = {};
    Platform::SpinLock signalLock;
    Platform::SpinLock executeLock;
    uint32_t signals = 0;
    uint32_t evicted = 0;
    uint32_t madeResident = 0;
    uint32_t residencySplits = 0;
    bool created = false;

private:
    uint64_t SignalLocked();
};
} // namespace Graphics
