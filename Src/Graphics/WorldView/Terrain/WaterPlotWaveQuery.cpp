#include "Graphics/WorldView/Terrain/WaterPlotWaveQuery.h"

#include "Graphics/WorldView/Map/WaterPlotMap.h"

#include <algorithm>
#include <cmath>
#include <limits>

#include <emmintrin.h>
#include <immintrin.h>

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
[[gnu::always_inline]] inline void RoundCube4(__m128 q, __m128 r, __m128 s, int32_t* hexQ, int32_t* hexR,
                                              int32_t* valid)
{
    const __m128 signless = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 zero = _mm_setzero_ps(), one = _mm_set1_ps(1.0f), half = _mm_set1_ps(0.5f);
    const auto select = [](__m128 mask, __m128 a, __m128 b) {
        return _mm_or_ps(_mm_and_ps(mask, a), _mm_andnot_ps(mask, b));
    };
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
    const __m128 ok =
        _mm_and_ps(_mm_cmplt_ps(_mm_and_ps(fq, signless), bound), _mm_cmplt_ps(_mm_and_ps(fr, signless), bound));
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

inline int32_t WaterPlotWaveQuery::ColumnOf(const Hex& hex) const
{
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
    return column;
}

inline CoastalWaves::WaterType WaterPlotWaveQuery::TypeOf(const Hex& hex, const WaterPlot** found) const
{
    using CoastalWaves::WaterType;
    if (!m_pPlots || !hex.valid)
        return WaterType::None;
    const WaterPlot* plot = m_pPlots->At(ColumnOf(hex), hex.r);
    if (found)
        *found = plot;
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

int32_t WaterPlotWaveQuery::RayByHexes(float x, float y, float dx, float dy, float step, int32_t first,
                                       int32_t last) const
{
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
            const __m128 distance =
                _mm_mul_ps(_mm_set1_ps(step), _mm_add_ps(_mm_set1_ps(base), _mm_set_ps(3.0f, 2.0f, 1.0f, 0.0f)));
            const __m128 px = _mm_add_ps(_mm_set1_ps(x), _mm_mul_ps(distance, _mm_set1_ps(dx)));
            const __m128 py = _mm_add_ps(_mm_set1_ps(y), _mm_mul_ps(distance, _mm_set1_ps(dy)));
            const auto row = [&](float a, float b, float c) {
                return _mm_add_ps(_mm_add_ps(_mm_mul_ps(px, _mm_set1_ps(a)), _mm_mul_ps(py, _mm_set1_ps(b))),
                                  _mm_set1_ps(c));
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

void WaterPlotWaveQuery::MakeLandDistances() const
{
    m_bFieldMade = true;
    m_uFieldChanges = m_pPlots ? m_pPlots->GetChangeCount() : 0;
    m_LandDistance.clear();
    if (!m_pPlots)
        return;
    // The distances bound where a ray's points round to only for cube coordinates (q + r + s
    // = 0); another matrix keeps every point snapped.
    const ZhqMatrixRow& m = m_WorldToHex;
    const auto cubeRow = [](float a, float b, float c) {
        return std::isfinite(a) && std::isfinite(b) && std::isfinite(c) &&
               std::fabs(a + b + c) <= 1.0e-6f * (std::fabs(a) + std::fabs(b) + std::fabs(c));
    };
    if (!cubeRow(m.mRow0.x, m.mRow0.y, m.mRow0.z) || !cubeRow(m.mRow1.x, m.mRow1.y, m.mRow1.z) ||
        !cubeRow(m.mRow3.x, m.mRow3.y, m.mRow3.z))
        return;
    m_fFactors[0] = std::max({std::fabs(m.mRow0.x), std::fabs(m.mRow0.y), std::fabs(m.mRow0.z)});
    m_fFactors[1] = std::max({std::fabs(m.mRow1.x), std::fabs(m.mRow1.y), std::fabs(m.mRow1.z)});
    m_fFactors[2] = std::max({std::fabs(m.mRow3.x), std::fabs(m.mRow3.y), std::fabs(m.mRow3.z)});
    const int32_t width = m_pPlots->GetWidth(), height = m_pPlots->GetHeight();
    // A wrap at another width than the plots' would reach plots no hex maps to.
    if (width <= 0 || height <= 0 || (m_bWrap && width != m_iWidth))
        return;
    // The plots within L steps of land are grown from those within L - 1 a row of bits at a
    // time (a hex's neighbours: its row's two, and two in each row beside it, at the columns
    // c - 1 and c from an even row, c and c + 1 from an odd one). Off the map is land.
    constexpr uint8_t kFarFromLand = 255;
    const size_t words = static_cast<size_t>(width + 63) / 64;
    const uint64_t lastWord = width % 64 ? (uint64_t{1} << (width % 64)) - 1 : ~uint64_t{0};
    const uint32_t top = static_cast<uint32_t>((width - 1) % 64);
    std::vector<uint64_t> near(words * static_cast<size_t>(height), 0), grown(near.size(), 0);
    // Three bytes past the last plot: the eight-lane rays read four bytes at each plot.
    m_LandDistance.assign(static_cast<size_t>(width) * static_cast<size_t>(height) + 3, kFarFromLand);
    const WaterPlot* plots = m_pPlots->At(0, 0);
    for (int32_t row = 0; row < height; ++row)
        for (int32_t column = 0; column < width; ++column)
        {
            const size_t i = static_cast<size_t>(row) * static_cast<size_t>(width) + static_cast<size_t>(column);
            if (!(plots[i].waterClass >= 0 && plots[i].waterClass < 4))
            {
                near[static_cast<size_t>(row) * words + static_cast<size_t>(column) / 64] |= uint64_t{1}
                                                                                             << (column % 64);
                m_LandDistance[i] = 0;
            }
        }
    // Bit c from bit c - 1 (up) or c + 1 (down) of one row; past the ends the wrap or land.
    const auto shifted = [&](const uint64_t* bits, size_t w, bool up) {
        if (up)
        {
            const uint64_t in = w > 0 ? bits[w - 1] >> 63 : m_bWrap ? (bits[words - 1] >> top) & 1 : 1;
            return ((bits[w] << 1) | in) & (w + 1 == words ? lastWord : ~uint64_t{0});
        }
        uint64_t out = bits[w] >> 1;
        if (w + 1 < words)
            return out | (bits[w + 1] << 63);
        const uint64_t edge = m_bWrap ? bits[0] & 1 : 1;
        return (out & ~(uint64_t{1} << top)) | (edge << top);
    };
    for (uint8_t level = 1; level < kFarFromLand; ++level)
    {
        bool added = false;
        for (int32_t row = 0; row < height; ++row)
        {
            const uint64_t* here = near.data() + static_cast<size_t>(row) * words;
            for (size_t w = 0; w < words; ++w)
            {
                uint64_t bits = here[w] | shifted(here, w, true) | shifted(here, w, false);
                for (const int32_t beside : {row - 1, row + 1})
                {
                    if (beside < 0 || beside >= height)
                    {
                        bits = ~uint64_t{0};
                        continue;
                    }
                    const uint64_t* other = near.data() + static_cast<size_t>(beside) * words;
                    bits |= other[w] | shifted(other, w, (row & 1) == 0);
                }
                bits &= w + 1 == words ? lastWord : ~uint64_t{0};
                grown[static_cast<size_t>(row) * words + w] = bits;
                for (uint64_t fresh = bits & ~here[w]; fresh != 0; fresh &= fresh - 1)
                {
                    const size_t column = w * 64 + static_cast<size_t>(__builtin_ctzll(fresh));
                    m_LandDistance[static_cast<size_t>(row) * static_cast<size_t>(width) + column] = level;
                    added = true;
                }
            }
        }
        near.swap(grown);
        if (!added)
            break;
    }
}

namespace
{
// The steps a + t b (t from 0) keeps every lane of |a| below its bound, given b's signs and
// 1 / |b| (lanes of b = 0: infinite); -1 when a itself is not below it. Four lanes at once.
[[gnu::always_inline]] inline __m128 Reach4(__m128 a, __m128 signB, __m128 inverseB, __m128 bound)
{
    const __m128 signless = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 inside = _mm_cmplt_ps(_mm_and_ps(a, signless), bound);
    const __m128 t = _mm_mul_ps(_mm_sub_ps(bound, _mm_xor_ps(a, signB)), inverseB);
    return _mm_or_ps(_mm_and_ps(inside, t), _mm_andnot_ps(inside, _mm_set1_ps(-1.0f)));
}
} // namespace

int32_t WaterPlotWaveQuery::FirstLandAlong(float x, float y, float dx, float dy, float step, int32_t first,
                                           int32_t last) const
{
    if (last < first)
        return -1;
    if (!m_pPlots || !std::isfinite(x) || !std::isfinite(y))
        return first;
    if (!m_bFieldMade || m_uFieldChanges != m_pPlots->GetChangeCount())
        MakeLandDistances();
    const ZhqMatrixRow& m = m_WorldToHex;
    // One probe step in cube coordinates.
    const float w[3] = {step * (dx * m.mRow0.x + dy * m.mRow1.x), step * (dx * m.mRow0.y + dy * m.mRow1.y),
                        step * (dx * m.mRow0.z + dy * m.mRow1.z)};
    const float span = static_cast<float>(last) - static_cast<float>(first);
    const float reach = std::max({std::fabs(w[0]), std::fabs(w[1]), std::fabs(w[2])}) * span;
    // The bounds below hold while the points' rounding errors are far under their margin:
    // near the map, on short rays, with no overflow.
    // (Each cube part of a point is at most |x| times the largest x factor and so on.)
    const float far =
        std::fabs(step) * std::max(std::fabs(static_cast<float>(first)), std::fabs(static_cast<float>(last)));
    const float size = (std::fabs(x) + far * std::fabs(dx)) * m_fFactors[0] +
                       (std::fabs(y) + far * std::fabs(dy)) * m_fFactors[1] + m_fFactors[2];
    if (m_LandDistance.empty() || !(reach < 1024.0f) || !(far < 1.0e30f) || !(size < 2048.0f))
        return RayByHexes(x, y, dx, dy, step, first, last);

    // A point whose hex lies within R steps of hex h rounds to water when h is further than R
    // from land. Relative to h, every point a with max |a_i - a_j| < R + 1 rounds within R
    // (a hex n steps out is at least 1.5 n in that measure, its own points within 1 of it), and
    // so does every one with max |a_i| < R + 1/3 (the nearest corner of a hex R + 1 out). The
    // margin covers the float error of points below 2,048.
    constexpr float kMargin = 0.01f;
    // Lanes 0-2 the pair differences, lane 3 unused; the same for the parts themselves.
    const __m128 signBit = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(0x80000000u)));
    const __m128 wPair = _mm_set_ps(0.0f, w[2] - w[0], w[1] - w[2], w[0] - w[1]);
    const __m128 wPart = _mm_set_ps(0.0f, w[2], w[1], w[0]);
    const __m128 signPair = _mm_and_ps(wPair, signBit), signPart = _mm_and_ps(wPart, signBit);
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 inversePair = _mm_div_ps(one, _mm_andnot_ps(signBit, wPair));
    const __m128 inversePart = _mm_div_ps(one, _mm_andnot_ps(signBit, wPart));
    const WaterPlot* base = m_pPlots->At(0, 0);
    // A probe: false on land; else how many steps on (backward: back) are water too.
    // A point in cube coordinates and its hex: false on land; else how many steps on
    // (backward: back) are water too.
    const auto certify = [&](float q, float r, float s, const Hex& hex, bool backward, float& clear)
        __attribute__((always_inline))
    {
        const WaterPlot* plot = nullptr;
        if (TypeOf(hex, &plot) == CoastalWaves::WaterType::None)
            return false;
        const float land = static_cast<float>(m_LandDistance[static_cast<size_t>(plot - base)]);
        const __m128 a =
            _mm_sub_ps(_mm_set_ps(0.0f, s, r, q), _mm_set_ps(0.0f, -static_cast<float>(hex.q + hex.r),
                                                             static_cast<float>(hex.r), static_cast<float>(hex.q)));
        const __m128 aPair = _mm_sub_ps(a, _mm_shuffle_ps(a, a, _MM_SHUFFLE(3, 0, 2, 1)));
        const __m128 flip = backward ? signBit : _mm_setzero_ps();
        const __m128 pair = Reach4(aPair, _mm_xor_ps(signPair, flip), inversePair, _mm_set1_ps(land - kMargin));
        const __m128 part =
            Reach4(a, _mm_xor_ps(signPart, flip), inversePart, _mm_set1_ps(land - 2.0f / 3.0f - kMargin));
        // Each measure's least lane over 0-2, then the better of the two.
        const auto least3 = [](__m128 v) {
            const __m128 m = _mm_min_ps(v, _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 0, 2, 1)));
            return _mm_min_ss(m, _mm_shuffle_ps(v, v, _MM_SHUFFLE(3, 1, 0, 2)));
        };
        clear = _mm_cvtss_f32(_mm_max_ss(least3(pair), least3(part)));
        return true;
    };
    const auto probe = [&](int64_t k, bool backward, float& clear) {
        const float distance = step * static_cast<float>(k);
        const float px = x + distance * dx, py = y + distance * dy;
        const float q = px * m.mRow0.x + py * m.mRow1.x + m.mRow3.x;
        const float r = px * m.mRow0.y + py * m.mRow1.y + m.mRow3.y;
        const float s = px * m.mRow0.z + py * m.mRow1.z + m.mRow3.z;
        Hex hex{0, 0, false};
        hex.valid = RoundCube(q, r, s, hex.q, hex.r);
        return certify(q, r, s, hex, backward, clear);
    };
    const auto skip = [](float clear) { return clear >= 1.0f ? static_cast<int64_t>(clear) : int64_t{0}; };
    // The two ends first, as they do not wait on each other (a ray starting on land is rare
    // enough to be guessed past): most rays are cleared by them.
    // Both are snapped in one go, lane for lane as one point alone would be.
    alignas(16) float cube[3][4];
    alignas(16) int32_t hexQ[4], hexR[4], valid[4];
    {
        const __m128 distance =
            _mm_mul_ps(_mm_set1_ps(step), _mm_set_ps(static_cast<float>(last), static_cast<float>(first),
                                                     static_cast<float>(last), static_cast<float>(first)));
        const __m128 px = _mm_add_ps(_mm_set1_ps(x), _mm_mul_ps(distance, _mm_set1_ps(dx)));
        const __m128 py = _mm_add_ps(_mm_set1_ps(y), _mm_mul_ps(distance, _mm_set1_ps(dy)));
        const auto row = [&](float a, float b, float c) {
            return _mm_add_ps(_mm_add_ps(_mm_mul_ps(px, _mm_set1_ps(a)), _mm_mul_ps(py, _mm_set1_ps(b))),
                              _mm_set1_ps(c));
        };
        const __m128 q = row(m.mRow0.x, m.mRow1.x, m.mRow3.x), r = row(m.mRow0.y, m.mRow1.y, m.mRow3.y),
                     s = row(m.mRow0.z, m.mRow1.z, m.mRow3.z);
        _mm_store_ps(cube[0], q);
        _mm_store_ps(cube[1], r);
        _mm_store_ps(cube[2], s);
        RoundCube4(q, r, s, hexQ, hexR, valid);
    }
    float clearFirst = 0.0f, clearLast = 0.0f;
    if (!certify(cube[0][0], cube[1][0], cube[2][0], Hex{hexQ[0], hexR[0], valid[0] != 0}, false, clearFirst))
        return first;
    const bool waterLast = last > first && certify(cube[0][1], cube[1][1], cube[2][1],
                                                   Hex{hexQ[1], hexR[1], valid[1] != 0}, true, clearLast);
    if (!(clearFirst < static_cast<float>(last) - static_cast<float>(first)))
        return -1;
    // Points past `end` are known water; with land at the last point every one up to it is asked.
    const int64_t end = waterLast ? int64_t{last} - 1 - skip(clearLast) : int64_t{last};
    for (int64_t k = int64_t{first} + 1 + skip(clearFirst); k <= end;)
    {
        float clear = 0.0f;
        if (!probe(k, false, clear))
            return static_cast<int32_t>(k);
        if (!(clear < static_cast<float>(end) - static_cast<float>(k)))
            return -1;
        k += 1 + skip(clear);
    }
    return -1;
}

