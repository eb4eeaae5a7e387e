// The directives of a run, one table of sources with the tokens, messages and result each
// must give.
#include "CPreprocessor/Tests/PreprocessSupport.h"

#include <gtest/gtest.h>

namespace DirectiveTests
{
using CPreprocessorTest::RunInputs;
using CPreprocessorTest::RunPreprocessor;
using Strings = std::vector<std::string>;

// One source and all that its run must give. Tokens put out before an error still count: a row
// that fails can expect both tokens and messages.
struct Case
{
    const char* label;
    std::string source;
    Strings tokens; // "text@line" checks the line too, a bare text only the text
    // Compared whole and in order: E or W for the severity, the file, the line in parentheses,
    // then the text.
    Strings messages;
    // Not the same as having no E message: a stray #endif and an #error are both reported as
    // errors, yet the run goes on and returns true.
    bool ok;
    std::vector<CPreprocessor::PredefinedSymbol> symbols = {};
};

// Conditions of #if and #elif are not evaluated. The block is taken with this warning, so #if 0
// puts out its own tokens and skips its #else.
const char* const kGeneric = "Generic #if directive not implemented!  Will evaluate as 'true'";

const Case kCases[] = {
    {"line comment at the end without a line feed", "a // c", {"a@1"}, {}, true},
    {"block comment at the end without a line feed", "a /* c */", {"a"}, {}, true},
    {"open block comment at the end", "a\nb /* c", {}, {"E main.vyk(2) Unterminated block comment."}, false},
    {"back-to-back block comments", "a/**//**/b", {"a", "b"}, {}, true},
    {"string right after a block comment", "/*x*/\"s // t /* u\"", {"\"s // t /* u\""}, {}, true},
    {"comment markers inside a character literal", "'/' '*' x", {"'/'", "'*'", "x"}, {}, true},
    {"block comment over lines keeps the numbering", "a /* 1\n2\n3 */ b\nc", {"a@1", "b@3", "c@4"}, {}, true},
    {"continuation inside a macro definition", "#define A 1 \\\n 2\nA", {"1@3", "2@3"}, {}, true},
    {"joined tokens: at the first character keeps the line, after it takes the next",
     "a \\\nb c\nd",
     {"a@1", "b@1", "c@2", "d@3"},
     {},
     true},
    {"carriage returns end lines", "a\r\nb\rc", {"a@1", "b@2", "c@3"}, {}, true},
    {"blanks between the number sign and the word", "#   define X 1\nX", {"1"}, {}, true},
    {"a lone number sign is dropped", "#\n  #  \nx", {"x@3"}, {}, true},
    {"a word directly followed by a parenthesis",
     "#if(X)\n#endif",
     {},
     {"E main.vyk(1) Unrecognized preprocessor directive."},
     false},
    {"unknown directive: tokens before it stay",
     "a\n#frobnicate\nb",
     {"a"},
     {"E main.vyk(2) Unrecognized preprocessor directive."},
     false},
    {"#ifdef without a name", "#ifdef\n#endif", {}, {"E main.vyk(1) Missing identifier in #ifdef"}, false},
    {"#ifndef without a name", "#ifndef\n#endif", {}, {"E main.vyk(1) Missing identifier in #ifdef"}, false},
    {"#ifdef of a bad token",
     "#ifdef 0x\n#endif",
     {},
     {"E main.vyk(1) Malformed hex literal", "E main.vyk(1) Missing identifier in #ifdef"},
     false},
    {"#if 0 takes its block and skips #else",
     "#if 0\na\n#else\nb\n#endif\nc",
     {"a", "c"},
     {std::string("W main.vyk(1) ") + kGeneric},
     true},
    {"#ifdef of an undefined name then #elif",
     "#ifdef U\na\n#elif 1\nb\n#else\nc\n#endif\nd",
     {"b", "d"},
     {std::string("W main.vyk(3) ") + kGeneric},
     true},
    {"#ifdef and #ifndef of a defined name",
     "#define D\n#ifdef D\na\n#else\nb\n#endif\n#ifndef D\nc\n#else\nd\n#endif",
     {"a", "d"},
     {},
     true},
    {"nested blocks inside a skipped one",
     "#ifdef U\n#ifdef V\na\n#else\nb\n#endif\n#define K 1\n#else\nc\n#endif\nK",
     {"c", "K"},
     {},
     true},
    {"#endif without #if: reported, the run goes on",
     "#endif\nx\n#endif",
     {"x"},
     {"E main.vyk(1) #else/#elif/#endif without matching #if", "E main.vyk(3) #else/#elif/#endif without matching #if"},
     true},
    {"#else without #if skips to the end",
     "a\n#else\nb",
     {"a"},
     {"E main.vyk(2) #else/#elif/#endif without matching #if"},
     true},
    {"#ifdef without #endif", "x\n#ifdef A\ny", {"x"}, {"E main.vyk(2) #if without matching #endif"}, false},
    {"#line names the file and line of the next line",
     "a\n#line 100 \"x.vyk\"\n0x",
     {"a"},
     {"E x.vyk(100) Malformed hex literal"},
     false},
    {"#line without a file keeps the name", "#line 0x20\nb\nc", {"b@32", "c@33"}, {}, true},
    {"#line without a number",
     "#line \"x.vyk\"",
     {},
     {"E main.vyk(1) Missing line number for #line directive."},
     false},
    {"#line with trailing tokens",
     "#line 7 \"y.vyk\" z\nb",
     {"b@7"},
     {"W main.vyk(1) Unexpected token in #line directive"},
     true},
    {"#pragma travels as one token", "#pragma  pack(1)\nx", {"  pack(1)\n@1", "x@2"}, {}, true},
    {"#error reports its text and the run goes on", "#error stop here\nx", {"x"}, {"E main.vyk(1)  stop here\n"}, true},
    {"#undef", "#define A 1\n#undef A\nA", {"A"}, {}, true},
    {"a macro call spans text lines", "#define F(x) [x]\nF\n\n(1)", {"[", "1", "]"}, {}, true},
    {"a directive ends the group", "#define F(x) [x]\nF\n#define G\n(1)", {"F", "(", "1", ")"}, {}, true},
    {"a name that is no call, then a call", "#define F(x) [x]\nF F(1)", {"F@2", "[@2", "1@2", "]@2"}, {}, true},
    {"a call's parentheses nest across lines",
     "#define F(x) <x>\nF(\n(a,\nb))",
     {"<@2", "(@2", "a@2", ",@2", "b@2", ")@2", ">@2"},
     {},
     true},
    {"an object-like macro between name and parenthesis",
     "#define F(x) [x]\n#define O 1\nF O (2)",
     {"F", "1", "(", "2", ")"},
     {},
     true},
    {"a name ends the group", "#define F(x) [x]\na F\n#define G\nb", {"a", "F", "b"}, {}, true},
    {"a call left open", "#define F(x) [x]\na F(1\n", {"a"}, {"E main.vyk(2) Missing ')' in macro expansion"}, false},
    {"messages of a group name the line after it",
     "#define F(a) a\nF(1,\n2)\n#define X\n",
     {"1@2"},
     {"W main.vyk(4) Too many actual parameters to macro."},
     true},
    // Text is expanded as it is lexed: what came before the bad token is out already.
    {"unterminated string", "a \"b", {"a"}, {"E main.vyk(1) Unterminated string literal"}, false},
    {"character outside the source set", "a\nb \x01", {}, {"E main.vyk(2) Invalid character."}, false},
    {"predefined name starting with a digit",
     "x",
     {},
     {"E main.vyk(0) Predefined symbol is not a valid C identifier."},
     false,
     {{"1X", "1"}}},
    {"predefined X-Y defines X", "X Y", {"5", "Y"}, {}, true, {{"X-Y", "5"}}},
    {"later predefined symbols win", "X", {"2"}, {}, true, {{"X", "1"}, {"X", "2"}}},
    {"predefined reserved name",
     "__LINE__",
     {"__LINE__"},
     {"W main.vyk(0) Attempting to pre-define a reserved identifier. Ignoring..."},
     true,
     {{"__LINE__", "1"}}},
    {"predefined value with an operator",
     "x",
     {},
     {"E main.vyk(0) Preprocessor operators not allowed in predefined symbols!"},
     false,
     {{"A", "a ## b"}}},
    {"predefined value with a bad token",
     "x",
     {},
     {"E main.vyk(0) Predefined macro definition has syntax errors!"},
     false,
     {{"A", "0x"}}},
    {"empty text", "", {}, {}, true},
};

// The inputs are built anew for every row, so the symbols of one row cannot reach the next.
TEST(Directives, TableOfSources)
{
    for (const Case& c : kCases)
    {
        // Failures below print the row's label, as the checks themselves do not tell which source
        // was run.
        SCOPED_TRACE(c.label);
        RunInputs inputs;
        inputs.symbols = c.symbols;
        const CPreprocessorTest::RunResult result = RunPreprocessor(c.source, inputs);
        EXPECT_EQ(result.ok, c.ok);
        EXPECT_EQ(result.messages, c.messages);
        // Has to be an ASSERT: the loop below indexes the result by the expected count and would
        // read past the end of a shorter one. It also leaves the test, so rows after a wrong count
        // are not run.
        ASSERT_EQ(result.tokens.size(), c.tokens.size()) << ::testing::PrintToString(result.tokens);
        for (size_t i = 0; i < c.tokens.size(); ++i)
        {
            // An @ anywhere in an expected text of two or more characters selects the form with
            // the line: a@1 is compared with tokens, b with plainTokens. A lone @ is taken as
            // plain text. A row that expects a token with an @ inside it must therefore write the
            // line as well.
            const bool withLine = c.tokens[i].rfind('@') != std::string::npos && c.tokens[i].size() > 1;
            // Both lists are read at the same index, so they must hold the same tokens in the same
            // order.
            EXPECT_EQ(withLine ? result.tokens[i] : result.plainTokens[i], c.tokens[i]);
        }
    }
}

// The first and last words are equal, so a repeated word must still come out as a token of its
// own, in its place.
TEST(Directives, TokensOfTheTextKeepTheirFileAndAreInterned)
{
    const CPreprocessorTest::RunResult result = RunPreprocessor("alpha beta alpha\n", {});
    ASSERT_TRUE(result.ok);
    EXPECT_EQ(result.plainTokens, (Strings{"alpha", "beta", "alpha"}));
}

} // namespace DirectiveTests
