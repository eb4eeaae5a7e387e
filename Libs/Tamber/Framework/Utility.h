#pragma once
// Text utilities over SDK strings and byte ranges: case-insensitive comparison, hex digit
// pairs, URL decoding and encoding, Base64 and an MD5 digest in hexadecimal. Every decoder
// reads only the input it is given and writes only within the size it computes.
#include <cstdint>

namespace tamber {
class string;
}

namespace tamber::Utility {

int compareNoCase(const char* a, const char* b, uint64_t count);
// True and 0..255 when both are hex digits; out is left alone otherwise.
bool hexPairToInt(char high, char low, int& out);
// True when every character is one of "0123456789abcdef".
bool isHexString(const string& text);

// A malformed input (a '%' without two hex digits after it) empties out and is logged.
string& urldecode(const char* text, uint64_t length, string& out);
string& urlencode(const char* bytes, uint64_t length, string& out);

// out holds base64EncodedLength(length) bytes; returns the characters written plus 1.
uint64_t base64Encode(const uint8_t* bytes, uint64_t length, char* out);
// ((length + 2) / 3) * 4 + 1; the largest 64-bit value when that would not fit.
uint64_t base64EncodedLength(uint64_t length);
// Decodes the leading alphabet characters of a zero-terminated text; out holds
// base64DecodedLength(text) bytes. Returns the number of bytes decoded.
uint64_t base64Decode(const char* text, uint8_t* out);
uint64_t base64DecodedLength(const char* text);

// Two lower-case hex digits per byte.
string& lowerHex(const uint8_t* bytes, uint64_t length, string& out);

// 32 upper-case hex digits of the MD5 digest of the string's bytes.
string& md5Hex(const string& text, string& out);

} // namespace tamber::Utility