void WaterPlotWaveQuery::FirstLandAlong4(const float x[4], const float y[4], const float dx[4], const float dy[4],
                                         uint32_t count, float step, int32_t first, int32_t last, int32_t out[4]) const
{
    count = count < 4 ? count : 4;
    const auto alone = [&](uint32_t i) { out[i] = FirstLandAlong(x[i], y[i], dx[i], dy[i], step, first, last); };
    if (m_pPlots && (!m_bFieldMade || m_uFieldChanges != m_pPlots->GetChangeCount()))
        MakeLandDistances();
    const float far =
        std::fabs(step) * std::max(std::fabs(static_cast<float>(first)), std::fabs(static_cast<float>(last)));
    if (!m_pPlots || m_LandDistance.empty() || !(last > first) || !(far < 1.0e30f))
    {
        for (uint32_t i = 0; i < count; ++i)
            alone(i);
        return;
    }
    // Everything below is FirstLandAlong's arithmetic with one ray a lane: the same operations
    // in the same order, so each lane's values are its ray's, bit for bit.
    const ZhqMatrixRow& m = m_WorldToHex;
    const __m128 signless = _mm_castsi128_ps(_mm_set1_epi32(0x7FFFFFFF));
    const __m128 signBit = _mm_castsi128_ps(_mm_set1_epi32(static_cast<int32_t>(0x80000000u)));
    const __m128 vx = _mm_loadu_ps(x), vy = _mm_loadu_ps(y), vdx = _mm_loadu_ps(dx), vdy = _mm_loadu_ps(dy);
    const __m128 vstep = _mm_set1_ps(step);
    const auto stepRow = [&](float a, float b) __attribute__((always_inline))
    {
        return _mm_mul_ps(vstep, _mm_add_ps(_mm_mul_ps(vdx, _mm_set1_ps(a)), _mm_mul_ps(vdy, _mm_set1_ps(b))));
    };
    const __m128 w0 = stepRow(m.mRow0.x, m.mRow1.x), w1 = stepRow(m.mRow0.y, m.mRow1.y),
                 w2 = stepRow(m.mRow0.z, m.mRow1.z);
    // The one-ray bounds, and finite inputs (a lane of another kind is asked alone).
    const __m128 infinity = _mm_set1_ps(std::numeric_limits<float>::infinity());
    const auto finite = [&](__m128 v) __attribute__((always_inline))
    {
        return _mm_cmplt_ps(_mm_and_ps(v, signless), infinity);
    };
    const __m128 reach =
        _mm_mul_ps(_mm_max_ps(_mm_max_ps(_mm_and_ps(w0, signless), _mm_and_ps(w1, signless)), _mm_and_ps(w2, signless)),
                   _mm_set1_ps(static_cast<float>(last) - static_cast<float>(first)));
    const __m128 vfar = _mm_set1_ps(far);
    const __m128 size = _mm_add_ps(
        _mm_add_ps(_mm_mul_ps(_mm_add_ps(_mm_and_ps(vx, signless), _mm_mul_ps(vfar, _mm_and_ps(vdx, signless))),
                              _mm_set1_ps(m_fFactors[0])),
                   _mm_mul_ps(_mm_add_ps(_mm_and_ps(vy, signless), _mm_mul_ps(vfar, _mm_and_ps(vdy, signless))),
                              _mm_set1_ps(m_fFactors[1]))),
        _mm_set1_ps(m_fFactors[2]));
    const __m128 usable =
        _mm_and_ps(_mm_and_ps(_mm_and_ps(finite(vx), finite(vy)), _mm_and_ps(finite(vdx), finite(vdy))),
                   _mm_and_ps(_mm_cmplt_ps(reach, _mm_set1_ps(1024.0f)), _mm_cmplt_ps(size, _mm_set1_ps(2048.0f))));
    const int usableLanes = _mm_movemask_ps(usable);

    // A hex's distance to land, 0 for land and off the map (TypeOf's None), without branches
    // on the usual path.
    const int32_t width = m_pPlots->GetWidth(), height = m_pPlots->GetHeight();
    const uint8_t* landDistance = m_LandDistance.data();
    const auto landAt = [&](int32_t q, int32_t r, int32_t valid) __attribute__((always_inline))
    {
        int32_t column = q + (r >> 1);
        if (m_bWrap)
        {
            if (column < -width || column >= 2 * width) [[unlikely]]
                column = ColumnOf(Hex{q, r, true});
            column += column < 0 ? width : 0;
            column -= column >= width ? width : 0;
        }
        const bool on = valid != 0 && static_cast<uint32_t>(column) < static_cast<uint32_t>(width) &&
                        static_cast<uint32_t>(r) < static_cast<uint32_t>(height);
        const size_t index = on ? static_cast<size_t>(r) * static_cast<size_t>(width) + static_cast<size_t>(column) : 0;
        const uint8_t distance = landDistance[index];
        return on ? distance : uint8_t{0};
    };
    // One end of every ray: its hexes' land distances (0: land) and the steps it clears
    // (backward: back), as certify finds them from the pair differences and the parts of the
    // point less its hex.
    constexpr float kMargin = 0.01f;
    const __m128 one = _mm_set1_ps(1.0f);
    const __m128 wPair0 = _mm_sub_ps(w0, w1), wPair1 = _mm_sub_ps(w1, w2), wPair2 = _mm_sub_ps(w2, w0);
    const __m128 inversePair0 = _mm_div_ps(one, _mm_andnot_ps(signBit, wPair0));
    const __m128 inversePair1 = _mm_div_ps(one, _mm_andnot_ps(signBit, wPair1));
    const __m128 inversePair2 = _mm_div_ps(one, _mm_andnot_ps(signBit, wPair2));
    const __m128 inversePart0 = _mm_div_ps(one, _mm_andnot_ps(signBit, w0));
    const __m128 inversePart1 = _mm_div_ps(one, _mm_andnot_ps(signBit, w1));
    const __m128 inversePart2 = _mm_div_ps(one, _mm_andnot_ps(signBit, w2));
    const auto end = [&](float distanceAlong, bool backward, int& water, float clear[4]) __attribute__((always_inline))
    {
        const __m128 distance = _mm_set1_ps(distanceAlong);
        const __m128 px = _mm_add_ps(vx, _mm_mul_ps(distance, vdx));
        const __m128 py = _mm_add_ps(vy, _mm_mul_ps(distance, vdy));
        const auto row = [&](float a, float b, float c) __attribute__((always_inline))
        {
            return _mm_add_ps(_mm_add_ps(_mm_mul_ps(px, _mm_set1_ps(a)), _mm_mul_ps(py, _mm_set1_ps(b))),
                              _mm_set1_ps(c));
        };
        const __m128 q = row(m.mRow0.x, m.mRow1.x, m.mRow3.x), r = row(m.mRow0.y, m.mRow1.y, m.mRow3.y),
                     s = row(m.mRow0.z, m.mRow1.z, m.mRow3.z);
        alignas(16) int32_t hexQ[4], hexR[4], valid[4];
        RoundCube4(q, r, s, hexQ, hexR, valid);
        alignas(16) float land[4];
        for (uint32_t i = 0; i < 4; ++i)
            land[i] = static_cast<float>(landAt(hexQ[i], hexR[i], valid[i]));
        const __m128 vland = _mm_load_ps(land);
        water = _mm_movemask_ps(_mm_cmpgt_ps(vland, _mm_setzero_ps())) & usableLanes;
        const __m128i iq = _mm_load_si128(reinterpret_cast<const __m128i*>(hexQ));
        const __m128i ir = _mm_load_si128(reinterpret_cast<const __m128i*>(hexR));
        const __m128 a0 = _mm_sub_ps(q, _mm_cvtepi32_ps(iq));
        const __m128 a1 = _mm_sub_ps(r, _mm_cvtepi32_ps(ir));
        const __m128 a2 = _mm_sub_ps(s, _mm_xor_ps(_mm_cvtepi32_ps(_mm_add_epi32(iq, ir)), signBit));
        const __m128 flip = backward ? signBit : _mm_setzero_ps();
        const __m128 pairBound = _mm_sub_ps(vland, _mm_set1_ps(kMargin));
        const __m128 partBound = _mm_sub_ps(_mm_sub_ps(vland, _mm_set1_ps(2.0f / 3.0f)), _mm_set1_ps(kMargin));
        const auto reach = [&](__m128 v, __m128 b, __m128 inverse, __m128 bound) __attribute__((always_inline))
        {
            return Reach4(v, _mm_xor_ps(_mm_and_ps(b, signBit), flip), inverse, bound);
        };
        const __m128 pair = _mm_min_ps(_mm_min_ps(reach(_mm_sub_ps(a0, a1), wPair0, inversePair0, pairBound),
                                                  reach(_mm_sub_ps(a1, a2), wPair1, inversePair1, pairBound)),
                                       reach(_mm_sub_ps(a2, a0), wPair2, inversePair2, pairBound));
        const __m128 part =
            _mm_min_ps(_mm_min_ps(reach(a0, w0, inversePart0, partBound), reach(a1, w1, inversePart1, partBound)),
                       reach(a2, w2, inversePart2, partBound));
        _mm_storeu_ps(clear, _mm_max_ps(pair, part));
    };
    int waterFirst = 0, waterLast = 0;
    alignas(16) float clearFirst[4], clearLast[4];
    end(step * static_cast<float>(first), false, waterFirst, clearFirst);
    end(step * static_cast<float>(last), true, waterLast, clearLast);
    // FirstLandAlong's decisions on its two ends; a ray with points left between them is
    // asked alone.
    const float length = static_cast<float>(last) - static_cast<float>(first);
    const auto skip = [](float c) { return c >= 1.0f ? static_cast<int64_t>(c) : int64_t{0}; };
    for (uint32_t i = 0; i < count; ++i)
    {
        if (!(usableLanes >> i & 1))
            alone(i);
        else if (!(waterFirst >> i & 1))
            out[i] = first;
        else if (!(clearFirst[i] < length))
            out[i] = -1;
        else if (!(waterLast >> i & 1))
            alone(i); // land at the last point: the points before it are asked
        else if (!(clearLast[i] < 1.0e9f))
            alone(i); // past what the steps can count
        else if (int64_t{first} + 1 + skip(clearFirst[i]) > int64_t{last} - 1 - skip(clearLast[i]))
            out[i] = -1;
        else
            alone(i);
    }
}

