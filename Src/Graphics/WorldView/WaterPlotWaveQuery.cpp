#include "Graphics/WorldView/WaterPlotWaveQuery.h"

#include "Graphics/WorldView/WaterPlotMap.h"

#include <cmath>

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

CoastalWaves::WaterType WaterPlotWaveQuery::TypeOf(const Hex& hex) const
{
    using CoastalWaves::WaterType;
    if (!m_pPlots || !hex.valid)
        return WaterType::None;
    int32_t column = hex.q + (hex.r >> 1);
    if (m_bWrap && m_iWidth > 0)
        column = ((column % m_iWidth) + m_iWidth) % m_iWidth;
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

bool WaterPlotWaveQuery::LandAlong(float x, float y, float dx, float dy, float step, int32_t first,
                                   int32_t last) const
{
    if (last < first)
        return false;
    if (!m_pPlots || !std::isfinite(x) || !std::isfinite(y))
        return true;
    const ZhqMatrixRow& m = m_WorldToHex;
    constexpr int32_t kBatch = 16;
    Hex previous{0, 0, false};
    for (int32_t k0 = first; k0 <= last; k0 += kBatch)
    {
        const int32_t count = last - k0 + 1 < kBatch ? last - k0 + 1 : kBatch;
        // Every point's hex first, in lanes; a point off the map (a non-finite one included)
        // is no hex.
        int32_t hexQ[kBatch], hexR[kBatch];
        bool valid[kBatch];
        for (int32_t i = 0; i < count; ++i)
        {
            const float distance = step * static_cast<float>(k0 + i);
            const float px = x + distance * dx, py = y + distance * dy;
            valid[i] = RoundCube(px * m.mRow0.x + py * m.mRow1.x + m.mRow3.x, px * m.mRow0.y + py * m.mRow1.y + m.mRow3.y,
                                 px * m.mRow0.z + py * m.mRow1.z + m.mRow3.z, hexQ[i], hexR[i]);
        }
        // Then a plot only where the hex changes: the same plot has the same water.
        for (int32_t i = 0; i < count; ++i)
        {
            const Hex hex{hexQ[i], hexR[i], valid[i]};
            if (hex.valid && previous.valid && hex.q == previous.q && hex.r == previous.r)
                continue;
            if (TypeOf(hex) == CoastalWaves::WaterType::None)
                return true;
            previous = hex;
        }
    }
    return false;
}
