// The table of settled answers of FOWVisibilityGrid: which answer every position in a piece of
// a unit rhombus of hex coordinates gets, decided when a plot is written so that most lookups
// read two bits. A piece is settled only where that answer is certain for every position the
// lookup can map into it: where each slot (corner hex and sector) its positions can take has
// one state on all four blended hexes and the slots agree, or where the piece lies in one slot
// clear of its lines and bounds on the four weights over the piece and on the noise under it
// decide the dominant state.
#include "Graphics/Scene/FOWVisibilityGrid.h"

#include "Synthesis/HexKernel.h"

#include <algorithm>
#include <cmath>

namespace
{
constexpr uint32_t kSide = 16;
// A piece's positions have their line tests settled when each line is further than the
// rhombus margin from the whole piece (and a float's rounding of the line values).
constexpr double kLineMargin = 1.0 / 256.0 + 1.0 / 65536.0;

// Per piece, the slots (bit corner * 6 + sector) any of its positions can take, and whether
// it lies in one slot clear of every line. The pieces at the rhombus's corners (hex centres,
// where lines of hexes outside the rhombus meet it) are left empty.
struct PieceSlots
{
    uint32_t slots[kSide * kSide];
    bool clear[kSide * kSide];
};

constexpr PieceSlots MakePieceSlots()
{
    PieceSlots table{};
    for (uint32_t j = 0; j < kSide; ++j)
        for (uint32_t i = 0; i < kSide; ++i)
        {
            const uint32_t piece = j * kSide + i;
            if ((i == 0 || i == kSide - 1) && (j == 0 || j == kSide - 1))
                continue;
            // Line values at the piece's corners; lines are straight, so these bound them.
            double low[5] = {1e9, 1e9, 1e9, 1e9, 1e9}, high[5] = {-1e9, -1e9, -1e9, -1e9, -1e9};
            for (uint32_t k = 0; k < 4; ++k)
            {
                const double u = double(i + (k & 1)) / kSide, v = double(j + (k >> 1)) / kSide;
                const double lines[5] = {2 * u + v - 1, 2 * u + v - 2, u + 2 * v - 1, u + 2 * v - 2, v - u};
                for (int l = 0; l < 5; ++l)
                {
                    low[l] = lines[l] < low[l] ? lines[l] : low[l];
                    high[l] = lines[l] > high[l] ? lines[l] : high[l];
                }
            }
            // Per line test bit (bits 0-3: the value below 0; bit 4: above), 1 certain, 0
            // certain, or either.
            uint32_t certainOne = 0, certainZero = 0;
            for (int l = 0; l < 5; ++l)
            {
                const bool below = high[l] < -kLineMargin, above = low[l] > kLineMargin;
                const bool one = l < 4 ? below : above, zero = l < 4 ? above : below;
                certainOne |= uint32_t(one) << l;
                certainZero |= uint32_t(zero) << l;
            }
            table.clear[piece] = (certainOne | certainZero) == 31u;
            for (uint32_t code = 0; code < 32; ++code)
            {
                if ((code & certainZero) != 0 || (code & certainOne) != certainOne)
                    continue;
                if (((code & 1u) && !(code & 2u)) || ((code & 4u) && !(code & 8u)))
                    continue; // 2u + v < 1 holds only below 2, and so for u + 2v
                const uint8_t cell = FOWVisibilityDetail::kRhombusCells.cell[code];
                table.slots[piece] |= 1u << ((cell & 3u) * 6 + (cell >> 2));
            }
        }
    return table;
}
constexpr PieceSlots kPieceSlots = MakePieceSlots();

// The kernel changes by at most this much per hex unit along either axis (4/3 at its
// steepest; the tests check the bound).
constexpr double kKernelSlope = 1.5;
// Samples a piece's weights on a 5 x 5 grid: every position is within this of one along each
// axis, in hex units.
constexpr uint32_t kSamples = 5;
constexpr double kSampleReach = 1.0 / (2.0 * (kSamples - 1) * kSide);
// Noise rectangles up to this many texels are read texel by texel.
constexpr uint32_t kExactTexels = 32 * 32;
// Room for the float rounding of the weights, their sums and the noisy edge.
constexpr double kRoundingRoom = 1.0e-4;
// The weight a slot's four hexes can miss at a position the cube rounding gives the slot from
// outside it: the rounding errs by under 1/512 hex units below the rhombus size, and the fifth
// hex's kernel grows from 0 there at most kKernelSlope per unit each way.
constexpr double kOutsideRoom = 4.0 * kKernelSlope * (1.0 / 512.0);

// The visible weight after the noisy edge, as the blend shapes it.
double Shaped(double visible, uint8_t n)
{
    const float lo = FOWVisibilityDetail::kShapeEdges.lo[n], span = FOWVisibilityDetail::kShapeEdges.span[n];
    double t = (visible - lo) / span;
    t = t >= 0.0 ? (t < 1.0 ? t : 1.0) : 0.0;
    return visible * (3.0 - 2.0 * t) * t * t;
}

// Which of "a > b" can hold for values in the ranges [aLow, aHigh] and [bLow, bHigh]: bit 0
// false, bit 1 true.
uint32_t Greater(double aLow, double aHigh, double bLow, double bHigh)
{
    return uint32_t(aHigh > bLow) << 1 | uint32_t(!(aLow > bHigh));
}
} // namespace

