// The write operations: plain texts, formatted texts and the timestamped line.
#include <cstring>

#include "Platform/Format.h"
#include "Platform/Log.h"
#include "Platform/LogState.h"
#include "Platform/Memory.h"
#include "Platform/Time.h"

namespace Platform
{
namespace
{

constexpr int kFormatBuffer = 4096;
constexpr int kLineBuffer = 4120;

class VaListCopy
{
public:
    explicit VaListCopy(va_list args) { va_copy(m_Args, args); }
    ~VaListCopy() { va_end(m_Args); }
    va_list m_Args;
};

} // namespace

void SendToLogSink(const char16_t* name, const void* text, uint32_t length)
{
    const LogEventCallback callback = EXP_GetLogEventCallback();
    if (callback != nullptr)
        callback(name, text, length, 1);
}

void LogWrite(const char16_t* name, const char* text)
{
    if (text == nullptr)
        return;
    SendToLogSink(name, text, static_cast<uint32_t>(std::strlen(text)));
}

void LogWriteN(const char16_t* name, const char* text, uint32_t length)
{
    SendToLogSink(name, text, length);
}

int LogPrintfV(const char16_t* name, const char* format, va_list args)
{
    if (format == nullptr)
        return 0;
    int n;
    {
        VaListCopy measure(args);
        n = Platform::vscprintf(format, measure.m_Args);
    }
    if (n < 0)
        return 0; // cannot be measured: nothing is sent
    char stackBuffer[kFormatBuffer];
    char* buffer = stackBuffer;
    if (n + 1 > kFormatBuffer)
    {
        buffer = static_cast<char*>(Platform::AllocateAligned(static_cast<size_t>(n) + 1, 16));
        if (buffer == nullptr)
            return 0;
    }
    VaListCopy format2(args);
    Platform::vsnprintf(buffer, static_cast<size_t>(n) + 1, format, format2.m_Args);
    SendToLogSink(name, buffer, static_cast<uint32_t>(n));
    if (buffer != stackBuffer)
        Platform::Free(buffer);
    return n;
}

int LogPrintf(const char16_t* name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = LogPrintfV(name, format, args);
    va_end(args);
    return n;
}

int LogLinePrintfV(const char16_t* name, const char* format, va_list args)
{
    if (format == nullptr)
        return 0;
    DateTime now;
    GetDateTime(now, GetTime());
    int m;
    {
        VaListCopy measure(args);
        m = Platform::vscprintf(format, measure.m_Args);
    }
    if (m < 0)
        return 0;

    char prefix[64];
    int p = Platform::snprintf(prefix, sizeof(prefix), "[%04d-%02d-%02d %02d:%02d:%02d]\t", now.m_iYear, now.m_iMonth,
                               now.m_iDay, now.m_iHour, now.m_iMinute, now.m_iSecond);
    if (p < 0)
        p = 0;

    // The message is formatted straight behind the prefix, so nothing of it is cut.
    const size_t total = static_cast<size_t>(p) + static_cast<size_t>(m);
    char lineBuffer[kLineBuffer];
    char* line = lineBuffer;
    if (total > static_cast<size_t>(kLineBuffer - 1))
    {
        line = static_cast<char*>(Platform::Allocate(total + 1));
        if (line == nullptr)
            return 0;
    }
    std::memcpy(line, prefix, static_cast<size_t>(p));
    VaListCopy format2(args);
    Platform::vsnprintf(line + p, static_cast<size_t>(m) + 1, format, format2.m_Args);
    SendToLogSink(name, line, static_cast<uint32_t>(total));
    if (line != lineBuffer)
        Platform::Free(line);
    return static_cast<int>(total);
}

int LogLinePrintf(const char16_t* name, const char* format, ...)
{
    va_list args;
    va_start(args, format);
    const int n = LogLinePrintfV(name, format, args);
    va_end(args);
    return n;
}

} // namespace Platform
