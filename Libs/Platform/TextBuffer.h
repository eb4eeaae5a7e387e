#pragma once
// Text edits inside fixed-size buffers. capacity counts characters including the
// terminator; an operation that cannot fit its result cuts the text at capacity - 1,
// terminates it and returns false.
#include <cstddef>

namespace Platform
{
// Appends addition. True when it fitted whole (or was null or empty); otherwise copies what
// fits and returns false. A buffer that is not terminated within capacity is terminated at
// capacity - 1 and the result is false.
bool StrCatBounded(char* buffer, size_t capacity, const char* addition);
bool StrCatBounded(char16_t* buffer, size_t capacity, const char16_t* addition);

// Replaces every occurrence of pattern, left to right, never rescanning inserted text. An
// empty or null pattern does nothing; a null or empty replacement deletes the occurrences.
// When the result would not fit, it is the whole result cut at capacity - 1, and false.
bool ReplaceAllBounded(char* buffer, size_t capacity, const char* pattern, const char* replacement);

// Removes leading and trailing blanks (space and 9-13) in place; returns how many.
size_t Trim(char* text);
size_t Trim(char16_t* text);

void ReplaceChar(char* text, char from, char to);
void ReplaceChar(char16_t* text, char16_t from, char16_t to);

// Exact, case-sensitive. False when either argument is null.
bool StartsWith(const char* text, const char* prefix);
bool StartsWith(const char16_t* text, const char16_t* prefix);
bool EndsWith(const char* text, const char* suffix);
bool EndsWith(const char16_t* text, const char16_t* suffix);

// Pointer to the terminator or to text + n, whichever comes first.
const char* StrEnd(const char* text, size_t n);

// A counted element name (not terminated) equals a literal: same length, same bytes.
bool ElementNameEquals(const char* name, size_t length, const char* literal, size_t literalLength);
template <size_t N> inline bool ElementNameEquals(const char* name, size_t length, const char (&literal)[N])
{
    return ElementNameEquals(name, length, literal, N - 1);
}
} // namespace Platform
