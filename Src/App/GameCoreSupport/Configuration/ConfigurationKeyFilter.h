#pragma once
// The root keys a network configuration message carries: {key, flag} entries in the order
// they were added, 128 of them inline, more on the heap.
#include <cstddef>
#include <cstdint>

#include "DataVariant/Data_VariantContainer.h"

class ConfigurationKeyFilter
{
public:
    struct Entry
    {
        uint32_t m_uKey;
        uint8_t m_uFlag;
    };
    static_assert(sizeof(Entry) == 8, "a filter entry is 8 bytes");
    static constexpr uint32_t kInlineCapacity = 128;

    ConfigurationKeyFilter() = default;
    ConfigurationKeyFilter(const ConfigurationKeyFilter&) = delete;
    ConfigurationKeyFilter& operator=(const ConfigurationKeyFilter&) = delete;
    ~ConfigurationKeyFilter();

    // False when the memory for a larger array is not available (the filter is unchanged).
    bool Add(uint32_t key, uint8_t flag = 0);
    // Room for at least capacity entries: exactly that many when exact, else doubling.
    bool Reserve(uint32_t capacity, bool exact = false);
    bool Contains(uint32_t key) const;
    void Clear() { m_uCount = 0; }

    uint32_t GetCount() const { return m_uCount; }
    uint32_t GetCapacity() const { return m_uCapacity; }
    const Entry& operator[](uint32_t i) const { return m_pEntries[i]; }
    // The keys, as the map operations take them (valid until the filter changes).
    Data::KeyList GetKeyList();

private:
    Entry m_aInline[kInlineCapacity];
    Entry* m_pEntries = m_aInline;
    uint32_t m_uCapacity = kInlineCapacity;
    uint32_t m_uCount = 0;
    uint32_t* m_pKeys = nullptr; // the keys alone, built for GetKeyList
    uint32_t m_uKeysCapacity = 0;
};
