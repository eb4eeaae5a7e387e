#include "Synthesis/Passes/PartitionMaskFill.h"

#include "Synthesis/HexSampling.h"
#include "Synthesis/JobContext.h"
#include "Synthesis/Passes/PartitionMaskWords.h"
#include "Synthesis/Passes/PassInputs.h"

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <cstring>

#if defined(__SSE2__)
#include <emmintrin.h>
#endif

namespace Synthesis::MaskFill
{
namespace
{
inline void Change(uint32_t& word, const Parameters& p)
{
    if (word & p.conditionMask)
        word = (word & p.keepMask) | p.setBits;
}

WordChange ChangeOf(const Parameters& p)
{
    return WordChange{p.conditionMask, p.keepMask, p.setBits};
}

void ChangeRun(uint32_t* words, int32_t count, const Parameters& p)
{
    ChangeRows(words, 0, 1, count, ChangeOf(p));
}

// The block's cells that lie in the tile's ID grid, as grid indices.
bool GridSpan(const Parameters& p, const Rect& block, Rect& span)
{
    return LocalSpan(block, p.tile->padded, p.data->ids, p.data->ids, span);
}

uint32_t* Row(const Parameters& p, int32_t j)
{
    return p.data->ids.Cells() + static_cast<size_t>(j) * p.data->ids.pitch;
}

// Whether the hex at (q, r) is of the class; rows off the map do not count against it.
bool HexInside(const Parameters& p, int32_t q, int32_t r)
{
    if (r < 0 || r >= p.hexMapSize.y)
        return true;
    // A division only for columns across the seam: most points lie well inside the map.
    const int64_t unwrapped = static_cast<int64_t>(q) + (r >> 1);
    const int32_t column = unwrapped >= 0 && unwrapped < p.hexMapSize.x ? static_cast<int32_t>(unwrapped)
                                                                        : WrapColumn(unwrapped, p.hexMapSize.x);
    return (p.classBits[static_cast<size_t>(r) * p.hexMapSize.x + column] & p.hexClassMask) != 0;
}

// Whether every hex the point stands for is of the class: a point with both coordinates even
// is a hex centre, any other the midpoint of the edge between the two hexes its odd
// coordinates step to (of the seven points around it, those with both coordinates even).
bool PointInside(const Parameters& p, HexCoord point)
{
    const bool oddQ = (point.q & 1) != 0, oddR = (point.r & 1) != 0;
    if (!oddQ && !oddR)
        return HexInside(p, point.q / 2, point.r / 2);
    const int32_t dq = oddQ ? 1 : 0, dr = oddR ? (oddQ ? -1 : 1) : 0;
    return HexInside(p, (point.q + dq) / 2, (point.r + dr) / 2) && HexInside(p, (point.q - dq) / 2, (point.r - dr) / 2);
}

HexCoord LatticePoint(const Parameters& p, int32_t x, int32_t y)
{
    float u, v;
    MapCell(p.matrix, x, y, u, v);
    return RoundHex(u, v, -u - v);
}

// The lattice map in double precision, where a cell's point is exact for all the figures met
// here: it bounds the points a block's cells can round to.
struct ExactMap
{
    double m[4][2];
    void At(int64_t x, int64_t y, double& u, double& v) const
    {
        const double a = static_cast<double>(x), b = static_cast<double>(y - (x >> 1)), c = -a - b;
        u = a * m[0][0] + b * m[1][0] + c * m[2][0] + m[3][0];
        v = a * m[0][1] + b * m[1][1] + c * m[2][1] + m[3][1];
    }
    // The ranges of u, v and u + v over cube points a0 .. a1 by b0 .. b1 (all three are linear
    // in a and b, so the box's corners bound them).
    void Ranges(double a0, double a1, double b0, double b1, double low[3], double high[3]) const
    {
        for (int k = 0; k < 3; ++k)
        {
            low[k] = INFINITY;
            high[k] = -INFINITY;
        }
        for (const double a : {a0, a1})
            for (const double b : {b0, b1})
            {
                const double c = -a - b;
                double value[3];
                value[0] = a * m[0][0] + b * m[1][0] + c * m[2][0] + m[3][0];
                value[1] = a * m[0][1] + b * m[1][1] + c * m[2][1] + m[3][1];
                value[2] = value[0] + value[1];
                for (int k = 0; k < 3; ++k)
                {
                    low[k] = std::min(low[k], value[k]);
                    high[k] = std::max(high[k], value[k]);
                }
            }
    }
};

// A block's cells in cube coordinates (columns x0 .. x1, the b range of rows y0 .. y1) and the
// largest magnitudes of a, b and c over them, which bound every term of the float map.
struct BlockCube
{
    int64_t x0, x1, b0, b1;
    double aMax, bMax, cMax;

