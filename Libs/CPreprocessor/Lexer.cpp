#include "CPreprocessor/Lexer.h"

#include "CPreprocessor/CharClass.h"
#include "CPreprocessor/TextOps.h"
#include "CPreprocessor/TokenList.h"

#include <array>
#if defined(__SSE2__)
#include <emmintrin.h>
#endif
#include <string_view>

namespace CPreprocessor
{

namespace
{
using namespace CharClass;

// Tried in order, first match wins, so longer entries come first. The backquote comes before
// the backslash here (it does not in the character list).
constexpr std::string_view kPunctuators[] = {"<<=", ">>=", "...", "+=", "-=", "->", "*=", "/=", "%=", "<<", ">>",
                                             "&=",  "|=",  "^=",  "&&", "||", "==", "!=", "<=", ">=", "++", "--",
                                             "##",  "::",  "+",   "-",  "*",  "/",  "%",  "[",  "]",  "=",  "~",
                                             "&",   "|",   "^",   "?",  ":",  ",",  "(",  ")",  "<",  ">",  ".",
                                             "!",   "{",   "}",   ";",  "#",  "`",  "\\"};
constexpr size_t kPunctuatorCount = sizeof(kPunctuators) / sizeof(kPunctuators[0]);

// For each first character, the table entries that start with it, in table order, so a scan
// compares a handful of entries instead of walking the whole table. Derived from the table.
constexpr size_t kMaxPerFirstChar = 4;
struct FirstCharIndex
{
    std::array<std::array<uint8_t, kMaxPerFirstChar>, 256> entries{};
    std::array<uint8_t, 256> counts{};
    std::array<uint8_t, 256> longest{}; // longest entry with that first character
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
        if (kPunctuators[i].size() > index.longest[first])
            index.longest[first] = static_cast<uint8_t>(kPunctuators[i].size());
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

// Suffixes and exponent markers are one or two characters: no library call for that.
inline size_t TextLength(const char* text)
{
    size_t length = 0;
    while (text[length])
        ++length;
    return length;
}

const char* SkipClass(const char* p, const char* end, uint8_t classes)
{
    while (p < end && Is(*p, classes))
        ++p;
    return p;
}

#if defined(__SSE2__)
// Sixteen bytes at a time while that many are left, so a run ends without a mispredicted
// branch per byte; the last bytes of the range go through the table. Same classes as the
// table: identifier characters and blanks.
inline __m128i InRange(__m128i v, char low, char count)
{
    const __m128i shifted = _mm_sub_epi8(v, _mm_set1_epi8(low));
    return _mm_cmpeq_epi8(_mm_min_epu8(shifted, _mm_set1_epi8(count)), shifted);
}

inline __m128i IdentifierBytes(__m128i v)
{
    const __m128i letters = InRange(_mm_or_si128(v, _mm_set1_epi8(0x20)), 'a', 'z' - 'a');
    const __m128i digits = InRange(v, '0', 9);
    const __m128i marks =
        _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('_')),
                     _mm_or_si128(_mm_cmpeq_epi8(v, _mm_set1_epi8('$')), _mm_cmpeq_epi8(v, _mm_set1_epi8('@'))));
    return _mm_or_si128(_mm_or_si128(letters, digits), marks);
}

inline __m128i BlankBytes(__m128i v)
{
    return _mm_or_si128(InRange(v, '\t', '\r' - '\t'), _mm_cmpeq_epi8(v, _mm_set1_epi8(' ')));
}

template <__m128i (*Classify)(__m128i)> inline const char* SkipRun(const char* p, const char* end, uint8_t classes)
{
    while (end - p >= 16)
    {
        const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(p));
        const unsigned outside = ~unsigned(_mm_movemask_epi8(Classify(v))) & 0xFFFFu;
        if (outside)
            return p + __builtin_ctz(outside);
        p += 16;
    }
    return SkipClass(p, end, classes);
}

inline __m128i DigitBytes(__m128i v)
{
    return InRange(v, '0', 9);
}

inline const char* SkipIdentifierChars(const char* p, const char* end)
{
    return SkipRun<IdentifierBytes>(p, end, kIdentifier);
}
inline const char* SkipDigits(const char* p, const char* end)
{
    return SkipRun<DigitBytes>(p, end, kDigit);
}
inline const char* SkipBlankChars(const char* p, const char* end)
{
    // Between tokens there is mostly no blank or a single one.
    if (p < end && !Is(*p, kBlank))
        return p;
    if (end - p >= 2 && !Is(p[1], kBlank))
        return p + 1;
    return SkipRun<BlankBytes>(p, end, kBlank);
}
#else
inline const char* SkipIdentifierChars(const char* p, const char* end)
{
    return SkipClass(p, end, kIdentifier);
}
inline const char* SkipDigits(const char* p, const char* end)
{
    return SkipClass(p, end, kDigit);
}
inline const char* SkipBlankChars(const char* p, const char* end)
{
    return SkipClass(p, end, kBlank);
}
#endif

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
    return SkipBlankChars(begin, end);
}

const char* ScanIdentifier(const char* begin, const char* end)
{
    if (begin >= end || !Is(*begin, kIdentifierStart))
        return begin;
    return SkipIdentifierChars(begin + 1, end);
}

