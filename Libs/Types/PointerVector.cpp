#include "Types/PointerVector.h"

#include "Platform/Memory.h"

#include <cstring>

namespace Types
{

PointerVector::~PointerVector()
{
    Platform::Free(m_data);
}

bool PointerVector::InsertPointer(uint32_t position, void* const* value)
{
    if (position > m_count || !value)
        return false;

    if (m_count < m_capacity)
    {
        // A value inside the range about to move up is read from its new place.
        if (value >= m_data + position && value < m_data + m_count)
            ++value;
        std::memmove(m_data + position + 1, m_data + position, (m_count - position) * sizeof(void*));
        m_data[position] = *value;
        ++m_count;
        return true;
    }

    if (m_count == UINT32_MAX)
        return false;
    const uint64_t grown = m_count ? uint64_t{m_count} * 2 : 1;
    const uint32_t capacity = grown > UINT32_MAX ? UINT32_MAX : static_cast<uint32_t>(grown);
    auto** data = static_cast<void**>(Platform::Allocate(uint64_t{capacity} * sizeof(void*)));
    if (!data)
        return false;
    // The old array is still intact here, so *value is read before it is freed.
    if (position > 0)
        std::memcpy(data, m_data, position * sizeof(void*));
    data[position] = *value;
    if (m_count > position)
        std::memcpy(data + position + 1, m_data + position, (m_count - position) * sizeof(void*));
    Platform::Free(m_data);
    m_data = data;
    m_capacity = capacity;
    ++m_count;
    return true;
}

void PointerVector::Release()
{
    Platform::Free(m_data);
    m_data = nullptr;
    m_capacity = m_count = 0;
}

} // namespace Types
