#include "OmbrelLive/Core/Util.h"

#include <algorithm>
#include <cinttypes>
#include <cstdio>
#include <cstring>

namespace OmbrelLive::Util
{
namespace
{
std::string FormatSmall(const char* format, ...) OMBRELLIVE_PRINTF_LIKE(1, 2);
std::string FormatSmall(const char* format, ...)
{
    char buffer[64];
    va_list args;
    va_start(args, format);
    FormatInCLocale(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

constexpr size_t kMaxPathPart = 255;
} // namespace

std::string FormatString(const char* format, ...)
{
    if (!format)
        return {};
    char buffer[4096];
    va_list args;
    va_start(args, format);
    FormatInCLocale(buffer, sizeof(buffer), format, args);
    va_end(args);
    return buffer;
}

std::string IntToString(int32_t value)
{
    return FormatSmall("%d", value);
}

std::string UInt64ToString(uint64_t value)
{
    return FormatSmall("%" PRIu64, value);
}

std::string ToLower(const std::string& text)
{
    std::string lower = text;
    for (char& c : lower)
        if (c >= 'A' && c <= 'Z')
            c = char(c + ('a' - 'A'));
    return lower;
}

std::string WideToAscii(const char16_t* text, char replacement)
{
    std::string narrow;
    if (!text)
        return narrow;
    for (const char16_t* unit = text; *unit; ++unit)
    {
        uint32_t codePoint = *unit;
        if (codePoint >= 0xD800 && codePoint <= 0xDBFF)
        {
            if (unit[1] < 0xDC00 || unit[1] > 0xDFFF)
                break;
            codePoint = 0x10000 + ((codePoint - 0xD800) << 10) + (uint32_t(*++unit) - 0xDC00);
        }
        else if (codePoint >= 0xDC00 && codePoint <= 0xDFFF)
        {
            break;
        }
        narrow += codePoint < 128 ? char(codePoint) : replacement;
    }
    return narrow;
}

std::string FileNameOf(const char* path)
{
    if (!path || !*path)
        return {};
    const char* name = path;
    for (const char* p = path; *p; ++p)
        if (*p == '/' || *p == '\\')
            name = p + 1;
    const char* dot = std::strrchr(name, '.');
    const size_t nameLength = dot ? size_t(dot - name) : std::strlen(name);
    std::string result(name, std::min(nameLength, kMaxPathPart));
    if (dot)
        result.append(dot, std::min(std::strlen(dot), kMaxPathPart));
    return result;
}

std::string FourCCToString(uint32_t code)
{
    char characters[5] = {};
    for (int i = 0; i < 4; ++i)
    {
        const auto byte = uint8_t(code >> (8 * i));
        characters[i] = (byte >= 0x20 && byte <= 0x7E) ? char(byte) : '.';
    }
    return FormatSmall("%s (0x%08x)", characters, code);
}
} // namespace OmbrelLive::Util
