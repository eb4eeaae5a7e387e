/*
 * Defines macros, expands one text line and compares the resulting token spellings and the
 * reported messages. MacroRun does the work: Define and Expand lex their text and pass it to the
 * preprocessor, Result reads the last output, and MessageTexts lists what has been reported since
 * the run was created. A table covers the general rules, and separate tests cover stringizing, the
 * line numbers of tokens and messages, calls that span lines, and the reuse of macro records after
 * #undef. Definitions have to come before the expansion that uses them.
 */
#include "CPreprocessor/Tests/MacroSupport.h"

#include <gtest/gtest.h>

namespace MacroTests
{
using CPreprocessorTest::MacroRun;
using Strings = std::vector<std::string>;

struct Case
{
    const char* name;
    // The order matters: the row that defines X twice expects the later value and a warning.
    Strings definitions; // each after "#define"
    const char* input;
    // False when a definition or the expansion fails; a row does not say which of the two it was.
    // Rows with an empty input expand nothing, so there the definition itself has to fail.
    bool ok;
    Strings result;
    // The complete list in order, so an unexpected warning fails the row too. Each text starts
    // with the "error: " or "warning: " that MessageTexts puts in front. Where two blanks follow
    // the colon, the second one belongs to the message.
    Strings messages;
};

const std::vector<Case>& Cases()
{
    // Two rows worth tracing: with A0 as x x, A1 as A0 A0 and A2 as A1 A1, each level doubles the
    // tokens, so A2 gives 2, 4, then 8 of them. In F((1,2),[3,4]) the parentheses hold their comma
    // but the brackets do not, so the arguments are (1,2) and [3 and 4], and the third is dropped
    // with a warning.
    static const std::vector<Case> cases = {
        {"function-like", {"F(x) (x+1)"}, "F(2)", true, {"(", "2", "+", "1", ")"}, {}},
        {"blank before the parenthesis: object-like", {"F (x)"}, "F(2)", true, {"(", "x", ")", "(", "2", ")"}, {}},
        {"stringize", {"F(x) #x"}, "F(a b)", true, {"\"a b\""}, {}},
        {"stringize a literal", {"F(x) #x"}, "F(\"x\" 'y')", true, {"\"\\\"x\\\" \\'y\\'\""}, {}},
        {"stringize an escaped quote",
         {"F(x) #x"},
         "F(\"a\\\"b\" '\"')",
         true,
         {"\"\\\"a\\\\\\\"b\\\" \\'\\\"\\'\""},
         {}},
        {"stringize a backslash", {"F(x) #x"}, "F(\"a\\\\b\")", true, {"\"\\\"a\\\\\\\\b\\\"\""}, {}},
        {"stringize nothing", {"F(x) #x"}, "F()", true, {"\"\""}, {"warning: Not enough actual parameters to macro"}},
        {"stringize a non-parameter",
         {"F(x) #y"},
         "F(1)",
         false,
         {},
         {"error:  # operator may only be applied to macro parameters."}},
        {"# at the end", {"F(x) x #"}, "", false, {}, {"error: Missing argument to # operator"}},
        {"## at the end", {"F(x) x ##"}, "", false, {}, {"error: ## found at end of replacement list"}},
        {"## at the start", {"G ## x"}, "", false, {}, {"error: ## found at beginning of replacement list"}},
        {"## pastes nothing",
         {"CAT(a,b) a ## b"},
         "CAT(x, y)",
         true,
         {"x", "y"},
         {"warning: Token pasting is not implemented!  Errors may result!"}},
        {"## chain: one warning each pair",
         {"CAT3(a,b,c) a ## b ## c"},
         "CAT3(x,y,z)",
         true,
         {"x", "y", "##", "z"},
         {"warning: Token pasting is not implemented!  Errors may result!"}},
        {"## stays in object-like macros", {"O a ## b"}, "O", true, {"a", "##", "b"}, {}},
        {"variadic", {"F(a, ...) a __VA_ARGS__"}, "F(1, 2, 3)", true, {"1", "2", ",", "3"}, {}},
        {"variadic only",
         {"F(...) [__VA_ARGS__] #__VA_ARGS__"},
         "F(x, (y, z))",
         true,
         {"[", "x", ",", "(", "y", ",", "z", ")", "]", "\"x , ( y , z )\""},
         {}},
        {"too few arguments", {"F(a,b) a"}, "F(1)", true, {"1"}, {"warning: Not enough actual parameters to macro"}},
        {"too many arguments",
         {"F(a,b) a"},
         "F(1,2,3)",
         true,
         {"1"},
         {"warning: Too many actual parameters to macro."}},
        // Only parentheses protect commas.
        {"nested parentheses in an argument",
         {"F(a,b) b a"},
         "F((1,2),[3,4])",
         true,
         {"[", "3", "(", "1", ",", "2", ")"},
         {"warning: Too many actual parameters to macro."}},
        {"never inside its own rescan", {"A A"}, "A", true, {"A"}, {}},
        {"mutual recursion stops", {"A B", "B A"}, "A B", true, {"A", "B"}, {}},
        {"name without parenthesis stays", {"F(x) x"}, "F + F", true, {"F", "+", "F"}, {}},
        {"name as the last token stays", {"F(x) x"}, "a F", true, {"a", "F"}, {}},
        {"missing parenthesis", {"F(x) x"}, "F(1", false, {}, {"error: Missing ')' in macro expansion"}},
        {"missing outer parenthesis", {"F(x) x"}, "F((1)", false, {}, {"error: Missing ')' in macro expansion"}},
        {"stray parenthesis, then a missing one",
         {"F(x) x"},
         "F(1)) F((2)",
         false,
         {},
         {"error: Missing ')' in macro expansion"}},
        {"groups hide commas",
         {"F(a,b) b|a"},
         "F((1,(2,3)),((4),5)) F((x),y)",
         true,
         {"(", "(", "4", ")", ",", "5", ")", "|", "(", "1", ",", "(", "2", ",", "3", ")", ")", "y", "|", "(", "x", ")"},
         {}},
        {"arguments are expanded first", {"ONE 1", "F(x) x x"}, "F(ONE)", true, {"1", "1"}, {}},
        {"macro in its own argument",
         {"F(x) (x+1)"},
         "F(F(2))",
         true,
         {"(", "(", "2", "+", "1", ")", "+", "1", ")"},
         {}},
        {"arguments of an inner call stay apart", {"F(a,b) a-b"}, "F(1, F(2, 3))", true, {"1", "-", "2", "-", "3"}, {}},
        {"rescan finds new calls", {"G(x) <x>", "F(x) G(x)"}, "F(1)", true, {"<", "1", ">"}, {}},
        {"exponential", {"A0 x x", "A1 A0 A0", "A2 A1 A1"}, "A2", true, {"x", "x", "x", "x", "x", "x", "x", "x"}, {}},
        {"redefinition warns", {"X 1", "X 2"}, "X", true, {"2"}, {"warning: Symbol is being redefined."}},
        {"reserved names are not defined",
         {"__LINE__ 5"},
         "__LINE__",
         true,
         {"__LINE__"},
         {"warning: Attempting to redefine a reserved identifier.  #define ignored."}},
        {"no name", {"3 x"}, "", false, {}, {"error: Expected an identifier"}},
        {"bad parameter list", {"F(a,) a"}, "", false, {}, {"error: Syntax error in macro parameter list."}},
        {"empty variadic list", {"F(  ...) __VA_ARGS__"}, "F(a,b)", true, {"a", ",", "b"}, {}},
    };
    return cases;
}

TEST(Macros, DefinitionAndExpansion)
{
    for (const Case& c : Cases())
    {
        // Macros and messages last as long as the run, so each row needs its own.
        MacroRun run;
        bool ok = true;
        // After the first failure the remaining definitions are not tried, so they cannot add
        // messages.
        for (const std::string& definition : c.definitions)
            ok = ok && run.Define(definition);
        if (ok && *c.input)
            ok = run.Expand(c.input);
        EXPECT_EQ(ok, c.ok) << c.name;
        // What a failed expansion leaves in the output is not compared; its messages still are.
        if (c.ok)
        {
            EXPECT_EQ(run.Result(), c.result) << c.name;
        }
        EXPECT_EQ(run.MessageTexts(), c.messages) << c.name;
    }
}

// # takes the argument as the call wrote it; only a parameter without # stands for the
// expanded argument.
TEST(Macros, StringizedOperandsAreTheArgumentsAsWritten)
{
    // Every operand runs with all seven definitions in place, so VALUE and F would expand wherever
    // the argument is not kept as written.
    const Strings definitions = {"str(s) # s",       "xstr(s) str(s)",         "VALUE 42",    "F(x) [x]",
                                 "pair(a, b) #a #b", "vstr(...) #__VA_ARGS__", "both(x) #x x"};
    struct Operand
    {
        const char* name;
        const char* input;
        Strings result;
    };
    // The raw strings need the x delimiter because a result such as "F ( VALUE )" contains a
    // parenthesis followed by a quote, which would end a plain raw string. In xstr(VALUE) the
    // parameter has no #, so it becomes 42 before str sees it. In pair(, VALUE) the comma makes
    // the first argument present but empty, which gives "" and no warning.
    const Operand operands[] = {
        {"a macro name", "str(VALUE)", {R"x("VALUE")x"}},
        {"a call", "str(F(VALUE))", {R"x("F ( VALUE )")x"}},
        {"expanded by an outer macro first", "xstr(VALUE)", {R"x("42")x"}},
        {"a string with quotes and backslashes", R"x(str("VALUE \"q\" \\"))x", {R"x("\"VALUE \\\"q\\\" \\\\\"")x"}},
        {"an empty argument", "pair(, VALUE)", {R"x("")x", R"x("VALUE")x"}},
        {"variadic arguments", "vstr(VALUE, F(2))", {R"x("VALUE , F ( 2 )")x"}},
        {"stringized and substituted", "both(VALUE)", {R"x("VALUE")x", "42"}},
    };
    for (const Operand& operand : operands)
    {
        SCOPED_TRACE(operand.name);
        // A fresh run also starts with no messages, which the last check in the loop relies on.
        MacroRun run;
        for (const std::string& definition : definitions)
            ASSERT_TRUE(run.Define(definition)) << definition;
        ASSERT_TRUE(run.Expand(operand.input));
        EXPECT_EQ(run.Result(), operand.result);
        EXPECT_TRUE(run.reporter.messages.empty());
    }
}

