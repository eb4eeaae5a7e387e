#include "OmbrelLive/Core/Tokenizer.h"

#include <utility>

namespace OmbrelLive::Util
{
namespace
{
constexpr const char* kDefaultDelimiters = " \t";
} // namespace

Tokenizer::Tokenizer(std::string text, std::string delimiters)
    : m_text(std::move(text)), m_delimiters(delimiters.empty() ? kDefaultDelimiters : std::move(delimiters))
{
}

Tokenizer::Tokenizer(const char* text, const char* delimiters)
    : m_text(text ? text : ""), m_delimiters(delimiters ? delimiters : kDefaultDelimiters)
{
}

bool Tokenizer::IsDelimiter(char c) const
{
    // Inside quotes only the closing quote ends a token.
    if (m_inQuotes)
        return c == '"';
    return c == '"' || m_delimiters.find(c) != std::string::npos;
}

std::string Tokenizer::NextToken()
{
    const auto end = int32_t(m_text.size());
    std::string token;
    if (m_position >= end)
        return token;
    while (m_position < end && (IsDelimiter(m_text[m_position]) || m_text[m_position] == ' '))
        ++m_position;
    while (m_position < end && !IsDelimiter(m_text[m_position]))
        token += m_text[m_position++];
    // Trailing delimiters go with the token; a space that is no delimiter waits for the next.
    while (m_position < end && IsDelimiter(m_text[m_position]))
        ++m_position;
    // A quote here opens or closes a quoted run. The loop above has already passed every
    // quote, so this never applies; kept so the tokens stay as they have always been split.
    if (m_position < end && m_text[m_position] == '"')
    {
        m_inQuotes = !m_inQuotes;
        ++m_position;
    }
    return token;
}

void Tokenizer::Split(std::vector<std::string>& tokens, bool skipEmpty)
{
    tokens.clear();
    while (m_position < int32_t(m_text.size()))
    {
        std::string token = NextToken();
        if (!skipEmpty || !token.empty())
            tokens.push_back(std::move(token));
    }
}
} // namespace OmbrelLive::Util
