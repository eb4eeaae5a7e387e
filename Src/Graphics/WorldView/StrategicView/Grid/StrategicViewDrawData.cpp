// The draw data of a corner cell, rebuilt from its classification: layer blocks, the
// owner-border table, terrain pieces with the seven blend textures, cliff pieces, route pieces
// and bridges. The builders copy them as they are into shader constants.
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGrid.h"

#include "Graphics/Libraries/StrategicViewLibraries.h"

#include <cstring>

namespace StrategicView
{
namespace
{
// ---- Tables.

// One element a border-code bit sets: matrix, row, column.
struct WeightElement
{
    uint8_t bit;
    uint8_t matrix;
    uint8_t row;
    uint8_t column;
};

// Layer blocks: matrices 0 to 2 the slot patterns, 3 the far corners.
constexpr WeightElement kLayerElements[] = {
    {0, 0, 0, 0}, {3, 0, 1, 1}, {1, 1, 0, 1}, {4, 1, 1, 2}, {2, 2, 0, 2},
    {5, 2, 1, 0}, {6, 3, 2, 0}, {7, 3, 1, 1}, {8, 3, 0, 2},
};
// Indexed by block number, so its order must match the border-code layers BuildLayerWeights reads:
// block 0 raises the visibility bit, block 1 the bit of area 0.
constexpr uint32_t kLayerBlockBits[kCellLayerBlocks] = {kLayerVisibility, kLayerArea0, kLayerArea1, kLayerArea2,
                                                        kLayerArea3};

// Owner border: the element moves to another matrix where the river or water shape says the
// border runs along a coast or river blend.
struct OwnerBorderElement
{
    WeightElement element;
    // Takes the element at the same row and column when either mask overlaps its shape word; one
    // common bit is enough, and a mask of 0 can't move it.
    uint8_t otherMatrix;
    uint16_t riverMask;
    uint16_t waterMask;
};
// Code bits 2 and 5 have two empty masks and name their own matrix again, so they stay in matrix
// 4. Code bit 6 with river shape 0x040 overlaps 0x041 and lands in matrix 6 instead of 5.
constexpr OwnerBorderElement kOwnerBorderElements[] = {
    {{0, 0, 0, 0}, 1, 0, 0x1000},
    {{3, 0, 1, 1}, 1, 0, 0x1000},
    {{1, 2, 0, 1}, 3, 0, 0x2000},
    {{4, 2, 1, 2}, 3, 0, 0x2000},
    {{2, 4, 0, 2}, 4, 0, 0},
    {{5, 4, 1, 0}, 4, 0, 0},
    {{6, 5, 2, 0}, 6, 0x041, 0x026D},
    {{7, 5, 1, 1}, 6, 0x082, 0x0080 | 0x001B | 0x0400},
    {{8, 5, 0, 2}, 6, 0x104, 0x0100 | 0x0036 | 0x0800},
};

// River shapes by bits 0 to 5: the piece group and its first textures; a set water bit of
// skipWater drops the row (the water pieces draw that corner).
enum class PieceGroup : uint8_t
{
    // A and B both draw a pair of pieces and differ in which shape bit steers which element: in A
    // bit 9 places (1, 1) and bit 10 places (0, 0), in B the two are swapped.
    A,
    B,
    Single,
    ThreeWay,
};
struct RiverRow
{
    // Compared with all six low shape bits at once, not as a mask, so a combination without a row
    // adds no piece from this table.
    uint8_t value;
    PieceGroup group;
    // Index of the piece's own texture; BlendGroup also reads the three after it, so 13 stands for
    // T[13] to T[16]. Where a row has a second piece, b is a + 4.
    uint8_t a;
    uint8_t b;
    uint16_t skipWater;
};
constexpr RiverRow kRiverRows[] = {
    {3, PieceGroup::A, 13, 17, 0},       {5, PieceGroup::Single, 29, 0, 0},     {6, PieceGroup::B, 21, 25, 0},
    {7, PieceGroup::ThreeWay, 0, 0, 0},  {8, PieceGroup::Single, 33, 0, 0x10},  {10, PieceGroup::A, 37, 41, 0},
    {12, PieceGroup::Single, 53, 0, 0},  {14, PieceGroup::B, 45, 49, 0},        {16, PieceGroup::A, 97, 101, 0x20},
    {17, PieceGroup::Single, 105, 0, 0}, {20, PieceGroup::Single, 109, 0, 0},   {21, PieceGroup::Single, 113, 0, 0},
    {28, PieceGroup::Single, 65, 0, 0},  {32, PieceGroup::Single, 69, 0, 0x08}, {33, PieceGroup::Single, 89, 0, 0},
    {34, PieceGroup::B, 81, 85, 0},      {35, PieceGroup::A, 73, 77, 0},        {42, PieceGroup::A, 57, 61, 0},
    {49, PieceGroup::Single, 93, 0, 0},  {56, PieceGroup::Single, 117, 0, 0},
};

// Cliff pieces in the order the mask bits are visited: side variant and use per slot.
struct SideRow
{
    uint8_t bit;
    // Variant 0 is a real choice as well as the filler for an unused slot, so only the use flags
    // tell the two apart. Each row uses two of the three slots.
    int8_t side[3];
    int8_t use[3];
};
// The order decides which pieces survive when the record is full, and their numbering: with room
// for them, a mask with bits 0, 4 and 5 gives bit 4 piece 0, bit 0 piece 1 and bit 5 piece 2.
constexpr SideRow kCliffRows[] = {
    {4, {0, 0, 0}, {0, 1, 1}}, {0, {1, 1, 0}, {1, 1, 0}}, {2, {2, 0, 2}, {1, 0, 1}},
    {5, {0, 3, 3}, {0, 1, 1}}, {1, {4, 4, 0}, {1, 1, 0}}, {3, {5, 0, 5}, {1, 0, 1}},
};

// Route records per slot. Edges by the neighbour rule: 0 east, 1 west, 2 south-east,
// 3 north-west, 4 north-east, 5 south-west.
using RouteRecord = int8_t[4];
struct RouteSlot
{
    uint8_t first;  // F: the slot plot's edge on one side of the corner
    uint8_t second; // S: on the other side
    // These three edges together with x1 and x2 are the five edges other than first, so each
    // connection of the first edge is tested once.
    uint8_t firstFar[3];
    // With y these make four edges. The fifth is first itself: that link is tested only from the
    // first edge's side, as x1 or x2, and so isn't drawn twice.
    uint8_t secondFar[3];
    // The records for an edge that connects to one of its far edges; the d records stand in when
    // neither edge does.
    RouteRecord ch, co;
    uint8_t x1;
    RouteRecord d1;
    uint8_t x2;
    RouteRecord d2;
    uint8_t y;
    RouteRecord d3;
};
// In slot 0 a word whose only connection is edge 3 to edge 4 matches x1 and gives {0, 0, 0, 1}. If
// edge 1 also connects to edge 0, the same match gives ch, {0, 0, 2, 1}, and edge 1 adds co.
constexpr RouteSlot kRouteSlots[3] = {
    {3, 1, {0, 2, 5}, {4, 0, 2}, {0, 0, 2, 1}, {0, 0, 3, 1}, 4, {0, 0, 0, 1}, 1, {1, 0, 1, 1}, 5, {1, 1, 1, 1}},
    {4, 0, {2, 5, 1}, {5, 1, 3}, {1, 0, 2, 1}, {1, 0, 3, 1}, 0, {0, 0, 1, 1}, 3, {0, 0, 0, 1}, 2, {0, 1, 1, 1}},
    {2, 5, {1, 3, 4}, {3, 4, 0}, {1, 1, 2, 1}, {0, 1, 2, 1}, 5, {0, 1, 0, 1}, 0, {0, 1, 1, 1}, 1, {1, 1, 1, 1}},
};

// Bridges, tested after each slot's column: the two slots' edges across the river.
struct BridgeRow
{
    // The edges of a row are opposite directions, such as 1 (west) of slot 0 and 0 (east) of slot
    // 1, so both name the same border. In these rows the river bit equals the edge number.
    uint8_t slotA, edgeA, riverBitA;
    uint8_t slotB, edgeB, riverBitB;
    // Only side and use are read for a bridge; the bit in front is a filler.
    SideRow look;
};
// Row n joins slot n to the next one, wrapping from 2 to 0, and BuildRoutePieces indexes it by the
// slot it has just finished.
constexpr BridgeRow kBridgeRows[3] = {
    {0, 1, 1, 1, 0, 0, {0, {4, 1, 0}, {1, 1, 0}}},
    {1, 4, 4, 2, 5, 5, {0, {0, 0, 3}, {0, 1, 1}}},
    {2, 2, 2, 0, 3, 3, {0, {5, 0, 2}, {1, 0, 1}}},
};

// Six edges of five connection bits fill bits 0 to 29 of a route word, which leaves the top two
// for flags.
constexpr uint32_t kAllEdgesBit = 1u << 30;
constexpr uint32_t kBridgeBit = 1u << 31;

// ---- Helpers.

void Clear(StrategicViewWeights& weights)
{
    weights = StrategicViewWeights{};
}

void Set(StrategicViewWeights& weights, int row, int column)
{
    weights.m[row][column] = 1.0f;
}

bool Bit(uint32_t word, int bit)
{
    // The bit must be 0 to 31, because shifting a 32-bit word by its width or more is undefined.
    return (word >> bit) & 1u;
}

// The cell's two art references, read with the neutral texture 2 past their arrays.
struct CellArt
{
    // Borrowed pointers: each function that makes a CellArt first returns if either one is null.
    const BlendEntry* blend;
    const BlendCornersEntry* corners;
    int32_t T(uint32_t index) const { return int32_t(GetBlendTexture(blend, index)); }
    int32_t K(uint32_t index) const { return int32_t(GetCornerTexture(corners, index)); }
};

// Appends terrain pieces and writes the blend textures. A piece past the record's room is
// dropped (the first ones kept); what would go on it goes to a scratch matrix.
class TerrainPieces
{
public:
    // Holds references only, so cell, art and counter must outlive it. The piece count lives in
    // the cell, which lets the water pieces continue after the river pieces though each builder
    // makes its own object.
    TerrainPieces(StrategicViewCell& cell, const CellArt& art, uint32_t& dropped)
        : m_Cell(cell), m_Art(art), m_Dropped(dropped)
    {
    }

