#pragma once
// The engine's vector of 32-bit elements ({data, capacity, count}) and its growth step, shared
// by the world-view systems that keep handle and index arrays. Not thread-safe. (Types::Vector
// is the package vector template; this one is plain heap memory.)
#include <cstdint>

namespace Types
{
struct VectorU32
{
    uint32_t* data = nullptr;
    uint32_t capacity = 0;
    uint32_t count = 0;

    // Makes room for `required` elements and writes *element at index count; the caller
    // raises the count. Growth is to `required` when exact, else to max(2 x capacity,
    // required), so pushes one at a time stay amortised. A required count below count + 1
    // counts as count + 1. False (the vector untouched) when memory runs out.
    static bool GrowAndPushU32(VectorU32& vector, uint32_t required, const uint32_t* element, bool exact);
    // Frees the array; the vector is empty again.
    static void Release(VectorU32& vector);
};
} // namespace Types
