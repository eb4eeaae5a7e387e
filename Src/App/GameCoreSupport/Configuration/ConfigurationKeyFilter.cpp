/*
 * Keeps a growing list of keys with flags, starting in the inline array and moving to a heap array
 * when that is full. Add grows the list through Reserve, and GetKeyList copies the bare keys into
 * a separate buffer that it reuses between calls.
 */
#include "App/GameCoreSupport/Configuration/ConfigurationKeyFilter.h"

#include <cstdlib>
#include <cstring>
#include <new>

namespace
{
void* AllocateAligned(size_t bytes)
{
    // aligned_alloc wants a multiple of the alignment.
    return std::aligned_alloc(16, (bytes + 15) & ~size_t(15));
}
} // namespace

ConfigurationKeyFilter::~ConfigurationKeyFilter()
{
    // m_pEntries may still point at the inline array, which must not be passed to free.
    if (m_pEntries != m_aInline)
        std::free(m_pEntries);
    std::free(m_pKeys);
}

bool ConfigurationKeyFilter::Reserve(uint32_t capacity, bool exact)
{
    if (capacity <= m_uCapacity)
        return true;
    // A 129th entry doubles the capacity from 128 to 256; an exact request for 129 needs 1032
    // bytes, which AllocateAligned rounds up to 1040.
    uint32_t target = capacity;
    if (!exact && m_uCapacity <= UINT32_MAX / 2 && m_uCapacity * 2 > capacity)
        target = m_uCapacity * 2;
    auto* entries = static_cast<Entry*>(AllocateAligned(size_t(target) * sizeof(Entry)));
    if (!entries)
        return false;
    std::memcpy(entries, m_pEntries, size_t(m_uCount) * sizeof(Entry));
    if (m_pEntries != m_aInline)
        std::free(m_pEntries);
    m_pEntries = entries;
    m_uCapacity = target;
    return true;
}

// Does not look for the key first, so a key added twice is listed twice.
bool ConfigurationKeyFilter::Add(uint32_t key, uint8_t flag)
{
    if (m_uCount == m_uCapacity && (m_uCount == UINT32_MAX || !Reserve(m_uCount + 1)))
        return false;
    m_pEntries[m_uCount++] = Entry{key, flag};
    return true;
}

bool ConfigurationKeyFilter::Contains(uint32_t key) const
{
    for (uint32_t i = 0; i < m_uCount; ++i)
        if (m_pEntries[i].m_uKey == key)
            return true;
    return false;
}

Data::KeyList ConfigurationKeyFilter::GetKeyList()
{
    if (m_uKeysCapacity < m_uCount)
    {
        auto* keys = static_cast<uint32_t*>(std::malloc(size_t(m_uCount) * sizeof(uint32_t)));
        if (!keys)
            return Data::KeyList{m_pKeys, 0};
        std::free(m_pKeys);
        m_pKeys = keys;
        m_uKeysCapacity = m_uCount;
    }
    for (uint32_t i = 0; i < m_uCount; ++i)
        m_pKeys[i] = m_pEntries[i].m_uKey;
    return Data::KeyList{m_pKeys, m_uCount};
}