TEST(Macros, PlacesOfResultsAndMessages)
{
    MacroRun run;
    ASSERT_TRUE(run.Define("F(x) (x+1)", 3));
    ASSERT_TRUE(run.Define("O F(x)", 4));
    ASSERT_TRUE(run.Expand("F(2) O", 12));
    // F(2) gives the five tokens ( 2 + 1 ), and O becomes F(x), which gives another five.
    ASSERT_EQ(run.output.m_nCount, 10u);
    for (CPreprocessor::TokenIterator it = run.output.Begin(); it != run.output.End(); ++it)
    {
        EXPECT_EQ(it->m_nLine, 12u) << "every token has the line of the macro name";
        EXPECT_STREQ(it->m_pFile, "main.vyk");
    }

    // Warnings about a call are at the current line; about pasting, at the first operand.
    ASSERT_TRUE(run.Define("CAT(a,b) a ## b", 5));
    ASSERT_TRUE(run.Define("P p", 6));
    ASSERT_TRUE(run.Define("G(a) CAT(a, q)", 7));
    ASSERT_TRUE(run.Expand("F(1,2) CAT(P, q) G(1)", 12));
    // Expand clears the output but not the messages, so the count also shows that the first
    // expansion above reported nothing.
    ASSERT_EQ(run.reporter.messages.size(), 3u);
    EXPECT_EQ(run.reporter.messages[0].line, 20u) << "too many: the current line";
    EXPECT_EQ(run.reporter.messages[1].line, 12u) << "paste in a call on line 12";
    EXPECT_EQ(run.reporter.messages[2].line, 12u) << "the argument 1 came from line 12";
    for (const auto& message : run.reporter.messages)
        EXPECT_FALSE(message.error);

    // A definition error names the current line.
    EXPECT_FALSE(run.Define("H(x) #", 30));
    EXPECT_EQ(run.reporter.messages.back().line, 20u);
    EXPECT_EQ(run.reporter.messages.back().file, "main.vyk");
}