    BlockCube(const Rect& padded, const Rect& span)
    {
        x0 = padded.x0 + span.x0;
        x1 = padded.x0 + span.x1 - 1;
        const int64_t y0 = padded.y0 + span.y0, y1 = padded.y0 + span.y1 - 1;
        b0 = y0 - (x1 >> 1);
        b1 = y1 - (x0 >> 1);
        aMax = static_cast<double>(std::max(std::llabs(x0), std::llabs(x1)));
        bMax = static_cast<double>(std::max(std::llabs(b0), std::llabs(b1)));
        cMax = aMax + bMax;
    }
    // True when both components' terms over the block stay below bound (false for a map that
    // is not a number).
    bool TermsBelow(const double (&w)[4][2], double bound) const
    {
        for (int k = 0; k < 2; ++k)
        {
            const double terms =
                aMax * std::fabs(w[0][k]) + bMax * std::fabs(w[1][k]) + cMax * std::fabs(w[2][k]) + std::fabs(w[3][k]);
            if (!(terms < bound))
                return false;
        }
        return true;
    }
};

// Terms of the exact map times 2^scaleShift stay below this: every value and partial sum of
// the float map and of the rounding is then a float with no bits lost, sums of two included.
constexpr double kExactBound = 4194304.0; // 2^22

// The ranges of u, v and w (w is -(u + v)) from those of u, v and u + v.
void CubeRanges(const double low[3], const double high[3], double cubeLow[3], double cubeHigh[3])
{
    cubeLow[0] = low[0];
    cubeLow[1] = low[1];
    cubeLow[2] = -high[2];
    cubeHigh[0] = high[0];
    cubeHigh[1] = high[1];
    cubeHigh[2] = -low[2];
}

// The table's sign index for ranges of u, v and u + v: bit k set when every half component k
// can take lies below zero, clear when every one lies above; -1 when halves of both signs are
// possible. A half is at least 0.5 from zero, so a range that stays short of -0.5 holds no
// half below zero.
int32_t SignIndex(const double low[3], const double high[3])
{
    double cubeLow[3], cubeHigh[3];
    CubeRanges(low, high, cubeLow, cubeHigh);
    int32_t index = 0;
    for (int k = 0; k < 3; ++k)
    {
        if (cubeLow[k] > -0.5)
            continue;
        if (!(cubeHigh[k] < 0.5))
            return -1;
        index |= 1 << k;
    }
    return index;
}

// Whether every half in the ranges has the signs of the index.
bool HasSigns(const double low[3], const double high[3], int32_t index)
{
    double cubeLow[3], cubeHigh[3];
    CubeRanges(low, high, cubeLow, cubeHigh);
    for (int k = 0; k < 3; ++k)
        if ((index & (1 << k)) != 0 ? !(cubeHigh[k] < 0.5) : !(cubeLow[k] > -0.5))
            return false;
    return true;
}

// Float terms below this keep every rounded point within kRoundReach of the exact one.
constexpr double kTermBound = 4096.0;
// A rounded point is at most 2/3 from the exact one in each component.
constexpr double kRoundReach = 0.7;
constexpr int32_t kMaxCandidates = 256;

struct Candidates
{
    int32_t q0, r0, columns, rows;
    uint8_t inside[kMaxCandidates];
    // sums[(j * (columns + 1)) + i]: the inside points among the first i columns of the
    // first j rows.
    uint16_t sums[kMaxCandidates + 2 * kMaxCandidates + 2];
    bool Find(HexCoord point, bool& verdict) const
    {
        const uint32_t i = static_cast<uint32_t>(point.q - q0), j = static_cast<uint32_t>(point.r - r0);
        if (i >= static_cast<uint32_t>(columns) || j >= static_cast<uint32_t>(rows))
            return false;
        verdict = inside[j * static_cast<uint32_t>(columns) + i] != 0;
        return true;
    }
    void Sum()
    {
        const int32_t pitch = columns + 1;
        for (int32_t i = 0; i < pitch; ++i)
            sums[i] = 0;
        for (int32_t j = 0; j < rows; ++j)
        {
            uint16_t line = 0;
            sums[(j + 1) * pitch] = 0;
            for (int32_t i = 0; i < columns; ++i)
            {
                line = static_cast<uint16_t>(line + inside[j * columns + i]);
                sums[(j + 1) * pitch + i + 1] = static_cast<uint16_t>(sums[j * pitch + i + 1] + line);
            }
        }
    }
    // Of the points q0 + qa .. q0 + qb by r0 + ra .. r0 + rb: 1 when all are inside, 0 when
    // none is, -1 when they differ or the box leaves the candidates.
    int32_t Agree(int32_t qa, int32_t qb, int32_t ra, int32_t rb) const
    {
        if (qa < 0 || ra < 0 || qb >= columns || rb >= rows || qa > qb || ra > rb)
            return -1;
        const int32_t pitch = columns + 1;
        const int32_t count = sums[(rb + 1) * pitch + qb + 1] - sums[ra * pitch + qb + 1] -
                              sums[(rb + 1) * pitch + qa] + sums[ra * pitch + qa];
        return count == 0 ? 0 : (count == (qb - qa + 1) * (rb - ra + 1) ? 1 : -1);
    }
};

// The doubled-lattice points of four cells x .. x + 3 of a row, as LatticePoint gives them:
// MapCell and RoundHex's float operations in the same order, in vector registers (rounding is
// the mask's cost, and no branch can predict it). Callers keep every value below kTermBound,
// so the rule's clamp of values too large for a hex never applies; nor does the sign it gives
// a zero, or its care for values that are not numbers, which no later step could see.
struct RoundLanes
{
#if defined(__SSE2__)
    __m128 m0x, m1x, m2x, m3x, m0y, m1y, m2y, m3y;

    explicit RoundLanes(const ZhqMatrixRow& m)
        : m0x(_mm_set1_ps(m.mRow0.x)), m1x(_mm_set1_ps(m.mRow1.x)), m2x(_mm_set1_ps(m.mRow2.x)),
          m3x(_mm_set1_ps(m.mRow3.x)), m0y(_mm_set1_ps(m.mRow0.y)), m1y(_mm_set1_ps(m.mRow1.y)),
          m2y(_mm_set1_ps(m.mRow2.y)), m3y(_mm_set1_ps(m.mRow3.y))
    {
    }

    void Points(int32_t x, int32_t y, __m128i& q, __m128i& r) const
    {
        const __m128 sign = _mm_set1_ps(-0.0f), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
        const __m128 minusHalf = _mm_set1_ps(-0.5f), zero = _mm_setzero_ps();
        const auto roundAway = [&](__m128 value) {
            const __m128 t = _mm_cvtepi32_ps(_mm_cvttps_epi32(value));
            const __m128 rest = _mm_sub_ps(value, t);
            const __m128 up = _mm_and_ps(_mm_cmpge_ps(rest, half), one);
            return _mm_add_ps(t, _mm_sub_ps(up, _mm_and_ps(_mm_cmple_ps(rest, minusHalf), one)));
        };
        const auto choose = [](__m128 condition, __m128 yes, __m128 no) {
            return _mm_or_ps(_mm_and_ps(condition, yes), _mm_andnot_ps(condition, no));
        };
        const __m128i cx = _mm_add_epi32(_mm_set1_epi32(x), _mm_set_epi32(3, 2, 1, 0));
        const __m128 a = _mm_cvtepi32_ps(cx);
        const __m128 b = _mm_cvtepi32_ps(_mm_sub_epi32(_mm_set1_epi32(y), _mm_srai_epi32(cx, 1)));
        const __m128 c = _mm_sub_ps(_mm_xor_ps(a, sign), b);
        const __m128 u =
            _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a, m0x), _mm_mul_ps(b, m1x)), _mm_mul_ps(c, m2x)), m3x);
        const __m128 v =
            _mm_add_ps(_mm_add_ps(_mm_add_ps(_mm_mul_ps(a, m0y), _mm_mul_ps(b, m1y)), _mm_mul_ps(c, m2y)), m3y);
        const __m128 w = _mm_sub_ps(_mm_xor_ps(u, sign), v);
        const __m128 qx = roundAway(u), qy = roundAway(v), qz = roundAway(w);
        const __m128 sum = _mm_add_ps(_mm_add_ps(qx, qy), qz);
        // The errors toward the excess: times 1 or -1 is the sign bit flipped or not.
        const __m128 toward = _mm_and_ps(_mm_cmple_ps(sum, zero), sign);
        const __m128 ex = _mm_xor_ps(_mm_sub_ps(u, qx), toward), ey = _mm_xor_ps(_mm_sub_ps(v, qy), toward);
        const __m128 ez = _mm_xor_ps(_mm_sub_ps(w, qz), toward);
        const __m128 least = _mm_min_ps(ex, _mm_min_ps(ey, ez));
        const __m128 fix = _mm_cmpneq_ps(sum, zero);
        const __m128 fixX = _mm_and_ps(fix, _mm_cmpeq_ps(ex, least));
        const __m128 fixY = _mm_andnot_ps(fixX, _mm_and_ps(fix, _mm_cmpeq_ps(ey, least)));
        q = _mm_cvttps_epi32(choose(fixX, _mm_xor_ps(_mm_add_ps(qy, qz), sign), qx));
        r = _mm_cvttps_epi32(choose(fixY, _mm_xor_ps(_mm_add_ps(qx, qz), sign), qy));
    }
