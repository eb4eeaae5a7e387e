#include "Graphics/Renderer.h"

#include "Graphics/D3D12/BufferStorage.h"
#include "Graphics/D3D12/BuiltInTextures.h"
#include "Graphics/D3D12/DefaultObjects.h"
#include "Graphics/D3D12/ResourceManagerStartup.h"
#include "Graphics/FrameLists.h"
#include "Graphics/Image.h"
#include "Graphics/RendererLog.h"
#include "Graphics/ResourceList.h"
#include "Graphics/SubmissionList.h"
#include "Texture/Texture.h"

#include "D3D12/D3D12.h"
#include "Platform/StandInTrace.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <mutex>
#include <string>
#include <vector>

namespace Graphics
{
namespace
{
constexpr TextureHandle kBackBufferHandle = 1;
constexpr uint32_t kMaxHandles = 0xFFFF;

enum class Kind
{
    Free,
    Texture,
    DepthBuffer,
    DepthView,
};

struct Slot
{
    Kind kind = Kind::Free;
    ID3D12Resource* resource = nullptr; // a depth view holds its buffer's resource too
    DepthTargetHandle buffer = 0;
    bool renderTexture = false; // made by CreateRenderTexture (not a view): may be recreated
    std::string name;
    // Textures made from images: no device resource, the record and level 0's bytes.
    TextureRecord record;
    std::vector<uint8_t> bytes;
};

struct State
{
    std::recursive_mutex lock;
    bool started = false;
    int32_t refusals = 0;
    bool shadersFail = false;
    bool vsync = false;
    bool fullScreen = false;
    uint32_t backBufferFormat = 28;
    DeviceCapabilities capabilities;
    SubmissionConfiguration submission;
    IDXGIFactory4* factory = nullptr;
    ID3D12Device* device = nullptr;
    ID3D12CommandQueue* queue = nullptr;
    ID3D12CommandAllocator* allocator = nullptr;
    ID3D12GraphicsCommandList* list = nullptr;
    ID3D12DescriptorHeap* views = nullptr;
    IDXGISwapChain3* swapChain = nullptr;
    // By texture handle: 0 none, 1 the back buffer (the built-in handles 0-9 are the resource
    // manager's; the texture list hands out 10 on), then textures, views and depth views.
    std::vector<Slot> slots = std::vector<Slot>(2);
    std::vector<Slot> depthSlots = std::vector<Slot>(1); // by depth-target handle, from 1
};

// The frame counter, read without the lock: every glyph and advance of the UI asks for it.
std::atomic<uint64_t> s_frameNumber{0};

State& GetState()
{
    static State state;
    return state;
}

void Trace(const char* what)
{
    Platform::StandInTrace::Record("Renderer", what);
}

template <class T>
void SafeRelease(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// Caller holds the lock.
void ReleaseDevice(State& state)
{
    StopResourceManager();
    for (size_t i = 2; i < state.slots.size(); ++i)
    {
        if (state.slots[i].kind == Kind::Free)
            continue;
        SafeRelease(state.slots[i].resource);
        ResourceList::Get(ResourceKind::Texture).RemoveResource(uint32_t(i));
    }
    for (size_t i = 1; i < state.depthSlots.size(); ++i)
    {
        if (state.depthSlots[i].kind == Kind::Free)
            continue;
        SafeRelease(state.depthSlots[i].resource);
        ResourceList::Get(ResourceKind::DepthTarget).RemoveResource(uint32_t(i));
    }
    state.slots.assign(2, Slot());
    state.depthSlots.assign(1, Slot());
    SafeRelease(state.swapChain);
    SafeRelease(state.views);
    SafeRelease(state.list);
    SafeRelease(state.allocator);
    SafeRelease(state.queue);
    SafeRelease(state.device);
    SafeRelease(state.factory);
    state.started = false;
}

// Caller holds the lock.
void Execute(State& state)
{
    state.list->Close();
    ID3D12CommandList* lists[] = {state.list};
    state.queue->ExecuteCommandLists(1, lists);
    state.list->Reset(state.allocator, nullptr);
}

// Caller holds the lock. The handle comes from the kind's resource list (textures from 10,
// depth targets from 1); 0, with the slot's resource released, when the list is full.
uint16_t AddListSlot(std::vector<Slot>& slots, ResourceKind kind, Slot&& slot)
{
    const uint32_t handle = ResourceList::Get(kind).AddResource();
    if (handle == 0 || handle >= kMaxHandles)
    {
        if (handle != 0)
            ResourceList::Get(kind).RemoveResource(handle);
        SafeRelease(slot.resource);
        return 0;
    }
    if (slots.size() <= handle)
        slots.resize(size_t(handle) + 1);
    slots[handle] = std::move(slot);
    return uint16_t(handle);
}

TextureHandle AddSlot(State& state, Slot&& slot)
{
    return AddListSlot(state.slots, ResourceKind::Texture, std::move(slot));
}

// Caller holds the lock; the slot's handle goes back to its list (reused after the frame ends
// that recycle it).
void FreeSlot(std::vector<Slot>& slots, ResourceKind kind, uint32_t handle)
{
    SafeRelease(slots[handle].resource);
    slots[handle] = Slot();
    ResourceList::Get(kind).RemoveResource(handle);
}

// Caller holds the lock. A new reference, or null.
ID3D12Resource* ResourceOf(State& state, TextureHandle handle)
{
    if (handle == kBackBufferHandle)
    {
        ID3D12Resource* buffer = nullptr;
        if (state.swapChain)
            state.swapChain->GetBuffer(state.swapChain->GetCurrentBackBufferIndex(), &buffer);
        return buffer;
    }
    if (handle < 2 || handle >= state.slots.size() || state.slots[handle].kind == Kind::Free ||
        state.slots[handle].resource == nullptr)
        return nullptr;
    state.slots[handle].resource->AddRef();
    return state.slots[handle].resource;
}

ID3D12Resource* MakeTexture(State& state, uint32_t width, uint32_t height, uint32_t format, uint32_t samples,
                            uint32_t quality, UINT flags, D3D12_HEAP_TYPE heapType, uint32_t mips = 1,
                            uint32_t layers = 1)
{
    if (!state.device || width == 0 || height == 0 || width > 16384 || height > 16384 || samples == 0 ||
        layers == 0 || layers > 2048)
        return nullptr;
    D3D12_HEAP_PROPERTIES heap{heapType, 0, 0, 1, 1};
    D3D12_RESOURCE_DESC desc{};
    desc.Dimension = D3D12_RESOURCE_DIMENSION_TEXTURE2D;
    desc.Width = UINT64(width);
    desc.Height = UINT(height);
    desc.DepthOrArraySize = static_cast<decltype(desc.DepthOrArraySize)>(layers);
    desc.MipLevels = static_cast<decltype(desc.MipLevels)>(mips);
    desc.Format = DXGI_FORMAT(format);
    desc.SampleDesc = {UINT(samples), UINT(quality)};
    desc.Flags = flags;
    ID3D12Resource* resource = nullptr;
    if (FAILED(state.device->CreateCommittedResource(&heap, D3D12_HEAP_FLAG_NONE, &desc, D3D12_RESOURCE_STATE_COMMON,
                                                     nullptr, &resource)))
        return nullptr;
    return resource;
}

bool IsValidSampleCount(int32_t count)
{
    return count == 1 || count == 2 || count == 4 || count == 8;
}

// The full chain: one more than the base-2 logarithm of the larger side.
uint32_t FullMipChain(uint32_t width, uint32_t height)
{
    uint32_t larger = width > height ? width : height;
    uint32_t mips = 1;
    while (larger > 1)
        larger >>= 1, ++mips;
    return mips;
}

// The sample count and quality a description asks for: 0 is one sample, the highest-supported
// marker the largest count the device has for the format (quality levels: 1 here).
void ResolveSamples(uint32_t format, uint32_t& samples, uint32_t& quality)
{
    if (samples == kHighestSupported)
    {
        int32_t highest = 32;
        samples = Renderer::ValidateMSAASampleCount(format, highest) ? uint32_t(highest) : 1;
    }
    if (samples == 0)
        samples = 1;
    if (samples == 1 || quality == kHighestSupported)
        quality = 0;
}
} // namespace

int32_t Renderer::Startup(const RendererDescription& description)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    char line[160];
    std::snprintf(line, sizeof(line), "Startup %dx%d windowed=%d", description.width, description.height,
                  description.windowed ? 1 : 0);
    Trace(line);
    if (state.started)
        return 0;
    if (state.refusals > 0 || Platform::IsTestFailureRequested("renderer-startup"))
    {
        if (state.refusals > 0)
            --state.refusals;
        Trace("Startup refused");
        return 1;
    }
    if (FAILED(CreateDXGIFactory2(0, &state.factory)))
        return 2;
    IDXGIAdapter1* adapter = nullptr;
    if (FAILED(state.factory->EnumAdapters1(description.adapterIndex, &adapter)))
    {
        ReleaseDevice(state);
        return 3;
    }
    DXGI_ADAPTER_DESC1 adapterDesc{};
    adapter->GetDesc1(&adapterDesc);
    HRESULT result = D3D12CreateDevice(adapter, D3D_FEATURE_LEVEL_11_0, &state.device);
    const bool managerStarted = SUCCEEDED(result) && StartResourceManager(state.device, adapter);
    adapter->Release();
    if (FAILED(result))
    {
        ReleaseDevice(state);
        return 4;
    }
    if (!managerStarted)
    {
        ReleaseDevice(state);
        return 7;
    }
    if (!CreateBuiltInTextures())
    {
        ReleaseDevice(state);
        return 8;
    }
    D3D12_COMMAND_QUEUE_DESC queueDesc{D3D12_COMMAND_LIST_TYPE_DIRECT, 0, 0, 0};
    D3D12_DESCRIPTOR_HEAP_DESC viewDesc{D3D12_DESCRIPTOR_HEAP_TYPE_RTV, 1, 0, 0};
    if (FAILED(state.device->CreateCommandQueue(&queueDesc, &state.queue))
        || FAILED(state.device->CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE_DIRECT, &state.allocator))
        || FAILED(state.device->CreateCommandList(0, D3D12_COMMAND_LIST_TYPE_DIRECT, state.allocator, nullptr,
                                                  &state.list))
        || FAILED(state.device->CreateDescriptorHeap(&viewDesc, &state.views)))
    {
        ReleaseDevice(state);
        return 5;
    }
    DXGI_SWAP_CHAIN_DESC1 chainDesc{};
    chainDesc.Width = UINT(description.width > 0 ? description.width : 0);
    chainDesc.Height = UINT(description.height > 0 ? description.height : 0);
    chainDesc.Format = DXGI_FORMAT(description.backBufferFormat);
    chainDesc.SampleDesc = {1, 0};
    chainDesc.BufferUsage = DXGI_USAGE_RENDER_TARGET_OUTPUT;
    chainDesc.BufferCount = 2;
    chainDesc.SwapEffect = DXGI_SWAP_EFFECT_FLIP_DISCARD;
    if (FAILED(state.factory->CreateSwapChainForHwnd(state.queue, description.window, &chainDesc, nullptr, nullptr,
                                                     &state.swapChain)))
    {
        ReleaseDevice(state);
        return 6;
    }
    state.swapChain->SetFullscreenState(description.windowed ? 0 : 1, nullptr);
    state.fullScreen = !description.windowed;
    state.vsync = description.vsync;
    state.backBufferFormat = description.backBufferFormat;
    state.capabilities = DeviceCapabilities();
    for (size_t i = 0; i + 1 < sizeof(state.capabilities.description) && adapterDesc.Description[i]; ++i)
    {
        char16_t unit = adapterDesc.Description[i];
        state.capabilities.description[i] = unit < 0x80 ? char(unit) : '?';
    }
    state.capabilities.vendorId = adapterDesc.VendorId;
    state.capabilities.deviceId = adapterDesc.DeviceId;
    state.capabilities.gpuNodeCount = state.device->GetNodeCount();
    s_frameNumber.store(0, std::memory_order_release);
    state.started = true;
    return 0;
}

