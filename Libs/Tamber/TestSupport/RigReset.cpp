// The top's part of the case reset (TamberTestSupport.h): the SDK's own registrations.
#include "TamberTestSupport.h"

#include "Tamber/Framework/SdkState.h"
#include "Tamber/Startup/COMMON.h"

namespace TamberTest {

namespace {

// A case that changed the registry leaves the next one the SDK's own registrations (the core API
// that would make them may still exist, so its constructor would not run again).
void RestoreRegistrations()
{
    if (tamber::Global::GetInstance().initialised == 0)
        tamber::COMMON::registerApis();
}

[[maybe_unused]] const bool g_registered = [] {
    addUpperReset(&RestoreRegistrations);
    return true;
}();

} // namespace

} // namespace TamberTest
