/*
 * Weighs the four hexes around each point, eight points at a time where the processor has AVX2 and
 * one at a time for the rest. The vector path sweeps the points twice: the first sweep rounds
 * them, leaving hex 0 in the output and the offsets and sector in a local buffer, and the second
 * reads both back to place and weigh the hexes. Rounding a group must therefore come before
 * weighing it. The scalar loop is the reference for the vector helpers, so a change to the
 * arithmetic on one side has to be matched on the other.
 */
#include "Synthesis/HexWeightsBatch.h"

#include "Synthesis/HexKernel.h"
#include "Synthesis/HexSampling.h"

#if defined(__x86_64__) || defined(__i386__)
#include <immintrin.h>
// Left undefined on other processors, where the name counts as 0 in #if and the scalar loop does
// all the work.
#define SYNTHESIS_HEX_AVX2 1
#endif

namespace Synthesis
{
namespace
{
// Takes a half-open range so that the batch can hand over just its tail; begin equal to end writes
// nothing.
void ScalarRange(const float* u, const float* v, size_t begin, size_t end, HexWeightsBatch& out)
{
    for (size_t i = begin; i < end; ++i)
    {
        const HexCoord hex = RoundHex(u[i], v[i], -u[i] - v[i]);
        HexWeights4Result weights;
        HexWeights4(u[i] - static_cast<float>(hex.q), v[i] - static_cast<float>(hex.r), weights);
        for (int k = 0; k < 4; ++k)
        {
            // Offsets are subtracted here, while Weigh8 adds its directions: the two agree only as
            // long as their signs are opposite.
            out.q[k][i] = hex.q - weights.offsets[k][0];
            out.r[k][i] = hex.r - weights.offsets[k][1];
            out.weight[k][i] = weights.weights[k];
        }
    }
}
} // namespace

void HexWeights4BatchScalar(const float* u, const float* v, size_t count, HexWeightsBatch& out)
{
    ScalarRange(u, v, 0, count < HexWeightsBatch::kCapacity ? count : HexWeightsBatch::kCapacity, out);
}

#if SYNTHESIS_HEX_AVX2
namespace
{
// Eight lanes of the scalar code, operation for operation (no fused multiply-adds), so every
// lane gives the scalar result to the bit.
#define SYNTHESIS_AVX2 __attribute__((target("avx2")))

SYNTHESIS_AVX2 inline __m256 Select(__m256 mask, __m256 yes, __m256 no)
{
    // The blend looks at the top bit of each mask lane alone and takes its second operand where
    // that bit is set, hence no before yes.
    return _mm256_blendv_ps(no, yes, mask);
}

// Detail::RoundAway: half away from zero, values with no sensible hex to 0.
SYNTHESIS_AVX2 inline __m256 RoundAway8(__m256 v)
{
    const __m256 sign = _mm256_set1_ps(-0.0f), one = _mm256_set1_ps(1.0f);
    // The ordered comparison is false for a NaN, so the mask turns NaN and huge lanes into 0
    // before the integer conversion, which could not represent them.
    const __m256 value =
        _mm256_and_ps(_mm256_cmp_ps(_mm256_andnot_ps(sign, v), _mm256_set1_ps(1073741824.0f), _CMP_LT_OQ), v);
    const __m256 t = _mm256_cvtepi32_ps(_mm256_cvttps_epi32(value));
    const __m256 rest = _mm256_sub_ps(value, t);
    // For -2.5, t is -2 and rest -0.5, so step is 0 - 1 and the sum -3; 2.5 goes to 3 in the same
    // way.
    const __m256 step = _mm256_sub_ps(_mm256_and_ps(_mm256_cmp_ps(rest, _mm256_set1_ps(0.5f), _CMP_GE_OQ), one),
                                      _mm256_and_ps(_mm256_cmp_ps(rest, _mm256_set1_ps(-0.5f), _CMP_LE_OQ), one));
    // The sign comes from the input, as with copysign: -0.3 truncates to 0 and leaves here as
    // -0.0.
    return _mm256_or_ps(_mm256_andnot_ps(sign, _mm256_add_ps(t, step)), _mm256_and_ps(sign, value));
}

// Detail::MinNumber: a NaN loses to a number.
SYNTHESIS_AVX2 inline __m256 MinNumber8(__m256 a, __m256 b)
{
    // Comparing b with itself as unordered is true only for a NaN, which selects a; a NaN in a
    // fails the less-than and selects b.
    return Select(_mm256_or_ps(_mm256_cmp_ps(a, b, _CMP_LT_OQ), _mm256_cmp_ps(b, b, _CMP_UNORD_Q)), a, b);
}

// HexKernel.
SYNTHESIS_AVX2 inline __m256 Kernel8(__m256 x, __m256 y)
{
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 z = _mm256_sub_ps(_mm256_xor_ps(x, sign), y);
    const __m256 ax = _mm256_andnot_ps(sign, x), ay = _mm256_andnot_ps(sign, y), az = _mm256_andnot_ps(sign, z);
    // Sorts the three magnitudes so that p >= q >= r: 0.2, 0.5, 0.3 gives p1 0.5 and q1 0.2, then
    // q2 0.3 and r 0.2, then p 0.5 and q 0.3.
    const __m256 p1 = _mm256_max_ps(ax, ay), q1 = _mm256_min_ps(ax, ay);
    const __m256 q2 = _mm256_max_ps(q1, az), r = _mm256_min_ps(q1, az);
    const __m256 p = _mm256_max_ps(p1, q2), q = _mm256_min_ps(p1, q2);
    const __m256 third = _mm256_set1_ps(0.33333334f), one = _mm256_set1_ps(1.0f), two = _mm256_set1_ps(2.0f);
    // The weight is 1 at the centre. Inner and outer pieces meet where p + r = 1: p 0.75, q 0.5, r
    // 0.25 gives 0.25 from either formula.
    const __m256 inner = _mm256_add_ps(
        _mm256_sub_ps(one, _mm256_mul_ps(_mm256_set1_ps(0.6666667f), _mm256_add_ps(p, q))),
        _mm256_mul_ps(_mm256_mul_ps(third, _mm256_sub_ps(q, r)), _mm256_add_ps(q, _mm256_mul_ps(two, r))));
    const __m256 twoLessP = _mm256_sub_ps(two, p);
    const __m256 outer = _mm256_mul_ps(_mm256_mul_ps(third, _mm256_sub_ps(twoLessP, q)), _mm256_sub_ps(twoLessP, r));
    const __m256 isInner = _mm256_cmp_ps(_mm256_add_ps(p, r), one, _CMP_LT_OQ);
    const __m256 isOuter = _mm256_cmp_ps(_mm256_add_ps(p, q), two, _CMP_LT_OQ);
    // Both pieces are computed for all lanes and picked by mask; a lane inside neither gets weight
    // 0 from the and.
    return Select(isInner, inner, _mm256_and_ps(isOuter, outer));
}

// The neighbour directions of each sector row, one table per neighbour slot, lanes 0-5.
struct SectorDirections
{
    // Eight entries wide so that a row loads as one register; entries 6 and 7 stay 0 and no sector
    // refers to them.
    int32_t q[3][8];
    int32_t r[3][8];
};
constexpr auto kSectorDirections = [] {
    SectorDirections table{};
    for (int s = 0; s < 6; ++s)
        for (int k = 0; k < 3; ++k)
        {
            const int32_t* d = Detail::kDirections[Math::Hex::Detail::kTriangles[s].indices[k]];
            table.q[k][s] = d[0];
            table.r[k][s] = d[1];
        }
    return table;
}();

// What the kernels of a chunk need from its rounding, kept between the two steps below.
struct Rounded
{
    // The aligned loads and stores below need this alignment, and an i that is a multiple of 8.
    alignas(32) float x[HexWeightsBatch::kCapacity];
    alignas(32) float y[HexWeightsBatch::kCapacity];
    alignas(32) int32_t sector[HexWeightsBatch::kCapacity];
};

// Points i..i+7: their hexes (hex 0) and offsets from them (RoundHex, then Detail::HexSectorOf:
// the first row of Math::Hex's triangles whose order holds, row 0 when none does).
SYNTHESIS_AVX2 void Round8(const float* u, const float* v, size_t i, HexWeightsBatch& out, Rounded& rounded)
{
    const __m256 sign = _mm256_set1_ps(-0.0f);
    const __m256 x = _mm256_loadu_ps(u + i), y = _mm256_loadu_ps(v + i);
    const __m256 z = _mm256_sub_ps(_mm256_xor_ps(x, sign), y);

    const __m256 qx = RoundAway8(x), qy = RoundAway8(y), qz = RoundAway8(z);
    const __m256 sum = _mm256_add_ps(_mm256_add_ps(qx, qy), qz);
    // Take (0.4, 0.4, -0.8): it rounds to (0, 0, -1), sum -1, so toward is -1 and the errors are
    // -0.4, -0.4 and -0.2. The smallest is shared by x and y, x wins, and rx becomes -(0 - 1) = 1:
    // hex (1, 0).
    const __m256 toward =
        Select(_mm256_cmp_ps(sum, _mm256_setzero_ps(), _CMP_GT_OQ), _mm256_set1_ps(1.0f), _mm256_set1_ps(-1.0f));
    const __m256 ex = _mm256_mul_ps(_mm256_sub_ps(x, qx), toward);
    const __m256 ey = _mm256_mul_ps(_mm256_sub_ps(y, qy), toward);
    const __m256 ez = _mm256_mul_ps(_mm256_sub_ps(z, qz), toward);
    const __m256 m = MinNumber8(ex, MinNumber8(ey, ez));
    const __m256 fix = _mm256_cmp_ps(sum, _mm256_setzero_ps(), _CMP_NEQ_UQ);
    const __m256 fixX = _mm256_and_ps(fix, _mm256_cmp_ps(ex, m, _CMP_EQ_OQ));
    // Excluding fixX keeps a tie from correcting both components. When z was rounded furthest
    // neither mask is set, as z is not part of the result.
    const __m256 fixY = _mm256_andnot_ps(fixX, _mm256_and_ps(fix, _mm256_cmp_ps(ey, m, _CMP_EQ_OQ)));
    const __m256 rx = Select(fixX, _mm256_xor_ps(_mm256_add_ps(qy, qz), sign), qx);
    const __m256 ry = Select(fixY, _mm256_xor_ps(_mm256_add_ps(qx, qz), sign), qy);
    const __m256i hexQ = _mm256_cvttps_epi32(rx), hexR = _mm256_cvttps_epi32(ry);

    const __m256 lx = _mm256_sub_ps(x, _mm256_cvtepi32_ps(hexQ));
    const __m256 ly = _mm256_sub_ps(y, _mm256_cvtepi32_ps(hexR));
    const __m256 lz = _mm256_sub_ps(_mm256_xor_ps(lx, sign), ly);
    // Both directions are compared because a tie satisfies both and a NaN neither, so one cannot
    // be had by negating the other.
    const __m256 xy = _mm256_cmp_ps(lx, ly, _CMP_GE_OQ), yx = _mm256_cmp_ps(ly, lx, _CMP_GE_OQ);
    const __m256 yz = _mm256_cmp_ps(ly, lz, _CMP_GE_OQ), zy = _mm256_cmp_ps(lz, ly, _CMP_GE_OQ);
    const __m256 xz = _mm256_cmp_ps(lx, lz, _CMP_GE_OQ), zx = _mm256_cmp_ps(lz, lx, _CMP_GE_OQ);
    const __m256 rows[6] = {_mm256_and_ps(xy, yz), _mm256_and_ps(yx, xz), _mm256_and_ps(yz, zx),
                            _mm256_and_ps(zy, yx), _mm256_and_ps(zx, xy), _mm256_and_ps(xz, zy)};
    __m256 row = _mm256_setzero_ps();
    // Runs downwards so that a lower row overwrites a higher one and the first matching row wins.
    // The lanes carry integer bits, which the blend passes through unchanged.
    for (int s = 5; s >= 1; --s)
        row = Select(rows[s], _mm256_castsi256_ps(_mm256_set1_epi32(s)), row);

    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.q[0] + i), hexQ);
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.r[0] + i), hexR);
    _mm256_store_ps(rounded.x + i, lx);
    _mm256_store_ps(rounded.y + i, ly);
    // Clearing the lanes where row 0 holds gives it precedence over the rest; lanes where no row
    // holds are 0 already.
    _mm256_store_si256(reinterpret_cast<__m256i*>(rounded.sector + i),
                       _mm256_castps_si256(_mm256_andnot_ps(rows[0], row)));
}

