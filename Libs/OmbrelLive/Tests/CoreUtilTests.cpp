#include "OmbrelLive/Core/ErrorText.h"
#include "OmbrelLive/Core/ScopedLock.h"
#include "OmbrelLive/Core/Time.h"
#include "OmbrelLive/Core/Tokenizer.h"
#include "OmbrelLive/Core/Util.h"
#include "Platform/Time.h"

#include <gtest/gtest.h>

#include <climits>
#include <cstring>
#include <string>
#include <vector>

using namespace OmbrelLive;

namespace CoreUtilTests
{
std::string Repeat(char c, size_t count)
{
    return std::string(count, c);
}

struct FixedClock
{
    explicit FixedClock(int64_t seconds) { Platform::SetFixedTimeForTests(seconds); }
    ~FixedClock() { Platform::ClearFixedTimeForTests(); }
};
} // namespace CoreUtilTests

TEST(OmbrelLiveUtil, BoundedCopyCompareLength)
{
    char buffer[8] = "xxxxxxx";
    EXPECT_EQ(Util::SafeCopy(buffer, "hello", 3), buffer);
    EXPECT_STREQ(buffer, "he");
    EXPECT_EQ(Util::SafeCopy(buffer, nullptr, 3), nullptr);
    EXPECT_STREQ(buffer, "he");
    EXPECT_EQ(Util::SafeCopy(buffer, "abc", 0), nullptr);
    EXPECT_EQ(Util::SafeCopy(buffer, "abc", sizeof(buffer)), buffer);
    EXPECT_STREQ(buffer, "abc");

    struct Row
    {
        const char* first;
        const char* second;
        size_t count;
        int exact;
        int noCase;
    };
    const Row rows[] = {
        {"abc", "abcd", 100, 0, -1}, // stops where the shorter ends / shorter is less
        {"abcd", "abc", 100, 0, 1},  {"abc", "abd", 100, -1, -1}, {"ABC", "abc", 100, -1, 0},
        {"abc", "abd", 2, 0, 0},     {"abc", "xyz", 0, 0, -1}, // count 0: exact compares nothing, no-case has no limit
        {"\xe9", "a", 10, 1, -1},                              // unsigned against signed bytes
        {nullptr, "a", 10, -1, -1},  {"a", nullptr, 10, 1, 1},    {nullptr, nullptr, 10, 0, 0},
    };
    for (const Row& row : rows)
    {
        SCOPED_TRACE(std::string(row.first ? row.first : "(null)") + " / " + (row.second ? row.second : "(null)"));
        EXPECT_EQ(Util::SafeCompare(row.first, row.second, row.count), row.exact);
        EXPECT_EQ(Util::SafeCompareNoCase(row.first, row.second, row.count), row.noCase);
    }
    EXPECT_EQ(Util::SafeLength(nullptr, 5), 0u);
    EXPECT_EQ(Util::SafeLength("", 5), 0u);
    EXPECT_EQ(Util::SafeLength("abcdefgh", 5), 5u);
    EXPECT_EQ(Util::SafeLength("abc", 5), 3u);
}

