#pragma once
// The world view's copy of the plot visibility states (0 hidden, 1 revealed, 2 visible), with
// the world-to-hex matrix, the wrap and a 256 x 256 noise image that roughens the edge of the
// visible area. Written on the main thread; the world view's jobs read it without a lock, and
// only between writes.
#include "Graphics/WorldView/FogOfWar/FOWNoiseRange.h"
#include "Graphics/WorldView/FogOfWar/FOWVisibilityBlend.h"
#include "Graphics/Scene/PlotVisibilityQuery.h"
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
inline constexpr RhombusHexes kRhombusHexes = MakeRhombusHexes(kRhombusCells);
static_assert(kRhombusHexes.count == 8, "a rhombus blends eight hexes");
} // namespace FOWVisibilityDetail

class FOWVisibilityGrid final : public PlotVisibilityQuery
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
    // Every plot's state at once, row by row (width x height of them): the same grid as writing
    // each plot, the records and settled answers made in one pass instead of write by write.
    void SetPlotStates(const uint8_t* states);
    // No wrap: 0 outside the grid.
    uint8_t GetPlotState(int32_t x, int32_t y) const override;
    // The state of the hex holding the position; 0 outside or for a position that is not finite.
    uint8_t GetStateAtPosition(float x, float y) const;
    // The state dominating around the position over four blended hexes, the visible weight
    // shaped by the noise; 0 for a position that is not finite. Inline: most positions read
    // their answer from the table of settled answers, a piece of a sixteenth of a hex unit each
    // way of the position's unit rhombus of hex coordinates, found by flooring the coordinates
    // (see kPieceSide); the rest take the rhombus's line tests and the blend.
    uint8_t ClassifyPosition(float x, float y) const
    {
        const float hx = x * m_WorldToHex.mRow0.x + y * m_WorldToHex.mRow1.x + m_WorldToHex.mRow3.x;
        const float hy = x * m_WorldToHex.mRow0.y + y * m_WorldToHex.mRow1.y + m_WorldToHex.mRow3.y;
        // Sixteenths of hex units, floored: the rhombus (a, b) above 4 bits, the piece below.
        // Past the grid (and for positions not finite, or too far out to count in sixteenths)
        // the column or the row is out of range.
        const int32_t sixteenthsQ = FloorToSixteenths(hx), sixteenthsR = FloorToSixteenths(hy);
        const int32_t a = sixteenthsQ >> 4, b = sixteenthsR >> 4;
        const auto column = static_cast<uint32_t>(a + (b >> 1)), row = static_cast<uint32_t>(b);
        if (column < m_uPiecesWidth && row < static_cast<uint32_t>(m_iHeight))
        {
            const auto i = static_cast<uint32_t>(sixteenthsQ) & 15u, j = static_cast<uint32_t>(sixteenthsR) & 15u;
            const uint64_t word = m_Pieces[(column + row * m_uPiecesWidth) * kPieceWords + (j >> 1)];
            const auto answer = static_cast<uint32_t>(word >> (((j & 1u) << 4 | i) << 1)) & 3u;
            if (answer != kUnsettled)
                return static_cast<uint8_t>(answer);
        }
        return ClassifyUnsettled(x, y);
    }
    // The answer the table of settled answers holds for the position, or kUnsettled.
    uint8_t SettledAnswer(float x, float y) const;
    // The decisions a write settles a mixed slot by, made afresh for every box, slot and
    // pattern of states (every boxStep-th box), against the bounds worked out in full for noise
    // ranges at and either side of each texel where a decision changes: how many differ.
    static uint32_t MixedDecisionsDisagreeing(uint32_t boxStep);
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

    int32_t GetWidth() const override { return m_iWidth; }
    int32_t GetHeight() const override { return m_iHeight; }
    bool Wraps() const { return m_uWrapX != 0; }
    uint8_t GetFlags() const { return m_uFlags; }
    float GetNoiseScale() const { return m_fNoiseScale; }
    const uint8_t* GetNoise() const { return m_Noise.data(); }

    // Hex coordinates past this size take the cube rounding and never the rhombus table.
    static constexpr float kRhombusLimit = 4096.0f;
    // The hex kernel changes by at most this much per hex unit along either axis of hex
    // coordinates (4/3 at its steepest): the settled answers' bounds on the weights over a
    // piece rest on it.
    static constexpr double kKernelSlope = 1.5;
    // Closer than this to a line between hexes, a point's hex is left to the cube rounding.
    static constexpr float kRhombusMargin = 1.0f / 256.0f;
    // value * 16 rounded towards minus infinity, for |value| under 2^26; past that, or for a
    // value that is not a number, a value far below any grid.
    static int32_t FloorToSixteenths(float value)
    {
        const float scaled = value * float(kPieceSide);
        if (!(std::fabs(scaled) < 1073741824.0f))
            return INT32_MIN / 2;
        const auto whole = static_cast<int32_t>(scaled);
        return whole - static_cast<int32_t>(scaled < static_cast<float>(whole));
    }
    // value rounded towards minus infinity, for |value| < 2^23.
    static int32_t FloorToInt(float value)
    {
        const auto whole = static_cast<int32_t>(value);
        return whole - static_cast<int32_t>(value < static_cast<float>(whole));
    }
    // The noise texel column (or row) of a scaled world coordinate under 2^23 in size: its
    // fraction (value less floor) times 256, rounded half up, 256 wrapping to 0.
    static uint32_t NoiseTexelNear(float scaled)
    {
        const float texel = (scaled - static_cast<float>(FloorToInt(scaled))) * static_cast<float>(kNoiseSize);
        const auto whole = static_cast<int32_t>(texel);
        return static_cast<uint32_t>(whole + static_cast<int32_t>(texel - static_cast<float>(whole) >= 0.5f)) &
               (kNoiseSize - 1);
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
        const __m128 lines = _mm_sub_ps(_mm_add_ps(_mm_mul_ps(_mm_set1_ps(u), _mm_setr_ps(2.0f, 2.0f, 1.0f, 1.0f)),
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

    // The table of settled answers: each unit rhombus of hex coordinates in kPieceSide x
    // kPieceSide pieces; a piece holds the answer every position in it gets (two bits, piece
    // j * kPieceSide + i of the rhombus for u in [i, i + 1] / kPieceSide and v likewise), or
    // kUnsettled. Maps past kMaxSettledCells plots have none.
    static constexpr uint32_t kPieceSide = 16, kPieceWords = kPieceSide * kPieceSide * 2 / 64, kUnsettled = 3;
    static constexpr size_t kMaxSettledCells = size_t(1) << 20;

private:
    // The answer of the box of size x size pieces from piece (i0, j0) of the rhombus whose first
    // corner is hex (q, r) and whose word of answers and states is `rhombus`, or kUnsettled:
    // `slots` those its positions can take, `clear` when that is one slot clear of its lines,
    // low and high the ranges of the eight blended hexes' weights over it.
    // `boxNoises`, where there are any, the rhombus's kept noise ranges of its boxes.
    uint8_t SettleBox(uint32_t slots, bool clear, const float* low, const float* high, int64_t q, int64_t r,
                      uint32_t i0, uint32_t j0, uint32_t size, uint64_t rhombus, uint16_t* boxNoises) const;
    // ClassifyPosition for a position whose piece is unsettled: the rhombus's line tests and
    // answers, the blend near the lines.
    [[gnu::noinline]] uint8_t ClassifyUnsettled(float x, float y) const;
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
    // `all` refreshes every settled answer of the rhombus, else those its changed states reach.
    void RefreshRhombus(int64_t column, int64_t row, bool all);
    // The settled answers of the rhombus at cell `index` whose first corner is hex (q, r), for
    // the pieces whose slots read a hex whose bits differ in `changed` (the old word against
    // the new; all bits set for every piece).
    void RefreshPieces(size_t index, int64_t q, int64_t r, uint64_t rhombus, uint64_t changed);
    void RefreshAround(int64_t column, int64_t row);
    void RefreshAllRecords();
    // The smallest and largest noise texel under a piece, once looked up.
    struct PieceNoise
    {
        bool known = false;
        uint8_t low = 0, high = 255;
    };
    // A box of hex coordinates.
    struct BoxOfHexes
    {
        double hx0, hy0, hx1, hy1;
    };
    // The answer a mixed slot of the rhombus gives over a box, where bounds on the four
    // weights over it and on the noise under it decide it, else kUnsettled; clear says the box
    // lies in that one slot.
    uint8_t SettleMixed(uint32_t slot, bool clear, const float* kernelLow, const float* kernelHigh,
                        const BoxOfHexes& box, uint64_t rhombus, PieceNoise& noise) const;
    // The noise under a box of hex coordinates: the smallest and largest texel.
    void NoiseUnder(double hx0, double hy0, double hx1, double hy1, uint8_t& low, uint8_t& high) const;
    // The noise's ranges (by blocks, and by the size of a piece), then every record and answer.
    void RefreshNoiseRange();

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
    // the grid hidden), else kRhombusMixed; from bit 48, two bits for each of the eight hexes
    // the rhombus blends (FOWVisibilityDetail::kRhombusHexes), its state code as the records
    // keep it, so a mixed answer blends without reading the cells.
    static constexpr uint32_t kRhombusMixed = 3;
    static constexpr uint32_t kRhombusStatesShift = 48;
    std::vector<uint64_t> m_Rhombi;
    // Per cell, the settled answers of its rhombus's pieces (kPieceWords words).
    std::vector<uint64_t> m_Pieces;
    // Per cell on maps of up to kMaxNoiseKeptCells plots, the noise range under each box a
    // write settles in its rhombus (its pieces, then their quarters of 2 x 2, then blocks of
    // 4 x 4; low | high << 8) once looked up, else kNoiseUnknown; a new noise image or a new
    // map forgets them.
    static constexpr size_t kMaxNoiseKeptCells = size_t(1) << 16;
    static constexpr uint16_t kNoiseUnknown = 0x00FF;
    std::vector<uint16_t> m_BoxNoises;
    // The width when the table of settled answers is there, else 0.
    uint32_t m_uPiecesWidth = 0;
    // World = m_HexToWorld applied to hex coordinates (x = [0] hx + [1] hy + [2], y = [3] hx +
    // [4] hy + [5]), when the matrix can be inverted.
    double m_HexToWorld[6] = {};
    bool m_bHexToWorld = false;
    FOWNoiseRange m_NoiseRange;
    ZhqMatrixRow m_WorldToHex = ZhqMatrixRow::Identity();
    uint8_t m_uFlags = 0;
    std::vector<uint8_t> m_Noise = std::vector<uint8_t>(kNoiseSize * kNoiseSize, 0);
    float m_fNoiseScale = 0.0f;
};
