#pragma once
// The easing functions of the animation controls: pure functions of a progress, one row per
// name. Every function maps 0 to 0 and 1 to 1; only Linear clamps (below 0, or no number,
// gives 0).
#include <cstdint>

namespace KilnUI
{
enum AnimFunction : int32_t
{
    ANIM_LINEAR = 0,
    ANIM_SQUARE = 1,
    ANIM_ROOT = 2,
    ANIM_OUT_SINE = 3,
    ANIM_OUT_QUAD = 4,
    ANIM_OUT_QUINT = 5,
};

struct EasingRow
{
    const char* name; // as the "Function" attribute writes it
    float (*ease)(float t, float power);
};

// Rows indexed by AnimFunction.
const EasingRow* GetEasingRows(uint32_t& count);
// The eased value; an unknown function is Linear. `power` is the Square/Root exponent.
float Ease(int32_t function, float t, float power);
// The function named (without regard to case), or -1.
int32_t FindEasing(const char* name);
} // namespace KilnUI