void Renderer::Shutdown()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Trace("Shutdown");
    ReleaseDevice(state);
}

bool Renderer::IsStarted()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return state.started;
}

void Renderer::RenderFrame()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Trace("RenderFrame");
    ID3D12Resource* buffer = ResourceOf(state, kBackBufferHandle);
    if (!buffer)
        return;
    state.device->CreateRenderTargetView(buffer, nullptr, state.views->GetCPUDescriptorHandleForHeapStart());
    const FLOAT black[4] = {0.0f, 0.0f, 0.0f, 1.0f};
    state.list->ClearRenderTargetView(state.views->GetCPUDescriptorHandleForHeapStart(), black, 0, nullptr);
    Execute(state);
    buffer->Release();
}

bool Renderer::Present()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Trace("Present");
    if (!state.swapChain)
        return false;
    return SUCCEEDED(state.swapChain->Present(state.vsync ? 1 : 0, 0));
}

void Renderer::AdvanceFrame()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Trace("AdvanceFrame");
    s_frameNumber.fetch_add(1, std::memory_order_acq_rel);
    EndCommandFrame();
    EndResourceManagerFrame();
}

void Renderer::Sync()
{
    Trace("Sync");
}

uint64_t Renderer::GetFrameNumber()
{
    return s_frameNumber.load(std::memory_order_acquire);
}

