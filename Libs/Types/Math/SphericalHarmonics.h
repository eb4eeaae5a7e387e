#pragma once
// Quadratic (order 2) real spherical harmonics for ambient lighting.
// Per channel, the eight coefficients run Y(1,-1), Y(1,0), Y(1,1), Y(2,-2), Y(2,-1), Y(2,0),
// Y(2,1), Y(2,2); band 0 is kept apart. SHQuadratic_RGB is stored in binary packages.

#include "Types/Math/ZhqVector.h"

namespace Types
{
// One channel: the eight band-1 and band-2 coefficients, then band 0.
struct SHQuadratic_Mono
{
    float C[8];
    float DC;

    // The effects' default: Y(1,0) = -0.48860252, band 0 = 0.5641896, all others 0.
    static SHQuadratic_Mono& SetEffectPreset(SHQuadratic_Mono& dst);
};

struct SHQuadratic_RGB
{
    float R0[4];
    float R1[4];
    float G0[4];
    float G1[4];
    float B0[4];
    float B1[4];
    // Band 0 of red, green and blue, then a spare float.
    float DC[4];

    // Whole-set operations include the spare float.
    static SHQuadratic_RGB& AddScaled(SHQuadratic_RGB& dst, const SHQuadratic_RGB& src, float k);
    static SHQuadratic_RGB& Scale(SHQuadratic_RGB& dst, const SHQuadratic_RGB& src, float k);
    // Radiance to irradiance: band 0 times pi, band 1 times 2pi/3, band 2 times pi/4.
    static SHQuadratic_RGB& ConvolveCosine(SHQuadratic_RGB& dst, const SHQuadratic_RGB& src);
    // Per channel, the sum of the products of its nine coefficients.
    static ZhqVector3 Dot(const SHQuadratic_RGB& a, const SHQuadratic_RGB& b);
    static ZhqVector3 EvaluateMono(const SHQuadratic_RGB& set, const SHQuadratic_Mono& mono);
    // EvaluateMono with negative channels raised to 0.
    static ZhqVector3 Evaluate(const SHQuadratic_RGB& set, const SHQuadratic_Mono& mono);
    // Each channel = mono times that channel of colour; the spare float becomes 0.
    static SHQuadratic_RGB& FromColor(SHQuadratic_RGB& dst, const SHQuadratic_Mono& mono, const ZhqVector3& colour);
    // The basis values of a unit direction in all three channels; the spare float becomes 0.
    static SHQuadratic_RGB& ProjectDirection(SHQuadratic_RGB& dst, const ZhqVector3& direction);
    // ProjectDirection then Dot; not clamped.
    static ZhqVector3 EvaluateDirection(const SHQuadratic_RGB& set, const ZhqVector3& direction);
    // Each coefficient times its basis function's constant, so that a shader only has to
    // multiply by the plain polynomial terms; the spare float is kept.
    static SHQuadratic_RGB& PremultiplyBasis(SHQuadratic_RGB& dst, const SHQuadratic_RGB& src);
};

static_assert(sizeof(SHQuadratic_RGB) == 112);
static_assert(offsetof(SHQuadratic_RGB, R1) == 16 && offsetof(SHQuadratic_RGB, G0) == 32 &&
              offsetof(SHQuadratic_RGB, G1) == 48 && offsetof(SHQuadratic_RGB, B0) == 64 &&
              offsetof(SHQuadratic_RGB, B1) == 80 && offsetof(SHQuadratic_RGB, DC) == 96);
static_assert(sizeof(SHQuadratic_Mono) == 36);

namespace SH
{
// The basis constants.
inline constexpr float kY00 = 0.2820948f;  // 1 / (2 sqrt(pi))
inline constexpr float kY1 = 0.4886025f;   // sqrt(3) / (2 sqrt(pi))
inline constexpr float kY2 = 1.0925484f;   // sqrt(15) / (2 sqrt(pi))
inline constexpr float kY20 = 0.31539157f; // sqrt(5) / (4 sqrt(pi))
inline constexpr float kY22 = 0.5462742f;  // sqrt(15) / (4 sqrt(pi))

// The nine basis values of a unit direction: the channel order above, then Y(0,0).
void Basis(const ZhqVector3& d, float out[9]);
} // namespace SH
} // namespace Types
