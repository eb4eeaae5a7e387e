/*
 * Ends a frame on the CPU side and readies the next one's slot, and keeps the table lock that
 * spans submission and frame step. Submission locks the resource tables and collects the streams
 * it saw; IncFrame later takes over that lock, or takes its own, resets those streams, recycles
 * resources and unlocks. Queues advance under the old frame slot, and only then does the swap
 * chain choose the new one, whose descriptor heaps are rewound last. One static state object holds
 * the lock flag, both collections and the figures reported to the application.
 */
#include "Graphics/D3D12/FrameStep.h"

#include "Graphics/D3D12/BufferStorage.h"
#include "Graphics/D3D12/CommandTranslator.h"
#include "Graphics/D3D12/DebugMessages.h"
#include "Graphics/D3D12/DescriptorHeaps.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/RendererSettings.h"
#include "Graphics/D3D12/ResourceManagerStartup.h"
#include "Graphics/D3D12/TransientPool.h"
#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/FrameLists.h"
#include "Graphics/NodePageSource.h"
#include "Graphics/Renderer.h"
#include "Graphics/SubmissionList.h"

#include "D3D12/D3D12.h"
#include "Platform/ProfileScope.h"
#include "Platform/Time.h"

#include <atomic>

namespace Graphics
{
namespace
{
// The limit handed to CollectFrameLists for the pair array, which has exactly this many entries.
constexpr uint32_t kPairCapacity = 4096;

// The streams and node pairs gathered from the submission list at one moment, kept so they can be
// reset after the list itself has changed.
struct FrameCollection
{
    CommandStream* streams[SubmissionList::kCapacity] = {};
    NodeStreamPair pairs[kPairCapacity] = {};
    uint32_t streamCount = 0;
    uint32_t pairCount = 0;

