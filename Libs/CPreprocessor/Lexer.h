#pragma once
// Cuts a range of text into tokens. Nothing at or beyond the range's end is ever read, so
// ranges need no terminator. Texts are bytes: anything outside ASCII starts no token.
#include "CPreprocessor/Token.h"

namespace CPreprocessor
{

// The first token at or after begin, with that file and line. Only blanks left: kind None
// at end; a character that starts no token: kind None with an empty text at it.
Token Lex(const char* begin, const char* end, const char* file, uint32_t line);

// Each returns the position after what it recognised, begin when nothing was.
const char* ScanIdentifier(const char* begin, const char* end);
const char* ScanNumber(const char* begin, const char* end, uint32_t& flags);
const char* ScanExponent(const char* begin, const char* end, uint32_t& flags);
const char* ScanSuffix(const char* begin, const char* end, uint32_t& flags);
const char* ScanPunctuator(const char* begin, const char* end);
const char* SkipBlanks(const char* begin, const char* end);

// The 27 characters "+-*/%[]=~&|^?:,()<>.!{};#\\`".
bool IsPunctuatorChar(char c);
// Space and the characters 9 to 13.
bool IsBlank(char c);

} // namespace CPreprocessor
