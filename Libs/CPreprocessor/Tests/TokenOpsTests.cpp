/*
 * Checks the operations on single tokens and character ranges: number conversion, comparison,
 * copying into fixed buffers and keyword lookup. Most inputs are lexed from short strings, and the
 * tokens keep pointing into them. Several cases end a range inside a longer buffer, to show that
 * the range's end and not a terminator sets the limit.
 */
#include "CPreprocessor/Tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>

namespace TokenOpsTests
{
using namespace CPreprocessor;

Token LexOne(const char* text)
{
    // The token refers to text without copying it, so the caller keeps the string alive while
    // using the token.
    return Lex(text, text + std::strlen(text), "f", 1);
}

TEST(TokenOps, NumberConversions)
{
    struct Case
    {
        const char* text;
        int32_t integer;
        float real;
    };
    // ToInt follows the prefix, so "010" is octal 8, while ToFloat reads it as decimal 10. Tokens
    // written as floating point give the integer 0, and values too large for int32_t stop at
    // INT32_MAX.
    const Case cases[] = {
        {"0x10", 16, 16.0f},
        {"010", 8, 10.0f},
        {"1.5", 0, 1.5f},
        {"42u", 42, 42.0f},
        {"0", 0, 0.0f},
        {".25f", 0, 0.25f},
        {"1e3", 0, 1000.0f},
        {"0xFFFFFFFF", INT32_MAX, 4294967295.0f},
        {"2147483647", INT32_MAX, 2147483647.0f},
    };
    for (const Case& c : cases)
    {
        const Token token = LexOne(c.text);
        EXPECT_EQ(token.ToInt(), c.integer) << c.text;
        EXPECT_FLOAT_EQ(token.ToFloat(), c.real) << c.text;
    }

    // The conversion stops at the token's end, although digits follow in the buffer.
    const char text[] = "123456";
    const Token cut = Lex(text, text + 3, "f", 1);
    EXPECT_EQ(cut.ToInt(), 123);
    EXPECT_FLOAT_EQ(cut.ToFloat(), 123.0f);

    // Longer than any small buffer: leading zeros keep the value.
    const std::string longNumber = std::string(200, '0') + "7";
    const Token big = LexOne(longNumber.c_str());
    EXPECT_EQ(big.ToInt(), 7);
    EXPECT_FLOAT_EQ(big.ToFloat(), 7.0f);
}

TEST(TokenOps, ComparisonsAndCopies)
{
    const Token plus = LexOne("+");
    const Token name = LexOne("name");
    EXPECT_TRUE(plus.IsChar('+'));
    EXPECT_TRUE(plus.IsPunctuator("+"));
    EXPECT_FALSE(plus.IsIdentifier("+"));
    EXPECT_TRUE(name.IsIdentifier("name"));
    EXPECT_FALSE(name.IsIdentifier("nam"));
    EXPECT_FALSE(name.IsPunctuator("name"));
    EXPECT_TRUE(name.SameAs(LexOne("name")));
    EXPECT_FALSE(name.SameAs(LexOne("\"name\"")));

    char buffer[8];
    std::memset(buffer, 'z', sizeof buffer);
    EXPECT_EQ(name.CopyText(buffer, 8), 4u);
    EXPECT_STREQ(buffer, "name");
    // Refilled so that an untouched 'z' proves nothing was written past the four characters.
    std::memset(buffer, 'z', sizeof buffer);
    // The count equals the buffer size here, so a caller must see a smaller count before treating
    // the buffer as a terminated string.
    EXPECT_EQ(name.CopyText(buffer, 4), 4u);
    EXPECT_EQ(buffer[4], 'z') << "no terminator when the text fills the buffer";

    // The quotes are left out of both the copy and the count; a token that is no literal gives 0.
    EXPECT_EQ(LexOne("\"abc\"").CopyLiteralBody(buffer, 8), 3u);
    EXPECT_STREQ(buffer, "abc");
    EXPECT_EQ(LexOne("'ab").CopyLiteralBody(buffer, 8), 2u) << "unterminated: to the end";
    EXPECT_STREQ(buffer, "ab");
    EXPECT_EQ(LexOne("\"").CopyLiteralBody(buffer, 8), 0u);
    EXPECT_EQ(name.CopyLiteralBody(buffer, 8), 0u);
}

TEST(TokenOps, CompareRangeAndRanges)
{
    const char text[] = "abcabd";
    EXPECT_EQ(CompareRange("abc", text, text + 3), 0);
    EXPECT_EQ(CompareRange("ab", text, text + 3), -1);
    EXPECT_EQ(CompareRange("abcd", text, text + 3), 1);
    // The sign is that of the name against the range: "abd" sorts after "abc".
    EXPECT_EQ(CompareRange("abd", text, text + 3), 1);
    EXPECT_EQ(CompareRange("", text, text), 0);

    EXPECT_EQ(CompareRanges(text, text + 2, text + 3, text + 5), 0);
    EXPECT_EQ(CompareRanges(text, text + 2, text, text + 3), -1) << "same start: by the ends";
    EXPECT_EQ(CompareRanges(text, text + 3, text, text + 2), 1);
    EXPECT_EQ(CompareRanges(text, text + 3, text + 3, text + 4), 2) << "lengths differ: a's minus b's";
    // At equal lengths the sign runs opposite to CompareRange, so the result is not alphabetical
    // order.
    EXPECT_EQ(CompareRanges(text, text + 3, text + 3, text + 6), 'd' - 'c') << "b's character minus a's";
}

TEST(TokenOps, KeywordTables)
{
    // The entry with a null name ends the table.
    const KeywordEntry table[] = {{"if", 1}, {"ifdef", 2}, {"Else", 3}, {nullptr, 0}};
    const char text[] = "ifdefx";
    EXPECT_EQ(FindKeyword(table, "ifdef")->m_nValue, 2);
    EXPECT_EQ(FindKeyword(table, "else"), nullptr);
    EXPECT_EQ(FindKeywordNoCase(table, "ELSE")->m_nValue, 3);
    EXPECT_EQ(FindKeywordInRange(text, text + 5, table)->m_nValue, 2);
    EXPECT_EQ(FindKeywordInRange(text, text + 6, table), nullptr);
    // Table order matters here: "if" is found before the longer "ifdef" is tried.
    EXPECT_EQ(FindKeywordPrefix(text, text + 6, table)->m_nValue, 1) << "first entry that is a prefix";
    // Only "i" is in range, and an entry longer than the range cannot be its prefix.
    EXPECT_EQ(FindKeywordPrefix(text, text + 1, table), nullptr);
    EXPECT_EQ(FindKeyword(kReservedNames, "__TIME__")->m_nValue, 5);
}

} // namespace TokenOpsTests
