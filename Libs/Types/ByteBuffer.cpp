/*
 * Manages the heap block behind a growable byte buffer. Reserve is the one place that allocates,
 * and Copy goes through it before filling in the count. Moves hand the block over and leave the
 * source empty, so a single buffer stays responsible for freeing it.
 */
#include "Types/ByteBuffer.h"

#include "Platform/Memory.h"

#include <cstddef>
#include <cstring>

namespace Types
{

// Capacity at offset 8 presumes 8-byte pointers; reordering the fields stops the build.
static_assert(offsetof(ByteBuffer, m_data) == 0 && offsetof(ByteBuffer, m_capacity) == 8 &&
                  offsetof(ByteBuffer, m_marker) == 12 && offsetof(ByteBuffer, m_count) == 16,
              "data, capacity, marker, count");

ByteBuffer::~ByteBuffer()
{
    Platform::Free(m_data);
}

ByteBuffer::ByteBuffer(ByteBuffer&& other) noexcept
    : m_data(other.m_data), m_capacity(other.m_capacity), m_marker(other.m_marker), m_count(other.m_count)
{
    // Without this, both destructors would free the same block.
    other.m_data = nullptr;
    other.m_capacity = other.m_marker = other.m_count = 0;
}

ByteBuffer& ByteBuffer::operator=(ByteBuffer&& other) noexcept
{
    if (this != &other)
    {
        Platform::Free(m_data);
        m_data = other.m_data;
        m_capacity = other.m_capacity;
        m_marker = other.m_marker;
        m_count = other.m_count;
        other.m_data = nullptr;
        other.m_capacity = other.m_marker = other.m_count = 0;
    }
    return *this;
}

bool ByteBuffer::Reserve(uint32_t count, bool exact)
{
    if (count <= m_capacity)
        return true;
    uint64_t capacity = count;
    // With capacity 100, a request for 120 gives 200 and one for 300 gives 300. Doubling is done
    // in 64 bits and capped, since it would wrap in 32.
    if (!exact && uint64_t{m_capacity} * 2 > capacity)
        capacity = uint64_t{m_capacity} * 2 > UINT32_MAX ? UINT32_MAX : uint64_t{m_capacity} * 2;
    auto* data = static_cast<uint8_t*>(Platform::AllocateAligned(static_cast<size_t>(capacity), 16));
    if (!data)
        return false;
    if (m_count > 0)
        std::memcpy(data, m_data, m_count);
    Platform::Free(m_data);
    m_data = data;
    m_capacity = static_cast<uint32_t>(capacity);
    m_marker = 0;
    return true;
}

ByteBuffer ByteBuffer::Copy(const ByteBuffer& source)
{
    ByteBuffer copy;
    // A failed reservation returns an empty buffer, just as an empty source does. The marker is
    // not copied.
    if (source.m_count > 0 && copy.Reserve(source.m_count, false))
    {
        std::memcpy(copy.m_data, source.m_data, source.m_count);
        copy.m_count = source.m_count;
    }
    return copy;
}

void ByteBuffer::Release()
{
    Platform::Free(m_data);
    m_data = nullptr;
    m_capacity = m_marker = m_count = 0;
}

} // namespace Types