namespace
{
// The eight-lane forms of RoundCube4 and Reach4 (AVX2), lane for lane the same operations.
// Chosen at run time; the four-lane path stays for machines without it.
#define AUREVANT_WIDE __attribute__((target("avx2"), always_inline)) inline

// The lanes of a where the mask is set, else b's (the mask all ones or all zeros a lane).
AUREVANT_WIDE __m256 Select8(__m256 mask, __m256 a, __m256 b)
{
    return _mm256_blendv_ps(b, a, mask);
}

// RoundHalfAway's results, with the processor's rounding to nearest: it differs only at a
// fraction of exactly one half (then below 2^23, where v plus half with v's sign is exact), and
// in the sign of a zero result, which no hex sees.
AUREVANT_WIDE __m256 RoundHalfAway8(__m256 v)
{
    const __m256 signBit = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int32_t>(0x80000000u)));
    const __m256 half = _mm256_set1_ps(0.5f);
    const __m256 nearest = _mm256_round_ps(v, _MM_FROUND_TO_NEAREST_INT | _MM_FROUND_NO_EXC);
    const __m256 tie = _mm256_cmp_ps(_mm256_andnot_ps(signBit, _mm256_sub_ps(v, nearest)), half, _CMP_EQ_OQ);
    return Select8(tie, _mm256_add_ps(v, _mm256_or_ps(half, _mm256_and_ps(v, signBit))), nearest);
}

