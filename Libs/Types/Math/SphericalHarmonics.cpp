/*
 * Combines, scales and evaluates quadratic spherical harmonics for three colour channels. The set
 * operations copy the structure into a flat array of 28 floats, work on that by index and copy the
 * result back, so a destination may also be a source. Directions enter through SH::Basis, whose
 * nine values are spread over the channels by ProjectDirection and then weighted against a set by
 * Dot.
 */
#include "Types/Math/SphericalHarmonics.h"

#include <algorithm>
#include <cstring>

namespace Types
{
namespace
{
constexpr int kFloats = 28;

// The whole set as one array: channel c's eight coefficients start at 8·c, band 0 of
// channel c is at 24 + c, the spare float at 27.
struct Flat
{
    float f[kFloats];
};

Flat Load(const SHQuadratic_RGB& s)
{
    Flat r;
    // A byte copy gives indexed access across the separate member arrays without running past the
    // end of any one of them.
    std::memcpy(&r, &s, sizeof(r));
    return r;
}

SHQuadratic_RGB& Store(SHQuadratic_RGB& dst, const Flat& r)
{
    std::memcpy(&dst, &r, sizeof(dst));
    return dst;
}

// Load and Store each copy the size of one type into the other, so the sizes must agree.
static_assert(sizeof(Flat) == sizeof(SHQuadratic_RGB));

// Per-coefficient factors of one channel's eight, then band 0.
Flat PerCoefficient(const Flat& s, const float (&factor)[9], float spare)
{
    Flat r;
    for (int c = 0; c < 3; ++c)
    {
        for (int i = 0; i < 8; ++i)
            r.f[8 * c + i] = s.f[8 * c + i] * factor[i];
        // Band 0 lies outside the channel's run of eight but takes the ninth factor.
        r.f[24 + c] = s.f[24 + c] * factor[8];
    }
    r.f[27] = s.f[27] * spare;
    return r;
}
} // namespace

namespace SH
{
void Basis(const ZhqVector3& d, float out[9])
{
    const float x = d.x, y = d.y, z = d.z;
    // The signs here are repeated in PremultiplyBasis's factors; the two must change together.
    out[0] = -kY1 * y;
    out[1] = kY1 * z;
    out[2] = -kY1 * x;
    out[3] = kY2 * x * y;
    out[4] = -kY2 * y * z;
    // 0.94617474 is 3 * kY20, so this is kY20 * (3z^2 - 1): about 0.631 at z = 1 and -0.315 at z =
    // 0. The form assumes a unit direction.
    out[5] = 0.94617474f * z * z - kY20;
    out[6] = -kY2 * x * z;
    out[7] = kY22 * (x * x - y * y);
    out[8] = kY00;
}
} // namespace SH

SHQuadratic_Mono& SHQuadratic_Mono::SetEffectPreset(SHQuadratic_Mono& dst)
{
    std::memset(&dst, 0, sizeof(dst));
    // These values are -kY1 and twice kY00.
    dst.C[1] = -0.48860252f;
    dst.DC = 0.5641896f;
    return dst;
}

SHQuadratic_RGB& SHQuadratic_RGB::AddScaled(SHQuadratic_RGB& dst, const SHQuadratic_RGB& src, float k)
{
    // Both sets are read before the store, so passing dst as src with k = 1 doubles it.
    Flat d = Load(dst);
    const Flat s = Load(src);
    for (int i = 0; i < kFloats; ++i)
        d.f[i] += s.f[i] * k;
    return Store(dst, d);
}

SHQuadratic_RGB& SHQuadratic_RGB::Scale(SHQuadratic_RGB& dst, const SHQuadratic_RGB& src, float k)
{
    Flat d = Load(src);
    for (float& v : d.f)
        v *= k;
    return Store(dst, d);
}

SHQuadratic_RGB& SHQuadratic_RGB::ConvolveCosine(SHQuadratic_RGB& dst, const SHQuadratic_RGB& src)
{
    constexpr float kBand0 = 3.1415927f, kBand1 = 2.094395f, kBand2 = 0.785398f;
    // Follows the coefficient order: three of band 1, five of band 2, then band 0. The spare float
    // is scaled by pi as well.
    static constexpr float kFactor[9] = {kBand1, kBand1, kBand1, kBand2, kBand2, kBand2, kBand2, kBand2, kBand0};
    return Store(dst, PerCoefficient(Load(src), kFactor, kBand0));
}

ZhqVector3 SHQuadratic_RGB::Dot(const SHQuadratic_RGB& a, const SHQuadratic_RGB& b)
{
    const Flat x = Load(a), y = Load(b);
    float sum[3];
    for (int c = 0; c < 3; ++c)
    {
        // Indices 24 to 26 hold band 0; the spare at 27 never enters the sum.
        float s = x.f[24 + c] * y.f[24 + c];
        for (int i = 0; i < 8; ++i)
            s += x.f[8 * c + i] * y.f[8 * c + i];
        sum[c] = s;
    }
    return {sum[0], sum[1], sum[2]};
}

ZhqVector3 SHQuadratic_RGB::EvaluateMono(const SHQuadratic_RGB& set, const SHQuadratic_Mono& mono)
{
    const Flat x = Load(set);
    float sum[3];
    for (int c = 0; c < 3; ++c)
    {
        float s = x.f[24 + c] * mono.DC;
        for (int i = 0; i < 8; ++i)
            s += x.f[8 * c + i] * mono.C[i];
        sum[c] = s;
    }
    return {sum[0], sum[1], sum[2]};
}

ZhqVector3 SHQuadratic_RGB::Evaluate(const SHQuadratic_RGB& set, const SHQuadratic_Mono& mono)
{
    const ZhqVector3 v = EvaluateMono(set, mono);
    // A truncated expansion can dip below zero even for non-negative light. A NaN channel stays
    // NaN, because std::max returns its first argument when the comparison fails.
    return {std::max(v.x, 0.0f), std::max(v.y, 0.0f), std::max(v.z, 0.0f)};
}

SHQuadratic_RGB& SHQuadratic_RGB::FromColor(SHQuadratic_RGB& dst, const SHQuadratic_Mono& mono,
                                            const ZhqVector3& colour)
{
    const float k[3] = {colour.x, colour.y, colour.z};
    Flat r;
    for (int c = 0; c < 3; ++c)
    {
        for (int i = 0; i < 8; ++i)
            r.f[8 * c + i] = mono.C[i] * k[c];
        r.f[24 + c] = mono.DC * k[c];
    }
    // r starts uninitialised, so the spare must be set before the whole array is stored.
    r.f[27] = 0.0f;
    return Store(dst, r);
}

SHQuadratic_RGB& SHQuadratic_RGB::ProjectDirection(SHQuadratic_RGB& dst, const ZhqVector3& direction)
{
    float basis[9];
    SH::Basis(direction, basis);
    Flat r;
    for (int c = 0; c < 3; ++c)
    {
        for (int i = 0; i < 8; ++i)
            r.f[8 * c + i] = basis[i];
        r.f[24 + c] = basis[8];
    }
    r.f[27] = 0.0f;
    return Store(dst, r);
}

ZhqVector3 SHQuadratic_RGB::EvaluateDirection(const SHQuadratic_RGB& set, const ZhqVector3& direction)
{
    // Needs no initial value, since ProjectDirection writes all 28 floats.
    SHQuadratic_RGB projected;
    ProjectDirection(projected, direction);
    return Dot(set, projected);
}

SHQuadratic_RGB& SHQuadratic_RGB::PremultiplyBasis(SHQuadratic_RGB& dst, const SHQuadratic_RGB& src)
{
    // With the constants folded in, the remaining terms are y, z, x, xy, yz, 3z^2 - 1, xz, x^2 -
    // y^2 and 1.
    static constexpr float kFactor[9] = {-0.488603f, 0.488603f,  -0.488603f, 1.092548f, -1.092548f,
                                         0.315392f,  -1.092548f, 0.546274f,  0.282095f};
    return Store(dst, PerCoefficient(Load(src), kFactor, 1.0f));
}
} // namespace Types
