#include "ShaderCompiler/Diagnostics/Messages.h"

#include "Platform/Format.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace VYK
{
namespace
{

// Formats into the message buffer and says which line end the text still needs. A text
// that does not fit keeps its first 2,047 bytes.
const char* FormatMessage(char (&buffer)[kMessageBufferSize], const char* format, va_list args)
{
    if (Platform::vsnprintf(buffer, sizeof(buffer), format, args) < 0)
        buffer[sizeof(buffer) - 1] = '\0';
    const size_t length = std::strlen(buffer);
    return length > 0 && buffer[length - 1] == '\n' ? "" : "\n";
}

void PrintLocated(const char* kind, const char* fileName, uint32_t line, const char* format, va_list args)
{
    char text[kMessageBufferSize];
    const char* lineEnd = FormatMessage(text, format, args);
    // The line is unsigned in the records and printed as a signed decimal.
    std::fprintf(stderr, "%s(%d): %s: %s%s", fileName ? fileName : "", static_cast<int>(line), kind, text, lineEnd);
    std::fflush(stderr);
}

} // namespace

void Printf(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    std::vfprintf(stdout, format, args);
    va_end(args);
    std::fflush(stdout);
}

void PrintError(const char* fileName, uint32_t line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintLocated("ERROR", fileName, line, format, args);
    va_end(args);
}

void PrintWarning(const char* fileName, uint32_t line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    PrintLocated("WARNING", fileName, line, format, args);
    va_end(args);
}

void PrintLineMessage(uint32_t line, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    char text[kMessageBufferSize];
    const char* lineEnd = FormatMessage(text, format, args);
    va_end(args);
    std::fprintf(stderr, "Line %d: %s%s", static_cast<int>(line), text, lineEnd);
    std::fflush(stderr);
}

} // namespace VYK
