/*
 * Sorts the 256 byte values into classes at compile time, so that testing a character takes one
 * table load and one mask. Each class is a bit of its own and a byte can carry several: 'a' has 2
 * + 4 + 16 = 22. Bytes from 128 up have no class.
 */
#pragma once
// Character classes of the lexer, one constant table indexed by the byte.
#include <array>
#include <cstdint>

namespace CPreprocessor::CharClass
{

inline constexpr uint8_t kBlank = 1;
inline constexpr uint8_t kIdentifierStart = 2; // letters, '_', '$', '@'
inline constexpr uint8_t kIdentifier = 4;      // the starts and digits
inline constexpr uint8_t kDigit = 8;
inline constexpr uint8_t kHexDigit = 16;
inline constexpr uint8_t kPunctuator = 32;
inline constexpr uint8_t kQuote = 64;

inline constexpr const char kPunctuatorChars[] = "+-*/%[]=~&|^?:,()<>.!{};#\\`";

constexpr std::array<uint8_t, 256> MakeTable()
{
    std::array<uint8_t, 256> table{};
    for (int c : {' ', '\t', '\n', '\v', '\f', '\r'})
        table[c] |= kBlank;
    for (int c = 0; c < 256; ++c)
    {
        const bool letter = (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z');
        const bool digit = c >= '0' && c <= '9';
        if (letter || c == '_' || c == '$' || c == '@')
            table[c] |= kIdentifierStart | kIdentifier;
        if (digit)
            table[c] |= kDigit | kIdentifier | kHexDigit;
        if ((c >= 'A' && c <= 'F') || (c >= 'a' && c <= 'f'))
            table[c] |= kHexDigit;
    }
    for (const char* p = kPunctuatorChars; *p; ++p)
        table[static_cast<unsigned char>(*p)] |= kPunctuator;
    table['\''] |= kQuote;
    table['"'] |= kQuote;
    return table;
}

inline constexpr std::array<uint8_t, 256> kTable = MakeTable();

// True when the byte has at least one of the given classes, not necessarily all. The cast keeps a
// negative char from indexing before the table.
inline bool Is(char c, uint8_t classes)
{
    return (kTable[static_cast<unsigned char>(c)] & classes) != 0;
}

} // namespace CPreprocessor::CharClass
