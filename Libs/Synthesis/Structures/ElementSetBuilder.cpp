/*
 * Scatters multi-hex elements over a hex map from a seed and stores them as a placement structure.
 * BuildElementSet runs PlaceElements twice, first to count and then to fill an array of that size.
 * PlaceElements visits the cells row by row, tries the element types in a shuffled order and their
 * rotations in another, and asks ElementFits to test the whole footprint. Each placement marks the
 * occupancy grid that later tests read, so results depend on visiting order, and the two passes
 * agree only if they start from equal marks and draw the same random numbers.
 */
#include "Synthesis/Structures/ElementSetBuilder.h"

#include "Synthesis/Structures/StructureBuildRecord.h"

#include "Types/Math/TinyMT.h"

#include <cstring>

namespace Synthesis
{
namespace
{
// Unit cube steps, each summing to zero, that FootprintOrder scales to get the ring corners. Their
// order fixes which footprint index means which hex, so reordering them would change the meaning
// of every footprint.
constexpr int32_t kCorners[6][3] = {{1, -1, 0}, {0, -1, 1}, {-1, 0, 1}, {-1, 1, 0}, {0, 1, -1}, {1, 0, -1}};
// Must stay a power of two: PlaceElements picks a list with the mask 63, which has to change along
// with this.
constexpr uint32_t kTypeOrders = 64;

// Puts a 3x3 rotation into a 4x4 matrix whose last row, the translation, is zero until Translated
// fills it.
constexpr IntMatrix4 Rotation(const int32_t (&r)[3][3])
{
    IntMatrix4 out{};
    for (int i = 0; i < 3; ++i)
        for (int j = 0; j < 3; ++j)
            out.m[i][j] = r[i][j];
    out.m[3][3] = 1;
    return out;
}

// Row i holds where input component i goes: out_j = sum_i in_i * m[i][j].
constexpr IntMatrix4 kRotations[6] = {
    Rotation({{1, 0, 0}, {0, 1, 0}, {0, 0, 1}}),    // (q, r, s)
    Rotation({{0, 0, -1}, {-1, 0, 0}, {0, -1, 0}}), // (-r, -s, -q)
    Rotation({{0, 1, 0}, {0, 0, 1}, {1, 0, 0}}),    // (s, q, r)
    Rotation({{0, 1, 1}, {1, 0, 1}, {1, 1, 0}}),    // (-q, -r, -s) on the plane q + r + s = 0
    Rotation({{0, 0, 1}, {1, 0, 0}, {0, 1, 0}}),    // (r, s, q)
    Rotation({{0, -1, 0}, {0, 0, -1}, {-1, 0, 0}}), // (-s, -q, -r)
};

// Row-vector product. With w = 1 the translation is added, for positions; with w = 0 it drops out,
// for directions. Example: rotation 1 about the centre (5, 2, -7) turns the offset (1, -1, 0) into
// (1, 0, -1) and so gives (6, 2, -8).
void Transform(const IntMatrix4& m, const int32_t in[3], int32_t w, int32_t out[3])
{
    for (int j = 0; j < 3; ++j)
        out[j] = in[0] * m.m[0][j] + in[1] * m.m[1][j] + in[2] * m.m[2][j] + w * m.m[3][j];
}

IntMatrix4 Translated(const IntMatrix4& rotation, int32_t q, int32_t r, int32_t s)
{
    IntMatrix4 out = rotation;
    out.m[3][0] = q;
    out.m[3][1] = r;
    out.m[3][2] = s;
    out.m[3][3] = 1;
    return out;
}

// Finds the occupancy mark of a cube position, or null when there is no grid, no map cell there,
// or the grid is too small. Callers treat null as unoccupied and unmarkable.
uint16_t* OccupancyAt(ShortGridPayload* grid, const HexMap& map, int32_t q, int32_t r)
{
    if (!grid || !grid->cells || r < 0 || r >= grid->height)
        return nullptr;
    const HexMapCell* cell = CellAtCube(map, q, r);
    if (!cell)
        return nullptr;
    // The column comes from the cell that was found, not from q, so it is the column CellAtCube
    // resolved to.
    const int64_t index = cell - map.cells;
    const int32_t x = static_cast<int32_t>(index % map.width);
    if (x >= grid->width)
        return nullptr;
    return &grid->cells[static_cast<int64_t>(r) * grid->width + x];
}

// An edge belongs to two hexes and may be recorded on either, so both are asked. The neighbour
// sees it from the opposite side: edge 1 here is its edge (1 + 3) % 6 = 4. Off the map only the
// cell's own bits count.
bool EdgePresent(const HexMap& map, const HexMapCell& cell, int32_t q, int32_t r, uint32_t e, bool cliff)
{
    const uint8_t own = cliff ? cell.cliffEdges : cell.riverEdges;
    if (own & (1u << e))
        return true;
    const HexMapCell* neighbour = CellAtCube(map, q + kHexSteps[e][0], r + kHexSteps[e][1]);
    if (!neighbour)
        return false;
    const uint8_t theirs = cliff ? neighbour->cliffEdges : neighbour->riverEdges;
    return (theirs & (1u << ((e + 3) % 6))) != 0;
}

// Fisher-Yates from the end down. It draws count - 1 numbers, so lists of zero or one entry leave
// the generator untouched.
void Shuffle(uint32_t* values, uint32_t count, Math::TinyMT& random)
{
    for (uint32_t j = count; j >= 2; --j)
    {
        const uint32_t k = random.NextUInt() % j;
        const uint32_t held = values[j - 1];
        values[j - 1] = values[k];
        values[k] = held;
    }
}
} // namespace

// Six static matrices, not owned by the caller. Index 0 must remain the identity, because
// PlaceElements uses it for types with fixed orientation.
const IntMatrix4* ElementRotations()
{
    return kRotations;
}

// Lists the centre and then rings 1 to 3, which is 1 + 6 + 12 + 18 = 37 offsets. Entry i is the
// unrotated position of footprint cell i.
void FootprintOrder(int32_t (&order)[kFootprintCells][3])
{
    uint32_t n = 0;
    order[n][0] = order[n][1] = order[n][2] = 0;
    ++n;
    for (int32_t ring = 1; ring <= 3; ++ring)
        for (int32_t j = 0; j < 6; ++j)
        {
            const int32_t* corner = kCorners[j];
            // The side leads from corner j towards corner j - 1 and stops one short of it, so no
            // hex is listed twice. In ring 2, j = 0 gives (2, -2, 0) and (2, -1, -1), then j = 1
            // starts at (0, -2, 2).
            const int32_t* side = kCorners[(j + 4) % 6];
            for (int32_t k = 0; k < ring; ++k)
            {
                for (int c = 0; c < 3; ++c)
                    order[n][c] = ring * corner[c] + k * side[c];
                ++n;
            }
        }
}

// A requiredId of 0 accepts any identifier, but a class mask of 0 accepts no cell at all, so a
// footprint cell that doesn't care needs its mask bits set.
bool CellMatches(const HexMapCell& cell, const FootprintCell& footprint)
{
    return (footprint.requiredId == 0 || footprint.requiredId == static_cast<uint32_t>(cell.identifier)) &&
           (footprint.primaryMask & ClassBit(cell.primaryClass)) != 0 &&
           (footprint.secondaryMask & ClassBit(cell.secondaryClass)) != 0;
}

// Tests one rotated and translated footprint without changing any marks. A null occupancy skips
// the overlap test.
bool ElementFits(const ShortGridPayload* occupancy, const HexMap& map, const FootprintCell* footprint,
                 const IntMatrix4& placement, const int32_t (&order)[kFootprintCells][3])
{
    for (uint32_t i = 0; i < kFootprintCells; ++i)
    {
        int32_t at[3];
        Transform(placement, order[i], 1, at);
        const HexMapCell* cell = CellAtCube(map, at[0], at[1]);
        if (!cell)
        {
            // Only the centre has to be on the map. Other footprint cells that fall outside are
            // ignored, so an element may overhang the border.
            if (i == 0)
                return false;
            continue;
        }
        const FootprintCell& rule = footprint[i];
        if (occupancy && rule.occupies)
        {
            const uint16_t* mark = OccupancyAt(const_cast<ShortGridPayload*>(occupancy), map, at[0], at[1]);
            // Only the low byte means occupied; the high byte may hold other data and doesn't
            // block.
            if (mark && (*mark & 0xFFu) != 0)
                return false;
        }
        if (!CellMatches(*cell, rule))
            return false;
        // Edge rules are given in the element's unrotated frame, one bit per direction. Their
        // union lets directions without a rule be skipped.
        const uint8_t directions = rule.requireA | rule.forbidA | rule.requireB | rule.forbidB;
        for (uint32_t d = 0; d < 6 && directions; ++d)
        {
            if (!(directions & (1u << d)))
                continue;
            const int32_t step[3] = {kHexSteps[d][0], kHexSteps[d][1], -kHexSteps[d][0] - kHexSteps[d][1]};
            int32_t turned[3];
            // The direction is turned with the element and then looked up among the map's steps to
            // get the real edge number. Under rotation 1 the step (1, 0, -1) becomes (0, 1, -1).
            Transform(placement, step, 0, turned);
            int32_t e = -1;
            for (int32_t k = 0; k < 6; ++k)
                if (kHexSteps[k][0] == turned[0] && kHexSteps[k][1] == turned[1])
                    e = k;
            // A supplied matrix that doesn't map hex steps onto hex steps can't be checked against
            // edges, so the placement is refused.
            if (e < 0)
                return false;
            const bool a = EdgePresent(map, *cell, at[0], at[1], static_cast<uint32_t>(e), false);
            const bool b = EdgePresent(map, *cell, at[0], at[1], static_cast<uint32_t>(e), true);
            const uint8_t bit = static_cast<uint8_t>(1u << d);
            if (((rule.requireA & bit) && !a) || ((rule.forbidA & bit) && a) || ((rule.requireB & bit) && !b) ||
                ((rule.forbidB & bit) && b))
                return false;
        }
    }
    return true;
}

// Returns how many elements were placed, which may exceed capacity; records beyond it are counted
// but not written. Null records just count. The occupancy marks are changed in either case.
uint32_t PlaceElements(PlacedElement* records, uint32_t capacity, const StructureBuildRecord& build,
                       ShortGridPayload* occupancy, const ElementSetDescription& description,
                       const AllocatorRef& scratch)
{
    const HexMap& map = build.hexMap;
    const uint32_t typeCount = description.types ? description.typeCount : 0;
    if (typeCount == 0 || map.width <= 0 || map.height <= 0 || !map.cells)
        return 0;
    const bool marked = scratch.PushMark(true);
    int32_t order[kFootprintCells][3];
    FootprintOrder(order);
    Math::TinyMT random(static_cast<uint32_t>(description.seed));
    uint32_t* orders = scratch.AllocateArray<uint32_t>(static_cast<uint64_t>(kTypeOrders) * typeCount, 16);
    const uint32_t rotationCount = description.rotations ? description.rotationCount : 0;
    // At least one entry is needed even without supplied rotations, since fixed types still use
    // entry 0.
    uint32_t* rotationOrder = scratch.AllocateArray<uint32_t>(rotationCount ? rotationCount : 1, 16);
    uint32_t placed = 0;
    if (orders && rotationOrder)
    {
        for (uint32_t k = 0; k < kTypeOrders; ++k)
        {
            uint32_t* list = orders + static_cast<uint64_t>(k) * typeCount;
            for (uint32_t t = 0; t < typeCount; ++t)
                list[t] = t;
            Shuffle(list, typeCount, random);
        }
        for (int32_t y = 0; y < map.height; ++y)
            for (int32_t x = 0; x < map.width; ++x)
            {
                // Each cell picks one of the prepared type orders, which costs one draw instead of
                // a full shuffle per cell.
                const uint32_t* list = orders + static_cast<uint64_t>(random.NextUInt() & 63u) * typeCount;
                const HexMapCell& cell = map.cells[static_cast<int64_t>(y) * map.width + x];
                const int32_t q = HexToCubeQ(x, y);
                const int32_t r = y;
                for (uint32_t n = 0; n < typeCount; ++n)
                {
                    const ElementType& type = description.types[list[n]];
                    const bool fixed = (type.flags & 1u) != 0;
                    const IntMatrix4* rotations = fixed ? kRotations : description.rotations;
                    const uint32_t count = fixed ? 1 : rotationCount;
                    // Footprint cell 0 sits on the centre under every rotation, so this rejects a
                    // type early. The test ignores occupancy, which keeps the number of random
                    // draws the same whatever the marks are.
                    if (count == 0 || !CellMatches(cell, type.footprint[0]))
                        continue;
                    for (uint32_t i = 0; i < count; ++i)
                        rotationOrder[i] = i;
                    Shuffle(rotationOrder, count, random);
                    for (uint32_t i = 0; i < count; ++i)
                    {
                        const uint32_t rho = rotationOrder[i];
                        const IntMatrix4 placement = Translated(rotations[rho], q, r, -q - r);
                        if (!ElementFits(occupancy, map, type.footprint, placement, order))
                            continue;
                        // Guards the write only; marking and counting below must go on, or the
                        // counting pass would place differently from the filling pass.
                        if (records && placed < capacity)
                        {
                            PlacedElement& out = records[placed];
                            out.q = q;
                            out.r = r;
                            out.s = -q - r;
                            out.rotation = rho;
                            out.typeId = type.typeId;
                            // The footprint is stored unrotated. The rotation index refers to the
                            // supplied matrices, or is 0 for a fixed type.
                            std::memcpy(out.footprint, type.footprint, sizeof out.footprint);
                            std::memcpy(out.elementData, type.elementData, sizeof out.elementData);
                        }
                        for (uint32_t f = 0; f < kFootprintCells; ++f)
                        {
                            if (!type.footprint[f].occupies)
                                continue;
                            int32_t at[3];
                            Transform(placement, order[f], 1, at);
                            // Sets the low byte to 1 and keeps the high byte. The search then goes
                            // on with the remaining rotations and types, so one centre can take
                            // several elements unless these marks block them.
                            if (uint16_t* mark = OccupancyAt(occupancy, map, at[0], at[1]))
                                *mark = static_cast<uint16_t>((*mark & 0xFF00u) | 1u);
                        }
                        ++placed;
                    }
                }
            }
    }
    scratch.Free(rotationOrder);
    scratch.Free(orders);
    if (marked)
        scratch.PopMark();
    return placed;
}

StructureSlot* StructureStore::BuildElementSet(const ElementSetDescription& description,
                                               const StructureBuildRecord& build, const AllocatorRef& persistent,
                                               const AllocatorRef& scratch, LogLines* log, const char* name)
{
    StructureBuild frame(persistent, scratch, log, name);
    const HexMap& map = build.hexMap;
    // An occupancy slot of another kind or size is not used (the map passes trust its cells).
    StructureSlot* shared = Find(description.occupancyId);
    ShortGridPayload* occupancy = shared && shared->kind == PayloadKind::ShortGrid &&
                                          shared->payload.shortGrid.width == map.width &&
                                          shared->payload.shortGrid.height == map.height
                                      ? &shared->payload.shortGrid
                                      : nullptr;
    // Counting leaves marks behind, so it works on a scratch copy and the shared grid still has
    // its starting marks for the filling pass.
    ShortGridPayload copy{};
    MakeShortGrid(copy, map.width, map.height, 0, scratch);
    copy.wrapX = map.wrapX;
    if (occupancy && copy.cells && occupancy->cells)
        std::memcpy(copy.cells, occupancy->cells,
                    static_cast<size_t>(map.width) * static_cast<size_t>(map.height) * sizeof(uint16_t));
    const uint32_t counted = PlaceElements(nullptr, 0, build, copy.cells ? &copy : nullptr, description, scratch);
    // The slot is appended even when nothing was placed; the records are then left unset.
    StructureSlot* slot = Append(description.outputId, PayloadKind::Placements);
    if (slot && counted)
    {
        auto* records = persistent.AllocateArray<PlacedElement>(counted, 16);
        if (records)
        {
            // Without a shared grid the copy serves both passes, so the marks left by counting
            // must be cleared or they would block the same placements.
            if (!occupancy && copy.cells)
                std::memset(copy.cells, 0, static_cast<size_t>(map.width) * static_cast<size_t>(map.height) * 2);
            // With a shared grid the filling pass marks it directly, which is how later users of
            // that grid see these elements.
            ShortGridPayload* marks = occupancy ? occupancy : (copy.cells ? &copy : nullptr);
            const uint32_t filled = PlaceElements(records, counted, build, marks, description, scratch);
            // Both passes start from the same seed and marks: they place alike.
            slot->payload.placements.count = filled < counted ? filled : counted;
            slot->payload.placements.records = records;
        }
    }
    scratch.Free(copy.cells);
    frame.Finish();
    return slot;
}
} // namespace Synthesis