#else
    explicit RoundLanes(const ZhqMatrixRow&)
    {
    }
#endif
};

// Cells i0 .. i1 - 1 of row j rounded as the rule rounds them, each verdict read from the
// block's candidates. Four cells at a time go from their rounded points to their changed
// words without leaving the vector registers but for the table look-up.
void RoundedCells(const Parameters& p, const Candidates& candidates, const RoundLanes& lanes, int32_t i0, int32_t i1,
                  int32_t j)
{
    const Rect& padded = p.tile->padded;
    uint32_t* row = Row(p, j);
    const int32_t y = padded.y0 + j;
    int32_t i = i0;
#if defined(__SSE2__)
    const __m128i q0 = _mm_set1_epi32(candidates.q0), r0 = _mm_set1_epi32(candidates.r0);
    const __m128i columns = _mm_set1_epi32(candidates.columns), rows = _mm_set1_epi32(candidates.rows);
    const __m128i minusOne = _mm_set1_epi32(-1), zero = _mm_setzero_si128();
    const __m128i condition = _mm_set1_epi32(static_cast<int32_t>(p.conditionMask));
    const __m128i keep = _mm_set1_epi32(static_cast<int32_t>(p.keepMask));
    const __m128i set = _mm_set1_epi32(static_cast<int32_t>(p.setBits));
    for (; i + 4 <= i1; i += 4)
    {
        __m128i q, r;
        lanes.Points(padded.x0 + i, y, q, r);
        const __m128i di = _mm_sub_epi32(q, q0), dj = _mm_sub_epi32(r, r0);
        // Inside the candidates' box: 0 <= di < columns and 0 <= dj < rows.
        const __m128i within = _mm_and_si128(_mm_and_si128(_mm_cmpgt_epi32(di, minusOne), _mm_cmplt_epi32(di, columns)),
                                             _mm_and_si128(_mm_cmpgt_epi32(dj, minusOne), _mm_cmplt_epi32(dj, rows)));
        // Built in registers: a vector load of words just stored one by one would wait for
        // the stores to drain.
        __m128i verdict;
        if (_mm_movemask_epi8(within) == 0xFFFF)
        {
            // Both below 2^8 here, so 16-bit products are exact.
            alignas(16) int32_t index[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(index), _mm_add_epi32(di, _mm_mullo_epi16(dj, columns)));
            const uint8_t* inside = candidates.inside;
            verdict = _mm_setr_epi32(inside[index[0]], inside[index[1]], inside[index[2]], inside[index[3]]);
        }
        else
        {
            alignas(16) int32_t qs[4], rs[4];
            _mm_store_si128(reinterpret_cast<__m128i*>(qs), q);
            _mm_store_si128(reinterpret_cast<__m128i*>(rs), r);
            verdict = _mm_setr_epi32(PointInside(p, HexCoord{qs[0], rs[0]}), PointInside(p, HexCoord{qs[1], rs[1]}),
                                     PointInside(p, HexCoord{qs[2], rs[2]}), PointInside(p, HexCoord{qs[3], rs[3]}));
        }
        verdict = _mm_sub_epi32(zero, verdict);
        __m128i* cells = reinterpret_cast<__m128i*>(row + i);
        const __m128i w = _mm_loadu_si128(cells);
        const __m128i hit = _mm_andnot_si128(_mm_cmpeq_epi32(_mm_and_si128(w, condition), zero), verdict);
        _mm_storeu_si128(cells, _mm_or_si128(_mm_and_si128(hit, _mm_or_si128(_mm_and_si128(w, keep), set)),
                                             _mm_andnot_si128(hit, w)));
    }
#else
    (void)lanes;
#endif
    for (; i < i1; ++i)
    {
        const HexCoord point = LatticePoint(p, padded.x0 + i, y);
        bool inside;
        if (!candidates.Find(point, inside))
            inside = PointInside(p, point);
        if (inside)
            Change(row[i], p);
    }
}

// Cells i0 .. i1 - 1 of row j. Every rounded point lies within kRoundReach of its cell's exact
// point, and along a row of one parity the exact point moves on a line: when every lattice
// point within reach of the span's ends agrees, so do all its cells. Only spans across the
// verdict's edge are halved, down to a few cells rounded one by one.
void LatticeSpan(const Parameters& p, const Candidates& candidates, const ExactMap& exact, const RoundLanes& lanes,
                 int32_t i0, int32_t i1, int32_t j)
{
    constexpr int32_t kRounded = 8;
    if (i1 - i0 <= kRounded)
    {
        RoundedCells(p, candidates, lanes, i0, i1, j);
        return;
    }
    const Rect& padded = p.tile->padded;
    const int64_t y = padded.y0 + j;
    const int64_t ends[4] = {padded.x0 + i0, padded.x0 + i0 + 1, padded.x0 + i1 - 2, padded.x0 + i1 - 1};
    double low[2] = {INFINITY, INFINITY}, high[2] = {-INFINITY, -INFINITY};
    for (const int64_t x : ends)
    {
        double uv[2];
        exact.At(x, y, uv[0], uv[1]);
        for (int k = 0; k < 2; ++k)
        {
            low[k] = std::min(low[k], uv[k]);
            high[k] = std::max(high[k], uv[k]);
        }
    }
    // Whole lattice units by truncation: the fast case keeps every point below kTermBound, so
    // the values shifted by twice that are positive (ceil(t) is -floor(-t)).
    const auto floorOf = [](double t) {
        return static_cast<int32_t>(t + 2.0 * kTermBound) - static_cast<int32_t>(2.0 * kTermBound);
    };
    const int32_t agree = candidates.Agree(
        -floorOf(kRoundReach - low[0]) - candidates.q0, floorOf(high[0] + kRoundReach) - candidates.q0,
        -floorOf(kRoundReach - low[1]) - candidates.r0, floorOf(high[1] + kRoundReach) - candidates.r0);
    if (agree == 0)
        return;
    if (agree == 1)
    {
        ChangeRun(Row(p, j) + i0, i1 - i0, p);
        return;
    }
    const int32_t middle = i0 + (i1 - i0) / 2;
    LatticeSpan(p, candidates, exact, lanes, i0, middle, j);
    LatticeSpan(p, candidates, exact, lanes, middle, i1, j);
}

