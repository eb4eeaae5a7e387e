#include <gtest/gtest.h>

#include <cerrno>
#include <cstring>
#include <string>

#include "Platform/CString.h"
#include "Platform/Format.h"

using namespace Platform;

namespace
{
int CallVscprintf(const char* format, ...) PLATFORM_PRINTF_LIKE(1, 2);
int CallVscprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = Platform::vscprintf(format, args);
    va_end(args);
    return result;
}
} // namespace

TEST(TextFormat, SnprintfReportsTruncationAsMinusOne)
{
    struct Case
    {
        size_t size;
        int result;
        const char* buffer;
    };
    // "0123456789" has 10 characters.
    const Case cases[] = {
        {8, -1, "0123456"}, {10, -1, "012345678"}, {11, 10, "0123456789"}, {64, 10, "0123456789"}, {1, -1, ""},
    };
    for (const Case& c : cases)
    {
        char buffer[64];
        std::memset(buffer, '#', sizeof(buffer));
        EXPECT_EQ(Platform::snprintf(buffer, c.size, "%s%d", "01234", 56789), c.result) << c.size;
        EXPECT_STREQ(buffer, c.buffer) << c.size;
    }

    char untouched[4] = {'x', 'y', 'z', 0};
    EXPECT_EQ(Platform::snprintf(untouched, 0, "%s", "a"), -1);
    EXPECT_STREQ(untouched, "xyz");
}

TEST(TextFormat, CountingAndUnboundedForms)
{
    EXPECT_EQ(Platform::scprintf("%05d|%s", 42, "abc"), 9);
    EXPECT_EQ(Platform::scprintf("%s", ""), 0);
    EXPECT_EQ(CallVscprintf("%x", 0xBEEFu), 4);
    char buffer[32];
    EXPECT_EQ(Platform::sprintf(buffer, "%.2f-%c", 1.005 + 1, 'z'), 6);
    EXPECT_STREQ(buffer, "2.00-z");
    EXPECT_EQ(Platform::snprintf(nullptr, 8, "%d", 1), -1);
}

TEST(TextFormat, FormatErrorIsMinusOne)
{
    // "%ls" takes a 32-bit wchar_t string; in the C locale a character outside ASCII cannot
    // be written, which glibc reports as an error.
    char buffer[16] = "unchanged";
    EXPECT_EQ(Platform::snprintf(buffer, sizeof(buffer), "%ls", L"\u00e9"), -1);
    EXPECT_EQ(Platform::scprintf("%ls", L"\u00e9"), -1);
}

