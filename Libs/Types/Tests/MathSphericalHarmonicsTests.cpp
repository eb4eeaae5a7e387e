/*
 * Checks the nine spherical harmonic basis functions of bands 0 to 2 and the operations on
 * coefficient sets built from them: projection, cosine convolution, scaling, premultiplying and
 * colouring. Filled, Numbered and At view an RGB set as 28 plain floats, while other tests fill
 * sets by projection or by member. Results are compared with closed-form values, so a coefficient
 * in the wrong band or channel shows up.
 */
#include "Types/Math/SphericalHarmonics.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>

namespace
{
using Types::SHQuadratic_Mono;
using Types::SHQuadratic_RGB;

// Relies on the set being 28 packed floats: eight coefficients for each of three channels, then
// four DC values. The spare is the last of these, DC[3], and gets its own value so a test can see
// whether an operation touched it.
SHQuadratic_RGB Filled(float value, float spare)
{
    SHQuadratic_RGB s;
    float values[28];
    for (float& v : values)
        v = value;
    values[27] = spare;
    std::memcpy(&s, values, sizeof(values));
    return s;
}

// Gives every slot a different value, so an operation that mixes up two slots is noticed.
SHQuadratic_RGB Numbered(float start)
{
    SHQuadratic_RGB s;
    float values[28];
    for (int i = 0; i < 28; ++i)
        values[i] = start + static_cast<float>(i);
    std::memcpy(&s, values, sizeof(values));
    return s;
}

// i runs from 0 to 27. Coefficient i of channel c is at 8 * c + i, so 13 is green's coefficient 5;
// the DC values start at 24.
float At(const SHQuadratic_RGB& s, int i)
{
    float values[28];
    std::memcpy(values, &s, sizeof(values));
    return values[i];
}

TEST(MathSphericalHarmonics, BasisConstants)
{
    const double pi = 3.14159265358979323846;
    const double sqrtPi = std::sqrt(pi);
    EXPECT_FLOAT_EQ(Types::SH::kY00, static_cast<float>(1 / (2 * sqrtPi)));
    EXPECT_FLOAT_EQ(Types::SH::kY1, static_cast<float>(std::sqrt(3.0) / (2 * sqrtPi)));
    EXPECT_FLOAT_EQ(Types::SH::kY2, static_cast<float>(std::sqrt(15.0) / (2 * sqrtPi)));
    EXPECT_FLOAT_EQ(Types::SH::kY20, static_cast<float>(std::sqrt(5.0) / (4 * sqrtPi)));
    EXPECT_FLOAT_EQ(Types::SH::kY22, static_cast<float>(std::sqrt(15.0) / (4 * sqrtPi)));
}

TEST(MathSphericalHarmonics, BasisIsOrthonormal)
{
    // Equal-weight quadrature over a Fibonacci sphere.
    const int n = 20000;
    // The golden angle, about 2.4 radians, turns each sample from the last so that they do not
    // line up along meridians.
    const double golden = 3.14159265358979323846 * (3.0 - std::sqrt(5.0));
    double integral[9][9] = {};
    for (int k = 0; k < n; ++k)
    {
        // Slices of equal height cut equal areas from a sphere, which is why all samples can share
        // one weight. Taking slice middles keeps z between -0.99995 and 0.99995, so the square
        // root below never sees a negative number.
        const double z = 1.0 - (2.0 * k + 1.0) / n;
        const double r = std::sqrt(1.0 - z * z);
        const double phi = golden * k;
        float y[9];
        Types::SH::Basis(
            {static_cast<float>(r * std::cos(phi)), static_cast<float>(r * std::sin(phi)), static_cast<float>(z)}, y);
        for (int i = 0; i < 9; ++i)
            for (int j = 0; j < 9; ++j)
                integral[i][j] += static_cast<double>(y[i]) * y[j];
    }
    // Each sample stands for 1/n of the sphere's area, 4 pi. Orthonormal functions then give 1 on
    // the diagonal and 0 elsewhere.
    const double weight = 4.0 * 3.14159265358979323846 / n;
    for (int i = 0; i < 9; ++i)
        for (int j = 0; j < 9; ++j)
            EXPECT_NEAR(integral[i][j] * weight, i == j ? 1.0 : 0.0, 1e-3) << i << ", " << j;
}

TEST(MathSphericalHarmonics, ProjectAndEvaluate)
{
    SHQuadratic_RGB redZ;
    // All other coefficients must be zero, so that the dot product shows Y(1,0) alone in red and
    // exactly 0 in green and blue.
    std::memset(&redZ, 0, sizeof(redZ));
    redZ.R0[1] = 1.0f; // red Y(1,0)
    SHQuadratic_RGB up;
    SHQuadratic_RGB::ProjectDirection(up, {0, 0, 1});
    const ZhqVector3 v = SHQuadratic_RGB::Dot(up, redZ);
    EXPECT_FLOAT_EQ(v.x, 0.4886025f);
    EXPECT_EQ(v.y, 0.0f);
    EXPECT_EQ(v.z, 0.0f);
    // Evaluating a direction must equal projecting it and taking the dot product, to the last bit.
    EXPECT_EQ(SHQuadratic_RGB::EvaluateDirection(redZ, {0, 0, 1}), v);
    EXPECT_EQ(up.DC[0], Types::SH::kY00);
    EXPECT_EQ(up.DC[3], 0.0f);
    EXPECT_EQ(up.G0[1], up.R0[1]); // every channel gets the same basis values

    // A unit light from d, turned into irradiance, gives the clamped-cosine approximation:
    // pi·Y0² + 2pi/3·ΣY1² + pi/4·ΣY2² = 1/4 + 1/2 + 5/16 facing the light and
    // 1/4 - 1/2 + 5/16 facing away. This pins down which coefficients belong to which band.
    for (const ZhqVector3 d : {ZhqVector3(0, 0, 1), ZhqVector3(0.6f, -0.8f, 0), ZhqVector3(0.48f, 0.6f, 0.64f)})
    {
        SHQuadratic_RGB light, irradiance;
        SHQuadratic_RGB::ProjectDirection(light, d);
        SHQuadratic_RGB::ConvolveCosine(irradiance, light);
        // Bands 0 and 2 are even and band 1 is odd, so turning to -d flips just the 1/2 term:
        // 1.0625 - 2 * 1/2 = 0.0625. The directions have unit length, which these sums depend on.
        EXPECT_NEAR(SHQuadratic_RGB::EvaluateDirection(irradiance, d).y, 1.0625f, 1e-4f);
        EXPECT_NEAR(SHQuadratic_RGB::EvaluateDirection(irradiance, -d).z, 0.0625f, 1e-4f);
    }
}

TEST(MathSphericalHarmonics, WholeSetOperationsIncludeTheSpare)
{
    const SHQuadratic_RGB a = Numbered(1.0f), b = Numbered(100.0f);
    // AddScaled accumulates into its first argument, so sum has to start as a copy of a. In the
    // spare slot, 28 + 0.5 * 127 = 91.5.
    SHQuadratic_RGB sum = a;
    SHQuadratic_RGB::AddScaled(sum, b, 0.5f);
    SHQuadratic_RGB scaled;
    SHQuadratic_RGB::Scale(scaled, a, -2.0f);
    for (int i = 0; i < 28; ++i)
    {
        EXPECT_FLOAT_EQ(At(sum, i), At(a, i) + 0.5f * At(b, i)) << i;
        EXPECT_FLOAT_EQ(At(scaled, i), -2.0f * At(a, i)) << i;
    }

    SHQuadratic_RGB convolved, premultiplied;
    // With every input at 1, each output is the factor itself.
    SHQuadratic_RGB::ConvolveCosine(convolved, Filled(1.0f, 1.0f));
    SHQuadratic_RGB::PremultiplyBasis(premultiplied, Filled(1.0f, 5.0f));
    const float band1 = 2.094395f, band2 = 0.785398f;
    // The first three coefficients are band 1 (2 pi / 3), the other five band 2 (pi / 4); DC is
    // scaled by pi.
    const float convolveFactor[8] = {band1, band1, band1, band2, band2, band2, band2, band2};
    // The basis constants with their signs, in order of m within each band; odd m is negative.
    const float basisFactor[8] = {-0.488603f, 0.488603f, -0.488603f, 1.092548f,
                                  -1.092548f, 0.315392f, -1.092548f, 0.546274f};
    for (int c = 0; c < 3; ++c)
    {
        for (int i = 0; i < 8; ++i)
        {
            EXPECT_FLOAT_EQ(At(convolved, 8 * c + i), convolveFactor[i]) << c << " " << i;
            EXPECT_FLOAT_EQ(At(premultiplied, 8 * c + i), basisFactor[i]) << c << " " << i;
        }
        EXPECT_FLOAT_EQ(convolved.DC[c], 3.1415927f);
        EXPECT_FLOAT_EQ(premultiplied.DC[c], 0.282095f);
    }
    // The spare is treated differently by the two operations: convolution scales it by pi like the
    // other DC values, while premultiplying leaves its 5 alone.
    EXPECT_FLOAT_EQ(convolved.DC[3], 3.1415927f);
    EXPECT_EQ(premultiplied.DC[3], 5.0f);
}

TEST(MathSphericalHarmonics, MonoSetsAndColours)
{
    SHQuadratic_Mono preset;
    SHQuadratic_Mono::SetEffectPreset(preset);
    EXPECT_EQ(preset.C[1], -0.48860252f);
    EXPECT_EQ(preset.DC, 0.5641896f);
    EXPECT_EQ(preset.C[0] + preset.C[2] + preset.C[3] + preset.C[7], 0.0f);

    SHQuadratic_Mono mono;
    for (int i = 0; i < 8; ++i)
        mono.C[i] = 0.1f * static_cast<float>(i + 1);
    mono.DC = 2.0f;
    // Evaluating a set against itself gives its sum of squares, here 4 + 0.01 * 204 = 6.04. The
    // colour then scales that to 6.04, -3.02 and 1.51.
    float norm = mono.DC * mono.DC;
    for (float c : mono.C)
        norm += c * c;

    SHQuadratic_RGB coloured;
    SHQuadratic_RGB::FromColor(coloured, mono, {1.0f, -0.5f, 0.25f});
    // G1 holds green's second four coefficients, so G1[3] matches C[7].
    EXPECT_EQ(coloured.G1[3], -0.5f * mono.C[7]);
    EXPECT_EQ(coloured.DC[2], 0.25f * mono.DC);
    const ZhqVector3 raw = SHQuadratic_RGB::EvaluateMono(coloured, mono);
    EXPECT_NEAR(raw.x, norm, 1e-5f);
    EXPECT_NEAR(raw.y, -0.5f * norm, 1e-5f);
    EXPECT_NEAR(raw.z, 0.25f * norm, 1e-5f);
    // Evaluate differs from EvaluateMono in raising negative channels to 0: green's -3.02 becomes
    // 0, and red and blue pass through unchanged.
    const ZhqVector3 clamped = SHQuadratic_RGB::Evaluate(coloured, mono);
    EXPECT_EQ(clamped.x, raw.x);
    EXPECT_EQ(clamped.y, 0.0f);
    EXPECT_EQ(clamped.z, raw.z);
}
} // namespace
