#pragma once
// Table-driven reflected CRC-32 with a caller-chosen polynomial. Update neither inverts
// before nor after: the caller picks the start value and any final complement (the
// published CRC-32 is ~Update(table, data, n, 0xFFFFFFFF) with polynomial 0xEDB88320).
#include <cstddef>
#include <cstdint>

namespace Hash
{
namespace CRC32
{

struct Table
{
    uint32_t m_Entries[256];
    uint32_t m_uiPolynomial;
    // Register after four zero bytes from 0xFFFFFFFF; a self-check, not used otherwise.
    uint32_t m_uiCheck;
};
static_assert(sizeof(Table) == 1032, "CRC table record is 256 entries, polynomial, check word");

void Init(Table& table, uint32_t polynomial);
uint32_t Update(const Table& table, const void* bytes, size_t count, uint32_t value);
uint32_t UpdateString(const Table& table, const char* text, uint32_t value);

} // namespace CRC32
} // namespace Hash