void FOWVisibilityGrid::RefreshNoiseRange()
{
    m_NoiseRange.Build(m_Noise.data());
    RefreshAllRecords();
}

uint8_t FOWVisibilityGrid::SettlePiece(uint32_t i, uint32_t j, int64_t q, int64_t r, uint64_t rhombus) const
{
    const uint32_t piece = j * kSide + i;
    const uint32_t slots = kPieceSlots.slots[piece];
    if (slots == 0)
        return kFineUnsettled;
    // A position may take any of these slots (near the lines through the rhombus's tests or
    // through the cube rounding): settled when all of them give one answer there.
    uint32_t common = kFineUnsettled;
    for (uint32_t slot = 0; slot < 24; ++slot)
        if (slots >> slot & 1u)
        {
            auto answer = static_cast<uint32_t>(rhombus >> (2 * slot) & 3u);
            if (answer == kRhombusMixed)
                answer = SettleMixedPiece(i, j, slot, kPieceSlots.clear[piece], q, r, rhombus);
            if (answer == kFineUnsettled || (common != kFineUnsettled && common != answer))
                return kFineUnsettled;
            common = answer;
        }
    return static_cast<uint8_t>(common);
}

uint8_t FOWVisibilityGrid::SettleMixedPiece(uint32_t i, uint32_t j, uint32_t slot, bool clear, int64_t q, int64_t r,
                                            uint64_t rhombus) const
{
    if (!m_bHexToWorld)
        return kFineUnsettled;
    const uint32_t corner = slot / 6, sector = slot % 6;
    const Synthesis::Detail::HexSector& hexes = Synthesis::Detail::kHexSectors.row[sector];
    const auto around = static_cast<uint32_t>(rhombus >> kRhombusStatesShift);
    uint32_t states[4];
    for (int k = 0; k < 4; ++k)
        states[k] = around >> (2 * FOWVisibilityDetail::kRhombusHexes.slotHex[slot][k]) & 3u;

    // Each weight's range over the piece: its samples, widened by how far the kernel can move
    // between a position and its nearest sample.
    double low[4] = {2, 2, 2, 2}, high[4] = {-2, -2, -2, -2};
    for (uint32_t t = 0; t < kSamples; ++t)
        for (uint32_t s = 0; s < kSamples; ++s)
        {
            const float fracQ = (float(i) + float(s) / float(kSamples - 1)) / float(kSide) - float(corner & 1u);
            const float fracR = (float(j) + float(t) / float(kSamples - 1)) / float(kSide) - float(corner >> 1);
            for (int k = 0; k < 4; ++k)
            {
                const double w = Synthesis::HexKernel(fracQ - hexes.dx[k], fracR - hexes.dy[k]);
                low[k] = std::min(low[k], w);
                high[k] = std::max(high[k], w);
            }
        }
    const double reach = 2.0 * kKernelSlope * kSampleReach + kRoundingRoom;
    // Each state's summed weight: its hexes' ranges, narrowed by the other hexes' (the four
    // weights sum to 1 in the slot; a position near the slot but outside it, which the cube
    // rounding may still give the slot, has a little weight on a fifth hex).
    const double outside = clear ? 0.0 : kOutsideRoom;
    double sumLow[4] = {}, sumHigh[4] = {};
    for (uint32_t state = 0; state < 4; ++state)
    {
        double ownLow = 0, ownHigh = 0, otherLow = 0, otherHigh = 0;
        for (int k = 0; k < 4; ++k)
        {
            const double kLow = std::max(0.0, low[k] - reach), kHigh = high[k] + reach;
            (states[k] == state ? ownLow : otherLow) += kLow;
            (states[k] == state ? ownHigh : otherHigh) += kHigh;
        }
        // No hex of the state: the blend's sum is 0 exactly.
        const bool any = states[0] == state || states[1] == state || states[2] == state || states[3] == state;
        sumLow[state] = any ? std::max(ownLow, 1.0 - otherHigh - outside) - kRoundingRoom : 0.0;
        sumHigh[state] = any ? std::min(ownHigh, 1.0 - otherLow) + kRoundingRoom : 0.0;
    }

    // The shaped visible weight grows with the weight and with the noise texel; with no
    // visible hex it is 0.
    double shapedLow = 0.0, shapedHigh = 0.0;
    if (states[0] == 2 || states[1] == 2 || states[2] == 2 || states[3] == 2)
    {
        const double hexLow = double(q) + double(i) / kSide, hexHigh = double(q) + double(i + 1) / kSide;
        const double rowLow = double(r) + double(j) / kSide, rowHigh = double(r) + double(j + 1) / kSide;
        uint8_t noiseLow = 0, noiseHigh = 255;
        NoiseUnder(hexLow, rowLow, hexHigh, rowHigh, noiseLow, noiseHigh);

        shapedLow = Shaped(std::max(0.0, sumLow[2]), noiseLow) - kRoundingRoom;
        shapedHigh = Shaped(sumHigh[2], noiseHigh) + kRoundingRoom;
    }

    // The dominant state as the blend decides it (revealed over hidden, then against the
    // shaped visible weight), over every outcome the ranges allow.
    uint32_t answers = 0; // bit per state
    const uint32_t revealedOverHidden = Greater(sumLow[1], sumHigh[1], sumLow[0], sumHigh[0]);
    if (revealedOverHidden & 2u)
    {
        const uint32_t revealedOver = Greater(sumLow[1], sumHigh[1], shapedLow, shapedHigh);
        answers |= (revealedOver & 2u ? 1u << 1 : 0u) | (revealedOver & 1u ? 1u << 2 : 0u);
    }
    if (revealedOverHidden & 1u)
    {
        const uint32_t hiddenOver = Greater(sumLow[0], sumHigh[0], shapedLow, shapedHigh);
        answers |= (hiddenOver & 2u ? 1u << 0 : 0u) | (hiddenOver & 1u ? 1u << 2 : 0u);
    }
    return answers == 1u ? 0 : answers == 2u ? 1 : answers == 4u ? 2 : kFineUnsettled;
}