// A boundary block's rows from the map's lattice table: false, with nothing changed, when the
// block is not one the table describes. Rows whose halves could take either sign are rounded
// as LatticeSpan rounds them.
bool TableRows(const Parameters& p, const Candidates& candidates, const ExactMap& exact, const RoundLanes& lanes,
               const Rect& block, const Rect& span)
{
    const LatticeTable& table = *p.lattice;
    constexpr int32_t kSide = LatticeTable::kSide;
    if (!table.exact || block.x1 - block.x0 > kSide || block.y1 - block.y0 > kSide || (block.x0 & 1) != 0)
        return false;
    const Rect& padded = p.tile->padded;
    const BlockCube cube(padded, span);
    const int64_t x0 = cube.x0, x1 = cube.x1, b0 = cube.b0, b1 = cube.b1;
    if (!cube.TermsBelow(table.coefficients, kExactBound))
        return false;
    // The whole lattice steps from the reference block at the origin to this one (exact in
    // double: the terms above bound these).
    const double a = static_cast<double>(block.x0);
    const double b = static_cast<double>(static_cast<int64_t>(block.y0) - (block.x0 >> 1)), c = -a - b;
    const double du = a * exact.m[0][0] + b * exact.m[1][0] + c * exact.m[2][0];
    const double dv = a * exact.m[0][1] + b * exact.m[1][1] + c * exact.m[2][1];
    if (!(du == std::floor(du) && dv == std::floor(dv) && std::fabs(du) < 1073741824.0 && std::fabs(dv) < 1073741824.0))
        return false;
    const int32_t stepU = static_cast<int32_t>(du), stepV = static_cast<int32_t>(dv);

    double low[3], high[3];
    exact.Ranges(static_cast<double>(x0), static_cast<double>(x1), static_cast<double>(b0), static_cast<double>(b1),
                 low, high);
    const int32_t blockSigns = SignIndex(low, high);
    uint8_t verdicts[LatticeTable::kMaxPoints];
    int32_t verdictSigns = -1;
    for (int32_t j = span.y0; j < span.y1; ++j)
    {
        const int64_t y = padded.y0 + j;
        int32_t signs = blockSigns;
        if (signs < 0)
        {
            exact.Ranges(static_cast<double>(x0), static_cast<double>(x1), static_cast<double>(y - (x1 >> 1)),
                         static_cast<double>(y - (x0 >> 1)), low, high);
            signs = SignIndex(low, high);
        }
        if (signs < 0 || !table.signs[signs].ready)
        {
            for (int32_t i = span.x0; i < span.x1; i += 16)
                LatticeSpan(p, candidates, exact, lanes, i, std::min(i + 16, span.x1), j);
            continue;
        }
        const LatticeTable::Signs& reference = table.signs[signs];
        if (signs != verdictSigns)
        {
            for (int32_t n = 0; n < reference.pointCount; ++n)
            {
                const HexCoord point{reference.q[n] + stepU, reference.r[n] + stepV};
                bool inside;
                if (!candidates.Find(point, inside))
                    inside = PointInside(p, point);
                verdicts[n] = inside ? 1 : 0;
            }
            verdictSigns = signs;
        }
        const int32_t row = static_cast<int32_t>(y - block.y0);
        uint32_t cells = 0;
        for (int32_t n = reference.rowStart[row]; n < reference.rowStart[row + 1]; ++n)
            cells |= reference.cells[n] & (0u - verdicts[reference.point[n]]);
        const int32_t first = static_cast<int32_t>(x0 - block.x0), count = span.x1 - span.x0;
        ChangeMasked(Row(p, j) + span.x0, static_cast<uint32_t>(uint64_t{cells} >> first), count, ChangeOf(p));
    }
    return true;
}
} // namespace

