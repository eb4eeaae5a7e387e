/*
 * Turns the texts of parse leaves into numbers, flags and table values, and finds the source
 * position to report for a leaf. The readers return false on bad text, though an integer output
 * may already have been written by then. ReadCInteger and ReadDecimal differ in the prefixes they
 * accept before both hand over to ReadUnsigned.
 */
#include "ShaderCompiler/Extract/SourceValues.h"
#include "ShaderCompiler/Extract/StateValueTables.h"

#include <charconv>
#include <cstring>

namespace VYK
{
namespace
{

char FoldAscii(char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c;
}

// The whole text must be digits of the base: "12ab" stores 12 yet returns false, because the parse
// stops before the end. A number beyond 64 bits fails too.
bool ReadUnsigned(const char* text, int base, uint64_t* value)
{
    const char* end = text + std::strlen(text);
    if (text == end)
        return false;
    const auto result = std::from_chars(text, end, *value, base);
    return result.ec == std::errc() && result.ptr == end;
}

} // namespace

bool LookUpValue(const ValueTable& table, const char* text, uint32_t* value)
{
    for (size_t i = 0; i < table.count; ++i)
        if (std::strcmp(table.rows[i].name, text) == 0)
        {
            *value = table.rows[i].value;
            return true;
        }
    return false;
}

bool EqualsIgnoringCase(const char* a, const char* b)
{
    for (; *a && *b; ++a, ++b)
        if (FoldAscii(*a) != FoldAscii(*b))
            return false;
    return *a == *b;
}

bool ReadBoolean(const char* text, int32_t* value)
{
    if (EqualsIgnoringCase(text, "true"))
        *value = 1;
    else if (EqualsIgnoringCase(text, "false"))
        *value = 0;
    else
        return false;
    return true;
}

bool ReadCInteger(const char* text, uint64_t* value)
{
    // "0x1F" gives 31 and "017" gives 15. A lone "0" goes on to the decimal read, and "08" fails
    // since 8 is no octal digit.
    if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
        return ReadUnsigned(text + 2, 16, value);
    if (text[0] == '0' && text[1] != '\0')
        return ReadUnsigned(text + 1, 8, value);
    return ReadUnsigned(text, 10, value);
}

bool ReadDecimal(const char* text, uint64_t* value)
{
    return ReadUnsigned(text, 10, value);
}

bool ReadFloat(const char* text, float* value)
{
    const char* begin = text;
    const char* end = text + std::strlen(text);
    // std::from_chars takes a minus sign but no plus sign, so a leading plus is stepped over here.
    if (begin != end && *begin == '+')
        ++begin;
    double number = 0.0;
    const auto result = std::from_chars(begin, end, number);
    if (result.ec != std::errc() || begin == end)
        return false;
    // A suffix such as "f" may follow the digits.
    if (result.ptr != end && !(result.ptr + 1 == end && (*result.ptr == 'f' || *result.ptr == 'F')))
        return false;
    *value = static_cast<float>(number);
    return true;
}

SourcePlace PlaceOf(const ParseLeaf* leaf, SourcePlace fallback)
{
    if (leaf && leaf->token)
        return {leaf->token->m_pFile, leaf->token->m_nLine};
    return fallback;
}

} // namespace VYK
