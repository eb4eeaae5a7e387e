/*
 * Builds a 256-entry table for a polynomial and runs bytes or terminated text through it, one
 * lookup per byte.
 */
#include "Platform/Hash/CRC32.h"

namespace Hash
{
namespace CRC32
{

// Each entry is its index after eight shift steps: 128 reaches 1 after seven, and the eighth
// leaves the polynomial itself.
void Init(Table& table, uint32_t polynomial)
{
    table.m_uiPolynomial = polynomial;
    for (uint32_t i = 0; i < 256; ++i)
    {
        uint32_t entry = i;
        for (int bit = 0; bit < 8; ++bit)
            entry = (entry & 1) ? (entry >> 1) ^ polynomial : entry >> 1;
        table.m_Entries[i] = entry;
    }
    static const uint8_t kZeros[4] = {};
    // Must follow the loop, because Update reads the finished entries.
    table.m_uiCheck = Update(table, kZeros, sizeof(kZeros), 0xFFFFFFFFu);
}

uint32_t Update(const Table& table, const void* bytes, size_t count, uint32_t value)
{
    const uint8_t* p = static_cast<const uint8_t*>(bytes);
    for (size_t i = 0; i < count; ++i)
        value = (value >> 8) ^ table.m_Entries[(value ^ p[i]) & 0xFF];
    return value;
}

// The terminator is not hashed.
uint32_t UpdateString(const Table& table, const char* text, uint32_t value)
{
    if (text == nullptr)
        return value;
    for (; *text != '\0'; ++text)
        value = (value >> 8) ^ table.m_Entries[(value ^ uint8_t(*text)) & 0xFF];
    return value;
}

} // namespace CRC32
} // namespace Hash
