// The common start-up and shut-down around the application's own initialisation: log
// folder, session, bug collection, temp heap, job manager, debug helper, hardware facts.
#include "AppHost/BugCollector.h"
#include "AppHost/MachineFacts.h"
#include "AppHost/WritableFolder.h"

#include "Platform/Crash/BugReport.h"
#include "Platform/Crash/DebugHelper.h"
#include "Platform/Jobs/JobManager.h"
#include "Platform/Log.h"
#include "Platform/TempHeap.h"
#include "Platform/Telemetry/Telemetry.h"
#include "Platform/Time.h"
#include "Platform/Utf.h"

#include <cstdio>
#include <string>

namespace AppHost
{
namespace
{
bool g_jobsStarted = false;
} // namespace

bool InitCommon(MachineInfo& machine, Settings& settings)
{
    // 1.
    char applicationName[256] = {};
    Platform::WideToUtf8(applicationName, settings.caption, sizeof(applicationName));

    // 2.
    std::string hostId;
    GetHostId(hostId);
    const uint64_t fileTime = static_cast<uint64_t>(Platform::GetSystemTimeMs(false, true));
    const uint64_t session =
        ComputeSessionHash(applicationName, hostId.c_str(), machine.fileVersion.changelist, fileTime);

    // 3. The last run's logs are kept in "Previous" rather than deleted, and only for a log
    // folder of the program's own: a log folder pointed elsewhere is never emptied.
    // A log folder that cannot take files (a file in its place, a read-only mount) is said
    // once; the run goes on without logs rather than sending every line into a failing open.
    const std::string logFolder = Platform::Utf16ToUtf8(settings.logFolder);
    std::string reason;
    const bool logsUsable = !logFolder.empty() && PrepareWritableFolder(logFolder, reason);
    if (!logsUsable && !logFolder.empty())
        ReportUnusablePath("log folder", logFolder, reason, "the run goes on without logs");
    else if (logsUsable && settings.clearLogFolderAtStart)
    {
        const std::string productFolder = GetProductFolder(machine);
        if (IsInsideFolder(logFolder, productFolder))
            KeepPreviousRunLogs(logFolder, productFolder);
        else
            std::fprintf(stderr,
                         "aurevant6: log folder %s is not inside the product folder; its files are left alone\n",
                         logFolder.c_str());
    }
    Platform::SetLogRoot(logsUsable ? settings.logFolder : nullptr);

    // 4.
    if (ShouldCollectBugs(settings))
    {
        SetBugCollector(new BugCollector(session, settings.dumpFolder, applicationName, machine.fileVersion));
        Platform::SetBugReportOption(settings.logCollectionEnabled ? 1 : 0);
        Platform::SetBugState(1, &OnBugReport);
    }

    // 5-7.
    Telemetry::SetSessionHash(session);
    if (settings.tempHeapSize > 0)
        Platform::GetTempHeap().Init(static_cast<uint64_t>(settings.tempHeapSize), nullptr);
    if (settings.jobThreadCount > 0 && settings.jobCapacity > 0)
    {
        Platform::JobManager::Init(settings.jobThreadCount);
        g_jobsStarted = true;
    }

    // 8-10.
    GetDebugHelperForDLL();
    SendHardwareTelemetry(machine);
    return true;
}

void ShutdownCommon()
{
    if (g_jobsStarted)
    {
        Platform::JobManager::Shutdown();
        g_jobsStarted = false;
    }
    Platform::GetTempHeap().Shutdown();
}
} // namespace AppHost
