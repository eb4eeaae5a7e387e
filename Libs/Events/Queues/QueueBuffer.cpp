/*
 * Manages one contiguous block: both appends go through Reserve, which may move the data, so
 * pointers from earlier appends hold only until the next growth.
 */
#include "Events/Queues/QueueBuffer.h"

#include "Platform/Memory.h"

#include <cstring>

namespace Events
{

bool QueueBuffer::Reserve(uint64_t required, bool exact)
{
    if (required <= m_uCapacity)
        return true;
    if (required > UINT32_MAX)
        return false;
    uint64_t capacity = required;
    // From capacity 1024, a need of 1100 gives 2048 and a need of 3000 gives exactly 3000;
    // doubling is capped at the 32-bit limit.
    if (!exact && uint64_t{m_uCapacity} * 2 > capacity)
        capacity = uint64_t{m_uCapacity} * 2 > UINT32_MAX ? UINT32_MAX : uint64_t{m_uCapacity} * 2;
    // The old block is freed only after this succeeds, which leaves the contents intact on
    // failure.
    auto* data = static_cast<uint8_t*>(Platform::AllocateAligned(static_cast<size_t>(capacity), 16));
    if (!data)
        return false;
    if (m_uSize > 0)
        std::memcpy(data, m_pData, m_uSize);
    Platform::Free(m_pData);
    m_pData = data;
    m_uCapacity = static_cast<uint32_t>(capacity);
    return true;
}

uint8_t* QueueBuffer::AppendZeroed(uint32_t count)
{
    uint8_t* bytes = AppendUninitialised(count);
    if (bytes)
        std::memset(bytes, 0, count);
    return bytes;
}

uint8_t* QueueBuffer::AppendUninitialised(uint32_t count)
{
    if (!Reserve(uint64_t{m_uSize} + count))
        return nullptr;
    uint8_t* bytes = m_pData + m_uSize;
    m_uSize += count;
    return bytes;
}

void QueueBuffer::Release()
{
    Platform::Free(m_pData);
    m_pData = nullptr;
    m_uCapacity = 0;
    m_uSize = 0;
}

} // namespace Events
