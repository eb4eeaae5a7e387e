/*
 * Matches a token range against a pattern, one blank-separated word at a time. MatchPattern looks
 * each word up in a table of elements: a hit goes to MatchElement, which records a range and moves
 * the shared iterator past it, while other words must equal the text of the current token.
 * Matching is greedy and never backs up, so a word sees just what the words before it left. The
 * iterator is MatchPattern's own copy, so a failed match leaves the caller's range as it was.
 */
#include "CPreprocessor/Pattern.h"

#include "CPreprocessor/Lexer.h"
#include "CPreprocessor/TextOps.h"

#include <cstring>

namespace CPreprocessor
{

namespace
{
enum Element : int64_t
{
    kInteger,
    kFloat,
    kNumber,
    kString,
    kIdentifier,
    kIdentifierList,
    kIntegerList,
    kTokens,
    kToken,
    kNestParentheses,
    kNestBraces,
    kNestAngles,
    kNestBrackets,
};

constexpr KeywordEntry kElements[] = {{"%d", kInteger},           {"%f", kFloat},
                                      {"%number", kNumber},       {"%s", kString},
                                      {"%id", kIdentifier},       {"%idlist", kIdentifierList},
                                      {"%intlist", kIntegerList}, {"%tokens", kTokens},
                                      {"%token", kToken},         {"%nest()", kNestParentheses},
                                      {"%nest{}", kNestBraces},   {"%nest<>", kNestAngles},
                                      {"%nest[]", kNestBrackets}, {nullptr, 0}};

bool IsInteger(const Token& token)
{
    return token.m_eKind == TokenKind::Number && (token.m_nFlags & (NF_HEX | NF_OCTAL | NF_DECIMAL)) &&
           !(token.m_nFlags & NF_SUFFIX_F);
}

bool IsFloat(const Token& token)
{
    // NF_SUFFIX_F makes a number a float whatever other flags it has; IsInteger turns the same
    // flag away, so %d and %f cannot both take such a token.
    return token.m_eKind == TokenKind::Number && (token.m_nFlags & (NF_FLOAT | NF_SUFFIX_F));
}

bool IsIdentifierToken(const Token& token)
{
    return token.m_eKind == TokenKind::Identifier;
}

// Items separated by ","; a "," is taken only together with a following item.
template <typename IsItem> void MatchList(TokenIterator& at, const TokenIterator& end, IsItem isItem)
{
    if (at == end || !isItem(*at))
        return;
    ++at;
    // In "a , b , ..." the loop takes "a , b" and stops at the second comma, because the token
    // after it is no item; the pattern can then match ", ..." itself.
    while (at != end && at->IsChar(','))
    {
        TokenIterator next = at;
        ++next;
        if (next == end || !isItem(*next))
            return;
        at = ++next;
    }
}

// From the opening bracket at `at`: depth counts only this bracket pair.
bool MatchNest(TokenIterator& at, const TokenIterator& end, char open, char close, TokenRange& capture)
{
    if (!at->IsChar(open))
        return false;
    ++at;
    capture.m_begin = at;
    // For "( a ( b ) c )" the depth goes 1, 2, 1, 0 and the capture is "a ( b ) c", without the
    // outer pair. Running out of tokens first is a failure.
    for (uint32_t depth = 1; at != end; ++at)
    {
        if (at->IsChar(open))
            ++depth;
        else if (at->IsChar(close) && --depth == 0)
        {
            capture.m_end = at;
            ++at;
            return true;
        }
    }
    return false;
}

bool MatchSingle(TokenIterator& at, bool matches, TokenRange& capture)
{
    if (!matches)
        return false;
    capture.m_begin = at;
    capture.m_end = ++at;
    return true;
}

bool MatchElement(int64_t element, TokenIterator& at, const TokenIterator& end, TokenRange& capture)
{
    // Needs at != end, as the token is read before the element is known; MatchPattern checks this.
    const Token& token = *at;
    switch (element)
    {
    case kInteger:
        return MatchSingle(at, IsInteger(token), capture);
    case kFloat:
        return MatchSingle(at, IsFloat(token), capture);
    case kNumber:
        return MatchSingle(at, token.m_eKind == TokenKind::Number, capture);
    case kString:
        return MatchSingle(at, token.m_eKind == TokenKind::StringLiteral, capture);
    case kIdentifier:
        return MatchSingle(at, token.m_eKind == TokenKind::Identifier, capture);
    case kToken:
        return MatchSingle(at, true, capture);
    case kIdentifierList:
        // The list elements succeed even with nothing taken: on ")" the capture is empty and at
        // stays put, so "( %idlist )" matches "( )".
        capture.m_begin = at;
        MatchList(at, end, IsIdentifierToken);
        capture.m_end = at;
        return true;
    case kIntegerList:
        capture.m_begin = at;
        MatchList(at, end, IsInteger);
        capture.m_end = at;
        return true;
    case kTokens:
        // Takes everything left, so a further word after %tokens finds at == end and fails the
        // pattern.
        capture = {at, end};
        at = end;
        return true;
    case kNestParentheses:
        return MatchNest(at, end, '(', ')', capture);
    case kNestBraces:
        return MatchNest(at, end, '{', '}', capture);
    case kNestAngles:
        return MatchNest(at, end, '<', '>', capture);
    case kNestBrackets:
        return MatchNest(at, end, '[', ']', capture);
    }
    return false;
}
} // namespace

bool MatchPattern(const char* pattern, const TokenRange& input, TokenRange* captures, TokenRange* remaining)
{
    TokenIterator at = input.m_begin;
    const TokenIterator end = input.m_end;
    const char* p = pattern;
    const char* const patternEnd = pattern + std::strlen(pattern);
    for (;;)
    {
        p = SkipBlanks(p, patternEnd);
        if (p == patternEnd)
            break;
        const char* word = p;
        while (p < patternEnd && !IsBlank(*p))
            ++p;
        // This comes before the lookup, so elements that may capture nothing, such as %idlist,
        // also need a token to stand on.
        if (at == end)
            return false;
        if (const KeywordEntry* element = FindKeywordInRange(word, p, kElements))
        {
            TokenRange capture;
            if (!MatchElement(element->m_nValue, at, end, capture))
                return false;
            if (captures)
                *captures++ = capture;
        }
        else
        {
            // One word stands for one token, so "( )" asks for two tokens and "()" for a single
            // one with that text.
            if (CompareRanges(word, p, at->m_pBegin, at->m_pEnd) != 0)
                return false;
            ++at;
        }
    }
    if (remaining)
        *remaining = {at, end};
    return true;
}

} // namespace CPreprocessor
