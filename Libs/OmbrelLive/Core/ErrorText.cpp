#include "OmbrelLive/Core/ErrorText.h"

#include <cerrno>
#include <cstdio>
#include <cstring>

namespace OmbrelLive
{
namespace
{
// Appends as much of `text` as fits before the final NUL.
size_t Append(char* buffer, size_t size, size_t length, const char* text, size_t textLength)
{
    const size_t room = size - 1 - length;
    const size_t copied = textLength < room ? textLength : room;
    std::memcpy(buffer + length, text, copied);
    buffer[length + copied] = '\0';
    return length + copied;
}

size_t SystemTextLength(const char* text)
{
    size_t length = std::strlen(text);
    if (length >= 2 && text[length - 2] == '\r' && text[length - 1] == '\n')
        length -= 2;
    return length;
}
} // namespace

size_t FormatErrorText(uint32_t code, const char* prefix, char* buffer, size_t size)
{
    if (!buffer || size == 0)
        return 0;
    buffer[0] = '\0';
    const size_t prefixLength = prefix ? std::strlen(prefix) : 0;
    if (prefixLength + 1 > size)
        return 0;
    size_t length = Append(buffer, size, 0, prefix ? prefix : "", prefixLength);

    char systemBuffer[256];
    // The GNU strerror_r: returns the text (in systemBuffer or a static table), thread-safe.
    const char* system = code == 0 ? "Success" : ::strerror_r(int(code), systemBuffer, sizeof(systemBuffer));
    length = Append(buffer, size, length, system, SystemTextLength(system));

    char hex[16];
    const int hexLength = std::snprintf(hex, sizeof(hex), "(0x%08x)", code);
    return Append(buffer, size, length, hex, size_t(hexLength));
}

uint32_t GetLastErrorCode()
{
    return uint32_t(errno);
}
} // namespace OmbrelLive
