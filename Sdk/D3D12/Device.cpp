// The device and what it creates: resources, descriptor heaps, command queues, allocators,
// lists and fences.
#include "Internal.h"

#include <algorithm>
#include <chrono>
#include <condition_variable>
#include <cstring>
#include <mutex>

namespace D3D12Internal
{
Resource::Resource(const D3D12_RESOURCE_DESC& desc, D3D12_HEAP_TYPE heap, uint64_t storageSize, UINT node,
                   const D3D12_CLEAR_VALUE* clearValue)
    : m_desc(desc), m_heap(heap), m_storageSize(storageSize), m_id(RegisterResource(this)), m_node(node),
      m_allocationSize(AllocationInfoFor(desc).SizeInBytes), m_hasClearValue(clearValue != nullptr)
{
    if (m_allocationSize == UINT64_MAX)
        m_allocationSize = storageSize;
    if (clearValue)
        m_clearValue = *clearValue;
    AddResidentBytes(m_node, IsLocal(), int64_t(m_allocationSize));
}

Resource::~Resource()
{
    if (IsResident())
        AddResidentBytes(m_node, IsLocal(), -int64_t(m_allocationSize));
    UnregisterResource(m_id);
}

HRESULT Resource::Map(UINT subresource, const D3D12_RANGE*, void** data)
{
    if (!data)
        return E_POINTER;
    *data = nullptr;
    if (subresource != 0 || m_heap == D3D12_HEAP_TYPE_DEFAULT)
        return E_INVALIDARG;
    *data = Bytes();
    return S_OK;
}

uint8_t* Resource::Bytes()
{
    if (m_storage.empty())
        m_storage.resize(m_storageSize, 0);
    return m_storage.data();
}

namespace
{
class DescriptorHeap final : public ID3D12DescriptorHeap
{
public:
    explicit DescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC& desc) : m_desc(desc), m_slots(desc.NumDescriptors, 0) {}
    D3D12_DESCRIPTOR_HEAP_DESC GetDesc() override { return m_desc; }
    D3D12_CPU_DESCRIPTOR_HANDLE GetCPUDescriptorHandleForHeapStart() override
    {
        return {reinterpret_cast<UINT64>(m_slots.data())};
    }

private:
    D3D12_DESCRIPTOR_HEAP_DESC m_desc;
    std::vector<uint64_t> m_slots; // resource ids; a handle is the address of a slot
};

// A descriptor handle is the address of a slot holding a resource id. Handles that point at
// nothing are the caller's fault, exactly as with a real device.
uint64_t* Slot(D3D12_CPU_DESCRIPTOR_HANDLE handle)
{
    return reinterpret_cast<uint64_t*>(handle.ptr);
}

class CommandAllocator final : public ID3D12CommandAllocator
{
public:
    HRESULT Reset() override { return S_OK; }
};

struct Command
{
    enum Kind
    {
        ClearColor,
        ClearDepth,
        Copy,
    } kind;
    uint64_t target;
    uint64_t source;
    FLOAT color[4];
    UINT flags;
    FLOAT depth;
    uint8_t stencil;
    std::vector<D3D12_RECT> rects;
};

class CommandList final : public ID3D12GraphicsCommandList
{
public:
    explicit CommandList(D3D12_COMMAND_LIST_TYPE type) : m_type(type) {}

