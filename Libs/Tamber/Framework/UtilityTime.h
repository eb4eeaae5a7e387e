#pragma once
// The SDK clock: seconds since 1970 in UTC.
#include <cstdint>

namespace tamber::Utility {

int64_t getTime();

} // namespace tamber::Utility