bool Renderer::ResizeBackBuffer(int32_t width, int32_t height)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    char line[64];
    std::snprintf(line, sizeof(line), "ResizeBackBuffer %dx%d", width, height);
    Trace(line);
    if (!state.swapChain || width <= 0 || height <= 0)
        return false;
    return SUCCEEDED(state.swapChain->ResizeBuffers(0, UINT(width), UINT(height), DXGI_FORMAT_UNKNOWN, 0));
}

TextureHandle Renderer::GetBackBuffer()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return state.swapChain ? kBackBufferHandle : 0;
}

uint32_t Renderer::GetBackBufferFormat()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return state.backBufferFormat;
}

bool Renderer::IsFullScreen()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return state.fullScreen;
}

const DeviceCapabilities& Renderer::GetCapabilities()
{
    return GetState().capabilities;
}

namespace
{
// Caller holds the lock. The slot of a render texture with its new resource; false when the
// description names none (more mips than the size has) or the device refuses it.
bool MakeRenderTextureSlot(State& state, const RenderTextureDesc& description, const char* name,
                           uint32_t flags, Slot& slot)
{
    TextureRecord record;
    record.width = description.width;
    record.height = description.height;
    record.format = description.format;
    record.mipCount =
        description.mipCount ? description.mipCount : FullMipChain(description.width, description.height);
    record.arrayLayers = description.arraySize ? description.arraySize : 1;
    record.sampleCount = description.samples;
    record.sampleQuality = description.quality;
    ResolveSamples(description.format, record.sampleCount, record.sampleQuality);
    record.writable = 1;
    // Compute passes write the mips of a chain; flag bit 1 asks for unordered access too.
    record.unorderedAccess = (flags & 2) != 0 || record.mipCount > 1;
    if (record.mipCount > FullMipChain(record.width, record.height))
        return false;
    UINT resourceFlags = D3D12_RESOURCE_FLAG_ALLOW_RENDER_TARGET;
    if (record.unorderedAccess)
        resourceFlags |= D3D12_RESOURCE_FLAG_ALLOW_UNORDERED_ACCESS;
    ID3D12Resource* resource = MakeTexture(state, record.width, record.height, record.format,
                                           record.sampleCount, record.sampleQuality, resourceFlags,
                                           D3D12_HEAP_TYPE_DEFAULT, record.mipCount, record.arrayLayers);
    if (!resource)
        return false;
    slot.kind = Kind::Texture;
    slot.resource = resource;
    slot.name = name ? name : "";
    slot.record = record;
    slot.renderTexture = true;
    return true;
}

bool MakeDepthSlot(State& state, const DepthTargetDesc& description, Slot& slot)
{
    uint32_t samples = description.samples < 2 ? 1 : description.samples;
    uint32_t quality = description.quality;
    ResolveSamples(description.format, samples, quality);
    ID3D12Resource* resource =
        MakeTexture(state, description.width, description.height, description.format, samples, quality,
                    D3D12_RESOURCE_FLAG_ALLOW_DEPTH_STENCIL, D3D12_HEAP_TYPE_DEFAULT, 1,
                    description.arraySize < 2 ? 1 : description.arraySize);
    if (!resource)
        return false;
    slot.kind = Kind::DepthBuffer;
    slot.resource = resource;
    slot.record.width = description.width;
    slot.record.height = description.height;
    slot.record.format = description.format;
    slot.record.mipCount = 1;
    slot.record.sampleCount = samples;
    slot.record.sampleQuality = quality;
    slot.record.arrayLayers = description.arraySize < 2 ? 1 : description.arraySize;
    slot.record.writable = 1;
    return true;
}

// Caller holds the lock. Puts the new slot in place of the old one under the resource lock's
// shared side, so that a flush never runs in the middle; the old resource goes with its last
// reference (views made of it keep their own).
void ReplaceSlot(Slot& old, Slot&& fresh)
{
    Platform::ReadSpinLockGuard reader(ResourceManager::ResourceTableLock());
    SafeRelease(old.resource);
    old = std::move(fresh);
}
} // namespace

