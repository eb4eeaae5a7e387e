#include "Graphics/Renderer.h"
#include "Graphics/ShaderRegistry.h"

#include "Graphics/D3D12/Adapters.h"
#include "Graphics/D3D12/BufferStorage.h"
#include "Graphics/D3D12/BuiltInTextures.h"
#include "Graphics/D3D12/DefaultObjects.h"
#include "Graphics/D3D12/FrameStep.h"
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/Pipelines.h"
#include "Graphics/D3D12/RendererSettings.h"
#include "Graphics/D3D12/RendererTextures.h"
#include "Graphics/D3D12/ResourceManagerStartup.h"
#include "Graphics/D3D12/RootSignature.h"
#include "Graphics/D3D12/Startup.h"
#include "Graphics/D3D12/TransientPool.h"
#include "Graphics/FrameLists.h"
#include "Graphics/RendererLog.h"
#include "Graphics/ResourceList.h"
#include "Graphics/Vocabulary/ShaderDef.h"
#include "Graphics/SubmissionList.h"
#include "Texture/Texture.h"

#include "D3D12/D3D12.h"
#include "Platform/Memory.h"
#include "Platform/MemoryBuffer.h"
#include "Platform/Utf.h"

#include <algorithm>
#include <atomic>
#include <cstdio>
#include <cstring>
#include <filesystem>
#include <mutex>
#include <string>
#include <vector>

namespace Graphics
{
namespace
{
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
    bool bufferTexture = false; // structured, typed or vertex-buffer textures (no image resource)
    bool dynamic = false;       // made from a resource description: an upload space per frame
    uint32_t cubes = 0;         // render texture cubes (their layers are 6 per cube)
    uint32_t flags = 0;
    TextureHandle source = 0; // views: the render texture they read, with their range
    TextureViewDesc view;
    std::string name;
    // Textures made from images also keep the record and level 0's bytes.
    TextureRecord record;
    std::vector<uint8_t> bytes;
};

struct State
{
    std::recursive_mutex lock;
    bool started = false;
    SubmissionConfiguration submission;
    ID3D12Device* device = nullptr;       // the shader package's pipelines are made on it
    void* shaderPackage = nullptr;        // the loaded package, read in place
    std::vector<uint16_t> packageGlobals; // the global constant sets made for it
    // By texture handle: the built-in handles 0-9 are the resource manager's (unused here); the
    // texture list hands out 10 on: textures, views and depth views.
    std::vector<Slot> slots = std::vector<Slot>(2);
    std::vector<Slot> depthSlots = std::vector<Slot>(1); // by depth-target handle, from 1
};

// The frame counter, read without the lock: every glyph and advance of the UI asks for it.
std::atomic<uint64_t> s_frameNumber{0};

State& GetState()
{
    // Never destroyed: systems kept in other function-local statics (the world view's) may
    // release their textures from their destructors at exit, after this one would have gone.
    static State* const state = new State;
    return *state;
}

template <class T> void SafeRelease(T*& object)
{
    if (object)
        object->Release();
    object = nullptr;
}

// Caller holds the lock.
void ReleaseShaderPackage(State& state);

void ReleaseDevice(State& state)
{
    ReleaseShaderPackage(state);
    StopResourceManager();
    TransientPool::Shutdown();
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
    SafeRelease(state.device);
    state.started = false;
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
        samples = Renderer::GetMaxMSAASampleCount(format);
    if (samples == 0)
        samples = 1;
    if (samples == 1 || quality == kHighestSupported)
        quality = 0;
}
} // namespace

namespace Internal
{
bool IsResourceInterfaceStarted()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return state.started;
}

bool AttachResourceInterfaceDevice(ID3D12Device* device)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (!device || state.device)
        return false;
    device->AddRef();
    state.device = device;
    return true;
}

void MarkResourceInterfaceStarted()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    s_frameNumber.store(0, std::memory_order_release);
    state.started = true;
}

void ReleaseResourceInterface()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    ReleaseDevice(state);
}
} // namespace Internal

namespace Internal
{
void AdvanceFrameCounter()
{
    s_frameNumber.fetch_add(1, std::memory_order_acq_rel);
}
} // namespace Internal

uint32_t Renderer::GetFrameCounter()
{
    return uint32_t(s_frameNumber.load(std::memory_order_acquire));
}

