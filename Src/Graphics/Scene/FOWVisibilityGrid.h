#pragma once
// The world view's copy of the plot visibility states (0 hidden, 1 revealed, 2 visible), with
// the world-to-hex matrix, the wrap and a 256 x 256 noise image that roughens the edge of the
// visible area. Written on the main thread; the world view's jobs read it without a lock, and
// only between writes.
#include "Types/Math/ZhqMatrixRow.h"

#include <cmath>
#include <cstdint>
#include <vector>
#if defined(__SSE2__)
#include <xmmintrin.h>
#endif

namespace FOWVisibilityDetail
{
// The corner (bits 0-1) and sector (bits 2-4) of a point (a + u, b + v) in the unit rhombus of
// (a, b), clear of the lines (FOWVisibilityGrid::InRhombus), by its line tests: bit 0
// 2u + v < 1, bit 1 2u + v < 2, bit 2 u + 2v < 1, bit 3 u + 2v < 2, bit 4 v > u.
constexpr uint8_t RhombusCell(uint32_t code)
{
    const uint32_t s1 = (code & 1u) ^ 1u, s2 = ((code >> 1) & 1u) ^ 1u; // 2u + v past 1, past 2
    const uint32_t t1 = ((code >> 2) & 1u) ^ 1u, t2 = ((code >> 3) & 1u) ^ 1u;
    const uint32_t below = (code >> 4) & 1u;
    const uint32_t origin = (s1 ^ 1u) & (t1 ^ 1u), far = s2 & t2, moved = origin ^ 1u;
    const uint32_t corner = (moved & (far | (below ^ 1u))) | (moved & (far | below)) << 1;
    const uint32_t sectors[4] = {below, 3u - t1 - (t1 & s2), 4u + s1 - 5u * (s1 & t2), 4u - below};
    return static_cast<uint8_t>(corner | sectors[corner] << 2);
}
inline constexpr auto kRhombusCells = [] {
    struct Table
    {
        uint8_t cell[32];
    } table{};
    for (uint32_t code = 0; code < 32; ++code)
        table.cell[code] = RhombusCell(code);
    return table;
}();
} // namespace FOWVisibilityDetail

class FOWVisibilityGrid
{
public:
    static constexpr uint32_t kNoiseSize = 256;
    static constexpr uint8_t kFlagNoiseLoaded = 0x1;
    static constexpr uint8_t kFlagCreated = 0x2;
    // Larger maps are refused (no cells).
    static constexpr int32_t kMaxSide = 4096;

    void Reset();
    // The fractal noise image of 4 octaves at base frequency 10, tiled noiseScale times a unit.
    void LoadNoise(float noiseScale);
    // The top-left 256 x 256 of a single-channel image; a smaller (or absent) image is refused
    // and the grid keeps its previous noise.
    bool LoadNoiseImage(const uint8_t* pixels, uint32_t width, uint32_t height, float noiseScale);
    // Wrap mode 1 wraps in x. Sizes of 0 or less, or past kMaxSide, give no cells.
    void Create(int32_t width, int32_t height, int32_t wrapMode, const ZhqMatrixRow& worldToHex);
    void Destroy();

    void SetAll(uint8_t state);
    // Plots outside the grid (after the wrap) are ignored.
    void SetPlotState(uint8_t state, uint64_t plotKey);
    // No wrap: 0 outside the grid.
    uint8_t GetPlotState(int32_t x, int32_t y) const;
    // The state of the hex holding the position; 0 outside or for a position that is not finite.
    uint8_t GetStateAtPosition(float x, float y) const;
    // The state dominating around the position over four blended hexes, the visible weight
    // shaped by the noise; 0 for a position that is not finite. Where the four hexes hold one
    // state (inside an area of one state, say) that state, without the weights. Inline: that
    // common answer takes the position's unit rhombus of hex coordinates (its hex is one of
    // the rhombus's corners, chosen with its sector by four line tests) and a table of the
    // rhombus's answers per corner and sector, without the cube rounding or the cell's wrap.
    uint8_t ClassifyPosition(float x, float y) const
    {
        const float hx = x * m_WorldToHex.mRow0.x + y * m_WorldToHex.mRow1.x + m_WorldToHex.mRow3.x;
        const float hy = x * m_WorldToHex.mRow0.y + y * m_WorldToHex.mRow1.y + m_WorldToHex.mRow3.y;
        RhombusPoint point;
        if (InRhombus(hx, hy, point))
        {
            const auto column = static_cast<uint32_t>(point.a + (point.b >> 1)), row = static_cast<uint32_t>(point.b);
            if (column < static_cast<uint32_t>(m_iWidth) && row < static_cast<uint32_t>(m_iHeight))
            {
                const uint32_t slot = point.corner * 12u + 2u * point.sector;
                const auto answer = static_cast<uint32_t>(m_Rhombi[column + row * static_cast<uint32_t>(m_iWidth)] >> slot) & 3u;
                if (answer != kRhombusMixed)
                    return static_cast<uint8_t>(answer);
                const int32_t q = point.a + static_cast<int32_t>(point.corner & 1);
                const int32_t r = point.b + static_cast<int32_t>(point.corner >> 1);
                return BlendNear(x, y, q, r, hx - static_cast<float>(q), hy - static_cast<float>(r), point.sector);
            }
        }
        return ClassifyPositionOfHex(x, y);
    }
    // The same rule always through the blend, never the shortcut.
    uint8_t ClassifyPositionBlended(float x, float y) const;

