// The program's statics, by explicit registration: one table, created in order on entry and
// released in reverse on exit. Everything else lives in function-local statics or is
// constant-initialised (scripts/check-static-init keeps it so).
#include "App/AppStatics.h"

#include "App/AppUITextureProvider.h"
#include "App/Applet/ArxApplet.h"
#include "App/Tuner/Kitvault_Listener.h"
#include "App/Tuner/Tuner2Listener.h"
#include "App/Vlq6App.h"
#include "Events/Systems/EventSystem_Telemetry.h"
#include "Platform/Crash/BugReport.h"
#include "Platform/Crash/DebugHelper.h"
#include "Platform/TempHeap.h"
#include "Platform/Telemetry/Telemetry.h"
#include "Types/String/StringPalette.h"

#include <cstring>
#include <string>
#include <vector>

namespace App
{
namespace
{
struct StaticRow
{
    const char* name;
    bool (*create)();
    void (*release)();
};

// The crash callback has one slot for the whole process: registering again must not take a
// second one, and the debug helper has no way to give it back.
constinit int32_t g_crashSlot = -1;

bool RegisterCrashCallback()
{
    if (g_crashSlot < 0)
        g_crashSlot = GetDebugHelperForDLL()->AddCrashCallback(&Vlq6App::WriteCrashDumpWithReport);
    return g_crashSlot >= 0;
}

// Telemetry queued anywhere goes into the telemetry event system from here on.
bool InstallTelemetryQueue()
{
    Telemetry::InstallQueue(&Telemetry::PushRecord);
    return true;
}

void RemoveTelemetryQueue()
{
    Telemetry::InstallQueue(nullptr);
}

void ClearTextureProvider()
{
    AppUITextureProvider::Get()->Clear();
}

constexpr StaticRow kStatics[] = {
    {"StringPalette", [] { return String::StringPalette::Get() != nullptr; }, nullptr},
    {"BugState", [] { return EXP_GetBugState() != nullptr; }, nullptr},
    {"TempHeap", [] { return &Platform::GetTempHeap() != nullptr; }, nullptr},
    {"DebugHelper", [] { return GetDebugHelperForDLL() != nullptr; }, nullptr},
    {"TelemetryQueue", &InstallTelemetryQueue, &RemoveTelemetryQueue},
    {"KitvaultListener", [] { return KitvaultListener::Get() != nullptr; }, nullptr},
    {"Tuner2Listener", [] { return Tuner2Listener::Get() != nullptr; }, nullptr},
    {"CrashReportCallback", &RegisterCrashCallback, nullptr},
    {"UITextureProvider", [] { return AppUITextureProvider::Get() != nullptr; }, &ClearTextureProvider},
    {"ArxApplet", [] { return ArxApplet::Get() != nullptr; }, nullptr},
};
constexpr uint32_t kStaticCount = sizeof(kStatics) / sizeof(kStatics[0]);

constinit bool g_registered[kStaticCount] = {};

std::vector<std::string>& TraceLines()
{
    static std::vector<std::string> lines;
    return lines;
}

void Trace(const char* what, const char* name)
{
    TraceLines().push_back(std::string(what) + " " + name);
}
} // namespace

const char* GetStaticName(uint32_t index)
{
    return index < kStaticCount ? kStatics[index].name : nullptr;
}

uint32_t GetStaticCount()
{
    return kStaticCount;
}

std::vector<std::string> TakeStaticsTrace()
{
    std::vector<std::string> lines;
    lines.swap(TraceLines());
    return lines;
}

bool IsStaticRegistered(const char* name)
{
    for (uint32_t i = 0; i < kStaticCount; ++i)
    {
        if (name != nullptr && std::strcmp(kStatics[i].name, name) == 0)
            return g_registered[i];
    }
    return false;
}

void Vlq6App::RegisterStatics()
{
    for (uint32_t i = 0; i < kStaticCount; ++i)
    {
        if (g_registered[i])
            continue;
        g_registered[i] = kStatics[i].create();
        Trace("Register", kStatics[i].name);
    }
}

void Vlq6App::ReleaseStatics()
{
    for (uint32_t i = kStaticCount; i-- > 0;)
    {
        if (!g_registered[i])
            continue;
        if (kStatics[i].release)
            kStatics[i].release();
        g_registered[i] = false;
        Trace("Release", kStatics[i].name);
    }
}
} // namespace App