TextureHandle Renderer::CreateRenderTexture(const RenderTextureDesc& description, const char* name,
                                            uint32_t flags)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Trace((std::string("CreateRenderTexture ") + (name ? name : "")).c_str());
    Slot slot;
    if (!MakeRenderTextureSlot(state, description, name, flags, slot))
        return 0;
    return AddSlot(state, std::move(slot));
}

bool Renderer::RecreateRenderTexture(TextureHandle texture, const RenderTextureDesc& description,
                                     const char* name, uint32_t flags)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Trace((std::string("RecreateRenderTexture ") + (name ? name : "")).c_str());
    if (texture < Internal::kBuiltInTextureCount || texture >= state.slots.size() ||
        !state.slots[texture].renderTexture)
        return false;
    Slot slot;
    if (!MakeRenderTextureSlot(state, description, name, flags, slot))
        return false;
    ReplaceSlot(state.slots[texture], std::move(slot));
    return true;
}

DepthTargetHandle Renderer::CreateDepthTarget(const DepthTargetDesc& description, uint32_t flags)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Trace("CreateDepthTarget");
    (void)flags;
    Slot slot;
    if (!MakeDepthSlot(state, description, slot))
        return 0;
    return AddListSlot(state.depthSlots, ResourceKind::DepthTarget, std::move(slot));
}