const DeviceCapabilities& Renderer::GetCapabilities()
{
    // Read afresh from the open adapter: a restart may have opened another one.
    static DeviceCapabilities capabilities;
    capabilities = DeviceCapabilities();
    const DeviceSlot& slot = GetDeviceSlot(0);
    if (slot.adapter)
    {
        DXGI_ADAPTER_DESC1 adapterDesc{};
        if (SUCCEEDED(slot.adapter->GetDesc1(&adapterDesc)))
        {
            for (size_t i = 0; i + 1 < sizeof(capabilities.description) && adapterDesc.Description[i]; ++i)
            {
                const char16_t unit = adapterDesc.Description[i];
                capabilities.description[i] = unit < 0x80 ? char(unit) : '?';
            }
            capabilities.vendorId = adapterDesc.VendorId;
            capabilities.deviceId = adapterDesc.DeviceId;
        }
    }
    capabilities.gpuNodeCount = GetNodeCount();
    return capabilities;
}

namespace
{
bool IsCubeKind(const Slot& slot)
{
    return slot.cubes != 0;
}

// The record of a render texture; false when the description names none (no size, more mips
// than the size has, no layers).
bool MakeRenderTextureRecord(const RenderTextureDesc& description, uint32_t flags, uint32_t cubes,
                             TextureRecord& record)
{
    record = TextureRecord();
    record.width = description.width;
    record.height = description.height;
    record.format = description.format;
    record.mipCount = description.mipCount ? description.mipCount : FullMipChain(description.width, description.height);
    record.arrayLayers = cubes ? cubes * 6 : (description.arraySize ? description.arraySize : 1);
    record.sampleCount = description.samples;
    record.sampleQuality = description.quality;
    ResolveSamples(description.format, record.sampleCount, record.sampleQuality);
    record.writable = 1;
    // Compute passes write the mips of a chain; flag bit 1 asks for unordered access too.
    record.unorderedAccess = (flags & 2) != 0 || record.mipCount > 1;
    return record.width != 0 && record.height != 0 && record.width <= 16384 && record.height <= 16384 &&
           record.mipCount <= FullMipChain(record.width, record.height) && record.arrayLayers <= 2048;
}

// Caller holds the lock. Makes the resource-manager texture at the handle and takes node 0's
// resource into the slot; false (slot untouched) when the resource manager refuses.
bool AttachRenderTexture(uint32_t handle, const TextureRecord& record, uint32_t cubes, const char* name, uint32_t flags,
                         Slot& slot)
{
    Internal::RenderTextureShape shape{
        record.width,       record.height,        record.mipCount, cubes ? cubes : record.arrayLayers,
        record.sampleCount, record.sampleQuality, record.format,   cubes != 0};
    if (!IsResourceManagerStarted() || !Internal::MakeRenderTextureAt(handle, shape, name, flags))
        return false;
    ID3D12Resource* resource = Internal::AcquireTextureResource(handle);
    SafeRelease(slot.resource);
    slot.resource = resource;
    return resource != nullptr;
}

// The depth target's record.
TextureRecord MakeDepthRecord(const DepthTargetDesc& description)
{
    TextureRecord record;
    record.width = description.width;
    record.height = description.height;
    record.format = description.format;
    record.mipCount = 1;
    record.sampleCount = description.samples < 2 ? 1 : description.samples;
    record.sampleQuality = description.quality;
    ResolveSamples(description.format, record.sampleCount, record.sampleQuality);
    record.arrayLayers = description.arraySize < 2 ? 1 : description.arraySize;
    record.writable = 1;
    return record;
}

bool AttachDepthTarget(uint32_t handle, const DepthTargetDesc& description, uint32_t flags, Slot& slot)
{
    const TextureRecord record = MakeDepthRecord(description);
    if (!IsResourceManagerStarted() || record.width == 0 || record.height == 0 || record.width > 16384 ||
        record.height > 16384 || record.arrayLayers > 2048 ||
        !Internal::MakeDepthTargetAt(handle, record.width, record.height, record.arrayLayers, record.sampleCount,
                                     record.sampleQuality, record.format, flags))
        return false;
    ID3D12Resource* resource = Internal::AcquireDepthResource(handle);
    if (!resource)
        return false;
    SafeRelease(slot.resource);
    slot.resource = resource;
    slot.kind = Kind::DepthBuffer;
    slot.record = record;
    return true;
}

// Caller holds the lock. The view's record over its source's; false when the range lies
// outside the source.
bool MakeViewRecord(const Slot& source, const TextureViewDesc& view, TextureRecord& record)
{
    const TextureRecord& from = source.record;
    // Slices of a cube source count whole cubes unless its faces are taken as plain slices.
    const uint32_t perSlice = IsCubeKind(source) && !(view.flags & 1) ? 6 : 1;
    const uint32_t slices = from.arrayLayers / perSlice;
    if (view.firstMip >= from.mipCount || view.sliceCount == 0 || view.firstSlice >= slices ||
        view.sliceCount > slices - view.firstSlice)
        return false;
    record = from;
    record.width = std::max<uint32_t>(from.width >> view.firstMip, 1);
    record.height = std::max<uint32_t>(from.height >> view.firstMip, 1);
    const uint32_t remaining = from.mipCount - view.firstMip;
    const uint32_t mips = view.mipCount ? view.mipCount : FullMipChain(record.width, record.height);
    if (mips > remaining && view.mipCount != 0)
        return false;
    record.mipCount = std::min(mips, remaining);
    record.arrayLayers = view.sliceCount * perSlice;
    record.byteSize = 0;
    return true;
}

// Caller holds the lock. Points the view's handle at its source's resource.
bool AttachView(State& state, uint32_t handle, Slot& slot)
{
    const Slot& source = state.slots[slot.source];
    if (!Internal::MakeTextureViewAt(handle, slot.source, slot.view.firstSlice, slot.view.sliceCount,
                                     slot.view.firstMip, slot.record.mipCount, slot.view.flags))
        return false;
    (void)source;
    ID3D12Resource* resource = Internal::AcquireTextureResource(handle);
    SafeRelease(slot.resource);
    slot.resource = resource;
    return resource != nullptr;
}

// Caller holds the lock. A live view of the texture (views, depth views or buffer textures
// never have views).
bool HasViews(const State& state, TextureHandle texture)
{
    for (size_t i = Internal::kBuiltInTextureCount; i < state.slots.size(); ++i)
    {
        if (state.slots[i].kind == Kind::Texture && state.slots[i].source == texture)
            return true;
    }
    return false;
}

TextureHandle CreateRenderTextureSlot(const RenderTextureDesc& description, const char* name, uint32_t flags,
                                      uint32_t cubes)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Slot slot;
    if (!IsResourceManagerStarted() || !MakeRenderTextureRecord(description, flags, cubes, slot.record))
        return 0;
    slot.kind = Kind::Texture;
    slot.name = name ? name : "";
    slot.renderTexture = true;
    slot.cubes = cubes;
    slot.flags = flags;
    const TextureRecord record = slot.record;
    const TextureHandle handle = AddSlot(state, std::move(slot));
    if (handle == 0)
        return 0;
    if (!AttachRenderTexture(handle, record, cubes, name, flags, state.slots[handle]))
    {
        FreeSlot(state.slots, ResourceKind::Texture, handle);
        return 0;
    }
    return handle;
}
} // namespace