AUREVANT_WIDE void RoundCube8(__m256 q, __m256 r, __m256 s, __m256i& hexQ, __m256i& hexR, __m256& valid)
{
    const __m256 signless = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 negative = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int32_t>(0x80000000u)));
    const __m256 zero = _mm256_setzero_ps();
    const __m256 rq = RoundHalfAway8(q), rr = RoundHalfAway8(r), rs = RoundHalfAway8(s);
    const __m256 sum = _mm256_add_ps(_mm256_add_ps(rq, rr), rs);
    const __m256 above = _mm256_cmp_ps(sum, zero, _CMP_GT_OS);
    const __m256 adjust = _mm256_or_ps(above, _mm256_cmp_ps(sum, zero, _CMP_LT_OS));
    // r - v below the sum, v - r above it (the one negated exactly the other, but for a
    // zero's sign, which the comparisons below do not see).
    const __m256 flip = _mm256_andnot_ps(above, negative);
    const __m256 dq = _mm256_xor_ps(_mm256_sub_ps(q, rq), flip);
    const __m256 dr = _mm256_xor_ps(_mm256_sub_ps(r, rr), flip);
    const __m256 ds = _mm256_xor_ps(_mm256_sub_ps(s, rs), flip);
    const __m256 least = _mm256_min_ps(ds, _mm256_min_ps(dr, dq));
    const __m256 isQ = _mm256_cmp_ps(least, dq, _CMP_EQ_OQ);
    const __m256 remakeQ = _mm256_and_ps(adjust, isQ);
    const __m256 remakeR = _mm256_and_ps(_mm256_andnot_ps(isQ, adjust), _mm256_cmp_ps(least, dr, _CMP_EQ_OQ));
    const __m256 fq = Select8(remakeQ, _mm256_xor_ps(_mm256_add_ps(rr, rs), negative), rq);
    const __m256 fr = Select8(remakeR, _mm256_xor_ps(_mm256_add_ps(rq, rs), negative), rr);
    const __m256 bound = _mm256_set1_ps(1.0e6f);
    valid = _mm256_and_ps(_mm256_cmp_ps(_mm256_and_ps(fq, signless), bound, _CMP_LT_OS),
                          _mm256_cmp_ps(_mm256_and_ps(fr, signless), bound, _CMP_LT_OS));
    hexQ = _mm256_cvttps_epi32(_mm256_and_ps(valid, fq));
    hexR = _mm256_cvttps_epi32(_mm256_and_ps(valid, fr));
}

