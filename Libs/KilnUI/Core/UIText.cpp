/*
 * Turns attribute text into numbers, vectors, layout bits and words. The parsers cut the text into
 * tokens that point into the caller's string, then convert each through a bounded, terminated
 * copy. Size and offset parsers also return bits that tell the layout how to read the number.
 * SplitWords instead copies its words into one static table, which GetWord reads until the next
 * split replaces them.
 */
#include "KilnUI/Core/UIText.h"

#include "Platform/NumberConversion.h"
#include "XMLSerialization/Attribute.h"
#include "XMLSerialization/Element.h"

#include <cctype>
#include <cstdlib>
#include <algorithm>
#include <cstring>

namespace KilnUI
{
namespace
{
bool IsDelimiter(char c, const char* delimiters)
{
    // strchr also matches the terminator, so a NUL would count as a delimiter; the tokenizer tests
    // for NUL before it calls this.
    return std::strchr(delimiters, c) != nullptr;
}

char (&WordTable())[kMaxWords][kWordLength]
{
    static char words[kMaxWords][kWordLength];
    return words;
}

// Case-insensitive search of `needle` (lower case) in a token.
const char* FindNoCase(const UIToken& token, const char* needle)
{
    const size_t n = std::strlen(needle);
    // The bound keeps the search inside the token, which has no terminator of its own and may be
    // followed by more text.
    for (size_t i = 0; i + n <= token.length; ++i)
    {
        size_t k = 0;
        while (k < n && std::tolower(static_cast<unsigned char>(token.text[i + k])) == needle[k])
            ++k;
        if (k == n)
            return token.text + i;
    }
    return nullptr;
}

uint32_t SizeToken(const UIToken& token, float& out, float& parentRelative, float screen, uint32_t fullBit,
                   uint32_t parentBit)
{
    // The length test makes this a whole-token match, so a longer word that merely contains it
    // falls through to the cases below.
    if (token.length == 4 && FindNoCase(token, "full"))
    {
        out = screen;
        return fullBit;
    }
    if (const char* at = FindNoCase(token, "parent"))
    {
        out = screen;
        // Skips the six letters of the keyword. For "parent-20" three characters are left, and
        // "-20" is read as the integer amount while the size itself starts from the screen value.
        const UIToken rest{at + 6, static_cast<uint32_t>(token.length - (at + 6 - token.text))};
        parentRelative = static_cast<float>(TokenToInt64(rest));
        return parentBit;
    }
    out = TokenToFloat(token);
    return 0;
}
} // namespace

uint32_t SplitUITokens(const char* text, size_t length, UIToken* out, uint32_t max, const char* delimiters)
{
    uint32_t count = 0;
    if (!text)
        return 0;
    size_t i = 0;
    while (i < length && text[i] && count < max)
    {
        while (i < length && text[i] && IsDelimiter(text[i], delimiters))
            ++i;
        // Trailing delimiters end here, before an empty token could be stored.
        if (i >= length || !text[i])
            break;
        const size_t start = i;
        while (i < length && text[i] && !IsDelimiter(text[i], delimiters))
            ++i;
        // Nothing is copied, so tokens are valid only as long as the text. With the default
        // delimiters "10, 20x30" gives "10", "20" and "30".
        out[count++] = UIToken{text + start, static_cast<uint32_t>(i - start)};
    }
    return count;
}

uint32_t SplitUITokens(const char* text, UIToken* out, uint32_t max, const char* delimiters)
{
    return SplitUITokens(text, text ? std::strlen(text) : 0, out, max, delimiters);
}

int64_t TokenToInt64(const UIToken& token)
{
    // Tokens may sit inside a longer text: convert a bounded copy.
    char buffer[32];
    // 31 characters are kept, more than the 20 that the longest signed 64-bit decimal needs.
    const size_t n = token.length < sizeof(buffer) - 1 ? token.length : sizeof(buffer) - 1;
    std::memcpy(buffer, token.text, n);
    buffer[n] = '\0';
    return Platform::ParseInt64(buffer, nullptr);
}

float TokenToFloat(const UIToken& token)
{
    // As large as an attribute buffer, so a token from ReadAttribute fits uncut.
    char buffer[kMaxAttributeLength];
    const size_t n = token.length < sizeof(buffer) - 1 ? token.length : sizeof(buffer) - 1;
    std::memcpy(buffer, token.text, n);
    buffer[n] = '\0';
    // strtod honours the C locale, which the program keeps.
    return Platform::NarrowToFloat(std::strtod(buffer, nullptr));
}

bool ReadAttribute(const XML::Element& element, const char* name, char (&buffer)[kMaxAttributeLength])
{
    XMLSerialization::Attribute attribute;
    if (!element.FindAttribute(attribute, name))
        return false;
    const char* text = nullptr;
    uint32_t length = 0;
    // A value that is too long is refused, not cut. The longest accepted is 259 characters, which
    // leaves room for the terminator, and on failure the buffer is untouched.
    if (!attribute.GetValueAscii(text, length) || length >= kMaxAttributeLength)
        return false;
    if (length)
        std::memcpy(buffer, text, length);
    buffer[length] = '\0';
    return true;
}

bool ParseBool(const char* text)
{
    return text && (text[0] == 't' || text[0] == 'T' || text[0] == '1');
}

void ParseVector2(const char* text, ZhqVector2& out)
{
    UIToken tokens[2];
    const uint32_t n = SplitUITokens(text, tokens, 2);
    // A component without a token keeps the value it had, so the caller's defaults survive short
    // or empty text.
    if (n > 0)
        out.x = TokenToFloat(tokens[0]);
    if (n > 1)
        out.y = TokenToFloat(tokens[1]);
}

void ParseVector3(const char* text, ZhqVector3& out)
{
    UIToken tokens[3];
    const uint32_t n = SplitUITokens(text, tokens, 3);
    if (n > 0)
        out.x = TokenToFloat(tokens[0]);
    if (n > 1)
        out.y = TokenToFloat(tokens[1]);
    if (n > 2)
        out.z = TokenToFloat(tokens[2]);
}

int32_t ParseInt(const char* text)
{
    UIToken token;
    // Only the first token counts: "12,34" gives 12.
    if (SplitUITokens(text, &token, 1) == 0)
        return 0;
    return Platform::WrapToInt32(static_cast<double>(TokenToInt64(token)));
}

uint32_t ParseOffset(const char* text, ZhqVector2& out)
{
    UIToken tokens[2];
    const uint32_t n = SplitUITokens(text, tokens, 2);
    uint32_t bits = 0;
    float* components[2] = {&out.x, &out.y};
    for (uint32_t i = 0; i < n; ++i)
    {
        *components[i] = TokenToFloat(tokens[i]);
        // A percent sign is looked for in the first 16 characters of the token. "50%,10" gives x =
        // 0.5 with bit 0x400, and y = 10 with no bit.
        const uint32_t scan = tokens[i].length < 16 ? tokens[i].length : 16;
        if (std::memchr(tokens[i].text, '%', scan))
        {
            *components[i] *= 0.01f;
            bits |= i == 0 ? 0x400u : 0x800u;
        }
    }
    return bits;
}

uint32_t ParseSize(const char* text, ZhqVector2& out, ZhqVector2& parentRelative, const ZhqVector2& screen)
{
    UIToken tokens[2];
    const uint32_t n = SplitUITokens(text, tokens, 2);
    uint32_t bits = 0;
    // With a 1920 by 1080 screen, "full,parent-20" gives 1920 and 1080, a parent amount of -20 for
    // y, and bits 0x40 | 0x200 = 0x240.
    if (n > 0)
        bits |= SizeToken(tokens[0], out.x, parentRelative.x, screen.x, 0x40, 0x100);
    if (n > 1)
        bits |= SizeToken(tokens[1], out.y, parentRelative.y, screen.y, 0x80, 0x200);
    return bits;
}

uint32_t ParseSizeComponent(const char* text, float& out, float& parentRelative, float screen)
{
    UIToken token;
    // No token also returns 0, the same as a plain number, but leaves the outputs unchanged.
    if (SplitUITokens(text, &token, 1) == 0)
        return 0;
    return SizeToken(token, out, parentRelative, screen, 0x40, 0x100);
}

void SplitWords(uint32_t& wordCount, char* textField, size_t fieldSize, const char* text)
{
    if (!text)
        text = "";
    if (textField && fieldSize > 0)
    {
        // The record's field is fixed: cut the copy to it, terminator included.
        const size_t n = std::min(std::strlen(text), fieldSize - 1);
        std::memcpy(textField, text, n);
        textField[n] = '\0';
    }
    UIToken tokens[kMaxWords];
    // Splits the whole text, not the cut copy, so the count can include words that did not fit the
    // field. Commas and "x" stay inside words here.
    const uint32_t count = SplitUITokens(text, tokens, kMaxWords, " ");
    auto& words = WordTable();
    for (uint32_t i = 0; i < count; ++i)
    {
        const size_t n = std::min<size_t>(tokens[i].length, kWordLength - 1);
        std::memcpy(words[i], tokens[i].text, n);
        words[i][n] = '\0';
    }
    // Clears what a longer earlier split left behind, so GetWord returns an empty string past the
    // new count.
    for (uint32_t i = count; i < kMaxWords; ++i)
        words[i][0] = '\0';
    wordCount = count;
}

const char* GetWord(uint32_t index)
{
    return index < kMaxWords ? WordTable()[index] : "";
}
} // namespace KilnUI