    StrategicViewWeights& Append(int32_t texture)
    {
        // Two dropped pieces in a row get the same scratch matrix, so a caller's two references
        // may name one object. Nothing reads it back.
        if (m_Cell.m_nPieceCount >= kCellTerrainPieces)
        {
            ++m_Dropped;
            Clear(m_Scratch);
            return m_Scratch;
        }
        const int32_t n = m_Cell.m_nPieceCount++;
        m_Cell.m_anPieceTexture[n] = texture;
        // The matrix is handed out as it is, not cleared; ResetTerrainPieces must have zeroed it,
        // since callers only set ones.
        return m_Cell.m_aPieceWeights[n];
    }
    StrategicViewWeights& AppendT(uint32_t index) { return Append(m_Art.T(index)); }

    // The last write to an index wins, so the order of the calls sets the priority. This class
    // writes 0 to 4; 5 and 6 keep what ResetTerrainPieces gave them.
    void Blend(int index, uint32_t textureIndex) { m_Cell.m_anBlendTexture[index] = m_Art.T(textureIndex); }
    // Blend [0] = T[a + 1], [1] = T[b + 1], [2] = T[a + 2], [3] = T[b + 2], [4] = T[a + 3].
    void BlendGroup(uint32_t a, uint32_t b)
    {
        Blend(0, a + 1);
        Blend(1, b + 1);
        Blend(2, a + 2);
        Blend(3, b + 2);
        Blend(4, a + 3);
    }
    // Pieces T[a] and T[b]: (1, 1) and (0, 0) each on the second piece when its flag says so
    // (a flag of -1 sets nothing), (2, 3) on the first.
    void Pair(uint32_t a, uint32_t b, int oneOneOnSecond, int zeroZeroOnSecond)
    {
        // Both pieces are appended even if the second ends up with no element. Pair(13, 17, 1, 0)
        // puts (1, 1) on T[17], and (0, 0) and (2, 3) on T[13].
        StrategicViewWeights& first = AppendT(a);
        StrategicViewWeights& second = AppendT(b);
        // The sign is tested first because -1 would count as true in the choice below.
        if (oneOneOnSecond >= 0)
            Set(oneOneOnSecond ? second : first, 1, 1);
        if (zeroZeroOnSecond >= 0)
            Set(zeroZeroOnSecond ? second : first, 0, 0);
        Set(first, 2, 3);
    }
    void Single(uint32_t a, bool zeroZero, bool oneOne)
    {
        StrategicViewWeights& piece = AppendT(a);
        if (zeroZero)
            Set(piece, 0, 0);
        if (oneOne)
            Set(piece, 1, 1);
        Set(piece, 2, 3);
        // With one group passed twice, blends 0 and 1 are equal, and so are 2 and 3.
        BlendGroup(a, a);
    }