TextureHandle Renderer::CreateRenderTexture(const RenderTextureDesc& description, const char* name, uint32_t flags)
{
    return CreateRenderTextureSlot(description, name, flags, 0);
}

TextureHandle Renderer::CreateRenderTextureCube(uint32_t faceSize, uint32_t mipCount, uint32_t format, const char* name,
                                                uint32_t cubeCount, uint32_t flags)
{
    RenderTextureDesc description;
    description.width = faceSize;
    description.height = faceSize;
    description.mipCount = mipCount;
    description.format = format;
    return CreateRenderTextureSlot(description, name, flags, cubeCount ? cubeCount : 1);
}

bool Renderer::RecreateRenderTexture(TextureHandle texture, const RenderTextureDesc& description, const char* name,
                                     uint32_t flags)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (texture < Internal::kBuiltInTextureCount || texture >= state.slots.size() ||
        !state.slots[texture].renderTexture)
        return false;
    Slot& slot = state.slots[texture];
    TextureRecord record;
    if (!MakeRenderTextureRecord(description, flags, slot.cubes, record))
        return false;
    // Views follow their source to the new resource: every one must still fit it.
    Slot probe = Slot();
    probe.record = record;
    probe.cubes = slot.cubes;
    for (size_t i = Internal::kBuiltInTextureCount; i < state.slots.size(); ++i)
    {
        TextureRecord ignored;
        if (state.slots[i].kind == Kind::Texture && state.slots[i].source == texture &&
            !MakeViewRecord(probe, state.slots[i].view, ignored))
            return false;
    }
    {
        // The swap under the resource lock's shared side: a flush never runs in the middle.
        Platform::ReadSpinLockGuard reader(ResourceManager::ResourceTableLock());
        if (!AttachRenderTexture(texture, record, slot.cubes, name, flags, slot))
            return false;
    }
    slot.record = record;
    slot.name = name ? name : "";
    slot.flags = flags;
    for (size_t i = Internal::kBuiltInTextureCount; i < state.slots.size(); ++i)
    {
        Slot& view = state.slots[i];
        if (view.kind != Kind::Texture || view.source != texture)
            continue;
        MakeViewRecord(slot, view.view, view.record);
        AttachView(state, uint32_t(i), view);
    }
    return true;
}

