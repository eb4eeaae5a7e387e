/*
 * Implements the zero-terminated string functions for char16_t text. The case-blind compares and
 * wcslwr go through towlower, which handles ASCII directly and looks other units up in a table of
 * runs by binary search. Nothing here keeps state except errno, which the _s functions set through
 * Fail.
 */
#include "Platform/WideString.h"

#include <cerrno>
#include <cstdint>
#include <cstring>

#include "Platform/CString.h"

namespace Platform
{
namespace
{
// A range of units that share one case offset. Only first and every stride-th unit after it map,
// which suits alphabets where upper and lower case alternate: with first 0x100, stride 2 and delta
// 1, 0x102 becomes 0x103 and 0x101 is left alone.
struct CaseRun
{
    uint16_t first;
    uint16_t last;
    int32_t delta;
    uint8_t stride;
};

#include "Platform/WideStringCaseTable.inc"

// Finds the first run whose last is not below unit. The runs must therefore be sorted and must not
// overlap, and stride must not be 0.
template <size_t N> char16_t MapCase(const CaseRun (&runs)[N], char16_t unit)
{
    size_t lo = 0, hi = N;
    while (lo < hi)
    {
        const size_t mid = (lo + hi) / 2;
        if (runs[mid].last < unit)
            lo = mid + 1;
        else
            hi = mid;
    }
    if (lo == N)
        return unit;
    const CaseRun& run = runs[lo];
    // The search only guarantees unit <= last, so unit may lie in the gap before the run or
    // between two strides; it then has no mapping.
    if (unit < run.first || (unit - run.first) % run.stride != 0)
        return unit;
    return static_cast<char16_t>(unit + run.delta);
}

inline int Sign(int d)
{
    return (d > 0) - (d < 0);
}

// Sets errno and returns the same code, so the _s functions can report both in one statement.
inline int Fail(int code)
{
    errno = code;
    return code;
}
} // namespace

char16_t towlower(char16_t unit)
{
    if (unit < 0x80)
        return (unit >= 'A' && unit <= 'Z') ? static_cast<char16_t>(unit + 32) : unit;
    return MapCase(kLowerRuns, unit);
}

char16_t towupper(char16_t unit)
{
    if (unit < 0x80)
        return (unit >= 'a' && unit <= 'z') ? static_cast<char16_t>(unit - 32) : unit;
    return MapCase(kUpperRuns, unit);
}

size_t wcslen(const char16_t* text)
{
    const char16_t* p = text;
    while (*p)
        ++p;
    return static_cast<size_t>(p - text);
}

// Testing *a for the terminator is enough: if b ends first the units differ and the loop stops
// there too.
int wcscmp(const char16_t* a, const char16_t* b)
{
    while (*a && *a == *b)
    {
        ++a;
        ++b;
    }
    return Sign(static_cast<int>(*a) - static_cast<int>(*b));
}

int wcsncmp(const char16_t* a, const char16_t* b, size_t count)
{
    for (; count > 0; --count, ++a, ++b)
    {
        // Equal units that are both 0 end the compare with 0, so nothing is read after a
        // terminator even when count is larger.
        if (*a != *b || *a == 0)
            return Sign(static_cast<int>(*a) - static_cast<int>(*b));
    }
    return 0;
}

// Folding to lower case decides the order around punctuation: '_' (95) sorts before 'B', which is
// compared as 'b' (98).
int wcsicmp(const char16_t* a, const char16_t* b)
{
    for (;; ++a, ++b)
    {
        const int d = static_cast<int>(towlower(*a)) - static_cast<int>(towlower(*b));
        if (d != 0 || *a == 0)
            return Sign(d);
    }
}

int wcsnicmp(const char16_t* a, const char16_t* b, size_t count)
{
    for (; count > 0; --count, ++a, ++b)
    {
        const int d = static_cast<int>(towlower(*a)) - static_cast<int>(towlower(*b));
        if (d != 0 || *a == 0)
            return Sign(d);
    }
    return 0;
}

char16_t* wcscpy(char16_t* destination, const char16_t* source)
{
    std::memmove(destination, source, (wcslen(source) + 1) * sizeof(char16_t));
    return destination;
}

// The end of destination is found before anything is copied; the buffer must have room for both
// texts and one terminator.
char16_t* wcscat(char16_t* destination, const char16_t* source)
{
    wcscpy(destination + wcslen(destination), source);
    return destination;
}

char16_t* wcsncpy(char16_t* destination, const char16_t* source, size_t count)
{
    size_t i = 0;
    for (; i < count && source[i]; ++i)
        destination[i] = source[i];
    for (; i < count; ++i)
        destination[i] = 0;
    return destination;
}

int wcscpy_s(char16_t* destination, size_t count, const char16_t* source)
{
    if (!destination || count == 0)
        return Fail(kErrInvalid);
    if (!source)
    {
        destination[0] = 0;
        return Fail(kErrInvalid);
    }
    const size_t length = wcslen(source);
    // The terminator needs a place as well: "abc" needs a count of 4, and a count of 3 empties
    // destination.
    if (length >= count)
    {
        destination[0] = 0;
        return Fail(kErrRange);
    }
    std::memcpy(destination, source, (length + 1) * sizeof(char16_t));
    return 0;
}

int wcsncpy_s(char16_t* destination, size_t count, const char16_t* source, size_t n)
{
    // Nothing to copy and nowhere to put it counts as success; this must come before the check
    // that refuses a null destination.
    if (n == 0 && !destination && count == 0)
        return 0;
    if (!destination || count == 0)
        return Fail(kErrInvalid);
    // Comes before the source check, so a null source is accepted when n is 0.
    if (n == 0)
    {
        destination[0] = 0;
        return 0;
    }
    if (!source)
    {
        destination[0] = 0;
        return Fail(kErrInvalid);
    }
    size_t length = 0;
    // Stops at n, so source needs no terminator if it holds at least n units.
    while (length < n && source[length])
        ++length;
    if (length >= count)
    {
        // Cutting is allowed only on request: "abcd" with count 3 leaves "ab" and returns
        // kTruncated without setting errno. With any other n, destination is emptied.
        if (n == kTruncate)
        {
            std::memcpy(destination, source, (count - 1) * sizeof(char16_t));
            destination[count - 1] = 0;
            return kTruncated;
        }
        destination[0] = 0;
        return Fail(kErrRange);
    }
    std::memcpy(destination, source, length * sizeof(char16_t));
    destination[length] = 0;
    return 0;
}

const char16_t* wcschr(const char16_t* text, char16_t unit)
{
    for (;; ++text)
    {
        // Compared before the end test, so searching for 0 finds the terminator; wcsrchr does the
        // same.
        if (*text == unit)
            return text;
        if (!*text)
            return nullptr;
    }
}

char16_t* wcschr(char16_t* text, char16_t unit)
{
    // The cast to const selects the other overload; without it the function would call itself. The
    // other non-const forms do likewise.
    return const_cast<char16_t*>(wcschr(static_cast<const char16_t*>(text), unit));
}

const char16_t* wcsrchr(const char16_t* text, char16_t unit)
{
    const char16_t* found = nullptr;
    for (;; ++text)
    {
        if (*text == unit)
            found = text;
        if (!*text)
            return found;
    }
}

char16_t* wcsrchr(char16_t* text, char16_t unit)
{
    return const_cast<char16_t*>(wcsrchr(static_cast<const char16_t*>(text), unit));
}

const char16_t* wcsstr(const char16_t* text, const char16_t* pattern)
{
    if (!*pattern)
        return text;
    for (; *text; ++text)
    {
        if (*text != *pattern)
            continue;
        const char16_t* t = text + 1;
        const char16_t* p = pattern + 1;
        while (*p && *t == *p)
        {
            ++t;
            ++p;
        }
        if (!*p)
            return text;
        // The text ran out in the middle of a match, so what is left is shorter than the pattern
        // and no later start can succeed.
        if (!*t)
            return nullptr;
    }
    return nullptr;
}

char16_t* wcsstr(char16_t* text, const char16_t* pattern)
{
    return const_cast<char16_t*>(wcsstr(static_cast<const char16_t*>(text), pattern));
}

const char16_t* wcspbrk(const char16_t* text, const char16_t* set)
{
    for (; *text; ++text)
    {
        for (const char16_t* s = set; *s; ++s)
        {
            if (*s == *text)
                return text;
        }
    }
    return nullptr;
}

char16_t* wcspbrk(char16_t* text, const char16_t* set)
{
    return const_cast<char16_t*>(wcspbrk(static_cast<const char16_t*>(text), set));
}

char16_t* wcslwr(char16_t* text)
{
    if (!text)
        return text;
    for (char16_t* p = text; *p; ++p)
        *p = towlower(*p);
    return text;
}
} // namespace Platform
