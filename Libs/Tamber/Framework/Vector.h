#pragma once
// The SDK's vector: storage of capacity elements from the SDK memory functions, all of them
// constructed with the array. A growable vector grows when full (1, then by 1.618, at least
// 4); a fixed one drops what does not fit.
#include <cstdint>
#include <new>
#include <type_traits>

#include "Tamber/Framework/Memory.h"

namespace tamber {

template <typename T> class vector {
public:
    explicit vector(uint64_t initialCapacity = 0, bool canGrow = true) : growable(canGrow)
    {
        setCapacity(initialCapacity);
    }
    vector(const vector&) = delete;
    vector& operator=(const vector&) = delete;
    virtual ~vector() { setCapacity(0); }

    // Makes room for one more element when full: false when not full or no memory.
    bool grow()
    {
        if (size < capacity)
            return false;
        if (capacity == 0)
            return setCapacity(1);
        const double grown = static_cast<double>(capacity) * 1.618;
        if (!(grown < 18446744073709551616.0))
            return false;
        const auto next = static_cast<uint64_t>(grown);
        return setCapacity(next < 4 ? 4 : next);
    }

    // New storage of newCapacity elements holding the first min(size, newCapacity) ones; 0
    // frees the storage. False (nothing changed) when no memory could be had.
    bool setCapacity(uint64_t newCapacity)
    {
        if (newCapacity == 0) {
            destroyStorage(items, capacity);
            items = nullptr;
            capacity = 0;
            size = 0;
            return true;
        }
        // A byte count past 64 bits asks for the largest one, which fails.
        const uint64_t bytes = newCapacity > UINT64_MAX / sizeof(T) ? UINT64_MAX : newCapacity * sizeof(T);
        void* block = allocateWithRetry(bytes);
        if (block == nullptr)
            return false;
        T* fresh = static_cast<T*>(block);
        for (uint64_t i = 0; i < newCapacity; ++i)
            new (fresh + i) T();
        const uint64_t kept = size < newCapacity ? size : newCapacity;
        for (uint64_t i = 0; i < kept; ++i)
            fresh[i] = items[i];
        destroyStorage(items, capacity);
        items = fresh;
        capacity = newCapacity;
        size = kept;
        return true;
    }

    // False when the element was dropped (full and fixed, or no memory to grow).
    bool push(const T& item)
    {
        if (size == capacity && !(growable && grow()))
            return false;
        items[size++] = item;
        return true;
    }
    T pop() { return items[--size]; }

    T& operator[](uint64_t index) { return items[index]; }
    const T& operator[](uint64_t index) const { return items[index]; }
    uint64_t getSize() const { return size; }
    uint64_t getCapacity() const { return capacity; }
    bool empty() const { return size == 0; }

private:
    static void destroyStorage(T* storage, uint64_t count)
    {
        if (storage == nullptr)
            return;
        if constexpr (!std::is_trivially_destructible_v<T>)
            for (uint64_t i = count; i > 0; --i)
                storage[i - 1].~T();
        freeMemory(storage);
    }

    uint64_t capacity = 0;
    uint64_t size = 0;
    T* items = nullptr;
    bool growable = true;
};

} // namespace tamber
