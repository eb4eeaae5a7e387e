// The table of settled answers of FOWVisibilityGrid: which answer every position in a piece of
// a unit rhombus of hex coordinates gets, decided when a plot is written so that most lookups
// read two bits. A piece is settled only where that answer is certain for every position the
// lookup can map into it: each slot (corner hex and sector) such a position can take, through
// the rhombus's line tests or through the cube rounding near the lines, must give it. A slot
// whose four blended hexes hold one state gives that state; a mixed slot gives the state that
// bounds on its four weights over the piece and on the noise under it decide, if they do.
#include "Graphics/WorldView/FogOfWar/FOWVisibilityGrid.h"

#include "Synthesis/HexKernel.h"

#include <algorithm>
#include <atomic>
#include <cmath>

namespace
{
constexpr uint32_t kSide = FOWVisibilityGrid::kPieceSide;
static_assert(kSide == 16 && FOWVisibilityGrid::kPieceWords * 32 == kSide * kSide,
              "ClassifyPosition reads the piece from the low four bits of sixteenths");
// A piece's positions have their line tests settled when each line is further than the
// rhombus margin from the whole piece (and a float's rounding of the line values).
constexpr double kLineMargin = 1.0 / 256.0 + 1.0 / 65536.0;

// Per box of pieces, the slots (bit corner * 6 + sector) any of its positions can take, and
// whether it lies in one slot clear of every line. At the rhombus's corners (hex centres) the
// sectors its positions can take are those the lines through the corner part; the sector
// lines of a corner hex that meet the rhombus only there bound no position inside it.
struct BoxSlots
{
    uint32_t slots;
    bool clear;
};

// The box of size x size pieces from piece (i0, j0).
constexpr BoxSlots SlotsOfBox(uint32_t i0, uint32_t j0, uint32_t size)
{
    BoxSlots box{};
    // Line values at the box's corners; lines are straight, so these bound them.
    double low[5] = {1e9, 1e9, 1e9, 1e9, 1e9}, high[5] = {-1e9, -1e9, -1e9, -1e9, -1e9};
    for (uint32_t k = 0; k < 4; ++k)
    {
        const double u = double(i0 + size * (k & 1)) / kSide, v = double(j0 + size * (k >> 1)) / kSide;
        const double lines[5] = {2 * u + v - 1, 2 * u + v - 2, u + 2 * v - 1, u + 2 * v - 2, v - u};
        for (int l = 0; l < 5; ++l)
        {
            low[l] = lines[l] < low[l] ? lines[l] : low[l];
            high[l] = lines[l] > high[l] ? lines[l] : high[l];
        }
    }
    // Per line test bit (bits 0-3: the value below 0; bit 4: above), 1 certain, 0 certain, or
    // either.
    uint32_t certainOne = 0, certainZero = 0;
    for (int l = 0; l < 5; ++l)
    {
        const bool below = high[l]<-kLineMargin, above = low[l]> kLineMargin;
        const bool one = l < 4 ? below : above, zero = l < 4 ? above : below;
        certainOne |= uint32_t(one) << l;
        certainZero |= uint32_t(zero) << l;
    }
    box.clear = (certainOne | certainZero) == 31u;
    for (uint32_t code = 0; code < 32; ++code)
    {
        if ((code & certainZero) != 0 || (code & certainOne) != certainOne)
            continue;
        if (((code & 1u) && !(code & 2u)) || ((code & 4u) && !(code & 8u)))
            continue; // 2u + v < 1 holds only below 2, and so for u + 2v
        const uint8_t cell = FOWVisibilityDetail::kRhombusCells.cell[code];
        box.slots |= 1u << ((cell & 3u) * 6 + (cell >> 2));
    }
    return box;
}

// Pieces (one piece a side), quarters of 2 x 2 pieces and blocks of 4 x 4, row by row. A write
// settles a block at once where it can, else its quarters, else their pieces.
template <uint32_t Size> struct BoxTable
{
    static constexpr uint32_t kPerSide = kSide / Size, kCount = kPerSide * kPerSide;
    BoxSlots box[kCount];
};
template <uint32_t Size> constexpr BoxTable<Size> MakeBoxSlots()
{
    BoxTable<Size> table{};
    for (uint32_t b = 0; b < BoxTable<Size>::kCount; ++b)
        table.box[b] = SlotsOfBox((b % BoxTable<Size>::kPerSide) * Size, (b / BoxTable<Size>::kPerSide) * Size, Size);
    return table;
}
constexpr uint32_t kBlock = 4, kQuarter = 2;
constexpr BoxTable<1> kPieceSlots = MakeBoxSlots<1>();
constexpr BoxTable<kQuarter> kQuarterSlots = MakeBoxSlots<kQuarter>();
constexpr BoxTable<kBlock> kBlockSlots = MakeBoxSlots<kBlock>();

constexpr double kKernelSlope = FOWVisibilityGrid::kKernelSlope;
// Samples a box's weights 1/128 hex units apart: every position is within this of one along
// each axis, in hex units.
constexpr uint32_t kSamplesPerPiece = 8;
constexpr double kSampleReach = 1.0 / (2.0 * kSamplesPerPiece * kSide);
// Room round a piece's box of hex coordinates for the float rounding of the world-to-hex
// transform, and round its texel coordinates: a little absolute room, and the rounding of the
// scaled world coordinate (one float product) relative to its size.
constexpr double kHexRoom = 1.0 / 512.0;
constexpr double kTexelRoom = 1.0e-3, kScaledRoom = 2.4e-7;
// Room for the float rounding of the weights, their sums and the noisy edge.
constexpr double kRoundingRoom = 1.0e-4;
// The weight a slot's four hexes can miss at a position the cube rounding gives the slot from
// outside it: the rounding errs by under kHexRoom below the rhombus size, and the fifth hex's
// kernel grows from 0 there at most kKernelSlope per unit each way.
constexpr double kOutsideRoom = 4.0 * kKernelSlope * kHexRoom;

// Per box (of BoxTable<Size>) and per hex a rhombus blends (FOWVisibilityDetail::kRhombusHexes),
// the range of the hex's kernel weight over the box: samples on a grid, widened by how far the
// kernel can move between a position and its nearest sample, and by the float rounding. Alike
// for every rhombus; made on first use.
template <uint32_t Size> struct BoxKernels
{
    float low[BoxTable<Size>::kCount][8];
    float high[BoxTable<Size>::kCount][8];
};

template <uint32_t Size> const BoxKernels<Size>& Kernels()
{
    static const BoxKernels<Size> table = [] {
        BoxKernels<Size> kernels{};
        const double reach = 2.0 * kKernelSlope * kSampleReach + kRoundingRoom;
        constexpr uint32_t samples = kSamplesPerPiece * Size + 1;
        for (uint32_t b = 0; b < BoxTable<Size>::kCount; ++b)
            for (uint32_t hex = 0; hex < 8; ++hex)
            {
                const uint32_t i0 = (b % BoxTable<Size>::kPerSide) * Size, j0 = (b / BoxTable<Size>::kPerSide) * Size;
                double low = 2.0, high = -2.0;
                for (uint32_t t = 0; t < samples; ++t)
                    for (uint32_t s = 0; s < samples; ++s)
                    {
                        const double u = (double(i0) + double(s * Size) / double(samples - 1)) / kSide;
                        const double v = (double(j0) + double(t * Size) / double(samples - 1)) / kSide;
                        const double w =
                            Synthesis::HexKernel(float(u - FOWVisibilityDetail::kRhombusHexes.offsets[hex][0]),
                                                 float(v - FOWVisibilityDetail::kRhombusHexes.offsets[hex][1]));
                        low = std::min(low, w);
                        high = std::max(high, w);
                    }
                kernels.low[b][hex] = float(std::max(0.0, low - reach));
                kernels.high[b][hex] = float(high + reach);
            }
        return kernels;
    }();
    return table;
}

// The boxes a write settles, by number: the pieces, the quarters, then the blocks.
constexpr uint32_t kQuarterBoxes = BoxTable<1>::kCount, kBlockBoxes = kQuarterBoxes + BoxTable<kQuarter>::kCount;
constexpr uint32_t kBoxes = kBlockBoxes + BoxTable<kBlock>::kCount, kDecisionPatterns = 256;
constexpr uint32_t BoxNumber(uint32_t i0, uint32_t j0, uint32_t size)
{
    return size == 1          ? j0 * kSide + i0
           : size == kQuarter ? kQuarterBoxes + (j0 / kQuarter) * BoxTable<kQuarter>::kPerSide + i0 / kQuarter
                              : kBlockBoxes + (j0 / kBlock) * BoxTable<kBlock>::kPerSide + i0 / kBlock;
}
constexpr uint32_t SlotsOfBoxNumber(uint32_t box)
{
    return box < kQuarterBoxes ? kPieceSlots.box[box].slots
           : box < kBlockBoxes ? kQuarterSlots.box[box - kQuarterBoxes].slots
                               : kBlockSlots.box[box - kBlockBoxes].slots;
}
// By slot, then by pattern, the boxes that can take the slot side by side: a write's pieces of
// one rhombus read neighbouring entries.
constexpr auto kDecisionStarts = [] {
    struct Starts
    {
        uint32_t slotStart[24], slotBoxes[24];
        uint32_t rank[kBoxes][24];
        uint32_t count;
    } starts{};
    for (uint32_t slot = 0; slot < 24; ++slot)
    {
        starts.slotStart[slot] = starts.count;
        for (uint32_t box = 0; box < kBoxes; ++box)
            if (SlotsOfBoxNumber(box) >> slot & 1u)
                starts.rank[box][slot] = starts.slotBoxes[slot]++;
        starts.count += starts.slotBoxes[slot] * kDecisionPatterns;
    }
    return starts;
}();
// Shared by every grid; an entry two writers make at once is the same word either way.
std::atomic<uint64_t> g_Decisions[kDecisionStarts.count];

// The visible weight after the noisy edge, as the blend shapes it.
double Shaped(double visible, uint8_t n)
{
    const float lo = FOWVisibilityDetail::kShapeEdges.lo[n], span = FOWVisibilityDetail::kShapeEdges.span[n];
    double t = (visible - lo) / span;
    t = t >= 0.0 ? (t < 1.0 ? t : 1.0) : 0.0;
    return visible * (3.0 - 2.0 * t) * t * t;
}

// value rounded down, for |value| < 2^52.
int64_t FloorOf(double value)
{
    const auto whole = static_cast<int64_t>(value);
    return whole - int64_t(value < double(whole));
}

// Which of "a > b" can hold for values in the ranges [aLow, aHigh] and [bLow, bHigh]: bit 0
// false, bit 1 true.
uint32_t Greater(double aLow, double aHigh, double bLow, double bHigh)
{
    return uint32_t(aHigh > bLow) << 1 | uint32_t(!(aLow > bHigh));
}

// A mixed slot's summed weights over a box, by state, and which states have a hex there: its
// hexes' kernel ranges, narrowed by the other hexes' (the four weights sum to 1 in the slot; a
// position near the slot but outside it, which the cube rounding may still give the slot, has
// a little weight on a fifth hex). `states` holds the four hexes' state codes, two bits each.
struct MixedSums
{
    double low[3], high[3];
    uint32_t present; // bit per state with a hex
};

MixedSums SumsOfSlot(uint32_t slot, bool clear, const float* kernelLow, const float* kernelHigh, uint32_t states)
{
    double ownLow[4] = {}, ownHigh[4] = {}, totalLow = 0.0, totalHigh = 0.0;
    MixedSums sums{};
    for (uint32_t k = 0; k < 4; ++k)
    {
        const uint32_t hex = FOWVisibilityDetail::kRhombusHexes.slotHex[slot][k];
        const uint32_t state = states >> (2 * k) & 3u;
        const double low = kernelLow[hex], high = kernelHigh[hex];
        ownLow[state] += low;
        ownHigh[state] += high;
        totalLow += low;
        totalHigh += high;
        sums.present |= 1u << state;
    }
    const double outside = clear ? 0.0 : kOutsideRoom;
    for (uint32_t state = 0; state < 3; ++state)
    {
        // No hex of the state: the blend's sum is 0 exactly.
        if ((sums.present >> state & 1u) == 0)
            continue;
        sums.low[state] = std::max(ownLow[state], 1.0 - (totalHigh - ownHigh[state]) - outside) - kRoundingRoom;
        sums.high[state] = std::min(ownHigh[state], 1.0 - (totalLow - ownLow[state])) + kRoundingRoom;
    }
    return sums;
}

// The shaped visible weight's bounds over noise texels from noiseLow to noiseHigh: it grows
// with the weight and with the texel; with no visible hex it is 0.
double ShapedLow(const MixedSums& sums, uint8_t noiseLow)
{
    return (sums.present & 4u) ? Shaped(std::max(0.0, sums.low[2]), noiseLow) - kRoundingRoom : 0.0;
}
double ShapedHigh(const MixedSums& sums, uint8_t noiseHigh)
{
    return (sums.present & 4u) ? Shaped(sums.high[2], noiseHigh) + kRoundingRoom : 0.0;
}

// The tests the dominant state rests on: revealed over hidden (bits 0-1 of `revealedOverHidden`
// as Greater gives them), then revealed, or hidden, against the shaped visible weight: whether
// each can be greater (the shaped weight's low bound) and whether each can be no greater (its
// high bound). The one state every outcome they allow gives, else kUnsettled.
uint32_t AnswerOfTests(uint32_t revealedOverHidden, bool revealedAbove, bool revealedNotAbove, bool hiddenAbove,
                       bool hiddenNotAbove)
{
    uint32_t answers = 0; // bit per state
    if (revealedOverHidden & 2u)
        answers |= (revealedAbove ? 1u << 1 : 0u) | (revealedNotAbove ? 1u << 2 : 0u);
    if (revealedOverHidden & 1u)
        answers |= (hiddenAbove ? 1u << 0 : 0u) | (hiddenNotAbove ? 1u << 2 : 0u);
    return answers == 1u ? 0 : answers == 2u ? 1 : answers == 4u ? 2 : FOWVisibilityGrid::kUnsettled;
}

// The dominant state as the blend decides it, over every outcome the ranges allow.
uint32_t AnswerOfSums(const MixedSums& sums, double shapedLow, double shapedHigh)
{
    return AnswerOfTests(Greater(sums.low[1], sums.high[1], sums.low[0], sums.high[0]), sums.high[1] > shapedLow,
                         !(sums.low[1] > shapedHigh), sums.high[0] > shapedLow, !(sums.low[0] > shapedHigh));
}

// A mixed slot's answer over a box for each pattern of its four hexes' states, worked out on
// first use and kept for every grid: the sums need no noise, and each test against the shaped
// visible weight changes once at most as the noise texel grows (the shaped weight grows with
// it), at a texel found by trying all 256. One 64-bit word per entry:
// - bit 63 set once made; bits 0-1 the kind: kFixed, the answer in bits 2-3, whatever the
//   noise; kByNoise, bits 4-5 the revealed-over-hidden test, and from bit 8, nine bits each,
//   the first low texel at which revealed is no longer above the shaped weight, the same for
//   hidden, the first high texel at which revealed is no longer above it, the same for hidden
//   (256: none); kDirect, the tests do not change once, so the box takes the full work.
constexpr uint64_t kDecisionMade = uint64_t(1) << 63;
constexpr uint32_t kFixed = 0, kByNoise = 1, kDirect = 2;

// The answer of a kByNoise decision for noise texels from noiseLow to noiseHigh.
uint32_t AnswerByNoise(uint64_t decision, uint8_t noiseLow, uint8_t noiseHigh)
{
    const auto threshold = [decision](uint32_t k) { return static_cast<uint32_t>(decision >> (8 + 9 * k)) & 511u; };
    return AnswerOfTests(static_cast<uint32_t>(decision >> 4) & 3u, noiseLow < threshold(0), noiseHigh >= threshold(2),
                         noiseLow < threshold(1), noiseHigh >= threshold(3));
}
uint64_t MakeDecision(const MixedSums& sums)
{
    if ((sums.present & 4u) == 0)
        return kDecisionMade | kFixed | uint64_t(AnswerOfSums(sums, 0.0, 0.0)) << 2;
    // Per test, the texels at which it holds, and where it first stops (or starts) holding.
    uint32_t first[4] = {256, 256, 256, 256};
    bool once = true;
    for (uint32_t n = 0; n < 256; ++n)
    {
        const double low = ShapedLow(sums, static_cast<uint8_t>(n)), high = ShapedHigh(sums, static_cast<uint8_t>(n));
        // Held below the threshold: revealed above the low bound, hidden above it; held from
        // it on: revealed not above the high bound, hidden not above it.
        const bool holds[4] = {sums.high[1] > low, sums.high[0] > low, !(sums.low[1] > high), !(sums.low[0] > high)};
        for (uint32_t k = 0; k < 4; ++k)
        {
            const bool before = k < 2 ? !holds[k] : holds[k];
            if (before && first[k] == 256)
                first[k] = n;
            once = once && (before || first[k] == 256);
        }
    }
    if (!once)
        return kDecisionMade | kDirect;
    uint64_t word =
        kDecisionMade | kByNoise | uint64_t(Greater(sums.low[1], sums.high[1], sums.low[0], sums.high[0])) << 4;
    bool fixed = true;
    for (uint32_t k = 0; k < 4; ++k)
    {
        word |= uint64_t(first[k]) << (8 + 9 * k);
        fixed = fixed && (first[k] == 0 || first[k] == 256);
    }
    return fixed ? kDecisionMade | kFixed | uint64_t(AnswerByNoise(word, 0, 0)) << 2 : word;
}

} // namespace