void FOWVisibilityGrid::NoiseUnder(double hx0, double hy0, double hx1, double hy1, uint8_t& low, uint8_t& high) const
{
    low = 0;
    high = 255;
    // Hex coordinates are computed in floats from the world position: a little room round the box.
    constexpr double room = 1.0 / 512.0;
    hx0 -= room;
    hy0 -= room;
    hx1 += room;
    hy1 += room;
    double x0 = 1e300, x1 = -1e300, y0 = 1e300, y1 = -1e300;
    for (int k = 0; k < 4; ++k)
    {
        const double hx = (k & 1) ? hx1 : hx0, hy = (k & 2) ? hy1 : hy0;
        const double x = m_HexToWorld[0] * hx + m_HexToWorld[1] * hy + m_HexToWorld[2];
        const double y = m_HexToWorld[3] * hx + m_HexToWorld[4] * hy + m_HexToWorld[5];
        x0 = std::min(x0, x);
        x1 = std::max(x1, x);
        y0 = std::min(y0, y);
        y1 = std::max(y1, y);
    }
    // The texels under a range of world coordinates along one axis: those of the scaled
    // coordinate times 256, rounded, with room for the float rounding of the scaled value.
    const double scale = m_fNoiseScale;
    const auto texels = [scale](double from, double to, uint32_t& first, uint32_t& count) {
        double a = from * scale * kNoiseSize, b = to * scale * kNoiseSize;
        if (a > b)
            std::swap(a, b);
        if (!(b - a < double(kNoiseSize) - 4.0) || !(std::fabs(a) < 1e12) || !(std::fabs(b) < 1e12))
            return false;
        const auto start = static_cast<int64_t>(std::floor(a + 0.5 - 1e-3 - std::fabs(a) * 1e-6));
        const auto end = static_cast<int64_t>(std::floor(b + 0.5 + 1e-3 + std::fabs(b) * 1e-6));
        count = static_cast<uint32_t>(end - start + 1);
        first = static_cast<uint32_t>(start & int64_t(kNoiseSize - 1));
        return count <= kNoiseSize;
    };
    uint32_t u0 = 0, width = 0, v0 = 0, height = 0;
    if (!texels(x0, x1, u0, width) || !texels(y0, y1, v0, height))
        return;
    // Small rectangles texel by texel, larger ones by blocks.
    if (width * height > kExactTexels)
    {
        m_NoiseRange.Query(u0, width, v0, height, low, high);
        return;
    }
    low = 255;
    high = 0;
    for (uint32_t v = 0; v < height; ++v)
        for (uint32_t u = 0; u < width; ++u)
        {
            const uint8_t texel = m_Noise[((u0 + u) & (kNoiseSize - 1)) + ((v0 + v) & (kNoiseSize - 1)) * kNoiseSize];
            low = std::min(low, texel);
            high = std::max(high, texel);
        }
}