bool Renderer::RecreateDepthTarget(DepthTargetHandle buffer, const DepthTargetDesc& description,
                                   uint32_t flags)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Trace("RecreateDepthTarget");
    (void)flags;
    if (buffer == 0 || buffer >= state.depthSlots.size() ||
        state.depthSlots[buffer].kind != Kind::DepthBuffer)
        return false;
    Slot slot;
    if (!MakeDepthSlot(state, description, slot))
        return false;
    ReplaceSlot(state.depthSlots[buffer], std::move(slot));
    return true;
}

TextureHandle Renderer::CreateTextureFromDepthTarget(DepthTargetHandle buffer, const char* name)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Trace((std::string("CreateTextureFromDepthTarget ") + (name ? name : "")).c_str());
    if (buffer == 0 || buffer >= state.depthSlots.size() ||
        state.depthSlots[buffer].kind != Kind::DepthBuffer)
        return 0;
    Slot slot;
    slot.kind = Kind::DepthView;
    slot.record = state.depthSlots[buffer].record; // format, size, samples and layers of the target
    slot.resource = state.depthSlots[buffer].resource;
    slot.resource->AddRef();
    slot.buffer = buffer;
    slot.name = name ? name : "";
    return AddSlot(state, std::move(slot));
}

TextureHandle Renderer::CreateTextureView(TextureHandle source, const TextureViewDesc& view)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Trace("CreateTextureView");
    if (source < 2 || source >= state.slots.size() || state.slots[source].kind != Kind::Texture ||
        state.slots[source].resource == nullptr)
        return 0;
    const TextureRecord& from = state.slots[source].record;
    if (view.firstMip >= from.mipCount || view.sliceCount == 0 || view.firstSlice >= from.arrayLayers ||
        view.sliceCount > from.arrayLayers - view.firstSlice)
        return 0;
    TextureRecord record = from;
    record.width = std::max<uint32_t>(from.width >> view.firstMip, 1);
    record.height = std::max<uint32_t>(from.height >> view.firstMip, 1);
    const uint32_t remaining = from.mipCount - view.firstMip;
    const uint32_t mips = view.mipCount ? view.mipCount : FullMipChain(record.width, record.height);
    if (mips > remaining && view.mipCount != 0)
        return 0;
    record.mipCount = std::min(mips, remaining);
    record.arrayLayers = view.sliceCount;
    Slot slot;
    slot.kind = Kind::Texture;
    slot.resource = state.slots[source].resource;
    slot.resource->AddRef(); // shared: the view never frees the source's resource
    slot.name = state.slots[source].name;
    slot.record = record;
    return AddSlot(state, std::move(slot));
}

