#include "Platform/MemoryBuffer.h"

#include "Platform/Allocator.h"

#include <cstring>

namespace Platform
{

static_assert(offsetof(MemoryBuffer, m_data) == 0 && offsetof(MemoryBuffer, m_size) == 8 &&
                  offsetof(MemoryBuffer, m_capacity) == 16 && offsetof(MemoryBuffer, m_allocator) == 24 &&
                  sizeof(MemoryBuffer) == 32,
              "data, size, capacity, allocator");

namespace
{

uint8_t* AllocateFrom(Allocator* allocator, uint64_t capacity, uint64_t alignment)
{
    if (!allocator || capacity == 0 || capacity > SIZE_MAX)
        return nullptr;
    return static_cast<uint8_t*>(allocator->Allocate(static_cast<size_t>(capacity), static_cast<size_t>(alignment)));
}

} // namespace

MemoryBuffer::MemoryBuffer(Allocator* allocator, uint64_t capacity) : m_allocator(allocator)
{
    m_data = AllocateFrom(allocator, capacity, 16);
    m_capacity = m_data ? capacity : 0;
}

MemoryBuffer::MemoryBuffer(void* data, uint64_t capacity)
    : m_data(static_cast<uint8_t*>(data)), m_capacity(data ? capacity : 0)
{
}

MemoryBuffer::~MemoryBuffer()
{
    FreeOwned();
}

MemoryBuffer::MemoryBuffer(MemoryBuffer&& other) noexcept
{
    other.MoveTo(*this);
}

MemoryBuffer& MemoryBuffer::operator=(MemoryBuffer&& other) noexcept
{
    other.MoveTo(*this);
    return *this;
}

void MemoryBuffer::FreeOwned()
{
    if (m_allocator && m_data)
        m_allocator->Free(m_data);
}

bool MemoryBuffer::Append(const void* bytes, uint64_t count)
{
    if (count > m_capacity - m_size || (count > 0 && !bytes))
        return false;
    if (count > 0)
        std::memcpy(m_data + m_size, bytes, count);
    m_size += count;
    return true;
}

bool MemoryBuffer::AppendZeros(uint64_t count)
{
    if (count > m_capacity - m_size)
        return false;
    if (count > 0)
        std::memset(m_data + m_size, 0, count);
    m_size += count;
    return true;
}

bool MemoryBuffer::Reallocate(uint64_t capacity, uint64_t alignment)
{
    // Never below the bytes in use, whatever was asked.
    if (capacity < m_size)
        capacity = m_size;
    uint8_t* data = AllocateFrom(m_allocator, capacity, alignment);
    if (!data)
        return false;
    if (m_size > 0)
        std::memcpy(data, m_data, m_size);
    FreeOwned();
    m_data = data;
    m_capacity = capacity;
    return true;
}

bool MemoryBuffer::Reserve(uint64_t capacity)
{
    if (m_capacity >= capacity)
        return true;
    return m_allocator && Reallocate(capacity, 16);
}

bool MemoryBuffer::Reserve(uint64_t capacity, uint64_t alignment)
{
    if (alignment == 0)
        return Reserve(capacity);
    if (m_capacity >= capacity && reinterpret_cast<uintptr_t>(m_data) % alignment == 0)
        return true;
    return m_allocator && Reallocate(capacity > m_capacity ? capacity : m_capacity, alignment < 16 ? 16 : alignment);
}

void MemoryBuffer::Reset(Allocator* allocator, uint64_t capacity)
{
    FreeOwned();
    m_allocator = allocator;
    m_data = AllocateFrom(allocator, capacity, 16);
    m_capacity = m_data ? capacity : 0;
    m_size = 0;
}

void MemoryBuffer::Attach(void* data, uint64_t capacity)
{
    Attach(data, capacity, 0);
}

void MemoryBuffer::Attach(void* data, uint64_t capacity, uint64_t size)
{
    FreeOwned();
    m_allocator = nullptr;
    m_data = static_cast<uint8_t*>(data);
    m_capacity = data ? capacity : 0;
    m_size = size <= m_capacity ? size : m_capacity;
}

void MemoryBuffer::MoveTo(MemoryBuffer& other)
{
    if (&other == this)
        return;
    other.FreeOwned();
    other.m_data = m_data;
    other.m_size = m_size;
    other.m_capacity = m_capacity;
    other.m_allocator = m_allocator;
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
    m_allocator = nullptr;
}

bool MemoryBuffer::ResizeDiscard(uint64_t count)
{
    if (count == 0)
        return true;
    if (!m_allocator)
        return false;
    m_size = 0;
    if (m_capacity < count)
    {
        FreeOwned();
        m_data = AllocateFrom(m_allocator, count, 16);
        m_capacity = m_data ? count : 0;
    }
    return m_data != nullptr;
}

void MemoryBuffer::Release()
{
    FreeOwned();
    m_data = nullptr;
    m_size = 0;
    m_capacity = 0;
    m_allocator = nullptr;
}

} // namespace Platform
