/*
 * Brings the renderer's device-side objects up in dependency order and takes them down again,
 * keeping what it must release in one shared ManagerState. StartResourceManager resets the render
 * context, then makes the queues, translator allocators, command lists, upload root signature and
 * upload lists, and finally each node's heaps and residency manager. The first essential failure
 * skips the remaining steps and runs TearDown, the same routine that ends a normal stop. The
 * started flag is set last on the way up and cleared first on the way down, and the frame-end and
 * adapter calls do nothing useful until it is set.
 */
#include "Graphics/D3D12/ResourceManagerStartup.h"

#include "Graphics/D3D12/CmdListPool.h"
#include "Graphics/D3D12/CommandTranslator.h"
#include "Graphics/D3D12/DescriptorHeaps.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/Residency.h"
#include "Graphics/D3D12/ResourceStates.h"
#include "Graphics/D3D12/ResourceTables.h"
#include "Graphics/D3D12/Textures.h"
#include "Graphics/D3D12/UploadLists.h"
#include "Graphics/RendererLog.h"

#include "D3D12/D3D12RootSignature.h"

#include <atomic>

namespace Graphics
{
namespace
{
// Every recorded list takes its tables from 512-descriptor chunks of the frame heap: room for
// 256 lists a frame (a million descriptors per heap would make every test start-up slow).
constexpr uint32_t kFrameDescriptors = 131072;
// Read while the heaps are being made, so a new value leaves the heaps of a running manager as
// they are.
std::atomic<uint32_t> s_frameDescriptors{kFrameDescriptors};
constexpr uint32_t kMaxPagingLatency = 90;

struct ManagerState
{
    // Published with release order after the other fields are filled, so a thread that reads true
    // with acquire order also sees them.
    std::atomic<bool> started{false};
    ID3D12RootSignature* uploadRootSignature = nullptr;
    IDXGIAdapter3* adapter = nullptr; // the residency manager asks it for budgets while it runs
    uint32_t nodeCount = 0;           // nodes whose queues, heaps and residency were made
    uint32_t residencyNodes = 0;      // nodes whose residency manager started
    uint32_t heapNodes = 0;           // nodes whose descriptor heaps were made
};

// The state is built on the first call, and the language makes that first construction
// thread-safe.
ManagerState& GetManagerState()
{
    static ManagerState state;
    return state;
}

// Returns null when serializing or creating fails. The caller owns the returned reference;
// TearDown gives it back.
ID3D12RootSignature* CreateEmptyRootSignature(ID3D12Device* device)
{
    const D3D12_ROOT_SIGNATURE_DESC empty{};
    ID3DBlob* blob = nullptr;
    if (FAILED(D3D12SerializeRootSignature(&empty, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr)))
        return nullptr;
    ID3D12RootSignature* signature = nullptr;
    if (FAILED(device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &signature)))
        signature = nullptr;
    // Reached on success and on failure of the creation alike, so the serialized blob never leaks.
    blob->Release();
    return signature;
}

// The direct queue of every node (false when one fails); the copy queues, and the compute
// queues when asked for, count as made when the last node's was.
bool CreateQueues(ID3D12Device* device, const ResourceManagerStart& start, ResourceManagerStarted& started)
{
    for (uint32_t node = 0; node < start.nodeCount; ++node)
        if (!GPUQueue::Get(node, kGfxQueue).Create(device, node, D3D12_COMMAND_LIST_TYPE_DIRECT))
            return false;
    started.copyQueues = true;
    for (uint32_t node = 0; node < start.nodeCount; ++node)
        started.copyQueues = GPUQueue::Get(node, kCopyQueue).Create(device, node, D3D12_COMMAND_LIST_TYPE_COPY);
    started.computeQueues = false;
    if (start.computeQueues)
    {
        started.computeQueues = true;
        for (uint32_t node = 0; node < start.nodeCount; ++node)
            started.computeQueues =
                GPUQueue::Get(node, kComputeQueue0).Create(device, node, D3D12_COMMAND_LIST_TYPE_COMPUTE);
    }
    return true;
}

// Undoes whatever the start made, in reverse order.
void TearDown(ManagerState& state)
{
    // The upload lists go before the root signature they were created with, and the queues before
    // the residency managers they execute through.
    ReleaseUploadLists();
    StopCommandTranslators();
    CmdListPool::Shutdown();
    // Visits every possible slot, because a start that failed among the queues leaves no count of
    // those it made.
    for (uint32_t node = 0; node < kMaxNodes; ++node)
        for (uint32_t slot = 0; slot < kQueueSlots; ++slot)
            GPUQueue::Get(node, slot).Destroy();
    // Only nodes counted as finished are released. With two nodes, if node 1's heaps succeed but
    // its residency fails, heapNodes is 2 and residencyNodes is 1, so both heaps are released and
    // only node 0's residency is shut down.
    for (uint32_t node = 0; node < state.heapNodes; ++node)
        ReleaseNodeDescriptorHeaps(node);
    for (uint32_t node = 0; node < state.residencyNodes; ++node)
        ResidencyManager::Get(node).Shutdown();
    if (state.uploadRootSignature)
        state.uploadRootSignature->Release();
    state.uploadRootSignature = nullptr;
    // Released after the residency managers have shut down, since they query it for budgets while
    // they run.
    if (state.adapter)
        state.adapter->Release();
    state.adapter = nullptr;
    state.nodeCount = state.residencyNodes = state.heapNodes = 0;
    GetRenderContext() = RenderContext();
}
} // namespace

