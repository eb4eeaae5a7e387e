#pragma once
// The serial numbers the unit visuals stamp on each new unit visual and member visual. Any
// thread; one atomic fetch-and-add per number.
#include <cstdint>

namespace AppSimulation::UnitSerial
{
inline constexpr int32_t kFirst = 0x12345678;
// The next number is kFirst again (the game view's set-up).
void Reset();
// The current number; the counter moves on by one.
int32_t Next();
} // namespace AppSimulation::UnitSerial
