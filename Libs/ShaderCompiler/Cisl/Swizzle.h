#pragma once
// Component selections such as .xyz or .rg: a count of 1 to 4 and the chosen indices.
#include <cstddef>
#include <cstdint>

namespace CISL
{

class Type;

struct Swizzle
{
    uint8_t m_nCount;
    uint8_t m_aComponents[4];
};

// At most four of "xyzwXYZWrgbaRGBA" (the alphabets may mix), each below the type's
// component count (a scalar has one).
bool IsValidSwizzle(const char* text, const Type* type);
// The swizzle of a text IsValidSwizzle accepted.
Swizzle ParseSwizzle(const char* text);
// The components' letters from a four-letter alphabet, then a terminator.
void PrintSwizzle(const Swizzle& swizzle, const char* alphabet, char* buffer);
// Builds a swizzle from indices (count 1 to 4).
Swizzle MakeSwizzle(uint8_t count, uint8_t a, uint8_t b = 0, uint8_t c = 0, uint8_t d = 0);

} // namespace CISL
