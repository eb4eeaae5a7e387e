// Growable byte buffer that files, streams and packages are read into. It owns its data
// exactly when it has an allocator; without one it wraps caller memory and never frees it.
// Not thread-safe.
#pragma once

#include <cstddef>
#include <cstdint>

namespace Platform
{

class Allocator;

class MemoryBuffer
{
public:
    MemoryBuffer() = default;
    MemoryBuffer(Allocator* allocator, uint64_t capacity);
    MemoryBuffer(void* data, uint64_t capacity); // wraps caller memory
    ~MemoryBuffer();

    MemoryBuffer(const MemoryBuffer&) = delete;
    MemoryBuffer& operator=(const MemoryBuffer&) = delete;
    MemoryBuffer(MemoryBuffer&& other) noexcept;
    MemoryBuffer& operator=(MemoryBuffer&& other) noexcept;

    // Appends only when the bytes fit in the capacity; otherwise changes nothing.
    bool Append(const void* bytes, uint64_t count);
    bool AppendZeros(uint64_t count);

    // Grows to at least `capacity`, keeping the content. False without an allocator or
    // when allocation fails (the buffer is then unchanged).
    bool Reserve(uint64_t capacity);
    // As above, and also moves the data when it is not a multiple of `alignment`
    // (0 means no requirement).
    bool Reserve(uint64_t capacity, uint64_t alignment);

    // Frees through the old allocator, then takes `capacity` bytes from the new one.
    void Reset(Allocator* allocator, uint64_t capacity);
    // Frees owned data and wraps caller memory (size clamped to the capacity).
    void Attach(void* data, uint64_t capacity);
    void Attach(void* data, uint64_t capacity, uint64_t size);
    // Frees `other`'s owned data and hands everything over to it; this buffer ends empty.
    void MoveTo(MemoryBuffer& other);
    // Empties the buffer and makes room for `count` bytes without keeping the content.
    bool ResizeDiscard(uint64_t count);
    // Frees owned data; every field is cleared.
    void Release();

    uint8_t* Data() const { return m_data; }
    uint64_t Size() const { return m_size; }
    uint64_t Capacity() const { return m_capacity; }
    Allocator* GetAllocator() const { return m_allocator; }
    // For readers that filled Data() themselves; clamped to the capacity.
    void SetSize(uint64_t size) { m_size = size <= m_capacity ? size : m_capacity; }

    // Layout shared by value with the stream and package code: data, size, capacity, allocator.
    uint8_t* m_data = nullptr;
    uint64_t m_size = 0;
    uint64_t m_capacity = 0;
    Allocator* m_allocator = nullptr;

private:
    void FreeOwned();
    bool Reallocate(uint64_t capacity, uint64_t alignment);
};

} // namespace Platform
