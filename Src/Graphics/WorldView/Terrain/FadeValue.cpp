#include "Graphics/WorldView/Terrain/FadeValue.h"

#include <algorithm>

namespace WorldView
{
bool FadeValue::Start(float startDelay, float length, float start, float end, bool isActive)
{
    delay = startDelay;
    duration = length;
    elapsed = 0.0f;
    from = start;
    to = end;
    value = startDelay == 0.0f && length == 0.0f ? end : start;
    active = isActive ? 1 : 0;
    finished = 0;
    return isActive;
}

bool FadeValue::Advance(float dt)
{
    elapsed += dt;
    if (elapsed < delay)
    {
        value = from;
        return false;
    }
    const float into = elapsed - delay;
    if (into < duration)
    {
        value = from + (to - from) * std::clamp(into / duration, 0.0f, 1.0f);
        return false;
    }
    // Past the end, and any time that is not a number: the fade cannot hang half-way.
    value = to;
    finished = 1;
    return true;
}
} // namespace WorldView
