/*
 * Holds the process-wide settings for bug reports and a table of named text properties. A report
 * goes to the registered callback together with the stored option, and is dropped while no state
 * or callback is set. The settings and the properties have separate locks, so working on one never
 * waits for the other. The properties are not handed to the callback; they are read by key.
 */
#include "Platform/Crash/BugReport.h"

#include "Platform/CriticalSection.h"
#include "Platform/SystemQueries.h"

#include <map>
#include <memory>
#include <string>

namespace Platform
{
namespace
{
struct BugReportState
{
    CriticalSection lock;
    int32_t state = 0;
    BugReportCallback callback = nullptr;
    int32_t option = 0;
};

struct BugProperties
{
    CriticalSection lock;
    // Values are held by pointer so a returned text survives the map growing.
    std::map<std::string, std::unique_ptr<std::string>> values;
};

BugReportState& ReportState()
{
    // Built on the first call, so it can be used even while other static objects are still being
    // constructed.
    static BugReportState state;
    return state;
}

BugProperties& Properties()
{
    static BugProperties properties;
    return properties;
}
} // namespace

void SetBugState(int32_t state, BugReportCallback callback)
{
    BugReportState& report = ReportState();
    ScopedCriticalSection hold(report.lock);
    report.state = state;
    report.callback = callback;
}

void SetBugReportOption(int32_t value)
{
    BugReportState& report = ReportState();
    ScopedCriticalSection hold(report.lock);
    report.option = value;
}

void ReportBug(const char* category, const char16_t* sourceFile, int32_t line, const char* summary,
               const char* description, const void* const* frames, uint32_t frameCount, const char16_t* attachment,
               const char16_t* dumpFile, const char16_t* const* extraFiles, uint32_t extraFileCount)
{
    if (IsDebuggerPresent())
        return;
    BugReportState& report = ReportState();
    ScopedCriticalSection hold(report.lock);
    // Both start out as zero and null, so reports do nothing until SetBugState has set them. The
    // callback runs with the lock held, so another thread changing the settings waits until it
    // returns.
    if (report.state == 0 || report.callback == nullptr)
        return;
    report.callback(category, sourceFile, line, summary, description, frames, frameCount, attachment, dumpFile,
                    extraFiles, extraFileCount, report.option);
}

void SetBugProperty(const char* name, const char* value)
{
    if (name == nullptr || value == nullptr)
        return;
    BugProperties& properties = Properties();
    ScopedCriticalSection hold(properties.lock);
    // Keys are stored with a leading '#': a value set as "Map" is read back as "#Map".
    std::unique_ptr<std::string>& slot = properties.values[std::string("#") + name];
    // Reuses the existing string, which may replace its buffer. Text returned by GetBugProperty is
    // therefore good only until the same property is set again.
    if (slot)
        slot->assign(value);
    else
        slot = std::make_unique<std::string>(value);
}

const char* GetBugProperty(const char* key)
{
    if (key == nullptr)
        return nullptr;
    BugProperties& properties = Properties();
    ScopedCriticalSection hold(properties.lock);
    auto found = properties.values.find(key);
    return found != properties.values.end() ? found->second->c_str() : nullptr;
}
} // namespace Platform

// Hands out the live field and not a copy, so later SetBugState calls show through the pointer.
extern "C" int32_t* EXP_GetBugState()
{
    // The exported address must stay the same for the life of the process.
    return &Platform::ReportState().state;
}
