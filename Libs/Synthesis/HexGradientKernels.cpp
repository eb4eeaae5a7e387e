/*
 * Builds two tables of normalised Gaussian-derivative weights over a hex neighbourhood. Build
 * first derives the cube-to-plane matrix, then lists the offsets once and fills both tables from
 * them, differing only in the centre subtracted. Filling weighs every offset, prunes the weak ones
 * and normalises last, so table order and count depend on the pruning.
 */
#include "Synthesis/HexGradientKernels.h"

#include <cmath>

namespace Synthesis
{
namespace
{
// Cube directions in walking order, and the side each corner's ring continues along.
constexpr int32_t kDirections[6][3] = {{0, 1, -1}, {-1, 0, 1}, {1, -1, 0}, {0, -1, 1}, {1, 0, -1}, {-1, 1, 0}};
// Corner plus side gives the next corner reached: the walk goes 0, 5, 1, 3, 2, 4 and back to 0, so
// no cell is visited twice.
constexpr int32_t kSideOf[6] = {1, 2, 0, 4, 5, 3};

// The amplitude is 1 / (deviation * sqrt(2 pi)), which gives the Gaussian unit area; the two must
// change together.
constexpr float kDeviation = 0.7f;
constexpr float kAmplitude = 0.56991756f;
constexpr float kPrune = 0.003f;

float Gaussian(float z)
{
    return kAmplitude * std::exp(-(z * z) / (2.0f * kDeviation * kDeviation));
}

void Fill(GradientTap* set, uint32_t& count, const Int2 (&offsets)[HexGradientKernels::kMaxTaps], Float2 centre,
          const ZhqMatrixRow& toPlane)
{
    count = 0;
    const float sigma2 = kDeviation * kDeviation;
    for (const Int2& offset : offsets)
    {
        const float x = static_cast<float>(offset.x) - centre.x;
        const float y = static_cast<float>(offset.y) - centre.y;
        const float z = -x - y;
        const float u = x * toPlane.mRow0.x + y * toPlane.mRow1.x + z * toPlane.mRow2.x + toPlane.mRow3.x;
        const float v = x * toPlane.mRow0.y + y * toPlane.mRow1.y + z * toPlane.mRow2.y + toPlane.mRow3.y;
        GradientTap& tap = set[count++];
        tap.offset = offset;
        // The derivative of the Gaussian along one axis times the plain Gaussian along the other.
        tap.gx = Gaussian(u) * (0.0f - u) / sigma2 * Gaussian(v);
        tap.gy = Gaussian(v) * (0.0f - v) / sigma2 * Gaussian(u);
    }
    // The entry moved into a pruned place is not tested itself: stored tables rely on it.
    for (uint32_t i = 0; i < count; ++i)
    {
        // Both weights must be small, as a tap may matter to one axis only. A tap at u = v = 0 has
        // two zero weights and goes.
        if (std::fabs(set[i].gx) < kPrune && std::fabs(set[i].gy) < kPrune)
        {
            set[i] = set[count - 1];
            --count;
        }
    }
    float sumX = 0.0f;
    float sumY = 0.0f;
    for (uint32_t i = 0; i < count; ++i)
    {
        sumX += std::fabs(set[i].gx);
        sumY += std::fabs(set[i].gy);
    }
    // Done after pruning so that the absolute weights of the remaining taps sum to 1 on each axis,
    // with signs kept.
    for (uint32_t i = 0; i < count; ++i)
    {
        set[i].gx /= sumX;
        set[i].gy /= sumY;
    }
}
} // namespace

void VisitHexesWithinFour(Int2 (&offsets)[HexGradientKernels::kMaxTaps])
{
    // The origin and rings of 6, 12, 18 and 24 cells make 61, exactly filling the array.
    uint32_t n = 0;
    offsets[n++] = Int2{0, 0};
    for (int32_t ring = 1; ring <= 4; ++ring)
    {
        for (int32_t j = 0; j < 6; ++j)
        {
            const int32_t* corner = kDirections[j];
            const int32_t* side = kDirections[kSideOf[j]];
            // Axial (q, r) is the cube's first two components.
            for (int32_t s = 0; s < ring; ++s)
                offsets[n++] = Int2{ring * corner[0] + s * side[0], ring * corner[1] + s * side[1]};
        }
    }
}

void HexGradientKernels::Build()
{
    ZhqMatrixRow scaling;
    ZhqMatrixRow::Scaling(scaling, 1.1547344f, 1.0f, 1.0f);
    ZhqMatrixRow shear = ZhqMatrixRow::Identity();
    shear.mRow0.y = -0.5f;
    ZhqMatrixRow::Inverse(toPlane, ZhqMatrixRow::Multiply(scaling, shear));

    Int2 offsets[kMaxTaps];
    VisitHexesWithinFour(offsets);
    Fill(setA, countA, offsets, Float2{0.0f, 0.0f}, toPlane);
    Fill(setB, countB, offsets, Float2{0.0f, -0.5f}, toPlane);
}
} // namespace Synthesis
