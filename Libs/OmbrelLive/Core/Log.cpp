#include "OmbrelLive/Core/Log.h"

#include <atomic>
#include <utility>

namespace OmbrelLive
{
namespace
{
// Read by socket and worker threads without a lock, so the slot is atomic. Function-local:
// a namespace-scope one would need a destructor registered at start-up.
std::atomic<std::shared_ptr<ILogTarget>>& LogSinkSlot()
{
    static std::atomic<std::shared_ptr<ILogTarget>> g_logSink;
    return g_logSink;
}
} // namespace

std::shared_ptr<ILogTarget> SetLogSink(std::shared_ptr<ILogTarget> sink)
{
    return LogSinkSlot().exchange(std::move(sink));
}

void Log(const char* file, uint32_t line, size_t level, const char* format, ...)
{
    const std::shared_ptr<ILogTarget> sink = LogSinkSlot().load();
    if (!sink)
        return;
    va_list args;
    va_start(args, format);
    sink->Log(file, line, level, format, args);
    va_end(args);
}

void LogFlush(const char* text)
{
    if (const std::shared_ptr<ILogTarget> sink = LogSinkSlot().load())
        sink->Output(text);
}
} // namespace OmbrelLive