DepthTargetHandle Renderer::CreateDepthTarget(const DepthTargetDesc& description, uint32_t flags)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (!IsResourceManagerStarted())
        return 0;
    Slot slot;
    slot.kind = Kind::DepthBuffer;
    const DepthTargetHandle handle = AddListSlot(state.depthSlots, ResourceKind::DepthTarget, std::move(slot));
    if (handle == 0)
        return 0;
    if (!AttachDepthTarget(handle, description, flags, state.depthSlots[handle]))
    {
        // The slot goes back at once.
        FreeSlot(state.depthSlots, ResourceKind::DepthTarget, handle);
        return 0;
    }
    return handle;
}

bool Renderer::RecreateDepthTarget(DepthTargetHandle buffer, const DepthTargetDesc& description, uint32_t flags)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (buffer == 0 || buffer >= state.depthSlots.size() || state.depthSlots[buffer].kind != Kind::DepthBuffer)
        return false;
    {
        Platform::ReadSpinLockGuard reader(ResourceManager::ResourceTableLock());
        if (!AttachDepthTarget(buffer, description, flags, state.depthSlots[buffer]))
            return false;
    }
    // Textures reading the target follow it to the new resource.
    for (size_t i = Internal::kBuiltInTextureCount; i < state.slots.size(); ++i)
    {
        Slot& view = state.slots[i];
        if (view.kind != Kind::DepthView || view.buffer != buffer)
            continue;
        Internal::MakeDepthViewAt(uint32_t(i), buffer);
        SafeRelease(view.resource);
        view.resource = Internal::AcquireTextureResource(uint32_t(i));
        view.record = state.depthSlots[buffer].record;
    }
    return true;
}

namespace
{
// Caller holds the lock. Makes the slot a texture reading the depth target.
bool PointAtDepthTarget(State& state, uint32_t handle, DepthTargetHandle buffer, const char* name)
{
    if (!Internal::MakeDepthViewAt(handle, buffer))
        return false;
    Slot& slot = state.slots[handle];
    SafeRelease(slot.resource);
    slot = Slot();
    slot.kind = Kind::DepthView;
    slot.record = state.depthSlots[buffer].record; // format, size, samples and layers of the target
    slot.resource = Internal::AcquireTextureResource(handle);
    slot.buffer = buffer;
    slot.name = name ? name : "";
    return true;
}

bool IsDepthTarget(const State& state, DepthTargetHandle buffer)
{
    return buffer != 0 && buffer < state.depthSlots.size() && state.depthSlots[buffer].kind == Kind::DepthBuffer;
}
} // namespace

TextureHandle Renderer::CreateTextureFromDepthTarget(DepthTargetHandle buffer, const char* name)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (!IsDepthTarget(state, buffer))
        return 0;
    Slot slot;
    slot.kind = Kind::DepthView;
    const TextureHandle handle = AddSlot(state, std::move(slot));
    if (handle == 0)
        return 0;
    if (!PointAtDepthTarget(state, handle, buffer, name))
    {
        FreeSlot(state.slots, ResourceKind::Texture, handle);
        return 0;
    }
    return handle;
}

