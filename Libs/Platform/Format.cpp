#include "Platform/Format.h"

#include <cstdio>

namespace Platform
{
int vsnprintf(char* buffer, size_t size, const char* format, va_list args)
{
    if (!buffer || size == 0 || !format)
        return -1;
    // glibc returns the length the whole text needs; a text that does not fit is an error
    // here (it is already cut and terminated by glibc).
    const int needed = ::vsnprintf(buffer, size, format, args);
    if (needed < 0)
    {
        buffer[0] = 0;
        return -1;
    }
    return static_cast<size_t>(needed) < size ? needed : -1;
}

int snprintf(char* buffer, size_t size, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = Platform::vsnprintf(buffer, size, format, args);
    va_end(args);
    return result;
}

int vsprintf(char* buffer, const char* format, va_list args)
{
    if (!buffer || !format)
        return -1;
    return ::vsprintf(buffer, format, args);
}

int sprintf(char* buffer, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = Platform::vsprintf(buffer, format, args);
    va_end(args);
    return result;
}

int vscprintf(const char* format, va_list args)
{
    if (!format)
        return -1;
    return ::vsnprintf(nullptr, 0, format, args);
}

int scprintf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int result = Platform::vscprintf(format, args);
    va_end(args);
    return result;
}
} // namespace Platform
