#pragma once
// Splits a text at a set of delimiters; the double quote always delimits as well, and spaces
// before a token are skipped.
#include <cstdint>
#include <string>
#include <vector>

namespace OmbrelLive::Util
{
class Tokenizer
{
public:
    // An empty delimiter set selects " \t".
    Tokenizer(std::string text, std::string delimiters);
    // A null delimiter pointer selects " \t", an empty one gives an empty set; null text is empty.
    Tokenizer(const char* text, const char* delimiters);

    // The next token, or an empty string at the end of the text.
    std::string NextToken();
    // Clears `tokens` and appends the tokens from the current position to the end.
    void Split(std::vector<std::string>& tokens, bool skipEmpty);

private:
    bool IsDelimiter(char c) const;

    std::string m_text;
    std::string m_delimiters;
    int32_t m_position = 0;
    bool m_inQuotes = false;
};
} // namespace OmbrelLive::Util