// Reach4's eight-lane form; signB: b's signs going forward. Back, bound + (a ^ signB) is
// bound - (a ^ signB ^ sign bit) exactly.
AUREVANT_WIDE __m256 Reach8(__m256 a, __m256 signB, __m256 inverseB, __m256 bound, bool backward)
{
    const __m256 signless = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 inside = _mm256_cmp_ps(_mm256_and_ps(a, signless), bound, _CMP_LT_OS);
    const __m256 along = _mm256_xor_ps(a, signB);
    const __m256 t = _mm256_mul_ps(backward ? _mm256_add_ps(bound, along) : _mm256_sub_ps(bound, along), inverseB);
    return Select8(inside, t, _mm256_set1_ps(-1.0f));
}

// What the eight-lane rays need of the query.
struct WideRays
{
    const float *x, *y, *dx, *dy;
    float step, far;
    int32_t first, last;
    const ZhqMatrixRow* m;
    const float* factors;
    const uint8_t* landDistance; // padded: a gather reads four bytes from each plot
    int32_t width, height;
    bool wrap;
};

// One end of the eight rays: its points' land distances (0: land or off the map) and the steps
// each clears (backward: back), as the four-lane certify finds them; signs: those of the step's
// pair differences and parts.
AUREVANT_WIDE void WideEnd(const WideRays& in, __m256 vx, __m256 vy, __m256 vdx, __m256 vdy, const __m256 signs[6],
                           const __m256 inverses[6], __m256 distance, bool backward, __m256& land, __m256& clear,
                           int& farWrap)
{
    const ZhqMatrixRow& m = *in.m;
    const __m256 signBit = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int32_t>(0x80000000u)));
    const __m256 px = _mm256_add_ps(vx, _mm256_mul_ps(distance, vdx));
    const __m256 py = _mm256_add_ps(vy, _mm256_mul_ps(distance, vdy));
    const __m256 q = _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(px, _mm256_set1_ps(m.mRow0.x)), _mm256_mul_ps(py, _mm256_set1_ps(m.mRow1.x))),
        _mm256_set1_ps(m.mRow3.x));
    const __m256 r = _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(px, _mm256_set1_ps(m.mRow0.y)), _mm256_mul_ps(py, _mm256_set1_ps(m.mRow1.y))),
        _mm256_set1_ps(m.mRow3.y));
    const __m256 s = _mm256_add_ps(
        _mm256_add_ps(_mm256_mul_ps(px, _mm256_set1_ps(m.mRow0.z)), _mm256_mul_ps(py, _mm256_set1_ps(m.mRow1.z))),
        _mm256_set1_ps(m.mRow3.z));
    __m256i hexQ, hexR;
    __m256 valid;
    RoundCube8(q, r, s, hexQ, hexR, valid);
    // The plot: column q + r / 2 (floored) wrapped into the map, on the map or land.
    const __m256i width = _mm256_set1_epi32(in.width), height = _mm256_set1_epi32(in.height);
    __m256i column = _mm256_add_epi32(hexQ, _mm256_srai_epi32(hexR, 1));
    if (in.wrap)
    {
        // A column more than a width out is asked alone (rare: the ends stay near the map).
        farWrap = _mm256_movemask_ps(_mm256_castsi256_ps(_mm256_or_si256(
            _mm256_cmpgt_epi32(_mm256_sub_epi32(_mm256_setzero_si256(), width), column),
            _mm256_cmpgt_epi32(column, _mm256_sub_epi32(_mm256_add_epi32(width, width), _mm256_set1_epi32(1))))));
        column = _mm256_add_epi32(column, _mm256_and_si256(_mm256_cmpgt_epi32(_mm256_setzero_si256(), column), width));
        column = _mm256_sub_epi32(column, _mm256_andnot_si256(_mm256_cmpgt_epi32(width, column), width));
    }
    const __m256i inColumns =
        _mm256_and_si256(_mm256_cmpgt_epi32(column, _mm256_set1_epi32(-1)), _mm256_cmpgt_epi32(width, column));
    const __m256i inRows =
        _mm256_and_si256(_mm256_cmpgt_epi32(hexR, _mm256_set1_epi32(-1)), _mm256_cmpgt_epi32(height, hexR));
    const __m256i on = _mm256_and_si256(_mm256_and_si256(inColumns, inRows), _mm256_castps_si256(valid));
    const __m256i index = _mm256_and_si256(on, _mm256_add_epi32(_mm256_mullo_epi32(hexR, width), column));
    const __m256i bytes = _mm256_mask_i32gather_epi32(_mm256_setzero_si256(),
                                                      reinterpret_cast<const int*>(in.landDistance), index, on, 1);
    land = _mm256_cvtepi32_ps(_mm256_and_si256(bytes, _mm256_set1_epi32(0xFF)));
    // The point less its hex, the pair differences, against the land distance.
    constexpr float kMargin = 0.01f;
    const __m256 a0 = _mm256_sub_ps(q, _mm256_cvtepi32_ps(hexQ));
    const __m256 a1 = _mm256_sub_ps(r, _mm256_cvtepi32_ps(hexR));
    const __m256 a2 = _mm256_sub_ps(s, _mm256_xor_ps(_mm256_cvtepi32_ps(_mm256_add_epi32(hexQ, hexR)), signBit));
    const __m256 pairBound = _mm256_sub_ps(land, _mm256_set1_ps(kMargin));
    const __m256 partBound = _mm256_sub_ps(_mm256_sub_ps(land, _mm256_set1_ps(2.0f / 3.0f)), _mm256_set1_ps(kMargin));
    const __m256 pair =
        _mm256_min_ps(_mm256_min_ps(Reach8(_mm256_sub_ps(a0, a1), signs[0], inverses[0], pairBound, backward),
                                    Reach8(_mm256_sub_ps(a1, a2), signs[1], inverses[1], pairBound, backward)),
                      Reach8(_mm256_sub_ps(a2, a0), signs[2], inverses[2], pairBound, backward));
    const __m256 part = _mm256_min_ps(_mm256_min_ps(Reach8(a0, signs[3], inverses[3], partBound, backward),
                                                    Reach8(a1, signs[4], inverses[4], partBound, backward)),
                                      Reach8(a2, signs[5], inverses[5], partBound, backward));
    clear = _mm256_max_ps(pair, part);
}

