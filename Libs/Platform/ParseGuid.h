#pragma once
// Reads a GUID written as 32 hex digits, with any of ' ', '-', '{' before the groups and
// between the last eight bytes: "{01234567-89ab-cdef-0123-456789abcdef}",
// "0123456789abcdef0123456789abcdef". All 32 digits are required; what follows the last
// digit is not looked at. The 16 output bytes are the GUID's memory layout: the first group
// as a little-endian 32-bit value, the next two as little-endian 16-bit values, then eight
// single bytes. output may be null (only validate); it is left alone on failure.
#include <cstddef>
#include <cstdint>

namespace Platform
{
bool ParseGuid(const char* text, size_t length, uint8_t* output);
bool ParseGuid(const char* text, uint8_t* output);
} // namespace Platform