bool BuildLatticeTable(const ZhqMatrixRow& m, LatticeTable& table)
{
    constexpr int32_t kSide = LatticeTable::kSide;
    table.exact = false;
    for (LatticeTable::Signs& signs : table.signs)
        signs.ready = false;
    const ExactMap exact{
        {{m.mRow0.x, m.mRow0.y}, {m.mRow1.x, m.mRow1.y}, {m.mRow2.x, m.mRow2.y}, {m.mRow3.x, m.mRow3.y}}};
    // The least power of two that makes every coefficient whole.
    int32_t shift = 0;
    const auto whole = [&](int32_t s) {
        for (const auto& row : exact.m)
            for (const double value : row)
            {
                const double scaled = std::ldexp(value, s);
                if (!(std::fabs(scaled) < kExactBound && scaled == std::floor(scaled)))
                    return false;
            }
        return true;
    };
    while (shift <= 24 && !whole(shift))
        ++shift;
    if (shift > 24)
        return false;
    for (int r = 0; r < 4; ++r)
        for (int k = 0; k < 2; ++k)
            table.coefficients[r][k] = std::ldexp(exact.m[r][k], shift);
    table.scaleShift = shift;
    table.exact = true;

    // The reference block's cells: a = i, b = j - (i >> 1).
    double low[3], high[3];
    exact.Ranges(0.0, kSide - 1.0, -(kSide / 2 - 1.0), kSide - 1.0, low, high);
    const double bound = std::ldexp(kExactBound, -shift);
    for (int32_t index = 0; index < 8; ++index)
    {
        LatticeTable::Signs& signs = table.signs[index];
        // Whole shifts that give u, v and w the index's signs over the whole block.
        const auto toward = [](bool below, double lo, double hi) { return below ? std::floor(-hi) : std::ceil(-lo); };
        double su = toward(index & 1, low[0], high[0]), sv = toward(index & 2, low[1], high[1]);
        if (index & 4)
        {
            // w below zero: u + v at or above it, raised through a component free to rise.
            const double under = low[2] + su + sv;
            if (under < 0.0)
                ((index & 1) == 0 ? su : sv) += std::ceil(-under);
        }
        else
        {
            const double over = high[2] + su + sv;
            if (over > 0.0)
                ((index & 1) != 0 ? su : sv) -= std::ceil(over);
        }
        const double shiftedLow[3] = {low[0] + su, low[1] + sv, low[2] + su + sv};
        const double shiftedHigh[3] = {high[0] + su, high[1] + sv, high[2] + su + sv};
        bool fits = HasSigns(shiftedLow, shiftedHigh, index);
        for (int k = 0; k < 3 && fits; ++k)
            fits = std::fabs(shiftedLow[k]) < bound && std::fabs(shiftedHigh[k]) < bound;
        if (!fits)
            continue; // no block has these signs
        const int32_t shiftU = static_cast<int32_t>(su), shiftV = static_cast<int32_t>(sv);
        signs.pointCount = 0;
        int32_t pairs = 0;
        for (int32_t j = 0; j < kSide && fits; ++j)
        {
            signs.rowStart[j] = static_cast<uint16_t>(pairs);
            for (int32_t i = 0; i < kSide && fits; ++i)
            {
                double u, v;
                exact.At(i, j, u, v);
                u += su;
                v += sv;
                const float fu = static_cast<float>(u), fv = static_cast<float>(v);
                fits = fu == u && fv == v;
                const HexCoord h = RoundHex(fu, fv, -fu - fv);
                const int32_t q = h.q - shiftU, r = h.r - shiftV;
                int32_t pair = signs.rowStart[j];
                while (pair < pairs && (signs.q[signs.point[pair]] != q || signs.r[signs.point[pair]] != r))
                    ++pair;
                if (pair == pairs)
                {
                    int32_t n = 0;
                    while (n < signs.pointCount && (signs.q[n] != q || signs.r[n] != r))
                        ++n;
                    if (n == signs.pointCount)
                    {
                        if (n == LatticeTable::kMaxPoints)
                        {
                            fits = false;
                            break;
                        }
                        signs.q[n] = q;
                        signs.r[n] = r;
                        ++signs.pointCount;
                    }
                    signs.point[pairs] = static_cast<uint8_t>(n);
                    signs.cells[pairs++] = 0;
                }
                signs.cells[pair] |= 1u << i;
            }
        }
        signs.rowStart[kSide] = static_cast<uint16_t>(pairs);
        signs.ready = fits;
    }
    return true;
}

void Uniform(const Parameters& p, const Rect& block)
{
    Rect span;
    if (!GridSpan(p, block, span))
        return;
    ChangeRows(Row(p, span.y0) + span.x0, p.data->ids.pitch, span.y1 - span.y0, span.x1 - span.x0, ChangeOf(p));
}

void LatticeByCell(const Parameters& p, const Rect& block)
{
    Rect span;
    if (!GridSpan(p, block, span) || p.hexMapSize.x <= 0)
        return;
    const Rect& padded = p.tile->padded;
    for (int32_t j = span.y0; j < span.y1; ++j)
    {
        uint32_t* row = Row(p, j);
        // Neighbouring cells mostly round to the same lattice point: its verdict is kept.
        HexCoord last{INT32_MIN, INT32_MIN};
        bool lastInside = false;
        for (int32_t i = span.x0; i < span.x1; ++i)
        {
            const HexCoord point = LatticePoint(p, padded.x0 + i, padded.y0 + j);
            if (point != last)
            {
                last = point;
                lastInside = PointInside(p, point);
            }
            if (lastInside)
                Change(row[i], p);
        }
    }
}

void Lattice(const Parameters& p, const Rect& block)
{
    Rect span;
    if (!GridSpan(p, block, span) || p.hexMapSize.x <= 0)
        return;
    const Rect& padded = p.tile->padded;
    const ZhqMatrixRow& m = p.matrix;
    const ExactMap exact{
        {{m.mRow0.x, m.mRow0.y}, {m.mRow1.x, m.mRow1.y}, {m.mRow2.x, m.mRow2.y}, {m.mRow3.x, m.mRow3.y}}};

    // The ranges of the block's cube cell coordinates bound every term of the float map.
    const BlockCube cube(padded, span);
    const int64_t x0 = cube.x0, x1 = cube.x1, b0 = cube.b0, b1 = cube.b1;
    bool fast = cube.cMax < 16777216.0 && cube.TermsBelow(exact.m, kTermBound);

    // Every lattice point a cell of the block can round to, and its verdict.
    Candidates candidates; // filled before any read: no need to clear its tables
    if (fast)
    {
        double low[2] = {INFINITY, INFINITY}, high[2] = {-INFINITY, -INFINITY};
        const int64_t corners[4][2] = {{x0, b0}, {x0, b1}, {x1, b0}, {x1, b1}};
        for (const auto& corner : corners)
        {
            // At (a, b) directly: the corners of the a-b box hold the block.
            const double a = static_cast<double>(corner[0]), b = static_cast<double>(corner[1]), c = -a - b;
            for (int k = 0; k < 2; ++k)
            {
                const double value = a * exact.m[0][k] + b * exact.m[1][k] + c * exact.m[2][k] + exact.m[3][k];
                low[k] = std::min(low[k], value);
                high[k] = std::max(high[k], value);
            }
        }
        candidates.q0 = static_cast<int32_t>(std::ceil(low[0] - kRoundReach));
        candidates.r0 = static_cast<int32_t>(std::ceil(low[1] - kRoundReach));
        candidates.columns = static_cast<int32_t>(std::floor(high[0] + kRoundReach)) - candidates.q0 + 1;
        candidates.rows = static_cast<int32_t>(std::floor(high[1] + kRoundReach)) - candidates.r0 + 1;
        fast = candidates.columns > 0 && candidates.rows > 0 && candidates.columns * candidates.rows <= kMaxCandidates;
    }
    if (!fast)
    {
        LatticeByCell(p, block);
        return;
    }
    bool any = false, all = true;
    for (int32_t r = 0; r < candidates.rows; ++r)
        for (int32_t q = 0; q < candidates.columns; ++q)
        {
            const bool inside = PointInside(p, HexCoord{candidates.q0 + q, candidates.r0 + r});
            candidates.inside[r * candidates.columns + q] = inside ? 1 : 0;
            any = any || inside;
            all = all && inside;
        }
    if (!any)
        return;
    if (all)
    {
        Uniform(p, block);
        return;
    }
    candidates.Sum();
    const RoundLanes lanes(p.matrix);
    if (p.lattice && TableRows(p, candidates, exact, lanes, block, span))
        return;
    // Spans of 16 to start with: a whole block row is within reach of both verdicts as soon
    // as the verdict's edge comes near it.
    for (int32_t j = span.y0; j < span.y1; ++j)
        for (int32_t i = span.x0; i < span.x1; i += 16)
            LatticeSpan(p, candidates, exact, lanes, i, std::min(i + 16, span.x1), j);
}

