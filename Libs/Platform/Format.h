#pragma once
// Bounded printf-style formatting with fixed results:
//  - snprintf/vsnprintf return the characters written, or -1 when size is 0, on a format error
//    or when the text does not fit; a cut text is still terminated within the buffer.
//  - sprintf/vsprintf have no bound (the caller guarantees room); -1 on error.
//  - scprintf/vscprintf return the length the text would have, without the terminator.
// The formats are glibc's. "%ls" takes a wchar_t string (32-bit here), never UTF-16: convert
// char16_t text with Platform::Utf16ToUtf8 or WideToUtf8 and format it with "%s".
#include <cstdarg>
#include <cstddef>

#define PLATFORM_PRINTF_LIKE(fmt, args) __attribute__((format(printf, fmt, args)))

namespace Platform
{
int snprintf(char* buffer, size_t size, const char* format, ...) PLATFORM_PRINTF_LIKE(3, 4);
int vsnprintf(char* buffer, size_t size, const char* format, va_list args) PLATFORM_PRINTF_LIKE(3, 0);
int sprintf(char* buffer, const char* format, ...) PLATFORM_PRINTF_LIKE(2, 3);
int vsprintf(char* buffer, const char* format, va_list args) PLATFORM_PRINTF_LIKE(2, 0);
int scprintf(const char* format, ...) PLATFORM_PRINTF_LIKE(1, 2);
int vscprintf(const char* format, va_list args) PLATFORM_PRINTF_LIKE(1, 0);
} // namespace Platform
