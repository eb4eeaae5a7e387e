#pragma once
// Wide string functions on UTF-16 units (char16_t); the C library's wchar_t functions are
// never used (wchar_t is 32-bit here). Compares return exactly -1, 0 or 1 and compare
// units as unsigned 16-bit values (so surrogates sort above U+E000-U+FFFF, as on Windows).
//
// Case mapping: the Unicode simple case mapping of the Basic Multilingual Plane (a unit maps
// only when its mapping is a single BMP unit; surrogate units never map), from a fixed table
// built into the program. It does not depend on the process locale and is safe from any
// thread.
//
// The *_s forms: 0 on success; 22 (EINVAL) for a null pointer or a count of 0; 34 (ERANGE)
// when the text does not fit (destination emptied); with n == Platform::kTruncate,
// wcsncpy_s copies what fits and returns 80 when it had to cut. errno is set on 22 and 34.
#include <cstddef>

#include "Platform/CString.h" // kTruncate and the result codes of the *_s forms

namespace Platform
{
size_t wcslen(const char16_t* text);
int wcscmp(const char16_t* a, const char16_t* b);
int wcsncmp(const char16_t* a, const char16_t* b, size_t count);
// Compare after towlower of each unit: exactly -1, 0 or 1.
int wcsicmp(const char16_t* a, const char16_t* b);
int wcsnicmp(const char16_t* a, const char16_t* b, size_t count);

// Copies with the terminator; safe when the two ranges overlap.
char16_t* wcscpy(char16_t* destination, const char16_t* source);
char16_t* wcscat(char16_t* destination, const char16_t* source);
// Copies at most count units and zero-fills the rest of the count (no terminator when the
// source has count units or more).
char16_t* wcsncpy(char16_t* destination, const char16_t* source, size_t count);
int wcscpy_s(char16_t* destination, size_t count, const char16_t* source);
int wcsncpy_s(char16_t* destination, size_t count, const char16_t* source, size_t n);

const char16_t* wcschr(const char16_t* text, char16_t unit);
char16_t* wcschr(char16_t* text, char16_t unit);
const char16_t* wcsrchr(const char16_t* text, char16_t unit);
char16_t* wcsrchr(char16_t* text, char16_t unit);
const char16_t* wcsstr(const char16_t* text, const char16_t* pattern);
char16_t* wcsstr(char16_t* text, const char16_t* pattern);
// First unit of text that occurs in set; null when none.
const char16_t* wcspbrk(const char16_t* text, const char16_t* set);
char16_t* wcspbrk(char16_t* text, const char16_t* set);

char16_t towlower(char16_t unit);
char16_t towupper(char16_t unit);
// Lower-cases in place; returns text.
char16_t* wcslwr(char16_t* text);
} // namespace Platform
