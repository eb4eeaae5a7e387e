// The case reset of the rows from the REST engine to sign-on, added to the framework's own
// (TamberTestSupport.h).
#include "ResponseLimit.h"
#include "TamberTestSupport.h"

#include "Tamber/API/Languages/Languages.h"
#include "Tamber/API/Legal/Legal.h"
#include "Tamber/API/News/News.h"
#include "Tamber/API/Player/Player.h"
#include "Tamber/API/PlayerStats/PlayerStats.h"
#include "Tamber/API/Storage/StorageAPI.h"
#include "Tamber/API/Telemetry/Telemetry.h"
#include "Tamber/Framework/SdkState.h"
#include "Tamber/Rest/HttpTransport.h"
#include "Tamber/Session/Session.h"

namespace TamberTest {

namespace {

// A data-service API that a case initialised and shut down by hand stays alive without its
// names (its deinit releases them, its next init gives them back), and the SDK's start-up files
// an API under the name it reads before init: that entry then answers to no name. The SDK's own
// shutdown destroys its APIs, so a stopped SDK leaves none behind; nor does a case.
template <typename Api> void DropStoppedApi()
{
    Api* api = tamber::HeapSingleton<Api>::peekInstance();
    if (api != nullptr && !api->initialised)
        tamber::HeapSingleton<Api>::destroyInstance();
}

void ResetRows()
{
    // A case that put the session online (the REST rig does, so that failures count) would
    // otherwise let the next case's failed requests count towards the heartbeat's limit, and the
    // third one takes every API offline in the middle of that case.
    if (tamber::Session* session = tamber::HeapSingleton<tamber::Session>::peekInstance())
        session->m_isOffline = true;
    tamber::Rest::setResponseLimitForTests(0);
    if (tamber::Global::GetInstance().initialised == 0) {
        DropStoppedApi<tamber::Languages>();
        DropStoppedApi<tamber::Legal>();
        DropStoppedApi<tamber::News>();
        DropStoppedApi<tamber::Player>();
        DropStoppedApi<tamber::PlayerStats>();
        DropStoppedApi<tamber::StorageAPI>();
        DropStoppedApi<tamber::Telemetry>();
    }
}

// Debug mode is the session's: the first capture makes it, as the SDK's calls would.
tamber::SessionSwitches* MakeSession()
{
    return tamber::HeapSingleton<tamber::Session>::getInstance();
}

[[maybe_unused]] const bool g_registered = [] {
    setSessionMaker(&MakeSession);
    addUpperReset(&ResetRows);
    return true;
}();

} // namespace

void lowerResponseLimit(bool lower)
{
    tamber::Rest::setResponseLimitForTests(lower ? kTestResponseLimit : 0);
}

} // namespace TamberTest
