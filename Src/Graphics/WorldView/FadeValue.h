#pragma once
// A delayed linear fade from one value to another, advanced by the caller's frame time.
// Advance never clears the active flag: the owner does when it sees the fade finished.
#include <algorithm>
#include <cmath>

struct FadeValue
{
    float delay = 0.0f;
    float duration = 0.0f;
    float elapsed = 0.0f;
    float from = 0.0f;
    float to = 0.0f;
    float value = 0.0f;
    bool active = false;
    bool finished = false;

    void Start(float startDelay, float length, float fromValue, float toValue, bool isActive)
    {
        // Times that are not finite or negative would hold the fade forever.
        delay = std::isfinite(startDelay) && startDelay > 0.0f ? startDelay : 0.0f;
        duration = std::isfinite(length) && length > 0.0f ? length : 0.0f;
        elapsed = 0.0f;
        from = fromValue;
        to = toValue;
        value = delay == 0.0f && duration == 0.0f ? toValue : fromValue;
        active = isActive;
        finished = false;
    }

    // At rest at 0, inactive.
    void Stop() { Start(0.0f, 0.0f, 0.0f, 0.0f, false); }

    void Advance(float dt)
    {
        if (std::isfinite(dt))
            elapsed += dt;
        if (elapsed < delay)
        {
            value = from;
            return;
        }
        const float into = elapsed - delay;
        if (into < duration)
        {
            const float t = std::clamp(into / duration, 0.0f, 1.0f);
            value = from + (to - from) * t;
            return;
        }
        value = to;
        finished = true;
    }
};
