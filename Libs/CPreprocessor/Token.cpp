#include "CPreprocessor/Token.h"

#include "CPreprocessor/TextOps.h"
#include "CPreprocessor/TextOutput.h"
#include "Platform/CString.h"

#include <climits>
#include <string>

namespace CPreprocessor
{

namespace
{
// The conversions want a terminated text and the token's is not: copy it, into a small
// buffer when it fits, so the conversion never reads past the token.
template <typename Convert> auto WithTerminatedText(const Token& token, Convert convert)
{
    char small[64];
    const size_t length = token.Length();
    if (length < sizeof small)
    {
        token.CopyText(small, sizeof small);
        return convert(static_cast<const char*>(small));
    }
    const std::string copy(token.m_pBegin, length);
    return convert(copy.c_str());
}
} // namespace

bool Token::IsIdentifier(const char* text) const
{
    return m_eKind == TokenKind::Identifier && CompareRange(text, m_pBegin, m_pEnd) == 0;
}

bool Token::IsPunctuator(const char* text) const
{
    return m_eKind == TokenKind::Punctuator && CompareRange(text, m_pBegin, m_pEnd) == 0;
}

bool Token::IsChar(char c) const
{
    return m_eKind == TokenKind::Punctuator && Length() == 1 && *m_pBegin == c;
}

bool Token::SameAs(const Token& other) const
{
    return m_eKind == other.m_eKind && CompareRanges(m_pBegin, m_pEnd, other.m_pBegin, other.m_pEnd) == 0;
}

size_t Token::CopyText(char* buffer, size_t size) const
{
    const size_t count = Length() < size ? Length() : size;
    for (size_t i = 0; i < count; ++i)
        buffer[i] = m_pBegin[i];
    if (count < size)
        buffer[count] = 0;
    return count;
}

size_t Token::CopyLiteralBody(char* buffer, size_t size) const
{
    if (m_eKind != TokenKind::CharLiteral && m_eKind != TokenKind::StringLiteral)
        return 0;
    const char* begin = m_pBegin + 1;
    const char* end = m_pEnd;
    if (!(m_nFlags & TF_UNTERMINATED) && end > begin)
        --end;
    const size_t length = begin < end ? static_cast<size_t>(end - begin) : 0;
    const size_t count = length < size ? length : size;
    for (size_t i = 0; i < count; ++i)
        buffer[i] = begin[i];
    if (count < size)
        buffer[count] = 0;
    return count;
}

int32_t Token::ToInt() const
{
    const uint32_t base = m_nFlags & (NF_HEX | NF_OCTAL | NF_DECIMAL);
    if (base != NF_HEX && base != NF_OCTAL && base != NF_DECIMAL)
        return 0;
    const long value = WithTerminatedText(*this, [](const char* text) { return Platform::strtol(text, nullptr, 0); });
    // A 32-bit long saturates where the 64-bit one goes on.
    if (value > INT32_MAX)
        return INT32_MAX;
    if (value < INT32_MIN)
        return INT32_MIN;
    return static_cast<int32_t>(value);
}

float Token::ToFloat() const
{
    return WithTerminatedText(*this, [](const char* text) { return Platform::atof(text); });
}

bool Token::AppendStringized(TextOutput& output) const
{
    if ((m_eKind != TokenKind::CharLiteral && m_eKind != TokenKind::StringLiteral) || m_pBegin == m_pEnd)
        return output.AppendRange(m_pBegin, m_pEnd);
    // Every backslash and double quote gets a backslash before it, so the stringized text
    // stays one string literal ("a\"b" becomes \"a\\\"b\"); the single quotes around a
    // character literal are escaped as well ('x' becomes \'x\').
    if (!output.PushChar('\\') || !output.PushChar(*m_pBegin))
        return false;
    for (const char* p = m_pBegin + 1; p + 1 < m_pEnd; ++p)
        if (((*p == '\\' || *p == '"') && !output.PushChar('\\')) || !output.PushChar(*p))
            return false;
    return m_pEnd - m_pBegin < 2 || (output.PushChar('\\') && output.PushChar(m_pEnd[-1]));
}

} // namespace CPreprocessor
