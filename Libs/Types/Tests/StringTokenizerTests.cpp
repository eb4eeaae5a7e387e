/*
 * Checks splitting a text at any character of a delimiter set, forward and backward, with empty
 * tokens skipped or kept. The tokenizer works on its own copy of the text and hands out pointers
 * into it. Walking uses up that copy, so SetText must come before each new walk.
 */
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "Types/String/Tokenizer.h"

namespace
{

using String::Tokenizer;
using Tokens = std::vector<std::string>;

// Copies each token into a string of its own, since the pointers lead into storage that the next
// SetText may overwrite. The tokenizer has to be given its text again before another walk.
Tokens Walk(Tokenizer& t, int32_t mode, bool backward)
{
    Tokens out;
    for (auto it = backward ? t.ReverseBegin(mode) : t.Begin(mode); it != Tokenizer::End(); ++it)
        out.push_back(*it);
    return out;
}

TEST(StringTokenizer, ModesAndDirections)
{
    // In keepEmpty a token counts once a delimiter ends it, but nothing is reported after a final
    // delimiter: ",a,,b," gives "", "a", "", "b" and no fifth token. An empty text has no tokens
    // in either mode.
    struct Case
    {
        const char* text;
        const char* delimiters;
        Tokens skipEmpty;
        Tokens keepEmpty;
    } cases[] = {
        {",a,,b,", ",", {"a", "b"}, {"", "a", "", "b"}},
        {"a,b", ",", {"a", "b"}, {"a", "b"}},
        {"a", ",", {"a"}, {"a"}},
        {"", ",", {}, {}},
        {",", ",", {}, {""}},
        {",,", ",", {}, {"", ""}},
        {"a,,", ",", {"a"}, {"a", ""}},
        {"12x34|5, 6", " ,x|", {"12", "34", "5", "6"}, {"12", "34", "5", "", "6"}},
        {"no delimiters here", "", {"no delimiters here"}, {"no delimiters here"}},
        {"C:\\dir/sub\\file.txt", "\\/", {"C:", "dir", "sub", "file.txt"}, {"C:", "dir", "sub", "file.txt"}},
    };
    for (const Case& c : cases)
    {
        Tokenizer t;
        t.SetDelimiters(c.delimiters);
        for (int32_t mode : {Tokenizer::SkipEmpty, Tokenizer::KeepEmpty})
        {
            const Tokens& expected = mode == Tokenizer::SkipEmpty ? c.skipEmpty : c.keepEmpty;
            ASSERT_TRUE(t.SetText(c.text));
            EXPECT_EQ(Walk(t, mode, false), expected) << '"' << c.text << "\" mode " << mode;
            ASSERT_TRUE(t.SetText(c.text)); // a walk consumes the copy
            // The backward walk must be the exact mirror, so it too leaves out the empty piece
            // after a final delimiter.
            EXPECT_EQ(Walk(t, mode, true), Tokens(expected.rbegin(), expected.rend()))
                << '"' << c.text << "\" backward, mode " << mode;
        }
    }
}

TEST(StringTokenizer, NoTextGivesNoTokens)
{
    Tokenizer t;
    t.SetDelimiters(",");
    // No text was ever set here, so both directions must start at the end.
    EXPECT_TRUE(t.Begin() == Tokenizer::End());
    EXPECT_TRUE(t.ReverseBegin(1) == Tokenizer::End());
    EXPECT_TRUE(t.SetText(nullptr));
    EXPECT_TRUE(t.Begin(1).IsEnd());
}

TEST(StringTokenizer, CountedTextAndPostIncrement)
{
    Tokenizer t;
    t.SetDelimiters(" ");
    const char text[] = "one two three";
    ASSERT_TRUE(t.SetText(text, 7)); // "one two"
    auto it = t.Begin();
    auto before = it++;
    // The iterator returned by the post-increment still reads its own token after the other has
    // moved on.
    EXPECT_STREQ(*before, "one");
    EXPECT_STREQ(*it, "two");
    EXPECT_TRUE((++it).IsEnd());
    EXPECT_STREQ(text, "one two three"); // the caller's text is never touched
}

TEST(StringTokenizer, TextIsCopiedAndItsBlockReused)
{
    Tokenizer t;
    t.SetDelimiters(";");
    std::string source = "a;bb;ccc";
    ASSERT_TRUE(t.SetText(source.c_str()));
    // The first token begins where the tokenizer's copy begins, so this address identifies the
    // block.
    const char* first = *t.Begin();
    source = "zzzzzzzz";
    ASSERT_TRUE(t.SetText("x;y")); // shorter: same block
    auto it = t.Begin();
    // Three characters fit where eight were, so the address is unchanged although the content is
    // new.
    EXPECT_EQ(*it, first);
    EXPECT_STREQ(*it, "x");
    EXPECT_STREQ(*++it, "y");
    EXPECT_TRUE((++it).IsEnd());
}

TEST(StringTokenizer, DelimiterSetsCopiedOrKept)
{
    Tokenizer t;
    char set[] = ",";
    t.SetDelimiters(set);
    EXPECT_NE(t.GetDelimiters(), set);
    set[0] = ';'; // the copy is unaffected
    ASSERT_TRUE(t.SetText("a,b;c"));
    EXPECT_EQ(Walk(t, 0, false), Tokens({"a", "b;c"}));

    // With true the pointer itself is kept, so the array must outlive its use. It now holds ';',
    // which moves the split from the comma to the semicolon.
    t.SetDelimiters(set, true);
    EXPECT_EQ(t.GetDelimiters(), set);
    ASSERT_TRUE(t.SetText("a,b;c"));
    EXPECT_EQ(Walk(t, 0, false), Tokens({"a,b", "c"}));

    t.SetDelimiters(nullptr, true); // nothing to keep: an empty copied set
    EXPECT_STREQ(t.GetDelimiters(), "");
}

TEST(StringTokenizer, EmbeddedZeroIsNeverADelimiter)
{
    Tokenizer t;
    t.SetDelimiters(",");
    const char text[] = {'a', ',', 'b', '\0', 'c', ',', 'd'};
    // The array has no terminator, so its size is the 7 characters to be split, the zero included.
    ASSERT_TRUE(t.SetText(text, sizeof text));
    // Walk reads each token as a zero-terminated text, which is why the middle one appears as "b".
    Tokens tokens = Walk(t, 1, false);
    ASSERT_EQ(tokens.size(), 3u); // "a", "b\0c" (read as "b"), "d"
    EXPECT_EQ(tokens[0], "a");
    EXPECT_EQ(tokens[1], "b");
    EXPECT_EQ(tokens[2], "d");
}

} // namespace