uint8_t FOWVisibilityGrid::SettledAnswer(float x, float y) const
{
    const float hx = x * m_WorldToHex.mRow0.x + y * m_WorldToHex.mRow1.x + m_WorldToHex.mRow3.x;
    const float hy = x * m_WorldToHex.mRow0.y + y * m_WorldToHex.mRow1.y + m_WorldToHex.mRow3.y;
    if (!(std::fabs(hx) < kRhombusLimit) || !(std::fabs(hy) < kRhombusLimit) || m_Fine.empty())
        return kFineUnsettled;
    const int32_t a = FloorToInt(hx), b = FloorToInt(hy);
    const auto column = static_cast<uint32_t>(a + (b >> 1)), row = static_cast<uint32_t>(b);
    if (column >= static_cast<uint32_t>(m_iWidth) || row >= static_cast<uint32_t>(m_iHeight))
        return kFineUnsettled;
    const uint32_t i = std::min(static_cast<uint32_t>((hx - static_cast<float>(a)) * float(kSide)), kSide - 1);
    const uint32_t j = std::min(static_cast<uint32_t>((hy - static_cast<float>(b)) * float(kSide)), kSide - 1);
    const uint32_t piece = j * kSide + i;
    const uint64_t word = m_Fine[(column + row * static_cast<uint32_t>(m_iWidth)) * size_t(kFineWords) + (piece >> 5)];
    return static_cast<uint8_t>(word >> ((piece & 31u) << 1) & 3u);
}
