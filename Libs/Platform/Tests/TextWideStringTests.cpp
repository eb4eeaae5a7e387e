/*
 * Tests the char16_t string functions: comparison, bounded and plain copies, searches and case
 * mapping. Most tests use fixed texts and expect exact results, including the error code, errno
 * and the buffer left after a refused copy. The last one walks through all 65536 units and
 * compares both case mappings with a dump from a Python script, provided that Python has the same
 * Unicode version as the built-in table.
 */
#include <gtest/gtest.h>

#include <cerrno>
#include <sstream>
#include <string>

#include "Platform/WideString.h"
#include "TextReference.h"

using namespace Platform;

TEST(TextWideString, ComparesUnitsUnsignedWithExactResults)
{
    struct Case
    {
        const char16_t* a;
        const char16_t* b;
        int result;
    };
    const char16_t surrogate[] = {0xD800, 0};
    const char16_t privateUse[] = {0xE000, 0};
    const Case cases[] = {
        {u"a", u"b", -1},
        {u"b", u"a", 1},
        {u"a", u"z", -1},
        {u"", u"", 0},
        {u"ab", u"a", 1},
        {u"\uFFFF", u"a", 1},
        {surrogate, privateUse, -1},
    };
    for (const Case& c : cases)
        EXPECT_EQ(Platform::wcscmp(c.a, c.b), c.result);
    EXPECT_EQ(Platform::wcsncmp(u"abcX", u"abcY", 3), 0);
    EXPECT_EQ(Platform::wcsncmp(u"abcX", u"abcY", 4), -1);

    EXPECT_EQ(Platform::wcsicmp(u"\u00C4rger \u03A3", u"\u00E4RGER \u03C3"), 0);
    // Folding decides the order: 'a' is below 'b', while the raw unit 'a' (61) is above 'B' (42).
    EXPECT_EQ(Platform::wcsicmp(u"a", u"B"), -1);
    EXPECT_EQ(Platform::wcsicmp(u"Zz", u"za"), 1);
    EXPECT_EQ(Platform::wcsnicmp(u"ABCd", u"abce", 3), 0);
    EXPECT_EQ(Platform::wcsnicmp(u"ABCd", u"abce", 4), -1);
}

TEST(TextWideString, SecureCopies)
{
    char16_t buffer[4] = {u'x', u'x', u'x', 0};
    struct Case
    {
        const char* name;
        int got;
        int result;
        const char16_t* text;
    };
    // The copy runs while the Case argument is built, so check sees the buffer and errno that this
    // copy left behind.
    auto check = [&](const Case& c) {
        EXPECT_EQ(c.got, c.result) << c.name;
        if (c.result == kErrInvalid || c.result == kErrRange)
        {
            EXPECT_EQ(errno, c.result) << c.name;
        }
        // A null text skips the buffer comparison, for calls that were given no room or no
        // destination.
        if (c.text)
        {
            EXPECT_EQ(std::u16string(buffer), c.text) << c.name;
        }
    };
    // With kTruncate the copy keeps what fits, three units and the terminator, and says so in its
    // result.
    check({"truncate", Platform::wcsncpy_s(buffer, 4, u"abcdef", kTruncate), kTruncated, u"abc"});
    check({"fits", Platform::wcsncpy_s(buffer, 4, u"abcdef", 2), 0, u"ab"});
    // Four units and a terminator need five places. An explicit count that does not fit is refused
    // and the buffer emptied, not cut to "abc".
    check({"too long", Platform::wcsncpy_s(buffer, 4, u"abcdef", 4), kErrRange, u""});
    check({"n = 0", Platform::wcsncpy_s(buffer, 4, u"abc", 0), 0, u""});
    check({"null source", Platform::wcsncpy_s(buffer, 4, nullptr, 2), kErrInvalid, u""});
    check({"count 0", Platform::wcsncpy_s(buffer, 0, u"a", 1), kErrInvalid, nullptr});
    check({"cpy fits", Platform::wcscpy_s(buffer, 4, u"xyz"), 0, u"xyz"});
    check({"cpy too long", Platform::wcscpy_s(buffer, 4, u"wxyz"), kErrRange, u""});
    check({"cpy null", Platform::wcscpy_s(nullptr, 4, u"a"), kErrInvalid, nullptr});
}

