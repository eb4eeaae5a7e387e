#pragma once
// Stand-in for the scene's time-of-day lighting, until scene rendering support lands: the
// lighting art holds named lighting sets (a sun colour, strength and bearing each) and the
// evaluator derives the sun of a time of day from them with a plain day arc. The art's
// fixture carries two sets, "LIGHTING_AMBIENT" and "LIGHTING_REVEAL".
#include <cstdint>
#include <vector>

namespace Graphics
{
struct LightingSet
{
    uint32_t key = 0;
    float sunColor[3] = {1.0f, 1.0f, 1.0f};
    float sunStrength = 1.0f;
    // Compass bearing of the sun's arc in degrees, and the distance of its far point.
    float sunBearing = 0.0f;
    float sunDistance = 1000.0f;
    // The lighting textures the water reads (L0 to L3; 0: the record's default) and its four
    // lighting floats.
    uint16_t textures[4] = {};
    float waterValues[4] = {};
};

// What the world view hands on to the frame: the sun's direction (towards the sun), colour,
// strength and the time of day it was evaluated for; the lighting textures L0 to L3 (the set's,
// or the default where it names none), the lighting handle L4 and the water's four floats.
struct LightingRecord
{
    float sunDirection[3] = {0.0f, 0.0f, 1.0f};
    float sunColor[3] = {1.0f, 1.0f, 1.0f};
    float sunStrength = 1.0f;
    float timeOfDay = 0.0f;
    uint16_t textures[4] = {};
    uint16_t handle = 0;
    float waterValues[4] = {};
};

class TimeOfDayArt
{
public:
    // Null when no set has the key.
    const LightingSet* FindLightingSet(uint32_t key) const;
    void AddLightingSet(const LightingSet& set) { m_Sets.push_back(set); }
    // The art's two sets and a 2,048 shadow map.
    static TimeOfDayArt MakeFixture();

    uint32_t shadowMapResolution = 2048;
    bool enableShadows = true;

private:
    std::vector<LightingSet> m_Sets;
};

class LightingEvaluator
{
public:
    // A null art is allowed: every set is then missing.
    void Init(const TimeOfDayArt* art);
    void Clear() { m_pArt = nullptr; }
    // The texture a record takes where its set names none, and the lighting handle (kept
    // across Init: the renderer's, not the art's).
    void SetDefaults(uint16_t texture, uint16_t handle)
    {
        m_uDefaultTexture = texture;
        m_uHandle = handle;
    }
    const TimeOfDayArt* GetArt() const { return m_pArt; }

    // A null set evaluates as a white sun of strength 1.
    void Evaluate(LightingRecord& out, const LightingSet* set, float timeOfDay) const;
    void EvaluateBlend(LightingRecord& out, const LightingSet* from, float timeOfDay, const LightingSet* to,
                       float blend) const;
    // The sun's far point and the point it shines on.
    void GetSunPoints(float a[3], float b[3], const LightingSet* set, float timeOfDay) const;
    void GetSunPointsBlend(float a[3], float b[3], const LightingSet* from, const LightingSet* to, float timeOfDay,
                           float blend) const;
    // Counts its calls; returns the count.
    uint32_t Render(uint32_t worker, uint32_t viewIndex);

private:
    const TimeOfDayArt* m_pArt = nullptr;
    uint32_t m_uRenders = 0;
    uint16_t m_uDefaultTexture = 0;
    uint16_t m_uHandle = 0;
};
} // namespace Graphics