void FOWVisibilityGrid::RefreshPieces(size_t index, int64_t q, int64_t r, uint64_t rhombus, uint64_t changed)
{
    // The slots whose answers or hexes changed: those of a changed answer, and those reading a
    // hex whose state changed.
    uint32_t slots = 0;
    for (uint32_t slot = 0; slot < 24; ++slot)
    {
        bool touched = (changed >> (2 * slot) & 3u) != 0;
        for (int k = 0; k < 4; ++k)
            touched =
                touched ||
                (changed >> (kRhombusStatesShift + 2 * FOWVisibilityDetail::kRhombusHexes.slotHex[slot][k]) & 3u) != 0;
        slots |= uint32_t(touched) << slot;
    }
    if (slots == 0)
        return;
    uint64_t* words = &m_Pieces[index * kPieceWords];
    const auto write = [words](uint32_t piece, uint64_t answer) {
        const uint32_t shift = 2 * (piece & 31u);
        words[piece >> 5] = (words[piece >> 5] & ~(uint64_t(3) << shift)) | answer << shift;
    };
    const bool all = changed == ~uint64_t(0);
    uint16_t* noises = m_BoxNoises.empty() ? nullptr : &m_BoxNoises[index * kBoxes];
    const BoxKernels<kBlock>& blockKernels = Kernels<kBlock>();
    const BoxKernels<kQuarter>& quarterKernels = Kernels<kQuarter>();
    const BoxKernels<1>& pieceKernels = Kernels<1>();
    // Each box that reads a touched slot (every box for `all`) settled whole where its bounds
    // decide it; a block that is not, by its quarters, and a quarter that is not, by its pieces.
    const auto touches = [all, slots](const BoxSlots& box) { return all || (box.slots & slots) != 0; };
    for (uint32_t block = 0; block < BoxTable<kBlock>::kCount; ++block)
    {
        const BoxSlots& blockSlots = kBlockSlots.box[block];
        if (!touches(blockSlots))
            continue;
        const uint32_t i0 = (block % BoxTable<kBlock>::kPerSide) * kBlock,
                       j0 = (block / BoxTable<kBlock>::kPerSide) * kBlock;
        const uint8_t blockAnswer = SettleBox(blockSlots.slots, blockSlots.clear, blockKernels.low[block],
                                              blockKernels.high[block], q, r, i0, j0, kBlock, rhombus, noises);
        for (uint32_t k = 0; k < 4; ++k)
        {
            const uint32_t qi = i0 + (k & 1u) * kQuarter, qj = j0 + (k >> 1) * kQuarter;
            const uint32_t quarter = (qj / kQuarter) * BoxTable<kQuarter>::kPerSide + qi / kQuarter;
            const BoxSlots& quarterSlots = kQuarterSlots.box[quarter];
            uint8_t quarterAnswer = static_cast<uint8_t>(blockAnswer);
            if (quarterAnswer == kUnsettled)
            {
                if (!touches(quarterSlots))
                    continue;
                quarterAnswer = SettleBox(quarterSlots.slots, quarterSlots.clear, quarterKernels.low[quarter],
                                          quarterKernels.high[quarter], q, r, qi, qj, kQuarter, rhombus, noises);
            }
            for (uint32_t m = 0; m < kQuarter * kQuarter; ++m)
            {
                const uint32_t p = (qj + m / kQuarter) * kSide + qi + m % kQuarter;
                if (quarterAnswer != kUnsettled)
                    write(p, quarterAnswer);
                else if (touches(kPieceSlots.box[p]))
                    write(p, SettleBox(kPieceSlots.box[p].slots, kPieceSlots.box[p].clear, pieceKernels.low[p],
                                       pieceKernels.high[p], q, r, p % kSide, p / kSide, 1, rhombus, noises));
            }
        }
    }
}