    D3D12_COMMAND_LIST_TYPE GetType() override { return m_type; }
    HRESULT Close() override
    {
        if (m_closed)
            return E_FAIL;
        m_closed = true;
        return S_OK;
    }
    HRESULT Reset(ID3D12CommandAllocator* allocator, void*) override
    {
        if (!allocator || !m_closed)
            return E_FAIL;
        m_commands.clear();
        m_closed = false;
        return S_OK;
    }
    void ClearRenderTargetView(D3D12_CPU_DESCRIPTOR_HANDLE view, const FLOAT color[4], UINT rectCount,
                               const D3D12_RECT* rects) override
    {
        Command command = Make(Command::ClearColor, view, rectCount, rects);
        if (color)
            std::memcpy(command.color, color, sizeof(command.color));
        Add(std::move(command));
    }
    void ClearDepthStencilView(D3D12_CPU_DESCRIPTOR_HANDLE view, UINT flags, FLOAT depth, uint8_t stencil,
                               UINT rectCount, const D3D12_RECT* rects) override
    {
        Command command = Make(Command::ClearDepth, view, rectCount, rects);
        command.flags = flags;
        command.depth = depth;
        command.stencil = stencil;
        Add(std::move(command));
    }
    void CopyResource(ID3D12Resource* destination, ID3D12Resource* source) override
    {
        if (!destination || !source || destination == source)
        {
            CountRejected();
            return;
        }
        Command command{};
        command.kind = Command::Copy;
        command.target = static_cast<Resource*>(destination)->GetId();
        command.source = static_cast<Resource*>(source)->GetId();
        Add(std::move(command));
    }
    void ResourceBarrier(UINT count, const D3D12_RESOURCE_BARRIER* barriers) override
    {
        for (UINT i = 0; i < count && barriers; ++i)
        {
            if (!barriers[i].Transition.pResource)
                CountRejected();
        }
    }

    bool IsClosed() const { return m_closed; }
    void Run();

private:
    static Command Make(Command::Kind kind, D3D12_CPU_DESCRIPTOR_HANDLE view, UINT rectCount, const D3D12_RECT* rects)
    {
        Command command{};
        command.kind = kind;
        command.target = view.ptr ? *Slot(view) : 0;
        if (rects)
            command.rects.assign(rects, rects + rectCount);
        return command;
    }
    void Add(Command&& command)
    {
        if (m_closed)
        {
            CountRejected();
            return;
        }
        m_commands.push_back(std::move(command));
    }

    D3D12_COMMAND_LIST_TYPE m_type;
    bool m_closed = false;
    std::vector<Command> m_commands;
};

void CommandList::Run()
{
    for (const Command& command : m_commands)
    {
        Resource* target = FindResource(command.target);
        if (!target)
        {
            CountRejected("ExecuteCommandLists: a command names a view or resource that no longer exists");
            continue;
        }
        Resource* source = command.kind == Command::Copy ? FindResource(command.source) : nullptr;
        if (!target->IsResident() || (source && !source->IsResident()))
        {
            CountRejected("ExecuteCommandLists: a command list uses an evicted resource");
            continue;
        }
        const D3D12_RECT* rects = command.rects.empty() ? nullptr : command.rects.data();
        UINT rectCount = UINT(command.rects.size());
        switch (command.kind)
        {
        case Command::ClearColor:
            if (DXGIFormatIsDepth(target->GetDesc().Format))
                CountRejected("ClearRenderTargetView: the view is a depth view");
            else
            {
                if (target->HasClearValue()
                    && std::memcmp(target->GetClearValue().Color, command.color, sizeof(command.color)) != 0)
                    RaiseMessage(D3D12_MESSAGE_SEVERITY_WARNING,
                                 D3D12_MESSAGE_ID_CLEARRENDERTARGETVIEW_MISMATCHINGCLEARVALUE,
                                 "ClearRenderTargetView: the colour differs from the resource's clear value");
                D3D12Internal::ClearColor(*target, command.color, rectCount, rects);
            }
            break;
        case Command::ClearDepth:
            if (target->HasClearValue()
                && (((command.flags & D3D12_CLEAR_FLAG_DEPTH)
                     && target->GetClearValue().DepthStencil.Depth != command.depth)
                    || ((command.flags & D3D12_CLEAR_FLAG_STENCIL)
                        && target->GetClearValue().DepthStencil.Stencil != command.stencil)))
                RaiseMessage(D3D12_MESSAGE_SEVERITY_WARNING,
                             D3D12_MESSAGE_ID_CLEARDEPTHSTENCILVIEW_MISMATCHINGCLEARVALUE,
                             "ClearDepthStencilView: the value differs from the resource's clear value");
            D3D12Internal::ClearDepth(*target, command.flags, command.depth, command.stencil, rectCount, rects);
            break;
        case Command::Copy:
        {
            if (!source)
            {
                CountRejected("CopyResource: the source no longer exists");
                break;
            }
            D3D12_RESOURCE_DESC a = target->GetDesc(), b = source->GetDesc();
            if (a.Dimension != b.Dimension || a.Width != b.Width || a.Height != b.Height || a.Format != b.Format
                || a.SampleDesc.Count != b.SampleDesc.Count || a.DepthOrArraySize != b.DepthOrArraySize
                || target->GetStorageSize() != source->GetStorageSize())
            {
                CountRejected("CopyResource: the resources differ in shape");
                break;
            }
            std::memcpy(target->Bytes(), source->Bytes(), target->GetStorageSize());
            break;
        }
        }
    }
}

class Fence final : public ID3D12Fence
{
public:
    explicit Fence(UINT64 value) : m_value(value) {}
    UINT64 GetCompletedValue() override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        return m_value;
    }
    HRESULT Signal(UINT64 value) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        m_value = value;
        return S_OK;
    }
    HRESULT SetEventOnCompletion(UINT64 value, FenceEvent* event) override
    {
        std::lock_guard<std::mutex> guard(m_lock);
        if (value > m_value)
        {
            RaiseError("SetEventOnCompletion: fence value %llu is never signalled (completed %llu)",
                       (unsigned long long)value, (unsigned long long)m_value);
            return E_FAIL;
        }
        if (event)
            event->Set();
        return S_OK;
    }

