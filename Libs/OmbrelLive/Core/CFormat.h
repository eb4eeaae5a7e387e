#pragma once
// printf into a fixed buffer in the C numeric locale, whatever locale the program has set:
// the texts of this library travel to the server and into logs.
#include <cstdarg>
#include <cstddef>

#define OMBRELLIVE_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))

namespace OmbrelLive
{
// vsnprintf's contract: the text is cut to size - 1 and terminated; returns the untruncated
// length, or a negative value on a format error (the buffer then holds an empty text).
int FormatInCLocale(char* buffer, size_t size, const char* format, va_list args) OMBRELLIVE_PRINTF_LIKE(3, 0);
} // namespace OmbrelLive
