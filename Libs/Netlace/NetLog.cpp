#include "Netlace/NetLog.h"

#include "Platform/Log.h"

namespace NetLog
{
namespace
{
// Main thread only, like the rest of the message layer.
constinit bool g_bMessageLogging = false;
} // namespace

bool IsMessageLogging()
{
    return g_bMessageLogging;
}

void SetMessageLogging(bool enabled)
{
    g_bMessageLogging = enabled;
}

void Message(const char* format, ...)
{
    if (!g_bMessageLogging)
        return;
    va_list args;
    va_start(args, format);
    Platform::LogLinePrintfV(kMessageLog, format, args);
    va_end(args);
}

void Connection(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Platform::LogLinePrintfV(kConnectionLog, format, args);
    va_end(args);
}
} // namespace NetLog
