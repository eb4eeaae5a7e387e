#pragma once
// A delayed linear fade: holds "from" for the delay, then runs to "to" over the duration. The
// active flag is the owner's: Advance never touches it.
#include <cstdint>

namespace WorldView
{
struct FadeValue
{
    float delay = 0.0f;
    float duration = 0.0f;
    float elapsed = 0.0f;
    float from = 0.0f;
    float to = 0.0f;
    float value = 0.0f;
    uint8_t active = 0;
    uint8_t finished = 0;

    // A fade of no delay and no length is at its end at once. Gives back isActive, so an owner
    // starts and tests in one step.
    bool Start(float startDelay, float length, float start, float end, bool isActive);
    // At rest at 0, inactive.
    void Stop() { Start(0.0f, 0.0f, 0.0f, 0.0f, false); }
    // True once the delay and the duration have passed (and for a step that is not a number).
    bool Advance(float dt);
};
} // namespace WorldView