private:
    std::mutex m_lock;
    UINT64 m_value;
};

class Device;

class CommandQueue final : public ID3D12CommandQueue
{
public:
    CommandQueue(ID3D12Device* device, const D3D12_COMMAND_QUEUE_DESC& desc) : m_device(device), m_desc(desc)
    {
        m_device->AddRef();
    }
    ~CommandQueue() override { m_device->Release(); }

    void ExecuteCommandLists(UINT count, ID3D12CommandList* const* lists) override
    {
        for (UINT i = 0; i < count && lists; ++i)
        {
            auto* list = static_cast<CommandList*>(lists[i]);
            if (!list || !list->IsClosed())
            {
                CountRejected("ExecuteCommandLists: a command list is still open");
                continue;
            }
            list->Run();
        }
    }
    HRESULT Signal(ID3D12Fence* fence, UINT64 value) override
    {
        return fence ? fence->Signal(value) : E_INVALIDARG;
    }
    HRESULT Wait(ID3D12Fence* fence, UINT64 value) override
    {
        if (!fence)
            return E_INVALIDARG;
        if (fence->GetCompletedValue() < value)
        {
            RaiseError("ID3D12CommandQueue::Wait: fence value %llu is never signalled (completed %llu)",
                       (unsigned long long)value, (unsigned long long)fence->GetCompletedValue());
            return E_FAIL;
        }
        return S_OK;
    }
    D3D12_COMMAND_QUEUE_DESC GetDesc() override { return m_desc; }
    ID3D12Device* GetDevice() { return m_device; }

private:
    ID3D12Device* m_device;
    D3D12_COMMAND_QUEUE_DESC m_desc;
};

class Device final : public ID3D12Device
{
public:
    Device(const D3D12Test::AdapterSetup& setup, bool debugLayer) : m_setup(setup), m_debugLayer(debugLayer)
    {
        if (m_setup.nodeCount < 1)
            m_setup.nodeCount = 1;
        if (m_setup.nodeCount > 4)
            m_setup.nodeCount = 4;
    }
    ~Device() override
    {
        if (m_infoQueue)
            m_infoQueue->Release();
    }

    HRESULT QueryInterface(const IID& iid, void** object) override
    {
        if (!object)
            return E_POINTER;
        *object = nullptr;
        if (iid == IID_IUnknown || iid == IID_ID3D12Device)
        {
            AddRef();
            *object = static_cast<ID3D12Device*>(this);
            return S_OK;
        }
        if (!m_debugLayer)
            return E_NOINTERFACE;
        if (iid == IID_ID3D12InfoQueue)
        {
            // One queue per device, made on first request.
            if (!m_infoQueue)
                m_infoQueue = CreateInfoQueue();
            m_infoQueue->AddRef();
            *object = m_infoQueue;
            return S_OK;
        }
        if (iid == IID_ID3D12DebugDevice)
        {
            *object = CreateDebugDevice(GetSerial());
            return S_OK;
        }
        return E_NOINTERFACE;
    }

