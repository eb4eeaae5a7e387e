// Residency: MakeResident and Evict, counted per object, and the video memory the adapters
// report, which follows what is resident.
#include "Internal.h"

#include <atomic>
#include <mutex>

namespace
{
// Length of the per-node tables. Queries refuse a node of 4 or more, while the residency updates
// wrap it with a modulo.
constexpr UINT kNodes = 4;

// One lock guards all the fields. The second index of each table is the segment group: 0 local, 1
// non-local.
struct MemoryState
{
    std::mutex lock;
    uint64_t budget[kNodes][2];
    uint64_t otherUsage[kNodes][2];
    // Signed, because releases are added as negative amounts; readers turn a total below zero into
    // 0.
    int64_t resident[kNodes][2] = {};
    // Counts objects passed in accepted calls, not calls or bytes, and includes pageables that are
    // not a Resource.
    uint64_t madeResident = 0;
    uint64_t evicted = 0;

    MemoryState() { ResetBudgets(); }
    // Leaves the resident bytes and the counters alone, since they follow live objects. Outside
    // the constructor the caller must hold the lock.
    void ResetBudgets()
    {
        for (UINT node = 0; node < kNodes; ++node)
        {
            budget[node][0] = 256ull << 20;
            budget[node][1] = 1ull << 30;
            otherUsage[node][0] = otherUsage[node][1] = 0;
        }
    }
};

MemoryState& Memory()
{
    // Never destroyed: objects released during exit (static renderer parts) still find it.
    static MemoryState* state = new MemoryState();
    return *state;
}

// Gives null for a pageable of another kind; such an object is counted but adds no bytes.
D3D12Internal::Resource* AsResource(ID3D12Pageable* object)
{
    return dynamic_cast<D3D12Internal::Resource*>(object);
}
} // namespace

namespace D3D12Internal
{
void AddResidentBytes(UINT node, bool local, int64_t bytes)
{
    MemoryState& memory = Memory();
    std::lock_guard<std::mutex> guard(memory.lock);
    // The modulo keeps the index in range: node 5 is booked under node 1.
    memory.resident[node % kNodes][local ? 0 : 1] += bytes;
}

HRESULT QueryVideoMemory(UINT node, DXGI_MEMORY_SEGMENT_GROUP group, DXGI_QUERY_VIDEO_MEMORY_INFO* info)
{
    // The unsigned cast makes a negative group fail the same test as one above 1.
    if (!info || node >= kNodes || uint32_t(group) > 1)
        return E_INVALIDARG;
    MemoryState& memory = Memory();
    std::lock_guard<std::mutex> guard(memory.lock);
    int64_t resident = memory.resident[node][group];
    info->Budget = memory.budget[node][group];
    // The clamp comes before the unsigned cast, where a total of -1 would otherwise become a huge
    // usage.
    info->CurrentUsage = memory.otherUsage[node][group] + uint64_t(resident > 0 ? resident : 0);
    info->AvailableForReservation = info->Budget / 2;
    info->CurrentReservation = 0;
    return S_OK;
}

// The whole call is checked first, so a refused call changes nothing.
HRESULT MakeResident(UINT count, ID3D12Pageable* const* objects)
{
    if (count && !objects)
        return E_INVALIDARG;
    MemoryState& memory = Memory();
    // Held over both loops, so no other call here can change a count between the check and the
    // update.
    std::lock_guard<std::mutex> guard(memory.lock);
    for (UINT i = 0; i < count; ++i)
    {
        if (!objects[i])
        {
            RaiseError("MakeResident: object %u is null", i);
            return E_INVALIDARG;
        }
    }
    for (UINT i = 0; i < count; ++i)
    {
        ++memory.madeResident;
        if (Resource* resource = AsResource(objects[i]))
        {
            // Bytes are added on the step from 0 to 1 alone. Two MakeResident calls on one object
            // book its size once, and it then takes two Evicts to give it back.
            if (resource->m_residency++ == 0)
                memory.resident[resource->GetNode() % kNodes][resource->IsLocal() ? 0 : 1] +=
                    int64_t(resource->GetAllocationSize());
        }
    }
    return S_OK;
}

HRESULT Evict(UINT count, ID3D12Pageable* const* objects)
{
    if (count && !objects)
        return E_INVALIDARG;
    MemoryState& memory = Memory();
    std::lock_guard<std::mutex> guard(memory.lock);
    for (UINT i = 0; i < count; ++i)
    {
        Resource* resource = objects[i] ? AsResource(objects[i]) : nullptr;
        if (!objects[i] || (resource && resource->m_residency <= 0))
        {
            // The lock is still held here, so nothing RaiseError runs may call back into these
            // functions: std::mutex is not recursive.
            RaiseError("Evict: object %u is %s", i, objects[i] ? "not resident (evicted twice)" : "null");
            return E_INVALIDARG;
        }
    }
    for (UINT i = 0; i < count; ++i)
    {
        ++memory.evicted;
        if (Resource* resource = AsResource(objects[i]))
        {
            // Bytes leave on the step from 1 to 0, mirroring MakeResident; the segment and size
            // must be the same as when they were added.
            if (--resource->m_residency == 0)
                memory.resident[resource->GetNode() % kNodes][resource->IsLocal() ? 0 : 1] -=
                    int64_t(resource->GetAllocationSize());
        }
    }
    return S_OK;
}
} // namespace D3D12Internal

namespace D3D12Test
{
void SetVideoMemory(UINT node, DXGI_MEMORY_SEGMENT_GROUP group, uint64_t budget, uint64_t otherUsage)
{
    if (node >= kNodes || uint32_t(group) > 1)
        return;
    MemoryState& memory = Memory();
    std::lock_guard<std::mutex> guard(memory.lock);
    memory.budget[node][group] = budget;
    memory.otherUsage[node][group] = otherUsage;
}

void ResetVideoMemory()
{
    MemoryState& memory = Memory();
    std::lock_guard<std::mutex> guard(memory.lock);
    memory.ResetBudgets();
}

uint64_t GetResidentBytes(UINT node, DXGI_MEMORY_SEGMENT_GROUP group)
{
    if (node >= kNodes || uint32_t(group) > 1)
        return 0;
    MemoryState& memory = Memory();
    std::lock_guard<std::mutex> guard(memory.lock);
    int64_t resident = memory.resident[node][group];
    return uint64_t(resident > 0 ? resident : 0);
}

ResidencyCounters GetResidencyCounters()
{
    MemoryState& memory = Memory();
    std::lock_guard<std::mutex> guard(memory.lock);
    // Both counters are read under one lock, so they belong to the same moment.
    return {memory.madeResident, memory.evicted};
}

bool IsResident(ID3D12Pageable* object)
{
    MemoryState& memory = Memory();
    std::lock_guard<std::mutex> guard(memory.lock);
    D3D12Internal::Resource* resource = object ? AsResource(object) : nullptr;
    // A pageable that is not a Resource has no count to ask, so it is reported as resident; null
    // is not.
    return resource ? resource->IsResident() : object != nullptr;
}
} // namespace D3D12Test