    void Collect() { CollectFrameLists(pairCount, streamCount, streams, pairs, kPairCapacity); }
    void Reset()
    {
        for (uint32_t i = 0; i < streamCount; ++i)
            streams[i]->Reset();
        for (uint32_t i = 0; i < pairCount; ++i)
            pairs[i].node->Reset();
        // Clearing the counts makes a second Reset do nothing until the next Collect.
        streamCount = pairCount = 0;
    }
};

struct FrameStepState
{
    // True while submission holds the table lock on behalf of the frame. It is changed only by
    // exchange, so just one caller sees each change and the lock is taken and given back once.
    std::atomic<bool> tablesLocked{false};
    float pacingSeconds = 0.0f;
    uint64_t videoMemory[4] = {};
    FrameCollection submitted; // taken by submission before empty draw sets are dropped
    FrameCollection remaining; // what the list holds at the frame step
};

FrameStepState& GetFrameStepState()
{
    static FrameStepState state;
    return state;
}

// Resets the streams and memory nodes that took part in the frame: those submission saw
// (dropped sets included) and those of sets submitted since.
void ResetFrameStreams()
{
    FrameStepState& state = GetFrameStepState();
    // Collected before EndFrame, while the list still holds its sets. A stream found in both
    // collections is reset twice.
    state.remaining.Collect();
    state.submitted.Reset();
    state.remaining.Reset();
    SubmissionList::EndFrame();
}
} // namespace

namespace Internal
{
void LockTablesForFrame()
{
    FrameStepState& state = GetFrameStepState();
    // Exchange returns the earlier value, so only the call that turns false into true goes on to
    // lock.
    if (state.tablesLocked.exchange(true))
        return; // a second submission in one frame keeps the lock it has
    ResourceManager::LockResourceTables();
}

void CollectSubmittedFrame()
{
    GetFrameStepState().submitted.Collect();
}

void UnlockTablesForFrame()
{
    // Does nothing when no lock is held, or when IncFrame has already cleared the flag and taken
    // over the unlock.
    if (GetFrameStepState().tablesLocked.exchange(false))
        ResourceManager::UnlockResourceTables();
}

// Reads the figures for adapter node 0 only. Both structures start zeroed, so without an adapter
// four zeros are stored.
void StoreVideoMemoryInfo()
{
    IDXGIAdapter3* adapter = GetResourceManagerAdapter();
    DXGI_QUERY_VIDEO_MEMORY_INFO local{}, nonLocal{};
    if (adapter)
    {
        adapter->QueryVideoMemoryInfo(0, DXGI_MEMORY_SEGMENT_GROUP_LOCAL, &local);
        adapter->QueryVideoMemoryInfo(0, DXGI_MEMORY_SEGMENT_GROUP_NON_LOCAL, &nonLocal);
    }
    Renderer::SetVideoMemoryInfo(local.CurrentUsage, local.Budget, nonLocal.CurrentUsage, nonLocal.Budget);
}

void DrainDeviceMessages()
{
    ID3D12Device* device = GetRenderContext().device;
    if (!device)
        return;
    void* queue = nullptr;
    // The info queue exists only when the D3D12 debug layer is active, so on a normal device the
    // query fails and there is nothing to drain.
    if (FAILED(device->QueryInterface(IID_ID3D12InfoQueue, &queue)) || !queue)
        return;
    DrainDebugMessages(static_cast<ID3D12InfoQueue*>(queue));
    // Gives back the reference that QueryInterface added.
    static_cast<ID3D12InfoQueue*>(queue)->Release();
}
} // namespace Internal

void Renderer::WaitForGPUIdle()
{
    GPUQueue::FlushAll();
}

void Renderer::SetVideoMemoryInfo(uint64_t localUsage, uint64_t localBudget, uint64_t nonLocalUsage,
                                  uint64_t nonLocalBudget)
{
    uint64_t* figures = GetFrameStepState().videoMemory;
    figures[0] = localUsage;
    figures[1] = localBudget;
    figures[2] = nonLocalUsage;
    figures[3] = nonLocalBudget;
}

void Renderer::GetVideoMemoryInfo(uint64_t figures[4])
{
    for (uint32_t i = 0; i < 4; ++i)
        figures[i] = GetFrameStepState().videoMemory[i];
}

// Clears every field first and fills in only the submission time; a measured 0.002 seconds is
// reported as 2 ms.
void Renderer::GetFrameStats(FrameStats& stats)
{
    stats = FrameStats();
    stats.submissionMs = GetFrameStepState().pacingSeconds * 1000.0f;
}

uint32_t Renderer::GetFrameSlot()
{
    return GetRenderContext().frameSlot;
}

// The order of the steps matters: queues advance before the slot changes, the tables are locked
// before streams are reset and resources recycled, and the new slot's heaps are rewound at the
// end.
void Renderer::IncFrame()
{
    FrameStepState& state = GetFrameStepState();
    Internal::DrainDeviceMessages();
    if (GetRendererSettings().waitForIdle)
        WaitForGPUIdle();
    RenderContext& context = GetRenderContext();
    {
        static std::atomic<uint64_t> counter{0};
        Platform::ProfileScope scope("Graphics_SubmissionIncFrame", 0.03, &counter);
        const int64_t start = Platform::GetCounter();
        // Slots without a queue are skipped. The frame slot passed here is still that of the frame
        // just finished.
        for (uint32_t node = 0; node < 2; ++node)
            for (uint32_t slot = 0; slot < kQueueSlots; ++slot)
                if (GPUQueue::Get(node, slot).queue)
                    GPUQueue::Get(node, slot).AdvanceFrame(context.frameSlot);
        // Covers the time spent advancing all the queues, and is what GetFrameStats reports.
        state.pacingSeconds = float(double(Platform::GetCounter() - start) * Platform::GetCounterPeriod());
    }
    {
        static std::atomic<uint64_t> counter{0};
        Platform::ProfileScope scope("Graphics_SwapChainIncFrame", 0.01, &counter);
        uint32_t index = 0;
        // If no swap chain index is available the slot stays as it was. The modulo keeps it below
        // three: index 3 gives slot 0.
        if (Internal::GetSwapChainIndex(index))
            context.frameSlot = index % kFrameSlots;
        Internal::AdvanceFrameCounter();
    }
    for (uint32_t worker = 0; worker < CommandTranslator::kWorkers; ++worker)
    {
        CommandTranslator::Get(D3D12_COMMAND_LIST_TYPE_DIRECT, worker).NextFrame();
        CommandTranslator::Get(D3D12_COMMAND_LIST_TYPE_COMPUTE, worker).NextFrame();
    }
    // Takes over the lock submission left, if there was one. Clearing the flag here means the
    // unlock below is the only one, and a later UnlockTablesForFrame finds nothing to release.
    const bool locked = state.tablesLocked.exchange(false);
    if (!locked)
        ResourceManager::LockResourceTables();
    {
        static std::atomic<uint64_t> counter{0};
        Platform::ProfileScope scope("Graphics_ResourceListsIncFrame", 0.01, &counter);
        // Nodes are reset before a released one can be deleted by the recycling below.
        ResetFrameStreams();
    }
    {
        static std::atomic<uint64_t> counter{0};
        Platform::ProfileScope scope("Graphics_ReapAndReleaseIncFrame", 0.01, &counter);
        // Runs under the same lock as the resets above, which is released straight afterwards.
        RecycleResourceLists();
        ResourceManager::UnlockResourceTables();
    }
    {
        static std::atomic<uint64_t> counter{0};
        Platform::ProfileScope scope("Graphics_FlipFrameIncFrame", 0.01, &counter);
        NodePageSource::BeginFrame();
        EndResourceManagerFrame();
        TransientPool::BeginFrame();
        Internal::ResetRecordingJobCount();
        if (IsResourceManagerStarted())
        {
            // Every node records into its own frame heap; each is reused from the same slot.
            for (uint32_t node = 0; node < context.nodeCount; ++node)
                GetNodeDescriptorHeaps(node).frameHeaps[context.frameSlot % kFrameSlots].Reset();
        }
    }
}
} // namespace Graphics
