#pragma once
// Narrow (UTF-8) string functions with fixed results. strcmp returns exactly -1, 0 or 1;
// the others return what the C functions of the same name return. Case-insensitive forms
// fold ASCII letters only, whatever the process locale, so results never depend on setlocale.
// The *_s forms follow the secure-CRT contract: 0 on success, 22 (EINVAL) for null or
// zero-sized arguments, 34 (ERANGE) when the text does not fit (destination emptied), and
// 80 (STRUNCATE) when count is Platform::kTruncate and the copy had to be cut; errno is set
// to the same value on failure. Platform::memcmp lives in Platform/Memory.h.
#include <cstddef>

namespace Platform
{
inline constexpr size_t kTruncate = static_cast<size_t>(-1);
inline constexpr int kErrInvalid = 22; // EINVAL
inline constexpr int kErrRange = 34;   // ERANGE
inline constexpr int kTruncated = 80;  // STRUNCATE

// Unsigned byte-wise compare: exactly -1, 0 or 1.
int strcmp(const char* a, const char* b);
int strncmp(const char* a, const char* b, size_t count);
// Difference of the ASCII-lower-cased bytes at the first mismatch, 0 when equal.
int _stricmp(const char* a, const char* b);
int _strnicmp(const char* a, const char* b, size_t count);

char* strcpy(char* destination, const char* source);
char* strcat(char* destination, const char* source);
char* strncat(char* destination, const char* source, size_t count);
int strcpy_s(char* destination, size_t size, const char* source);
int strncpy_s(char* destination, size_t size, const char* source, size_t count);
int strncat_s(char* destination, size_t size, const char* source, size_t count);
// Upper-cases ASCII letters in place; returns text.
char* _strupr(char* text);

const char* strchr(const char* text, int c);
char* strchr(char* text, int c);
const char* strrchr(const char* text, int c);
char* strrchr(char* text, int c);
const char* strstr(const char* text, const char* pattern);
char* strstr(char* text, const char* pattern);
// Finds pattern ignoring ASCII case; an empty pattern matches at the start; null when absent
// or when either argument is null.
const char* stristr(const char* text, const char* pattern);
char* stristr(char* text, const char* pattern);

// Numbers always read in the C numeric locale.
double strtod(const char* text, char** end);
long strtol(const char* text, char** end, int base);
unsigned long strtoul(const char* text, char** end, int base);
unsigned long long strtoull(const char* text, char** end, int base);
float atof(const char* text);
int atoi(const char* text);

// UTF-8 to UTF-16 (the narrow convention of this program, not the locale's multibyte
// encoding). Writes at most count units, the terminator only when it fits; returns the units
// written without the terminator. With a null destination returns the units needed.
// Returns (size_t)-1 for invalid or incomplete UTF-8.
size_t mbstowcs(char16_t* destination, const char* source, size_t count);
} // namespace Platform
