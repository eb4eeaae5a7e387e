// Sources built to hurt a whole run: each ends with a result or a message, never a crash.
#include "CPreprocessor/Tests/PreprocessSupport.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <random>
#include <unordered_map>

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

// A zero byte is a control character like any other: refused at its line, never taken for
// the end of the text (which would drop the rest unseen). Inside a comment it goes with the
// comment.
TEST(PreprocessHostile, ZeroByteIsAnInvalidCharacter)
{
    using namespace std::string_literals;
    struct Case
    {
        std::string source;
        bool ok;
        Strings tokens;
        Strings messages;
    };
    const Case cases[] = {
        {"int a;\nb\0c\n#include \"missing.h\"\n"s, false, {}, {"E main.vyk(2) Invalid character."}},
        {"a\n\"x\0\"\n"s, false, {}, {"E main.vyk(2) Invalid character."}},
        {"a\nb\0"s, false, {}, {"E main.vyk(2) Invalid character."}},
        {"a // x\0y\nb /* \0 */ c"s, true, {"a@1", "b@2", "c@2"}, {}},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.source);
        const CPreprocessorTest::RunResult result = RunPreprocessor(c.source);
        EXPECT_EQ(result.ok, c.ok);
        if (c.ok)
        {
            EXPECT_EQ(result.tokens, c.tokens);
        }
        EXPECT_EQ(result.messages, c.messages);
    }

    // In an included file: that file and its line.
    CPreprocessorTest::SourceTree tree;
    const std::string header = tree.Write("h.vyk", "x\ny\0z\n"s);
    const std::string folder = tree.Path("");
    const char* folders[] = {folder.c_str()};
    CPreprocessor::DefaultIncludeHandler handler;
    handler.Init(folders, 1, false);
    CPreprocessorTest::RunInputs inputs;
    inputs.quote = &handler;
    const CPreprocessorTest::RunResult result = RunPreprocessor("#include \"h.vyk\"\nafter\n", inputs);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.messages, (Strings{"E " + header + "(2) Invalid character."}));
}

} // namespace PreprocessHostileTests

namespace PreprocessHostileTests
{

// Refuses one allocation: the one of the given size, or the one of the given number.
class RefusingAllocator final : public Platform::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        const bool refuse = size == refusedSize || count++ == refusedNumber;
        refused |= refuse;
        return refuse ? nullptr : Platform::GetDefaultAllocator()->Allocate(size, alignment);
    }
    void Free(void* pointer) override { Platform::GetDefaultAllocator()->Free(pointer); }

    size_t refusedSize = 0;
    size_t refusedNumber = SIZE_MAX;
    size_t count = 0;
    bool refused = false;
};

// Keeps the most bytes it had handed out at once.
class PeakAllocator final : public Platform::Allocator
{
public:
    void* Allocate(size_t size, size_t alignment) override
    {
        void* block = Platform::GetDefaultAllocator()->Allocate(size, alignment);
        if (block)
        {
            sizes[block] = size;
            peak = std::max(peak, current += size);
        }
        return block;
    }
    void Free(void* pointer) override
    {
        if (auto found = sizes.find(pointer); found != sizes.end())
        {
            current -= found->second;
            sizes.erase(found);
        }
        Platform::GetDefaultAllocator()->Free(pointer);
    }

    std::unordered_map<void*, size_t> sizes;
    size_t current = 0;
    size_t peak = 0;
};

TEST(PreprocessHostile, LongLineIsExpandedAsItIsLexed)
{
    // A 256 KiB line with calls, object-like macros and plain tokens: the run's own memory
    // (its output and strings are the caller's) must not grow with the line.
    std::string source = "#define F(a, b) (a + b)\n#define O o\n";
    const std::string fragment = "x = F(y, O) * F((1, 2), z) + w; ";
    while (source.size() < (size_t(256) << 10))
        source += fragment;
    PeakAllocator allocator;
    CPreprocessorTest::RunInputs inputs;
    inputs.allocator = &allocator;
    const CPreprocessorTest::RunResult result = RunPreprocessor(source + "\nend", inputs);
    ASSERT_TRUE(result.ok);
    ASSERT_EQ(result.plainTokens.size() % 20, 1u);
    EXPECT_EQ(
        std::vector<std::string>(result.plainTokens.begin(), result.plainTokens.begin() + 20),
        (Strings{"x", "=", "(", "y", "+", "o", ")", "*", "(", "(", "1", ",", "2", ")", "+", "z", ")", "+", "w", ";"}));
    // Holding the line's tokens would take some 30 times the line.
    EXPECT_LT(allocator.peak, source.size());
}

TEST(PreprocessHostile, LineTableAllocationFailureFailsTheRun)
{
    // Three physical and three logical lines: 3 * (32 + 4) + 3 * 16 bytes.
    RefusingAllocator allocator;
    allocator.refusedSize = 3 * (sizeof(CPreprocessor::LogicalLine) + 4) + 3 * sizeof(CPreprocessor::PhysicalLine);
    CPreprocessorTest::RunInputs inputs;
    inputs.allocator = &allocator;
    const CPreprocessorTest::RunResult result = RunPreprocessor("a\nb\n", inputs);
    EXPECT_TRUE(allocator.refused);
    EXPECT_FALSE(result.ok);
    EXPECT_EQ(result.messages, (Strings{"E main.vyk(0) Out of memory while preprocessing."}));
}

TEST(PreprocessHostile, EveryRefusedAllocationIsAFailureWithAMessage)
{
    CPreprocessorTest::SourceTree tree;
    tree.Write("h.vyk", "#define H(x) [x]\nheader\n");
    const std::string folder = tree.Path("");
    const char* folders[] = {folder.c_str()};
    CPreprocessor::DefaultIncludeHandler handler;
    handler.Init(folders, 1, false);
    const std::string source = "#include \"h.vyk\"\n#define S(x) #x\n#pragma p\nS(a b) H(1)\n#error e\n";
    for (size_t number = 0;; ++number)
    {
        SCOPED_TRACE(number);
        RefusingAllocator allocator;
        allocator.refusedNumber = number;
        CPreprocessorTest::RunInputs inputs;
        inputs.allocator = &allocator;
        inputs.quote = &handler;
        inputs.symbols = {{"P", "1 2"}};
        const CPreprocessorTest::RunResult result = RunPreprocessor(source, inputs);
        if (!allocator.refused)
        {
            EXPECT_TRUE(result.ok);
            EXPECT_EQ(result.plainTokens, (Strings{"header", " p\n", "\"a b\"", "[", "1", "]"}));
            break;
        }
        EXPECT_FALSE(result.ok);
        EXPECT_FALSE(result.messages.empty());
        ASSERT_LT(number, 1000u);
    }
}

} // namespace PreprocessHostileTests
