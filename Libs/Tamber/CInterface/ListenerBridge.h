#pragma once
// The bridge from the SDK's sign-on questions to the C client's callback table.
#include "Tamber/CInterface/TamberC.h"
#include "Tamber/SSO/SSO_Listener.h"

namespace tamber::CInterface {

// Common_Init: copies the table (the default one when null) once; the sign-on object's
// listener becomes the bridge. Common_Shutdown: zeroes the table again.
void installCallbacks(const SSO_Callbacks* callbacks, void* userData);
void clearCallbacks();
void setCallbacks(const SSO_Callbacks* callbacks, void* userData);
bool callbacksInstalled();
SSO_Listener& singleSignOnListener();

} // namespace tamber::CInterface
