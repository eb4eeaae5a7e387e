#pragma once
// Logs a request or response container as one JSON line with credentials masked: tokens,
// secrets, passwords, sign-on codes and tickets, dates of birth, and the part of an e-mail
// address before "@". The log is shared with the application, so no credential reaches it.
#include <cstdint>

#include "Tamber/Framework/LogMask.h"

namespace tamber {
class Container;
class string;
} // namespace tamber

namespace tamber::Utility {

// Writes "caller:label" and then the masked JSON when the logger takes the level; whether it wrote.
bool logMessage(int32_t level, const char* caller, const char* label, Container& container);

// The container's compact JSON with the same masking (what logMessage writes).
bool maskedJson(Container& container, string& out);

} // namespace tamber::Utility
