#pragma once
// Lenient reads of the gameplay library's combat result: a missing value reads as 0 or false,
// every numeric kind gives an int or a bool, and a plot or component id that is absent (or of
// a kind that holds none) leaves the caller's default.
#include "App/Simulation/CombatIds.h"

#include <cstdint>

namespace Data
{
class TypedVariantMap;
}

namespace Simulation
{
// The show flag as the combat listener reads it: kinds 1 and 5 by their first byte, 2 and 3 as
// a 32-bit and 20 and 21 as a 64-bit integer. False when the value is missing or of another
// kind (the combat is then ignored).
bool ReadShowFlag(const Data::TypedVariantMap& map, uint32_t key, bool& out);

int32_t ReadResultInt(const Data::TypedVariantMap* map, uint32_t key);
bool ReadResultBool(const Data::TypedVariantMap* map, uint32_t key);
// Plots as a pair or 2D coordinate of 32 or 16-bit integers.
void ReadResultPlot(const Data::TypedVariantMap* map, uint32_t key, CombatPlot& out);
// Component ids as the gameplay library's 8-byte reference, or as a 64-bit unit key.
void ReadResultComponent(const Data::TypedVariantMap* map, uint32_t key, GameCore::ComponentRef& out);
// A side's sub-map; null when absent.
const Data::TypedVariantMap* ReadResultMap(const Data::TypedVariantMap* map, uint32_t key);
} // namespace Simulation
