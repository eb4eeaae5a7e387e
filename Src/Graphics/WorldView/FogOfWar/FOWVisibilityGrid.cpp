#include "Graphics/WorldView/FogOfWar/FOWVisibilityGrid.h"

#include "Synthesis/HexKernel.h"
#include "Synthesis/HexSampling.h"
#include "Texture/ImageDesc.h"

#include <cmath>
#include <cstring>

namespace
{
constexpr uint32_t kNoiseFormat = 61;
constexpr uint32_t kNoiseOctaves = 4;
constexpr float kNoiseFrequency = 10.0f;

struct HexPoint
{
    int32_t q, r;       // the rounded axial hex
    float fracQ, fracR; // the position's offset from it
};

struct RoundedHex
{
    int32_t q, r;
};

// Whether hex coordinates name a hex: finite and small enough.
inline bool NamesHex(float hx, float hy)
{
    return std::fabs(hx) < 1.0e9f && std::fabs(hy) < 1.0e9f;
}

// The cube rounding of the points near a hex's edge or far out.
[[gnu::noinline]] RoundedHex CubeRoundedHex(float hx, float hy)
{
    float q = 0.0f, r = 0.0f;
    Synthesis::RoundHexF(hx, hy, -hx - hy, q, r);
    return {static_cast<int32_t>(q), static_cast<int32_t>(r)};
}

// FOWVisibilityGrid::RoundToHex for coordinates that name a hex, inlined into the lookups, its
// results kept in registers, its choices made without branches.
[[gnu::always_inline]] inline RoundedHex HexOfCoordinates(float hx, float hy)
{
    FOWVisibilityGrid::RhombusPoint point;
    if (FOWVisibilityGrid::InRhombus(hx, hy, point))
        return {point.a + static_cast<int32_t>(point.corner & 1), point.b + static_cast<int32_t>(point.corner >> 1)};
    return CubeRoundedHex(hx, hy);
}

// Fractional hex coordinates of a world position, rounded through the cube; false when the
// position or its hex coordinates are not finite or too large to name a hex. The point's z is
// 0, so only two rows of the matrix take part (in ClassifyPosition's order of operations).
[[gnu::always_inline]] inline bool HexOf(const ZhqMatrixRow& worldToHex, float x, float y, HexPoint& out)
{
    if (!std::isfinite(x) || !std::isfinite(y))
        return false;
    const float hx = x * worldToHex.mRow0.x + y * worldToHex.mRow1.x + worldToHex.mRow3.x;
    const float hy = x * worldToHex.mRow0.y + y * worldToHex.mRow1.y + worldToHex.mRow3.y;
    if (!NamesHex(hx, hy))
        return false;
    const RoundedHex hex = HexOfCoordinates(hx, hy);
    out.q = hex.q;
    out.r = hex.r;
    out.fracQ = hx - static_cast<float>(out.q);
    out.fracR = hy - static_cast<float>(out.r);
    return true;
}

// value - floor(value), without the library call for the values a map can hold.
inline float Fraction(float value)
{
    if (!(std::fabs(value) < 8388608.0f))
        return std::isfinite(value) ? value - std::floor(value) : 0.0f;
    auto whole = static_cast<int32_t>(value);
    whole -= static_cast<int32_t>(value < static_cast<float>(whole));
    return value - static_cast<float>(whole);
}

// Rounded half away from zero, for 0 <= value <= 256: the same as lround there.
inline int32_t RoundNonNegative(float value)
{
    const auto whole = static_cast<int32_t>(value);
    return whole + static_cast<int32_t>(value - static_cast<float>(whole) >= 0.5f);
}

// The noise texel under a world position. The fraction wraps negative positions too; one that
// rounds up to 256 reads texel 0.
inline uint32_t NoiseTexel(float scale, float x, float y)
{
    constexpr uint32_t size = FOWVisibilityGrid::kNoiseSize;
    const auto texel = [scale](float coordinate) {
        const float fraction = Fraction(coordinate * scale);
        return static_cast<uint32_t>(RoundNonNegative(fraction * float(size))) & (size - 1);
    };
    return texel(x) + texel(y) * size;
}

inline float ShapeVisibleWeight(float visible, uint8_t n)
{
    const float threshold = 1.0f - float(n) * 0.003921569f;
    const float lo = threshold - 0.01f, hi = threshold + 0.01f;
    float t = (visible - lo) / (hi - lo);
    t = t >= 0.0f ? (t < 1.0f ? t : 1.0f) : 0.0f;
    return visible * (3.0f - 2.0f * t) * t * t;
}

inline uint8_t DominantState(float hidden, float revealed, float visible)
{
    if (revealed > hidden)
        return revealed <= visible ? 2 : 1;
    return hidden > visible ? 0 : 2;
}

// Column of axial (q, r): q + (r >> 1), the shift rounding towards minus infinity.
int64_t Column(int64_t q, int64_t r)
{
    return q + (r >> 1);
}

// The six axial neighbour steps (the blend's offsets are among them).
constexpr int64_t kNeighbours[6][2] = {{0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};

// A state as the records keep it: 0, 1, 2, or 3 for any other value.
constexpr uint32_t StateCode(uint8_t state)
{
    return state <= 2 ? state : 3;
}

// Per sector of the blend, the record shift of each of its four hexes' states: the cell's
// own, then the neighbours in the direction of each offset (the offset is subtracted).
constexpr auto kSectorShifts = [] {
    struct Table
    {
        uint32_t shift[6][4];
    } table{};
    for (int s = 0; s < 6; ++s)
        for (int i = 0; i < 4; ++i)
        {
            const int32_t* offset = Synthesis::Detail::kHexSectors.row[s].offsets[i];
            table.shift[s][i] = 12; // the offset (0, 0): the cell itself
            for (int k = 0; k < 6; ++k)
                if (kNeighbours[k][0] == -offset[0] && kNeighbours[k][1] == -offset[1])
                    table.shift[s][i] = static_cast<uint32_t>(2 * k);
        }
    return table;
}();
static_assert(kSectorShifts.shift[0][0] == 12 && kSectorShifts.shift[3][0] == 12, "each sector starts at its own hex");

// The corner and sector slots (bit corner * 6 + sector) a point of a rhombus can reach: those
// of every set of line tests that can hold together (2u + v < 1 holds only below 2, and so
// for u + 2v).
constexpr uint32_t kReachedSlots = [] {
    uint32_t slots = 0;
    for (uint32_t code = 0; code < 32; ++code)
        if (!((code & 1u) && !(code & 2u)) && !((code & 4u) && !(code & 8u)))
        {
            const uint8_t cell = FOWVisibilityDetail::kRhombusCells.cell[code];
            slots |= 1u << ((cell & 3u) * 6 + (cell >> 2));
        }
    return slots;
}();

// The first corners (axial offsets from a hex) of the rhombi whose answers read that hex: some
// slot a point reaches blends it.
constexpr auto kRhombiAround = [] {
    struct Offsets
    {
        int64_t offsets[8][2];
        int count;
        constexpr const int64_t (*begin() const)[2] { return offsets; }
        constexpr const int64_t (*end() const)[2] { return offsets + 8; }
    } table{};
    for (int64_t ar = -3; ar <= 3; ++ar)
        for (int64_t aq = -3; aq <= 3; ++aq)
        {
            bool reads = false;
            for (uint32_t corner = 0; corner < 4; ++corner)
                for (uint32_t sector = 0; sector < 6; ++sector)
                    if (kReachedSlots >> (corner * 6 + sector) & 1u)
                        for (const auto& offset : Synthesis::Detail::kHexSectors.row[sector].offsets)
                            reads =
                                reads || (aq + (corner & 1) - offset[0] == 0 && ar + (corner >> 1) - offset[1] == 0);
            if (reads && table.count < 8)
            {
                table.offsets[table.count][0] = aq;
                table.offsets[table.count][1] = ar;
            }
            table.count += reads ? 1 : 0;
        }
    return table;
}();
static_assert(kRhombiAround.count == 8, "eight rhombi read a hex");
// A write refreshes the rhombi whose blended hexes hold it: each of them is one of the eight
// around the written hex.
static_assert(
    [] {
        for (const auto& anchor : kRhombiAround)
        {
            bool held = false;
            for (int k = 0; k < FOWVisibilityDetail::kRhombusHexes.count; ++k)
                held = held || (FOWVisibilityDetail::kRhombusHexes.offsets[k][0] == -anchor[0] &&
                                FOWVisibilityDetail::kRhombusHexes.offsets[k][1] == -anchor[1]);
            if (!held)
                return false;
        }
        return true;
    }(),
    "the rhombi around a hex are those that blend it");
} // namespace

void FOWVisibilityGrid::Reset()
{
    m_uFlags &= static_cast<uint8_t>(~kFlagNoiseLoaded);
}

void FOWVisibilityGrid::LoadNoise(float noiseScale)
{
    m_uFlags |= kFlagNoiseLoaded;
    m_fNoiseScale = noiseScale;
    Texture::ImageDesc image{};
    image.Init(m_Noise.data(), 0, kNoiseFormat, kNoiseSize, kNoiseSize, 1, 1);
    image.FillNoise(kNoiseOctaves, kNoiseFrequency);
    RefreshNoiseRange();
}

bool FOWVisibilityGrid::LoadNoiseImage(const uint8_t* pixels, uint32_t width, uint32_t height, float noiseScale)
{
    if (pixels == nullptr || width < kNoiseSize || height < kNoiseSize)
        return false;
    for (uint32_t v = 0; v < kNoiseSize; ++v)
        std::memcpy(&m_Noise[v * kNoiseSize], pixels + static_cast<size_t>(v) * width, kNoiseSize);
    m_uFlags |= kFlagNoiseLoaded;
    m_fNoiseScale = noiseScale;
    RefreshNoiseRange();
    return true;
}

void FOWVisibilityGrid::Create(int32_t width, int32_t height, int32_t wrapMode, const ZhqMatrixRow& worldToHex)
{
    m_uFlags |= kFlagCreated;
    m_WorldToHex = worldToHex;
    const bool usable = width > 0 && height > 0 && width <= kMaxSide && height <= kMaxSide;
    m_iWidth = usable ? width : 0;
    m_iHeight = usable ? height : 0;
    m_Cells.assign(static_cast<size_t>(m_iWidth) * static_cast<size_t>(m_iHeight), 0);
    m_Records.assign(m_Cells.size(), 0);
    m_Rhombi.assign(m_Cells.size(), 0);
    m_Pieces.assign(m_Cells.size() <= kMaxSettledCells ? m_Cells.size() * kPieceWords : 0, ~uint64_t(0));
    m_uPiecesWidth = m_Pieces.empty() ? 0 : static_cast<uint32_t>(m_iWidth);
    m_uWrapX = wrapMode == 1 ? 1 : 0;
    // Hex coordinates back to world positions, for the noise under a piece of a hex.
    const double m00 = worldToHex.mRow0.x, m10 = worldToHex.mRow1.x, m01 = worldToHex.mRow0.y, m11 = worldToHex.mRow1.y;
    const double det = m00 * m11 - m10 * m01;
    m_bHexToWorld = std::isfinite(det) && std::fabs(det) > 1e-12;
    if (m_bHexToWorld)
    {
        const double t0 = worldToHex.mRow3.x, t1 = worldToHex.mRow3.y;
        m_HexToWorld[0] = m11 / det;
        m_HexToWorld[1] = -m10 / det;
        m_HexToWorld[3] = -m01 / det;
        m_HexToWorld[4] = m00 / det;
        m_HexToWorld[2] = -(m_HexToWorld[0] * t0 + m_HexToWorld[1] * t1);
        m_HexToWorld[5] = -(m_HexToWorld[3] * t0 + m_HexToWorld[4] * t1);
        for (const double value : m_HexToWorld)
            m_bHexToWorld = m_bHexToWorld && std::isfinite(value);
    }
    // The noise's ranges by the size of a piece, then every record and answer.
    RefreshNoiseRange();
}

void FOWVisibilityGrid::Destroy()
{
    m_uFlags &= static_cast<uint8_t>(~kFlagCreated);
    m_Cells.clear();
    m_Cells.shrink_to_fit();
    m_Records.clear();
    m_Records.shrink_to_fit();
    m_Rhombi.clear();
    m_Rhombi.shrink_to_fit();
    m_Pieces.clear();
    m_Pieces.shrink_to_fit();
    m_BoxNoises.clear();
    m_BoxNoises.shrink_to_fit();
    m_uPiecesWidth = 0;
    m_iWidth = m_iHeight = 0;
}

void FOWVisibilityGrid::SetAll(uint8_t state)
{
    std::memset(m_Cells.data(), state, m_Cells.size());
    RefreshAllRecords();
}

void FOWVisibilityGrid::SetPlotStates(const uint8_t* states)
{
    if (states == nullptr || m_Cells.empty())
        return;
    std::memcpy(m_Cells.data(), states, m_Cells.size());
    RefreshAllRecords();
}

inline int64_t FOWVisibilityGrid::CellIndex(int64_t x, int64_t y) const
{
    if (m_iWidth <= 0 || m_iHeight <= 0)
        return -1;
    if (m_uWrapX)
    {
        // One width either side is the common case; the division only for columns further out.
        if (x < 0)
            x += m_iWidth;
        else if (x >= m_iWidth)
            x -= m_iWidth;
        if (x < 0 || x >= m_iWidth)
            x = ((x % m_iWidth) + m_iWidth) % m_iWidth; // the same as adding 16 widths, for any column
    }
    if (x < 0 || x >= m_iWidth || y < 0 || y >= m_iHeight)
        return -1;
    return x + y * m_iWidth;
}

inline uint8_t FOWVisibilityGrid::StateOfHex(int64_t x, int64_t y) const
{
    const int64_t index = CellIndex(x, y);
    return index < 0 ? 0 : m_Cells[static_cast<size_t>(index)];
}

void FOWVisibilityGrid::SetPlotState(uint8_t state, uint64_t plotKey)
{
    const auto x = static_cast<int32_t>(plotKey & 0xFFFFFFFFu);
    const auto y = static_cast<int32_t>(plotKey >> 32);
    const int64_t index = CellIndex(x, y);
    // An unchanged state changes nothing round it.
    if (index < 0 || m_Cells[static_cast<size_t>(index)] == state)
        return;
    m_Cells[static_cast<size_t>(index)] = state;
    RefreshAround(index % m_iWidth, index / m_iWidth);
}

void FOWVisibilityGrid::RefreshCell(int64_t column, int64_t row)
{
    const int64_t index = CellIndex(column, row);
    if (index < 0)
        return;
    column = index % m_iWidth;
    const uint8_t state = m_Cells[static_cast<size_t>(index)];
    bool uniform = state <= 2;
    uint32_t record = StateCode(state) << kCentreShift;
    const int64_t q = column - (row >> 1);
    for (int k = 0; k < 6; ++k)
    {
        const uint8_t neighbour =
            StateOfHex(Column(q + kNeighbours[k][0], row + kNeighbours[k][1]), row + kNeighbours[k][1]);
        uniform = uniform && neighbour == state;
        record |= StateCode(neighbour) << (2 * k);
    }
    record |= uint32_t(uniform ? state : kMixed) << kUniformShift;
    m_Records[static_cast<size_t>(index)] = record;
}

void FOWVisibilityGrid::RefreshRhombus(int64_t column, int64_t row, bool all)
{
    const int64_t index = CellIndex(column, row);
    if (index < 0)
        return;
    const int64_t q = index % m_iWidth - (row >> 1);
    // Mixed where a point in the rhombus never lies (the table is never read there).
    uint64_t answers = ~uint64_t(0) >> 16;
    for (uint32_t corner = 0; corner < 4; ++corner)
        for (uint32_t sector = 0; sector < 6; ++sector)
        {
            if ((kReachedSlots >> (corner * 6 + sector) & 1u) == 0)
                continue;
            // The blend's four hexes around the corner's hex in that sector.
            const Synthesis::Detail::HexSector& hexes = Synthesis::Detail::kHexSectors.row[sector];
            uint8_t states[4];
            for (int i = 0; i < 4; ++i)
            {
                const int64_t hq = q + (corner & 1) - hexes.offsets[i][0];
                const int64_t hr = row + (corner >> 1) - hexes.offsets[i][1];
                states[i] = StateOfHex(Column(hq, hr), hr);
            }
            const bool one =
                states[0] <= 2 && states[0] == states[1] && states[0] == states[2] && states[0] == states[3];
            const uint32_t shift = corner * 12 + sector * 2;
            answers = (answers & ~(uint64_t(3) << shift)) | uint64_t(one ? states[0] : kRhombusMixed) << shift;
        }
    // The states of the hexes the rhombus blends, for the blend of its mixed answers.
    for (int k = 0; k < FOWVisibilityDetail::kRhombusHexes.count; ++k)
    {
        const int64_t hq = q + FOWVisibilityDetail::kRhombusHexes.offsets[k][0];
        const int64_t hr = row + FOWVisibilityDetail::kRhombusHexes.offsets[k][1];
        const uint32_t shift = kRhombusStatesShift + 2u * static_cast<uint32_t>(k);
        answers = (answers & ~(uint64_t(3) << shift)) | uint64_t(StateCode(StateOfHex(Column(hq, hr), hr))) << shift;
    }
    const uint64_t before = m_Rhombi[static_cast<size_t>(index)];
    m_Rhombi[static_cast<size_t>(index)] = answers;
    if (!m_Pieces.empty())
        RefreshPieces(static_cast<size_t>(index), q, row, answers, all ? ~uint64_t(0) : before ^ answers);
}

void FOWVisibilityGrid::RefreshAround(int64_t column, int64_t row)
{
    // The written cell's state is in its own record and its neighbours', and in the answers of
    // the rhombi that blend it.
    const int64_t q = column - (row >> 1);
    RefreshCell(column, row);
    for (const auto& d : kNeighbours)
        RefreshCell(Column(q + d[0], row + d[1]), row + d[1]);
    for (const auto& anchor : kRhombiAround)
        RefreshRhombus(Column(q + anchor[0], row + anchor[1]), row + anchor[1], false);
}

void FOWVisibilityGrid::RefreshAllRecords()
{
    for (int64_t row = 0; row < m_iHeight; ++row)
        for (int64_t column = 0; column < m_iWidth; ++column)
            RefreshCell(column, row);
    for (int64_t row = 0; row < m_iHeight; ++row)
        for (int64_t column = 0; column < m_iWidth; ++column)
            RefreshRhombus(column, row, true);
}

uint8_t FOWVisibilityGrid::GetPlotState(int32_t x, int32_t y) const
{
    if (x < 0 || x >= m_iWidth || y < 0 || y >= m_iHeight)
        return 0;
    return m_Cells[static_cast<size_t>(x) + static_cast<size_t>(y) * static_cast<size_t>(m_iWidth)];
}

uint8_t FOWVisibilityGrid::GetStateAtPosition(float x, float y) const
{
    HexPoint hex;
    if (!HexOf(m_WorldToHex, x, y, hex))
        return 0;
    return StateOfHex(Column(hex.q, hex.r), hex.r);
}

uint8_t FOWVisibilityGrid::ClassifyUnsettled(float x, float y) const
{
    const float hx = x * m_WorldToHex.mRow0.x + y * m_WorldToHex.mRow1.x + m_WorldToHex.mRow3.x;
    const float hy = x * m_WorldToHex.mRow0.y + y * m_WorldToHex.mRow1.y + m_WorldToHex.mRow3.y;
    RhombusPoint point;
    if (InRhombus(hx, hy, point))
    {
        const auto column = static_cast<uint32_t>(point.a + (point.b >> 1)), row = static_cast<uint32_t>(point.b);
        if (column < static_cast<uint32_t>(m_iWidth) && row < static_cast<uint32_t>(m_iHeight))
        {
            const uint64_t rhombus = m_Rhombi[column + row * static_cast<uint32_t>(m_iWidth)];
            const uint32_t slot = point.corner * 6u + point.sector;
            const auto answer = static_cast<uint32_t>(rhombus >> (2u * slot)) & 3u;
            if (answer != kRhombusMixed)
                return static_cast<uint8_t>(answer);
            const int32_t q = point.a + static_cast<int32_t>(point.corner & 1);
            const int32_t r = point.b + static_cast<int32_t>(point.corner >> 1);
            const float fracQ = hx - static_cast<float>(q), fracR = hy - static_cast<float>(r);
#if defined(__SSE2__)
            const float cx = x * m_fNoiseScale, cy = y * m_fNoiseScale;
            if (std::fabs(cx) < 8388608.0f && std::fabs(cy) < 8388608.0f)
            {
                const uint8_t* hexes = FOWVisibilityDetail::kRhombusHexes.slotHex[slot];
                const auto around = static_cast<uint32_t>(rhombus >> kRhombusStatesShift);
                const uint32_t states = (around >> (2u * hexes[0]) & 3u) | (around >> (2u * hexes[1]) & 3u) << 2 |
                                        (around >> (2u * hexes[2]) & 3u) << 4 | (around >> (2u * hexes[3]) & 3u) << 6;
                return FOWVisibilityDetail::BlendKnownHexes(
                    fracQ, fracR, point.sector, states, m_Noise[NoiseTexelNear(cx) + NoiseTexelNear(cy) * kNoiseSize]);
            }
#endif
            return BlendNear(x, y, q, r, fracQ, fracR, point.sector);
        }
    }
    return ClassifyPositionOfHex(x, y);
}

uint8_t FOWVisibilityGrid::ClassifyPositionOfHex(float x, float y) const
{
    HexPoint hex;
    if (!HexOf(m_WorldToHex, x, y, hex))
        return 0;
    // The four blended hexes are this one and three of its neighbours: alike, they give their
    // state (all weights on one state, the centre's never 0).
    const int64_t index = CellIndex(Column(hex.q, hex.r), hex.r);
    if (index < 0)
        return Blend(x, y, hex.q, hex.r, hex.fracQ, hex.fracR, true);
    const uint32_t record = m_Records[static_cast<size_t>(index)];
    if (const auto uniform = static_cast<uint8_t>(record >> kUniformShift); uniform != kMixed)
        return uniform;
    return BlendInCell(record, x, y, hex.fracQ, hex.fracR,
                       static_cast<uint32_t>(Synthesis::Detail::HexSectorOf(hex.fracQ, hex.fracR)), false);
}

uint8_t FOWVisibilityGrid::BlendNear(float x, float y, int32_t q, int32_t r, float fracQ, float fracR,
                                     uint32_t sector) const
{
    const int64_t index = CellIndex(Column(q, r), r);
    if (index < 0)
        return Blend(x, y, q, r, fracQ, fracR, true);
    return BlendInCell(m_Records[static_cast<size_t>(index)], x, y, fracQ, fracR, sector, true);
}

uint8_t FOWVisibilityGrid::ClassifyPositionBlended(float x, float y) const
{
    HexPoint hex;
    if (!HexOf(m_WorldToHex, x, y, hex))
        return 0;
    return Blend(x, y, hex.q, hex.r, hex.fracQ, hex.fracR, false);
}

uint8_t FOWVisibilityGrid::Blend(float x, float y, int32_t hexQ, int32_t hexR, float fracQ, float fracR,
                                 bool shortcuts) const
{
    // The sector's hexes first: four of one state 0, 1 or 2 put every weight on it (the
    // centre's is never 0), so it wins whatever the weights and the noise.
    const Synthesis::Detail::HexSector& sector =
        Synthesis::Detail::kHexSectors.row[Synthesis::Detail::HexSectorOf(fracQ, fracR)];
    uint8_t states[4];
    for (int i = 0; i < 4; ++i)
    {
        const int64_t q = int64_t(hexQ) - sector.offsets[i][0];
        const int64_t r = int64_t(hexR) - sector.offsets[i][1];
        states[i] = StateOfHex(Column(q, r), r);
    }
    if (shortcuts && states[0] <= 2 && states[0] == states[1] && states[0] == states[2] && states[0] == states[3])
        return states[0];
    Synthesis::HexWeights4Result blend;
    Synthesis::HexWeights4(fracQ, fracR, blend);
    // Summed through 0/1 factors rather than a switch: the states around a position are as
    // good as random to the branch predictor, and a sum kept in memory by slot stalls on its
    // own stores. Other state values add nothing.
    float hidden = 0.0f, revealed = 0.0f, visible = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        const uint8_t state = states[i];
        const float w = blend.weights[i];
        hidden += w * static_cast<float>(state == 0);
        revealed += w * static_cast<float>(state == 1);
        visible += w * static_cast<float>(state == 2);
    }
    // The noise only shapes the visible weight down, never past twice what it was: where the
    // other weights already decide against that range, or nothing is visible, it is not read.
    if (shortcuts)
    {
        if (visible == 0.0f)
            return DominantState(hidden, revealed, 0.0f);
        if (revealed > hidden ? revealed > 2.0f * visible : hidden > 2.0f * visible)
            return revealed > hidden ? 1 : 0;
    }
    return DominantState(hidden, revealed, ShapeVisibleWeight(visible, m_Noise[NoiseTexel(m_fNoiseScale, x, y)]));
}