// Hex k of points i..i+7 (k 0 the rounded hex, 1 to 3 its sector's neighbours) and its weight.
SYNTHESIS_AVX2 void Weigh8(int k, size_t i, const Rounded& rounded, HexWeightsBatch& out)
{
    const __m256 lx = _mm256_load_ps(rounded.x + i), ly = _mm256_load_ps(rounded.y + i);
    // Round8 has already stored the coordinates of hex 0, so only its weight is missing.
    if (k == 0)
    {
        _mm256_storeu_ps(out.weight[0] + i, Kernel8(lx, ly));
        return;
    }
    const __m256i sector = _mm256_load_si256(reinterpret_cast<const __m256i*>(rounded.sector + i));
    // Uses the sector numbers as lane indices, eight table lookups in one step; k - 1 because slot
    // 0 is the rounded hex itself.
    const __m256i dq = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kSectorDirections.q[k - 1])), sector);
    const __m256i dr = _mm256_permutevar8x32_epi32(
        _mm256_loadu_si256(reinterpret_cast<const __m256i*>(kSectorDirections.r[k - 1])), sector);
    const __m256i hexQ = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out.q[0] + i));
    const __m256i hexR = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(out.r[0] + i));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.q[k] + i), _mm256_add_epi32(hexQ, dq));
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out.r[k] + i), _mm256_add_epi32(hexR, dr));
    // Moving to a neighbour takes its direction off the offset: 0.4 from the hex is -0.6 from the
    // neighbour at +1.
    _mm256_storeu_ps(out.weight[k] + i,
                     Kernel8(_mm256_sub_ps(lx, _mm256_cvtepi32_ps(dq)), _mm256_sub_ps(ly, _mm256_cvtepi32_ps(dr))));
}