void FOWVisibilityGrid::RefreshNoiseRange()
{
    m_NoiseRange.Build(m_Noise.data());
    // Every piece's box of hex coordinates covers texel rectangles of one size at most: its
    // world extent each way, in texels, with the room either side.
    const double side = 1.0 / kSide + 2.0 * kHexRoom, scale = std::fabs(double(m_fNoiseScale)) * kNoiseSize;
    const double extentX = (std::fabs(m_HexToWorld[0]) + std::fabs(m_HexToWorld[1])) * side * scale;
    const double extentY = (std::fabs(m_HexToWorld[3]) + std::fabs(m_HexToWorld[4])) * side * scale;
    const auto window = [](double extent) {
        return extent < double(FOWNoiseRange::kMaxWindow)
                   ? static_cast<uint32_t>(std::ceil(extent + 2.0 * kTexelRoom)) + 2u
                   : FOWNoiseRange::kMaxWindow + 1;
    };
    if (m_bHexToWorld)
        m_NoiseRange.BuildWindows(m_Noise.data(), window(extentX), window(extentY));
    const bool keepNoises = !m_Pieces.empty() && m_Cells.size() <= kMaxNoiseKeptCells;
    m_BoxNoises.assign(keepNoises ? m_Cells.size() * kBoxes : 0, kNoiseUnknown);
    RefreshAllRecords();
}