TEST(OmbrelLiveUtil, ValidatorTable)
{
    using CoreUtilTests::Repeat;
    const std::string n65 = Repeat('n', 65), n66 = Repeat('n', 66);
    const std::string d257 = Repeat('7', 257), d258 = Repeat('7', 258);
    const std::string h513 = Repeat('f', 513), h514 = Repeat('f', 514);
    struct Row
    {
        const char* what;
        bool got;
        bool expected;
    };
    const Row rows[] = {
        {"IsEmpty null", Util::IsEmpty(nullptr), true},
        {"IsEmpty empty", Util::IsEmpty(""), true},
        {"IsEmpty a", Util::IsEmpty("a"), false},
        {"IsValidLength 65 of 64", Util::IsValidLength(n65.c_str(), 64, 1), true},
        {"IsValidLength 66 of 64", Util::IsValidLength(n66.c_str(), 64, 1), false},
        {"IsValidLength below minimum", Util::IsValidLength("ab", 64, 3), false},
        {"IsValidLength empty", Util::IsValidLength("", 64, 0), false},
        {"IsValidLength null", Util::IsValidLength(nullptr, 64, 0), false},
        {"IsIdentifier 65 of 64", Util::IsIdentifier(n65.c_str(), 64), true},
        {"IsIdentifier 66 of 64", Util::IsIdentifier(n66.c_str(), 64), false},
        {"IsIdentifier a_Z9", Util::IsIdentifier("a_Z9", 64), true},
        {"IsIdentifier minus", Util::IsIdentifier("a-b", 64), false},
        {"IsIdentifier empty", Util::IsIdentifier("", 64), false},
        {"IsValidFileName 65 of 64", Util::IsValidFileName(n65.c_str(), 64), true},
        {"IsValidFileName 66 of 64", Util::IsValidFileName(n66.c_str(), 64), false},
        {"IsValidFileName bar second", Util::IsValidFileName("a|b", 64), false},
        {"IsValidFileName bar first", Util::IsValidFileName("|ab", 64), true},
        {"IsValidFileName each reserved",
         Util::IsValidFileName("a\"", 9) || Util::IsValidFileName("a*", 9) || Util::IsValidFileName("a:", 9) ||
             Util::IsValidFileName("a<", 9) || Util::IsValidFileName("a>", 9) || Util::IsValidFileName("a?", 9),
         false},
        {"IsValidFileName control", Util::IsValidFileName("a\tb", 64), false},
        {"IsValidFileName 0x7F", Util::IsValidFileName("a\x7f", 64), true},
        {"IsValidFileName 0x80", Util::IsValidFileName("a\x80", 64), false},
        {"IsAscii 64 of 64", Util::IsAscii(Repeat('a', 64).c_str(), 64), true},
        {"IsAscii 65 of 64", Util::IsAscii(n65.c_str(), 64), false},
        {"IsAscii first C3 unexamined",
         Util::IsAscii("\xc3"
                       "abc",
                       64),
         true},
        {"IsAscii later C3", Util::IsAscii("a\xc3", 64), false},
        {"IsAscii empty", Util::IsAscii("", 64), true},
        {"IsAscii null", Util::IsAscii(nullptr, 64), false},
        {"IsInteger lone minus", Util::IsInteger("-"), true},
        {"IsInteger -42", Util::IsInteger("-42"), true},
        {"IsInteger empty", Util::IsInteger(""), false},
        {"IsInteger 12a", Util::IsInteger("12a"), false},
        {"IsInteger 4-2", Util::IsInteger("4-2"), false},
        {"IsInteger 257 digits", Util::IsInteger(d257.c_str()), true},
        {"IsInteger 258 digits", Util::IsInteger(d258.c_str()), false},
        {"IsNumber 1e-5", Util::IsNumber("1e-5"), true},
        {"IsNumber signs", Util::IsNumber("-+-+"), true},
        {"IsNumber 1.5E3", Util::IsNumber("1.5E3"), true},
        {"IsNumber x", Util::IsNumber("1x"), false},
        {"IsNumber 258", Util::IsNumber(d258.c_str()), false},
        {"IsHexNumber f", Util::IsHexNumber("f", nullptr, false), false},
        {"IsHexNumber 0xg", Util::IsHexNumber("0xg", nullptr, false), false},
        {"IsHexNumber 0x1f no prefix allowed", Util::IsHexNumber("0x1f", nullptr, true), false},
        {"IsHexNumber 513", Util::IsHexNumber(h513.c_str(), nullptr, true), true},
        {"IsHexNumber 514", Util::IsHexNumber(h514.c_str(), nullptr, true), false},
        {"IsHexNumber null", Util::IsHexNumber(nullptr, nullptr, true), false},
    };
    for (const Row& row : rows)
        EXPECT_EQ(row.got, row.expected) << row.what;

    struct Prefix
    {
        const char* text;
        bool noPrefix;
        int length;
    };
    const Prefix prefixes[] = {{"0X1f", false, 2}, {"0x", false, 2}, {"$ff", false, 1}, {"x1", false, 1},
                               {"X1", false, 1},   {"1f", false, 0}, {"f", true, 0}};
    for (const Prefix& prefix : prefixes)
    {
        int length = -1;
        EXPECT_TRUE(Util::IsHexNumber(prefix.text, &length, prefix.noPrefix)) << prefix.text;
        EXPECT_EQ(length, prefix.length) << prefix.text;
    }
}

