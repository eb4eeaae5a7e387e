// Inputs built to hurt: huge tokens, deep nesting, exponential growth. Each must end with
// its result or a clear error, never a crash.
#include "CPreprocessor/Tests/MacroSupport.h"

#include <gtest/gtest.h>

namespace HostileInputTests
{
using CPreprocessorTest::MacroRun;
using Strings = std::vector<std::string>;

constexpr size_t kMiB = 1 << 20;
// Compared with MessageTexts(), whose strings start with the severity, unlike the bare text in a
// Message.
const char* const kTooDeep = "error: Macro expansion nested too deeply.";

// A depth of 3 with the name F gives F(F(F(x))); a depth of 0 gives x alone.
std::string NestedCalls(const char* name, size_t depth)
{
    std::string text;
    for (size_t i = 0; i < depth; ++i)
        text += std::string(name) + "(";
    text += "x";
    text.append(depth, ')');
    return text;
}

TEST(HostileInput, MegabyteIdentifierAndStringLiteral)
{
    MacroRun run;
    const std::string name(kMiB, 'n');
    ASSERT_TRUE(run.Define(name + " 1"));
    ASSERT_TRUE(run.Define("S(x) #x"));
    // The second name is one character shorter and not defined, so it must pass through unchanged.
    // Names that differ only in length, even at this size, may not be taken for each other.
    ASSERT_TRUE(run.Expand(name + " " + name.substr(1)));
    ASSERT_EQ(run.output.m_nCount, 2u);
    EXPECT_EQ(run.Result()[0], "1");
    EXPECT_EQ(run.output.Begin()->Length(), 1u);

    // The literal ends in an escaped quote before its closing quote, so it holds three quotes and
    // one backslash. Stringizing puts a backslash before each of the four and wraps the whole in
    // two new quotes, hence 6 more characters.
    const std::string literal = "\"" + std::string(kMiB, 'q') + "\\\"\"";
    ASSERT_TRUE(run.Expand("S(" + literal + ")"));
    ASSERT_EQ(run.output.m_nCount, 1u);
    const std::string stringized = run.Result()[0];
    EXPECT_EQ(stringized.size(), literal.size() + 6) << "two quotes, and escapes for three quotes and a backslash";
    EXPECT_EQ(stringized.substr(stringized.size() - 9), "qq\\\\\\\"\\\"\"");

    CPreprocessor::MemoryPool strings;
    strings.Init(nullptr);
    // Interning must keep the whole length of the long text. The pool is released after the last
    // look at the tokens.
    ASSERT_TRUE(run.output.InternTexts(nullptr, strings));
    EXPECT_EQ(run.output.Begin()->Length(), stringized.size());
    strings.Release();
}

TEST(HostileInput, HundredThousandNestedParenthesesInAnArgument)
{
    MacroRun run;
    ASSERT_TRUE(run.Define("F(a) [a]"));
    const size_t depth = 100000;
    const std::string argument = std::string(depth, '(') + "x" + std::string(depth, ')');
    ASSERT_TRUE(run.Expand("F(" + argument + ")"));
    // 100,000 opening and 100,000 closing parentheses, the x and the two brackets of the body:
    // 200,003 tokens. Plain parentheses do not count as nested expansions, so the depth limit is
    // not met.
    EXPECT_EQ(run.output.m_nCount, 2 * depth + 3);
    EXPECT_TRUE(run.reporter.messages.empty());

    // The argument loses its last parenthesis and the call gets none of its own, so the end of the
    // text is reached two levels deep.
    ASSERT_FALSE(run.Expand("F(" + argument.substr(0, argument.size() - 1)));
    EXPECT_EQ(run.MessageTexts(), (Strings{"error: Missing ')' in macro expansion"}));
}

// M0 names M1, ..., M<count - 1> names M<count>: expanding Mi nests count - i expansions.
void DefineChain(MacroRun& run, uint32_t count)
{
    // A failed ASSERT leaves this helper but not the test that called it.
    for (uint32_t i = 0; i < count; ++i)
        ASSERT_TRUE(run.Define("M" + std::to_string(i) + " M" + std::to_string(i + 1)));
}

TEST(HostileInput, NestingIsLimitedTo4096Expansions)
{
    const uint32_t limit = CPreprocessor::kMaxExpansionDepth;
    MacroRun run;
    // Defines M0 to M4096; M4097 stays a plain name. Expanding M1 nests 4,097 - 1 = 4,096 times,
    // just the limit, and M0 once more.
    DefineChain(run, limit + 1);
    ASSERT_TRUE(run.Expand("M1"));
    EXPECT_EQ(run.Result(), (Strings{"M" + std::to_string(limit + 1)}));
    EXPECT_TRUE(run.reporter.messages.empty());
    ASSERT_FALSE(run.Expand("M0"));
    EXPECT_EQ(run.MessageTexts(), (Strings{kTooDeep}));
    // M4000 lies on the chain just refused. Were it still marked as in use, it would come out as
    // its own name instead of M4097.
    ASSERT_TRUE(run.Expand("M4000 x")) << "a refused expansion leaves no macro marked as in use";
    EXPECT_EQ(run.Result(), (Strings{"M" + std::to_string(limit + 1), "x"}));

    // Calls nested in arguments count the same way.
    ASSERT_TRUE(run.Define("F(a) a"));
    ASSERT_TRUE(run.Expand(NestedCalls("F", 100)));
    EXPECT_EQ(run.Result(), (Strings{"x"}));
    // The messages are compared as a whole list, so the one from M0 has to go first.
    run.reporter.messages.clear();
    ASSERT_FALSE(run.Expand(NestedCalls("F", limit + 1)));
    EXPECT_EQ(run.MessageTexts(), (Strings{kTooDeep}));
}

TEST(HostileInput, HundredThousandNestedCallsAreRefusedQuickly)
{
    // Each level finds its arguments without rescanning the nest, so refusing costs about as
    // much as reading the input.
    MacroRun run;
    ASSERT_TRUE(run.Define("F(a) a"));
    ASSERT_FALSE(run.Expand(NestedCalls("F", 100000)));
    // One refusal ends the whole expansion: the calls nested beyond the limit add no messages of
    // their own.
    EXPECT_EQ(run.MessageTexts(), (Strings{kTooDeep}));
}

// Has the form of a thread entry, so the result of Expand is dropped and the test reads the
// messages instead.
void* ExpandDeepChain(void* argument)
{
    auto* run = static_cast<MacroRun*>(argument);
    run->Expand("M1");
    return nullptr;
}

TEST(HostileInput, SmallThreadStackEndsNestingEarlierWithTheSameError)
{
    MacroRun run;
    // M1 nests exactly as deep as the limit allows and expands without error in the test above, so
    // the error here comes from the stack. In 512 KiB, 4,096 levels would have just 128 bytes
    // each.
    DefineChain(run, CPreprocessor::kMaxExpansionDepth + 1);
    ASSERT_TRUE(CPreprocessorTest::RunWithStackRoom(ExpandDeepChain, &run, 512 * 1024));
    EXPECT_EQ(run.MessageTexts(), (Strings{kTooDeep}));
}

TEST(HostileInput, ExponentialExpansionOf65536Tokens)
{
    MacroRun run;
    ASSERT_TRUE(run.Define("A0 x x"));
    for (int i = 1; i < 16; ++i)
        ASSERT_TRUE(run.Define("A" + std::to_string(i) + " A" + std::to_string(i - 1) + " A" + std::to_string(i - 1)));
    ASSERT_TRUE(run.Expand("A15", 77));
    EXPECT_EQ(run.output.m_nCount, 65536u);
    for (CPreprocessor::TokenIterator it = run.output.Begin(); it != run.output.End(); ++it)
        ASSERT_EQ(it->m_nLine, 77u);
}

// name1 doubles name0, ..., name<count> doubles name<count - 1>; form is the definition of
// one link, with %1 for the name and %0 for the one before.
void DefineDoublingChain(MacroRun& run, const std::string& form, uint32_t count)
{
    for (uint32_t i = 1; i <= count; ++i)
    {
        std::string definition = form;
        // For i = 3 the form %1 %0 %0 becomes D3 D2 D2. The search ends because the inserted names
        // hold no percent sign. D0 is left undefined and ends the chain.
        for (const auto& [mark, number] : {std::pair{"%1", i}, std::pair{"%0", i - 1}})
            for (size_t at; (at = definition.find(mark)) != std::string::npos;)
                definition.replace(at, 2, "D" + std::to_string(number));
        ASSERT_TRUE(run.Define(definition)) << definition;
    }
}

TEST(HostileInput, DoublingChainsStopAtTheLimitNamingTheMacroUsed)
{
    struct Chain
    {
        const char* label;
        std::string form;
        const char* use; // %n: the last link of the chain
        // The macro written in the line, not the link where the limit was passed. For DROP(D30)
        // that is DROP, although D30 does the growing.
        const char* named;
    };
    // DROP has an empty body, so its row shows that the tokens of an expanded argument count even
    // when none of them reach the output.
    const Chain chains[] = {
        {"object-like", "%1 %0 %0", "%n", "D30"},
        {"function-like", "%1(x) %0(x) %0(x)", "%n(y)", "D30"},
        {"in an argument only", "%1 %0 %0", "DROP(%n)", "DROP"},
        {"stringized", "%1(x) %0(#x x) %0(x)", "%n(y)", "D30"},
    };
    auto use = [](const Chain& chain, uint32_t link) {
        std::string text = std::string("x ") + chain.use;
        return text.replace(text.find("%n"), 2, "D" + std::to_string(link));
    };
    for (const Chain& chain : chains)
    {
        SCOPED_TRACE(chain.label);
        // Gives the expected result of a short chain under the default limits, to compare with the
        // run that was refused before.
        MacroRun fresh;
        ASSERT_TRUE(fresh.Define("DROP(x)"));
        DefineDoublingChain(fresh, chain.form, 4);
        ASSERT_TRUE(fresh.Expand(use(chain, 4)));

        MacroRun run;
        // Thirty doublings would make over a thousand million tokens; the limit of 65,536 stops
        // them after about sixteen.
        run.state.m_nMaxTokensPerExpansion = 1 << 16;
        ASSERT_TRUE(run.Define("DROP(x)"));
        DefineDoublingChain(run, chain.form, 30);
        ASSERT_FALSE(run.Expand(use(chain, 30), 12));
        ASSERT_EQ(run.reporter.messages.size(), 1u);
        const CPreprocessorTest::Message& message = run.reporter.messages[0];
        EXPECT_TRUE(message.error);
        EXPECT_EQ(message.file, "main.vyk");
        EXPECT_EQ(message.line, 12u);
        EXPECT_EQ(message.text, std::string("Expansion of macro '") + chain.named + "' passes 65536 tokens.");

        // Nothing is left marked as in use: the next line expands in full.
        run.reporter.messages.clear();
        ASSERT_TRUE(run.Expand(use(chain, 4)));
        EXPECT_EQ(run.Result(), fresh.Result());
        EXPECT_TRUE(run.reporter.messages.empty());
    }
}

TEST(HostileInput, UsesOfOneRunTogetherStopAtTheRunLimit)
{
    MacroRun run;
    run.state.m_nMaxExpandedTokensPerRun = 1000;
    DefineDoublingChain(run, "%1 %0 %0", 9);
    // D9 gives 2 to the power of 9, or 512 tokens, and a, b and c bring the output to 515.
    ASSERT_TRUE(run.Expand("D9 a b c"));
    EXPECT_EQ(run.output.m_nCount, 515u) << "plain tokens do not count";
    // The count carries over from the call before: 512 + 256 for D8 is 768 and still fits, but
    // another 512 for D9 makes 1,280. The message therefore names D9.
    ASSERT_FALSE(run.Expand("D8 D9", 14));
    EXPECT_EQ(run.MessageTexts(),
              (Strings{"error: Expansions up to macro 'D9' leave more than 1000 tokens in this file."}));
    EXPECT_EQ(run.reporter.messages[0].line, 14u);
}

} // namespace HostileInputTests