uint8_t FOWVisibilityGrid::SettleBox(uint32_t slots, bool clear, const float* low, const float* high, int64_t q,
                                     int64_t r, uint32_t i0, uint32_t j0, uint32_t size, uint64_t rhombus,
                                     uint16_t* boxNoises) const
{
    // A position may take any of these slots (near the lines through the rhombus's tests or
    // through the cube rounding): settled when all of them give one answer there. The slots of
    // one state first, then the mixed ones, the noise under the box looked up once.
    uint32_t common = kUnsettled, mixed = 0;
    for (uint32_t bits = slots; bits != 0; bits &= bits - 1)
    {
        const auto slot = static_cast<uint32_t>(__builtin_ctz(bits));
        const auto answer = static_cast<uint32_t>(rhombus >> (2 * slot) & 3u);
        if (answer == kRhombusMixed)
            mixed |= 1u << slot;
        else if (common != kUnsettled && common != answer)
            return kUnsettled;
        else
            common = answer;
    }
    if (mixed == 0)
        return static_cast<uint8_t>(common);
    if (!m_bHexToWorld)
        return kUnsettled;
    const BoxOfHexes box{double(q) + double(i0) / kSide, double(r) + double(j0) / kSide,
                         double(q) + double(i0 + size) / kSide, double(r) + double(j0 + size) / kSide};
    const uint32_t number = BoxNumber(i0, j0, size);
    const auto around = static_cast<uint32_t>(rhombus >> kRhombusStatesShift);
    PieceNoise noise;
    // The noise under the box: where the rhombus keeps its boxes' ranges, those of the box's
    // pieces together (every position of the box is in one of them), each looked up once.
    const auto lookUpNoise = [this, &box, &noise, boxNoises, number, q, r, i0, j0, size] {
        if (noise.known)
            return;
        noise.known = true;
        if (boxNoises == nullptr)
        {
            NoiseUnder(box.hx0, box.hy0, box.hx1, box.hy1, noise.low, noise.high);
            return;
        }
        const auto keptRange = [](uint16_t kept, uint8_t& low, uint8_t& high) {
            low = static_cast<uint8_t>(kept & 0xFFu);
            high = static_cast<uint8_t>(kept >> 8);
        };
        if (boxNoises[number] != kNoiseUnknown)
        {
            keptRange(boxNoises[number], noise.low, noise.high);
            return;
        }
        noise.low = 255;
        noise.high = 0;
        for (uint32_t j = j0; j < j0 + size; ++j)
            for (uint32_t i = i0; i < i0 + size; ++i)
            {
                uint16_t& kept = boxNoises[j * kSide + i];
                if (kept == kNoiseUnknown)
                {
                    uint8_t low = 0, high = 255;
                    NoiseUnder(double(q) + double(i) / kSide, double(r) + double(j) / kSide,
                               double(q) + double(i + 1) / kSide, double(r) + double(j + 1) / kSide, low, high);
                    kept = static_cast<uint16_t>(low | high << 8);
                }
                uint8_t low = 0, high = 255;
                keptRange(kept, low, high);
                noise.low = std::min(noise.low, low);
                noise.high = std::max(noise.high, high);
            }
        boxNoises[number] = static_cast<uint16_t>(noise.low | noise.high << 8);
    };
    for (uint32_t bits = mixed; bits != 0; bits &= bits - 1)
    {
        const auto slot = static_cast<uint32_t>(__builtin_ctz(bits));
        // The slot's four states, and the decision made for them over this box.
        const uint8_t* hexes = FOWVisibilityDetail::kRhombusHexes.slotHex[slot];
        const uint32_t states = (around >> (2u * hexes[0]) & 3u) | (around >> (2u * hexes[1]) & 3u) << 2 |
                                (around >> (2u * hexes[2]) & 3u) << 4 | (around >> (2u * hexes[3]) & 3u) << 6;
        const uint32_t entry = kDecisionStarts.slotStart[slot] + states * kDecisionStarts.slotBoxes[slot] +
                               kDecisionStarts.rank[number][slot];
        uint64_t decision = g_Decisions[entry].load(std::memory_order_relaxed);
        if ((decision & kDecisionMade) == 0)
        {
            decision = MakeDecision(SumsOfSlot(slot, clear, low, high, states));
            g_Decisions[entry].store(decision, std::memory_order_relaxed);
        }
        uint32_t answer = kUnsettled;
        switch (static_cast<uint32_t>(decision & 3u))
        {
        case kFixed:
            answer = static_cast<uint32_t>(decision >> 2) & 3u;
            break;
        case kByNoise:
            lookUpNoise();
            answer = AnswerByNoise(decision, noise.low, noise.high);
            break;
        default:
            // Only a slot with a visible hex gets here: SettleMixed reads the noise too.
            lookUpNoise();
            answer = SettleMixed(slot, clear, low, high, box, rhombus, noise);
            break;
        }
        if (answer == kUnsettled || (common != kUnsettled && common != answer))
            return kUnsettled;
        common = answer;
    }
    return static_cast<uint8_t>(common);
}

