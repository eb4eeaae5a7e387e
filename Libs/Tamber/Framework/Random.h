#pragma once
// The SDK's own random numbers (heartbeat jitter, telemetry sampling). It never touches the
// C library's generator, which belongs to the program and its seed.
#include <cstdint>

namespace tamber::Random {

// COMMON seeds it from the tick count at start-up; tests fix a seed.
void seed(uint64_t value);
// 0 to 32767 or more: 31 bits per draw.
uint32_t next();
// 0 to bound - 1; 0 for a bound of 0.
uint32_t below(uint32_t bound);

} // namespace tamber::Random
