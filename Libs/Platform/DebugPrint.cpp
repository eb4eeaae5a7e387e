#include "Platform/DebugPrint.h"

#include <cstdarg>
#include <cstdio>
#include <vector>

namespace Log
{
namespace
{
DebugSink g_debugSink = nullptr;
}

void DebugPrintf(const char* format, ...)
{
    if (g_debugSink == nullptr || format == nullptr)
        return;
    va_list args;
    va_start(args, format);
    va_list counted;
    va_copy(counted, args);
    const int length = std::vsnprintf(nullptr, 0, format, counted);
    va_end(counted);
    if (length >= 0)
    {
        std::vector<char> text(size_t(length) + 1);
        std::vsnprintf(text.data(), text.size(), format, args);
        g_debugSink(text.data());
    }
    va_end(args);
}

void SetDebugSinkForTests(DebugSink sink)
{
    g_debugSink = sink;
}
} // namespace Log