namespace
{
inline __attribute__((always_inline)) const char* ScanPunctuatorAt(const char* begin, const char* end)
{
    const auto first = static_cast<unsigned char>(*begin);
    const size_t left = static_cast<size_t>(end - begin);
    if (kFirstCharIndex.longest[first] == 1)
        return begin + 1;
    for (uint8_t i = 0; i < kFirstCharIndex.counts[first]; ++i)
    {
        const std::string_view entry = kPunctuators[kFirstCharIndex.entries[first][i]];
        if (entry.size() > left)
            continue;
        // Entries are at most three characters and the first one matched already.
        size_t at = 1;
        while (at < entry.size() && begin[at] == entry[at])
            ++at;
        if (at == entry.size())
            return begin + at;
    }
    return begin;
}
} // namespace

const char* ScanPunctuator(const char* begin, const char* end)
{
    return begin < end ? ScanPunctuatorAt(begin, end) : begin;
}

const char* ScanExponent(const char* begin, const char* end, uint32_t& flags)
{
    if (begin >= end || (*begin != 'e' && *begin != 'E'))
        return begin;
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

namespace
{
// Most numbers end at a blank or a punctuator: no suffix scan then.
inline const char* SuffixAt(const char* p, const char* end, uint32_t& flags)
{
    if (p >= end || Is(*p, kBlank | kPunctuator))
        return p;
    return ScanSuffix(p, end, flags);
}

inline __attribute__((always_inline)) const char* ScanNumberAt(const char* begin, const char* end, uint32_t& flags)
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
        return SuffixAt(p, end, flags);
    }
    if (*p == '.')
    {
        if (end - p < 2 || !Is(p[1], kDigit))
            return begin;
        flags |= NF_FLOAT;
        p = SkipDigits(p + 1, end);
        p = ScanExponent(p, end, flags);
        return SuffixAt(p, end, flags);
    }
    if (!Is(*p, kDigit))
        return begin;
    p = SkipDigits(p, end);
    if (p < end && (*p == '.' || *p == 'e' || *p == 'E'))
    {
        flags |= NF_FLOAT;
        if (*p == '.')
            p = SkipDigits(p + 1, end);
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
    return SuffixAt(p, end, flags);
}

} // namespace

const char* ScanNumber(const char* begin, const char* end, uint32_t& flags)
{
    return ScanNumberAt(begin, end, flags);
}

namespace
{
// Fills token (kind None, flags 0 and the place already set) with the token at p; p is not a
// blank. Shared by Lex and the list's lexing loop, which lexes straight into a node's slot.
inline __attribute__((always_inline)) void LexAt(const char* p, const char* end, Token& token)
{
    token.m_pBegin = p;
    const char c = *p;
    const uint8_t classes = kTable[static_cast<unsigned char>(c)];
    if (classes & kIdentifierStart)
    {
        token.m_eKind = TokenKind::Identifier;
        token.m_pEnd = SkipIdentifierChars(p + 1, end);
    }
    else if ((classes & kDigit) || (c == '.' && end - p >= 2 && Is(p[1], kDigit)))
    {
        token.m_eKind = TokenKind::Number;
        token.m_pEnd = ScanNumberAt(p, end, token.m_nFlags);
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
        token.m_pEnd = ScanPunctuatorAt(p, end);
    }
    else
    {
        token.m_pEnd = p;
    }
}
} // namespace

Token Lex(const char* begin, const char* end, const char* file, uint32_t line)
{
    Token token{TokenKind::None, nullptr, nullptr, file, line, 0};
    const char* p = SkipBlanks(begin, end);
    token.m_pBegin = p;
    token.m_pEnd = p;
    if (p < end)
        LexAt(p, end, token);
    return token;
}

bool TokenList::AppendFromRange(const char* begin, const char* end, const char* file, uint32_t line)
{
    // Whole texts go through this loop (predefined values, texts the callers lex). Tokens
    // are lexed straight into the last node while it has room, with its count kept in a
    // register and stored at the end; a token that does not fit goes through Push, which
    // links a new node.
    TokenNode* node = m_pLast;
    uint32_t count = m_nLastCount;
    uint32_t added = 0;
    for (const char* p = SkipBlankChars(begin, end); p < end; p = SkipBlankChars(p, end))
    {
        Token local;
        const bool inPlace = node && count < kTokensPerNode;
        Token& token = inPlace ? node->m_tokens[count] : local;
        token.m_eKind = TokenKind::None;
        token.m_pFile = file;
        token.m_nLine = line;
        token.m_nFlags = 0;
        LexAt(p, end, token);
        if (token.m_eKind == TokenKind::None)
        {
            // Source files are checked for such characters before lexing; only predefined
            // values can hold one. Skip it rather than stop.
            ++p;
            continue;
        }
        p = token.m_pEnd;
        if (inPlace)
        {
            ++count;
            ++added;
            continue;
        }
        if (node)
            node->m_nCount = count;
        m_nLastCount = count;
        m_nCount += added;
        added = 0;
        if (!Push(token))
            return false;
        node = m_pLast;
        count = m_nLastCount;
    }
    if (node)
        node->m_nCount = count;
    m_nLastCount = count;
    m_nCount += added;
    return true;
}

} // namespace CPreprocessor