uint32_t FOWVisibilityGrid::MixedDecisionsDisagreeing(uint32_t boxStep)
{
    uint32_t disagreeing = 0;
    for (uint32_t number = 0; number < kBoxes; number += std::max(boxStep, 1u))
    {
        const bool piece = number < kQuarterBoxes, quarter = !piece && number < kBlockBoxes;
        const BoxSlots& box = piece     ? kPieceSlots.box[number]
                              : quarter ? kQuarterSlots.box[number - kQuarterBoxes]
                                        : kBlockSlots.box[number - kBlockBoxes];
        const float* low = piece     ? Kernels<1>().low[number]
                           : quarter ? Kernels<kQuarter>().low[number - kQuarterBoxes]
                                     : Kernels<kBlock>().low[number - kBlockBoxes];
        const float* high = piece     ? Kernels<1>().high[number]
                            : quarter ? Kernels<kQuarter>().high[number - kQuarterBoxes]
                                      : Kernels<kBlock>().high[number - kBlockBoxes];
        for (uint32_t bits = box.slots; bits != 0; bits &= bits - 1)
            for (uint32_t states = 0; states < kDecisionPatterns; ++states)
            {
                const auto slot = static_cast<uint32_t>(__builtin_ctz(bits));
                const MixedSums sums = SumsOfSlot(slot, box.clear, low, high, states);
                const uint64_t decision = MakeDecision(sums);
                // The texels where the tests may change, and their neighbours.
                uint32_t texels[14] = {0, 255}, count = 2;
                for (uint32_t k = 0; k < 4 && (decision & 3u) == kByNoise; ++k)
                {
                    const auto at = static_cast<int32_t>(decision >> (8 + 9 * k) & 511u);
                    for (int32_t d = -1; d <= 1; ++d)
                        if (at + d >= 0 && at + d <= 255)
                            texels[count++] = static_cast<uint32_t>(at + d);
                }
                for (uint32_t a = 0; a < count; ++a)
                    for (uint32_t b = 0; b < count; ++b)
                    {
                        const auto noiseLow = static_cast<uint8_t>(texels[a]),
                                   noiseHigh = static_cast<uint8_t>(texels[b]);
                        if (noiseLow > noiseHigh)
                            continue;
                        const uint32_t full =
                            AnswerOfSums(sums, ShapedLow(sums, noiseLow), ShapedHigh(sums, noiseHigh));
                        uint32_t made = full;
                        if ((decision & 3u) == kFixed)
                            made = static_cast<uint32_t>(decision >> 2) & 3u;
                        else if ((decision & 3u) == kByNoise)
                            made = AnswerByNoise(decision, noiseLow, noiseHigh);
                        disagreeing += made != full ? 1u : 0u;
                    }
            }
    }
    return disagreeing;
}

