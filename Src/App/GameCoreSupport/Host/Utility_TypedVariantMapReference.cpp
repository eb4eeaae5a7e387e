/*
 * Keeps a process-wide list of map copies, each owned by an entry with an id and a count, behind
 * one lock. Add appends an entry, Find walks the list, and both public releases share one template
 * that differs only in how it matches. The lock guards the list and the id counter but not the
 * maps, so a pointer from Add or Find is good only until its entry is released or cleared.
 */
#include "App/GameCoreSupport/Host/Utility_TypedVariantMapReference.h"

#include <algorithm>
#include <memory>
#include <mutex>
#include <vector>

#include "DataVariant/Data_TypedVariantMap.h"

namespace
{
struct Entry
{
    uint32_t m_uId;
    int32_t m_iCount;
    // Held by pointer so the map keeps its address when the vector grows or closes a gap.
    std::unique_ptr<Data::TypedVariantMap> m_pMap;
};

struct Store
{
    std::mutex m_Lock;
    uint32_t m_uNextId = 1;
    std::vector<Entry> m_Entries; // insertion order
};

Store& GetStore()
{
    static Store store;
    return store;
}

template <typename Match> int32_t Release(Match match)
{
    // Declared before the guard and so destroyed after it: the map's destructor runs with the lock
    // already free.
    std::unique_ptr<Data::TypedVariantMap> dead;
    Store& store = GetStore();
    std::lock_guard<std::mutex> guard(store.m_Lock);
    auto it = std::find_if(store.m_Entries.begin(), store.m_Entries.end(), match);
    if (it == store.m_Entries.end())
        return 0;
    if (it->m_iCount > 1)
        return --it->m_iCount;
    dead = std::move(it->m_pMap);
    store.m_Entries.erase(it);
    return 0;
}
} // namespace

uint32_t TypedVariantMapStore::Add(const Data::TypedVariantMap* map, Data::TypedVariantMap** copy)
{
    // The copy is made before the lock is taken, so a large map does not hold up other threads.
    auto owned = map ? std::make_unique<Data::TypedVariantMap>(*map) : std::make_unique<Data::TypedVariantMap>();
    if (copy)
        *copy = owned.get();
    Store& store = GetStore();
    std::lock_guard<std::mutex> guard(store.m_Lock);
    const uint32_t id = store.m_uNextId;
    store.m_uNextId = id == 0xFFFFFFFFu ? 1u : id + 1u;
    store.m_Entries.push_back({id, 1, std::move(owned)});
    return id;
}

Data::TypedVariantMap* TypedVariantMapStore::Find(uint32_t id)
{
    Store& store = GetStore();
    std::lock_guard<std::mutex> guard(store.m_Lock);
    for (Entry& entry : store.m_Entries)
        if (entry.m_uId == id)
            return entry.m_pMap.get();
    return nullptr;
}

int32_t TypedVariantMapStore::ReleaseById(uint32_t id)
{
    return Release([id](const Entry& entry) { return entry.m_uId == id; });
}

int32_t TypedVariantMapStore::ReleaseByObject(const Data::TypedVariantMap* copy)
{
    if (!copy)
        return 0;
    return Release([copy](const Entry& entry) { return entry.m_pMap.get() == copy; });
}

void TypedVariantMapStore::Clear()
{
    // Takes over the entries under the lock and destroys them on return, after the inner block has
    // freed it.
    std::vector<Entry> dead;
    Store& store = GetStore();
    {
        std::lock_guard<std::mutex> guard(store.m_Lock);
        dead.swap(store.m_Entries);
    }
}

uint32_t TypedVariantMapStore::GetCount()
{
    Store& store = GetStore();
    std::lock_guard<std::mutex> guard(store.m_Lock);
    return uint32_t(store.m_Entries.size());
}

void TypedVariantMapStore::SetNextIdForTests(uint32_t id)
{
    Store& store = GetStore();
    std::lock_guard<std::mutex> guard(store.m_Lock);
    store.m_uNextId = id;
}
