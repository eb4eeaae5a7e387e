#include "Graphics/WorldView/StandInSystem.h"

#include "Platform/StandInTrace.h"

#include <cstdarg>
#include <cstdio>

namespace WorldViewStandIn
{
void Record(const char* who, const char* what)
{
    Platform::StandInTrace::Record(who, what);
}

void RecordF(const char* who, const char* what, const char* format, ...)
{
    // Tested first so that a disabled trace costs no formatting.
    if (!Platform::StandInTrace::IsEnabled())
        return;
    // Longer text is cut, not overrun: at most 191 characters of arguments, then 255 for the
    // joined line.
    char arguments[192];
    va_list list;
    va_start(list, format);
    std::vsnprintf(arguments, sizeof arguments, format, list);
    va_end(list);
    char line[256];
    std::snprintf(line, sizeof line, "%s %s", what, arguments);
    Platform::StandInTrace::Record(who, line);
}
} // namespace WorldViewStandIn