void Renderer::ReleaseTexture(TextureHandle texture)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    // The built-in handles (and the back buffer among them) are never released.
    if (texture < Internal::kBuiltInTextureCount || texture >= state.slots.size())
        return;
    Slot& slot = state.slots[texture];
    if (slot.kind != Kind::Texture && slot.kind != Kind::DepthView)
        return;
    Trace((std::string("ReleaseTexture ") + slot.name).c_str());
    FreeSlot(state.slots, ResourceKind::Texture, texture);
}

void Renderer::ReleaseDepthTarget(DepthTargetHandle buffer)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (buffer == 0 || buffer >= state.depthSlots.size() ||
        state.depthSlots[buffer].kind != Kind::DepthBuffer)
        return;
    Trace("ReleaseDepthTarget");
    FreeSlot(state.depthSlots, ResourceKind::DepthTarget, buffer);
}

uint32_t Renderer::GetLiveHandleCount()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    uint32_t count = 0;
    for (size_t i = 2; i < state.slots.size(); ++i)
        count += state.slots[i].kind != Kind::Free ? 1 : 0;
    for (size_t i = 1; i < state.depthSlots.size(); ++i)
        count += state.depthSlots[i].kind != Kind::Free ? 1 : 0;
    return count;
}

bool Renderer::LoadShaderPackage(const char* folder)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Trace((std::string("LoadShaderPackage ") + (folder ? folder : "")).c_str());
    if (state.shadersFail || Platform::IsTestFailureRequested("renderer-shaders"))
        return false;
    // Stand-in for the package's vertex formats: the full-screen quad's format 0 only.
    using namespace Internal::DefaultObjects;
    return RegisterQuadVertexFormat() && CreateDefaultVBandIBs(GetFullScreenQuad(), 0);
}

uint32_t Renderer::GetSubmittedCommandSetNames(const char** names, uint32_t* counts, uint32_t capacity)
{
    // Distinct names of this frame's submitted sets, in first-submission order.
    std::vector<std::pair<const char*, uint32_t>> found;
    const SubmissionEntry* entries = SubmissionList::GetEntries();
    for (uint32_t i = 0; i < SubmissionList::GetCount(); ++i)
    {
        const char* name = entries[i].set != nullptr && entries[i].set->name != nullptr ? entries[i].set->name : "";
        bool known = false;
        for (auto& entry : found)
        {
            if (std::strcmp(entry.first, name) == 0)
            {
                ++entry.second;
                known = true;
                break;
            }
        }
        if (!known)
            found.emplace_back(name, 1u);
    }
    for (uint32_t i = 0; i < found.size() && i < capacity; ++i)
    {
        if (names)
            names[i] = found[i].first;
        if (counts)
            counts[i] = found[i].second;
    }
    return static_cast<uint32_t>(found.size());
}

void Renderer::RunPendingDebugAction()
{
    Trace("RunPendingDebugAction");
}

bool Renderer::ReadTexture(TextureHandle texture, Image& image)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Trace("ReadTexture");
    ID3D12Resource* source = ResourceOf(state, texture);
    if (!source)
        return false;
    D3D12_RESOURCE_DESC desc = source->GetDesc();
    bool ok = false;
    if (desc.SampleDesc.Count == 1 && !DXGIFormatIsDepth(desc.Format))
    {
        ID3D12Resource* readback = MakeTexture(state, int32_t(desc.Width), int32_t(desc.Height), desc.Format, 1, 0,
                                               D3D12_RESOURCE_FLAG_NONE, D3D12_HEAP_TYPE_READBACK);
        if (readback)
        {
            state.list->CopyResource(readback, source);
            Execute(state);
            void* data = nullptr;
            if (SUCCEEDED(readback->Map(0, nullptr, &data)))
            {
                const uint8_t* bytes = static_cast<const uint8_t*>(data);
                image.width = UINT(desc.Width);
                image.height = desc.Height;
                image.format = desc.Format;
                image.pixels.assign(bytes, bytes + readback->GetStorageSize());
                readback->Unmap(0, nullptr);
                ok = true;
            }
            readback->Release();
        }
    }
    source->Release();
    return ok;
}

