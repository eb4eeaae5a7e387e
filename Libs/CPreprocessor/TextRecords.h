#pragma once
// The records with which equal texts are grouped: token interning here and the CISL
// compiler's string pool share them.
#include <cstddef>
#include <cstdint>

namespace CPreprocessor
{

struct Token;

struct TextRecord
{
    Token* m_pToken;
    const char* m_pBegin;
    const char* m_pEnd;
    uint32_t m_nHash; // 32-bit FNV-1a of the text
};
static_assert(sizeof(TextRecord) == 32);

// Sorts [first, last) by hash and, among equal hashes, by text, so equal texts are adjacent.
void SortTextRecords(TextRecord* first, TextRecord* last);

} // namespace CPreprocessor
