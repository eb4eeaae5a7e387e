// Stand-in: the SDK's start-up, pump and shut-down over what the SDK has so far. Start-up
// records the startup record and opens "tamberC.log" in the log folder; the pump ticks the
// pools and reports that nothing waited (no API or dispatch queue runs yet); shut-down goes
// in the SDK's order over the parts that exist. Nothing here talks to a server.
#include "Tamber/Framework/ContainerArrayIndices.h"
#include "Tamber/Framework/FilepathManager.h"
#include "Tamber/Framework/Logger.h"
#include "Tamber/Framework/PoolAllocatorManager.h"
#include "Tamber/Framework/SdkState.h"

namespace tamber {

bool Global::init(const Startup& record)
{
    if (initialised != 0)
        return true;
    startup = record;
    shuttingDown = 0;
    Logger::GetInstance().init(0, record.logCallback, record.logUserData);
    Logger::log(-1, "{\"initialized\":\"Tamber API\",\"version\":\"%s\",\"type\":\"Release\"}",
                SdkVersion::GetInstance().toString().c_str());
    initialised = 1;
    return true;
}

int32_t Global::pump(uint32_t, int32_t& requestId, int32_t& count)
{
    PoolAllocatorManager::GetInstance().tick();
    requestId = -1;
    count = 0;
    return 104;
}

void Global::shutdown()
{
    if (initialised == 0)
        return;
    shuttingDown = 1;
    Logger::GetInstance().deinit();
    FilepathManager::GetInstance().reset();
    ContainerArrayIndices::GetInstance().release();
    startup = Startup{};
    initialised = 0;
}

} // namespace tamber
