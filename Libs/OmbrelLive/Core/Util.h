#pragma once
// Bounded C-string functions, validators of names, tokens and numbers from callers and the
// server, conversions and four-character codes. All accept null pointers.
#include "OmbrelLive/Core/CFormat.h"

#include <cstddef>
#include <cstdint>
#include <string>

namespace OmbrelLive::Util
{
// Copies up to and including the NUL; a copy of `count` bytes without one ends in a NUL.
// Null, with nothing written, for a null pointer or a count of 0.
char* SafeCopy(char* destination, const char* source, size_t count);
// Stops where either text ends, so "abc" equals "abcd"; bytes compared unsigned.
int SafeCompare(const char* first, const char* second, size_t count);
// Folds A-Z, compares bytes signed; a text is less than a longer one it begins; count 0: no limit.
int SafeCompareNoCase(const char* first, const char* second, size_t count);
size_t SafeLength(const char* text, size_t maximum);

bool IsEmpty(const char* text);
// Up to maximum + 1 characters pass, not maximum.
bool IsValidLength(const char* text, size_t maximum, size_t minimum);
// The first character is not examined.
bool IsAscii(const char* text, size_t maximum);
bool IsValidFileName(const char* text, size_t maximum);
bool IsIdentifier(const char* text, size_t maximum);
bool IsInteger(const char* text);
bool IsNumber(const char* text);
// Prefixes "0x"/"0X" (2), "$", "x", "X" (1) unless noPrefix; the prefix length goes to *prefixLength.
bool IsHexNumber(const char* text, int* prefixLength, bool noPrefix);

// Formed in a 4,096-byte buffer: at most 4,095 characters.
std::string FormatString(const char* format, ...) OMBRELLIVE_PRINTF_LIKE(1, 2);
std::string IntToString(int32_t value);
std::string UInt64ToString(uint64_t value);
std::string ToLower(const std::string& text);
// Code points below 128 as themselves, others as `replacement`; stops at an unpaired surrogate.
std::string WideToAscii(const char16_t* text, char replacement);
// "name.ext" of a path with '/' or '\\' separators; each part at most 255 characters.
std::string FileNameOf(const char* path);

// The first character goes to the low byte.
constexpr uint32_t MakeFourCC(char a, char b, char c, char d)
{
    return uint32_t(uint8_t(a)) | uint32_t(uint8_t(b)) << 8 | uint32_t(uint8_t(c)) << 16 | uint32_t(uint8_t(d)) << 24;
}
constexpr uint32_t MakeFourCC(const char (&text)[5])
{
    return MakeFourCC(text[0], text[1], text[2], text[3]);
}
// "AB.D (0x44014241)": unprintable bytes as '.'.
std::string FourCCToString(uint32_t code);
} // namespace OmbrelLive::Util