TEST(OmbrelLiveUtil, ConversionsAndCodes)
{
    EXPECT_EQ(Util::FourCCToString(Util::MakeFourCC('A', 'B', 0x01, 'D')), "AB.D (0x44014241)");
    EXPECT_EQ(Util::MakeFourCC("ovar"), 0x7261766Fu);
    EXPECT_EQ(Util::IntToString(INT32_MIN), "-2147483648");
    EXPECT_EQ(Util::UInt64ToString(UINT64_MAX), "18446744073709551615");
    EXPECT_EQ(Util::ToLower("MiXed \xC4Z"), "mixed \xC4z");
    EXPECT_EQ(Util::FormatString("%s-%d", "a", 5), "a-5");
    EXPECT_EQ(Util::FormatString("%s", CoreUtilTests::Repeat('q', 5000).c_str()).size(), 4095u);

    const char16_t accented[] = {u'a', 0x00E9, u'b', 0};
    const char16_t loneLow[] = {u'a', 0xDC00, u'b', 0};
    const char16_t loneHigh[] = {u'a', 0xD800, u'b', 0};
    const char16_t pair[] = {u'a', 0xD83D, 0xDE00, u'b', 0};
    EXPECT_EQ(Util::WideToAscii(accented, '?'), "a?b");
    EXPECT_EQ(Util::WideToAscii(loneLow, '?'), "a");
    EXPECT_EQ(Util::WideToAscii(loneHigh, '?'), "a");
    EXPECT_EQ(Util::WideToAscii(pair, '?'), "a?b");
    EXPECT_EQ(Util::WideToAscii(nullptr, '?'), "");

    EXPECT_EQ(Util::FileNameOf("C:\\a\\b\\name.ext"), "name.ext");
    EXPECT_EQ(Util::FileNameOf("/src/Libs/x.tar.gz"), "x.tar.gz");
    EXPECT_EQ(Util::FileNameOf("mixed/a\\b/plain"), "plain");
    EXPECT_EQ(Util::FileNameOf(""), "");
    EXPECT_EQ(Util::FileNameOf(("/" + CoreUtilTests::Repeat('n', 300) + ".e").c_str()).size(), 257u);
}

TEST(OmbrelLiveUtil, TokenizerSplits)
{
    std::vector<std::string> tokens;
    Util::Tokenizer quoted("a \"b c\"  d ", nullptr);
    quoted.Split(tokens, false);
    EXPECT_EQ(tokens, (std::vector<std::string>{"a", "b", "c", "d"}));

    Util::Tokenizer spacesKept(std::string("    "), std::string());
    spacesKept.Split(tokens, false);
    EXPECT_EQ(tokens, std::vector<std::string>{""});
    Util::Tokenizer spacesSkipped("    ", nullptr);
    spacesSkipped.Split(tokens, true);
    EXPECT_TRUE(tokens.empty());

    // A comma set: spaces before a token are still skipped, spaces inside it kept.
    Util::Tokenizer commas("x, y z,,w", ",");
    EXPECT_EQ(commas.NextToken(), "x");
    EXPECT_EQ(commas.NextToken(), "y z");
    EXPECT_EQ(commas.NextToken(), "w");
    EXPECT_EQ(commas.NextToken(), "");

    Util::Tokenizer nothing(nullptr, "");
    nothing.Split(tokens, false);
    EXPECT_TRUE(tokens.empty());
}