// Lanes as a mask from their bits.
AUREVANT_WIDE __m256i LaneMask(int bits)
{
    const __m256i lane = _mm256_set_epi32(128, 64, 32, 16, 8, 4, 2, 1);
    return _mm256_cmpeq_epi32(_mm256_and_si256(_mm256_set1_epi32(bits), lane), lane);
}

// FirstLandAlong on eight rays, one a lane: its two ends, its decisions on them and its probes
// between, lane for lane the same arithmetic (out[i] for the settled lanes). The lanes left to
// ask alone come back as bits: inputs the bounds do not cover and columns more than a width
// out. first and last are below 2^24 in size, so the steps count in 32 bits.
__attribute__((target("avx2"))) int WideRaysAnswer(const WideRays& in, int lanes, int32_t out[8])
{
    const ZhqMatrixRow& m = *in.m;
    const __m256 signless = _mm256_castsi256_ps(_mm256_set1_epi32(0x7FFFFFFF));
    const __m256 signBit = _mm256_castsi256_ps(_mm256_set1_epi32(static_cast<int32_t>(0x80000000u)));
    const __m256 vx = _mm256_loadu_ps(in.x), vy = _mm256_loadu_ps(in.y), vdx = _mm256_loadu_ps(in.dx),
                 vdy = _mm256_loadu_ps(in.dy);
    const __m256 vstep = _mm256_set1_ps(in.step);
    const __m256 w0 = _mm256_mul_ps(vstep, _mm256_add_ps(_mm256_mul_ps(vdx, _mm256_set1_ps(m.mRow0.x)),
                                                         _mm256_mul_ps(vdy, _mm256_set1_ps(m.mRow1.x))));
    const __m256 w1 = _mm256_mul_ps(vstep, _mm256_add_ps(_mm256_mul_ps(vdx, _mm256_set1_ps(m.mRow0.y)),
                                                         _mm256_mul_ps(vdy, _mm256_set1_ps(m.mRow1.y))));
    const __m256 w2 = _mm256_mul_ps(vstep, _mm256_add_ps(_mm256_mul_ps(vdx, _mm256_set1_ps(m.mRow0.z)),
                                                         _mm256_mul_ps(vdy, _mm256_set1_ps(m.mRow1.z))));
    // The one-ray bounds; they also keep out every lane with an input not finite (its size is
    // then infinite or not a number, the factors and far being finite and not negative).
    const __m256 reach =
        _mm256_mul_ps(_mm256_max_ps(_mm256_max_ps(_mm256_and_ps(w0, signless), _mm256_and_ps(w1, signless)),
                                    _mm256_and_ps(w2, signless)),
                      _mm256_set1_ps(static_cast<float>(in.last) - static_cast<float>(in.first)));
    const __m256 vfar = _mm256_set1_ps(in.far);
    const __m256 size = _mm256_add_ps(
        _mm256_add_ps(
            _mm256_mul_ps(_mm256_add_ps(_mm256_and_ps(vx, signless), _mm256_mul_ps(vfar, _mm256_and_ps(vdx, signless))),
                          _mm256_set1_ps(in.factors[0])),
            _mm256_mul_ps(_mm256_add_ps(_mm256_and_ps(vy, signless), _mm256_mul_ps(vfar, _mm256_and_ps(vdy, signless))),
                          _mm256_set1_ps(in.factors[1]))),
        _mm256_set1_ps(in.factors[2]));
    const int usable = _mm256_movemask_ps(_mm256_and_ps(_mm256_cmp_ps(reach, _mm256_set1_ps(1024.0f), _CMP_LT_OS),
                                                        _mm256_cmp_ps(size, _mm256_set1_ps(2048.0f), _CMP_LT_OS)));
    const __m256 one = _mm256_set1_ps(1.0f);
    const __m256 inverses[6] = {_mm256_div_ps(one, _mm256_andnot_ps(signBit, _mm256_sub_ps(w0, w1))),
                                _mm256_div_ps(one, _mm256_andnot_ps(signBit, _mm256_sub_ps(w1, w2))),
                                _mm256_div_ps(one, _mm256_andnot_ps(signBit, _mm256_sub_ps(w2, w0))),
                                _mm256_div_ps(one, _mm256_andnot_ps(signBit, w0)),
                                _mm256_div_ps(one, _mm256_andnot_ps(signBit, w1)),
                                _mm256_div_ps(one, _mm256_andnot_ps(signBit, w2))};
    const __m256 wPair0 = _mm256_sub_ps(w0, w1), wPair1 = _mm256_sub_ps(w1, w2), wPair2 = _mm256_sub_ps(w2, w0);
    const __m256 forward[6] = {_mm256_and_ps(wPair0, signBit), _mm256_and_ps(wPair1, signBit),
                               _mm256_and_ps(wPair2, signBit), _mm256_and_ps(w0, signBit),
                               _mm256_and_ps(w1, signBit),     _mm256_and_ps(w2, signBit)};
    __m256 landFirst, clearFirst, landLast, clearLast;
    int farFirst = 0, farLast = 0;
    WideEnd(in, vx, vy, vdx, vdy, forward, inverses, _mm256_set1_ps(in.step * static_cast<float>(in.first)), false,
            landFirst, clearFirst, farFirst);
    WideEnd(in, vx, vy, vdx, vdy, forward, inverses, _mm256_set1_ps(in.step * static_cast<float>(in.last)), true,
            landLast, clearLast, farLast);
    const __m256 zero = _mm256_setzero_ps();
    const __m256i ones = _mm256_set1_epi32(1);
    // The steps a clear lets a probe skip: its whole part from 1 on, else none (read only in
    // lanes where it is below 2^30).
    const auto skip = [&](__m256 clear) __attribute__((target("avx2"), always_inline))
    {
        return _mm256_cvttps_epi32(_mm256_and_ps(_mm256_cmp_ps(clear, one, _CMP_GE_OS), clear));
    };
    const __m256 waterFirst = _mm256_cmp_ps(landFirst, zero, _CMP_GT_OS);
    const __m256 waterLast = _mm256_cmp_ps(landLast, zero, _CMP_GT_OS);
    const __m256 open = _mm256_and_ps(
        waterFirst,
        _mm256_cmp_ps(clearFirst, _mm256_set1_ps(static_cast<float>(in.last) - static_cast<float>(in.first)),
                      _CMP_LT_OS));
    // With water at the last point too and more steps cleared back than can be counted, the
    // one-ray answer is asked.
    const __m256 countless =
        _mm256_and_ps(_mm256_and_ps(open, waterLast), _mm256_cmp_ps(clearLast, _mm256_set1_ps(1.0e9f), _CMP_NLT_US));
    int alone = (~usable | farFirst | farLast | _mm256_movemask_ps(countless)) & lanes;
    // Land at the first point answers it; water it clears to the last answers none; else the
    // points from the first it does not clear up to the last the last does not (or the last
    // itself, on land) are probed in order.
    __m256i answer =
        _mm256_blendv_epi8(_mm256_set1_epi32(in.first), _mm256_set1_epi32(-1), _mm256_castps_si256(waterFirst));
    const __m256i end = _mm256_blendv_epi8(_mm256_set1_epi32(in.last),
                                           _mm256_sub_epi32(_mm256_set1_epi32(in.last - 1), skip(clearLast)),
                                           _mm256_castps_si256(waterLast));
    __m256i k = _mm256_add_epi32(_mm256_set1_epi32(in.first + 1), skip(clearFirst));
    int active = _mm256_movemask_ps(_mm256_andnot_ps(countless, open)) &
                 ~_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(k, end))) & lanes & ~alone;
    while (active)
    {
        __m256 land, clear;
        int far = 0;
        WideEnd(in, vx, vy, vdx, vdy, forward, inverses, _mm256_mul_ps(vstep, _mm256_cvtepi32_ps(k)), false, land,
                clear, far);
        alone |= far & active;
        active &= ~far;
        const int water = _mm256_movemask_ps(_mm256_cmp_ps(land, zero, _CMP_GT_OS));
        answer = _mm256_blendv_epi8(answer, k, LaneMask(active & ~water));
        const int onward = _mm256_movemask_ps(
            _mm256_cmp_ps(clear, _mm256_sub_ps(_mm256_cvtepi32_ps(end), _mm256_cvtepi32_ps(k)), _CMP_LT_OS));
        k = _mm256_add_epi32(_mm256_add_epi32(k, ones), skip(clear));
        active &= water & onward & ~_mm256_movemask_ps(_mm256_castsi256_ps(_mm256_cmpgt_epi32(k, end)));
    }
    _mm256_storeu_si256(reinterpret_cast<__m256i*>(out), answer);
    return alone;
}
#undef AUREVANT_WIDE