    UINT GetNodeCount() override { return m_setup.nodeCount; }

    HRESULT CreateCommandQueue(const D3D12_COMMAND_QUEUE_DESC* desc, ID3D12CommandQueue** queue) override
    {
        if (!desc || !queue)
            return E_INVALIDARG;
        *queue = new CommandQueue(this, *desc);
        return S_OK;
    }
    HRESULT CreateCommandAllocator(D3D12_COMMAND_LIST_TYPE, ID3D12CommandAllocator** allocator) override
    {
        if (!allocator)
            return E_INVALIDARG;
        *allocator = new CommandAllocator();
        return S_OK;
    }
    HRESULT CreateCommandList(UINT, D3D12_COMMAND_LIST_TYPE type, ID3D12CommandAllocator* allocator, void*,
                              ID3D12GraphicsCommandList** list) override
    {
        if (!allocator || !list)
            return E_INVALIDARG;
        *list = new CommandList(type);
        return S_OK;
    }
    HRESULT CreateCommittedResource(const D3D12_HEAP_PROPERTIES* heap, UINT, const D3D12_RESOURCE_DESC* desc,
                                    D3D12_RESOURCE_STATES, const D3D12_CLEAR_VALUE* optimizedClearValue,
                                    ID3D12Resource** resource) override
    {
        if (!resource)
            return E_POINTER;
        *resource = nullptr;
        if (!heap || !desc || heap->Type < D3D12_HEAP_TYPE_DEFAULT || heap->Type > D3D12_HEAP_TYPE_READBACK)
            return E_INVALIDARG;
        UINT node = heap->CreationNodeMask ? UINT(__builtin_ctz(heap->CreationNodeMask)) : 0;
        if (node >= m_setup.nodeCount)
            return E_INVALIDARG;
        uint64_t size = StorageSizeFor(*desc);
        if (size == 0)
            return E_INVALIDARG;
        if (IsFailing(D3D12Test::Failure::CreateResource))
            return E_OUTOFMEMORY;
        *resource = new Resource(*desc, heap->Type, size, node, optimizedClearValue);
        return S_OK;
    }
    HRESULT CreateDescriptorHeap(const D3D12_DESCRIPTOR_HEAP_DESC* desc, ID3D12DescriptorHeap** heap) override
    {
        if (!desc || !heap || desc->NumDescriptors == 0 || desc->NumDescriptors > 1000000)
            return E_INVALIDARG;
        *heap = new DescriptorHeap(*desc);
        return S_OK;
    }
    UINT GetDescriptorHandleIncrementSize(D3D12_DESCRIPTOR_HEAP_TYPE) override { return sizeof(uint64_t); }
    void CreateRenderTargetView(ID3D12Resource* resource, const void*, D3D12_CPU_DESCRIPTOR_HANDLE destination) override
    {
        WriteView(resource, destination, false);
    }
    void CreateDepthStencilView(ID3D12Resource* resource, const void*, D3D12_CPU_DESCRIPTOR_HANDLE destination) override
    {
        WriteView(resource, destination, true);
    }
    HRESULT CreateFence(UINT64 initialValue, UINT, ID3D12Fence** fence) override
    {
        if (!fence)
            return E_POINTER;
        *fence = new Fence(initialValue);
        return S_OK;
    }
    HRESULT CheckFeatureSupport(D3D12_FEATURE feature, void* data, UINT size) override
    {
        return AnswerFeature(m_setup, feature, data, size);
    }
    HRESULT GetDeviceRemovedReason() override { return S_OK; }
    D3D12_RESOURCE_ALLOCATION_INFO GetResourceAllocationInfo(UINT, UINT count,
                                                             const D3D12_RESOURCE_DESC* descs) override
    {
        D3D12_RESOURCE_ALLOCATION_INFO total{0, 1};
        for (UINT i = 0; descs && i < count; ++i)
        {
            D3D12_RESOURCE_ALLOCATION_INFO one = AllocationInfoFor(descs[i]);
            if (one.SizeInBytes == UINT64_MAX)
                return one;
            total.Alignment = std::max(total.Alignment, one.Alignment);
            total.SizeInBytes = (total.SizeInBytes + one.Alignment - 1) / one.Alignment * one.Alignment + one.SizeInBytes;
        }
        return total;
    }
    void GetCopyableFootprints(const D3D12_RESOURCE_DESC* desc, UINT first, UINT count, UINT64 baseOffset,
                               D3D12_PLACED_SUBRESOURCE_FOOTPRINT* layouts, UINT* rowCounts, UINT64* rowSizes,
                               UINT64* totalBytes) override
    {
        if (!desc)
        {
            if (totalBytes)
                *totalBytes = UINT64_MAX;
            return;
        }
        CopyableFootprints(*desc, first, count, baseOffset, layouts, rowCounts, rowSizes, totalBytes);
    }
    HRESULT MakeResident(UINT count, ID3D12Pageable* const* objects) override
    {
        return D3D12Internal::MakeResident(count, objects);
    }
    HRESULT Evict(UINT count, ID3D12Pageable* const* objects) override
    {
        return D3D12Internal::Evict(count, objects);
    }

private:
    D3D12Test::AdapterSetup m_setup;
    bool m_debugLayer;
    ID3D12InfoQueue* m_infoQueue = nullptr;

