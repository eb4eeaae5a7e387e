#pragma once
// Sorted array of plain entries with an in-object block of N and heap growth beyond it.
// Entries are ordered by Less; owners lock. Shared by the linkers and the resource list.
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Platform/Memory.h"

namespace Serialization
{
template <class E, uint32_t N, class Less> class KeyedArray
{
    static_assert(std::is_trivially_copyable_v<E>, "entries move bytewise");

public:
    KeyedArray() = default;
    KeyedArray(const KeyedArray&) = delete;
    KeyedArray& operator=(const KeyedArray&) = delete;
    ~KeyedArray()
    {
        if (m_pEntries != m_inline)
            Platform::Free(m_pEntries);
    }

    // The entry equal to `probe`, or null.
    E* Find(const E& probe)
    {
        uint32_t i = LowerBound(probe);
        return (i < m_uiCount && !Less()(probe, m_pEntries[i])) ? &m_pEntries[i] : nullptr;
    }

    // The entry equal to `probe`, inserted as a copy of it when absent; null when out of memory.
    E* FindOrInsert(const E& probe)
    {
        uint32_t i = LowerBound(probe);
        if (i < m_uiCount && !Less()(probe, m_pEntries[i]))
            return &m_pEntries[i];
        if (m_uiCount == m_uiCapacity)
        {
            const uint32_t capacity = m_uiCapacity * 2;
            auto* entries = static_cast<E*>(Platform::AllocateAligned(sizeof(E) * capacity, 16));
            if (entries == nullptr)
                return nullptr;
            std::memcpy(static_cast<void*>(entries), m_pEntries, sizeof(E) * m_uiCount);
            if (m_pEntries != m_inline)
                Platform::Free(m_pEntries);
            m_pEntries = entries;
            m_uiCapacity = capacity;
        }
        std::memmove(static_cast<void*>(&m_pEntries[i + 1]), &m_pEntries[i], sizeof(E) * (m_uiCount - i));
        m_pEntries[i] = probe;
        ++m_uiCount;
        return &m_pEntries[i];
    }

    uint32_t Count() const { return m_uiCount; }
    const E& At(uint32_t i) const { return m_pEntries[i]; }
    void RemoveAt(uint32_t i)
    {
        std::memmove(static_cast<void*>(&m_pEntries[i]), &m_pEntries[i + 1], sizeof(E) * (m_uiCount - i - 1));
        --m_uiCount;
    }
    void Clear() { m_uiCount = 0; }

private:
    uint32_t LowerBound(const E& probe) const
    {
        uint32_t lo = 0, hi = m_uiCount;
        while (lo < hi)
        {
            const uint32_t mid = (lo + hi) / 2;
            if (Less()(m_pEntries[mid], probe))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    E m_inline[N];
    E* m_pEntries = m_inline;
    uint32_t m_uiCount = 0;
    uint32_t m_uiCapacity = N;
};

// (interned name, 32-bit key) ordered by the name's address, then the key.
struct NameKeyLess
{
    template <class E> bool operator()(const E& a, const E& b) const
    {
        if (a.name != b.name)
            return reinterpret_cast<uintptr_t>(a.name) < reinterpret_cast<uintptr_t>(b.name);
        return a.key < b.key;
    }
};
} // namespace Serialization
