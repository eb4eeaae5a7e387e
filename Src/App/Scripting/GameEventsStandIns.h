#pragma once
// Stand-in: the GameEvents calls that the gameplay script system forwards (positions 12 to
// 16). Each records "GameEvents <call> <name> <argument count>" in the stand-in trace and
// answers that the call did not run, leaving the result untouched. Replaced by the game-data
// script work (GameInfo, DB, GlobalParameters, GameEvents and event-argument marshalling).
#include <cstdint>

class TypedDataVariantParameters;

namespace GameEvents
{
bool Call(const char* name, TypedDataVariantParameters* arguments, bool* result);
bool CallAccumulate(const char* name, TypedDataVariantParameters* arguments, float* result);
bool CallAccumulateINT(const char* name, TypedDataVariantParameters* arguments, int32_t* result);
bool CallTestAll(const char* name, TypedDataVariantParameters* arguments, bool* result);
bool CallTestAny(const char* name, TypedDataVariantParameters* arguments, bool* result);
} // namespace GameEvents
