#include "OmbrelLive/Core/Util.h"

#include <cstring>

namespace OmbrelLive::Util
{
char* SafeCopy(char* destination, const char* source, size_t count)
{
    if (!destination || !source || count == 0)
        return nullptr;
    for (size_t i = 0; i < count; ++i)
    {
        destination[i] = source[i];
        if (source[i] == '\0')
            return destination;
    }
    destination[count - 1] = '\0';
    return destination;
}

int SafeCompare(const char* first, const char* second, size_t count)
{
    if (first == second)
        return 0;
    if (!first)
        return -1;
    if (!second)
        return 1;
    for (size_t i = 0; i < count && first[i] && second[i]; ++i)
    {
        const int difference = int(uint8_t(first[i])) - int(uint8_t(second[i]));
        if (difference != 0)
            return difference < 0 ? -1 : 1;
    }
    return 0;
}

namespace
{
signed char FoldUpper(char c)
{
    return static_cast<signed char>((c >= 'A' && c <= 'Z') ? c + ('a' - 'A') : c);
}
} // namespace

int SafeCompareNoCase(const char* first, const char* second, size_t count)
{
    if (first == second)
        return 0;
    if (!first)
        return -1;
    if (!second)
        return 1;
    for (size_t i = 0; count == 0 || i < count; ++i)
    {
        const signed char a = FoldUpper(first[i]);
        const signed char b = FoldUpper(second[i]);
        if (a != b)
            return a < b ? -1 : 1;
        if (a == '\0')
            return 0;
    }
    return 0;
}

size_t SafeLength(const char* text, size_t maximum)
{
    return text ? ::strnlen(text, maximum) : 0;
}
} // namespace OmbrelLive::Util