namespace
{
// A strip block's place on the map and the quads of its bin whose boxes reach its cells.
struct StripBlock
{
    static constexpr uint32_t kNear = 64;
    Rect span;
    const PartitionMaskPass::Bin* bin = nullptr;
    int32_t columnBase = 0; // a cell's cube column is its grid column plus this
    int32_t rowBase = 0;    // its cube row is its grid row plus this, less half its column
    uint32_t near[kNear];
    uint32_t nearCount = 0;
    bool all = false; // too many to list: test them all

    uint32_t Tests() const { return all ? bin->count : nearCount; }
    const Float2* Quad(const Parameters& p, uint32_t t) const
    {
        return p.quads + bin->firstCorner + 4 * (all ? t : near[t]);
    }

    bool Find(const Parameters& p, const BlockEntry& block)
    {
        if (!GridSpan(p, block.rectangle, span) || p.globalColumns <= 0)
            return false;
        bin = &p.bins[block.flagsA];
        const int32_t cx = static_cast<int32_t>(block.flagsA % static_cast<uint32_t>(p.globalColumns));
        const int32_t cy = static_cast<int32_t>(block.flagsA / static_cast<uint32_t>(p.globalColumns));
        const Rect& padded = p.tile->padded;
        columnBase = cx * PartitionMaskPass::kBlock + padded.x0 - block.rectangle.x0 + p.coreBounds.x0;
        rowBase = cy * PartitionMaskPass::kBlock + padded.y0 - block.rectangle.y0 + p.coreBounds.y0;
        const int32_t xLow = columnBase + span.x0, xHigh = columnBase + span.x1 - 1;
        const float yLow = static_cast<float>(rowBase + span.y0 - (xHigh >> 1));
        const float yHigh = static_cast<float>(rowBase + span.y1 - 1 - (xLow >> 1));
        nearCount = 0;
        for (uint32_t k = 0; k < bin->count && nearCount <= kNear; ++k)
        {
            const Float2* q = p.quads + bin->firstCorner + 4 * k;
            float lowX = q[0].x, highX = q[0].x, lowY = q[0].y, highY = q[0].y;
            for (int c = 1; c < 4; ++c)
            {
                lowX = std::min(lowX, q[0].x + q[c].x);
                highX = std::max(highX, q[0].x + q[c].x);
                lowY = std::min(lowY, q[0].y + q[c].y);
                highY = std::max(highY, q[0].y + q[c].y);
            }
            const bool reaches =
                !(highX < static_cast<float>(xLow) || lowX > static_cast<float>(xHigh) || highY < yLow || lowY > yHigh);
            if (reaches && nearCount < kNear)
                near[nearCount] = k;
            nearCount += reaches ? 1 : 0;
        }
        all = nearCount > kNear;
        return nearCount != 0;
    }
};

// The cells of one quad tested one by one; a cell already set is set again to the same word.
void QuadByCell(const Parameters& p, const StripBlock& s, const Float2* quad)
{
    for (int32_t gj = s.span.y0; gj < s.span.y1; ++gj)
    {
        uint32_t* row = Row(p, gj);
        for (int32_t gi = s.span.x0; gi < s.span.x1; ++gi)
        {
            if ((row[gi] & p.conditionMask) == 0)
                continue;
            const int32_t x = s.columnBase + gi;
            const float px = static_cast<float>(x), py = static_cast<float>(s.rowBase + gj - (x >> 1));
            if (PartitionMaskPass::QuadContains(quad, px, py))
                row[gi] = (row[gi] & p.keepMask) | p.setBits;
        }
    }
}

// One quad over the block, column by column. Down a grid column a cell's cube point moves by
// (0, 1), so each edge's cross product is linear along the column, and so is the cell where
// it changes sign. Cells well inside all four edges are set, cells outside one of them
// skipped, and the few between tested as the rule reads. (Columns, not rows: along a row the
// point moves by (2, -1) only within one parity, and a strip quad a few cells wide meets
// twice as many row halves as it meets columns.)
void QuadByColumns(const Parameters& p, const StripBlock& s, const Float2* quad)
{
    double corners[4][2];
    double lowX = INFINITY, highX = -INFINITY, lowY = INFINITY, highY = -INFINITY;
    for (int m = 0; m < 4; ++m)
    {
        // The float sums the test itself forms.
        corners[m][0] = m == 0 ? quad[0].x : quad[0].x + quad[m].x;
        corners[m][1] = m == 0 ? quad[0].y : quad[0].y + quad[m].y;
        lowX = std::min(lowX, corners[m][0]);
        highX = std::max(highX, corners[m][0]);
        lowY = std::min(lowY, corners[m][1]);
        highY = std::max(highY, corners[m][1]);
    }
    // Far from the map, or so small or thin that rounding alone might put a distant cell inside
    // it: cell by cell. Otherwise a cell a step outside the box is surely outside the quad.
    constexpr double kCoordinateBound = 4194304.0; // 2^22
    constexpr double kExtentBound = 4096.0;
    const double longest = std::max(highX - lowX, highY - lowY);
    // Twice the signed area: also the sum of the four cross products about any point.
    double area = 0.0;
    for (int m = 1; m + 1 < 4; ++m)
        area += (corners[m][0] - corners[0][0]) * (corners[m + 1][1] - corners[0][1]) -
                (corners[m][1] - corners[0][1]) * (corners[m + 1][0] - corners[0][0]);
    if (!(std::fabs(lowX) < kCoordinateBound && std::fabs(highX) < kCoordinateBound &&
          std::fabs(lowY) < kCoordinateBound && std::fabs(highY) < kCoordinateBound && longest < kExtentBound &&
          longest >= 1.0 && std::fabs(area) >= 2.0 * longest))
    {
        QuadByCell(p, s, quad);
        return;
    }
    // Columns whose cells lie within a step of the quad's box, and the rows of those cells
    // (a column's cube row is its grid row less half its cube column): the whole numbers from
    // a step below the box's low end to a step above its high end.
    const int32_t gi0 = std::max(s.span.x0, static_cast<int32_t>(std::ceil(lowX)) - 1 - s.columnBase);
    const int32_t gi1 = std::min(s.span.x1 - 1, static_cast<int32_t>(std::floor(highX)) + 1 - s.columnBase);
    if (gi0 > gi1)
        return;
    const int32_t rowLow = static_cast<int32_t>(std::ceil(lowY)) - 1 - s.rowBase;
    const int32_t rowHigh = static_cast<int32_t>(std::floor(highY)) + 1 - s.rowBase;
    if (rowLow + ((s.columnBase + gi0) >> 1) > s.span.y1 - 1 || rowHigh + ((s.columnBase + gi1) >> 1) < s.span.y0)
        return;
    // The float cross products differ from the exact ones by less than this for any cell
    // within a step of the box (differences of at most `extent`, a few roundings each).
    const double extent = 2.0 * longest + 4.0;
    const double error = 16.0 * extent * extent * 0x1p-24;
    // The four products sum to the area: all four cannot be near zero, or of the sign against
    // the quad's turn, unless the area is within four errors of zero.
    const bool turns[2] = {area > -8.0 * error, area < 8.0 * error}; // counter-clockwise, clockwise

    // Per edge (from corner A to corner B): the cross product's change from a cell to the one
    // below it.
    alignas(16) double edgeAx[4], edgeAy[4], edgeBx[4], edgeBy[4];
    double slope[4], inverse[4];
    for (int m = 0; m < 4; ++m)
    {
        const int n = (m + 1) & 3;
        edgeAx[m] = corners[m][0];
        edgeAy[m] = corners[m][1];
        edgeBx[m] = corners[n][0];
        edgeBy[m] = corners[n][1];
        slope[m] = corners[n][0] - corners[m][0];
        inverse[m] = slope[m] != 0.0 ? 1.0 / slope[m] : 0.0;
    }
    // The rule's test of one cell: with SSE2 its four differences and cross products side by
    // side, the same float operations in the same order.
#if defined(__SSE2__)
    alignas(16) float sumX[4], sumY[4];
    for (int m = 0; m < 4; ++m)
    {
        sumX[m] = m == 0 ? quad[0].x : quad[0].x + quad[m].x;
        sumY[m] = m == 0 ? quad[0].y : quad[0].y + quad[m].y;
    }
    const __m128 cornerX = _mm_load_ps(sumX), cornerY = _mm_load_ps(sumY);
    const auto holds = [cornerX, cornerY](float x, float y) {
        const __m128 ex = _mm_sub_ps(cornerX, _mm_set1_ps(x)), ey = _mm_sub_ps(cornerY, _mm_set1_ps(y));
        const __m128 nx = _mm_shuffle_ps(ex, ex, _MM_SHUFFLE(0, 3, 2, 1));
        const __m128 ny = _mm_shuffle_ps(ey, ey, _MM_SHUFFLE(0, 3, 2, 1));
        const __m128 cross = _mm_sub_ps(_mm_mul_ps(ex, ny), _mm_mul_ps(ey, nx));
        const __m128 zero = _mm_setzero_ps();
        return _mm_movemask_ps(_mm_cmpgt_ps(cross, zero)) == 15 || _mm_movemask_ps(_mm_cmplt_ps(cross, zero)) == 15;
    };
#else
    const auto holds = [quad](float x, float y) { return PartitionMaskPass::QuadContains(quad, x, y); };
#endif
    // Per turn the quad may take, its edges sorted once: those that bound a column's cells
    // from below, from above, or (parallel to the column) hold for all of them or none.
    struct TurnPlan
    {
        double sign, maybeShift, sureShift;
        int lower[4], upper[4], level[4];
        int lowers, uppers, levels;
    };
    TurnPlan plans[2];
    int planCount = 0;
    for (int turn = 0; turn < 2; ++turn)
    {
        if (!turns[turn])
            continue;
        TurnPlan& plan = plans[planCount++];
        plan.sign = turn == 0 ? 1.0 : -1.0;
        plan.maybeShift = -plan.sign * error;
        plan.sureShift = plan.sign * error;
        plan.lowers = plan.uppers = plan.levels = 0;
        for (int m = 0; m < 4; ++m)
        {
            const double sg = plan.sign * slope[m];
            if (sg == 0.0)
                plan.level[plan.levels++] = m;
            else if (sg > 0.0)
                plan.lower[plan.lowers++] = m;
            else
                plan.upper[plan.uppers++] = m;
        }
    }
    // The products and reciprocals carry a relative error near 2^-52: a cell this close to an
    // end only might be inside. Bounds are brought into [-2, count + 2] before whole cells.
    constexpr double kSlack = 1e-6;
    const auto whole = [](double t) { return static_cast<int32_t>(t + 4.0) - 4; }; // floor for t >= -4
    const size_t pitch = p.data->ids.pitch;

    // The columns, with the edge counts of the one turn known to the compiler, so the edge
    // loops unroll: the cases listed are every count a quad can have, its edges' x steps summing
    // to zero (-1, reading the counts from the plans, is for both turns at once).
    const auto columns = [&]<int kLevels, int kLowers, int kUppers>() {
        const int turnCount = kLevels >= 0 ? 1 : planCount;
        for (int32_t gi = gi0; gi <= gi1; ++gi)
        {
            const int32_t x = s.columnBase + gi, half = x >> 1;
            const int32_t gj0 = std::max(s.span.y0, rowLow + half), gj1 = std::min(s.span.y1 - 1, rowHigh + half);
            if (gj0 > gj1)
                continue;
            // A column on a level edge's own line holds no cell (see below): with one turn,
            // skipped before any product is formed.
            if constexpr (kLevels > 0)
            {
                bool onLine = false;
                for (int e = 0; e < kLevels; ++e)
                    onLine = onLine | (edgeAx[plans[0].level[e]] == static_cast<double>(x));
                if (onLine)
                    continue;
            }
            const int32_t count = gj1 - gj0 + 1;
            const double top = count + 2.0;
            const auto within = [top](double t) { return std::clamp(t, -2.0, top); };
            // The edges' cross products at the column's first cell, two edges at a time where
            // SSE2 is there (the same operations in the same order either way).
            const double px = x, py = s.rowBase + gj0 - half;
            alignas(16) double c[4];
#if defined(__SSE2__)
            {
                const __m128d vx = _mm_set1_pd(px), vy = _mm_set1_pd(py);
                for (int h = 0; h < 4; h += 2)
                {
                    const __m128d dx = _mm_sub_pd(_mm_load_pd(edgeAx + h), vx),
                                  dy = _mm_sub_pd(_mm_load_pd(edgeAy + h), vy);
                    const __m128d ex = _mm_sub_pd(_mm_load_pd(edgeBx + h), vx),
                                  ey = _mm_sub_pd(_mm_load_pd(edgeBy + h), vy);
                    _mm_store_pd(c + h, _mm_sub_pd(_mm_mul_pd(dx, ey), _mm_mul_pd(dy, ex)));
                }
            }
#else
            for (int m = 0; m < 4; ++m)
                c[m] = (edgeAx[m] - px) * (edgeBy[m] - py) - (edgeAy[m] - py) * (edgeBx[m] - px);
#endif
            uint32_t* const column = Row(p, gj0) + gi;
            for (int t = 0; t < turnCount; ++t)
            {
                const TurnPlan& plan = plans[t];
                // Per edge, the cell where sign * c crosses -error (maybe) and +error (sure).
                double maybeLow = -1.0, maybeHigh = count, sureLow = -1.0, sureHigh = count;
                bool none = false, unsure = false;
                for (int e = 0; e < (kLevels >= 0 ? kLevels : plan.levels); ++e)
                {
                    const int m = plan.level[e];
                    const double a = plan.sign * c[m];
                    // A column on the edge's own line: the test's differences there are all
                    // zero, so no cell of it is strictly inside.
                    // Bitwise, not short-circuit: which edge decides follows no pattern.
                    none = none | !(a >= -error) | (edgeAx[m] == px);
                    unsure = unsure | !(a > error);
                }
                for (int e = 0; e < (kLowers >= 0 ? kLowers : plan.lowers); ++e)
                {
                    const int m = plan.lower[e];
                    maybeLow = std::max(maybeLow, (plan.maybeShift - c[m]) * inverse[m]);
                    sureLow = std::max(sureLow, (plan.sureShift - c[m]) * inverse[m]);
                }
                for (int e = 0; e < (kUppers >= 0 ? kUppers : plan.uppers); ++e)
                {
                    const int m = plan.upper[e];
                    maybeHigh = std::min(maybeHigh, (plan.maybeShift - c[m]) * inverse[m]);
                    sureHigh = std::min(sureHigh, (plan.sureShift - c[m]) * inverse[m]);
                }
                if (none)
                    continue;
                if (unsure)
                    sureLow = top;
                const int32_t maybeFirst = std::max(whole(within(maybeLow - kSlack)) + 1, 0);
                const int32_t maybeLast = std::min(whole(within(maybeHigh + kSlack)), count - 1);
                if (maybeFirst > maybeLast)
                    continue;
                const int32_t sureFirst = std::max(whole(within(sureLow + kSlack)) + 1, 0);
                // The least whole number at or above t in [-2, count + 2]; rounding of the
                // difference can only make it smaller, so no cell is sure that is not.
                const int32_t ceiling = count + 8;
                const double lifted = ceiling - within(sureHigh - kSlack);
                const int32_t sureLast = std::min(ceiling - static_cast<int32_t>(lifted) - 1, count - 1);
                // The cells between the maybe and sure ends as the rule tests them, the others set.
                const auto test = [&](int32_t k0, int32_t k1) {
                    for (int32_t k = k0; k < k1; ++k)
                    {
                        uint32_t& word = column[static_cast<size_t>(k) * pitch];
                        if ((word & p.conditionMask) != 0 &&
                            holds(static_cast<float>(x), static_cast<float>(s.rowBase + gj0 + k - half)))
                            word = (word & p.keepMask) | p.setBits;
                    }
                };
                const int32_t setFirst = std::clamp(sureFirst, maybeFirst, maybeLast + 1);
                const int32_t setEnd = std::clamp(sureLast + 1, setFirst, maybeLast + 1);
                test(maybeFirst, setFirst);
                for (int32_t k = setFirst; k < setEnd; ++k)
                    Change(column[static_cast<size_t>(k) * pitch], p);
                test(setEnd, maybeLast + 1);
            }
        }
    };
    const TurnPlan& only = plans[0];
    const int shape = planCount == 1 ? only.levels * 16 + only.lowers * 4 + only.uppers : -1;
    switch (shape)
    {
    case 0 * 16 + 2 * 4 + 2:
        columns.template operator()<0, 2, 2>();
        break;
    case 0 * 16 + 1 * 4 + 3:
        columns.template operator()<0, 1, 3>();
        break;
    case 0 * 16 + 3 * 4 + 1:
        columns.template operator()<0, 3, 1>();
        break;
    case 1 * 16 + 1 * 4 + 2:
        columns.template operator()<1, 1, 2>();
        break;
    case 1 * 16 + 2 * 4 + 1:
        columns.template operator()<1, 2, 1>();
        break;
    case 2 * 16 + 1 * 4 + 1:
        columns.template operator()<2, 1, 1>();
        break;
    default:
        columns.template operator()<-1, -1, -1>();
        break;
    }
}
} // namespace