// Passing 0 restores the default of 131072.
void SetFrameDescriptorCount(uint32_t count)
{
    s_frameDescriptors.store(count != 0 ? count : kFrameDescriptors);
}

bool StartResourceManager(ID3D12Device* device, IDXGIAdapter1* adapter, const ResourceManagerStart& start,
                          ResourceManagerStarted* startedOut)
{
    static RendererLog::Site failed;
    static RendererLog::Site notPreallocated;
    ManagerState& state = GetManagerState();
    // A repeated start succeeds without touching the running state; startedOut is not written in
    // that case.
    if (state.started.load(std::memory_order_acquire))
        return true;
    if (device == nullptr || adapter == nullptr)
        return false;
    ResourceManagerStarted started;
    const uint32_t nodeCount = start.nodeCount < kMaxNodes ? start.nodeCount : kMaxNodes;
    RenderContext& context = GetRenderContext();
    context = RenderContext();
    context.device = device;
    context.nodeCount = nodeCount;
    state.nodeCount = nodeCount;
    // Both the failure flag and the name that is logged: once it is set, each later step is
    // skipped, so the log names the first failure.
    const char* step = nullptr;
    void* adapter3 = nullptr;
    // A successful query adds a reference, which the state holds until TearDown.
    if (FAILED(adapter->QueryInterface(IID_IDXGIAdapter3, &adapter3)))
        step = "adapter";
    else
        state.adapter = static_cast<IDXGIAdapter3*>(adapter3);
    if (!step && !CreateQueues(device, start, started))
        step = "queues";
    // Each recording worker's direct and compute translator gets its own allocator ring.
    for (uint32_t worker = 0; !step && worker < CommandTranslator::kWorkers; ++worker)
        if (!CommandTranslator::Get(D3D12_COMMAND_LIST_TYPE_DIRECT, worker)
                 .CreateAllocators(device, D3D12_COMMAND_LIST_TYPE_DIRECT) ||
            !CommandTranslator::Get(D3D12_COMMAND_LIST_TYPE_COMPUTE, worker)
                 .CreateAllocators(device, D3D12_COMMAND_LIST_TYPE_COMPUTE))
            step = "command translators";
    if (!step)
    {
        // A failure here is logged but leaves step null, because the pools can make lists on
        // demand.
        started.listsPreallocated = CmdListPool::Preallocate(device, nodeCount, start.directLists, start.computeLists);
        if (!started.listsPreallocated)
            RendererLog::Counted(notPreallocated, "FAILED TO PREALLOCATE COMMAND LISTS!");
    }
    // The test on step comes first, so after an earlier failure no signature is created and the
    // pointer stays null.
    if (!step && !(state.uploadRootSignature = CreateEmptyRootSignature(device)))
        step = "root signature";
    if (!step && !CreateUploadLists(device, nodeCount, state.uploadRootSignature))
        step = "upload lists";
    for (uint32_t node = 0; !step && node < nodeCount; ++node)
    {
        if (!CreateNodeDescriptorHeaps(device, node, s_frameDescriptors.load()))
            step = "descriptor heaps";
        else
            state.heapNodes = node + 1;
        // A queue executes through its node's residency manager: the start needs it.
        if (!step && FAILED(ResidencyManager::Get(node).Initialize(device, node, state.adapter, kMaxPagingLatency)))
            step = "residency";
        else if (!step)
            state.residencyNodes = node + 1;
    }
    if (step)
    {
        RendererLog::Counted(failed, "Resource manager start failed: %s", step);
        // The started flag is still false here and the state is emptied, so a later call can try
        // again from the beginning.
        TearDown(state);
        return false;
    }
    if (startedOut)
        *startedOut = started;
    state.started.store(true, std::memory_order_release);
    return true;
}

void StopResourceManager()
{
    ManagerState& state = GetManagerState();
    // The exchange lets one caller through: a second or concurrent stop sees false and returns.
    // From here on the adapter getter gives null and the frame end does nothing.
    if (!state.started.exchange(false, std::memory_order_acq_rel))
        return;
    // Uploads are flushed ahead of the queues, so that the queue flush comes after the work they
    // add.
    FlushUploadLists();
    GPUQueue::FlushAll();
    // The lock is held from clearing the records until the storage is freed, so code that takes it
    // never finds a record pointing at freed storage.
    ResourceManager::LockResourceTables();
    // Every allocation goes below: no record may keep pointing into one.
    for (uint32_t handle = 0; handle < kConstantBufferHandles; ++handle)
        GetConstantBufferRecord(handle) = BufferHandleRecord{};
    for (uint32_t handle = 0; handle < kVertexBufferHandles; ++handle)
        GetVertexBufferRecord(handle) = BufferHandleRecord{};
    for (uint32_t handle = 0; handle < kIndexBufferHandles; ++handle)
        GetIndexBufferRecord(handle) = BufferHandleRecord{};
    ResourceManager::ShutdownBufferResources();
    ReleaseAllTextures();
    ResourceManager::UnlockResourceTables();
    TearDown(state);
}

bool IsResourceManagerStarted()
{
    return GetManagerState().started.load(std::memory_order_acquire);
}

// While stopped, the frame counter does not advance either.
void EndResourceManagerFrame()
{
    if (!IsResourceManagerStarted())
        return;
    FlushUploadLists();
    StepFrameCounter();
}
IDXGIAdapter3* GetResourceManagerAdapter()
{
    // No reference is added for the caller, and the manager drops its own on stop, so a pointer
    // kept longer needs its own AddRef.
    return IsResourceManagerStarted() ? GetManagerState().adapter : nullptr;
}
} // namespace Graphics