bool Renderer::RetargetTextureToDepthTarget(TextureHandle texture, DepthTargetHandle buffer, const char* name)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    // A texture others view keeps its resource: retargeting it would pull it from under them.
    if (texture < Internal::kBuiltInTextureCount || texture >= state.slots.size() ||
        state.slots[texture].kind == Kind::Free || !IsDepthTarget(state, buffer) || HasViews(state, texture))
        return false;
    Platform::ReadSpinLockGuard reader(ResourceManager::ResourceTableLock());
    return PointAtDepthTarget(state, texture, buffer, name);
}

TextureHandle Renderer::CreateTextureView(TextureHandle source, const TextureViewDesc& view)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (source < Internal::kBuiltInTextureCount || source >= state.slots.size() || !state.slots[source].renderTexture ||
        state.slots[source].resource == nullptr)
        return 0;
    Slot slot;
    if (!MakeViewRecord(state.slots[source], view, slot.record))
        return 0;
    slot.kind = Kind::Texture;
    slot.name = state.slots[source].name;
    slot.source = source;
    slot.view = view;
    const TextureHandle handle = AddSlot(state, std::move(slot));
    if (handle == 0)
        return 0;
    if (!AttachView(state, handle, state.slots[handle]))
    {
        FreeSlot(state.slots, ResourceKind::Texture, handle);
        return 0;
    }
    return handle;
}

void Renderer::ReleaseTexture(TextureHandle texture)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    // The built-in handles are never released; the back buffer's is no slot of these.
    if (texture < Internal::kBuiltInTextureCount || texture >= state.slots.size())
        return;
    Slot& slot = state.slots[texture];
    if (slot.kind != Kind::Texture && slot.kind != Kind::DepthView)
        return;
    FreeSlot(state.slots, ResourceKind::Texture, texture);
}

void Renderer::ReleaseDepthTarget(DepthTargetHandle buffer)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (buffer == 0 || buffer >= state.depthSlots.size() || state.depthSlots[buffer].kind != Kind::DepthBuffer)
        return;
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

namespace
{
// Caller holds the lock. The package stays where it was read (its records point into it)
// until the pipelines made from it go; the generated start-up allocated it with new[].
void ReleaseShaderPackage(State& state)
{
    Internal::ShutdownPipelines();
    delete[] static_cast<uint8_t*>(state.shaderPackage);
    state.shaderPackage = nullptr;
    for (uint16_t handle : state.packageGlobals)
        Renderer::ReleaseConstantSet(handle);
    state.packageGlobals.clear();
}
} // namespace

// The generated start-up does the work: it reads the package, registers the vertex formats,
// hands the package to UseShaderPackage and makes the default quad. The current package goes
// first, so a failed load leaves none.
bool Renderer::LoadShaderPackage(const char* folder)
{
    {
        State& state = GetState();
        std::lock_guard<std::recursive_mutex> guard(state.lock);
        if (!state.device)
            return false;
        ReleaseShaderPackage(state);
    }
    const char* named = folder && folder[0] ? folder : ".";
    bool ok = false;
    const std::u16string folder16 = Platform::Utf8ToUtf16(named, &ok);
    if (ok && ShaderRegistry::initVextral_ShaderAutoGen(ShaderRegistry::MakeInitParams(folder16.c_str())))
        return true;
    const std::string path = std::string(named) + "/" + Internal::kShaderDefFileName;
    std::error_code error;
    const bool readable = std::filesystem::file_size(path, error) > 0 && !error;
    static RendererLog::Site unreadable, unusable;
    if (!readable)
        RendererLog::Counted(unreadable, "Shader package %s could not be read", path.c_str());
    else
        RendererLog::Counted(unusable, "Shader package %s could not be used", path.c_str());
    return false;
}

