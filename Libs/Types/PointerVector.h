// Array of pointers (data, capacity, count) with the insert routine the containers share.
// Owns its array, not the pointees. Not thread-safe.
#pragma once

#include <cstdint>

namespace Types
{

class PointerVector
{
public:
    PointerVector() = default;
    ~PointerVector();
    PointerVector(const PointerVector&) = delete;
    PointerVector& operator=(const PointerVector&) = delete;

    // Inserts *value before `position` (0..count). `value` may point into this vector: the
    // pointer inserted is the one it held before the call. When full, the array grows to
    // twice its count (1 when empty). False when `position` is past the end or allocation
    // fails; the vector is then unchanged.
    bool InsertPointer(uint32_t position, void* const* value);

    void Release();

    void** Data() const { return m_data; }
    uint32_t Count() const { return m_count; }
    uint32_t Capacity() const { return m_capacity; }
    void* operator[](uint32_t index) const { return m_data[index]; }

    void** m_data = nullptr;
    uint32_t m_capacity = 0;
    uint32_t m_count = 0;
};

} // namespace Types
