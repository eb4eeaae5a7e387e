/*
 * Wraps the C library's narrow string functions and adds its own code where the result has to be
 * fixed or checked. The bounded copies test their arguments in a set order, empty the destination
 * when they fail and can write to it, and report through one helper that sets errno and returns
 * the same code. The case-insensitive functions share one ASCII folding helper, and the UTF-16
 * conversion decodes one code point at a time. Apart from errno, nothing is kept between calls.
 */
#include "Platform/CString.h"

#include <cerrno>
#include <cstdlib>
#include <cstring>

#include "Platform/Utf.h"

namespace Platform
{
namespace
{
// Adding 32 turns 'A' (65) into 'a' (97). Bytes from 0x80 up pass unchanged, so the parts of a
// UTF-8 sequence compare exactly.
inline unsigned char AsciiLower(unsigned char c)
{
    return (c >= 'A' && c <= 'Z') ? static_cast<unsigned char>(c + 32) : c;
}

inline int Fail(int code)
{
    errno = code;
    return code;
}
} // namespace

int strcmp(const char* a, const char* b)
{
    const int d = ::strcmp(a, b); // glibc compares as unsigned bytes
    // Reduces any difference to its sign: for d = -7 this is 0 - 1 = -1.
    return (d > 0) - (d < 0);
}

int strncmp(const char* a, const char* b, size_t count)
{
    // Passed on as it comes, so callers may rely only on the sign here, unlike with strcmp above.
    return ::strncmp(a, b, count);
}

int _stricmp(const char* a, const char* b)
{
    // Read as unsigned so that bytes from 0x80 up sort after ASCII rather than before it.
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    for (;; ++p, ++q)
    {
        const int d = AsciiLower(*p) - AsciiLower(*q);
        // Testing one string for its end is enough, since d == 0 means the other ends here too.
        // "abc" against "ABD" gives 99 - 100 = -1.
        if (d != 0 || *p == 0)
            return d;
    }
}

int _strnicmp(const char* a, const char* b, size_t count)
{
    const auto* p = reinterpret_cast<const unsigned char*>(a);
    const auto* q = reinterpret_cast<const unsigned char*>(b);
    // A count of 0 returns 0 without reading either string.
    for (; count > 0; --count, ++p, ++q)
    {
        const int d = AsciiLower(*p) - AsciiLower(*q);
        if (d != 0 || *p == 0)
            return d;
    }
    return 0;
}

char* strcpy(char* destination, const char* source)
{
    return ::strcpy(destination, source);
}

char* strcat(char* destination, const char* source)
{
    return ::strcat(destination, source);
}

char* strncat(char* destination, const char* source, size_t count)
{
    return ::strncat(destination, source, count);
}

int strcpy_s(char* destination, size_t size, const char* source)
{
    // With no buffer or no room there is nowhere to put a terminator, so nothing is written.
    if (!destination || size == 0)
        return Fail(kErrInvalid);
    if (!source)
    {
        destination[0] = 0;
        return Fail(kErrInvalid);
    }
    const size_t length = std::strlen(source);
    // The terminator needs a byte as well: four characters fail with size 4 and fit with size 5.
    if (length >= size)
    {
        destination[0] = 0;
        return Fail(kErrRange);
    }
    std::memcpy(destination, source, length + 1);
    return 0;
}

int strncpy_s(char* destination, size_t size, const char* source, size_t count)
{
    // The one case where a null destination is accepted. It must come before the next check, which
    // would reject it.
    if (count == 0 && !destination && size == 0)
        return 0;
    if (!destination || size == 0)
        return Fail(kErrInvalid);
    // Copying nothing does not need a source, so this comes before the null test on source.
    if (count == 0)
    {
        destination[0] = 0;
        return 0;
    }
    if (!source)
    {
        destination[0] = 0;
        return Fail(kErrInvalid);
    }
    // strnlen reads at most count bytes, so with an explicit count the source need not be
    // terminated.
    const size_t length = count == kTruncate ? std::strlen(source) : ::strnlen(source, count);
    if (length >= size)
    {
        // "abcdef" with size 4 becomes "abc". The cut copy counts as a result and not a failure,
        // so errno is left alone.
        if (count == kTruncate)
        {
            std::memcpy(destination, source, size - 1);
            destination[size - 1] = 0;
            return kTruncated;
        }
        destination[0] = 0;
        return Fail(kErrRange);
    }
    std::memcpy(destination, source, length);
    destination[length] = 0;
    return 0;
}

int strncat_s(char* destination, size_t size, const char* source, size_t count)
{
    if (!destination || size == 0)
        return Fail(kErrInvalid);
    if (!source)
    {
        // Appending nothing succeeds and leaves the destination as it was, before its terminator
        // is even looked for.
        if (count == 0)
            return 0;
        destination[0] = 0;
        return Fail(kErrInvalid);
    }
    // Bounded by size, so a destination without a terminator gives used == size instead of a read
    // past its end.
    const size_t used = ::strnlen(destination, size);
    if (used == size)
    {
        destination[0] = 0; // not terminated within its size
        return Fail(kErrInvalid);
    }
    // At least 1 at this point. With size 8 and 5 characters used, room is 3, so two more
    // characters fit and a third does not.
    const size_t room = size - used; // including the terminator
    const size_t length = count == kTruncate ? std::strlen(source) : ::strnlen(source, count);
    if (length >= room)
    {
        if (count == kTruncate)
        {
            std::memcpy(destination + used, source, room - 1);
            destination[size - 1] = 0;
            return kTruncated;
        }
        destination[0] = 0;
        return Fail(kErrRange);
    }
    std::memcpy(destination + used, source, length);
    destination[used + length] = 0;
    return 0;
}

char* _strupr(char* text)
{
    if (!text)
        return text;
    for (char* p = text; *p; ++p)
    {
        if (*p >= 'a' && *p <= 'z')
            *p = static_cast<char>(*p - 32);
    }
    return text;
}

const char* strchr(const char* text, int c)
{
    return std::strchr(text, c);
}
char* strchr(char* text, int c)
{
    return std::strchr(text, c);
}
const char* strrchr(const char* text, int c)
{
    return std::strrchr(text, c);
}
char* strrchr(char* text, int c)
{
    return std::strrchr(text, c);
}
const char* strstr(const char* text, const char* pattern)
{
    return std::strstr(text, pattern);
}
char* strstr(char* text, const char* pattern)
{
    return std::strstr(text, pattern);
}

const char* stristr(const char* text, const char* pattern)
{
    if (!text || !pattern)
        return nullptr;
    if (!*pattern)
        return text;
    const unsigned char first = AsciiLower(static_cast<unsigned char>(*pattern));
    for (const char* start = text; *start; ++start)
    {
        if (AsciiLower(static_cast<unsigned char>(*start)) != first)
            continue;
        const char* t = start + 1;
        const char* p = pattern + 1;
        // No separate test for the end of the text is needed: its zero byte never equals a
        // non-zero pattern byte, so the loop stops there.
        while (*p && AsciiLower(static_cast<unsigned char>(*t)) == AsciiLower(static_cast<unsigned char>(*p)))
        {
            ++t;
            ++p;
        }
        // Must be tested before the end of the text, because a match may finish exactly where the
        // text does.
        if (!*p)
            return start;
        if (!*t)
            return nullptr; // the rest of the text is shorter than the pattern
    }
    return nullptr;
}

char* stristr(char* text, const char* pattern)
{
    return const_cast<char*>(stristr(static_cast<const char*>(text), pattern));
}

double strtod(const char* text, char** end)
{
    return std::strtod(text, end);
}
long strtol(const char* text, char** end, int base)
{
    return std::strtol(text, end, base);
}
unsigned long strtoul(const char* text, char** end, int base)
{
    return std::strtoul(text, end, base);
}
unsigned long long strtoull(const char* text, char** end, int base)
{
    return std::strtoull(text, end, base);
}
float atof(const char* text)
{
    // Parsed as double and then narrowed, so the result has float precision.
    return static_cast<float>(std::atof(text));
}
int atoi(const char* text)
{
    return std::atoi(text);
}

size_t mbstowcs(char16_t* destination, const char* source, size_t count)
{
    constexpr size_t kError = static_cast<size_t>(-1);
    if (!source)
        return kError;
    size_t units = 0;
    size_t i = 0;
    const size_t length = std::strlen(source);
    while (i < length)
    {
        char32_t cp;
        const int used = DecodeUtf8(source + i, length - i, cp);
        if (used <= 0)
            return kError;
        const size_t need = cp >= 0x10000 ? 2 : 1;
        if (destination)
        {
            // A surrogate pair is never split: if only one unit is left, conversion stops before
            // it. The result is then unterminated when count is used up, and input after this
            // point is not checked for errors.
            if (units + need > count)
                return units;
            if (need == 1)
            {
                destination[units] = static_cast<char16_t>(cp);
            }
            else
            {
                // U+1F3F0 minus 0x10000 is 0xF3F0; its upper bits give 0xD83C and its low ten bits
                // 0xDFF0. The subtraction does not touch the low ten bits, so the second line can
                // use cp directly.
                destination[units] = static_cast<char16_t>(0xD800 + ((cp - 0x10000) >> 10));
                destination[units + 1] = static_cast<char16_t>(0xDC00 + (cp & 0x3FF));
            }
        }
        units += need;
        i += static_cast<size_t>(used);
    }
    // When the units fill count exactly no terminator is written, so the caller has to compare the
    // result with count.
    if (destination && units < count)
        destination[units] = 0;
    return units;
}
} // namespace Platform
