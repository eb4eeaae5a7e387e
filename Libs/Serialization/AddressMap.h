#pragma once
// Ordered map from an address (an interned name's text pointer) to a small plain value,
// kept as a sorted array: room for N entries inside the object, heap beyond that.
// Lookups are lower-bound searches on the address; not thread-safe (owners lock).
#include <cstdint>
#include <cstring>
#include <type_traits>

#include "Platform/Memory.h"

namespace Serialization
{
template <class V, uint32_t N> class AddressMap
{
    static_assert(std::is_trivially_copyable_v<V>, "values are moved bytewise");

public:
    struct Entry
    {
        const void* key;
        V value;
    };

    AddressMap() = default;
    AddressMap(const AddressMap&) = delete;
    AddressMap& operator=(const AddressMap&) = delete;
    ~AddressMap() { Clear(); }

    V* Find(const void* key)
    {
        uint32_t i = LowerBound(key);
        return (i < m_count && m_entries[i].key == key) ? &m_entries[i].value : nullptr;
    }
    const V* Find(const void* key) const { return const_cast<AddressMap*>(this)->Find(key); }

    // The entry of `key`, inserted value-initialised when absent; null only when the heap
    // refuses to grow the table. The address is valid until the next insertion.
    V* FindOrInsert(const void* key, bool* inserted = nullptr)
    {
        uint32_t i = LowerBound(key);
        if (i < m_count && m_entries[i].key == key)
        {
            if (inserted)
                *inserted = false;
            return &m_entries[i].value;
        }
        if (m_count == m_capacity && !Grow())
            return nullptr;
        std::memmove(static_cast<void*>(&m_entries[i + 1]), &m_entries[i], (m_count - i) * sizeof(Entry));
        m_entries[i].key = key;
        m_entries[i].value = V{};
        ++m_count;
        if (inserted)
            *inserted = true;
        return &m_entries[i].value;
    }

    uint32_t Count() const { return m_count; }
    const Entry& At(uint32_t i) const { return m_entries[i]; }

    void Clear()
    {
        if (m_entries != m_inline)
            Platform::Free(m_entries);
        m_entries = m_inline;
        m_capacity = N;
        m_count = 0;
    }

private:
    uint32_t LowerBound(const void* key) const
    {
        uint32_t lo = 0, hi = m_count;
        while (lo < hi)
        {
            uint32_t mid = (lo + hi) / 2;
            if (reinterpret_cast<uintptr_t>(m_entries[mid].key) < reinterpret_cast<uintptr_t>(key))
                lo = mid + 1;
            else
                hi = mid;
        }
        return lo;
    }

    bool Grow()
    {
        uint32_t capacity = m_capacity * 2;
        auto* entries = static_cast<Entry*>(Platform::Allocate(sizeof(Entry) * capacity));
        if (entries == nullptr)
            return false;
        std::memcpy(static_cast<void*>(entries), m_entries, sizeof(Entry) * m_count);
        if (m_entries != m_inline)
            Platform::Free(m_entries);
        m_entries = entries;
        m_capacity = capacity;
        return true;
    }

    Entry m_inline[N] = {};
    Entry* m_entries = m_inline;
    uint32_t m_count = 0;
    uint32_t m_capacity = N;
};
} // namespace Serialization
