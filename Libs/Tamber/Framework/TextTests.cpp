#include "Tamber/Framework/TextTests.h"

#include <cstring>

#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/StaticString.h"
#include "Tamber/Framework/String.h"

namespace tamber::Utility {

namespace {

bool isLowerHex(char c)
{
    return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f');
}
bool isLetter(char c)
{
    return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}

constexpr const char* kPasswordCharacters =
    "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789~!@#$%^&*()-=_+[]{}|;:,./<>?";

// The string under the key, or null when the key holds none.
const string* findText(Container& container, const char* key, string& holder)
{
    if (key == nullptr || container.findString(staticstring(key), holder) == Container::end())
        return nullptr;
    return &holder;
}

} // namespace

bool isValidID(const char* text)
{
    if (text == nullptr)
        return false;
    const size_t length = std::strlen(text);
    if (length != 24 && length != 32)
        return false;
    for (size_t i = 0; i < length; ++i)
        if (!isLowerHex(text[i]))
            return false;
    return true;
}

bool isValidID(const string& text)
{
    return text.size() == std::strlen(text.c_str()) && isValidID(text.c_str());
}
bool isValidPlayerID(const char* text)
{
    return isValidID(text);
}
bool isValidPlayerID(const string& text)
{
    return isValidID(text);
}

bool hasHexString(Container& container, const char* key)
{
    string holder;
    const string* text = findText(container, key, holder);
    return text != nullptr && isValidID(*text);
}

bool isValidEmail(const char* text)
{
    if (text == nullptr)
        return false;
    const size_t length = std::strlen(text);
    if (length <= 6 || std::strpbrk(text, "`\\'\"") != nullptr)
        return false;
    const char* at = std::strchr(text, '@');
    const char* dot = std::strrchr(text, '.');
    if (at == nullptr || dot == nullptr)
        return false;
    // At least one character between the first "@" and the last ".", more than one after it.
    return dot - at >= 2 && length - static_cast<size_t>(dot - text) - 1 > 1;
}

bool isValidPassword(const char* text, bool requireMix)
{
    if (text == nullptr)
        return false;
    bool letter = false;
    bool other = false;
    size_t length = 0;
    for (const char* at = text; *at != '\0'; ++at, ++length) {
        if (std::strchr(kPasswordCharacters, *at) == nullptr)
            return false;
        (isLetter(*at) ? letter : other) = true;
    }
    return length >= 4 && (!requireMix || (letter && other));
}

bool hasValidEmail(Container& container, const char* key)
{
    string holder;
    const string* text = findText(container, key, holder);
    return text != nullptr && isValidEmail(text->c_str());
}

bool hasValidPassword(Container& container, const char* key)
{
    string holder;
    const string* text = findText(container, key, holder);
    return text != nullptr && isValidPassword(text->c_str(), false);
}

bool parseBraceList(const char* text, Container& container)
{
    container.clear(2, false);
    if (text == nullptr || text[0] != '{')
        return false;
    const char* begin = text + 1;
    const char* close = std::strrchr(begin, '}');
    const char* end = close != nullptr ? close : begin + std::strlen(begin);
    bool stored = false;
    auto storePiece = [&](const char* from, const char* to) {
        const void* equals = std::memchr(from, '=', static_cast<size_t>(to - from));
        if (equals == nullptr || equals == from)
            return;
        const char* split = static_cast<const char*>(equals);
        const string value(split + 1, static_cast<uint64_t>(to - split - 1));
        stored |= container.insertString(staticstring(from, static_cast<uint64_t>(split - from)), value.c_str()) !=
                  Container::end();
    };
    int64_t depth = 0;
    const char* piece = begin;
    for (const char* at = begin; at < end; ++at) {
        if (*at == '{')
            ++depth;
        else if (*at == '}')
            --depth;
        else if ((*at == '&' || *at == '|') && depth == 0) {
            storePiece(piece, at);
            piece = at + 1;
        }
    }
    storePiece(piece, end);
    return stored;
}

string substring(const string& text, uint64_t start, int64_t length)
{
    if (start >= text.size())
        return string();
    const uint64_t left = text.size() - start;
    const uint64_t count = length < 0 || static_cast<uint64_t>(length) > left ? left : static_cast<uint64_t>(length);
    return string(text.c_str() + start, count);
}

void toLower(string& text)
{
    text = text.toLower();
}

} // namespace tamber::Utility
