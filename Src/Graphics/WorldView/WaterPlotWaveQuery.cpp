#include "Graphics/WorldView/WaterPlotWaveQuery.h"

#include "Graphics/WorldView/WaterPlotMap.h"

#include <cmath>

#include <emmintrin.h>

namespace
{
// Halves away from zero, as the map's hex rounding does, without a library call or a branch:
// the truncation and the fraction left are exact for every float below 2^23, and larger ones
// (and NaN) have no fraction. Only the sign of a zero result can differ, which no hex sees.
[[gnu::always_inline]] inline float RoundHalfAway(float v)
{
    const bool small = std::fabs(v) < 8388608.0f;
    const float whole = static_cast<float>(static_cast<int32_t>(small ? v : 0.0f));
    const float fraction = v - whole;
    const float rounded = whole + (fraction >= 0.5f ? 1.0f : 0.0f) - (fraction <= -0.5f ? 1.0f : 0.0f);
    return small ? rounded : v;
}

// The cube rounding of the map's hexes (the component that moved most is remade from the
// other two), as selects so a run of points goes through vector lanes. False off any map:
// not a number, infinite, or so far out the casts would not be defined.
[[gnu::always_inline]] inline bool RoundCube(float q, float r, float s, int32_t& hexQ, int32_t& hexR)
{
    const float rq = RoundHalfAway(q), rr = RoundHalfAway(r), rs = RoundHalfAway(s);
    const float sum = rq + rr + rs;
    const bool adjust = sum > 0.0f || sum < 0.0f;
    const bool above = sum > 0.0f;
    const float dq = above ? q - rq : rq - q;
    const float dr = above ? r - rr : rr - r;
    const float ds = above ? s - rs : rs - s;
    const float m1 = dr < dq ? dr : dq;
    const float least = ds < m1 ? ds : m1;
    const bool remakeQ = adjust && least == dq;
    const bool remakeR = adjust && !(least == dq) && least == dr;
    const float fq = remakeQ ? -(rr + rs) : rq;
    const float fr = remakeR ? -(rq + rs) : rr;
    const bool valid = std::fabs(fq) < 1.0e6f && std::fabs(fr) < 1.0e6f;
    hexQ = static_cast<int32_t>(valid ? fq : 0.0f);
    hexR = static_cast<int32_t>(valid ? fr : 0.0f);
    return valid;
}
// RoundCube on four points at once, lane for lane the same operations (SSE2).
inline void RoundCube4(__m128 q, __m128 r, __m128 s, int32_t* hexQ, int32_t* hexR, int32_t* valid)
{
    const __m128 signless = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
    const auto select = [](__m128 mask, __m128 a, __m128 b) { return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b)); };
    const auto round = [&](__m128 v) {
        const __m128 small = _mm_cmplt_ps(_mm_and_ps(v, signless), _mm_set1_ps(8388608.0f));
        const __m128 whole = _mm_cvtepi32_ps(_mm_cvttps_epi32(_mm_and_ps(small, v)));
        const __m128 fraction = _mm_sub_ps(v, whole);
        const __m128 up = _mm_and_ps(_mm_cmpge_ps(fraction, half), one);
        const __m128 down = _mm_and_ps(_mm_cmple_ps(fraction, _mm_sub_ps(zero, half)), one);
        return select(small, _mm_sub_ps(_mm_add_ps(whole, up), down), v);
    };
    const __m128 rq = round(q), rr = round(r), rs = round(s);
    const __m128 sum = _mm_add_ps(_mm_add_ps(rq, rr), rs);
    const __m128 above = _mm_cmpgt_ps(sum, zero);
    const __m128 adjust = _mm_or_ps(above, _mm_cmplt_ps(sum, zero));
    const __m128 dq = select(above, _mm_sub_ps(q, rq), _mm_sub_ps(rq, q));
    const __m128 dr = select(above, _mm_sub_ps(r, rr), _mm_sub_ps(rr, r));
    const __m128 ds = select(above, _mm_sub_ps(s, rs), _mm_sub_ps(rs, s));
    // min(a, b) is a < b ? a : b, as the scalar form writes it.
    const __m128 least = _mm_min_ps(ds, _mm_min_ps(dr, dq));
    const __m128 isQ = _mm_cmpeq_ps(least, dq);
    const __m128 remakeQ = _mm_and_ps(adjust, isQ);
    const __m128 remakeR = _mm_and_ps(_mm_andnot_ps(isQ, adjust), _mm_cmpeq_ps(least, dr));
    const __m128 negative = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(0x80000000u)));
    const __m128 fq = select(remakeQ, _mm_xor_ps(_mm_add_ps(rr, rs), negative), rq);
    const __m128 fr = select(remakeR, _mm_xor_ps(_mm_add_ps(rq, rs), negative), rr);
    const __m128 bound = _mm_set1_ps(1.0e6f);
    const __m128 ok = _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(fq, signless), bound), _mm_cmplt_ps(_mm_and_ps(fr, signless), bound));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(hexQ), _mm_cvttps_epi32(_mm_and_ps(ok, fq)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(hexR), _mm_cvttps_epi32(_mm_and_ps(ok, fr)));
    _mm_storeu_si128(reinterpret_cast<__m128i*>(valid), _mm_castps_si128(ok));
}
} // namespace

