// What pattern the three plots of a corner form: the border code of six layers, the river and
// water shapes, the slots outside the map, and the random choice of each corner's blend art.
#include "Graphics/WorldView/StrategicView/Grid/StrategicViewCellGrid.h"

#include "Graphics/Libraries/StrategicViewLibraries.h"
#include "Types/Math/TinyMT.h"

#include <cmath>

namespace StrategicView
{
namespace
{
// The cell edges by their bits in a cell edge mask.
constexpr uint32_t kSouthEdge = 0x03;
constexpr uint32_t kNorthEastEdge = 0x0C;
constexpr uint32_t kNorthWestEdge = 0x30;

// A cell and its six neighbours. Each far corner's plot is held by two neighbours (X1 by the
// north-east one's slot 0 and the east one's slot 2, X2 by the south-east one's slot 1 and the
// south-west one's slot 0, X3 by the west one's slot 2 and the north-west one's slot 1); the
// cell's own slots are read from the neighbours where the rules name them, which differs from
// the cell's own copy only along the filled edge rows.
struct Neighbourhood
{
    const StrategicViewCell* c;
    const StrategicViewCell* ne;
    const StrategicViewCell* e;
    const StrategicViewCell* se;
    const StrategicViewCell* sw;
    const StrategicViewCell* w;
    const StrategicViewCell* nw;
};

Neighbourhood Gather(const StrategicViewCellGrid& grid, int64_t x, int64_t y)
{
    using namespace HexMath;
    auto at = [&](int32_t direction) {
        const OffsetPoint p = OffsetNeighbour(kEvenRowsShifted, direction, x, y);
        return grid.GetCell(p.x, p.y);
    };
    return {grid.GetCell(x, y), at(kNorthEast), at(kEast), at(kSouthEast), at(kSouthWest), at(kWest), at(kNorthWest)};
}

bool IsWater(int32_t category)
{
    return StrategicView_IsWaterCategory(category);
}
bool IsCoast(int32_t category)
{
    return category == kCellCategoryCoast;
}
bool IsSetLand(int32_t category)
{
    return !IsWater(category) && category != kCellCategoryUnset;
}
bool HasRiver(const StrategicViewCell* cell, uint32_t edge)
{
    return (cell->m_uRivers & edge) == edge;
}
bool HasRiverBits(const StrategicViewCell* cell, uint32_t edge)
{
    return (cell->m_uRivers & edge) != 0;
}

// A slot's value in one border layer; -1 is the one unset value.
int32_t LayerValue(const StrategicViewCell* cell, int32_t layer, int slot)
{
    switch (layer)
    {
    case 0:
        return cell->m_nOwner[slot];
    case 1:
        return cell->m_nVisibility[slot] == 2 ? 2 : -1;
    default:
        return cell->m_nArea[layer - 2][slot];
    }
}

// The nine bits of one layer.
uint64_t LayerCode(const Neighbourhood& n, int32_t layer)
{
    auto v = [layer](const StrategicViewCell* cell, int slot) { return LayerValue(cell, layer, slot); };
    const int32_t a = v(n.c, 0);
    const int32_t b = v(n.c, 1);
    const int32_t c = v(n.c, 2);
    // At a far corner the two plots of the edge agree, and the far plot (both copies)
    // differs: the border turns there without touching this corner.
    auto farTurn = [](int32_t p, int32_t q, int32_t far1, int32_t far2) {
        return p == q && p != -1 && p != far1 && p != far2;
    };
    uint64_t code = 0;
    code |= uint64_t(a != -1 && a != b && a != c) << 0;
    code |= uint64_t(b != -1 && b != a && b != c) << 1;
    code |= uint64_t(c != -1 && c != a && c != b) << 2;
    code |= uint64_t(b != -1 && b == c && b != a) << 3;
    code |= uint64_t(a != -1 && a == c && a != b) << 4;
    code |= uint64_t(a != -1 && a == b && a != c) << 5;
    code |= uint64_t(farTurn(v(n.ne, 1), v(n.e, 1), v(n.ne, 0), v(n.e, 2))) << 6;
    code |= uint64_t(farTurn(v(n.se, 2), v(n.sw, 2), v(n.se, 1), v(n.sw, 0))) << 7;
    code |= uint64_t(farTurn(v(n.w, 0), v(n.nw, 0), v(n.w, 2), v(n.nw, 1))) << 8;
    return code;
}

uint16_t RiverShape(const Neighbourhood& n)
{
    const int32_t* cat = n.c->m_nTerrainCategory;
    const bool ne = HasRiver(n.c, kNorthEastEdge);
    const bool s = HasRiver(n.c, kSouthEdge);
    const bool nw = HasRiver(n.c, kNorthWestEdge);
    // Rivers meeting each far corner from the cell's neighbours.
    const bool farNeA = HasRiver(n.ne, kSouthEdge);
    const bool farNeB = HasRiver(n.e, kNorthWestEdge);
    const bool farSA = HasRiver(n.se, kNorthWestEdge);
    const bool farSB = HasRiver(n.sw, kNorthEastEdge);
    const bool farNwA = HasRiver(n.w, kNorthEastEdge);
    const bool farNwB = HasRiver(n.nw, kSouthEdge);
    const bool x1Coast = IsCoast(n.ne->m_nTerrainCategory[0]) && IsCoast(n.e->m_nTerrainCategory[2]);
    const bool x2Coast = IsCoast(n.se->m_nTerrainCategory[1]) && IsCoast(n.sw->m_nTerrainCategory[0]);
    const bool x3Coast = IsCoast(n.w->m_nTerrainCategory[2]) && IsCoast(n.nw->m_nTerrainCategory[1]);

    const bool joinedNe = ne && (farNeA || farNeB || x1Coast) && (s || nw || IsCoast(cat[1]));
    const bool joinedS = s && (farSA || farSB || x2Coast) && (ne || nw || IsCoast(cat[2]));
    const bool joinedNw = nw && (farNwA || farNwB || x3Coast) && (ne || s || IsCoast(cat[0]));
    uint16_t shape = 0;
    shape |= uint16_t(joinedNe) << 0;
    shape |= uint16_t(joinedS) << 1;
    shape |= uint16_t(joinedNw) << 2;
    shape |= uint16_t(ne && !joinedNe) << 3;
    shape |= uint16_t(s && !joinedS) << 4;
    shape |= uint16_t(nw && !joinedNw) << 5;
    shape |= uint16_t(!ne && farNeA && farNeB) << 6;
    shape |= uint16_t(!s && farSA && farSB) << 7;
    shape |= uint16_t(!nw && farNwA && farNwB) << 8;
    shape |= uint16_t(IsSetLand(cat[0]) && (s || IsCoast(cat[1])) && (farSA || IsCoast(n.se->m_nTerrainCategory[1])))
             << 9;
    shape |= uint16_t(IsSetLand(cat[1]) && (s || IsCoast(cat[0])) && (farSB || IsCoast(n.sw->m_nTerrainCategory[0])))
             << 10;
    return shape;
}

uint16_t WaterShape(const Neighbourhood& n, uint16_t riverShape)
{
    const int32_t* cat = n.c->m_nTerrainCategory;
    const bool w0 = IsWater(cat[0]);
    const bool w1 = IsWater(cat[1]);
    const bool w2 = IsWater(cat[2]);
    // A far plot is water, or land, only when both of its copies agree.
    auto both = [](bool p, bool q) { return p && q; };
    const bool x1Water = both(IsWater(n.ne->m_nTerrainCategory[0]), IsWater(n.e->m_nTerrainCategory[2]));
    const bool x1Land = both(!IsWater(n.ne->m_nTerrainCategory[0]), !IsWater(n.e->m_nTerrainCategory[2]));
    const bool x2Water = both(IsWater(n.se->m_nTerrainCategory[1]), IsWater(n.sw->m_nTerrainCategory[0]));
    const bool x2Land = both(!IsWater(n.se->m_nTerrainCategory[1]), !IsWater(n.sw->m_nTerrainCategory[0]));
    const bool x3Water = both(IsWater(n.w->m_nTerrainCategory[2]), IsWater(n.nw->m_nTerrainCategory[1]));
    const bool x3Land = both(!IsWater(n.w->m_nTerrainCategory[2]), !IsWater(n.nw->m_nTerrainCategory[1]));
    // The edge's own two plots as the neighbours beyond it hold them.
    const bool neWater0 = IsWater(n.e->m_nTerrainCategory[1]);
    const bool neWater2 = IsWater(n.ne->m_nTerrainCategory[1]);
    const bool sWater0 = IsWater(n.se->m_nTerrainCategory[2]);
    const bool sWater1 = IsWater(n.sw->m_nTerrainCategory[2]);
    const bool nwWater1 = IsWater(n.w->m_nTerrainCategory[0]);
    const bool nwWater2 = IsWater(n.nw->m_nTerrainCategory[0]);
    const bool neBits = HasRiverBits(n.c, kNorthEastEdge);
    const bool sBits = HasRiverBits(n.c, kSouthEdge);
    const bool nwBits = HasRiverBits(n.c, kNorthWestEdge);

    uint16_t shape = 0;
    shape |= uint16_t(!w0 && w1 && w2) << 0;
    shape |= uint16_t(!w1 && w0 && w2) << 1;
    shape |= uint16_t(!w2 && w0 && w1) << 2;
    shape |= uint16_t(w0 && !w1 && !w2) << 3;
    shape |= uint16_t(w1 && !w0 && !w2) << 4;
    shape |= uint16_t(w2 && !w0 && !w1) << 5;
    shape |= uint16_t(x1Water && !neWater0 && !neWater2 && !neBits) << 6;
    shape |= uint16_t(x2Water && !sWater0 && !sWater1 && !sBits) << 7;
    shape |= uint16_t(x3Water && !nwWater1 && !nwWater2 && !nwBits) << 8;
    shape |= uint16_t(neWater0 && neWater2 && x1Land && !neBits) << 9;
    shape |= uint16_t(sWater0 && sWater1 && x2Land && !sBits) << 10;
    shape |= uint16_t(nwWater1 && nwWater2 && x3Land && !nwBits) << 11;
    shape |= uint16_t((riverShape >> 9) & 1) << 12;
    shape |= uint16_t((riverShape >> 10) & 1) << 13;
    return shape;
}

// The five terrain values of a slot, copied together into the slots outside the map.
void CopyTerrain(StrategicViewCell& to, int toSlot, const StrategicViewCell& from, int fromSlot)
{
    to.m_nTerrainCategory[toSlot] = from.m_nTerrainCategory[fromSlot];
    to.m_nTerrainType[toSlot] = from.m_nTerrainType[fromSlot];
    to.m_nTerrainEntry[toSlot] = from.m_nTerrainEntry[fromSlot];
    to.m_pVisibleSprite[toSlot] = from.m_pVisibleSprite[fromSlot];
    to.m_pRevealedSprite[toSlot] = from.m_pRevealedSprite[fromSlot];
}

// floor(f x count), kept below count (f may round up to 1).
size_t Pick(float f, size_t count)
{
    const double scaled = std::floor(double(f) * double(count));
    const size_t index = scaled > 0.0 ? size_t(scaled) : 0;
    return index < count ? index : count - 1;
}

bool HasEveryBit(const BlendEntry* blend, uint32_t bits)
{
    return (GetBlendType(blend) & bits) == bits;
}
} // namespace

void StrategicViewCellGrid::ClassifyBorders(int64_t x, int64_t y)
{
    if (IsEmpty())
        return;
    const Neighbourhood n = Gather(*this, x, y);
    uint64_t code = 0;
    for (int32_t layer = 0; layer < 6; ++layer)
        code |= LayerCode(n, layer) << (9 * layer);
    GetCell(x, y)->m_uBorderCode = code;
}

void StrategicViewCellGrid::ClassifyTerrainShape(int64_t x, int64_t y)
{
    if (IsEmpty())
        return;
    const Neighbourhood n = Gather(*this, x, y);
    StrategicViewCell& cell = *GetCell(x, y);
    cell.m_uRiverShape = 0;
    cell.m_uWaterShape = 0;
    const uint16_t river = RiverShape(n);
    cell.m_uRiverShape = river;
    cell.m_uWaterShape = WaterShape(n, river);
}

void StrategicViewCellGrid::FillEdgeRows()
{
    if (IsEmpty())
        return;
    const int64_t top = m_nHeight - 1;
    for (int64_t x = 0; x < m_nWidth; ++x)
    {
        // Below the map: each outer slot takes the north plot of the corner beside it when
        // that one's category is higher (ocean over coast over mountains over hills over flat,
        // and the unset 5 over all), so coasts run on past the edge.
        StrategicViewCell& bottom = *GetCell(x, 0);
        const StrategicViewCell& east = *GetCell(x + 1, 0);
        const StrategicViewCell& west = *GetCell(x - 1, 0);
        const uint32_t own = uint32_t(bottom.m_nTerrainCategory[2]);
        const StrategicViewCell& source0 = uint32_t(east.m_nTerrainCategory[2]) > own ? east : bottom;
        const StrategicViewCell& source1 = uint32_t(west.m_nTerrainCategory[2]) > own ? west : bottom;
        CopyTerrain(bottom, 0, source0, 2);
        CopyTerrain(bottom, 1, source1, 2);
        bottom.m_uDirty |= kDirtyPlotData | kDirtyTerrainShape;

        StrategicViewCell& above = *GetCell(x, top);
        const int from = uint32_t(above.m_nTerrainCategory[1]) >= uint32_t(above.m_nTerrainCategory[0]) ? 1 : 0;
        CopyTerrain(above, 2, above, from);
        above.m_uDirty |= kDirtyPlotData | kDirtyTerrainShape;
    }
}

void StrategicViewCellGrid::AssignCellArt(const std::vector<StrategicViewTerrainBlendArt>& blends,
                                          const std::vector<const BlendCornersEntry*>& corners, Math::TinyMT& random,
                                          uint32_t seed)
{
    random.Seed(seed);
    if (IsEmpty())
        return;
    const int64_t width = m_nWidth;
    const int64_t height = m_nHeight;
    for (int64_t y = 0; y < height; ++y)
        for (int64_t x = 0; x < width; ++x)
        {
            StrategicViewCell& cell = *GetCell(x, y);
            cell.m_uDirty |= kDirtyPlotData;
            ClassifyTerrainShape(x, y);
            uint32_t wanted = 1;
            if (cell.m_uRiverShape & 0x07)
                wanted = 3;
            if (cell.m_uRiverShape & 0x38)
                wanted = 7;
            if ((cell.m_uWaterShape & 0xFFF) != 0 || cell.m_uCliffs != 0)
                wanted |= 2;

            // The candidates run from the first blend of every wanted bit up to the next one
            // that is also straight (bit 16), which starts a range of its own.
            size_t first = 0;
            while (first < blends.size() && !HasEveryBit(blends[first].blend, wanted))
                ++first;
            if (first == blends.size())
                continue;
            size_t end = first + 1;
            while (end < blends.size() && !HasEveryBit(blends[end].blend, wanted | 16))
                ++end;
            const StrategicViewTerrainBlendArt& chosen = blends[first + Pick(random.NextFloat(), end - first)];
            if (!chosen.blend)
                continue;
            cell.m_pTerrainBlend = chosen.blend;
            const float cornerDraw = random.NextFloat();
            const BlendCornersEntry* corner = corners.empty() ? nullptr : corners[Pick(cornerDraw, corners.size())];
            if (!corner)
                continue;
            cell.m_pTerrainBlendCorners = corner;

            // The seam columns and rows show the same art on both sides until their own turn.
            auto copyTo = [&](int64_t cx, int64_t cy) {
                StrategicViewCell& copy = *GetCell(cx, cy);
                copy.m_pTerrainBlend = chosen.blend;
                copy.m_pTerrainBlendCorners = corner;
            };
            if (x == 0)
                copyTo(width - 1, y);
            if (y == 0)
                copyTo(x, height - 1);
            if (x == 0 && y == 0)
                copyTo(width - 1, height - 1);

            if (cell.m_uCliffs != 0)
            {
                if (!chosen.cliffs.empty() && chosen.cliffs.front())
                    for (const RouteEntry*& art : cell.m_pCliffArt)
                        if (!art)
                            art = chosen.cliffs.front();
                // Cliffs without any art would draw nothing but still ask for cliff blends.
                if (!cell.m_pCliffArt[0] && !cell.m_pCliffArt[1] && !cell.m_pCliffArt[2])
                    cell.m_uCliffs = 0;
            }
        }
}
} // namespace StrategicView
