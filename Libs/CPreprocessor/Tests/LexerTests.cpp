/*
 * Runs the lexer over small texts and compares token kinds, spellings and flags. One shared table
 * of inputs goes through ExpectTokens twice, once as a terminated string and once as a bare range,
 * so both ways of filling a TokenList must give the same tokens. The other tests go below the
 * list: they call Lex for a single token with a chosen end pointer, and the Scan functions
 * directly, where a returned begin pointer means that nothing was recognised.
 */
#include "CPreprocessor/Tests/TestSupport.h"

#include <gtest/gtest.h>

#include <cstring>
#include <memory>

namespace LexerTests
{
using namespace CPreprocessor;
using CPreprocessorTest::PooledList;

struct Expected
{
    TokenKind kind;
    const char* text;
    // The whole flag word is compared, so an extra flag fails a row just as a lacking one does,
    // and 0 demands that no flag is set. For example, "1e+" keeps its sign in the text but must
    // carry neither NF_EXPONENT nor NF_EXP_PLUS, because no digit follows.
    uint32_t flags;
};

constexpr TokenKind P = TokenKind::Punctuator;
constexpr TokenKind N = TokenKind::Number;
constexpr TokenKind I = TokenKind::Identifier;
constexpr TokenKind C = TokenKind::CharLiteral;
constexpr TokenKind S = TokenKind::StringLiteral;

struct Case
{
    const char* input;
    std::vector<Expected> tokens;
};

const std::vector<Case>& Cases()
{
    // Built on the first call and kept until the program ends, so the returned reference stays
    // valid.
    static const std::vector<Case> cases = {
        {"a+=b", {{I, "a", 0}, {P, "+=", 0}, {I, "b", 0}}},
        {"x<<=2", {{I, "x", 0}, {P, "<<=", 0}, {N, "2", NF_DECIMAL}}},
        {"...", {{P, "...", 0}}},
        {"p->q", {{I, "p", 0}, {P, "->", 0}, {I, "q", 0}}},
        {"A::B", {{I, "A", 0}, {P, "::", 0}, {I, "B", 0}}},
        {"a ## b#c", {{I, "a", 0}, {P, "##", 0}, {I, "b", 0}, {P, "#", 0}, {I, "c", 0}}},
        {"a.b `\\", {{I, "a", 0}, {P, ".", 0}, {I, "b", 0}, {P, "`", 0}, {P, "\\", 0}}},
        {".5", {{N, ".5", NF_FLOAT}}},
        {"5.", {{N, "5.", NF_FLOAT}}},
        {"1e", {{N, "1e", NF_FLOAT | TF_MALFORMED_FLOAT}}},
        {"1e+", {{N, "1e+", NF_FLOAT | TF_MALFORMED_FLOAT}}},
        {"1e+5", {{N, "1e+5", NF_FLOAT | NF_EXPONENT | NF_EXP_PLUS}}},
        {"2.5E-3f", {{N, "2.5E-3f", NF_FLOAT | NF_EXPONENT | NF_EXP_MINUS | NF_SUFFIX_F}}},
        {"0", {{N, "0", NF_OCTAL}}},
        {"09", {{N, "09", NF_OCTAL | TF_BAD_OCTAL_DIGIT}}},
        {"0x1F", {{N, "0x1F", NF_HEX}}},
        {"0x", {{N, "0x", NF_HEX | TF_MALFORMED_HEX}}},
        {"0x;", {{N, "0x", NF_HEX | TF_MALFORMED_HEX}, {P, ";", 0}}},
        {"0x1q", {{N, "0x1q", NF_HEX | TF_BAD_SUFFIX}}},
        {"12abc", {{N, "12abc", NF_DECIMAL | TF_BAD_SUFFIX}}},
        {"1.5f)", {{N, "1.5f", NF_FLOAT | NF_SUFFIX_F}, {P, ")", 0}}},
        {"1uLL 2.0fh 3l",
         {{N, "1uLL", NF_DECIMAL | NF_SUFFIX_U | NF_SUFFIX_LL},
          {N, "2.0fh", NF_FLOAT | NF_SUFFIX_F | NF_SUFFIX_H},
          {N, "3l", NF_DECIMAL | NF_SUFFIX_L}}},
        {"'a", {{C, "'a", TF_UNTERMINATED}}},
        {"'\\'", {{C, "'\\'", TF_UNTERMINATED}}},
        {"'\\\\' x", {{C, "'\\\\'", 0}, {I, "x", 0}}},
        {"\"say \\\"hi\\\"\" x", {{S, "\"say \\\"hi\\\"\"", 0}, {I, "x", 0}}},
        {"\"abc", {{S, "\"abc", TF_UNTERMINATED}}},
        {"$name @attr _x9", {{I, "$name", 0}, {I, "@attr", 0}, {I, "_x9", 0}}},
        // Characters that start no token are skipped; bytes outside ASCII among them.
        {"x \x80\xC3\xA9 y", {{I, "x", 0}, {I, "y", 0}}},
        {" \t\r\n\v\f", {}},
    };
    return cases;
}

void ExpectTokens(const Case& c, const TokenList& list, const char* how)
{
    // A fatal failure leaves this helper, so the loop below cannot index past c.tokens when the
    // list is longer than expected. The calling test goes on with its next check.
    ASSERT_EQ(list.m_nCount, c.tokens.size()) << how << ": " << c.input;
    size_t i = 0;
    for (TokenIterator it = list.Begin(); it != list.End(); ++it, ++i)
    {
        const Expected& expected = c.tokens[i];
        EXPECT_EQ(it->m_eKind, expected.kind) << how << ": " << c.input << " token " << i;
        EXPECT_EQ(CPreprocessorTest::Text(*it), expected.text) << how << ": " << c.input << " token " << i;
        EXPECT_EQ(it->m_nFlags, expected.flags) << how << ": " << c.input << " token " << i;
        // File and line are fixed here, so callers have to append with "in.vyk" and 7.
        EXPECT_STREQ(it->m_pFile, "in.vyk");
        EXPECT_EQ(it->m_nLine, 7u);
    }
}

TEST(Lexer, TokensKindsAndFlags)
{
    for (const Case& c : Cases())
    {
        PooledList terminated;
        ASSERT_TRUE(terminated.list.AppendFromText(c.input, "in.vyk", 7));
        ExpectTokens(c, terminated.list, "terminated");

        // The same bytes in a heap block of their exact size: reading past the end would be
        // caught by the address sanitizer.
        const size_t length = std::strlen(c.input);
        // An empty input would still get a one-byte block, while the range passed below stays
        // empty. No terminator is copied, so only the end pointer can stop the lexer.
        std::unique_ptr<char[]> copy(new char[length ? length : 1]);
        std::memcpy(copy.get(), c.input, length);
        PooledList exact;
        ASSERT_TRUE(exact.list.AppendFromRange(copy.get(), copy.get() + length, "in.vyk", 7));
        ExpectTokens(c, exact.list, "exact");
    }
}

TEST(Lexer, RangeEndCutsTokens)
{
    // The range ends inside the text: nothing at or after the end is looked at.
    struct Cut
    {
        const char* text;
        size_t length;
        TokenKind kind;
        const char* token;
        uint32_t flags;
    };
    // Each length cuts the text at a point where the next character would change the token. With 2
    // of "..." the lexer sees two dots, which form no longer punctuator, so the token is a single
    // ".". With 3 of the quoted text the range ends right after the backslash, so the escape has
    // no second character and the literal is unterminated.
    const Cut cuts[] = {
        {"0x1F", 2, N, "0x", NF_HEX | TF_MALFORMED_HEX},
        {"<<=", 2, P, "<<", 0},
        {"...", 2, P, ".", 0},
        {".5", 1, P, ".", 0},
        {"1e5", 2, N, "1e", NF_FLOAT | TF_MALFORMED_FLOAT},
        {"'a'", 2, C, "'a", TF_UNTERMINATED},
        {"\"a\\\"", 3, S, "\"a\\", TF_UNTERMINATED},
        {"abc", 2, I, "ab", 0},
    };
    for (const Cut& cut : cuts)
    {
        // Lex returns one token, so a row describes just the first token of its range.
        const Token token = Lex(cut.text, cut.text + cut.length, "f", 1);
        EXPECT_EQ(token.m_eKind, cut.kind) << cut.text;
        EXPECT_EQ(CPreprocessorTest::Text(token), cut.token) << cut.text;
        EXPECT_EQ(token.m_nFlags, cut.flags) << cut.text;
    }
}

TEST(Lexer, NoTokenAtEndOrAtAStrayCharacter)
{
    const char blanks[] = "  \n\t";
    Token token = Lex(blanks, blanks + 4, "f", 3);
    EXPECT_EQ(token.m_eKind, TokenKind::None);
    EXPECT_EQ(token.m_pBegin, blanks + 4);
    EXPECT_EQ(token.m_pEnd, blanks + 4);

    // Lex skips the two blanks and stops at the control character with an empty token of kind
    // None, although an x follows. The list functions tested above skip such characters and go on.
    const char stray[] = "  \x01x";
    token = Lex(stray, stray + 4, "f", 3);
    EXPECT_EQ(token.m_eKind, TokenKind::None);
    EXPECT_EQ(token.m_pBegin, stray + 2);
    EXPECT_EQ(token.m_pEnd, stray + 2);

    for (char c : std::string("+-*/%[]=~&|^?:,()<>.!{};#\\`"))
        EXPECT_TRUE(IsPunctuatorChar(c)) << c;
    // The last character, 0x80, is a negative value where char is signed.
    for (char c : std::string("\"'_$@a0 \x80"))
        EXPECT_FALSE(IsPunctuatorChar(c)) << c;
}

TEST(Lexer, ScannersReturnBeginWhenNothingIsRecognised)
{
    // No call below finds its kind of text at the pointer it is given: "+" starts no identifier,
    // number, exponent or suffix, and "x" starts no punctuator. The three calls that take flags
    // share one variable, so the final check shows that none of them set a bit.
    const char text[] = "+x";
    uint32_t flags = 0;
    EXPECT_EQ(ScanIdentifier(text, text + 2), text);
    EXPECT_EQ(ScanNumber(text, text + 2, flags), text);
    EXPECT_EQ(ScanPunctuator(text + 1, text + 2), text + 1);
    EXPECT_EQ(ScanExponent(text, text + 2, flags), text);
    EXPECT_EQ(ScanSuffix(text, text + 2, flags), text) << "a punctuator ends a suffix";
    EXPECT_EQ(flags, 0u);
}

} // namespace LexerTests