bool Renderer::UseShaderPackage(void* bytes, uint64_t size, uint16_t* globals, uint32_t globalCount)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (!state.device || !bytes || size == 0)
        return false;
    ReleaseShaderPackage(state);
    Platform::MemoryBuffer buffer(bytes, size);
    buffer.SetSize(size);
    const uint32_t nodes = std::max<uint32_t>(state.device->GetNodeCount(), 1);
    const Internal::PipelineSetup setup{state.device, (1u << nodes) - 1,
                                        Internal::ChooseRootSignature11(state.device, true)};
    // Ids the package does not make stay 0 (the caller's array is not cleared).
    if (globals)
        std::fill(globals, globals + globalCount, uint16_t(0));
    const Internal::InitResultState results{globalCount, globals};
    if (!Internal::InitFromShaderDef(setup, buffer, globals ? &results : nullptr))
    {
        Internal::ShutdownPipelines();
        return false; // the bytes stay the caller's
    }
    state.shaderPackage = bytes;
    for (uint32_t i = 0; globals && i < globalCount; ++i)
        if (globals[i] != 0)
            state.packageGlobals.push_back(globals[i]);
    return true;
}

// The configuration is the renderer's frame settings (thread mode and switches) as the
// application sees them; the fields the settings do not hold are kept as given.
SubmissionConfiguration Renderer::GetSubmissionConfiguration()
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    const RendererSettings& settings = GetRendererSettings();
    SubmissionConfiguration configuration = state.submission;
    configuration.mode = settings.threadMode;
    configuration.asyncCompute = settings.asyncCompute;
    configuration.multiGpuSplitScreen = settings.multiGpu;
    return configuration;
}

void Renderer::SetSubmissionConfiguration(const SubmissionConfiguration& configuration)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    state.submission = configuration;
    RendererSettings& settings = GetRendererSettings();
    settings.threadMode = configuration.mode;
    settings.asyncCompute = configuration.asyncCompute; // used only while the compute queue exists
    settings.multiGpu = configuration.multiGpuSplitScreen;
}

