#pragma once
// Comparisons of token texts and the keyword tables that the lexer, the pattern matcher and
// the directive code look words up in.
#include <cstdint>

namespace CPreprocessor
{

struct KeywordEntry
{
    const char* m_pText; // null ends a table
    int64_t m_nValue;
};

// Like strcmp on a zero-terminated text and a range: -1, 0 or 1 (bytes unsigned).
int CompareRange(const char* text, const char* begin, const char* end);
// 0 when both ranges hold the same characters. Ranges starting at one address compare by
// their ends; otherwise unequal lengths give a's length minus b's, equal lengths b's first
// differing character minus a's.
int CompareRanges(const char* aBegin, const char* aEnd, const char* bBegin, const char* bEnd);

const KeywordEntry* FindKeyword(const KeywordEntry* table, const char* name);
const KeywordEntry* FindKeywordNoCase(const KeywordEntry* table, const char* name);
const KeywordEntry* FindKeywordInRange(const char* begin, const char* end, const KeywordEntry* table);
// First entry whose whole text is a prefix of the range.
const KeywordEntry* FindKeywordPrefix(const char* begin, const char* end, const KeywordEntry* table);

// Names that can never be defined as macros, values 0 to 5.
extern const KeywordEntry kReservedNames[];

} // namespace CPreprocessor