    // The rule of ClassifyPosition over the three summed weights, the visible one already shaped:
    // ties go to visible against either other state, and to hidden between hidden and revealed.
    static uint8_t Dominant(float hidden, float revealed, float visible);
    // The visible weight after the noisy edge of a texel of value n.
    static float ShapeVisible(float visible, uint8_t n);
    // The noise texel index under a world position.
    uint32_t NoiseIndex(float x, float y) const;
    // The hex (axial q, r) holding fractional hex coordinates: Synthesis::RoundHex's cube
    // rounding, ties and all, through the rhombus the point lies in and its line tests; the
    // cube rounding itself only within a hair of a hex's edge. False, as HexOf's callers
    // treat it, when the coordinates are not finite or too large to name a hex.
    static bool RoundToHex(float hx, float hy, int32_t& q, int32_t& r);

    int32_t GetWidth() const { return m_iWidth; }
    int32_t GetHeight() const { return m_iHeight; }
    bool Wraps() const { return m_uWrapX != 0; }
    uint8_t GetFlags() const { return m_uFlags; }
    float GetNoiseScale() const { return m_fNoiseScale; }
    const uint8_t* GetNoise() const { return m_Noise.data(); }

    // Hex coordinates past this size take the cube rounding and never the rhombus table.
    static constexpr float kRhombusLimit = 4096.0f;
    // Closer than this to a line between hexes, a point's hex is left to the cube rounding.
    static constexpr float kRhombusMargin = 1.0f / 256.0f;
    // value rounded towards minus infinity, for |value| < 2^23.
    static int32_t FloorToInt(float value)
    {
        const auto whole = static_cast<int32_t>(value);
        return whole - static_cast<int32_t>(value < static_cast<float>(whole));
    }
    // A point of hex coordinates in the unit rhombus of (a, b), at (a + u, b + v), the corner
    // (a + (corner & 1), b + (corner >> 1)) whose hex holds it and the sector of that hex it
    // lies in (Synthesis::Detail::HexSectorOf of its offset from the hex).
    struct RhombusPoint
    {
        int32_t a, b;
        uint32_t corner, sector;
    };
    // In the rhombus the point rounds to one of its corners: (a, b) below both lines
    // 2u + v = 1 and u + 2v = 1, (a + 1, b + 1) above both 2u + v = 2 and u + 2v = 2, else the
    // nearer of (a + 1, b) and (a, b + 1). The cube rounding decides alike wherever the lines
    // are not within its float error of the point (its z carries the only rounding, far under
    // the margin below this size). Each hex's sectors meet the rhombus along the same lines:
    // (a, b) splits at u = v into sectors 0 (u > v) and 1; (a + 1, b) into 1 (u + 2v > 1 and
    // 2u + v > 2), 2 (u + 2v > 1) and 3; (a, b + 1) into 0 (2u + v > 1 and u + 2v > 2), 5
    // (2u + v > 1) and 4; (a + 1, b + 1) into 4 (u > v) and 3. False, with no corner, for a
    // point outside that size or within the margin of a line. No branch past the size check:
    // which line a point is near follows no pattern a predictor could learn.
    static bool InRhombus(float hx, float hy, RhombusPoint& point)
    {
        if (!(std::fabs(hx) < kRhombusLimit) || !(std::fabs(hy) < kRhombusLimit))
            return false;
        point.a = FloorToInt(hx);
        point.b = FloorToInt(hy);
        const float u = hx - static_cast<float>(point.a), v = hy - static_cast<float>(point.b);
        uint32_t code = 0;
        bool clear = false;
#if defined(__SSE2__)
        // The four line tests side by side: (2u + v, 2u + v, u + 2v, u + 2v) against (1, 2, 1, 2).
        const __m128 lines = _mm_sub_ps(
            _mm_add_ps(_mm_mul_ps(_mm_set1_ps(u), _mm_setr_ps(2.0f, 2.0f, 1.0f, 1.0f)),
                       _mm_mul_ps(_mm_set1_ps(v), _mm_setr_ps(1.0f, 1.0f, 2.0f, 2.0f))),
            _mm_setr_ps(1.0f, 2.0f, 1.0f, 2.0f));
        const __m128 distance = _mm_andnot_ps(_mm_set1_ps(-0.0f), lines);
        code = static_cast<uint32_t>(_mm_movemask_ps(_mm_cmplt_ps(lines, _mm_setzero_ps())));
        clear = _mm_movemask_ps(_mm_cmplt_ps(distance, _mm_set1_ps(kRhombusMargin))) == 0;
#else
        const float s = u + u + v, t = u + v + v;
        code = static_cast<uint32_t>(s < 1.0f) | static_cast<uint32_t>(s < 2.0f) << 1 |
               static_cast<uint32_t>(t < 1.0f) << 2 | static_cast<uint32_t>(t < 2.0f) << 3;
        clear = std::fabs(s - 1.0f) >= kRhombusMargin && std::fabs(s - 2.0f) >= kRhombusMargin &&
                std::fabs(t - 1.0f) >= kRhombusMargin && std::fabs(t - 2.0f) >= kRhombusMargin;
#endif
        code |= static_cast<uint32_t>(v > u) << 4;
        const uint8_t cell = FOWVisibilityDetail::kRhombusCells.cell[code];
        point.corner = cell & 3u;
        point.sector = static_cast<uint32_t>(cell >> 2);
        return clear && std::fabs(u - v) >= kRhombusMargin;
    }

private:
    // ClassifyPosition past the rhombus table: the hex, its cell's record, the blend.
    uint8_t ClassifyPositionOfHex(float x, float y) const;
    // The blend of a position whose hex (q, r) and sector are known, the rhombus table's
    // answer mixed.
    uint8_t BlendNear(float x, float y, int32_t q, int32_t r, float fracQ, float fracR, uint32_t sector) const;
    // The cell of hex (x, y) after the wrap, or -1 outside.
    int64_t CellIndex(int64_t x, int64_t y) const;
    // Hidden (0) outside.
    uint8_t StateOfHex(int64_t x, int64_t y) const;
    // The blend of the four hexes around a rounded position; with shortcuts, the same answer
    // without the weights when the four agree, or without the noise when it cannot decide.
    uint8_t Blend(float x, float y, int32_t q, int32_t r, float fracQ, float fracR, bool shortcuts) const;
    // The same blend, with shortcuts, of a position in a cell, its hexes' states read from
    // the cell's record; the sector is the point's, mixed says its four hexes are known not
    // to agree.
    uint8_t BlendInCell(uint32_t record, float x, float y, float fracQ, float fracR, uint32_t sector, bool mixed) const;
    // The states and uniform byte of the cell at (column, row) from the states around it;
    // the answers of the rhombus whose first corner is that cell; all of the records and
    // answers a plot write changes; every record and answer.
    void RefreshCell(int64_t column, int64_t row);
    void RefreshRhombus(int64_t column, int64_t row);
    void RefreshAround(int64_t column, int64_t row);
    void RefreshAllRecords();