uint8_t FOWVisibilityGrid::SettleMixed(uint32_t slot, bool clear, const float* kernelLow, const float* kernelHigh,
                                       const BoxOfHexes& box, uint64_t rhombus, PieceNoise& noise) const
{
    if (!m_bHexToWorld)
        return kUnsettled;
    const auto around = static_cast<uint32_t>(rhombus >> kRhombusStatesShift);
    const uint8_t* hexes = FOWVisibilityDetail::kRhombusHexes.slotHex[slot];
    const uint32_t states = (around >> (2u * hexes[0]) & 3u) | (around >> (2u * hexes[1]) & 3u) << 2 |
                            (around >> (2u * hexes[2]) & 3u) << 4 | (around >> (2u * hexes[3]) & 3u) << 6;
    const MixedSums sums = SumsOfSlot(slot, clear, kernelLow, kernelHigh, states);
    if ((sums.present & 4u) && !noise.known)
    {
        NoiseUnder(box.hx0, box.hy0, box.hx1, box.hy1, noise.low, noise.high);
        noise.known = true;
    }
    return static_cast<uint8_t>(AnswerOfSums(sums, ShapedLow(sums, noise.low), ShapedHigh(sums, noise.high)));
}

void FOWVisibilityGrid::NoiseUnder(double hx0, double hy0, double hx1, double hy1, uint8_t& low, uint8_t& high) const
{
    low = 0;
    high = 255;
    hx0 -= kHexRoom;
    hy0 -= kHexRoom;
    hx1 += kHexRoom;
    hy1 += kHexRoom;
    // The box's world extent each way: each matrix term at the end of its range that makes
    // it smallest, and largest.
    const auto extent = [hx0, hy0, hx1, hy1](const double* row, double& from, double& to) {
        from = row[2] + row[0] * (row[0] < 0.0 ? hx1 : hx0) + row[1] * (row[1] < 0.0 ? hy1 : hy0);
        to = row[2] + row[0] * (row[0] < 0.0 ? hx0 : hx1) + row[1] * (row[1] < 0.0 ? hy0 : hy1);
    };
    double x0 = 0.0, x1 = 0.0, y0 = 0.0, y1 = 0.0;
    extent(m_HexToWorld, x0, x1);
    extent(m_HexToWorld + 3, y0, y1);
    // The texels under a range of world coordinates along one axis: those of the scaled
    // coordinate times 256, rounded, with room for the float rounding of the scaled value.
    const double scale = m_fNoiseScale;
    const auto texels = [scale](double from, double to, uint32_t& first, uint32_t& count) {
        double a = from * scale * kNoiseSize, b = to * scale * kNoiseSize;
        if (a > b)
            std::swap(a, b);
        if (!(b - a < double(kNoiseSize) - 4.0) || !(std::fabs(a) < 1e12) || !(std::fabs(b) < 1e12))
            return false;
        const int64_t start = FloorOf(a + 0.5 - kTexelRoom - std::fabs(a) * kScaledRoom);
        const int64_t end = FloorOf(b + 0.5 + kTexelRoom + std::fabs(b) * kScaledRoom);
        count = static_cast<uint32_t>(end - start + 1);
        first = static_cast<uint32_t>(start & int64_t(kNoiseSize - 1));
        return count <= kNoiseSize;
    };
    uint32_t u0 = 0, width = 0, v0 = 0, height = 0;
    if (!texels(x0, x1, u0, width) || !texels(y0, y1, v0, height))
        return;
    m_NoiseRange.Query(u0, width, v0, height, low, high);
}