TEST(Macros, FunctionLikeCallSpansLinesOfAGroup)
{
    MacroRun run;
    ASSERT_TRUE(run.Define("F(a,b) b a"));
    // The line breaks are plain blanks to the lexer, so the range holds x F ( 1 , 2 ) y and the
    // call finds its parenthesis two tokens after x. With a as 1 and b as 2 the body gives 2 1.
    ASSERT_TRUE(run.Expand("x F\n(1,\n2) y"));
    EXPECT_EQ(run.Result(), (Strings{"x", "2", "1", "y"}));
}

TEST(Macros, UndefRemovesAndRecyclesTheRecord)
{
    // Declared before the run, because the run's destructor still releases memory through it.
    CPreprocessorTest::CountingAllocator counting;
    MacroRun run(&counting);
    ASSERT_TRUE(run.Define("X 1"));
    // Kept for its address, which is compared again after the record has been given up.
    CPreprocessor::Macro* first = run.state.m_macros.Find("X", "X" + 1);
    ASSERT_NE(first, nullptr);
    ASSERT_TRUE(run.Undef("X"));
    EXPECT_EQ(run.state.m_macros.Find("X", "X" + 1), nullptr);
    ASSERT_TRUE(run.Expand("X"));
    EXPECT_EQ(run.Result(), (Strings{"X"}));

    // Removing a name that was never defined is silent: the list below has entries for the other
    // two calls only. The empty directive reports an error and still returns true.
    ASSERT_TRUE(run.Undef("NEVER"));
    ASSERT_TRUE(run.Undef("Y extra"));
    ASSERT_TRUE(run.Undef("")) << "#undef does not fail the run";
    EXPECT_EQ(run.MessageTexts(),
              (Strings{"warning: Unexpected tokens following #undef directive", "error: Expected an identifier."}));

    // Neither the macro record nor the tokens of the next definition may need new memory. The
    // strings that MacroRun keeps come from the standard allocator and are not counted here.
    const size_t allocations = counting.Allocations();
    ASSERT_TRUE(run.Define("Z 2"));
    EXPECT_EQ(run.state.m_macros.Find("Z", "Z" + 1), first) << "the recycled record is taken first";
    EXPECT_EQ(counting.Allocations(), allocations);
}

} // namespace MacroTests
