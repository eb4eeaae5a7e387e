/*
 * Moves bytes through a fixed block, wrapping at its end. Write fills from the write index and
 * Read drains from the read index; equal indices mean either empty or full, and the free count
 * alone tells which. Each side copies first and changes the count last, so the other never sees
 * room or bytes that are not ready.
 */
#include "Network/RingBuffer.h"

#include "Platform/Allocator.h"
#include "Platform/Memory.h"

namespace Network
{

RingBuffer::RingBuffer(uint64_t capacity, Platform::Allocator* allocator) : m_pAllocator(allocator)
{
    if (capacity > 0 && allocator != nullptr)
        m_pData = static_cast<uint8_t*>(allocator->Allocate(capacity, 16));
    m_uiCapacity = m_pData != nullptr ? capacity : 0;
    m_iFree.store(static_cast<int64_t>(m_uiCapacity), std::memory_order_release);
}

RingBuffer::~RingBuffer()
{
    if (m_pData != nullptr)
        m_pAllocator->Free(m_pData);
}

void RingBuffer::AddFree(int64_t delta)
{
    int64_t expected = m_iFree.load(std::memory_order_relaxed);
    // A failed exchange reloads expected, so the other side's change is kept and delta is added to
    // the new count.
    while (!m_iFree.compare_exchange_weak(expected, expected + delta, std::memory_order_acq_rel,
                                          std::memory_order_relaxed))
    {
    }
}

uint64_t RingBuffer::Write(const void* bytes, uint64_t count)
{
    const uint64_t free = Free();
    const uint64_t n = count < free ? count : free;
    // Also keeps a ring of capacity 0 away from the modulo below.
    if (n == 0 || bytes == nullptr)
        return 0;
    // With capacity 8, write index 6 and n 5, 2 bytes go to the end, 3 to the start, and the index
    // becomes 11 % 8 = 3.
    const uint64_t first = m_uiCapacity - m_uiWriteIndex < n ? m_uiCapacity - m_uiWriteIndex : n;
    Platform::memcpy(m_pData + m_uiWriteIndex, bytes, first);
    if (n > first)
        Platform::memcpy(m_pData, static_cast<const uint8_t*>(bytes) + first, n - first);
    m_uiWriteIndex = (m_uiWriteIndex + n) % m_uiCapacity;
    AddFree(-static_cast<int64_t>(n));
    return n;
}

uint64_t RingBuffer::Peek(void* dst, uint64_t max) const
{
    const uint64_t used = Used();
    const uint64_t n = max < used ? max : used;
    if (n == 0 || dst == nullptr)
        return n;
    const uint64_t first = m_uiCapacity - m_uiReadIndex < n ? m_uiCapacity - m_uiReadIndex : n;
    Platform::memcpy(dst, m_pData + m_uiReadIndex, first);
    if (n > first)
        Platform::memcpy(static_cast<uint8_t*>(dst) + first, m_pData, n - first);
    return n;
}

uint64_t RingBuffer::Read(void* dst, uint64_t max)
{
    // A null dst copies nothing yet still gives n, so Read can discard bytes.
    const uint64_t n = Peek(dst, max);
    if (n == 0)
        return 0;
    m_uiReadIndex = (m_uiReadIndex + n) % m_uiCapacity;
    AddFree(static_cast<int64_t>(n));
    return n;
}

void RingBuffer::Reset()
{
    m_uiReadIndex = 0;
    m_uiWriteIndex = 0;
    m_iFree.store(static_cast<int64_t>(m_uiCapacity), std::memory_order_release);
}

} // namespace Network
