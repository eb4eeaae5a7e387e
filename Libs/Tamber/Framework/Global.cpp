// Stand-in: the SDK's start-up and shut-down over what the SDK has so far (the common API is
// not yet one of the managed APIs). Start-up records the startup record, opens "tamberC.log"
// in the log folder, empties the token store and starts the registered APIs; the pump ticks
// the APIs and the pools and runs the dispatch queue; shut-down goes in the SDK's order over
// the parts that exist. Nothing here talks to a server.
#include <curl/curl.h>

#include <mutex>

#include "Tamber/Framework/APIManager.h"
#include "Tamber/Framework/ContainerArrayIndices.h"
#include "Tamber/Framework/DispatchCommand.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/PoolAllocatorManager.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Framework/TokenStore.h"

namespace tamber {

bool Global::init(const Startup& record)
{
    if (initialised != 0)
        return true;
    startup = record;
    shuttingDown = 0;
    // Before any SDK thread exists; its pair is the C interface's terminate.
    static std::once_flag curlStarted;
    std::call_once(curlStarted, [] { curl_global_init(CURL_GLOBAL_DEFAULT); });
    Logger::GetInstance().init(0, record.logCallback, record.logUserData);
    Logger::log(-1, "{\"initialized\":\"Tamber API\",\"version\":\"%s\",\"type\":\"Release\"}",
                SdkVersion::GetInstance().toString().c_str());
    Token::getInstance().init();
    APIManager::GetInstance().init();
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
    APIManager::GetInstance().deinit();
    Token::getInstance().deinit();
    Logger::GetInstance().deinit();
    FilepathManager::GetInstance().reset();
    ContainerArrayIndices::GetInstance().release();
    startup = Startup{};
    initialised = 0;
}

} // namespace tamber
