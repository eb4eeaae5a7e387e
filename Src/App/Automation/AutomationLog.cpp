/*
 * Each function here asks File() for "Automation.log" again on every call and writes nothing when
 * there is no log-file set or no file comes back, so logging needs no set-up order.
 */
#include "App/Automation/AutomationLog.h"

#include "App/Automation/Automation.h"
#include "App/GameCoreSupport/Configuration/LogFile.h"
#include "App/GameCoreSupport/Configuration/LogFileSet.h"

#include <cstdarg>
#include <cstdio>

namespace Automation
{
namespace
{
LogFile* File()
{
    LogFileSet* set = LogFileSet::Get();
    return set ? set->OpenFile(u"Automation.log", 0, nullptr) : nullptr;
}
} // namespace

void Log(const char* text)
{
    if (!text)
        return;
    // Passed through "%s" so that a percent sign in the text is printed, not read as a format.
    if (LogFile* file = File())
        file->Printf("%s", text);
}

void LogDivider()
{
    if (LogFile* file = File())
        file->WriteSeparator();
}

void LogDateAndTime()
{
    if (LogFile* file = File())
        file->WriteDate();
}

void LogBanner(const char* title)
{
    LogFile* file = File();
    if (!file)
        return;
    file->WriteSeparator();
    file->Printf("%s", title);
    file->WriteDate();
    file->WriteSeparator();
}

void LogLine(const char* format, ...)
{
    LogFile* file = File();
    if (!file || !format)
        return;
    // A formatted line is cut to 1023 characters plus the terminator.
    char text[1024];
    va_list args;
    va_start(args, format);
    std::vsnprintf(text, sizeof text, format, args);
    va_end(args);
    file->Printf("%s", text);
}
} // namespace Automation
