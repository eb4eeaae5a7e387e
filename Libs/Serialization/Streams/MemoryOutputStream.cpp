/*
 * Appends each write to one memory buffer, enlarging it first when the capacity is too small.
 */
#include "Serialization/Streams/MemoryOutputStream.h"

namespace Serialization
{
MemoryOutputStream::MemoryOutputStream(Platform::Allocator* allocator, uint64_t capacity, uint64_t growth)
    : m_Buffer(allocator, capacity), m_uiGrowth(growth)
{
}

void MemoryOutputStream::Open(Platform::Allocator* allocator, uint64_t capacity)
{
    m_Buffer.Reset(allocator, capacity);
}

int MemoryOutputStream::Write(const void* data, uint64_t size)
{
    if (size == 0)
        return 0;
    if (!data)
        return 1;
    const uint64_t used = m_Buffer.Size();
    // Keeps used + size below from wrapping round to a small number.
    if (size > UINT64_MAX - used)
        return 1;
    if (m_Buffer.Capacity() < used + size)
    {
        const uint64_t grown = m_Buffer.Capacity() + m_uiGrowth;
        const uint64_t needed = used + size;
        // With capacity 100, 90 used and growth 50, writing 20 reserves 150 and writing 100
        // reserves 190.
        if (!m_Buffer.Reserve(grown > needed ? grown : needed))
            return 1;
    }
    return m_Buffer.Append(data, size) ? 0 : 1;
}

int MemoryOutputStream::Write(const Platform::MemoryBuffer& buffer)
{
    return Write(buffer.Data(), buffer.Size());
}
} // namespace Serialization
