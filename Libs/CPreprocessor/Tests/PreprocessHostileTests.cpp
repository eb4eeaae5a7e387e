// Sources built to hurt a whole run: each ends with a result or a message, never a crash.
#include "CPreprocessor/Tests/PreprocessSupport.h"

#include <gtest/gtest.h>

#include <random>

namespace PreprocessHostileTests
{
using CPreprocessorTest::RunPreprocessor;
using Strings = std::vector<std::string>;

constexpr size_t k16MiB = size_t(16) << 20;

TEST(PreprocessHostile, BinaryGarbageIsRefused)
{
    std::mt19937 random(99);
    for (int round = 0; round < 8; ++round)
    {
        std::string garbage(64 * 1024, '\0');
        for (char& c : garbage)
            c = static_cast<char>(random() % 255 + 1); // no zero: the whole text is read
        const CPreprocessorTest::RunResult result = RunPreprocessor(garbage);
        EXPECT_FALSE(result.ok);
        ASSERT_EQ(result.messages.size(), 1u);
        EXPECT_TRUE(result.messages[0].find("Invalid character.") != std::string::npos ||
                    result.messages[0].find("Unterminated block comment.") != std::string::npos)
            << result.messages[0];
    }
}

TEST(PreprocessHostile, SixteenMebibyteLines)
{
    // One line of long words, then one line that is a single comment.
    std::string words;
    words.reserve(k16MiB + 16);
    while (words.size() < k16MiB)
        words += std::string(4095, 'w') + " ";
    CPreprocessorTest::RunResult result = RunPreprocessor("#define w W\n" + words + "\nend");
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.plainTokens.size(), k16MiB / 4096 + 1);
    EXPECT_EQ(result.plainTokens[0].size(), 4095u);
    EXPECT_EQ(result.tokens.back(), "end@3");

    result = RunPreprocessor("a //" + std::string(k16MiB, '/') + "\nb");
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.tokens, (Strings{"a@1", "b@2"}));
}

std::string NestedIfdefs(size_t depth, const char* name)
{
    std::string text;
    for (size_t i = 0; i < depth; ++i)
        text += std::string("#ifdef ") + name + "\n";
    text += "inner\n";
    for (size_t i = 0; i < depth; ++i)
        text += "#endif\n";
    return text + "outer";
}

TEST(PreprocessHostile, HundredThousandNestedIfdefs)
{
    const size_t depth = 100000;
    CPreprocessorTest::RunResult result = RunPreprocessor("#define D\n" + NestedIfdefs(depth, "D"));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.plainTokens, (Strings{"inner", "outer"}));
    EXPECT_TRUE(result.messages.empty());

    result = RunPreprocessor(NestedIfdefs(depth, "U"));
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.plainTokens, (Strings{"outer"}));

    // The last #endif missing: the outermost block has none.
    std::string open = NestedIfdefs(depth, "U");
    open.erase(open.rfind("#endif"), 7);
    result = RunPreprocessor(open);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.messages, (Strings{"E main.vyk(1) #if without matching #endif"}));
}

TEST(PreprocessHostile, UnterminatedIfdefAtTheEnd)
{
    for (const char* source : {"x\n#ifdef A", "x\n#ifndef A\n", "x\n#ifdef A\n#else"})
    {
        SCOPED_TRACE(source);
        const CPreprocessorTest::RunResult result = RunPreprocessor(source);
        EXPECT_FALSE(result.ok);
        EXPECT_EQ(result.messages, (Strings{"E main.vyk(2) #if without matching #endif"}));
    }
}

TEST(PreprocessHostile, ZeroByteEndsTheText)
{
    const std::string source("a\nb\0c\n#error never\n", 20);
    const CPreprocessorTest::RunResult result = RunPreprocessor(source);
    EXPECT_TRUE(result.ok);
    EXPECT_EQ(result.plainTokens, (Strings{"a", "b"}));
    EXPECT_TRUE(result.messages.empty());
}

} // namespace PreprocessHostileTests