    int32_t m_iWidth = 0;
    int32_t m_iHeight = 0;
    uint8_t m_uWrapX = 0;
    std::vector<uint8_t> m_Cells;
    // Per cell, 32 bits:
    // - bits 0-13, two per hex, the states of its six neighbours (direction order) and of
    //   itself (bits 12-13), outside the grid hidden, any state past 2 as 3 (it weighs
    //   nothing in the blend);
    // - bits 16-23, the uniform byte: the state when the cell and its six neighbours all hold
    //   that one state of 0, 1 or 2, else kMixed. A position rounding into such a cell
    //   classifies as that state whatever the weights and the noise.
    static constexpr uint8_t kMixed = 0xFF;
    static constexpr uint32_t kCentreShift = 12, kUniformShift = 16;
    std::vector<uint32_t> m_Records;
    // Per cell, the rhombus whose corner 0 is the cell's hex (q, r): two bits for each corner
    // (bits 12 * corner on) and each sector of that corner's hex (2 * sector on), the state
    // when the four hexes a position there blends hold that one state of 0, 1 or 2 (outside
    // the grid hidden), else kRhombusMixed.
    static constexpr uint32_t kRhombusMixed = 3;
    std::vector<uint64_t> m_Rhombi;
    ZhqMatrixRow m_WorldToHex = ZhqMatrixRow::Identity();
    uint8_t m_uFlags = 0;
    std::vector<uint8_t> m_Noise = std::vector<uint8_t>(kNoiseSize * kNoiseSize, 0);
    float m_fNoiseScale = 0.0f;
};
