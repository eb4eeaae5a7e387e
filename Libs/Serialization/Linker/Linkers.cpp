/*
 * Implements two share tables on one pattern: a probe carrying only the sort key finds or creates
 * the entry, and the other fields are then read or filled under the same lock. The tables store
 * plain addresses and handles and free none of them.
 */
#include "Serialization/Linker/CrossPackageLinker.h"
#include "Serialization/Linker/ResourceLinker.h"

bool ResourceLinker::Find(String::Global typeName, uint32_t shareId, uint64_t* out, uint32_t blobSize) const
{
    // Share id 0 means "not shared": Find misses and Add ignores it.
    if (shareId == 0)
        return false;
    Platform::ReadSpinLockGuard guard(m_lock);
    Entry probe{typeName.m_sz, shareId, 0, nullptr, 0};
    const Entry* entry = m_entries.Find(probe);
    if (entry == nullptr)
        return false;
    // A recorded size of 512 and a requested 1024 miss, while a zero on either side skips the
    // check. `out` stays untouched on a miss.
    if (blobSize != 0 && entry->blobSize != 0 && entry->blobSize != blobSize)
        return false;
    if (out)
        *out = entry->resource;
    return true;
}

void ResourceLinker::Add(String::Global typeName, uint32_t shareId, String::Global viewName, uint64_t resource,
                         uint32_t blobSize)
{
    if (shareId == 0)
        return;
    Platform::WriteSpinLockGuard guard(m_lock);
    Entry probe{typeName.m_sz, shareId, 0, nullptr, 0};
    // New and existing entries alike are filled here, before the write lock lets readers in.
    if (Entry* entry = m_entries.FindOrInsert(probe))
    {
        entry->view = viewName.m_sz;
        entry->resource = resource;
        entry->blobSize = blobSize;
    }
}

uint32_t ResourceLinker::Count() const
{
    Platform::ReadSpinLockGuard guard(m_lock);
    return m_entries.Count();
}

bool CrossPackageLinker::Find(String::Global name, void** out) const
{
    Platform::ReadSpinLockGuard guard(m_lock);
    // The key is 0 in each entry, so the order depends on the name's address alone.
    Entry probe{name.m_sz, 0, 0, nullptr, nullptr};
    const Entry* entry = m_entries.Find(probe);
    if (entry == nullptr)
        return false;
    if (out)
        *out = entry->object;
    return true;
}

void CrossPackageLinker::Add(String::Global name, String::Global viewName, void* object)
{
    Platform::WriteSpinLockGuard guard(m_lock);
    Entry probe{name.m_sz, 0, 0, nullptr, nullptr};
    if (Entry* entry = m_entries.FindOrInsert(probe))
    {
        entry->view = viewName.m_sz;
        entry->object = object;
    }
}

uint32_t CrossPackageLinker::Count() const
{
    Platform::ReadSpinLockGuard guard(m_lock);
    return m_entries.Count();
}
