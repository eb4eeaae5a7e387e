/*
 * Checks the chunked text buffer and the writers that turn token lists into source text. One test
 * drives a buffer through filling, copying out, reuse and release while an allocator counts its
 * blocks, and the others write hand-made tokens and compare the exact text. Tokens carry their own
 * file and line, and those alone decide where the writers put line breaks and #line markers.
 */
#include "CPreprocessor/Tests/TestSupport.h"

#include <gtest/gtest.h>

#include <functional>

namespace TextOutputTests
{
using namespace CPreprocessor;
using CPreprocessorTest::CountingAllocator;

std::string Content(const TextOutput& output)
{
    // The extra byte leaves room for the terminator, which pop_back drops again so that
    // comparisons see the text alone.
    std::string text(output.m_nLength + 1, '\0');
    output.CopyToKeep(text.data());
    text.pop_back();
    return text;
}

TEST(TextOutput, ChunksFillRecycleAndRelease)
{
    CountingAllocator counting;
    TextOutput output;
    output.Init(&counting);
    // A 4096-byte chunk holds 4088 characters, so this text fills one exactly and leaves no room
    // for the next.
    const std::string full(4088, 'a');
    ASSERT_TRUE(output.Append(full.c_str()));
    EXPECT_EQ(counting.sizes, (std::vector<size_t>{4096}));
    EXPECT_EQ(output.m_nUsed, 4088u);
    ASSERT_TRUE(output.PushChar('b'));
    EXPECT_EQ(counting.sizes.size(), 2u) << "the 4089th character takes a second chunk";
    EXPECT_EQ(output.m_nLength, 4089u);
    EXPECT_EQ(Content(output), full + "b");

    std::string copy(output.m_nLength + 1, 'z');
    output.CopyTo(copy.data());
    EXPECT_EQ(copy.back(), '\0');
    EXPECT_EQ(copy.substr(0, 4089), full + "b");
    // CopyTo empties the output, unlike CopyToKeep. m_nUsed reads as a full chunk although there
    // is none, so the next append has to take one.
    EXPECT_EQ(output.m_nLength, 0u);
    EXPECT_EQ(output.m_nUsed, 4088u);
    EXPECT_EQ(output.m_pFirst, nullptr);
    EXPECT_EQ(output.m_pLast, nullptr);

    // Each round needs 4090 characters, thus two chunks, and both must come from the free list.
    ASSERT_TRUE(output.Append(full.c_str()));
    ASSERT_TRUE(output.Append("cd"));
    output.Reset();
    ASSERT_TRUE(output.Append(full.c_str()));
    ASSERT_TRUE(output.Append("cd"));
    EXPECT_EQ(counting.sizes.size(), 2u) << "appends after CopyTo and Reset reuse the chunks";

    TextOutput other;
    other.Init(&counting);
    ASSERT_TRUE(other.Append("<"));
    ASSERT_TRUE(other.AppendOutput(output));
    // Appending an output to itself must stop at the length it had at the start, or it would chase
    // its own growing end. Here 4091 characters become 8182.
    ASSERT_TRUE(other.AppendOutput(other));
    const std::string once = "<" + full + "cd";
    EXPECT_EQ(Content(other), once + once);
    EXPECT_EQ(output.m_nLength, 4090u) << "the appended output is unchanged";

    output.Release();
    other.Release();
    EXPECT_EQ(counting.frees, counting.sizes.size()) << "used and free chunks all returned";
    EXPECT_EQ(output.m_pFree, nullptr);
}

Token At(const char* text, const char* file, uint32_t line, TokenKind kind = TokenKind::Identifier)
{
    // The token only points into text, so text must outlive it; the tests pass string literals.
    return Token{kind, text, text + std::strlen(text), file, line, 0};
}

TEST(TextOutput, TokenWriters)
{
    CPreprocessorTest::PooledList tokens;
    const char* file = "C:\\shaders\\common.vyk";
    // The lines cover each kind of step: same line (5, 5), next line (6), a gap (6 to 9), and a
    // new file at an unchanged line number.
    tokens.list.Push(At("a", file, 5));
    tokens.list.Push(At("b", file, 5));
    tokens.list.Push(At("c", file, 6));
    tokens.list.Push(At("d", file, 9));
    tokens.list.Push(At("e", "other.vyk", 9));

    struct Case
    {
        const char* name;
        std::function<bool(TextOutput&)> write;
        std::string expected;
    };
    // A step of one line is a plain newline, while a gap or a new file takes a marker, or a blank
    // line in the pretty form. The GLSL form puts the number 3 where the file name would stand.
    const Case cases[] = {
        {"markers", [&](TextOutput& o) { return o.WriteTokenList(tokens.list); },
         "\n#line 5 \"C:/shaders/common.vyk\"\na b \nc \n#line 9 \"C:/shaders/common.vyk\"\nd \n#line 9 "
         "\"other.vyk\"\ne "},
        {"no markers", [&](TextOutput& o) { return o.WriteTokens(tokens.list.GetRange(), false); },
         "\na b \nc \nd \ne "},
        {"glsl", [&](TextOutput& o) { return o.WriteTokensGlsl(tokens.list.GetRange(), 3); },
         "\n#line 5 3 // #line 5 \\\"C:\\shaders\\common.vyk\\\" (GLSL's #line SUCKS!)\na b \nc "
         "\n#line 9 3 // #line 9 \\\"C:\\shaders\\common.vyk\\\" (GLSL's #line SUCKS!)\nd "
         "\n#line 9 3 // #line 9 \\\"other.vyk\\\" (GLSL's #line SUCKS!)\ne "},
        {"pretty", [&](TextOutput& o) { return o.WriteTokensPretty(tokens.list.GetRange()); },
         "\n\na b \nc \n\nd \n\ne "},
    };
    for (const Case& c : cases)
    {
        TextOutput output;
        output.Init(nullptr);
        ASSERT_TRUE(c.write(output)) << c.name;
        EXPECT_EQ(Content(output), c.expected) << c.name;
        output.Release();
    }
}

TEST(TextOutput, PragmaTokensAndPrettyBraces)
{
    CPreprocessorTest::PooledList tokens;
    tokens.list.Push(At(" once\n", "f", 1, TokenKind::Pragma));
    tokens.list.Push(At("void", "f", 2));
    tokens.list.Push(At("{", "f", 2, TokenKind::Punctuator));
    tokens.list.Push(At("x", "f", 3));
    tokens.list.Push(At(";", "f", 3, TokenKind::Punctuator));
    tokens.list.Push(At("}", "f", 4, TokenKind::Punctuator));
    // This brace closes nothing; the pretty writer still puts it at the left margin.
    tokens.list.Push(At("}", "f", 4, TokenKind::Punctuator));

    TextOutput output;
    output.Init(nullptr);
    ASSERT_TRUE(output.WriteTokens(tokens.list.GetRange(), true));
    EXPECT_EQ(Content(output), "\n#line 1 \"f\"\n#pragma  once\n \nvoid { \nx ; \n} } ");
    output.Reset();
    ASSERT_TRUE(output.WriteTokensPretty(tokens.list.GetRange()));
    EXPECT_EQ(Content(output), "\n\n#pragma  once\n \nvoid {\n    \n    x ; \n    \n}\n\n}\n");
    output.Release();
}

} // namespace TextOutputTests
