/*
 * Matches texts byte by byte and looks words up in tables with a linear scan that stops at the
 * entry whose text is null. A lookup returns a pointer to the first match or null, so earlier
 * entries win over later ones. FindKeywordInRange builds on CompareRange, which matches a token in
 * place without copying or terminating it.
 */
#include "CPreprocessor/TextOps.h"

#include "Platform/CString.h"

#include <cstddef>

namespace CPreprocessor
{

// The closing entry shares value 0 with __VA_ARGS__, so a failed lookup shows in the null pointer,
// never in a value.
const KeywordEntry kReservedNames[] = {{"__VA_ARGS__", 0}, {"__FILE__", 1}, {"__LINE__", 2}, {"__COUNTER__", 3},
                                       {"__DATE__", 4},    {"__TIME__", 5}, {nullptr, 0}};

int CompareRange(const char* text, const char* begin, const char* end)
{
    for (;; ++text, ++begin)
    {
        // The range is used up: "define" against the range "def" gives 1, "def" gives 0.
        if (begin == end)
            return *text ? 1 : 0;
        const auto a = static_cast<unsigned char>(*text);
        const auto b = static_cast<unsigned char>(*begin);
        // A text that ends first is smaller, even if the range holds a zero byte here; returning
        // now keeps the loop from passing the terminator.
        if (a == 0 || a < b)
            return -1;
        if (a > b)
            return 1;
    }
}

int CompareRanges(const char* aBegin, const char* aEnd, const char* bBegin, const char* bEnd)
{
    if (aBegin == bBegin)
        return aEnd < bEnd ? -1 : (aEnd > bEnd ? 1 : 0);
    const ptrdiff_t aLength = aEnd - aBegin;
    const ptrdiff_t bLength = bEnd - bBegin;
    if (aLength != bLength)
    {
        const ptrdiff_t difference = aLength - bLength;
        // Texts of 2 GiB do not occur; keep the sign if they ever do.
        if (difference > INT32_MAX || difference < -INT32_MAX)
            return difference > 0 ? INT32_MAX : -INT32_MAX;
        return static_cast<int>(difference);
    }
    // "ab" against "ad" gives 'd' - 'b' = 2.
    for (ptrdiff_t i = 0; i < aLength; ++i)
    {
        const auto a = static_cast<unsigned char>(aBegin[i]);
        const auto b = static_cast<unsigned char>(bBegin[i]);
        if (a != b)
            return int(b) - int(a);
    }
    return 0;
}

const KeywordEntry* FindKeyword(const KeywordEntry* table, const char* name)
{
    for (; table->m_pText; ++table)
        if (Platform::strcmp(table->m_pText, name) == 0)
            return table;
    return nullptr;
}

const KeywordEntry* FindKeywordNoCase(const KeywordEntry* table, const char* name)
{
    for (; table->m_pText; ++table)
        if (Platform::_stricmp(table->m_pText, name) == 0)
            return table;
    return nullptr;
}

const KeywordEntry* FindKeywordInRange(const char* begin, const char* end, const KeywordEntry* table)
{
    for (; table->m_pText; ++table)
        if (CompareRange(table->m_pText, begin, end) == 0)
            return table;
    return nullptr;
}

const KeywordEntry* FindKeywordPrefix(const char* begin, const char* end, const KeywordEntry* table)
{
    // With "<" listed before "<<", the range "<<=" finds "<", so longer texts must come first to
    // be found.
    for (; table->m_pText; ++table)
    {
        const char* text = table->m_pText;
        const char* p = begin;
        while (*text && p < end && *text == *p)
            ++text, ++p;
        if (!*text)
            return table;
    }
    return nullptr;
}

} // namespace CPreprocessor
