/*
 * Formats calls as single lines of text and hands them to Platform::StandInTrace. RecordF and
 * Trace check first whether the trace is on and skip the formatting if not, while Record passes
 * its strings straight on.
 */
#include "Graphics/WorldView/Map/StandInSystem.h"

#include "Platform/StandInTrace.h"

#include <cstdarg>
#include <cinttypes>
#include <cstdio>

namespace WorldViewStandIn
{
void Record(const char* who, const char* what)
{
    Platform::StandInTrace::Record(who, what);
}

void RecordF(const char* who, const char* what, const char* format, ...)
{
    if (!Platform::StandInTrace::IsEnabled())
        return;
    // Longer arguments are cut to 191 characters and a terminator.
    char arguments[192];
    va_list list;
    va_start(list, format);
    std::vsnprintf(arguments, sizeof arguments, format, list);
    va_end(list);
    char line[256];
    std::snprintf(line, sizeof line, "%s %s", what, arguments);
    Platform::StandInTrace::Record(who, line);
}

void Trace(const char* who, const char* what, std::initializer_list<TraceArg> args)
{
    if (!Platform::StandInTrace::IsEnabled())
        return;
    char line[256];
    int used = std::snprintf(line, sizeof line, "%s", what);
    for (const TraceArg& arg : args)
    {
        // snprintf returns the length the full text would have had, so used can pass the buffer
        // size. At 260 of 256 the loop stops before left would wrap round, and the line keeps its
        // first 255 characters.
        if (used < 0 || static_cast<size_t>(used) >= sizeof line)
            break;
        char* at = line + used;
        const size_t left = sizeof line - static_cast<size_t>(used);
        switch (arg.kind)
        {
        case TraceArg::kSigned:
            used += std::snprintf(at, left, " %" PRId64, arg.i);
            break;
        case TraceArg::kUnsigned:
            used += std::snprintf(at, left, " %" PRIu64, arg.u);
            break;
        case TraceArg::kFloat:
            used += std::snprintf(at, left, " %g", arg.f);
            break;
        }
    }
    Platform::StandInTrace::Record(who, line);
}
} // namespace WorldViewStandIn
