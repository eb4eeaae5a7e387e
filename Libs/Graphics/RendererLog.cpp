/*
 * Formats printf-style messages and appends each to Renderer.log as one line, with a per-site
 * budget that silences a repeating fault.
 */
#include "Graphics/RendererLog.h"

#include <cstdarg>
#include <cstdio>

#include "Platform/Log.h"

namespace Graphics
{
namespace
{

void WriteLine(const char* format, va_list args)
{
    char buffer[1024];
    std::vsnprintf(buffer, sizeof(buffer), format, args);
    const char* text = buffer;
    while (*text == ' ')
        ++text;
    Platform::LogLinePrintf(u"Renderer.log", "%s\r\n", text);
}

} // namespace

bool RendererLog::Counted(Site& site, const char* format, ...)
{
    if (site.remaining.fetch_sub(1, std::memory_order_relaxed) <= 0)
    {
        // Put back to 0 so that endless refusals cannot wrap the counter: the 257th call takes it
        // from 0 to -1.
        site.remaining.store(0, std::memory_order_relaxed);
        return false;
    }
    va_list args;
    va_start(args, format);
    WriteLine(format, args);
    va_end(args);
    return true;
}

void RendererLog::Info(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    WriteLine(format, args);
    va_end(args);
}

} // namespace Graphics