uint8_t FOWVisibilityGrid::SettledAnswer(float x, float y) const
{
    const float hx = x * m_WorldToHex.mRow0.x + y * m_WorldToHex.mRow1.x + m_WorldToHex.mRow3.x;
    const float hy = x * m_WorldToHex.mRow0.y + y * m_WorldToHex.mRow1.y + m_WorldToHex.mRow3.y;
    if (!(std::fabs(hx) < kRhombusLimit) || !(std::fabs(hy) < kRhombusLimit) || m_Pieces.empty())
        return kUnsettled;
    const int32_t a = FloorToInt(hx), b = FloorToInt(hy);
    const auto column = static_cast<uint32_t>(a + (b >> 1)), row = static_cast<uint32_t>(b);
    if (column >= static_cast<uint32_t>(m_iWidth) || row >= static_cast<uint32_t>(m_iHeight))
        return kUnsettled;
    const uint32_t i = std::min(static_cast<uint32_t>((hx - static_cast<float>(a)) * float(kSide)), kSide - 1);
    const uint32_t j = std::min(static_cast<uint32_t>((hy - static_cast<float>(b)) * float(kSide)), kSide - 1);
    const uint32_t piece = j * kSide + i;
    const uint64_t word =
        m_Pieces[(column + row * static_cast<uint32_t>(m_iWidth)) * size_t(kPieceWords) + (piece >> 5)];
    return static_cast<uint8_t>(word >> ((piece & 31u) << 1) & 3u);
}
