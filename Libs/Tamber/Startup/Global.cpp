// The SDK's start-up, pump and shut-down. Start-up makes the core API (whose constructor
// registers every API), opens "tamberC.log" in the log folder with full logging for the
// duration and lets the API manager create and start the APIs, the core API first; shut-down
// runs the manager's deinit (the core API last) and clears the shared tables.
#include <curl/curl.h>

#include <cstdlib>
#include <mutex>

#include "Tamber/Framework/APIManager.h"
#include "Tamber/Startup/COMMON.h"
#include "Tamber/Framework/Container.h"
#include "Tamber/Framework/ContainerArrayIndices.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/PoolAllocatorManager.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/StaticString.h"
#include "Tamber/Framework/ThreadCommand.h"
#include "Tamber/Framework/TimerCommand.h"

namespace tamber {

namespace {

void markShuttingDownAtExit()
{
    Global::GetInstance().shuttingDown = 1;
}

// Start-up logs everything, through the core API's temporary full logging: debug mode on, the
// REST log to its file, level 0; each setting comes back afterwards. The limits stay 0 to 1 (as
// around the network start), so the session's own mode is what comes back.
class FullLoggingDuringStartup {
public:
    FullLoggingDuringStartup()
    {
        if (common == nullptr)
            return;
        common->forceDebugMode(true, false, true);
        common->forceRestLogToFile(true);
        common->forceLogLevel(0);
    }
    ~FullLoggingDuringStartup()
    {
        if (COMMON* live = HeapSingleton<COMMON>::peekInstance()) {
            live->restoreDebugMode();
            live->restoreRestLogToFile();
            live->restoreLogLevel();
        }
    }
    FullLoggingDuringStartup(const FullLoggingDuringStartup&) = delete;
    FullLoggingDuringStartup& operator=(const FullLoggingDuringStartup&) = delete;

private:
    // Made here at the latest: its constructor registers the APIs the manager creates.
    COMMON* common = HeapSingleton<COMMON>::getInstance();
};

} // namespace

bool Global::init(const Startup& record)
{
    if (initialised != 0)
        return true;
    ContainerArrayIndices::GetInstance().key(0);
    startup = record;
    static std::once_flag exitHook;
    std::call_once(exitHook, [] { std::atexit(&markShuttingDownAtExit); });
    shuttingDown = 0;
    // Before any SDK thread exists; its pair is the C interface's terminate.
    static std::once_flag curlStarted;
    std::call_once(curlStarted, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    {
        FullLoggingDuringStartup fullLogging;
        Logger::GetInstance().init(0, record.logCallback, record.logUserData);
        // What started, never a credential of the application.
        Container started;
        started.insertString(staticstring("initialized"), "Tamber API");
        started.insertString(staticstring("version"), SdkVersion::GetInstance().toString().c_str());
        started.insertString(staticstring("type"), "Release");
        Logger::logContainer(-1, started, 0);
        APIManager::GetInstance().init();
    }
    initialised = 1;
    return true;
}

namespace {

// The dispatch queue's answer as the pump reports it.
int32_t pumpResultOf(int32_t dispatchCode)
{
    switch (dispatchCode) {
    case kDispatchNothingToDispatch:
        return 104;
    case kDispatchEventHeld:
        return 103;
    case kDispatchPollingContinue:
        return 102;
    case kDispatchRecursive:
        return -106;
    case kDispatchHandled:
        return 0;
    default:
        return -1;
    }
}

} // namespace

int32_t Global::pump(uint32_t flags, int32_t& requestId, int32_t& count)
{
    APIManager::GetInstance().tick();
    PoolAllocatorManager::GetInstance().tick();
    count = 0;
    return pumpResultOf(DispatchCommand::GetInstance().processCommands(flags, requestId, count));
}

void Global::shutdown()
{
    if (initialised == 0)
        return;
    shuttingDown = 1;
    // The workers end before the APIs go: a command still running (a dialogue waiting for the
    // pump included) finishes against live APIs, and nothing queued or timed runs afterwards.
    TimerCommand::getInstance().stop();
    ThreadCommand::getInstance().stop();
    APIManager::GetInstance().deinit();
    Logger::GetInstance().deinit();
    FilepathManager::GetInstance().reset();
    Container::GetEmpty().clear(Container::kOwnedBySdk, false);
    ContainerArrayIndices::GetInstance().release();
    startup = Startup{};
    initialised = 0;
    // Last: nothing of the SDK runs any more.
    PoolAllocatorManager::GetInstance().releaseAllIfUnused();
}

} // namespace tamber
