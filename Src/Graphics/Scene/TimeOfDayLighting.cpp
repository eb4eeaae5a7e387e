/*
 * Derives the sun's direction, colour and strength for a time of day from keyed lighting sets, and
 * mixes two sets by a blend factor. The art object stores the sets and finds them by hashed key;
 * the evaluator is then handed the set itself, and a null one falls back to shared defaults. Both
 * blend methods run the plain evaluation twice and interpolate the results, so a rule changed
 * there carries over to blends.
 */
#include "Graphics/Scene/TimeOfDayLighting.h"

#include "Platform/TextHash.h"

#include <algorithm>
#include <cmath>

namespace Graphics
{
namespace
{
constexpr float kPi = 3.14159265358979f;

// The sun rises at 6, stands highest at 12 and sets at 18; below the horizon it keeps a
// little light so that night is dim rather than black.
void SunDirection(float out[3], float bearingDegrees, float timeOfDay)
{
    // Twelve hours make half a turn: at 9 the arc is pi / 4, so the height and the horizontal part
    // are both about 0.707. The result has length 1, and its z is negative at night.
    const float arc = (timeOfDay - 6.0f) / 12.0f * kPi;
    const float bearing = bearingDegrees / 180.0f * kPi;
    const float horizontal = std::cos(arc);
    out[0] = horizontal * std::cos(bearing);
    out[1] = horizontal * std::sin(bearing);
    out[2] = std::sin(arc);
}

float Lerp(float a, float b, float t)
{
    return a + (b - a) * t;
}

const LightingSet& OrDefault(const LightingSet* set)
{
    // Static, so the returned reference stays valid after the call.
    static const LightingSet kDefault{};
    return set ? *set : kDefault;
}
} // namespace

// Searches in the order of adding, so the first of two sets with the same key wins. The pointer
// leads into the vector: a later AddLightingSet may move the storage and leave it dangling.
const LightingSet* TimeOfDayArt::FindLightingSet(uint32_t key) const
{
    for (const LightingSet& set : m_Sets)
        if (set.key == key)
            return &set;
    return nullptr;
}

TimeOfDayArt TimeOfDayArt::MakeFixture()
{
    TimeOfDayArt art;
    LightingSet ambient;
    ambient.key = Platform::HashStringConstexpr("LIGHTING_AMBIENT");
    art.AddLightingSet(ambient);
    LightingSet reveal;
    reveal.key = Platform::HashStringConstexpr("LIGHTING_REVEAL");
    reveal.sunColor[0] = 1.0f;
    reveal.sunColor[1] = 0.8f;
    reveal.sunColor[2] = 0.6f;
    reveal.sunStrength = 1.5f;
    reveal.sunBearing = 90.0f;
    art.AddLightingSet(reveal);
    return art;
}

void LightingEvaluator::Init(const TimeOfDayArt* art)
{
    m_pArt = art;
    m_uRenders = 0;
}

void LightingEvaluator::Evaluate(LightingRecord& out, const LightingSet* set, float timeOfDay) const
{
    const LightingSet& s = OrDefault(set);
    SunDirection(out.sunDirection, s.sunBearing, timeOfDay);
    // The floor applies to the strength alone; the direction still points below the horizon at
    // night. A set of strength 1.5 gives 1.5 at noon and 0.15 at midnight.
    const float daylight = std::max(out.sunDirection[2], 0.1f);
    for (int i = 0; i < 3; ++i)
        out.sunColor[i] = s.sunColor[i];
    out.sunStrength = s.sunStrength * daylight;
    out.timeOfDay = timeOfDay;
    for (int i = 0; i < 4; ++i)
    {
        out.textures[i] = s.textures[i] != 0 ? s.textures[i] : m_uDefaultTexture;
        out.waterValues[i] = s.waterValues[i];
    }
    out.handle = m_uHandle;
}

void LightingEvaluator::EvaluateBlend(LightingRecord& out, const LightingSet* from, float timeOfDay,
                                      const LightingSet* to, float blend) const
{
    LightingRecord a;
    LightingRecord b;
    Evaluate(a, from, timeOfDay);
    Evaluate(b, to, timeOfDay);
    // Clamped, so a factor beyond 1 stops at the to set instead of overshooting it.
    const float t = std::clamp(blend, 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i)
    {
        out.sunDirection[i] = Lerp(a.sunDirection[i], b.sunDirection[i], t);
        out.sunColor[i] = Lerp(a.sunColor[i], b.sunColor[i], t);
    }
    out.sunStrength = Lerp(a.sunStrength, b.sunStrength, t);
    out.timeOfDay = timeOfDay;
    // Textures do not blend: the nearer set's, the to set's from half way.
    for (int i = 0; i < 4; ++i)
    {
        out.textures[i] = t < 0.5f ? a.textures[i] : b.textures[i];
        out.waterValues[i] = Lerp(a.waterValues[i], b.waterValues[i], t);
    }
    out.handle = m_uHandle;
}

void LightingEvaluator::GetSunPoints(float a[3], float b[3], const LightingSet* set, float timeOfDay) const
{
    const LightingSet& s = OrDefault(set);
    float direction[3];
    SunDirection(direction, s.sunBearing, timeOfDay);
    for (int i = 0; i < 3; ++i)
    {
        a[i] = direction[i] * s.sunDistance;
        b[i] = 0.0f;
    }
}

void LightingEvaluator::GetSunPointsBlend(float a[3], float b[3], const LightingSet* from, const LightingSet* to,
                                          float timeOfDay, float blend) const
{
    float fromA[3], fromB[3], toA[3], toB[3];
    GetSunPoints(fromA, fromB, from, timeOfDay);
    GetSunPoints(toA, toB, to, timeOfDay);
    const float t = std::clamp(blend, 0.0f, 1.0f);
    for (int i = 0; i < 3; ++i)
    {
        // Positions are mixed rather than angles, so the sun distances of the two sets blend as
        // well.
        a[i] = Lerp(fromA[i], toA[i], t);
        b[i] = Lerp(fromB[i], toB[i], t);
    }
}

uint32_t LightingEvaluator::Render(uint32_t worker, uint32_t viewIndex)
{
    (void)worker;
    (void)viewIndex;
    // Init resets the counter, so the first call after it returns 1.
    return ++m_uRenders;
}
} // namespace Graphics