TEST(TextCString, ComparesReturnExactlyMinusOneZeroOne)
{
    struct Case
    {
        const char* a;
        const char* b;
        int result;
    };
    const Case cases[] = {
        {"a", "b", -1},   {"b", "a", 1}, {"a", "z", -1},   {"abc", "abc", 0},
        {"abc", "ab", 1}, {"", "a", -1}, {"\x80", "a", 1}, // bytes compare unsigned
        {"A", "a", -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::strcmp(c.a, c.b), c.result) << c.a << " / " << c.b;

    EXPECT_EQ(Platform::_stricmp("HeLLo", "hello"), 0);
    EXPECT_LT(Platform::_stricmp("apple", "BANANA"), 0);
    EXPECT_LT(Platform::_stricmp("[", "A"), 0); // folds to lower case: 0x5B against 0x61
    EXPECT_EQ(Platform::_stricmp("\xC3\x89", "\xC3\xA9"), Platform::strcmp("\x89", "\xA9") * 32);
    EXPECT_EQ(Platform::_strnicmp("ABCdef", "abcXYZ", 3), 0);
    EXPECT_NE(Platform::_strnicmp("ABCdef", "abcXYZ", 4), 0);
    EXPECT_EQ(Platform::_strnicmp("ab", "AB", 10), 0);
}

TEST(TextCString, SecureCopiesAndTheirErrors)
{
    char buffer[6];
    struct Case
    {
        const char* name;
        int result;
        const char* text; // expected contents, or null when not looked at
    };
    auto check = [&](const Case& c, int got) {
        EXPECT_EQ(got, c.result) << c.name;
        if (c.result == kErrInvalid || c.result == kErrRange)
        {
            EXPECT_EQ(errno, c.result) << c.name;
        }
        if (c.text)
        {
            EXPECT_STREQ(buffer, c.text) << c.name;
        }
    };

    std::strcpy(buffer, "xx");
    check({"strcpy_s fits", 0, "hello"}, Platform::strcpy_s(buffer, 6, "hello"));
    check({"strcpy_s too long", kErrRange, ""}, Platform::strcpy_s(buffer, 6, "hello!"));
    check({"strcpy_s null dest", kErrInvalid, nullptr}, Platform::strcpy_s(nullptr, 6, "a"));
    check({"strcpy_s size 0", kErrInvalid, nullptr}, Platform::strcpy_s(buffer, 0, "a"));
    check({"strcpy_s null source", kErrInvalid, ""}, Platform::strcpy_s(buffer, 6, nullptr));

    check({"strncpy_s count", 0, "abc"}, Platform::strncpy_s(buffer, 6, "abcdef", 3));
    check({"strncpy_s truncate", kTruncated, "abcde"}, Platform::strncpy_s(buffer, 6, "abcdefgh", kTruncate));
    check({"strncpy_s truncate fits", 0, "abc"}, Platform::strncpy_s(buffer, 6, "abc", kTruncate));
    check({"strncpy_s too long", kErrRange, ""}, Platform::strncpy_s(buffer, 6, "abcdefgh", 7));
    check({"strncpy_s zero count", 0, ""}, Platform::strncpy_s(buffer, 6, "abc", 0));

    std::strcpy(buffer, "ab");
    check({"strncat_s fits", 0, "abcd"}, Platform::strncat_s(buffer, 6, "cdef", 2));
    check({"strncat_s truncate", kTruncated, "abcde"}, Platform::strncat_s(buffer, 6, "efgh", kTruncate));
    std::strcpy(buffer, "ab");
    check({"strncat_s too long", kErrRange, ""}, Platform::strncat_s(buffer, 6, "cdef", 4));
    std::memset(buffer, 'x', sizeof(buffer));
    check({"strncat_s unterminated", kErrInvalid, ""}, Platform::strncat_s(buffer, 6, "a", 1));
}

TEST(TextCString, SearchAndCase)
{
    const char* text = "Readme.TXT";
    EXPECT_EQ(Platform::stristr(text, "me.t"), text + 4);
    EXPECT_EQ(Platform::stristr(text, ""), text);
    EXPECT_EQ(Platform::stristr(text, "txtx"), nullptr);
    EXPECT_EQ(Platform::stristr(text, "readme.txt!"), nullptr);
    const char* repeated = "aaab";
    EXPECT_EQ(Platform::stristr(repeated, "AAB"), repeated + 1);
    EXPECT_EQ(Platform::stristr(static_cast<const char*>(nullptr), "a"), nullptr);

    char upper[] = "mixed Case \xC3\xA9!";
    EXPECT_EQ(Platform::_strupr(upper), upper);
    EXPECT_STREQ(upper, "MIXED CASE \xC3\xA9!");

    EXPECT_EQ(Platform::strrchr(text, 'e'), text + 5);
    EXPECT_EQ(Platform::strchr(text, 'z'), nullptr);
}

TEST(TextCString, NumbersAndWideConversion)
{
    EXPECT_FLOAT_EQ(Platform::atof("2.5e1"), 25.0f);
    EXPECT_EQ(Platform::atoi("-17x"), -17);
    char* end = nullptr;
    EXPECT_EQ(Platform::strtoull("ffffffffffffffff", &end, 16), 0xffffffffffffffffull);
    EXPECT_EQ(*end, 0);

    char16_t wide[8];
    EXPECT_EQ(Platform::mbstowcs(nullptr, "a\xF0\x9F\x98\x80", 0), 3u);
    EXPECT_EQ(Platform::mbstowcs(wide, "a\xF0\x9F\x98\x80", 8), 3u);
    EXPECT_EQ(std::u16string(wide), u"a\U0001F600");
    EXPECT_EQ(Platform::mbstowcs(wide, "abc", 2), 2u); // no room for the terminator
    EXPECT_EQ(Platform::mbstowcs(wide, "a\xC0\xAF", 8), static_cast<size_t>(-1));
}
