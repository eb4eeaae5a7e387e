// Descriptor heaps: address space reserved with an anonymous mapping, so a heap of a million
// descriptors costs only the pages written. Every heap is registered by its address range,
// which is how handles are checked against the heap they claim.
#include "Internal.h"

#include <atomic>
#include <cstring>
#include <map>
#include <sys/mman.h>

namespace D3D12Internal
{
constexpr size_t kGuardBytes = 65536;

class DescriptorHeapObject final : public ID3D12DescriptorHeap
{
public:
    explicit DescriptorHeapObject(const D3D12_DESCRIPTOR_HEAP_DESC& desc);
    ~DescriptorHeapObject() override;

    D3D12_DESCRIPTOR_HEAP_DESC GetDesc() override { return m_desc; }
    D3D12_CPU_DESCRIPTOR_HANDLE GetCPUDescriptorHandleForHeapStart() override { return {Start()}; }
    D3D12_GPU_DESCRIPTOR_HANDLE GetGPUDescriptorHandleForHeapStart() override
    {
        if (!IsShaderVisible())
        {
            RaiseCheck(D3D12_MESSAGE_ID_TABLE_IN_CPU_ONLY_HEAP,
                       "GetGPUDescriptorHandleForHeapStart: the heap is not shader visible");
            return {0};
        }
        return {Start()};
    }