namespace
{
// The slot's record and bytes from `count` slices in a row (false when the images make no
// texture: no bytes, no size, or a slice unlike the first).
bool DescribeImageSlot(Slot& slot, const Texture::ImageDesc* images, uint32_t count)
{
    static RendererLog::Site refused;
    const Texture::ImageDesc& image = images[0];
    if (image.mips[0].data[0] == nullptr || image.mips[0].width == 0 || image.mips[0].height == 0)
        return false;
    uint64_t rowSize = 0;
    uint64_t sliceSize = 0;
    Texture::GetRowPitch(image.format, image.mips[0].width, image.mips[0].height, rowSize, sliceSize);
    const uint64_t depth = image.type == 1 ? (image.mips[0].depth ? image.mips[0].depth : 1) : 1;
    const uint64_t faceBytes = sliceSize * depth;
    if (faceBytes == 0)
        return false;
    std::vector<uint8_t> bytes;
    bytes.reserve(size_t(faceBytes) * count * image.GetFaceCount()); // one block for every slice
    for (uint32_t slice = 0; slice < count; ++slice)
    {
        const Texture::ImageDesc& each = images[slice];
        if (each.format != image.format || !each.HasSameShape(image))
        {
            RendererLog::Counted(refused, "Texture %s: array slice %u differs from the first", slot.name.c_str(),
                                 slice);
            return false;
        }
        for (uint32_t face = 0; face < each.GetFaceCount(); ++face)
        {
            const uint8_t* data = each.GetData(face, 0);
            if (data == nullptr)
                return false;
            bytes.insert(bytes.end(), data, data + faceBytes);
        }
    }
    slot.record.width = image.mips[0].width;
    slot.record.height = image.mips[0].height;
    slot.record.format = image.format;
    slot.record.mipCount = image.mipCount;
    slot.record.arrayLayers = count;
    slot.bytes = std::move(bytes);
    slot.record.byteSize = slot.bytes.size();
    return true;
}

// Textures made from images: the slot keeps level 0 of every slice and face; while
// the device runs the images also get their resource, uploaded at the frame end. Every slice
// of an array has the first one's shape.
TextureHandle MakeImageTexture(const Texture::ImageDesc* images, uint32_t count, const char* name)
{
    static RendererLog::Site refused;
    const Texture::ImageDesc& image = images[0];
    Slot slot;
    slot.kind = Kind::Texture;
    slot.name = name ? name : "";
    if (!DescribeImageSlot(slot, images, count))
        return 0;
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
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

bool Renderer::RecreateTextureFromImage(TextureHandle texture, const Texture::ImageDesc& image, uint32_t arraySize,
                                        const char* name)
{
    // The back buffer's handle belongs to the swap chain.
    if (texture != 0 && texture == GetBackBuffer())
        return false;
    if (!Internal::RecreateTextureAtHandle(texture, image, arraySize, name))
        return false;
    // A texture made from images describes the new ones, so its record and bytes read back what
    // the resource now holds.
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    if (texture < state.slots.size() && state.slots[texture].kind == Kind::Texture)
        DescribeImageSlot(state.slots[texture], &image, arraySize ? arraySize : 1);
    return true;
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

bool Renderer::WriteTextureRegion(TextureHandle texture, uint32_t left, uint32_t top, uint32_t right, uint32_t bottom,
                                  const uint8_t* data, uint32_t rowBytes)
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
    if (IsResourceManagerStarted() && left < clippedRight && top < clippedBottom)
        Internal::WriteTextureRegionAt(texture, left, top, uint32_t(clippedRight), uint32_t(clippedBottom), data,
                                       rowBytes);
    return true;
}

namespace
{
// The texture record of a buffer texture, from the resource manager's shape.
void FillBufferTextureRecord(uint32_t handle, Slot& slot)
{
    uint32_t elements = 0;
    uint32_t elementBytes = 0;
    uint32_t format = 0;
    Internal::GetBufferTextureShape(handle, elements, elementBytes, format);
    slot.record = TextureRecord();
    slot.record.width = elements;
    slot.record.height = 1;
    slot.record.format = format;
    slot.record.mipCount = 1;
    slot.record.byteSize = uint64_t(elements) * elementBytes;
}

// Caller holds the lock. A texture-list handle whose resource-manager records make attaches;
// 0 (handle given back) when it refuses.
template <class Make>
TextureHandle AddDeviceTexture(State& state, const char* name, bool bufferTexture, bool dynamic, Make&& make)
{
    if (!IsResourceManagerStarted())
        return 0;
    Slot slot;
    slot.kind = Kind::Texture;
    slot.name = name ? name : "";
    slot.bufferTexture = bufferTexture;
    slot.dynamic = dynamic;
    const TextureHandle handle = AddSlot(state, std::move(slot));
    if (handle == 0)
        return 0;
    if (!make(uint32_t(handle), state.slots[handle]))
    {
        FreeSlot(state.slots, ResourceKind::Texture, handle);
        return 0;
    }
    return handle;
}

bool AttachDynamicTexture(uint32_t handle, const TextureResourceDesc& description, Slot& slot)
{
    if (description.width == 0 || description.height == 0 || description.dimension > 2 ||
        !Internal::MakeDynamicTextureAt(handle, description.width, description.height,
                                        description.dimension == 1 ? description.depth : 1, description.dimension,
                                        description.format, description.uploadSlices))
        return false;
    SafeRelease(slot.resource);
    slot.resource = Internal::AcquireTextureResource(handle);
    slot.record = TextureRecord();
    slot.record.width = description.width;
    slot.record.height = description.height;
    slot.record.format = description.format;
    slot.record.mipCount = 1;
    slot.record.arrayLayers = description.dimension == 2 ? 6 : 1;
    return slot.resource != nullptr;
}

// Caller holds the lock. A live handle of the texture list made by the named kind.
Slot* LiveSlot(State& state, TextureHandle texture)
{
    if (texture < Internal::kBuiltInTextureCount || texture >= state.slots.size() ||
        state.slots[texture].kind == Kind::Free)
        return nullptr;
    return &state.slots[texture];
}
} // namespace

TextureHandle Renderer::CreateTextureFromDesc(const TextureResourceDesc& description)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return AddDeviceTexture(state, "", false, true, [&](uint32_t handle, Slot& slot) {
        return AttachDynamicTexture(handle, description, slot);
    });
}

bool Renderer::RecreateTextureFromDesc(TextureHandle texture, const TextureResourceDesc& description)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Slot* slot = LiveSlot(state, texture);
    if (!slot || !slot->dynamic || !IsResourceManagerStarted())
        return false;
    Platform::ReadSpinLockGuard reader(ResourceManager::ResourceTableLock());
    return AttachDynamicTexture(texture, description, *slot);
}

