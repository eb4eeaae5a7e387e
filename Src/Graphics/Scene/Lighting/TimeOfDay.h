#pragma once
// Time-of-day keyframes of the "GameLighting" art and the frame's light environment: one
// keyframe evaluated at an hour, or two blended, give the sun, the weighted environment probes
// and colour keys, the exposure and the fog-of-war tint. Hours run from 0 to 24; angles are
// kept in radians.
#include "Graphics/Scene/Camera/ValueCurve.h"
#include "Graphics/Scene/Lighting/EnvironmentCubes.h"
#include "Types/Math/SphericalHarmonics.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>

struct GameEnvironmentEntry;
namespace AssetObjects
{
class ArtDefElement;
}
namespace Types
{
class ChunkAllocator;
}

namespace Lighting
{
constexpr uint32_t kMaxActiveCubeLights = 8;
constexpr uint32_t kMaxActiveColorKeys = 2;

// The hints of the keyframes' curves and colour keys (see ValueCurve::SampleInline): the
// evaluation samples them all at one hour that moves little from frame to frame.
struct CubeLightWeight
{
    const GameEnvironmentEntry* light;
    ValueCurve weight;
    mutable uint32_t weightHint = 0;
};

struct ColorKeyWeight
{
    uint32_t keyHash;
    ValueCurve weight;
    mutable uint32_t weightHint = 0;
};

struct ActiveCubeLight
{
    uint16_t cube;
    const Types::SHQuadratic_RGB* probe; // null for a light without an entry
    float weight;
};

struct ActiveColorKey
{
    uint16_t texture;
    float weight;
};

struct TimeOfDayKeyframe
{
    // A colour at an hour (sun colour, fog-of-war tint), kept sorted by hour.
    struct ColorKey
    {
        float hour;
        float red;
        float green;
        float blue;
    };

    CubeLightWeight* cubeLights = nullptr;
    uint32_t cubeLightCount = 0;
    ColorKeyWeight* colorKeys = nullptr;
    uint32_t colorKeyCount = 0;
    const char* name = nullptr;
    ColorKey* sunColorKeys = nullptr;
    uint32_t sunColorKeyCount = 0;
    ColorKey* fowTintKeys = nullptr;
    uint32_t fowTintKeyCount = 0;
    ValueCurve zenith;
    ValueCurve azimuth;
    ValueCurve tilt;
    ValueCurve lightMapWeight;
    ValueCurve exposure;
    float defaultTime = 0.0f;
    float shadowMapBias = 0.0f;
    float dayThreshold = 0.0f;
    float nightThreshold = 0.0f;
    mutable struct Hints
    {
        uint32_t zenith, azimuth, tilt, lightMapWeight, exposure, sunColor, fowTint;
    } hints = {};

    // Either output may be null.
    void EvaluateSun(float hour, ZhqVector3* direction, ZhqVector3* colour) const;
    uint32_t GetActiveCubeLights(uint32_t maximum, float hour, ActiveCubeLight* out) const;
    uint32_t GetTopColorKeys(uint32_t maximum, float hour, ActiveColorKey* out) const;
};

// A colour of sorted keys at an hour: flat outside them, linear between, black without any.
// With a hint, the keys are searched from the last answer (see CountBelow).
ZhqVector3 SampleColorKeys(const TimeOfDayKeyframe::ColorKey* keys, uint32_t count, float hour,
                           uint32_t* hint = nullptr);
// Unit vectors u to v by t along the great circle; parallel or opposite ones (no plane to turn
// in) go linearly and are renormalised, so the result stays finite.
ZhqVector3 SlerpDirection(const ZhqVector3& u, const ZhqVector3& v, float t);

// Fills a keyframe from a "TimeOfDay" element, storage from the store. Curve points and colour
// keys that are not finite are left out and counted in skipped.
void LoadTimeOfDayKeyframe(const AssetObjects::ArtDefElement& element, Types::ChunkAllocator& store,
                           TimeOfDayKeyframe& keyframe, uint32_t& skipped);

struct LightEnvironment
{
    ZhqVector3 sunColor{};
    ZhqVector3 sunDirection{};
    ZhqVector3 ambientColor{};
    ZhqVector3 fowTint{};
    uint32_t shadowMapSize = 0;
    Types::SHQuadratic_RGB probe{};
    uint16_t cubeTextures[kMaxActiveCubeLights] = {};
    float cubeWeights[kMaxActiveCubeLights] = {};
    uint32_t cubeCount = 0;
    float exposure = 1.0f;
    float lightMapWeight = 0.0f;
    float shadowMapBias = 0.0f;
    float dayThreshold = 0.0f;
    float nightThreshold = 0.0f;
    uint64_t colorKeyCount = 0;
    uint16_t colorKeyTextures[kMaxActiveColorKeys] = {};
    float colorKeyWeights[kMaxActiveColorKeys] = {};
};

class LightEnvironmentEvaluator
{
public:
    void Init(uint32_t shadowMapSize);
    void Release();

    void Evaluate(LightEnvironment& environment, const TimeOfDayKeyframe* keyframe, float hour) const;
    void EvaluateBlend(LightEnvironment& environment, const TimeOfDayKeyframe* a, float hourA,
                       const TimeOfDayKeyframe* b, float hourB, float t) const;
    // Nothing is written when a keyframe is missing.
    void GetSun(const TimeOfDayKeyframe* keyframe, float hour, ZhqVector3& direction, ZhqVector3& colour) const;
    void GetSunBlend(const TimeOfDayKeyframe* a, const TimeOfDayKeyframe* b, float hour, float t, ZhqVector3& direction,
                     ZhqVector3& colour) const;
    void BlendCubes(const EnvironmentCubeArray& destination, const LightEnvironment& environment, uint32_t worker);

    float GetSunScale() const { return m_fSunScale; }
    float GetAmbientScale() const { return m_fAmbientScale; }
    uint32_t GetShadowMapSize() const { return m_uShadowMapSize; }
    const CubeMapBlender& GetBlender() const { return m_Blender; }

private:
    void FinishProbe(LightEnvironment& environment) const;

    float m_fSunScale = 1.0f;
    float m_fAmbientScale = 1.0f;
    float m_fUnused = 0.75f;
    uint32_t m_uShadowMapSize = 1;
    CubeMapBlender m_Blender;
};
} // namespace Lighting
