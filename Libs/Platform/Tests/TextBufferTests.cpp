#include <gtest/gtest.h>

#include <cstring>
#include <string>

#include "Platform/TextBuffer.h"

using namespace Platform;

TEST(TextBuffer, StrCatBounded)
{
    struct Case
    {
        const char* start;
        size_t capacity;
        const char* addition;
        bool result;
        const char* text;
    };
    const Case cases[] = {
        {"abc", 8, "def", true, "abcdef"}, {"abc", 7, "def", true, "abcdef"}, // exactly fits with the terminator
        {"abc", 6, "def", false, "abcde"}, {"abcde", 6, "x", false, "abcde"}, // already full: nothing copied
        {"abc", 4, "", true, "abc"},       {"abc", 4, nullptr, true, "abc"},
    };
    for (const Case& c : cases)
    {
        char buffer[16];
        std::memset(buffer, '#', sizeof(buffer));
        std::strcpy(buffer, c.start);
        EXPECT_EQ(StrCatBounded(buffer, c.capacity, c.addition), c.result) << c.text;
        EXPECT_STREQ(buffer, c.text);
        EXPECT_EQ(buffer[c.capacity], '#') << "wrote past the capacity";
    }

    char unterminated[4] = {'a', 'b', 'c', 'd'};
    EXPECT_FALSE(StrCatBounded(unterminated, 4, "x"));
    EXPECT_STREQ(unterminated, "abc");

    char16_t wide[6] = u"ab";
    EXPECT_TRUE(StrCatBounded(wide, 6, u"cd"));
    EXPECT_FALSE(StrCatBounded(wide, 6, u"\u00e9\u00e9"));
    EXPECT_EQ(std::u16string(wide), u"abcd\u00e9");
}

TEST(TextBuffer, ReplaceAllBounded)
{
    struct Case
    {
        const char* start;
        size_t capacity;
        const char* pattern;
        const char* replacement;
        bool result;
        const char* text;
    };
    const Case cases[] = {
        {"a-b-c", 32, "-", "+", true, "a+b+c"},
        {"a-b-c", 32, "-", "--", true, "a--b--c"}, // inserted text is not rescanned
        {"a--b", 32, "--", "-", true, "a-b"},
        {"aaa", 32, "aa", "b", true, "ba"}, // left to right, no overlaps
        {"x.y.z", 32, ".", nullptr, true, "xyz"},
        {"x.y.z", 32, ".", "", true, "xyz"},
        {"x.y.z", 32, "", "!", true, "x.y.z"},
        {"%N%", 32, "%N%", "name", true, "name"},
        // Growing past the capacity: left to right while it fits, the rest is cut.
        {"a-b-c", 8, "-", "123", false, "a123b12"},
        {"a-b-c", 9, "-", "123", false, "a123b123"},
        {"a-b-c", 10, "-", "123", true, "a123b123c"},
        {"ab-", 5, "-", "xyz", false, "abxy"},
        {"--", 4, "-", "ab", false, "aba"},
    };
    for (const Case& c : cases)
    {
        char buffer[64];
        std::memset(buffer, '#', sizeof(buffer));
        std::strcpy(buffer, c.start);
        EXPECT_EQ(ReplaceAllBounded(buffer, c.capacity, c.pattern, c.replacement), c.result)
            << c.start << " " << c.pattern;
        EXPECT_STREQ(buffer, c.text) << c.start << " " << c.pattern;
        EXPECT_EQ(buffer[std::max(c.capacity, std::strlen(c.start) + 1)], '#');
    }

    // A long text grows beyond the scratch buffer on the stack.
    std::string buffer = std::string(2000, '.') + std::string(2100, '\0');
    std::string expected;
    for (int i = 0; i < 2000; ++i)
        expected += "ab";
    EXPECT_TRUE(ReplaceAllBounded(buffer.data(), buffer.size(), ".", "ab"));
    EXPECT_EQ(std::string(buffer.c_str()), expected);
    std::string cut;
    for (int i = 0; i < 1000; ++i)
        cut += "abb";
    EXPECT_FALSE(ReplaceAllBounded(buffer.data(), 3001, "b", "bb"));
    EXPECT_EQ(std::string(buffer.c_str()), cut);
}

TEST(TextBuffer, TrimReplaceAndAffixes)
{
    char text[] = " \t\r\n value with  spaces \v\f ";
    EXPECT_EQ(Trim(text), 9u);
    EXPECT_STREQ(text, "value with  spaces");
    char blank[] = " \t ";
    EXPECT_EQ(Trim(blank), 3u);
    EXPECT_STREQ(blank, "");
    char16_t wide[] = u"  x y\n";
    EXPECT_EQ(Trim(wide), 3u);
    EXPECT_EQ(std::u16string(wide), u"x y");

    char path[] = "a\\b\\c";
    ReplaceChar(path, '\\', '/');
    EXPECT_STREQ(path, "a/b/c");
    char16_t widePath[] = u"a\\b";
    ReplaceChar(widePath, u'\\', u'/');
    EXPECT_EQ(std::u16string(widePath), u"a/b");

    EXPECT_TRUE(StartsWith("texture.dds", "tex"));
    EXPECT_FALSE(StartsWith("texture.dds", "Tex"));
    EXPECT_TRUE(StartsWith("abc", ""));
    EXPECT_FALSE(StartsWith("ab", "abc"));
    EXPECT_TRUE(EndsWith("texture.dds", ".dds"));
    EXPECT_FALSE(EndsWith("texture.dds", ".DDS"));
    EXPECT_FALSE(EndsWith("s", ".dds"));
    EXPECT_FALSE(EndsWith(nullptr, "a"));
    EXPECT_TRUE(StartsWith(u"\u00e9t\u00e9", u"\u00e9"));
    EXPECT_TRUE(EndsWith(u"\u00e9t\u00e9", u"t\u00e9"));

    const char* word = "abc";
    EXPECT_EQ(StrEnd(word, 2), word + 2);
    EXPECT_EQ(StrEnd(word, 10), word + 3);

    const char layout[] = "ContextMenu";
    EXPECT_TRUE(ElementNameEquals(layout, 7, "Context"));
    EXPECT_FALSE(ElementNameEquals(layout, 11, "Context"));
    EXPECT_FALSE(ElementNameEquals(layout, 7, "Contexts"));
}
