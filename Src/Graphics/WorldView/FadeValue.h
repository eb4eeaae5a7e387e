#pragma once
// A delayed linear fade: holds `from` for `delay` seconds, then moves to `to` over `duration`
// seconds. The owner keeps the active flag; Advance only reports when the fade is done.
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

    void Start(float startDelay, float startDuration, float startFrom, float startTo, bool startActive)
    {
        delay = startDelay;
        duration = startDuration;
        from = startFrom;
        to = startTo;
        elapsed = 0.0f;
        value = (startDelay == 0.0f && startDuration == 0.0f) ? startTo : startFrom;
        active = startActive ? 1 : 0;
        finished = 0;
    }

    // True once the delay and the duration have passed.
    bool Advance(float dt)
    {
        elapsed += dt;
        if (elapsed < delay)
        {
            value = from;
            return false;
        }
        const float into = elapsed - delay;
        if (!(into < duration))
        {
            value = to;
            finished = 1;
            return true;
        }
        float t = into / duration;
        t = t < 0.0f ? 0.0f : (t > 1.0f ? 1.0f : t);
        value = from + (to - from) * t;
        return false;
    }

};
} // namespace WorldView
