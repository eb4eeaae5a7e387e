#pragma once
// The compiler's growable array: every list of the definition model and of the passes.
// Storage comes from the platform heap (16-byte aligned, sizes padded to 16). An array
// with capacity 0 owns nothing; the first append gives it room for 8, and a full array
// doubles. Elements are moved by copying bytes, so they must be trivially copyable
// (pointers and plain records).
#include "Platform/Memory.h"

#include <cstdint>
#include <cstdlib>
#include <type_traits>

namespace VYK
{

template <typename T> class resizable_array
{
    static_assert(std::is_trivially_copyable_v<T>, "elements are moved as bytes");

public:
    static constexpr uint32_t kFirstCapacity = 8;

    resizable_array() = default;
    explicit resizable_array(uint32_t capacity) { Reserve(capacity); }
    ~resizable_array() { Free(); }

    resizable_array(const resizable_array&) = delete;
    resizable_array& operator=(const resizable_array&) = delete;
    resizable_array(resizable_array&& other) noexcept { Take(other); }
    resizable_array& operator=(resizable_array&& other) noexcept
    {
        if (this != &other)
        {
            Free();
            Take(other);
        }
        return *this;
    }

    void Append(const T& element)
    {
        if (m_capacity == 0)
        {
            m_count = 0;
            Grow(kFirstCapacity);
        }
        else if (m_count == m_capacity)
            Grow(m_capacity * 2);
        m_items[m_count++] = element;
    }

    // Appends unless the element is already held; true when it was appended.
    bool AddUnique(const T& element)
    {
        for (uint32_t i = 0; i < m_count; ++i)
            if (m_items[i] == element)
                return false;
        Append(element);
        return true;
    }
    // The same, searching from the last element: recent entries are the likely repeats.
    bool AddUniqueFromLast(const T& element)
    {
        for (uint32_t i = m_count; i > 0; --i)
            if (m_items[i - 1] == element)
                return false;
        Append(element);
        return true;
    }

    // Makes room for at least capacity elements, keeping the content.
    void Reserve(uint32_t capacity)
    {
        if (capacity > m_capacity)
            Grow(capacity);
    }

    // Drops the elements from count on, keeping the storage.
    void Truncate(uint32_t count)
    {
        if (count < m_count)
            m_count = count;
    }

    // Keeps the storage; the list reads as empty.
    void Clear() { m_count = 0; }

    void Free()
    {
        Platform::Free(m_items);
        m_items = nullptr;
        m_count = 0;
        m_capacity = 0;
    }

    uint32_t Count() const { return m_count; }
    uint32_t Capacity() const { return m_capacity; }
    bool Empty() const { return m_count == 0; }
    T* Data() { return m_items; }
    const T* Data() const { return m_items; }
    T& operator[](uint32_t index) { return m_items[index]; }
    const T& operator[](uint32_t index) const { return m_items[index]; }
    T* begin() { return m_items; }
    T* end() { return m_items + m_count; }
    const T* begin() const { return m_items; }
    const T* end() const { return m_items + m_count; }

private:
    void Grow(uint32_t capacity)
    {
        const size_t bytes = (static_cast<size_t>(capacity) * sizeof(T) + 15) & ~size_t{15};
        T* items = static_cast<T*>(Platform::Reallocate(m_items, bytes, __FILE__, __LINE__));
        if (!items)
            std::abort(); // no caller can go on without its list
        m_items = items;
        m_capacity = capacity;
    }

    void Take(resizable_array& other)
    {
        m_items = other.m_items;
        m_count = other.m_count;
        m_capacity = other.m_capacity;
        other.m_items = nullptr;
        other.m_count = 0;
        other.m_capacity = 0;
    }

    T* m_items = nullptr;
    uint32_t m_count = 0;
    uint32_t m_capacity = 0;
};

} // namespace VYK
