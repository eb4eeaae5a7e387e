#pragma once
// A small map of (key, value) pairs searched linearly from the first pair: the first
// `InPlace` pairs live inside the object, so a small table needs no heap block; beyond that
// the pairs move to the heap, whose capacity grows to the larger of twice the capacity and the
// count needed. Clearing keeps the storage. Keys and values are kept in two arrays so a small
// table's keys are compared all at once.
#include <algorithm>
#include <cstdint>
#include <memory>
#include <type_traits>
#include <utility>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Types
{
template <typename Key, typename Value, uint32_t InPlace = 16> class ArrayMap
{
    static_assert(InPlace >= 1 && InPlace <= 32, "the in-place keys are matched as one 32-bit mask");

public:
    ArrayMap() = default;
    ArrayMap(const ArrayMap&) = delete;
    ArrayMap& operator=(const ArrayMap&) = delete;

    uint32_t Count() const { return m_Count; }
    uint32_t Capacity() const { return m_HeapKeys ? m_HeapCapacity : InPlace; }
    bool IsInPlace() const { return !m_HeapKeys; }
    const Key& KeyAt(uint32_t i) const { return Keys()[i]; }
    const Value& ValueAt(uint32_t i) const { return Values()[i]; }
    Value& ValueAt(uint32_t i) { return Values()[i]; }

    const Value* Find(const Key& key) const
    {
#if defined(__SSE2__)
        if constexpr (std::is_integral_v<Key> && sizeof(Key) == 4 && InPlace % 16 == 0)
            if (!m_HeapKeys)
            {
                // Every in-place key at once, without a branch on where the hit lies (it varies
                // from call to call); the lowest match wins. Keys past the count are masked off.
                const __m128i needle = _mm_set1_epi32(static_cast<int32_t>(key));
                uint32_t mask = 0;
                for (uint32_t i = 0; i < InPlace; i += 16)
                {
                    // Sixteen compares packed into one 16-bit mask, in key order.
                    auto at = [&](uint32_t j) {
                        return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m_InPlaceKeys + j)),
                                               needle);
                    };
                    const __m128i low = _mm_packs_epi32(at(i), at(i + 4));
                    const __m128i high = _mm_packs_epi32(at(i + 8), at(i + 12));
                    mask |= static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(low, high))) << i;
                }
                mask &= m_Count >= 32 ? ~0u : ((1u << m_Count) - 1u);
                return mask ? &m_InPlaceValues[__builtin_ctz(mask)] : nullptr;
            }
        if constexpr (std::is_integral_v<Key> && sizeof(Key) == 4 && InPlace == 8)
            if (!m_HeapKeys)
            {
                // The same for eight keys: two compares packed into one 8-bit mask.
                const __m128i needle = _mm_set1_epi32(static_cast<int32_t>(key));
                auto at = [&](uint32_t j) {
                    return _mm_cmpeq_epi32(_mm_loadu_si128(reinterpret_cast<const __m128i*>(m_InPlaceKeys + j)),
                                           needle);
                };
                const __m128i both = _mm_packs_epi32(at(0), at(4));
                uint32_t mask = static_cast<uint32_t>(_mm_movemask_epi8(_mm_packs_epi16(both, _mm_setzero_si128())));
                mask &= (1u << m_Count) - 1u;
                return mask ? &m_InPlaceValues[__builtin_ctz(mask)] : nullptr;
            }
#endif
        const Key* keys = Keys();
        for (uint32_t i = 0; i < m_Count; ++i)
            if (keys[i] == key)
                return &Values()[i];
        return nullptr;
    }
    Value* Find(const Key& key)
    {
        return const_cast<Value*>(std::as_const(*this).Find(key));
    }

    // The value of the key, appended with a default value when absent.
    Value& Set(const Key& key)
    {
        if (Value* found = Find(key))
            return *found;
        return Append(key);
    }
    void Set(const Key& key, Value value)
    {
        Set(key) = std::move(value);
    }
    // Appends without searching: for a caller that knows the key is absent.
    Value& Append(const Key& key)
    {
        // The growth stays out of line; most appends only check the room.
        if (m_Count == Capacity())
            Reserve(m_Count + 1);
        // The slots past the count hold default values already (see Clear and Reserve).
        Keys()[m_Count] = key;
        return Values()[m_Count++];
    }

    // The count drops to 0; the storage stays and the old values are reset.
    void Clear()
    {
        Key* keys = Keys();
        Value* values = Values();
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            keys[i] = Key{};
            values[i] = Value{};
        }
        m_Count = 0;
    }

private:
    Key* Keys()
    {
        return m_HeapKeys ? m_HeapKeys.get() : m_InPlaceKeys;
    }
    const Key* Keys() const
    {
        return m_HeapKeys ? m_HeapKeys.get() : m_InPlaceKeys;
    }
    Value* Values()
    {
        return m_HeapValues ? m_HeapValues.get() : m_InPlaceValues;
    }
    const Value* Values() const
    {
        return m_HeapValues ? m_HeapValues.get() : m_InPlaceValues;
    }

    void Reserve(uint32_t needed)
    {
        const uint32_t capacity = Capacity();
        if (needed <= capacity)
            return;
        const uint32_t grown = std::max(2 * capacity, needed);
        std::unique_ptr<Key[]> keys(new Key[grown]());
        std::unique_ptr<Value[]> values(new Value[grown]());
        Key* oldKeys = Keys();
        Value* oldValues = Values();
        for (uint32_t i = 0; i < m_Count; ++i)
        {
            keys[i] = oldKeys[i];
            values[i] = std::move(oldValues[i]);
        }
        if (!m_HeapKeys)
            for (uint32_t i = 0; i < m_Count; ++i)
                oldValues[i] = Value{};
        m_HeapKeys = std::move(keys);
        m_HeapValues = std::move(values);
        m_HeapCapacity = grown;
    }

    Key m_InPlaceKeys[InPlace] = {};
    Value m_InPlaceValues[InPlace] = {};
    std::unique_ptr<Key[]> m_HeapKeys;
    std::unique_ptr<Value[]> m_HeapValues;
    uint32_t m_HeapCapacity = 0;
    uint32_t m_Count = 0;
};
} // namespace Types
