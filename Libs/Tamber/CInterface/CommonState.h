#pragma once
// What the C interface keeps between calls, for the sign-on bridge and the tests.
namespace tamber::CInterface {

// The sign-on callback table and its user data installed by Common_Init (null when none).
const void* ssoCallbacks();
void* ssoCallbackUserData();
// True between Common_Init and Common_Shutdown.
bool commonInitialised();
// Points discovery at the service named by Common_SetBootstrapUrl, when one is.
void applyNamedService();

} // namespace tamber::CInterface
