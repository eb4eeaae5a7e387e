#include "OmbrelLive/Core/Util.h"

#include <cstring>
#include <limits>

namespace OmbrelLive::Util
{
namespace
{
constexpr size_t kMaxNumberLength = 257;
constexpr size_t kMaxHexLength = 513;

// Length of a non-empty text whose NUL lies at an index of at most maximum + 1, else npos.
size_t BoundedLength(const char* text, size_t maximum)
{
    if (!text || !*text)
        return std::string::npos;
    const size_t bound = maximum > std::numeric_limits<size_t>::max() - 2 ? maximum : maximum + 2;
    const size_t length = ::strnlen(text, bound);
    return length <= maximum + 1 ? length : std::string::npos;
}

bool IsDigit(char c)
{
    return c >= '0' && c <= '9';
}

bool IsHexDigit(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

bool IsIdentifierChar(char c)
{
    return IsDigit(c) || (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}

bool IsFileNameChar(char c)
{
    const auto byte = uint8_t(c);
    return byte >= 0x20 && byte <= 0x7F && !std::strchr("\"*:<>?|", c);
}

template <typename Predicate> bool AllFrom(const char* text, size_t from, size_t length, Predicate predicate)
{
    for (size_t i = from; i < length; ++i)
        if (!predicate(text[i]))
            return false;
    return true;
}
} // namespace

bool IsEmpty(const char* text)
{
    return !text || !*text;
}

bool IsValidLength(const char* text, size_t maximum, size_t minimum)
{
    const size_t length = BoundedLength(text, maximum);
    return length != std::string::npos && length >= minimum;
}

bool IsAscii(const char* text, size_t maximum)
{
    if (!text)
        return false;
    if (!*text)
        return true;
    const size_t length = ::strnlen(text, maximum + 1);
    return length <= maximum && AllFrom(text, 1, length, [](char c) { return uint8_t(c) < 0x80; });
}

bool IsValidFileName(const char* text, size_t maximum)
{
    const size_t length = BoundedLength(text, maximum);
    return length != std::string::npos && AllFrom(text, 1, length, IsFileNameChar);
}

bool IsIdentifier(const char* text, size_t maximum)
{
    const size_t length = BoundedLength(text, maximum);
    return length != std::string::npos && AllFrom(text, 0, length, IsIdentifierChar);
}

bool IsInteger(const char* text)
{
    const size_t length = BoundedLength(text, kMaxNumberLength - 1);
    if (length == std::string::npos)
        return false;
    return AllFrom(text, text[0] == '-' ? 1 : 0, length, IsDigit);
}

bool IsNumber(const char* text)
{
    const size_t length = BoundedLength(text, kMaxNumberLength - 1);
    return length != std::string::npos &&
           AllFrom(text, 0, length, [](char c) { return IsDigit(c) || std::strchr("+-.Ee", c); });
}

bool IsHexNumber(const char* text, int* prefixLength, bool noPrefix)
{
    if (!text)
        return false;
    const size_t length = ::strnlen(text, kMaxHexLength + 1);
    if (length > kMaxHexLength || length < (noPrefix ? 1u : 2u))
        return false;
    size_t prefix = 0;
    if (!noPrefix)
    {
        if (text[0] == '0' && (text[1] == 'x' || text[1] == 'X'))
            prefix = 2;
        else if (text[0] == '$' || text[0] == 'x' || text[0] == 'X')
            prefix = 1;
    }
    if (!AllFrom(text, prefix, length, IsHexDigit))
        return false;
    if (prefixLength)
        *prefixLength = int(prefix);
    return true;
}
} // namespace OmbrelLive::Util
