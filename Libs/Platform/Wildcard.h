#pragma once
// File-name wildcard matching: '?' matches one character, '*' any run (empty included).
// When the text ends, a rest of pattern that starts with '.' may be skipped dot by dot
// together with following '*', so "readme" matches "readme.*". A null text or pattern
// matches only when both are null. Case-insensitive narrow matching folds ASCII letters;
// wide matching folds through Platform::towupper.
#include <cstddef>

namespace Platform
{
bool WildcardMatch(const char* text, const char* pattern, bool caseSensitive);
bool WildcardMatch(const char16_t* text, const char16_t* pattern, bool caseSensitive);
// patterns separated by ';', tried in order; true at the first match. Entries of any
// length are matched whole (an empty entry matches only an empty text).
bool WildcardMatchList(const char* text, const char* patterns, bool caseSensitive);
bool WildcardMatchList(const char16_t* text, const char16_t* patterns, bool caseSensitive);
} // namespace Platform
