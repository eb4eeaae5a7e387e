#pragma once
// A map from 64-bit keys to small values for the font caches: a sorted run of keys followed by
// an unsorted tail of recent inserts. Lookups binary-search the run and scan the tail; the tail
// is sorted in once it passes 32 entries. Deletion only marks an entry; marked entries are
// dropped at the next compaction or revived by an insert of their key.
#include <algorithm>
#include <cstdint>
#include <iterator>
#include <numeric>
#include <vector>

namespace Font
{
template <typename Value> class Map
{
public:
    static constexpr uint64_t kEmptyKey = ~uint64_t(0);
    static constexpr uint32_t kMaxTail = 32;
    static constexpr uint32_t kNotFound = ~uint32_t(0);

    void Reserve(uint32_t capacity)
    {
        if (capacity > m_Capacity)
            Grow(capacity);
    }
    void Clear()
    {
        m_Count = m_Sorted = 0;
        std::fill(std::begin(m_Hints), std::end(m_Hints), kNotFound);
    }
    void Free()
    {
        m_Keys = {};
        m_Values = {};
        m_Deleted = {};
        m_Count = m_Sorted = m_Capacity = 0;
        std::fill(std::begin(m_Hints), std::end(m_Hints), kNotFound);
    }

    // The live value of the key, or null.
    Value* Lookup(uint64_t key)
    {
        if (m_Count - m_Sorted > kMaxTail)
            Compact();
        // Recently found keys skip the search: a slot names an entry until the next compaction.
        uint32_t& hint = m_Hints[HintSlot(key)];
        uint32_t index = hint;
        if (index >= m_Count || m_Keys[index] != key)
        {
            index = Find(key);
            if (index == kNotFound)
                return nullptr;
            hint = index;
        }
        return !m_Deleted[index] ? &m_Values[index] : nullptr;
    }
    // Stores the value under the key, reviving a deleted entry of that key. Returns its slot.
    Value* Insert(uint64_t key, const Value& value)
    {
        uint32_t index = Find(key);
        if (index == kNotFound)
        {
            if (m_Count == m_Capacity)
                Grow(m_Count + std::max<uint32_t>(m_Count / 2, 1));
            index = m_Count++;
            m_Keys[index] = key;
        }
        m_Values[index] = value;
        m_Deleted[index] = 0;
        return &m_Values[index];
    }
    void Delete(uint64_t key)
    {
        const uint32_t index = Find(key);
        if (index != kNotFound)
            m_Deleted[index] = 1;
    }

    // Entries by position, deleted ones included, for sweeps.
    uint32_t GetCount() const { return m_Count; }
    uint32_t GetSortedCount() const { return m_Sorted; }
    uint32_t GetCapacity() const { return m_Capacity; }
    uint64_t KeyAt(uint32_t index) const { return m_Keys[index]; }
    Value& ValueAt(uint32_t index) { return m_Values[index]; }
    bool IsDeletedAt(uint32_t index) const { return m_Deleted[index] != 0; }
    void DeleteAt(uint32_t index) { m_Deleted[index] = 1; }

private:
    static constexpr uint32_t kHintBits = 12;

    // Neighbouring code points of a face take neighbouring slots: text keeps to a few scripts,
    // so its keys stay apart and the slots it touches share cache lines.
    static uint32_t HintSlot(uint64_t key)
    {
        return (uint32_t(key) + uint32_t(key >> 32) * 0x9E5u) & ((1u << kHintBits) - 1);
    }

    uint32_t Find(uint64_t key) const
    {
        // Branch-free binary search of the sorted run.
        const uint64_t* base = m_Keys.data();
        uint32_t n = m_Sorted;
        if (n != 0)
        {
            while (n > 1)
            {
                const uint32_t half = n / 2;
                base = base[half] <= key ? base + half : base;
                n -= half;
            }
            if (*base == key)
                return uint32_t(base - m_Keys.data());
        }
        for (uint32_t i = m_Sorted; i < m_Count; ++i)
        {
            if (m_Keys[i] == key)
                return i;
        }
        return kNotFound;
    }
    void Grow(uint32_t capacity)
    {
        m_Keys.resize(capacity, kEmptyKey);
        m_Values.resize(capacity);
        m_Deleted.resize(capacity, 0);
        m_Capacity = capacity;
    }
    void Compact()
    {
        std::vector<uint32_t> order(m_Count);
        std::iota(order.begin(), order.end(), 0u);
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            if (m_Deleted[i])
                m_Keys[i] = kEmptyKey;
        }
        std::stable_sort(order.begin(), order.end(), [this](uint32_t a, uint32_t b) { return m_Keys[a] < m_Keys[b]; });
        std::vector<uint64_t> keys(m_Capacity, kEmptyKey);
        std::vector<Value> values(m_Capacity);
        std::vector<uint8_t> deleted(m_Capacity, 0);
        uint32_t live = 0;
        for (uint32_t from : order)
        {
            if (m_Deleted[from])
                continue; // deleted entries sort last and are dropped
            keys[live] = m_Keys[from];
            values[live] = m_Values[from];
            ++live;
        }
        m_Keys.swap(keys);
        m_Values.swap(values);
        m_Deleted.swap(deleted);
        m_Count = m_Sorted = live;
        std::fill(std::begin(m_Hints), std::end(m_Hints), kNotFound);
    }

    std::vector<uint64_t> m_Keys;
    std::vector<Value> m_Values;
    std::vector<uint8_t> m_Deleted;
    uint32_t m_Count = 0;
    uint32_t m_Sorted = 0;
    uint32_t m_Capacity = 0;
    uint32_t m_Hints[1u << kHintBits];

public:
    Map() { std::fill(std::begin(m_Hints), std::end(m_Hints), kNotFound); }
};
} // namespace Font