bool Renderer::ConvertImage(Image& image, uint32_t format)
{
    if (format != 28 || image.pixels.size() != size_t(image.width) * image.height * 4)
        return false;
    uint8_t* texel = image.pixels.data();
    size_t count = size_t(image.width) * image.height;
    switch (image.format)
    {
    case 28:
    case 29:
        break;
    case 87:
        for (size_t i = 0; i < count; ++i, texel += 4)
            std::swap(texel[0], texel[2]);
        break;
    case 24:
        for (size_t i = 0; i < count; ++i, texel += 4)
        {
            uint32_t packed;
            std::memcpy(&packed, texel, 4);
            texel[0] = uint8_t(((packed & 0x3FF) * 255 + 511) / 1023);
            texel[1] = uint8_t((((packed >> 10) & 0x3FF) * 255 + 511) / 1023);
            texel[2] = uint8_t((((packed >> 20) & 0x3FF) * 255 + 511) / 1023);
            texel[3] = uint8_t((packed >> 30) * 85);
        }
        break;
    default:
        return false;
    }
    image.format = 28;
    return true;
}

bool Renderer::ValidateMSAASampleCount(uint32_t format, int32_t& sampleCount)
{
    if (!DXGIFormatBytesPerPixel(DXGI_FORMAT(format)) || sampleCount < 1)
        return false;
    // Lowered to the largest count the device has (a hand-edited count may be huge).
    if (sampleCount > 8)
        sampleCount = 8;
    while (sampleCount > 1 && !IsValidSampleCount(sampleCount))
        --sampleCount;
    return true;
}

bool Renderer::ValidateMSAAQualityLevel(uint32_t format, int32_t sampleCount, int32_t& qualityLevel)
{
    return DXGIFormatBytesPerPixel(DXGI_FORMAT(format)) && IsValidSampleCount(sampleCount) && qualityLevel == 0;
}

void Renderer::SetVSync(bool vsync)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Trace(vsync ? "SetVSync 1" : "SetVSync 0");
    state.vsync = vsync;
}

bool Renderer::GetVSync()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return state.vsync;
}

SubmissionConfiguration Renderer::GetSubmissionConfiguration()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return state.submission;
}

void Renderer::SetSubmissionConfiguration(const SubmissionConfiguration& configuration)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.submission = configuration;
}

void Renderer::ReloadShaders(const char* sourceFolder, const char* outputFolder)
{
    Trace((std::string("ReloadShaders ") + (sourceFolder ? sourceFolder : "") + " " +
           (outputFolder ? outputFolder : ""))
              .c_str());
}

void Renderer::RequestResourceReport()
{
    Trace("RequestResourceReport");
}

void Renderer::Test::SetStartupRefusals(int32_t count)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.refusals = count;
}

