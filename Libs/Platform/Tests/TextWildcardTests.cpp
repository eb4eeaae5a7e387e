/*
 * Runs one table of text and pattern pairs through the narrow and the UTF-16 form of
 * WildcardMatch, so both must give the same answers. Further tests cover what the table cannot:
 * case folding outside ASCII, surrogate pairs, null arguments and pattern lists separated by
 * semicolons.
 */
#include <gtest/gtest.h>

#include <string>

#include "Platform/Utf.h"
#include "Platform/Wildcard.h"

using namespace Platform;

namespace
{
struct Case
{
    const char* text;
    const char* pattern;
    bool caseSensitive;
    bool match;
};

// A trailing "." or ".*" also matches a name without an extension, but "readme.txt" does not. In
// "mississippi" against "m*iss*ppi" the first star takes nothing and the second takes "issi".
const Case kCases[] = {
    {"readme", "readme.*", true, true},
    {"readme", "readme.", true, true},
    {"readme", "readme.txt", true, false},
    {"readme", "readme.*.*", true, true},
    {"a.txt", "*.TXT", false, true},
    {"a.txt", "*.TXT", true, false},
    {"a.txt", "*.txt", true, true},
    {"a.txt", "?.txt", true, true},
    {"ab.txt", "?.txt", true, false},
    {"abc", "a*c", true, true},
    {"abcbc", "a*bc", true, true}, // backtracking past the first "bc"
    {"abcbd", "a*bc", true, false},
    {"abc", "*", true, true},
    {"", "*", true, true},
    {"", "", true, true},
    {"a", "", true, false},
    {"", "?", true, false},
    {"mississippi", "m*iss*ppi", true, true},
    {"mississippi", "m*iss*x", true, false},
    {"data/art.blp", "data/*.blp", true, true},
    {"x", "X", false, true},
    {"Shader_Ps.hlsl", "shader_?s*", false, true},
    {"abc", "abcd", true, false},
    {"abcd", "abc", true, false},
};
} // namespace

TEST(TextWildcard, NarrowCases)
{
    for (const Case& c : kCases)
        EXPECT_EQ(WildcardMatch(c.text, c.pattern, c.caseSensitive), c.match) << c.text << " ~ " << c.pattern;
}

TEST(TextWildcard, WideCasesAgreeAndFoldBeyondAscii)
{
    for (const Case& c : kCases)
    {
        // The table is plain ASCII, so a character stays one unit and the expected answers carry
        // over, including those for '?'.
        const std::u16string text = Utf8ToUtf16(c.text);
        const std::u16string pattern = Utf8ToUtf16(c.pattern);
        EXPECT_EQ(WildcardMatch(text.c_str(), pattern.c_str(), c.caseSensitive), c.match)
            << c.text << " ~ " << c.pattern;
    }
    // Folding makes U+00C9 equal to U+00E9 here; the same pair with case kept must fail.
    EXPECT_TRUE(WildcardMatch(u"\u00c9T\u00c9.txt", u"\u00e9t\u00e9.*", false));
    EXPECT_FALSE(WildcardMatch(u"\u00c9T\u00c9.txt", u"\u00e9t\u00e9.*", true));
    EXPECT_TRUE(WildcardMatch(u"\U0001F600x", u"??x", true)); // a pair is two units
}

TEST(TextWildcard, NullArgumentsAndLists)
{
    // The cast picks the narrow overload, which two bare nullptr arguments would leave open. Two
    // nulls match, but a single null matches nothing, not even "*".
    EXPECT_TRUE(WildcardMatch(static_cast<const char*>(nullptr), nullptr, true));
    EXPECT_FALSE(WildcardMatch("a", nullptr, true));
    EXPECT_FALSE(WildcardMatch(nullptr, "*", true));

    // The second entry matches only through folding, so the case flag has to reach the entries of
    // a list.
    EXPECT_TRUE(WildcardMatchList("art.dds", "*.blp;*.DDS", false));
    EXPECT_FALSE(WildcardMatchList("art.dds", "*.blp;*.DDS", true));
    EXPECT_FALSE(WildcardMatchList("art.png", "*.blp;*.dds", true));
    EXPECT_TRUE(WildcardMatchList("", "a;", true)); // the empty entry
    EXPECT_TRUE(WildcardMatchList(u"x.lua", u"*.xml;*.lua", true));
    EXPECT_FALSE(WildcardMatchList(u"x.lua", u"*.xml", true));

    // An entry longer than any fixed copy buffer still matches whole.
    const std::string longName(700, 'n');
    const std::string patterns = "*.x;" + longName + "?";
    // The entry asks for 700 letters and one more character. The name alone is one short, and with
    // "!" it has the 701 needed.
    EXPECT_FALSE(WildcardMatchList((longName).c_str(), patterns.c_str(), true));
    EXPECT_TRUE(WildcardMatchList((longName + "!").c_str(), patterns.c_str(), true));
    // 511 letters and "!" make 512 characters, too few for the entry, so matching just its
    // beginning is not enough.
    EXPECT_FALSE(WildcardMatchList((longName.substr(0, 511) + "!").c_str(), patterns.c_str(), true));
}