TEST(OmbrelLiveUtil, TimeTextsForEveryKind)
{
    struct Row
    {
        int kind;
        const char* atZero;
        const char* at1500;
    };
    // 1500 is milliseconds for kinds 0 and 1, seconds for the others.
    const Row rows[] = {
        {0, "1/1/1970 00:00:00.000", "1/1/1970 00:00:01.500"},
        {1, "01011970-000000000", "01011970-000001500"},
        {2, "1/1/1970 00:00:00", "1/1/1970 00:25:00"},
        {3, "01011970-000000", "01011970-002500"},
        {4, "19700101T000000Z", "19700101T002500Z"},
        {5, "19700101", "19700101"},
        {6, "1970-01-01T00:00:00Z", "1970-01-01T00:25:00Z"},
        {7, "1970-01-01", "1970-01-01"},
        {8, "01/01/1970", "01/01/1970"},
        {9, "1/1/1970 00:00:00.000", "1/1/1970 00:00:01.500"},
    };
    for (const Row& row : rows)
    {
        EXPECT_EQ(Time::ToText(0, row.kind), row.atZero) << row.kind;
        EXPECT_EQ(Time::ToText(1500, row.kind), row.at1500) << row.kind;
    }
    // Seconds beyond the calendar's year range.
    EXPECT_EQ(Time::ToText(INT64_MAX, 2), "1/0/1900 00:00:00");
    EXPECT_EQ(Time::ToText(INT64_MIN, 6), "1900-01-00T00:00:00Z");
    EXPECT_EQ(Time::ToText(-1, 0), "12/31/1969 23:59:59.999");
}

TEST(OmbrelLiveUtil, ClockFollowsTheFixedTestClock)
{
    const CoreUtilTests::FixedClock clock(1700000000);
    EXPECT_EQ(Time::Now(true, true), 1700000000000ll);
    EXPECT_EQ(Time::NowMs(), 1700000000000ll);
    EXPECT_EQ(Time::NowSeconds(), 1700000000ll);
    EXPECT_EQ(Time::Now(false, true), 1700000000ll * 10000000 + 116444736000000000ll);
    struct tm local
    {
    };
    const time_t t = 1700000000;
    ASSERT_NE(::localtime_r(&t, &local), nullptr);
    EXPECT_EQ(Time::Now(true, false), (1700000000ll + local.tm_gmtoff) * 1000);
}

TEST(OmbrelLiveUtil, ErrorTexts)
{
    char buffer[64];
    EXPECT_EQ(FormatErrorText(0, nullptr, buffer, sizeof(buffer)), std::strlen("Success(0x00000000)"));
    EXPECT_STREQ(buffer, "Success(0x00000000)");

    char tiny[4] = "abc";
    EXPECT_EQ(FormatErrorText(5, "0123456789", tiny, sizeof(tiny)), 0u);
    EXPECT_STREQ(tiny, "");
    EXPECT_EQ(FormatErrorText(5, "ab", tiny, sizeof(tiny)), 3u);
    EXPECT_STREQ(tiny, "abI"); // cut, and still terminated
    EXPECT_EQ(FormatErrorText(5, "x", nullptr, 10), 0u);
    EXPECT_EQ(FormatErrorText(5, "x", buffer, 0), 0u);

    const size_t length = FormatErrorText(2, "Open: ", buffer, sizeof(buffer));
    EXPECT_EQ(std::string(buffer), "Open: No such file or directory(0x00000002)");
    EXPECT_EQ(length, std::strlen(buffer));

    errno = 13;
    EXPECT_EQ(GetLastErrorCode(), 13u);
}

TEST(OmbrelLiveUtil, LockAndCounter)
{
    auto* section = new Platform::CriticalSection;
    {
        ScopedLock outer(section);
        ScopedLock inner(section); // the section is re-entrant
        EXPECT_TRUE(section->TryEnter());
        section->Leave();
    }
    Util::DestroyCriticalSection(section);

    AtomicCounter counter(5);
    EXPECT_EQ(counter.Add(3), 5u);
    EXPECT_EQ(counter.Increment(), 9u);
    EXPECT_EQ(counter.Get(), 9u);
}
