#include "Graphics/D3D12/ResourceManagerStartup.h"

#include "Graphics/D3D12/CmdListPool.h"
#include "Graphics/D3D12/CommandTranslator.h"
#include "Graphics/D3D12/DescriptorHeaps.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/Residency.h"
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
std::atomic<uint32_t> s_frameDescriptors{kFrameDescriptors};
constexpr uint32_t kMaxPagingLatency = 90;

struct ManagerState
{
    std::atomic<bool> started{false};
    ID3D12RootSignature* uploadRootSignature = nullptr;
    IDXGIAdapter3* adapter = nullptr; // the residency manager asks it for budgets while it runs
    bool residency = false;
    bool heaps = false;
};

ManagerState& GetManagerState()
{
    static ManagerState state;
    return state;
}

ID3D12RootSignature* CreateEmptyRootSignature(ID3D12Device* device)
{
    const D3D12_ROOT_SIGNATURE_DESC empty{};
    ID3DBlob* blob = nullptr;
    if (FAILED(D3D12SerializeRootSignature(&empty, D3D_ROOT_SIGNATURE_VERSION_1_0, &blob, nullptr)))
        return nullptr;
    ID3D12RootSignature* signature = nullptr;
    if (FAILED(device->CreateRootSignature(0, blob->GetBufferPointer(), blob->GetBufferSize(), &signature)))
        signature = nullptr;
    blob->Release();
    return signature;
}

bool CreateQueues(ID3D12Device* device)
{
    return GPUQueue::Get(0, kGfxQueue).Create(device, 0, D3D12_COMMAND_LIST_TYPE_DIRECT)
        && GPUQueue::Get(0, kCopyQueue).Create(device, 0, D3D12_COMMAND_LIST_TYPE_COPY)
        && GPUQueue::Get(0, kComputeQueue0).Create(device, 0, D3D12_COMMAND_LIST_TYPE_COMPUTE);
}

// Undoes whatever the start made, in reverse order.
void TearDown(ManagerState& state)
{
    ReleaseUploadLists();
    StopCommandTranslators();
    CmdListPool::Shutdown();
    for (uint32_t slot = 0; slot < kQueueSlots; ++slot)
        GPUQueue::Get(0, slot).Destroy();
    if (state.heaps)
        ReleaseNodeDescriptorHeaps(0);
    if (state.residency)
        ResidencyManager::Get(0).Shutdown();
    if (state.uploadRootSignature)
        state.uploadRootSignature->Release();
    state.uploadRootSignature = nullptr;
    if (state.adapter)
        state.adapter->Release();
    state.adapter = nullptr;
    state.residency = state.heaps = false;
    GetRenderContext() = RenderContext();
}
} // namespace

void SetFrameDescriptorCount(uint32_t count)
{
    s_frameDescriptors.store(count != 0 ? count : kFrameDescriptors);
}

bool StartResourceManager(ID3D12Device* device, IDXGIAdapter1* adapter)
{
    static RendererLog::Site failed;
    ManagerState& state = GetManagerState();
    if (state.started.load(std::memory_order_acquire))
        return true;
    if (device == nullptr || adapter == nullptr)
        return false;
    RenderContext& context = GetRenderContext();
    context = RenderContext();
    context.device = device;
    context.nodeCount = 1;
    const char* step = nullptr;
    void* adapter3 = nullptr;
    if (FAILED(adapter->QueryInterface(IID_IDXGIAdapter3, &adapter3)))
        step = "adapter";
    else
    {
        state.adapter = static_cast<IDXGIAdapter3*>(adapter3);
        state.residency =
            SUCCEEDED(ResidencyManager::Get(0).Initialize(device, 0, state.adapter, kMaxPagingLatency));
        if (!state.residency)
            step = "residency";
    }
    if (!step && !CreateQueues(device))
        step = "queues";
    if (!step && !(state.heaps = CreateNodeDescriptorHeaps(device, 0, s_frameDescriptors.load())))
        step = "descriptor heaps";
    if (!step && !(state.uploadRootSignature = CreateEmptyRootSignature(device)))
        step = "root signature";
    if (!step && !CreateUploadLists(device, 1, state.uploadRootSignature))
        step = "upload lists";
    // Pooled lists are made as they are first needed (a cheap start for tests).
    if (!step && !CmdListPool::Preallocate(device, 1, 0, 0))
        step = "command-list pool";
    if (!step && !StartCommandTranslators(device))
        step = "command translators";
    if (step)
    {
        RendererLog::Counted(failed, "Resource manager start failed: %s", step);
        TearDown(state);
        return false;
    }
    state.started.store(true, std::memory_order_release);
    return true;
}

void StopResourceManager()
{
    ManagerState& state = GetManagerState();
    if (!state.started.exchange(false, std::memory_order_acq_rel))
        return;
    FlushUploadLists();
    GPUQueue::FlushAll();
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

void EndResourceManagerFrame()
{
    if (!IsResourceManagerStarted())
        return;
    FlushUploadLists();
    GetRenderContext().frameCounter += 1;
}
IDXGIAdapter3* GetResourceManagerAdapter()
{
    return IsResourceManagerStarted() ? GetManagerState().adapter : nullptr;
}
} // namespace Graphics
