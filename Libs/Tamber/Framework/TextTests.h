#pragma once
// The small text tests the APIs share: ids, e-mail addresses and passwords as the services
// accept them, the braced key list of the languages answer, and two text helpers.
#include <cstdint>

namespace tamber {
class Container;
class string;
} // namespace tamber

namespace tamber::Utility {

// 24 or 32 characters, each one of "0123456789abcdef" (lower case only).
bool isValidID(const char* text);
bool isValidID(const string& text);
// The same test; the id cipher names the two uses apart.
bool isValidPlayerID(const char* text);
bool isValidPlayerID(const string& text);
// False when the container holds no string under the key, else the id test of its text.
bool hasHexString(Container& container, const char* key);

bool isValidEmail(const char* text);
// Every character from the allowed set, at least 4 of them; requireMix also wants a letter
// and a digit or symbol.
bool isValidPassword(const char* text, bool requireMix);
bool hasValidEmail(Container& container, const char* key);
bool hasValidPassword(Container& container, const char* key);

// "{a=1&b={x|y}|c=4}" into the container's string pairs; splits only outside nested braces.
// The container is cleared first; true when at least one pair was stored.
bool parseBraceList(const char* text, Container& container);

// At most length characters from start (-1: to the end); empty when start is past the end.
string substring(const string& text, uint64_t start, int64_t length);
// Lowers every character in place (C locale).
void toLower(string& text);

} // namespace tamber::Utility
