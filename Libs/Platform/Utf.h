#pragma once
// UTF-8 <-> UTF-16 conversion, used wherever engine text (UTF-8 or UTF-16) meets the OS
// (UTF-8 byte strings).
//
// Invalid input is rejected, never repaired: the UTF-8 decoder refuses overlong forms,
// 5- and 6-byte forms, lead bytes C0, C1 and F5-FF, missing or stray continuation bytes,
// surrogates encoded in UTF-8 (ED A0-BF ..) and code points above U+10FFFF; the UTF-16
// side refuses unpaired surrogates. Such input gives kConvertInvalid; what came before the
// fault has been written and terminated. (Overlong forms could otherwise carry '/' or '.'
// past path checks.) The accepted language is exactly the one of Python's strict
// "utf-8" and "utf-16" codecs.
#include <cstddef>
#include <string>
#include <string_view>

namespace Platform
{
// Results of ConvertString.
inline constexpr int kConvertOk = 0;           // converted completely
inline constexpr int kConvertSizeOnly = 1;     // no destination: *outLength is the size needed
inline constexpr int kConvertTruncated = 2;    // destination too small (or size 0); output cut at a
                                               // character boundary and terminated
inline constexpr int kConvertIncomplete = 3;   // the input ends inside a sequence (UTF-8 bytes, or
                                               // a high surrogate as the last unit)
inline constexpr int kConvertBadArguments = 4; // null source or null outLength
inline constexpr int kConvertInvalid = 5;      // invalid sequence (see above)

// UTF-16 -> UTF-8. size is in bytes, inputLength in units (a 0 unit is converted like any
// other). With a destination: writes at most size - 1 bytes and a terminator; *outLength
// gets the bytes written without the terminator. With a null destination: *outLength gets
// the bytes needed without the terminator and the result is kConvertSizeOnly (or an error).
// (Pass the null destination as static_cast<char*>(nullptr): a bare nullptr fits both.)
int ConvertString(char* destination, size_t size, const char16_t* input, size_t inputLength, size_t* outLength);
int ConvertString(unsigned char* destination, size_t size, const char16_t* input, size_t inputLength,
                  size_t* outLength);
// UTF-8 -> UTF-16. size is in units, inputLength in bytes. As above; the size query gives
// UTF-16 units (a character outside the BMP counts two).
int ConvertString(char16_t* destination, size_t size, const char* input, size_t inputLength, size_t* outLength);

// Converts the zero-terminated text; returns the bytes written including the terminator,
// 0 when it does not fit or is invalid. With a null output or size 0, returns the bytes the
// output would need (terminator included), 0 if invalid.
size_t WideToUtf8(char* output, const char16_t* wide, size_t outputSize);

// Whole-string helpers for the OS boundary. On invalid input they return an empty string
// and set *ok to false (when given).
std::u16string Utf8ToUtf16(std::string_view text, bool* ok = nullptr);
std::string Utf16ToUtf8(std::u16string_view text, bool* ok = nullptr);

// One code point at a time, for code that walks text.
// DecodeUtf8 reads the sequence at text[0..length): returns the bytes it used (1-4) and sets
// codePoint; 0 when length is 0 or the sequence is invalid, and -1 when the input ends
// inside an otherwise valid sequence.
int DecodeUtf8(const char* text, size_t length, char32_t& codePoint);
// Writes the UTF-8 form of a scalar value (not a surrogate, at most U+10FFFF) to out
// (room for 4 bytes); returns the bytes written, 0 for a value that is not a scalar value.
int EncodeUtf8(char32_t codePoint, char* out);
} // namespace Platform