uint8_t* Renderer::MapDynamicTexture(TextureHandle texture, uint64_t& rowPitch, uint64_t& byteSize,
                                     Texture::ImageDesc& image)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    rowPitch = 0;
    byteSize = 0;
    Slot* slot = LiveSlot(state, texture);
    uint8_t* mapped = IsResourceManagerStarted() ? Internal::MapDynamicTextureAt(texture, rowPitch, byteSize) : nullptr;
    const TextureRecord record = slot ? slot->record : TextureRecord();
    const uint32_t kind = slot && slot->dynamic && record.arrayLayers == 6 ? 2 : 0;
    const uint32_t format = record.format ? record.format : 28;
    const uint32_t width = record.width ? record.width : 1, height = record.height ? record.height : 1;
    if (Texture::CanDescribe(kind, format, width, height, 1, 1))
        image.Init(mapped, kind, format, width, height, 1, 1);
    else
        image = Texture::ImageDesc();
    return mapped;
}

void Renderer::UnmapDynamicTexture(TextureHandle texture)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Slot* slot = LiveSlot(state, texture);
    if (slot && slot->dynamic && IsResourceManagerStarted())
        Internal::UnmapDynamicTextureAt(texture);
}

uint8_t* Renderer::MapDynamicTextureSlice(TextureHandle texture, uint32_t slice, uint64_t& rowPitch, uint64_t& byteSize)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    rowPitch = 0;
    byteSize = 0;
    Slot* slot = LiveSlot(state, texture);
    if (!slot || !slot->dynamic || !IsResourceManagerStarted())
        return nullptr;
    return Internal::MapDynamicTextureSliceAt(texture, slice, rowPitch, byteSize);
}

void Renderer::UploadDynamicTextureSlice(TextureHandle texture, uint32_t slice)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Slot* slot = LiveSlot(state, texture);
    if (slot && slot->dynamic && IsResourceManagerStarted())
        Internal::UploadDynamicTextureSliceAt(texture, slice);
}

TextureHandle Renderer::CreateStructuredBuffer(uint32_t usage, uint32_t stride, uint32_t count, const void* data,
                                               uint32_t flags)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return AddDeviceTexture(state, "", true, false, [&](uint32_t handle, Slot& slot) {
        if (!Internal::MakeStructuredBufferAt(handle, usage, stride, count, data, flags))
            return false;
        FillBufferTextureRecord(handle, slot);
        return true;
    });
}

TextureHandle Renderer::CreateTypedBuffer(uint32_t usage, uint32_t format, uint32_t count, const void* data,
                                          uint32_t flags)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    return AddDeviceTexture(state, "", true, false, [&](uint32_t handle, Slot& slot) {
        if (!Internal::MakeTypedBufferAt(handle, usage, format, count, data, flags))
            return false;
        FillBufferTextureRecord(handle, slot);
        return true;
    });
}

bool Renderer::RecreateStructuredBuffer(TextureHandle texture, uint32_t usage, uint32_t stride, uint32_t count,
                                        const void* data, uint32_t flags)
{
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Slot* slot = LiveSlot(state, texture);
    if (!slot || !slot->bufferTexture || !IsResourceManagerStarted())
        return false;
    Platform::ReadSpinLockGuard reader(ResourceManager::ResourceTableLock());
    if (!Internal::MakeStructuredBufferAt(texture, usage, stride, count, data, flags))
        return false;
    FillBufferTextureRecord(texture, *slot);
    return true;
}

TextureHandle Renderer::CreateVertexBufferTexture(uint32_t vertexBuffer, uint32_t format, uint32_t unused)
{
    (void)unused;
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    BufferRecord info{};
    if (!GetVertexBufferInfo(vertexBuffer, info))
        return 0;
    return AddDeviceTexture(state, "", true, false, [&](uint32_t handle, Slot& slot) {
        if (!Internal::MakeVertexBufferTextureAt(handle, vertexBuffer, format))
            return false;
        FillBufferTextureRecord(handle, slot);
        return true;
    });
}

uint8_t* Renderer::MapBufferTexture(TextureHandle texture)
{
    static RendererLog::Site failed;
    State& state = GetState();
    std::lock_guard<std::recursive_mutex> guard(state.lock);
    Slot* slot = LiveSlot(state, texture);
    if (!slot || !slot->bufferTexture || !IsResourceManagerStarted())
    {
        RendererLog::Counted(failed, "Buffer map operation has failed");
        return nullptr;
    }
    return Internal::MapBufferTextureAt(texture); // the resource manager logs its own failures
}

} // namespace Graphics
