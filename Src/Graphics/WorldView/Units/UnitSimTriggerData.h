#pragma once
// The payload of the unit-simulation triggers (an animation's action trigger and its transfers),
// raised at once by the unit visuals' update. The combat scenes read the same record: one type
// for the raiser and the listeners, so neither reads the other's bytes as something else.
#include "Types/Math/ZhqMatrixRow.h"

#include <cstdint>

namespace Graphics
{
class VisualEffectSystem;
}

struct UnitSimTriggerData
{
    uint64_t unitId = 0;        // the sim unit's key
    uint32_t instanceIndex = 0; // the member
    uint32_t triggerId = 0;     // the trigger's name hash
    ZhqMatrixRow transform;
    uint32_t value = 0;
    uint8_t hasTarget = 0;
    uint32_t linkedId = 0; // transfers
    uint32_t linkedIndex = 0;
    // Transfers: the effect system that draws and plays what the transfer launches, and the
    // effect request it plays there when nobody takes the transfer (none: no effect).
    Graphics::VisualEffectSystem* effects = nullptr;
    const void* effect = nullptr;
    uint32_t effectA = 0;
    uint32_t effectB = 0;
    float effectScale = 0.0f;
};