bool WideLanesSupported()
{
    // The processor is asked once; the init makes the answer good even before main.
    static const bool supported = (__builtin_cpu_init(), __builtin_cpu_supports("avx2") != 0);
    return supported;
}
} // namespace

WaterPlotWaveQuery::WaterPlotWaveQuery() : m_bWideLanes(WideLanesSupported())
{
}

void WaterPlotWaveQuery::SetWideLanes(bool on)
{
    m_bWideLanes = on && WideLanesSupported();
}

void WaterPlotWaveQuery::FirstLandAlong8(const float x[8], const float y[8], const float dx[8], const float dy[8],
                                         uint32_t count, float step, int32_t first, int32_t last, int32_t out[8]) const
{
    count = count < 8 ? count : 8;
    if (m_pPlots && (!m_bFieldMade || m_uFieldChanges != m_pPlots->GetChangeCount()))
        MakeLandDistances();
    const float far =
        std::fabs(step) * std::max(std::fabs(static_cast<float>(first)), std::fabs(static_cast<float>(last)));
    // The steps counted in 32 bits, their distances exactly as floats.
    constexpr int32_t kSteps = 1 << 24;
    if (!m_bWideLanes || !m_pPlots || m_LandDistance.empty() || !(last > first) || !(far < 1.0e30f) ||
        first < -kSteps || last > kSteps)
    {
        FirstLandAlong4(x, y, dx, dy, std::min(count, 4u), step, first, last, out);
        if (count > 4)
            FirstLandAlong4(x + 4, y + 4, dx + 4, dy + 4, count - 4, step, first, last, out + 4);
        return;
    }
    const WideRays in{x,
                      y,
                      dx,
                      dy,
                      step,
                      far,
                      first,
                      last,
                      &m_WorldToHex,
                      m_fFactors,
                      m_LandDistance.data(),
                      m_pPlots->GetWidth(),
                      m_pPlots->GetHeight(),
                      m_bWrap};
    int32_t answers[8];
    const int alone = WideRaysAnswer(in, (1 << count) - 1, answers);
    for (uint32_t i = 0; i < count; ++i)
        out[i] = alone >> i & 1 ? FirstLandAlong(x[i], y[i], dx[i], dy[i], step, first, last) : answers[i];
}