TEST(TextWideString, CopiesAndSearches)
{
    // Overlapping copies in both directions.
    char16_t text[16] = u"abcdef";
    Platform::wcscpy(text, text + 2);
    EXPECT_EQ(std::u16string(text), u"cdef");
    // The destination lies one unit above the source, so a plain front-to-back copy would
    // overwrite 'd' with 'c' before reading it, and then the terminator too.
    Platform::wcscpy(text + 1, text);
    EXPECT_EQ(std::u16string(text), u"ccdef");

    Platform::wcscat(text, u"!");
    EXPECT_EQ(std::u16string(text), u"ccdef!");
    EXPECT_EQ(Platform::wcslen(text), 6u);

    char16_t padded[6];
    std::fill(std::begin(padded), std::end(padded), u'#');
    // A count of 5 writes two letters and pads with three zeros; index 5 lies beyond the count and
    // keeps its '#'.
    Platform::wcsncpy(padded, u"ab", 5);
    EXPECT_EQ(padded[1], u'b');
    EXPECT_EQ(padded[2], 0);
    EXPECT_EQ(padded[4], 0);
    EXPECT_EQ(padded[5], u'#');

    const char16_t* hay = u"a.b.c\U0001F600";
    EXPECT_EQ(Platform::wcschr(hay, u'.'), hay + 1);
    EXPECT_EQ(Platform::wcsrchr(hay, u'.'), hay + 3);
    // Searching for zero finds the terminator. It is at index 7, since the last character takes
    // two units.
    EXPECT_EQ(Platform::wcschr(hay, 0), hay + 7);
    EXPECT_EQ(Platform::wcschr(hay, u'z'), nullptr);
    EXPECT_EQ(Platform::wcsstr(hay, u"b.c"), hay + 2);
    EXPECT_EQ(Platform::wcsstr(hay, u""), hay);
    EXPECT_EQ(Platform::wcsstr(hay, u"c.d"), nullptr);
    // The earliest place in the text wins, not the order of the set: 'b' at 2 comes before 'c' at
    // 4.
    EXPECT_EQ(Platform::wcspbrk(hay, u"cb"), hay + 2);
    EXPECT_EQ(Platform::wcspbrk(hay, u"xyz"), nullptr);

    char16_t lower[] = u"\u00C9COLE \u0130 \u0041";
    Platform::wcslwr(lower);
    EXPECT_EQ(std::u16string(lower), u"\u00E9cole \u0130 a"); // U+0130 lowers to two characters
}

// The case table against Python's Unicode database, unit by unit.
TEST(TextWideString, CaseMappingMatchesUnicode)
{
    const auto lines = TextTests::ReferenceLines("unicode_case.py", "dump");
    ASSERT_FALSE(lines.empty());
    // The first line holds Python's Unicode version. Another version may map some units
    // differently, which would look like errors in the table.
    if (lines[0] != "14.0.0")
        GTEST_SKIP() << "python3 has Unicode " << lines[0] << "; the built-in table is 14.0.0";
    std::u16string lower(0x10000, 0), upper(0x10000, 0);
    // Units start out mapping to themselves, so one the dump does not list is expected to stay
    // unchanged. The counter is wider than 16 bits, as a char16_t could never reach 0x10000.
    for (unsigned u = 0; u < 0x10000; ++u)
        lower[u] = upper[u] = static_cast<char16_t>(u);
    for (size_t i = 1; i < lines.size(); ++i)
    {
        std::istringstream fields(lines[i]);
        unsigned unit, l, up;
        // std::hex stays in force for all three numbers.
        fields >> std::hex >> unit >> l >> up;
        lower[unit] = static_cast<char16_t>(l);
        upper[unit] = static_cast<char16_t>(up);
    }
    size_t failures = 0;
    for (unsigned u = 0; u < 0x10000; ++u)
    {
        const auto unit = static_cast<char16_t>(u);
        if ((Platform::towlower(unit) != lower[u] || Platform::towupper(unit) != upper[u]) && ++failures <= 10)
            ADD_FAILURE() << std::hex << "U+" << u << ": lower " << unsigned(Platform::towlower(unit)) << " upper "
                          << unsigned(Platform::towupper(unit));
    }
    EXPECT_EQ(failures, 0u);
}