void StripByCell(const Parameters& p, const BlockEntry& block)
{
    StripBlock s;
    if (!s.Find(p, block))
        return;
    const uint32_t tests = s.Tests();
    for (int32_t gj = s.span.y0; gj < s.span.y1; ++gj)
    {
        uint32_t* row = Row(p, gj);
        for (int32_t gi = s.span.x0; gi < s.span.x1; ++gi)
        {
            uint32_t& word = row[gi];
            if ((word & p.conditionMask) == 0)
                continue;
            const int32_t x = s.columnBase + gi;
            const float px = static_cast<float>(x), py = static_cast<float>(s.rowBase + gj - (x >> 1));
            for (uint32_t t = 0; t < tests; ++t)
                if (PartitionMaskPass::QuadContains(s.Quad(p, t), px, py))
                {
                    word = (word & p.keepMask) | p.setBits;
                    break;
                }
        }
    }
}

void Strip(const Parameters& p, const BlockEntry& block)
{
    StripBlock s;
    if (!s.Find(p, block))
        return;
    // A cell is set when any quad holds it, and setting is the same word twice over: the
    // quads can go one at a time.
    const uint32_t tests = s.Tests();
    for (uint32_t t = 0; t < tests; ++t)
        QuadByColumns(p, s, s.Quad(p, t));
}
} // namespace Synthesis::MaskFill
