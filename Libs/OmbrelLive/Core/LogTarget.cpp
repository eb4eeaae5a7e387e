#include "OmbrelLive/Core/LogTarget.h"

#include "OmbrelLive/Core/Time.h"
#include "OmbrelLive/Core/Util.h"

#include <algorithm>
#include <cstring>

namespace OmbrelLive
{
namespace
{
// Room the message may take: prefix and message at most 4,092 bytes; a ready text 4,094.
constexpr size_t kFormattedLimit = 4092;
constexpr size_t kTextLimit = 4094;

// Appends a formatted piece, cut to the room left before `limit`.
size_t AppendFormat(char* buffer, size_t length, size_t limit, const char* format, ...) OMBRELLIVE_PRINTF_LIKE(4, 5);
size_t AppendFormat(char* buffer, size_t length, size_t limit, const char* format, ...)
{
    if (length >= limit)
        return length;
    va_list args;
    va_start(args, format);
    const int written = FormatInCLocale(buffer + length, limit - length + 1, format, args);
    va_end(args);
    return written < 0 ? length : std::min(limit, length + size_t(written));
}
} // namespace

ILogTarget::~ILogTarget() = default;

size_t ILogTarget::GetLevel()
{
    return level;
}

size_t ILogTarget::SetLevel(size_t newLevel)
{
    const size_t previous = level;
    level = newLevel;
    return previous;
}

int32_t ILogTarget::GetFlags()
{
    return flags;
}

int32_t ILogTarget::SetFlags(int32_t newFlags)
{
    const int32_t previous = flags;
    flags = newFlags;
    return previous;
}

size_t ILogTarget::WritePrefix(char* buffer, const char* file, uint32_t line, size_t entryLevel) const
{
    const auto bits = uint8_t(flags);
    size_t length = 0;
    buffer[0] = '\0';
    if ((bits & LOG_FILE_LINE) && file)
    {
        const std::string name = (bits & LOG_STRIP_PATH) ? Util::FileNameOf(file) : std::string(file);
        length = AppendFormat(buffer, length, kFormattedLimit, "%s(%u)", name.c_str(), line);
    }
    if (bits & LOG_TIME)
    {
        const std::string now = Time::ToText(Time::NowMs(), 0);
        length = AppendFormat(buffer, length, kFormattedLimit, "%s[%s]", length ? ":" : "", now.c_str());
    }
    if (bits & LOG_LEVEL)
        length = AppendFormat(buffer, length, kFormattedLimit, "%s%zu", length ? ":" : "", entryLevel);
    if (bits & (LOG_FILE_LINE | LOG_TIME | LOG_LEVEL))
        length = AppendFormat(buffer, length, kFormattedLimit, " ");
    return length;
}

void ILogTarget::Finish(char* buffer, size_t length, bool force)
{
    if ((length > 0 || force) && (uint8_t(flags) & LOG_NEWLINE))
        buffer[length++] = '\n';
    buffer[length] = '\0';
    Output(buffer);
}

void ILogTarget::Log(const char* file, uint32_t line, size_t entryLevel, const char* format, va_list args)
{
    if (entryLevel > GetLevel())
        return;
    char buffer[kLineSize];
    size_t length = WritePrefix(buffer, file, line, entryLevel);
    if (format && length < kFormattedLimit)
    {
        va_list copy;
        va_copy(copy, args);
        const int written = FormatInCLocale(buffer + length, kFormattedLimit - length + 1, format, copy);
        va_end(copy);
        if (written > 0)
            length = std::min(kFormattedLimit, length + size_t(written));
    }
    // A null format is an empty message: the line feed alone still ends the line.
    Finish(buffer, length, !format);
}

void ILogTarget::LogText(const char* file, uint32_t line, size_t entryLevel, const char* text)
{
    if (entryLevel > GetLevel())
        return;
    char buffer[kLineSize];
    size_t length = WritePrefix(buffer, file, line, entryLevel);
    if (text && length < kTextLimit)
    {
        const size_t copied = ::strnlen(text, kTextLimit - length);
        std::memcpy(buffer + length, text, copied);
        length += copied;
    }
    Finish(buffer, length, false);
}

void ILogTarget::VPrint(const char* format, va_list args)
{
    if (!format)
        return;
    char buffer[kLineSize];
    va_list copy;
    va_copy(copy, args);
    FormatInCLocale(buffer, sizeof(buffer), format, copy);
    va_end(copy);
    Output(buffer);
}

void ILogTarget::Print(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    VPrint(format, args);
    va_end(args);
}
} // namespace OmbrelLive