    // Far corners where a river or the water turns (shape bits 6 to 8): a K[1] and a K[2]
    // piece shared by every set bit.
    void FarCorners(uint32_t bits)
    {
        // Callers shift the shape word without masking it, so higher bits that mean something else
        // still arrive here and must be ignored.
        if ((bits & 7u) == 0)
            return;
        StrategicViewWeights& first = Append(m_Art.K(1));
        StrategicViewWeights& second = Append(m_Art.K(2));
        if (bits & 1u)
        {
            Set(first, 2, 2);
            Set(second, 2, 3);
            Blend(0, 4);
            Blend(1, 4);
            Blend(4, 10);
        }
        // Neighbouring bits share blend entries and the later one wins. With all three set,
        // entries 0 and 1 end as T[5], 2 and 3 as T[7], and 4 as T[11].
        if (bits & 2u)
        {
            Set(first, 1, 2);
            Set(second, 1, 3);
            Blend(0, 5);
            Blend(1, 5);
            Blend(2, 8);
            Blend(3, 8);
        }
        if (bits & 4u)
        {
            Set(first, 0, 2);
            Set(second, 0, 3);
            Blend(2, 7);
            Blend(3, 7);
            Blend(4, 11);
        }
    }
    // Far corners of land beyond two water plots (water bits 9 to 11): one K[2] piece.
    void FarLand(uint32_t bits)
    {
        if ((bits & 7u) == 0)
            return;
        // One piece serves all set bits: water shape 0xE00 arrives as 7 and sets (2, 3), (1, 3)
        // and (0, 3) on it.
        StrategicViewWeights& piece = Append(m_Art.K(2));
        if (bits & 1u)
        {
            Set(piece, 2, 3);
            Blend(0, 4);
            Blend(1, 4);
            Blend(4, 10);
        }
        if (bits & 2u)
        {
            Set(piece, 1, 3);
            Blend(0, 5);
            Blend(1, 5);
            Blend(2, 8);
            Blend(3, 8);
        }
        if (bits & 4u)
        {
            Set(piece, 0, 3);
            Blend(2, 7);
            Blend(3, 7);
            Blend(4, 11);
        }
    }

private:
    StrategicViewCell& m_Cell;
    const CellArt& m_Art;
    uint32_t& m_Dropped;
    StrategicViewWeights m_Scratch;
};

uint32_t RouteGroup(uint32_t word, uint32_t edge)
{
    // Edge 5 reads bits 25 to 29; the mask keeps the two flag bits out of its group.
    return (word >> (5 * edge)) & 0x1Fu;
}

// One connection from edge a to edge b; with bit 30 set no single connection counts.
bool Connects(uint32_t word, uint32_t a, uint32_t b)
{
    // An edge has no bit for itself. Without this test 3 to 3 would read bit 17, which belongs to
    // 3 to 2, and 0 to 0 would wrap below zero.
    if (a == b || (word & kAllEdgesBit))
        return false;
    // A group skips its own edge, so targets above it move down by one: 3 to 1 is bit 16, 3 to 4
    // is bit 18.
    return Bit(word, int(5 * a + (b < a ? b : b - 1)));
}

// The edge connects to any of the three far edges, or to every edge through bit 30.
bool ConnectsAny(uint32_t word, uint32_t edge, const uint8_t (&targets)[3])
{
    // Connects answers false for such a word, so one non-empty group stands for a link to the far
    // edges.
    if (word & kAllEdgesBit)
        return RouteGroup(word, edge) != 0;
    return Connects(word, edge, targets[0]) || Connects(word, edge, targets[1]) || Connects(word, edge, targets[2]);
}
} // namespace

// Must run before BuildLayerWeights and BuildOwnerBorder, which only set ones and would otherwise
// add to the previous weights. A cell without both art references is left untouched.
void StrategicViewCellGrid::ResetLayerBlocks(int64_t x, int64_t y)
{
    StrategicViewCell* cell = GetCell(x, y);
    if (!cell || !cell->m_pTerrainBlend || !cell->m_pTerrainBlendCorners)
        return;
    const CellArt art{cell->m_pTerrainBlend, cell->m_pTerrainBlendCorners};
    for (StrategicViewWeights& weights : cell->m_aOwnerBorder)
        Clear(weights);
    for (StrategicViewLayerBlock& block : cell->m_aLayer)
    {
        const int32_t textures[4] = {art.T(1), art.T(2), art.T(3), art.K(0)};
        std::memcpy(block.m_anTexture, textures, sizeof textures);
        for (StrategicViewWeights& weights : block.m_aWeights)
            Clear(weights);
    }
}

// Shifts the code before narrowing it to 32 bits, because block 4 sits in bits 45 to 53. A border
// code of 1 << 11 becomes bit 2 for block 0 and sets (0, 2) in matrix 2.
void StrategicViewCellGrid::BuildLayerWeights(int32_t block, int64_t x, int64_t y)
{
    StrategicViewCell* cell = GetCell(x, y);
    if (!cell || !cell->m_pTerrainBlend || !cell->m_pTerrainBlendCorners || block < 0 || block >= kCellLayerBlocks)
        return;
    // Block 0 is border-code layer 1 (visibility), blocks 1 to 4 layers 2 to 5.
    const uint32_t code = uint32_t(cell->m_uBorderCode >> (9 * (block + 1))) & 0x1FFu;
    StrategicViewLayerBlock& target = cell->m_aLayer[block];
    for (const WeightElement& e : kLayerElements)
        if (Bit(code, e.bit))
        {
            Set(target.m_aWeights[e.matrix], e.row, e.column);
            // Layer bits are only added, here and in BuildOwnerBorder; the two reset functions
            // don't clear them.
            cell->m_uLayers |= kLayerBlockBits[block];
        }
}

// Uses the lowest nine bits of the border code. The river and water shapes must already be
// classified, as they pick the matrix.
void StrategicViewCellGrid::BuildOwnerBorder(int64_t x, int64_t y)
{
    StrategicViewCell* cell = GetCell(x, y);
    if (!cell || !cell->m_pTerrainBlend || !cell->m_pTerrainBlendCorners)
        return;
    const uint32_t code = uint32_t(cell->m_uBorderCode) & 0x1FFu;
    const uint32_t river = cell->m_uRiverShape;
    const uint32_t water = cell->m_uWaterShape;
    for (const OwnerBorderElement& row : kOwnerBorderElements)
        if (Bit(code, row.element.bit))
        {
            const bool moved = (river & row.riverMask) != 0 || (water & row.waterMask) != 0;
            Set(cell->m_aOwnerBorder[moved ? row.otherMatrix : row.element.matrix], row.element.row,
                row.element.column);
            cell->m_uLayers |= kLayerOwnerBorder;
        }
}

// Empties the record that the river and water builders append to, so it has to come before both. A
// cell without art still loses its old pieces and ends with count 0 and zeroed textures.
void StrategicViewCellGrid::ResetTerrainPieces(int64_t x, int64_t y)
{
    StrategicViewCell* cell = GetCell(x, y);
    if (!cell)
        return;
    std::memset(cell->m_anPieceTexture, 0, sizeof cell->m_anPieceTexture);
    for (StrategicViewWeights& weights : cell->m_aPieceWeights)
        Clear(weights);
    cell->m_nPieceCount = 0;
    std::memset(cell->m_anBlendTexture, 0, sizeof cell->m_anBlendTexture);
    if (!cell->m_pTerrainBlend || !cell->m_pTerrainBlendCorners)
        return;
    const CellArt art{cell->m_pTerrainBlend, cell->m_pTerrainBlendCorners};
    // Defaults for a corner where no piece writes a blend.
    const int32_t blends[kCellBlendTextures] = {art.T(1), art.T(1), art.T(2), art.T(2), art.T(3), art.K(0), art.K(3)};
    std::memcpy(cell->m_anBlendTexture, blends, sizeof blends);
}

void StrategicViewCellGrid::BuildRiverPieces(int64_t x, int64_t y)
{
    StrategicViewCell* cell = GetCell(x, y);
    if (!cell || !cell->m_pTerrainBlend || !cell->m_pTerrainBlendCorners)
        return;
    const CellArt art{cell->m_pTerrainBlend, cell->m_pTerrainBlendCorners};
    // The counter belongs to the grid, so it adds up over all cells built.
    TerrainPieces pieces(*cell, art, m_uDroppedPieces);
    const uint32_t river = cell->m_uRiverShape;
    const uint32_t water = cell->m_uWaterShape;
    const bool bit9 = Bit(river, 9);
    const bool bit10 = Bit(river, 10);
    for (const RiverRow& row : kRiverRows)
    {
        if (row.value != (river & 0x3Fu))
            continue;
        // Leaves the loop with no piece or blend, because BuildWaterPieces draws the combined
        // shape: river value 8 is skipped at water bit 4, and there case 16 sees river bit 3 and
        // takes textures 45 and 49. Values 16 and 32 pair with cases 32 and 8 in the same way.
        if (water & row.skipWater)
            break;
        switch (row.group)
        {
        case PieceGroup::A:
            pieces.Pair(row.a, row.b, bit9, bit10);
            pieces.BlendGroup(row.a, row.b);
            break;
        case PieceGroup::B:
            pieces.Pair(row.a, row.b, bit10, bit9);
            pieces.BlendGroup(row.a, row.b);
            break;
        case PieceGroup::Single:
            pieces.Single(row.a, true, true);
            break;
        case PieceGroup::ThreeWay:
        {
            // Each of the three pieces gets its own element of row 1 and (2, 3). The shape bits
            // pick the texture here, so only the chosen one of a pair is appended.
            StrategicViewWeights& northEast = pieces.AppendT(bit9 ? 17 : 13);
            Set(northEast, 1, 0);
            Set(northEast, 2, 3);
            StrategicViewWeights& south = pieces.AppendT(bit10 ? 25 : 21);
            Set(south, 1, 1);
            Set(south, 2, 3);
            StrategicViewWeights& northWest = pieces.AppendT(29);
            Set(northWest, 1, 2);
            Set(northWest, 2, 3);
            // The same offsets as in BlendGroup, taken from three groups: 13 + 1, 17 + 1, 21 + 2,
            // 25 + 2 and 29 + 3.
            pieces.Blend(0, 14);
            pieces.Blend(1, 18);
            pieces.Blend(2, 23);
            pieces.Blend(3, 27);
            pieces.Blend(4, 32);
            break;
        }
        }
        break;
    }
    // Outside the loop, so far corners are drawn even when no row matched or the row was skipped.
    pieces.FarCorners(river >> 6);
}

void StrategicViewCellGrid::BuildWaterPieces(int64_t x, int64_t y)
{
    StrategicViewCell* cell = GetCell(x, y);
    if (!cell || !cell->m_pTerrainBlend || !cell->m_pTerrainBlendCorners)
        return;
    const CellArt art{cell->m_pTerrainBlend, cell->m_pTerrainBlendCorners};
    TerrainPieces pieces(*cell, art, m_uDroppedPieces);
    const uint32_t river = cell->m_uRiverShape;
    const uint32_t water = cell->m_uWaterShape;
    // Bits 12 and 13 choose between two pieces here as river bits 9 and 10 do in BuildRiverPieces.
    const bool bit12 = Bit(water, 12);
    const bool bit13 = Bit(water, 13);
    // Only a single set bit has a case. Zero or several bits fall to the default, and the far
    // corners below still run.
    switch (water & 0x3Fu)
    {
    case 1:
        // The -1 leaves (0, 0) unset; cases 8 and 16 leave out (1, 1) instead.
        pieces.Pair(13, 17, bit12, -1);
        pieces.BlendGroup(13, 17);
        break;
    case 2:
        pieces.Pair(21, 25, bit13, -1);
        pieces.BlendGroup(21, 25);
        break;
    case 4:
        pieces.Single(29, false, true);
        break;
    case 8:
        // A river on this bit adds a second edge to the corner, so the blends mix the groups at
        // 13, 17, 21, 25 and 29 instead of coming from one pair.
        if (Bit(river, 2))
        {
            pieces.Blend(0, 14);
            pieces.Blend(1, 18);
            // Both textures are appended whichever gets (1, 0), and (2, 3) stays on T[21]. With
            // T[29] this takes three pieces of the record's room.
            StrategicViewWeights& first = pieces.AppendT(21);
            StrategicViewWeights& second = pieces.AppendT(25);
            Set(bit13 ? second : first, 1, 0);
            Set(first, 2, 3);
            pieces.Blend(2, 23);
            pieces.Blend(3, 27);
            StrategicViewWeights& last = pieces.AppendT(29);
            Set(last, 1, 1);
            Set(last, 2, 3);
            pieces.Blend(4, 32);
        }
        else
        {
            // The river variant only moves the base: 73 and 77 instead of 13 and 17.
            const uint32_t a = Bit(river, 5) ? 73 : 13;
            pieces.Pair(a, a + 4, -1, bit13);
            pieces.BlendGroup(a, a + 4);
        }
        break;
    case 16:
        if (Bit(river, 0))
        {
            StrategicViewWeights& first = pieces.AppendT(bit12 ? 17 : 13);
            Set(first, 1, 0);
            Set(first, 2, 3);
            pieces.Blend(0, 14);
            pieces.Blend(1, 18);
            pieces.Blend(2, 23);
            pieces.Blend(3, 27);
            StrategicViewWeights& last = pieces.AppendT(29);
            Set(last, 1, 1);
            Set(last, 2, 3);
            pieces.Blend(4, 32);
        }
        else
        {
            const uint32_t a = Bit(river, 3) ? 45 : 21;
            pieces.Pair(a, a + 4, -1, bit12);
            pieces.BlendGroup(a, a + 4);
        }
        break;
    case 32:
        if (Bit(river, 1))
        {
            // Takes one piece from each pair, picked by bits 12 and 13, so two pieces are enough
            // here.
            StrategicViewWeights& first = pieces.AppendT(bit12 ? 17 : 13);
            Set(first, 1, 0);
            Set(first, 2, 3);
            pieces.Blend(0, 14);
            pieces.Blend(1, 18);
            StrategicViewWeights& second = pieces.AppendT(bit13 ? 25 : 21);
            Set(second, 1, 1);
            Set(second, 2, 3);
            pieces.Blend(2, 23);
            pieces.Blend(3, 27);
            pieces.Blend(4, 32);
        }
        else
            pieces.Single(Bit(river, 4) ? 113 : 29, true, false);
        break;
    default:
        break;
    }
    pieces.FarCorners(water >> 6);
    // Runs last, so its blends replace those of FarCorners where both write the same entry.
    pieces.FarLand(water >> 9);
}

// Adds pieces after those already counted, so a rebuild needs the count back at 0 first.
void StrategicViewCellGrid::BuildCliffPieces(int64_t x, int64_t y)
{
    StrategicViewCell* cell = GetCell(x, y);
    if (!cell || !cell->m_pTerrainBlend || !cell->m_pTerrainBlendCorners || cell->m_uCliffs == 0)
        return;
    // One slot with cliff art is enough to go on; the pieces are dropped only when all three have
    // none.
    if (!cell->m_pCliffArt[0] && !cell->m_pCliffArt[1] && !cell->m_pCliffArt[2])
        return;
    for (const SideRow& row : kCliffRows)
    {
        if (!Bit(cell->m_uCliffs, row.bit))
            continue;
        if (cell->m_nCliffPieceCount >= kCellCliffPieces)
        {
            ++m_uDroppedPieces;
            // Goes on rather than stopping, so that each further set bit is counted as dropped.
            continue;
        }
        const int32_t n = cell->m_nCliffPieceCount++;
        for (int slot = 0; slot < 3; ++slot)
        {
            cell->m_aCliffSide[n][slot] = row.side[slot];
            cell->m_aCliffUse[n][slot] = row.use[slot];
        }
    }
}

// Each slot fills its own column of the piece list from its route word, at most three records. It
// writes the columns independently, so piece 0 may hold different kinds of record in different
// slots.
void StrategicViewCellGrid::BuildRoutePieces(int64_t x, int64_t y)
{
    StrategicViewCell* cell = GetCell(x, y);
    if (!cell || !cell->m_pTerrainBlend || !cell->m_pTerrainBlendCorners)
        return;
    for (int slot = 0; slot < 3; ++slot)
    {
        const RouteSlot& table = kRouteSlots[slot];
        const uint32_t word = cell->m_uRoutes[slot];
        int32_t count = 0;
        auto append = [&](const RouteRecord& record) {
            if (count >= kCellRoutePieces)
            {
                ++m_uDroppedPieces;
                return;
            }
            for (int i = 0; i < 4; ++i)
                cell->m_aRoutePiece[count][slot][i] = record[i];
            ++count;
        };
        // Both results are needed before anything is appended, because each edge's short
        // connections choose their record by whether the other edge reaches far.
        const bool h = ConnectsAny(word, table.first, table.firstFar);
        const bool o = ConnectsAny(word, table.second, table.secondFar);
        if (h)
            append(table.ch);
        else
        {
            // Both tests may hold and append two records. A word with the all-edges bit gets none
            // here, since Connects is false for it; such a word yields only ch and co.
            if (Connects(word, table.first, table.x1))
                append(o ? table.ch : table.d1);
            if (Connects(word, table.first, table.x2))
                append(o ? table.ch : table.d2);
        }
        if (o)
            append(table.co);
        else if (Connects(word, table.second, table.y))
            append(h ? table.co : table.d3);
        // The cell's count is the longest column. Entries below it in a shorter column keep what
        // they held before.
        if (count > cell->m_nRoutePieceCount)
            cell->m_nRoutePieceCount = count;

        // A bridge where both plots across a river edge carry the bridge flag and a route from
        // that edge.
        const BridgeRow& bridge = kBridgeRows[slot];
        auto crosses = [&](uint8_t s, uint8_t edge, uint8_t riverBit) {
            const uint32_t w = cell->m_uRoutes[s];
            // The group test doesn't ask where the route leads, so any connection from that edge
            // counts, also in an all-edges word.
            return (w & kBridgeBit) && RouteGroup(w, edge) != 0 && Bit(cell->m_uRivers, riverBit);
        };
        // Both sides must agree, so a bridge flag on one plot alone draws nothing. Past the room
        // for bridges the match is ignored and, unlike other pieces, not added to the dropped
        // count.
        if (crosses(bridge.slotA, bridge.edgeA, bridge.riverBitA) &&
            crosses(bridge.slotB, bridge.edgeB, bridge.riverBitB) && cell->m_nBridgeCount < kCellBridges)
        {
            const int32_t n = cell->m_nBridgeCount++;
            for (int s = 0; s < 3; ++s)
            {
                cell->m_aBridgeSide[n][s] = bridge.look.side[s];
                cell->m_aBridgeUse[n][s] = bridge.look.use[s];
            }
        }
    }
}
} // namespace StrategicView