    D3D12_DESCRIPTOR_HEAP_TYPE Type() const { return m_desc.Type; }
    bool IsMapped() const { return m_base != nullptr; }
    bool IsShaderVisible() const { return (m_desc.Flags & D3D12_DESCRIPTOR_HEAP_FLAG_SHADER_VISIBLE) != 0; }
    uint64_t Start() const { return reinterpret_cast<uint64_t>(m_base); }
    uint64_t End() const { return Start() + uint64_t(m_desc.NumDescriptors) * sizeof(Descriptor); }

private:
    D3D12_DESCRIPTOR_HEAP_DESC m_desc;
    void* m_base = nullptr;
    size_t m_bytes = 0;
};

namespace
{
struct HeapRegistry
{
    std::mutex lock;
    std::map<uint64_t, DescriptorHeapObject*> byStart;
    // Raised (under the lock) whenever a heap comes or goes: the threads' caches of found
    // heaps are good only for the generation they were filled in.
    std::atomic<uint64_t> generation{1};
};

// Recording threads look up the same few heaps (the frame heap, the null tables, the target
// views) for every call; each keeps the last ones it found, so lookups take no shared lock.
struct FoundHeap
{
    uint64_t generation = 0;
    uint64_t start = 0, end = 0;
    DescriptorHeapObject* heap = nullptr;
};
constexpr uint32_t kFoundHeaps = 4;
thread_local FoundHeap t_found[kFoundHeaps];
thread_local uint32_t t_nextFound = 0;

HeapRegistry& Registry()
{
    // Never destroyed: heaps released during exit still unregister.
    static HeapRegistry* registry = new HeapRegistry();
    return *registry;
}

DescriptorHeapObject* FindLocked(HeapRegistry& registry, uint64_t handle)
{
    auto it = registry.byStart.upper_bound(handle);
    if (it == registry.byStart.begin())
        return nullptr;
    --it;
    return handle < it->second->End() ? it->second : nullptr;
}

const char* TypeName(D3D12_DESCRIPTOR_HEAP_TYPE type)
{
    switch (type)
    {
    case D3D12_DESCRIPTOR_HEAP_TYPE_CBV_SRV_UAV:
        return "CBV_SRV_UAV";
    case D3D12_DESCRIPTOR_HEAP_TYPE_SAMPLER:
        return "SAMPLER";
    case D3D12_DESCRIPTOR_HEAP_TYPE_RTV:
        return "RTV";
    case D3D12_DESCRIPTOR_HEAP_TYPE_DSV:
        return "DSV";
    }
    return "unknown";
}
} // namespace

DescriptorHeapObject::DescriptorHeapObject(const D3D12_DESCRIPTOR_HEAP_DESC& desc) : m_desc(desc)
{
    // A guard gap after the descriptors, so a handle just past one heap never lands in the
    // next heap's mapping (it is reported instead).
    size_t used = size_t(desc.NumDescriptors) * sizeof(Descriptor);
    m_bytes = used + kGuardBytes;
    void* base = mmap(nullptr, m_bytes, PROT_NONE, MAP_PRIVATE | MAP_ANONYMOUS | MAP_NORESERVE, -1, 0);
    if (base == MAP_FAILED)
        return;
    if (mprotect(base, used, PROT_READ | PROT_WRITE) != 0)
    {
        munmap(base, m_bytes);
        return;
    }
    m_base = base;
    HeapRegistry& registry = Registry();
    std::lock_guard<std::mutex> guard(registry.lock);
    registry.byStart[Start()] = this;
    registry.generation.fetch_add(1, std::memory_order_acq_rel);
}

DescriptorHeapObject::~DescriptorHeapObject()
{
    if (!m_base)
        return;
    {
        HeapRegistry& registry = Registry();
        std::lock_guard<std::mutex> guard(registry.lock);
        registry.byStart.erase(Start());
        registry.generation.fetch_add(1, std::memory_order_acq_rel);
    }
    munmap(m_base, m_bytes);
}

ID3D12DescriptorHeap* CreateDescriptorHeapObject(const D3D12_DESCRIPTOR_HEAP_DESC& desc)
{
    auto* heap = new DescriptorHeapObject(desc);
    if (!heap->IsMapped())
    {
        heap->Release();
        return nullptr;
    }
    return heap;
}

DescriptorHeapObject* FindHeapOf(uint64_t handle)
{
    HeapRegistry& registry = Registry();
    const uint64_t generation = registry.generation.load(std::memory_order_acquire);
    for (const FoundHeap& found : t_found)
        if (found.generation == generation && handle >= found.start && handle < found.end)
            return found.heap;
    std::lock_guard<std::mutex> guard(registry.lock);
    DescriptorHeapObject* heap = FindLocked(registry, handle);
    if (heap)
    {
        FoundHeap& slot = t_found[t_nextFound++ % kFoundHeaps];
        slot = {registry.generation.load(std::memory_order_relaxed), heap->Start(), heap->End(), heap};
    }
    return heap;
}

DescriptorHeapObject* FindHeapRange(uint64_t handle, UINT count, D3D12_DESCRIPTOR_HEAP_TYPE type, const char* call)
{
    DescriptorHeapObject* heap = FindHeapOf(handle);
    uint64_t end = handle + uint64_t(count) * sizeof(Descriptor);
    if (!heap || heap->Type() != type || (handle - heap->Start()) % sizeof(Descriptor) != 0 || end > heap->End() ||
        end < handle)
    {
        RaiseCheck(D3D12_MESSAGE_ID_DESCRIPTOR_OUTSIDE_HEAP,
                   "%s: descriptor handle 0x%llx (%u descriptors) is not inside a %s heap", call,
                   (unsigned long long)handle, count, TypeName(type));
        return nullptr;
    }
    return heap;
}

bool IsShaderVisible(DescriptorHeapObject* heap)
{
    return heap && heap->IsShaderVisible();
}

ID3D12DescriptorHeap* AsInterface(DescriptorHeapObject* heap)
{
    return heap;
}

Descriptor* DescriptorAt(uint64_t handle)
{
    return reinterpret_cast<Descriptor*>(handle);
}

bool WriteDescriptor(D3D12_CPU_DESCRIPTOR_HANDLE destination, D3D12_DESCRIPTOR_HEAP_TYPE type,
                     const Descriptor& descriptor, const char* call)
{
    if (!FindHeapRange(destination.ptr, 1, type, call))
        return false;
    *DescriptorAt(destination.ptr) = descriptor;
    return true;
}

void CopyDescriptors(UINT count, D3D12_CPU_DESCRIPTOR_HANDLE destination, D3D12_CPU_DESCRIPTOR_HANDLE source,
                     D3D12_DESCRIPTOR_HEAP_TYPE type)
{
    if (count == 0)
        return;
    if (!FindHeapRange(destination.ptr, count, type, "CopyDescriptorsSimple (destination)") ||
        !FindHeapRange(source.ptr, count, type, "CopyDescriptorsSimple (source)"))
        return;
    std::memmove(DescriptorAt(destination.ptr), DescriptorAt(source.ptr), size_t(count) * sizeof(Descriptor));
}
} // namespace D3D12Internal
