#pragma once
// A small map of (key, value) pairs searched linearly from the first pair: the first
// `InPlace` pairs live inside the object, so a small table needs no heap block; beyond that
// the pairs move to the heap, whose capacity grows to the larger of twice the capacity and the
// count needed. Clearing keeps the storage.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <utility>

namespace Types
{
template <typename Key, typename Value, uint32_t InPlace = 16> class ArrayMap
{
public:
    struct Pair
    {
        Key key{};
        Value value{};
    };

    ArrayMap() = default;
    ArrayMap(const ArrayMap&) = delete;
    ArrayMap& operator=(const ArrayMap&) = delete;

    uint32_t Count() const { return m_Count; }
    uint32_t Capacity() const { return m_Heap ? m_HeapCapacity : InPlace; }
    bool IsInPlace() const { return !m_Heap; }
    const Pair& At(uint32_t i) const { return Pairs()[i]; }
    Pair& At(uint32_t i) { return Pairs()[i]; }

    const Value* Find(const Key& key) const
    {
        const Pair* pairs = Pairs();
        for (uint32_t i = 0; i < m_Count; ++i)
            if (pairs[i].key == key)
                return &pairs[i].value;
        return nullptr;
    }
    Value* Find(const Key& key) { return const_cast<Value*>(std::as_const(*this).Find(key)); }

    // The value of the key, appended with a default value when absent.
    Value& Set(const Key& key)
    {
        if (Value* found = Find(key))
            return *found;
        return Append(key);
    }
    void Set(const Key& key, Value value) { Set(key) = std::move(value); }
    // Appends without searching: for a caller that knows the key is absent.
    Value& Append(const Key& key)
    {
        Reserve(m_Count + 1);
        Pair& pair = Pairs()[m_Count++];
        pair.key = key;
        pair.value = Value{};
        return pair.value;
    }

    // The count drops to 0; the storage stays and the old values are reset.
    void Clear()
    {
        Pair* pairs = Pairs();
        for (uint32_t i = 0; i < m_Count; ++i)
            pairs[i] = Pair{};
        m_Count = 0;
    }

private:
    Pair* Pairs() { return m_Heap ? m_Heap.get() : m_InPlace; }
    const Pair* Pairs() const { return m_Heap ? m_Heap.get() : m_InPlace; }

    void Reserve(uint32_t needed)
    {
        const uint32_t capacity = Capacity();
        if (needed <= capacity)
            return;
        const uint32_t grown = std::max(2 * capacity, needed);
        std::unique_ptr<Pair[]> pairs(new Pair[grown]);
        Pair* old = Pairs();
        for (uint32_t i = 0; i < m_Count; ++i)
            pairs[i] = std::move(old[i]);
        for (uint32_t i = 0; i < m_Count && !m_Heap; ++i)
            old[i] = Pair{};
        m_Heap = std::move(pairs);
        m_HeapCapacity = grown;
    }

    Pair m_InPlace[InPlace];
    std::unique_ptr<Pair[]> m_Heap;
    uint32_t m_HeapCapacity = 0;
    uint32_t m_Count = 0;
};
} // namespace Types
