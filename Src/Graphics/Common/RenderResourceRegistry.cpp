/*
 * Maps names to object pointers it does not own, through a linear-probing hash table in one
 * process-wide instance. Two locks split the work: g_registryLock covers creating, fetching and
 * destroying the instance, and the lock in Entries covers the table. Register makes room before it
 * probes, and Unregister rebuilds the table after clearing slots, so probe chains are whole
 * whenever the table's lock is free.
 */
#include "Graphics/Common/RenderResourceRegistry.h"

#include "Platform/Log.h"
#include "Platform/TextHash.h"

#include <mutex>
#include <string>
#include <vector>

namespace
{
struct Slot
{
    uint32_t hash = 0;
    // Kept apart from the hash, since 0 is a possible hash value.
    bool used = false;
    std::string name;
    void* resource = nullptr;
};

// Must be a power of two, because probing masks with size - 1; doubling keeps it one.
constexpr uint32_t kFirstCapacity = 16;
} // namespace

struct RenderResourceRegistry::Entries
{
    mutable std::mutex lock;
    std::vector<Slot> slots = std::vector<Slot>(kFirstCapacity);
    uint32_t count = 0;

    // The slot holding the hash, or the free slot where it would go.
    Slot& Probe(uint32_t hash)
    {
        // The loop ends because GrowFor leaves free slots. At capacity 16, hashes 0x05 and 0x15
        // both start at slot 5, so the second one lands in slot 6.
        const size_t mask = slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask)
            if (!slots[i].used || slots[i].hash == hash)
                return slots[i];
    }
    const Slot* Lookup(uint32_t hash) const
    {
        const size_t mask = slots.size() - 1;
        for (size_t i = hash & mask;; i = (i + 1) & mask)
        {
            // A free slot ends the chain: an entry with this hash would have been placed here or
            // earlier.
            if (!slots[i].used)
                return nullptr;
            if (slots[i].hash == hash)
                return &slots[i];
        }
    }
    // Re-inserts every slot into a table of the given size (probe chains stay unbroken).
    void Rehash(size_t capacity)
    {
        std::vector<Slot> old(capacity);
        old.swap(slots);
        for (Slot& slot : old)
            if (slot.used)
                Probe(slot.hash) = std::move(slot);
    }
    // Keeps (count + 1) / capacity at or below 0.7.
    void GrowFor(uint32_t wanted)
    {
        // With 16 slots, 11 entries fit (110 against 112), while a wanted count of 12 (120)
        // doubles the table to 32.
        if (uint64_t(wanted) * 10 > uint64_t(slots.size()) * 7)
            Rehash(slots.size() * 2);
    }
};

namespace
{
std::mutex g_registryLock;
RenderResourceRegistry* g_registry = nullptr;
} // namespace

RenderResourceRegistry::~RenderResourceRegistry()
{
    delete m_entries;
}

RenderResourceRegistry* RenderResourceRegistry::Create()
{
    std::lock_guard<std::mutex> guard(g_registryLock);
    if (!g_registry)
    {
        g_registry = new RenderResourceRegistry();
        g_registry->m_entries = new Entries();
    }
    return g_registry;
}

RenderResourceRegistry* RenderResourceRegistry::Get()
{
    std::lock_guard<std::mutex> guard(g_registryLock);
    return g_registry;
}

void RenderResourceRegistry::Destroy()
{
    std::lock_guard<std::mutex> guard(g_registryLock);
    delete g_registry;
    g_registry = nullptr;
}

bool RenderResourceRegistry::Register(const char* name, void* resource)
{
    if (!name || !*name)
        return false;
    if (!resource)
    {
        Platform::LogLinePrintf(u"Renderer.log", " Render resource \"%s\" has no object; not registered.\r\n", name);
        return false;
    }
    const uint32_t hash = Platform::HashString(name);
    std::lock_guard<std::mutex> guard(m_entries->lock);
    // Growing moves the slots, so it has to happen before Probe returns a reference into them.
    m_entries->GrowFor(m_entries->count + 1);
    Slot& slot = m_entries->Probe(hash);
    if (slot.used)
    {
        // Registering the same name again is refused silently; a hash clash between two names is
        // logged.
        if (slot.name != name)
            Platform::LogLinePrintf(u"Renderer.log",
                                    " Render resource \"%s\" has the hash 0x%08x of \"%s\"; not registered.\r\n", name,
                                    hash, slot.name.c_str());
        return false;
    }
    slot.used = true;
    slot.hash = hash;
    slot.name = name;
    slot.resource = resource;
    ++m_entries->count;
    return true;
}

void RenderResourceRegistry::Unregister(const void* resource)
{
    if (!resource)
        return;
    std::lock_guard<std::mutex> guard(m_entries->lock);
    uint32_t removed = 0;
    // One object may hold several names, so the scan goes on after a match.
    for (Slot& slot : m_entries->slots)
        if (slot.used && slot.resource == resource)
        {
            slot = Slot{};
            ++removed;
        }
    if (removed == 0)
        return;
    m_entries->count -= removed;
    // With 0x05 cleared from slot 5, Lookup would stop there and miss 0x15 in slot 6. Rebuilding
    // at the same size closes such gaps.
    m_entries->Rehash(m_entries->slots.size());
}

void* RenderResourceRegistry::Find(const char* name) const
{
    if (!name || !*name)
        return nullptr;
    const uint32_t hash = Platform::HashString(name);
    std::lock_guard<std::mutex> guard(m_entries->lock);
    const Slot* slot = m_entries->Lookup(hash);
    // The name is compared too, since an unregistered name can share a registered one's hash.
    return slot && slot->name == name ? slot->resource : nullptr;
}

uint32_t RenderResourceRegistry::GetCount() const
{
    std::lock_guard<std::mutex> guard(m_entries->lock);
    return m_entries->count;
}

uint32_t RenderResourceRegistry::GetCapacity() const
{
    std::lock_guard<std::mutex> guard(m_entries->lock);
    return uint32_t(m_entries->slots.size());
}