// Whole steps of eight of the first `count` points; the steps are short and independent, so
// the processor overlaps them.
SYNTHESIS_AVX2 size_t BatchAvx2(const float* u, const float* v, size_t count, HexWeightsBatch& out)
{
    Rounded rounded;
    // Rounds down to a multiple of eight: 21 points give 16 here and leave five to the caller, and
    // fewer than eight give 0.
    const size_t whole = count / 8 * 8;
    for (size_t i = 0; i < whole; i += 8)
        Round8(u, v, i, out, rounded);
    for (int k = 0; k < 4; ++k)
        for (size_t i = 0; i < whole; i += 8)
            Weigh8(k, i, rounded, out);
    return whole;
}
#undef SYNTHESIS_AVX2

// Asked at run time because only the functions marked with the target attribute use these
// instructions, and they must not run on a processor without them.
bool HasAvx2()
{
    return __builtin_cpu_supports("avx2");
}
} // namespace
#endif

void HexWeights4Batch(const float* u, const float* v, size_t count, HexWeightsBatch& out)
{
    // Clamped ahead of both paths, since the output rows and the rounding buffer hold no more than
    // this.
    if (count > HexWeightsBatch::kCapacity)
        count = HexWeightsBatch::kCapacity;
    size_t done = 0;
#if SYNTHESIS_HEX_AVX2
    if (HasAvx2())
        done = BatchAvx2(u, v, count, out);
#endif
    ScalarRange(u, v, done, count, out); // the last few points
}
} // namespace Synthesis
