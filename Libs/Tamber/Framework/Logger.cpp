#include "Tamber/Framework/Logger.h"

#include <cstdarg>
#include <cstdio>
#include <string>

#include "Platform/Log.h"
#include "Platform/Time.h"
#include "Tamber/Framework/ThreadManager.h"

namespace tamber {
namespace {

std::atomic<bool> g_loggingOn{false};
std::atomic<int32_t> g_threshold{0};
std::atomic<Logger::DebugSink> g_debugSink{nullptr};

const char* LevelName(int32_t level)
{
    static const char* const kNames[] = {"***", "DBG", "INF", "WRN", "ERR", "FTL"};
    return level >= -1 && level <= 4 ? kNames[level + 1] : "???";
}

} // namespace

bool Logger::isEnabled(int32_t level)
{
    if (level == -1)
        return true;
    if ((level & 7) < g_threshold.load(std::memory_order_relaxed))
        return false;
    return g_loggingOn.load(std::memory_order_relaxed);
}

void Logger::setLoggingOn(bool on)
{
    g_loggingOn.store(on, std::memory_order_relaxed);
}

void Logger::setThreshold(int32_t threshold)
{
    g_threshold.store(threshold, std::memory_order_relaxed);
}

void Logger::log(int32_t level, const char* format, ...)
{
    if (format == nullptr || !isEnabled(level))
        return;
    va_list args;
    va_start(args, format);
    va_list measure;
    va_copy(measure, args);
    const int length = std::vsnprintf(nullptr, 0, format, measure);
    va_end(measure);
    std::string message;
    if (length > 0) {
        message.resize(static_cast<size_t>(length));
        std::vsnprintf(message.data(), message.size() + 1, format, args);
        // One entry is one line.
        for (char& c : message)
            if (c == '\r' || c == '\n')
                c = ' ';
    }
    va_end(args);
    Platform::DateTime now;
    Platform::GetDateTime(now, Platform::GetTime());
    Platform::LogPrintf(u"tamberC.log", "%02d/%02d/%04d-%02d:%02d:%02d:%s:%s %s\r\n", now.m_iMonth, now.m_iDay,
                        now.m_iYear, now.m_iHour, now.m_iMinute, now.m_iSecond, ThreadManager::currentThreadTag(),
                        LevelName(level), message.c_str());
}

void Logger::setDebugSink(DebugSink sink)
{
    g_debugSink.store(sink, std::memory_order_release);
}

void Logger::debug(const char* format, ...)
{
    const DebugSink sink = g_debugSink.load(std::memory_order_acquire);
    if (sink == nullptr || format == nullptr)
        return;
    char line[2048];
    va_list args;
    va_start(args, format);
    std::vsnprintf(line, sizeof(line), format, args);
    va_end(args);
    sink(line);
}

} // namespace tamber
