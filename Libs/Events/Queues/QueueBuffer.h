#pragma once
// A growable byte buffer laid out as the shared queues expect: {data, capacity, used size}.
// It grows by the byte-buffer rule (to the size needed, or to twice the capacity when that
// is larger), 16-byte aligned, and never shrinks. Not thread-safe.
#include <cstddef>
#include <cstdint>

namespace Events
{

struct QueueBuffer
{
    uint8_t* m_pData;
    uint32_t m_uCapacity;
    uint32_t m_uSize;

    // False when the memory cannot be allocated or the size would pass 4 GiB; the buffer is
    // then unchanged.
    bool Reserve(uint64_t required, bool exact = false);
    // Appends count zeroed bytes; null when the buffer cannot grow.
    uint8_t* AppendZeroed(uint32_t count);
    // Appends count bytes that the caller overwrites at once; null when the buffer cannot grow.
    uint8_t* AppendUninitialised(uint32_t count);
    void Release();
};

static_assert(sizeof(QueueBuffer) == 16 && offsetof(QueueBuffer, m_uCapacity) == 8 &&
                  offsetof(QueueBuffer, m_uSize) == 12,
              "byte buffer {data, capacity, size}");

} // namespace Events
