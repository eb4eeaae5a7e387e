/*
 * Collects formatted lines in a growing array and writes them out in order. An append first makes
 * room and then formats into the line's own storage; if the array cannot grow, that line is
 * dropped and the earlier ones stay.
 */
#include "Synthesis/LogLines.h"

#include "Platform/Log.h"
#include "Platform/Memory.h"
#include "Platform/Time.h"

#include <cstdarg>
#include <cstdio>
#include <cstring>

namespace Synthesis
{
namespace
{
bool Grow(LogLines& lines)
{
    if (lines.count < lines.capacity)
        return true;
    // Doubling gets nowhere from 0 and is no more than one step from 1, so the capacity runs 0, 1,
    // 2, 4, 8.
    const uint32_t capacity = lines.capacity * 2 > lines.capacity + 1 ? lines.capacity * 2 : lines.capacity + 1;
    auto* grown = static_cast<LogLine*>(Platform::AllocateAligned(capacity * sizeof(LogLine), 16));
    if (!grown)
        return false;
    if (lines.count)
        std::memcpy(grown, lines.items, lines.count * sizeof(LogLine));
    // Each line's text points at its own storage, which moved with it.
    for (uint32_t i = 0; i < lines.count; ++i)
        grown[i].text = grown[i].storage;
    Platform::Free(lines.items);
    lines.items = grown;
    lines.capacity = capacity;
    return true;
}

void AddLine(LogLines& lines, const char* format, va_list arguments)
{
    if (!Grow(lines))
        return;
    LogLine& line = lines.items[lines.count++];
    line.text = line.storage;
    const int written = std::vsnprintf(line.storage, sizeof line.storage, format, arguments);
    // vsnprintf returns the length the whole text needs without its terminator, so 255 still fits
    // and 256 does not.
    if (written < 0 || written >= static_cast<int>(sizeof line.storage))
    {
        line.storage[0] = '\0'; // too long for a line: kept empty
        line.length = 0;
        return;
    }
    line.length = static_cast<uint32_t>(written);
}
} // namespace

void LogLines::AddFormatted(const char* format, ...)
{
    va_list arguments;
    va_start(arguments, format);
    AddLine(*this, format, arguments);
    va_end(arguments);
}

void LogLines::AddElapsed(const char* format, Platform::Timer& timer)
{
    // The start time is left alone, so a later call measures from the same start.
    timer.m_dElapsedSeconds = Platform::GetSeconds() - timer.m_dStartSeconds;
    timer.m_iElapsedMilliseconds = static_cast<int64_t>(timer.m_dElapsedSeconds * 1000.0);
    // The format must take exactly one floating-point value, the seconds rounded to single
    // precision.
    AddFormatted(format, static_cast<double>(static_cast<float>(timer.m_dElapsedSeconds)));
}

void LogLines::WriteTo(const char16_t* logName) const
{
    for (uint32_t i = 0; i < count; ++i)
        Platform::LogWriteN(logName, items[i].storage, items[i].length);
}

void LogLines::Release()
{
    Platform::Free(items);
    *this = LogLines();
}
} // namespace Synthesis