uint8_t FOWVisibilityGrid::BlendInCell(uint32_t record, float x, float y, float fracQ, float fracR, uint32_t sector,
                                       bool mixed) const
{
    // Blend's rule with shortcuts, the four states from the record (3 weighs nothing, as a
    // state past 2 does there).
    const uint32_t* shifts = kSectorShifts.shift[sector];
    uint32_t states[4];
    for (int i = 0; i < 4; ++i)
        states[i] = (record >> shifts[i]) & 3u;
    if (!mixed && states[0] <= 2 && states[0] == states[1] && states[0] == states[2] && states[0] == states[3])
        return static_cast<uint8_t>(states[0]);
    Synthesis::HexWeights4Result blend;
    Synthesis::HexWeights4(fracQ, fracR, blend);
    float hidden = 0.0f, revealed = 0.0f, visible = 0.0f;
    for (int i = 0; i < 4; ++i)
    {
        const float w = blend.weights[i];
        hidden += w * static_cast<float>(states[i] == 0);
        revealed += w * static_cast<float>(states[i] == 1);
        visible += w * static_cast<float>(states[i] == 2);
    }
    if (visible == 0.0f)
        return DominantState(hidden, revealed, 0.0f);
    if (revealed > hidden ? revealed > 2.0f * visible : hidden > 2.0f * visible)
        return revealed > hidden ? 1 : 0;
    return DominantState(hidden, revealed, ShapeVisibleWeight(visible, m_Noise[NoiseTexel(m_fNoiseScale, x, y)]));
}

bool FOWVisibilityGrid::RoundToHex(float hx, float hy, int32_t& q, int32_t& r)
{
    if (!NamesHex(hx, hy))
        return false;
    const RoundedHex hex = HexOfCoordinates(hx, hy);
    q = hex.q;
    r = hex.r;
    return true;
}

uint32_t FOWVisibilityGrid::NoiseIndex(float x, float y) const
{
    return NoiseTexel(m_fNoiseScale, x, y);
}

float FOWVisibilityGrid::ShapeVisible(float visible, uint8_t n)
{
    return ShapeVisibleWeight(visible, n);
}

uint8_t FOWVisibilityGrid::Dominant(float hidden, float revealed, float visible)
{
    return DominantState(hidden, revealed, visible);
}
