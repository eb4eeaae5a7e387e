/*
 * Hands out slot numbers as handles, counts their references and holds released slots back until
 * enough frame ends have passed. A slot goes from AddResource through Release into a pending
 * vector; Recycle moves the vector that is due to the reap vector, and Reap runs the callback and
 * puts the slot on the free list. Recycle comes before Reap at a frame end, or a due slot waits
 * for the next one. A spin lock in each list orders changes to its counts and vectors, and errors
 * are logged after it is dropped.
 */
#include "Graphics/ResourceList.h"

#include <cstring>
#include <new>
#include <utility>

#include "Platform/Memory.h"

namespace Graphics
{

SlotVector::~SlotVector()
{
    Platform::Free(m_data);
}

bool SlotVector::Reserve(uint32_t capacity)
{
    if (capacity <= m_capacity)
        return true;
    // The old storage stays in place until the new one exists, so a failed growth leaves the
    // vector as it was.
    auto* data = static_cast<uint32_t*>(Platform::AllocateAligned(size_t(capacity) * sizeof(uint32_t), 16));
    if (data == nullptr)
        return false;
    if (m_count != 0)
        std::memcpy(data, m_data, size_t(m_count) * sizeof(uint32_t));
    Platform::Free(m_data);
    m_data = data;
    m_capacity = capacity;
    return true;
}

bool SlotVector::Push(uint32_t slot)
{
    // Doubles from a first room of 16; a vector reserved at 100 grows to 200.
    if (m_count == m_capacity && !Reserve(m_capacity < 8 ? 16 : m_capacity * 2))
        return false;
    m_data[m_count++] = slot;
    return true;
}

void SlotVector::Swap(SlotVector& other)
{
    std::swap(m_data, other.m_data);
    std::swap(m_count, other.m_count);
    std::swap(m_capacity, other.m_capacity);
}

bool SlotVector::Append(SlotVector& other)
{
    const uint32_t needed = m_count + other.m_count;
    // Takes the larger of double the room and the exact need: with room for 128, a need of 160
    // gives 256, a need of 400 gives 400.
    if (needed > m_capacity && !Reserve(needed > m_capacity * 2 ? needed : m_capacity * 2))
        return false;
    if (other.m_count != 0)
        std::memcpy(m_data + m_count, other.m_data, size_t(other.m_count) * sizeof(uint32_t));
    m_count = needed;
    other.m_count = 0;
    return true;
}

ResourceList::ResourceList(const ResourceListInfo& info) : ResourceList(info, info.capacity)
{
}

ResourceList::ResourceList(const ResourceListInfo& info, uint32_t capacity) : m_info(info), m_capacity(capacity)
{
    m_refCounts = static_cast<uint32_t*>(Platform::AllocateAligned(size_t(capacity) * sizeof(uint32_t), 16));
    if (m_refCounts != nullptr)
        std::memset(m_refCounts, 0, size_t(capacity) * sizeof(uint32_t));
    else
        m_capacity = 0; // hands out nothing
    if (info.kind == ResourceKind::MemoryNode && m_capacity != 0)
    {
        m_payloads = static_cast<void**>(Platform::AllocateAligned(size_t(capacity) * sizeof(void*), 16));
        if (m_payloads != nullptr)
            std::memset(m_payloads, 0, size_t(capacity) * sizeof(void*));
    }
    // Without a delay m_current stays 0, so one vector is enough; a delay of 2 rotates through
    // three.
    const uint32_t pendingVectors = info.reapDelay == 0 ? 1 : 3;
    for (uint32_t i = 0; i < pendingVectors; ++i)
        m_pending[i].Reserve(info.innerRoom);
    m_reap.Reserve(info.innerRoom);
    m_free.Reserve(info.innerRoom);
}

ResourceList::~ResourceList()
{
    Platform::Free(m_payloads);
    Platform::Free(m_refCounts);
}

bool ResourceList::ValidHandle(uint32_t handle) const
{
    // Upper bits of a 16-bit handle are ignored: 0x10005 names slot 5, and 0x10000 counts as
    // handle 0.
    if (m_info.handleBits == 16)
        handle &= 0xFFFFu;
    return handle != 0 && handle < m_capacity;
}

uint32_t ResourceList::AddResource()
{
    uint32_t slot = 0;
    bool full = false;
    {
        Platform::SpinLockGuard guard(m_lock);
        // Freed slots go first, then a fresh one at the high-water mark. The mark starts at 1,
        // which keeps slot 0 back; with a capacity of 64 the last fresh slot is 62.
        if (m_free.Size() != 0)
            slot = m_free.Pop();
        else if (m_highWater + 1 < m_capacity)
            slot = m_highWater++;
        else
            full = true;
        if (slot != 0)
            ++m_refCounts[slot];
    }
    if (full)
        RendererLog::Counted(m_fullSite, "Error: ResourceList.AddResource(), attempting to add more than %d items.",
                             static_cast<int>(m_capacity));
    return slot;
}

uint32_t ResourceList::AddRef(uint32_t handle)
{
    if (!ValidHandle(handle))
        return 0;
    if (m_info.handleBits == 16)
        handle &= 0xFFFFu;
    Platform::SpinLockGuard guard(m_lock);
    if (m_refCounts[handle] == 0)
        return 0; // a slot that is not live cannot gain references
    return ++m_refCounts[handle];
}

uint32_t ResourceList::RemoveResource(uint32_t handle)
{
    return Release(handle, false);
}

uint32_t ResourceList::ReturnResource(uint32_t handle)
{
    return Release(handle, true);
}

uint32_t ResourceList::Release(uint32_t handle, bool toFreeList)
{
    static RendererLog::Site s_overRelease;
    static RendererLog::Site s_lost;
    if (!ValidHandle(handle))
        return 0;
    if (m_info.handleBits == 16)
        handle &= 0xFFFFu;
    bool overRelease = false;
    bool lost = false;
    uint32_t count = 0;
    {
        Platform::SpinLockGuard guard(m_lock);
        // The count stays at 0 here; a decrement would wrap it and make a dead slot look live.
        if (m_refCounts[handle] == 0)
            overRelease = true;
        else
        {
            count = --m_refCounts[handle];
            // Only the release that reaches 0 queues the slot, so it cannot be queued twice. If
            // the push fails, the slot is on no list and is not handed out again before a Clear.
            if (count == 0)
                lost = !(toFreeList ? m_free : m_pending[m_current]).Push(handle);
        }
    }
    if (overRelease)
        RendererLog::Counted(s_overRelease, "Error: ResourceList release of %s slot %u that holds no reference.",
                             m_info.name, handle);
    if (lost)
        RendererLog::Counted(s_lost, "Error: ResourceList could not queue released %s slot %u.", m_info.name, handle);
    return count;
}

void ResourceList::Recycle()
{
    static RendererLog::Site s_reapFull;
    bool failed = false;
    {
        Platform::SpinLockGuard guard(m_lock);
        // Steps through the vectors as 0, 2, 1, 0. A slot released while 0 is current is reaped by
        // the third Recycle, after its own frame end and two more. Without a delay, vector 0 is
        // both filled and reaped.
        const uint32_t next = m_info.reapDelay == 0 ? 0 : (m_current + 2) % 3;
        // A reap vector that cannot grow keeps the slots pending until the next frame end.
        failed = !m_reap.Append(m_pending[next]);
        if (!failed)
            m_current = next;
    }
    if (failed)
        RendererLog::Counted(s_reapFull, "Error: ResourceList could not reap released %s.", m_info.name);
}

void ResourceList::Reap(void (*release)(void* context, uint32_t slot, void* payload), void* context)
{
    static RendererLog::Site s_freeFull;
    // The callbacks run outside the lock: one that drops a handle of this list takes it again.
    SlotVector reaped;
    {
        Platform::SpinLockGuard guard(m_lock);
        reaped.Swap(m_reap);
    }
    for (uint32_t i = 0; i < reaped.Size(); ++i)
    {
        // A slot being reaped holds no reference: nobody else reads or sets its payload.
        const uint32_t slot = reaped[i];
        if (release != nullptr)
            release(context, slot, m_payloads != nullptr ? m_payloads[slot] : nullptr);
        // Cleared before the slot is listed as free, so its next owner does not find the old
        // payload.
        if (m_payloads != nullptr)
            m_payloads[slot] = nullptr;
    }
    bool lost = false;
    {
        Platform::SpinLockGuard guard(m_lock);
        // Slots that cannot be listed as free are lost to this run rather than reused twice.
        lost = !m_free.Append(reaped);
        // Emptied even when the append failed: this storage may become the reap vector below, and
        // leftover slots would be reaped again.
        reaped.Clear();
        // Keep the reap vector's room for the next frame end.
        if (m_reap.Size() == 0 && m_reap.Capacity() < reaped.Capacity())
            m_reap.Swap(reaped);
    }
    if (lost)
        RendererLog::Counted(s_freeFull, "Error: ResourceList could not free reaped %s.", m_info.name);
}

// No release callback runs for the payloads dropped here. The mark falls back to 1, so
// ReserveStartupHandles must follow before built-in slots are relied on again.
void ResourceList::Clear()
{
    Platform::SpinLockGuard guard(m_lock);
    m_highWater = 1;
    if (m_refCounts != nullptr)
        std::memset(m_refCounts, 0, size_t(m_capacity) * sizeof(uint32_t));
    if (m_payloads != nullptr)
        std::memset(m_payloads, 0, size_t(m_capacity) * sizeof(void*));
    for (SlotVector& pending : m_pending)
        pending.Clear();
    m_current = 0;
    m_reap.Clear();
    m_free.Clear();
}

void ResourceList::ReserveHandles(uint32_t highWater)
{
    Platform::SpinLockGuard guard(m_lock);
    // The mark only rises. With 10 for textures, slots 1 to 9 are set aside and the first one
    // handed out is 10; the reserved slots keep a count of 0, so AddRef refuses them.
    if (highWater > m_highWater && highWater < m_capacity)
        m_highWater = highWater;
}

uint32_t ResourceList::GetRefCount(uint32_t handle) const
{
    if (!ValidHandle(handle))
        return 0;
    if (m_info.handleBits == 16)
        handle &= 0xFFFFu;
    return m_refCounts[handle];
}

uint32_t ResourceList::GetFreeCount() const
{
    return m_free.Size();
}

uint32_t ResourceList::GetPendingCount() const
{
    // Slots between Recycle and Reap still count as pending.
    return m_pending[0].Size() + m_pending[1].Size() + m_pending[2].Size() + m_reap.Size();
}

void* ResourceList::GetPayload(uint32_t handle) const
{
    if (m_payloads == nullptr || !ValidHandle(handle))
        return nullptr;
    return m_payloads[handle & (m_info.handleBits == 16 ? 0xFFFFu : 0xFFFFFFFFu)];
}

void ResourceList::SetPayload(uint32_t handle, void* payload)
{
    if (m_payloads != nullptr && ValidHandle(handle))
        m_payloads[handle & (m_info.handleBits == 16 ? 0xFFFFu : 0xFFFFFFFFu)] = payload;
}

ResourceList& ResourceList::Get(ResourceKind kind)
{
    // Built on first use; lives until the program ends.
    static ResourceList* s_lists = [] {
        auto* lists =
            static_cast<ResourceList*>(::operator new(sizeof(ResourceList) * static_cast<size_t>(ResourceKind::Count)));
        for (size_t i = 0; i < static_cast<size_t>(ResourceKind::Count); ++i)
        {
            // Built in place because a list can be neither default-constructed nor copied.
            new (&lists[i]) ResourceList(kResourceLists[i]);
            lists[i].ReserveHandles(kResourceLists[i].startupHandles);
        }
        return lists;
    }();
    // Indexing by kind relies on the rows of kResourceLists standing in enum order.
    return s_lists[static_cast<size_t>(kind)];
}

void ResourceList::ReserveStartupHandles()
{
    for (const ResourceListInfo& info : kResourceLists)
        Get(info.kind).ReserveHandles(info.startupHandles);
}

uint32_t HotColdList::AddResource()
{
    // Index 0 is kept for "full": a capacity of 4 gives 1, 2 and then 0.
    if (m_counter + 1 < m_capacity)
        return m_counter++;
    RendererLog::Counted(m_fullSite, "Error: HotColdList.AddResource(), attempting to add more than %d items.",
                         static_cast<int>(m_capacity));
    return 0;
}

} // namespace Graphics
