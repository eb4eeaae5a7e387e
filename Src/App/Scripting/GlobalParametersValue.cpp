/*
 * Sorts a text in two passes: a character scan that lets only number shapes through, then a
 * conversion that must use up the whole text. The result starts as null and counts as a string
 * from the scan on until a conversion succeeds, so each early return already carries the right
 * kind.
 */
#include "App/Scripting/GlobalParametersValue.h"

#include <charconv>
#include <system_error>

namespace GlobalParametersValue
{
namespace
{
bool StartsWithNull(std::string_view text)
{
    constexpr std::string_view kNull = "null";
    if (text.size() < kNull.size())
        return false;
    for (size_t i = 0; i < kNull.size(); ++i)
    {
        const char c = text[i];
        // Only ASCII capitals are folded, so the locale plays no part.
        const char lower = c >= 'A' && c <= 'Z' ? static_cast<char>(c - 'A' + 'a') : c;
        if (lower != kNull[i])
            return false;
    }
    return true;
}
} // namespace

Value Classify(std::string_view text)
{
    Value value;
    if (text.empty() || StartsWithNull(text))
        return value;

    // A lone "-" sets neither flag, so no conversion is tried and it stays a string.
    bool digits = false;
    bool point = false;
    value.kind = Kind::String;
    for (size_t i = 0; i < text.size(); ++i)
    {
        const char c = text[i];
        if (c == '-' && i == 0)
            continue;
        if (c >= '0' && c <= '9')
        {
            digits = true;
            continue;
        }
        // "1.5" and ".5" pass here, while "1." and "1.2.3" return as strings.
        const bool digitFollows = i + 1 < text.size() && text[i + 1] >= '0' && text[i + 1] <= '9';
        if (c == '.' && !point && digitFollows)
        {
            point = true;
            continue;
        }
        return value;
    }

    // from_chars ignores the locale; a result out of range leaves the text a string rather
    // than failing the whole table.
    const char* begin = text.data();
    const char* end = begin + text.size();
    if (point)
    {
        float number = 0.0f;
        const auto [last, error] = std::from_chars(begin, end, number, std::chars_format::fixed);
        if (error == std::errc() && last == end)
        {
            value.kind = Kind::Decimal;
            value.decimalValue = number;
        }
    }
    else if (digits)
    {
        int32_t number = 0;
        const auto [last, error] = std::from_chars(begin, end, number);
        if (error == std::errc() && last == end)
        {
            value.kind = Kind::Integer;
            value.integerValue = number;
        }
    }
    return value;
}
} // namespace GlobalParametersValue