void Renderer::Test::SetShaderPackageFails(bool fails)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.shadersFail = fails;
}
namespace
{
// Textures made from images: the stand-in's slot keeps level 0 of every slice and face; while
// the device runs the images also get their resource, uploaded at the frame end. Every slice
// of an array has the first one's shape.
TextureHandle MakeImageTexture(const Texture::ImageDesc* images, uint32_t count, const char* name)
{
    static RendererLog::Site refused;
    const Texture::ImageDesc& image = images[0];
    if (image.data[0] == nullptr || image.width == 0 || image.height == 0)
        return 0;
    uint64_t rowSize = 0;
    uint64_t sliceSize = 0;
    Texture::GetRowPitch(image.pixelFormat, image.width, image.height, rowSize, sliceSize);
    const uint64_t depth = image.kind == 1 ? (image.depth ? image.depth : 1) : 1;
    const uint64_t faceBytes = sliceSize * depth;
    if (faceBytes == 0)
        return 0;
    Slot slot;
    slot.kind = Kind::Texture;
    slot.name = name ? name : "";
    slot.record.width = image.width;
    slot.record.height = image.height;
    slot.record.format = image.pixelFormat;
    slot.record.mipCount = image.mipCount;
    slot.record.arrayLayers = count;
    for (uint32_t slice = 0; slice < count; ++slice)
    {
        const Texture::ImageDesc& each = images[slice];
        if (each.pixelFormat != image.pixelFormat || each.kind != image.kind || each.width != image.width ||
            each.height != image.height || each.depth != image.depth || each.mipCount != image.mipCount)
        {
            RendererLog::Counted(refused, "Texture %s: array slice %u differs from the first",
                                 slot.name.c_str(), slice);
            return 0;
        }
        for (uint32_t face = 0; face < each.GetFaceCount(); ++face)
        {
            const uint8_t* bytes = each.GetData(face, 0);
            if (bytes == nullptr)
                return 0;
            slot.bytes.insert(slot.bytes.end(), bytes, bytes + faceBytes);
        }
    }
    slot.record.byteSize = slot.bytes.size();
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Trace((std::string("CreateTextureFromImage ") + slot.name).c_str());
    const std::string textureName = slot.name;
    const TextureHandle handle = AddSlot(state, std::move(slot));
    if (handle != 0 && IsResourceManagerStarted() &&
        !Internal::RecreateTextureAtHandle(handle, image, count, textureName.c_str()))
    {
        RendererLog::Counted(refused, "Texture %s: no resource could be made", textureName.c_str());
        FreeSlot(state.slots, ResourceKind::Texture, handle);
        return 0;
    }
    return handle;
}
} // namespace

TextureHandle Renderer::CreateTextureFromImage(const Texture::ImageDesc& image, const char* name)
{
    return MakeImageTexture(&image, 1, name);
}

TextureHandle Renderer::CreateTextureArrayFromImage(const Texture::ImageDesc& image, uint32_t arraySize,
                                                    const char* name)
{
    return MakeImageTexture(&image, arraySize ? arraySize : 1, name);
}

bool Renderer::RecreateTextureFromImage(TextureHandle texture, const Texture::ImageDesc& image,
                                        uint32_t arraySize, const char* name)
{
    Trace((std::string("RecreateTextureFromImage ") + (name ? name : "")).c_str());
    return Internal::RecreateTextureAtHandle(texture, image, arraySize, name);
}

bool Renderer::CreateBuiltInTextures()
{
    return Internal::CreateBuiltInTextures();
}

bool Renderer::GetTextureRecord(TextureHandle texture, TextureRecord& record)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (texture < 2 || texture >= state.slots.size() ||
        (state.slots[texture].kind != Kind::Texture && state.slots[texture].kind != Kind::DepthView))
        return false;
    record = state.slots[texture].record;
    return true;
}

const uint8_t* Renderer::GetTextureBytes(TextureHandle texture)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (texture < 2 || texture >= state.slots.size() || state.slots[texture].bytes.empty())
        return nullptr;
    return state.slots[texture].bytes.data();
}


bool Renderer::WriteTextureRegion(TextureHandle texture, uint32_t left, uint32_t top, uint32_t right,
                                  uint32_t bottom, const uint8_t* data, uint32_t rowBytes)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (texture < 2 || texture >= state.slots.size() || state.slots[texture].bytes.empty() || data == nullptr)
        return false;
    Slot& slot = state.slots[texture];
    const uint32_t pixelBytes = Texture::GetBitsPerPixel(slot.record.format) / 8;
    if (pixelBytes == 0 || left >= right || top >= bottom)
        return false;
    const uint64_t width = slot.record.width;
    const uint64_t height = slot.record.height;
    const uint64_t clippedRight = right < width ? right : width;
    const uint64_t clippedBottom = bottom < height ? bottom : height;
    for (uint64_t y = top; y < clippedBottom; ++y)
    {
        if (left >= clippedRight)
            break;
        std::memcpy(slot.bytes.data() + (y * width + left) * pixelBytes, data + (y - top) * rowBytes,
                    (clippedRight - left) * pixelBytes);
    }
    return true;
}

} // namespace Graphics
