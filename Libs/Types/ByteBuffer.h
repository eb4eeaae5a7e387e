// Growable byte array of network messages and event queues. Grows, never shrinks; the
// memory is 16-byte aligned. Not thread-safe.
#pragma once

#include <cstdint>

namespace Types
{

class ByteBuffer
{
public:
    ByteBuffer() = default;
    ~ByteBuffer();
    ByteBuffer(const ByteBuffer&) = delete;
    ByteBuffer& operator=(const ByteBuffer&) = delete;
    ByteBuffer(ByteBuffer&& other) noexcept;
    ByteBuffer& operator=(ByteBuffer&& other) noexcept;

    // When `count` exceeds the capacity, grows to exactly `count` (exact) or to the larger of
    // twice the capacity and `count`, copying the bytes in use. The count is unchanged.
    // False when allocation fails; the buffer is then unchanged.
    bool Reserve(uint32_t count, bool exact = false);
    bool Reserve2(uint32_t count, bool exact) { return Reserve(count, exact); }

    // A new buffer with the source's bytes (capacity by the non-exact growth rule).
    static ByteBuffer Copy(const ByteBuffer& source);

    // Frees the memory; all fields cleared.
    void Release();

    uint8_t* Data() const { return m_data; }
    uint32_t Count() const { return m_count; }
    uint32_t Capacity() const { return m_capacity; }
    // Clamped to the capacity.
    void SetCount(uint32_t count) { m_count = count <= m_capacity ? count : m_capacity; }

    uint8_t* m_data = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_marker = 0; // its owner's word; every reallocation clears it
    uint32_t m_count = 0;
};

} // namespace Types
