#include "Types/VectorU32.h"

#include "Platform/Memory.h"

#include <algorithm>
#include <cstring>

namespace Types
{
bool VectorU32::GrowAndPushU32(VectorU32& vector, uint32_t required, const uint32_t* element, bool exact)
{
    // The element goes at index count: a required count that leaves no room for it would
    // write past the array, so the slot it needs counts too.
    if (vector.count == UINT32_MAX)
        return false;
    required = std::max(required, vector.count + 1);
    if (required > vector.capacity)
    {
        const uint64_t doubled = uint64_t(vector.capacity) * 2;
        const uint64_t capacity = exact ? required : std::max<uint64_t>(doubled, required);
        // A capacity past 32 bits cannot be recorded; the count would overflow long before.
        if (capacity > UINT32_MAX / sizeof(uint32_t))
            return false;
        auto* grown = static_cast<uint32_t*>(Platform::AllocateAligned(size_t(capacity) * sizeof(uint32_t), 16,
                                                                       "Libs/Platform/Common/Platform_Allocators"));
        if (grown == nullptr)
            return false;
        if (vector.count != 0)
            std::memcpy(grown, vector.data, size_t(vector.count) * sizeof(uint32_t));
        // The element may live in the old array: write it before the array goes.
        grown[vector.count] = *element;
        Platform::Free(vector.data);
        vector.data = grown;
        vector.capacity = static_cast<uint32_t>(capacity);
        return true;
    }
    vector.data[vector.count] = *element;
    return true;
}

void VectorU32::Release(VectorU32& vector)
{
    Platform::Free(vector.data);
    vector = VectorU32{};
}
} // namespace Types