    static void WriteView(ID3D12Resource* resource, D3D12_CPU_DESCRIPTOR_HANDLE destination, bool depth)
    {
        if (!destination.ptr)
        {
            CountRejected();
            return;
        }
        uint64_t id = 0;
        if (resource)
        {
            D3D12_RESOURCE_DESC desc = resource->GetDesc();
            if (desc.Dimension != D3D12_RESOURCE_DIMENSION_TEXTURE2D || DXGIFormatIsDepth(desc.Format) != depth)
                CountRejected();
            else
                id = static_cast<Resource*>(resource)->GetId();
        }
        *Slot(destination) = id;
    }
};
} // namespace

ID3D12Device* GetQueueDevice(ID3D12CommandQueue* queue)
{
    return queue ? static_cast<CommandQueue*>(queue)->GetDevice() : nullptr;
}
} // namespace D3D12Internal

struct FenceEvent::Impl
{
    std::mutex lock;
    std::condition_variable changed;
    bool set = false;
};

FenceEvent::FenceEvent() : m_impl(new Impl()) {}

FenceEvent::~FenceEvent()
{
    delete m_impl;
}

void FenceEvent::Set()
{
    {
        std::lock_guard<std::mutex> guard(m_impl->lock);
        m_impl->set = true;
    }
    m_impl->changed.notify_all();
}

bool FenceEvent::Wait(uint32_t milliseconds)
{
    std::unique_lock<std::mutex> guard(m_impl->lock);
    bool set = m_impl->changed.wait_for(guard, std::chrono::milliseconds(milliseconds), [&] { return m_impl->set; });
    m_impl->set = false;
    return set;
}

HRESULT D3D12CreateDevice(IUnknown* adapter, D3D_FEATURE_LEVEL minimumLevel, ID3D12Device** device)
{
    D3D12Test::AdapterSetup setup{};
    if (const D3D12Test::AdapterSetup* known = D3D12Internal::SetupOfAdapter(adapter))
        setup = *known;
    else
    {
        // Null (or a foreign object): the first adapter, as D3D12 takes the default one.
        std::vector<D3D12Test::AdapterSetup> setups = D3D12Internal::GetAdapterSetups();
        if (setups.empty())
            return DXGI_ERROR_UNSUPPORTED;
        setup = setups[0];
    }
    if (minimumLevel > setup.maxFeatureLevel || setup.createDeviceFails
        || D3D12Internal::IsFailing(D3D12Test::Failure::CreateDevice))
        return DXGI_ERROR_UNSUPPORTED;
    if (!device)
        return S_FALSE; // the capability check of the real call
    *device = new D3D12Internal::Device(setup, D3D12Internal::DebugLayerEnabled());
    return S_OK;
}
