#pragma once
// The name hash through which the program and the gameplay library identify configuration
// keys, type names, message types, colours and log files: CRC-32 (reflected polynomial
// 0xEDB88320) started at 0xFFFFFFFF without the final inversion, that is the bitwise NOT of
// the usual CRC-32. It equals the typed-variant key hash and the database's Make_Hash.
#include <cstdint>

namespace GameCore
{
// Over the bytes of a zero-terminated text, terminator excluded; null hashes like "".
uint32_t MakeHash(const char* text);
// Over the UTF-16 little-endian bytes of a wide text, terminator excluded.
uint32_t MakeHashWide(const char16_t* text);

// The same hash at compile time, for tables of constants:
//   constexpr uint32_t kLan = GameCore::MakeHashConstexpr("LAN");
constexpr uint32_t MakeHashConstexpr(const char* text)
{
    uint32_t value = 0xFFFFFFFFu;
    for (; text && *text; ++text)
    {
        value ^= static_cast<uint8_t>(*text);
        for (int bit = 0; bit < 8; ++bit)
            value = (value >> 1) ^ (0xEDB88320u & (0u - (value & 1u)));
    }
    return value;
}
} // namespace GameCore
