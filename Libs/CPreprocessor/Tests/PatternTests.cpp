/*
 * Matches token patterns against lexed text and checks three things: whether the pattern matched,
 * what each % element captured and which tokens remain. Words and punctuators in a pattern stand
 * for themselves, and blanks just separate elements. The first test takes one pattern per row; the
 * second chains calls, feeding the remaining range or a capture of one call into the next.
 */
#include "CPreprocessor/Tests/TestSupport.h"

#include <gtest/gtest.h>

namespace PatternTests
{
using namespace CPreprocessor;
using CPreprocessorTest::PooledList;
using CPreprocessorTest::Texts;

struct Case
{
    const char* pattern;
    const char* input;
    bool matches;
    // Only the captures listed here are compared.
    std::vector<std::vector<std::string>> captures; // when it matches
    std::vector<std::string> remaining;
};

TEST(Pattern, ElementsAndLiterals)
{
    // A list takes a comma only if another item follows. On "( a , )" the list therefore stops
    // after a, the pattern's ")" meets the comma and the match fails, while "1 , a" leaves ", a"
    // over. %nest counts its own kind of bracket alone, so in "{ ( } }" the first "}" closes the
    // group.
    const Case cases[] = {
        {"( %idlist ) ", "( )", true, {{}}, {}},
        {"( %idlist ) ", "( a )", true, {{"a"}}, {}},
        {"( %idlist ) ", "( a , b )", true, {{"a", ",", "b"}}, {}},
        {"( %idlist ) ", "( a , )", false, {}, {}},
        {"( %idlist , ... ) ", "( a , ... )", true, {{"a"}}, {}},
        {"( %idlist , ... ) ", "( a , b , ... ) x", true, {{"a", ",", "b"}}, {"x"}},
        {"(  ... ) ", "( ... ) y z", true, {}, {"y", "z"}},
        {"%nest()", "( a ( b ) c ) d", true, {{"a", "(", "b", ")", "c"}}, {"d"}},
        {"%nest()", "( a ( b ) c", false, {}, {}},
        {"%nest{}", "{ ( } }", true, {{"("}}, {"}"}},
        {"%nest<> %nest[]", "< a > [ [ b ] ]", true, {{"a"}, {"[", "b", "]"}}, {}},
        {"$include %s ;", "$include \"x.h\" ; more", true, {{"\"x.h\""}}, {"more"}},
        {"$include %s ;", "$include x ;", false, {}, {}},
        {"%d %f %number", "0x1F 1.5 7", true, {{"0x1F"}, {"1.5"}, {"7"}}, {}},
        {"%d", "1f", false, {}, {}},
        {"%f", "2f", true, {{"2f"}}, {}},
        {"%intlist ;", "1 , 0x2 , 3 ;", true, {{"1", ",", "0x2", ",", "3"}}, {}},
        {"%intlist", "1 , a", true, {{"1"}}, {",", "a"}},
        {"%idlist", "a ,", true, {{"a"}}, {","}},
        {"%id %token %tokens", "a + b c", true, {{"a"}, {"+"}, {"b", "c"}}, {}},
        {"%tokens", "", false, {}, {}},
        {"%idlist", "", false, {}, {}},
        {"  a   b  ", "a b c", true, {}, {"c"}},
        {"", "a", true, {}, {"a"}},
        {"+", "+=", false, {}, {}},
    };
    for (const Case& c : cases)
    {
        PooledList input;
        ASSERT_TRUE(input.list.AppendFromText(c.input));
        // Room for four captures; the rows here use three at most.
        TokenRange captures[4];
        TokenRange range = input.list.GetRange();
        // The rest is written over the input, as the parsers do.
        const bool matched = MatchPattern(c.pattern, range, captures, &range);
        ASSERT_EQ(matched, c.matches) << c.pattern << " on " << c.input;
        // After a failed match neither the captures nor the range are looked at.
        if (!matched)
            continue;
        for (size_t i = 0; i < c.captures.size(); ++i)
            EXPECT_EQ(Texts(captures[i]), c.captures[i]) << c.pattern << " on " << c.input << " capture " << i;
        EXPECT_EQ(Texts(range), c.remaining) << c.pattern << " on " << c.input;
    }
}

TEST(Pattern, SuccessivePatternsContinueWhereTheLastStopped)
{
    PooledList input;
    ASSERT_TRUE(input.list.AppendFromText("state Blend { Enable = 1 ; }"));
    TokenRange range = input.list.GetRange();
    TokenRange captures[2];
    ASSERT_TRUE(MatchPattern("state %id", range, captures, &range));
    EXPECT_EQ(Texts(captures[0]), (std::vector<std::string>{"Blend"}));
    // The captured body leaves out the outer braces, and the range moves past the closing one.
    ASSERT_TRUE(MatchPattern("%nest{}", range, captures, &range));
    // The input is itself a capture and is overwritten by the result: captures[0] turns from the
    // whole body into Enable, and captures[1] becomes 1. With nullptr no rest is returned, so
    // range keeps the value from the call before.
    ASSERT_TRUE(MatchPattern("%id = %d ;", captures[0], captures, nullptr));
    EXPECT_EQ(captures[1].m_begin->ToInt(), 1);
    EXPECT_TRUE(range.IsEmpty());
    EXPECT_FALSE(MatchPattern("%token", range, captures, &range)) << "nothing left";
}

} // namespace PatternTests
