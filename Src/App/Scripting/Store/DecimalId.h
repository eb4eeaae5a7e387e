#pragma once
// The one reader and writer of 64-bit store ids as decimal text, as scripts pass them.
#include <cstddef>
#include <cstdint>

namespace App
{
// 1 to 20 ASCII digits whose value fits 64 bits; anything else (a sign, a space, a trailing
// letter, an overflow, null or empty) reads as 0.
uint64_t ParseDecimalId(const char* text, size_t length);
uint64_t ParseDecimalId(const char* text);
// The id after the last '@' of a network name ("Name@digits"); 0 without '@'.
uint64_t ParseIdAfterLastAt(const char* text);

// The id as decimal digits, NUL-terminated; the buffer holds the longest id.
struct DecimalIdText
{
    char text[21];
};
DecimalIdText FormatDecimalId(uint64_t id);
} // namespace App
