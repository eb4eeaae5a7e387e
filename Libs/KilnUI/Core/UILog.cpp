/*
 * Passes a printf-style message to the platform logger under one fixed file name.
 */
#include "KilnUI/Core/UILog.h"

#include "Platform/Log.h"

#include <cstdarg>

namespace KilnUI
{
void LogUI(const char* format, ...)
{
    va_list args;
    va_start(args, format);
    Platform::LogPrintfV(u"UserInterface.log", format, args);
    va_end(args);
}
} // namespace KilnUI
