#include "CPreprocessor/Lexer.h"

#include "CPreprocessor/CharClass.h"
#include "CPreprocessor/TextOps.h"

#include <array>
#include <string_view>

namespace CPreprocessor
{

namespace
{
using namespace CharClass;

// Tried in order, first match wins, so longer entries come first. The backquote comes before
// the backslash here (it does not in the character list).
constexpr std::string_view kPunctuators[] = {
    "<<=", ">>=", "...", "+=", "-=", "->", "*=", "/=", "%=", "<<", ">>", "&=", "|=", "^=", "&&", "||",
    "==",  "!=",  "<=",  ">=", "++", "--", "##", "::", "+",  "-",  "*",  "/",  "%",  "[",  "]",  "=",
    "~",   "&",   "|",   "^",  "?",  ":",  ",",  "(",  ")",  "<",  ">",  ".",  "!",  "{",  "}",  ";",
    "#",   "`",   "\\"};
constexpr size_t kPunctuatorCount = sizeof(kPunctuators) / sizeof(kPunctuators[0]);

// For each first character, the table entries that start with it, in table order, so a scan
// compares a handful of entries instead of walking the whole table. Derived from the table.
constexpr size_t kMaxPerFirstChar = 4;
struct FirstCharIndex
{
    std::array<std::array<uint8_t, kMaxPerFirstChar>, 256> entries{};
    std::array<uint8_t, 256> counts{};
};

constexpr FirstCharIndex MakeFirstCharIndex()
{
    FirstCharIndex index;
    for (size_t i = 0; i < kPunctuatorCount; ++i)
    {
        const auto first = static_cast<unsigned char>(kPunctuators[i][0]);
        if (index.counts[first] == kMaxPerFirstChar)
            throw "more punctuators share a first character than the index holds";
        index.entries[first][index.counts[first]++] = static_cast<uint8_t>(i);
    }
    return index;
}
constexpr FirstCharIndex kFirstCharIndex = MakeFirstCharIndex();

constexpr KeywordEntry kExponentMarkers[] = {
    {"e+", NF_EXP_PLUS}, {"E+", NF_EXP_PLUS}, {"e-", NF_EXP_MINUS}, {"E-", NF_EXP_MINUS}, {"e", 0}, {"E", 0},
    {nullptr, 0}};

constexpr KeywordEntry kSuffixes[] = {{"LL", NF_SUFFIX_LL}, {"ll", NF_SUFFIX_LL}, {"f", NF_SUFFIX_F},
                                      {"F", NF_SUFFIX_F},   {"l", NF_SUFFIX_L},   {"L", NF_SUFFIX_L},
                                      {"u", NF_SUFFIX_U},   {"U", NF_SUFFIX_U},   {"h", NF_SUFFIX_H},
                                      {"H", NF_SUFFIX_H},   {nullptr, 0}};

size_t TextLength(const char* text)
{
    return std::string_view(text).size();
}

const char* SkipClass(const char* p, const char* end, uint8_t classes)
{
    while (p < end && Is(*p, classes))
        ++p;
    return p;
}

// From after the opening quote to after the closing one; a backslash steps over the next
// character (never past end).
const char* ScanLiteral(const char* p, const char* end, char quote, bool& terminated)
{
    while (p < end)
    {
        const char c = *p++;
        if (c == quote)
        {
            terminated = true;
            return p;
        }
        if (c == '\\' && p < end)
            ++p;
    }
    terminated = false;
    return end;
}
} // namespace

bool IsPunctuatorChar(char c)
{
    return Is(c, kPunctuator);
}

bool IsBlank(char c)
{
    return Is(c, kBlank);
}

const char* SkipBlanks(const char* begin, const char* end)
{
    return SkipClass(begin, end, kBlank);
}

const char* ScanIdentifier(const char* begin, const char* end)
{
    if (begin >= end || !Is(*begin, kIdentifierStart))
        return begin;
    return SkipClass(begin + 1, end, kIdentifier);
}

const char* ScanPunctuator(const char* begin, const char* end)
{
    if (begin >= end)
        return begin;
    const auto first = static_cast<unsigned char>(*begin);
    const size_t left = static_cast<size_t>(end - begin);
    for (uint8_t i = 0; i < kFirstCharIndex.counts[first]; ++i)
    {
        const std::string_view entry = kPunctuators[kFirstCharIndex.entries[first][i]];
        if (entry.size() <= left && std::string_view(begin, entry.size()) == entry)
            return begin + entry.size();
    }
    return begin;
}

const char* ScanExponent(const char* begin, const char* end, uint32_t& flags)
{
    const KeywordEntry* marker = FindKeywordPrefix(begin, end, kExponentMarkers);
    if (!marker)
        return begin;
    const char* p = begin + TextLength(marker->m_pText);
    if (p >= end || !Is(*p, kDigit))
    {
        flags |= TF_MALFORMED_FLOAT;
        return p;
    }
    flags |= NF_EXPONENT | static_cast<uint32_t>(marker->m_nValue);
    return SkipClass(p, end, kDigit);
}

const char* ScanSuffix(const char* begin, const char* end, uint32_t& flags)
{
    const char* p = begin;
    while (p < end && !Is(*p, kBlank | kPunctuator))
    {
        if (const KeywordEntry* suffix = FindKeywordPrefix(p, end, kSuffixes))
        {
            flags |= static_cast<uint32_t>(suffix->m_nValue);
            p += TextLength(suffix->m_pText);
        }
        else
        {
            flags |= TF_BAD_SUFFIX;
            ++p;
        }
    }
    return p;
}

const char* ScanNumber(const char* begin, const char* end, uint32_t& flags)
{
    if (begin >= end)
        return begin;
    const char* p = begin;
    if (end - p >= 2 && p[0] == '0' && (p[1] == 'x' || p[1] == 'X'))
    {
        flags |= NF_HEX;
        p += 2;
        if (p == end)
        {
            flags |= TF_MALFORMED_HEX;
            return p;
        }
        const char* digits = p;
        p = SkipClass(p, end, kHexDigit);
        // "0x" followed by no digit is no number, whatever comes after it.
        if (p == digits)
            flags |= TF_MALFORMED_HEX;
        return ScanSuffix(p, end, flags);
    }
    if (*p == '.')
    {
        if (end - p < 2 || !Is(p[1], kDigit))
            return begin;
        flags |= NF_FLOAT;
        p = SkipClass(p + 1, end, kDigit);
        p = ScanExponent(p, end, flags);
        return ScanSuffix(p, end, flags);
    }
    if (!Is(*p, kDigit))
        return begin;
    p = SkipClass(p, end, kDigit);
    if (p < end && (*p == '.' || *p == 'e' || *p == 'E'))
    {
        flags |= NF_FLOAT;
        if (*p == '.')
            p = SkipClass(p + 1, end, kDigit);
        p = ScanExponent(p, end, flags);
    }
    else if (*begin == '0')
    {
        flags |= NF_OCTAL;
        for (const char* d = begin; d < p; ++d)
            if (*d == '8' || *d == '9')
                flags |= TF_BAD_OCTAL_DIGIT;
    }
    else
    {
        flags |= NF_DECIMAL;
    }
    return ScanSuffix(p, end, flags);
}

Token Lex(const char* begin, const char* end, const char* file, uint32_t line)
{
    Token token{TokenKind::None, nullptr, nullptr, file, line, 0};
    const char* p = SkipBlanks(begin, end);
    token.m_pBegin = p;
    token.m_pEnd = p;
    if (p >= end)
        return token;
    const char c = *p;
    const uint8_t classes = kTable[static_cast<unsigned char>(c)];
    if (classes & kIdentifierStart)
    {
        token.m_eKind = TokenKind::Identifier;
        token.m_pEnd = SkipClass(p + 1, end, kIdentifier);
    }
    else if ((classes & kDigit) || (c == '.' && end - p >= 2 && Is(p[1], kDigit)))
    {
        token.m_eKind = TokenKind::Number;
        token.m_pEnd = ScanNumber(p, end, token.m_nFlags);
    }
    else if (classes & kQuote)
    {
        bool terminated = false;
        token.m_eKind = c == '\'' ? TokenKind::CharLiteral : TokenKind::StringLiteral;
        token.m_pEnd = ScanLiteral(p + 1, end, c, terminated);
        if (!terminated)
            token.m_nFlags |= TF_UNTERMINATED;
    }
    else if (classes & kPunctuator)
    {
        token.m_eKind = TokenKind::Punctuator;
        token.m_pEnd = ScanPunctuator(p, end);
    }
    return token;
}

} // namespace CPreprocessor