WaterPlotWaveQuery::Hex WaterPlotWaveQuery::HexAt(float x, float y) const
{
    const ZhqMatrixRow& m = m_WorldToHex;
    Hex hex{0, 0, false};
    if (!std::isfinite(x) || !std::isfinite(y))
        return hex;
    hex.valid = RoundCube(x * m.mRow0.x + y * m.mRow1.x + m.mRow3.x, x * m.mRow0.y + y * m.mRow1.y + m.mRow3.y,
                          x * m.mRow0.z + y * m.mRow1.z + m.mRow3.z, hex.q, hex.r);
    return hex;
}

inline CoastalWaves::WaterType WaterPlotWaveQuery::TypeOf(const Hex& hex) const
{
    using CoastalWaves::WaterType;
    if (!m_pPlots || !hex.valid)
        return WaterType::None;
    int32_t column = hex.q + (hex.r >> 1);
    // Wrapped into the map; a column at most a width out needs no division.
    if (m_bWrap && m_iWidth > 0 && (column < 0 || column >= m_iWidth))
    {
        if (column < 0 && column >= -m_iWidth)
            column += m_iWidth;
        else if (column >= m_iWidth && column < 2 * m_iWidth)
            column -= m_iWidth;
        else
            column = ((column % m_iWidth) + m_iWidth) % m_iWidth;
    }
    const WaterPlot* plot = m_pPlots->At(column, hex.r);
    if (!plot || plot->waterClass < 0 || plot->waterClass > 4)
        return WaterType::None;
    return static_cast<WaterType>(plot->waterClass);
}

CoastalWaves::WaterType WaterPlotWaveQuery::GetWaterTypeAt(float x, float y) const
{
    if (!m_pPlots)
        return CoastalWaves::WaterType::None;
    return TypeOf(HexAt(x, y));
}

int32_t WaterPlotWaveQuery::FirstLandAlong(float x, float y, float dx, float dy, float step, int32_t first,
                                           int32_t last) const
{
    if (last < first)
        return -1;
    if (!m_pPlots || !std::isfinite(x) || !std::isfinite(y))
        return first;
    const ZhqMatrixRow& m = m_WorldToHex;
    constexpr int32_t kBatch = 16;
    Hex previous{0, 0, false};
    for (int32_t k0 = first; k0 <= last; k0 += kBatch)
    {
        const int32_t count = last - k0 + 1 < kBatch ? last - k0 + 1 : kBatch;
        // Every point's hex first, four at a time; a point off the map (a non-finite one
        // included) is no hex.
        alignas(16) int32_t hexQ[kBatch], hexR[kBatch], valid[kBatch];
        for (int32_t i = 0; i < count; i += 4)
        {
            const float base = static_cast<float>(k0 + i);
            const __m128 distance = _mm_mul_ps(_mm_set1_ps(step), _mm_add_ps(_mm_set1_ps(base), _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f)));
            const __m128 px = _mm_add_ps(_mm_set1_ps(x), _mm_mul_ps(distance, _mm_set1_ps(dx)));
            const __m128 py = _mm_add_ps(_mm_set1_ps(y), _mm_mul_ps(distance, _mm_set1_ps(dy)));
            const auto row = [&](float a, float b, float c) {
                return _mm_add_ps(_mm_add_ps(_mm_mul_ps(px, _mm_set1_ps(a)), _mm_mul_ps(py, _mm_set1_ps(b))), _mm_set1_ps(c));
            };
            RoundCube4(row(m.mRow0.x, m.mRow1.x, m.mRow3.x), row(m.mRow0.y, m.mRow1.y, m.mRow3.y),
                       row(m.mRow0.z, m.mRow1.z, m.mRow3.z), hexQ + i, hexR + i, valid + i);
        }
        // Then a plot only where the hex changes (the same plot has the same water), in order:
        // a lane whose hex differs from the lane before, or either of them no hex.
        uint32_t changed = 0;
        for (int32_t i = 0; i < count; ++i)
        {
            const bool same = i > 0 ? valid[i] && valid[i - 1] && hexQ[i] == hexQ[i - 1] && hexR[i] == hexR[i - 1]
                                    : valid[0] && previous.valid && hexQ[0] == previous.q && hexR[0] == previous.r;
            changed |= static_cast<uint32_t>(!same) << i;
        }
        for (; changed != 0; changed &= changed - 1)
        {
            const int32_t i = __builtin_ctz(changed);
            if (TypeOf(Hex{hexQ[i], hexR[i], valid[i] != 0}) == CoastalWaves::WaterType::None)
                return k0 + i;
        }
        previous = Hex{hexQ[count - 1], hexR[count - 1], valid[count - 1] != 0};
    }
    return -1;
}
