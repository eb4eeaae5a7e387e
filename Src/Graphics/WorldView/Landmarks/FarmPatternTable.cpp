/*
 * Turns constant tables of small integer outlines, split options and tile placements into the
 * shape and layout arrays of a FarmShapeTable. BuildFarmPatternTable drives it: old arrays go
 * back, shapes are allocated and cleared, outlines are copied and finished with bounds and a cell
 * mask, then splits and tile pieces are appended. Parts and placements refer to shapes by index,
 * so one ordering ties the constant tables, the names and the built records together. Areas depend
 * on the plot size and come from a separate call, made after the build.
 */
#include "Graphics/WorldView/Landmarks/FarmPatternTable.h"

#include "Graphics/Common/Geometry2D.h"
#include "Platform/Allocator.h"

#include <cstring>
#include <new>

namespace WorldView
{
namespace
{
// clang-format off
enum ShapeId : uint8_t
{
    // The order here is the index into kShapeNames and kShapes and the key of the built record, so
    // S1 is 0, A1 is 8, T1 is 12 and F1 is 24. A shape inserted or moved here has to move in both
    // arrays as well.
    S1, S2, S3, S4, S5, S6, S7, S8,
    A1, A2, A3, A4,
    T1, T2, T3, T4, T5, T6, T7, T8, T9, T10, T11, T12,
    F1, F2, F3, F4, F5, F6, F7, F8, F9, F10, F11, F12,
};
// clang-format on

constexpr const char* kShapeNames[kFarmShapeCount] = {
    "S1", "S2", "S3", "S4",  "S5",  "S6",  "S7", "S8", "A1", "A2", "A3", "A4", "T1", "T2", "T3", "T4",  "T5",  "T6",
    "T7", "T8", "T9", "T10", "T11", "T12", "F1", "F2", "F3", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"};

constexpr const char* kTileNames[kFarmTileCount] = {"Tile0", "Tile1", "Tile2", "Tile3",
                                                    "Tile4", "Tile5", "Tile6", "Tile7"};

struct Point
{
    // Signed, because some outlines reach left of their start: A1 begins at (0, 0) and goes on to
    // (-2, 4).
    int8_t x, y;
};

struct ShapeSource
{
    // Three for a triangle, whose fourth point stays zero and is not copied into the built shape.
    uint8_t pointCount;
    Point points[4];
    // Thin and triangular shapes cover every cell they touch, which the even-odd rule misses;
    // all zero: computed.
    uint8_t fixedMask[8];
};

// Corners are in cells, relative to a first corner at (0, 0). In a fixed mask, byte 0 is the
// lowest row and bit 0 the leftmost cell of the bounds, not x = 0. T10 spans x from -2 to 0, so
// 0x02 in row 0 marks the cell from -1 to 0, where the tip lies, and 0x03 in row 3 marks both
// cells.
constexpr ShapeSource kShapes[kFarmShapeCount] = {
    {4, {{0, 0}, {0, 4}, {4, 4}, {4, 0}}, {}},                                     // S1
    {4, {{0, 0}, {0, 4}, {2, 4}, {2, 0}}, {}},                                     // S2
    {4, {{0, 0}, {0, 2}, {4, 2}, {4, 0}}, {}},                                     // S3
    {4, {{0, 0}, {0, 4}, {6, 4}, {6, 0}}, {}},                                     // S4
    {4, {{0, 0}, {0, 2}, {2, 2}, {2, 0}}, {}},                                     // S5
    {4, {{0, 0}, {0, 2}, {6, 2}, {6, 0}}, {}},                                     // S6
    {4, {{0, 0}, {0, 6}, {4, 6}, {4, 0}}, {}},                                     // S7
    {4, {{0, 0}, {0, 6}, {2, 6}, {2, 0}}, {}},                                     // S8
    {4, {{0, 0}, {-2, 4}, {2, 6}, {4, 2}}, {}},                                    // A1
    {4, {{0, 0}, {-2, 4}, {0, 5}, {2, 1}}, {}},                                    // A2
    {4, {{0, 0}, {-1, 2}, {1, 3}, {2, 1}}, {}},                                    // A3
    {4, {{0, 0}, {-1, 2}, {3, 4}, {4, 2}}, {}},                                    // A4
    {4, {{0, 0}, {0, 4}, {2, 4}, {4, 0}}, {}},                                     // T1
    {4, {{0, 0}, {-2, 4}, {2, 4}, {2, 0}}, {}},                                    // T2
    {4, {{0, 0}, {0, 2}, {4, 4}, {4, 0}}, {}},                                     // T3
    {4, {{0, 0}, {0, 4}, {4, 4}, {4, 2}}, {}},                                     // T4
    {4, {{0, 0}, {0, 6}, {2, 2}, {2, 0}}, {0x03, 0x03, 0x03, 0x01, 0x01, 0x01}},   // T5
    {4, {{0, 0}, {-2, 4}, {-2, 6}, {0, 6}}, {0x02, 0x02, 0x02, 0x03, 0x03, 0x03}}, // T6
    {4, {{0, 0}, {4, 2}, {6, 2}, {6, 0}}, {0x3F, 0x38}},                           // T7
    {4, {{0, 0}, {0, 2}, {6, 2}, {2, 0}}, {0x07, 0x3F}},                           // T8
    {3, {{0, 0}, {0, 4}, {2, 0}}, {0x03, 0x01, 0x01, 0x01}},                       // T9
    {3, {{0, 0}, {-2, 4}, {0, 4}}, {0x02, 0x02, 0x02, 0x03}},                      // T10
    {3, {{0, 0}, {0, 2}, {4, 2}}, {0x01, 0x0F}},                                   // T11
    {3, {{0, 0}, {4, 2}, {4, 0}}, {0x0F, 0x08}},                                   // T12
    {3, {{0, 0}, {0, 2}, {2, 2}}, {0x01, 0x03}},                                   // F1
    {3, {{0, 0}, {0, 2}, {2, 0}}, {0x03, 0x01}},                                   // F2
    {3, {{0, 0}, {-2, 2}, {0, 2}}, {0x02, 0x03}},                                  // F3
    {3, {{0, 0}, {2, 2}, {2, 0}}, {0x03, 0x02}},                                   // F4
    {3, {{0, 0}, {0, 2}, {1, 0}}, {0x01, 0x01}},                                   // F5
    {4, {{0, 0}, {0, 2}, {1, 2}, {2, 0}}, {}},                                     // F6
    {4, {{0, 0}, {-1, 2}, {1, 2}, {1, 0}}, {}},                                    // F7
    {3, {{0, 0}, {-1, 2}, {0, 2}}, {0x01, 0x01}},                                  // F8
    {4, {{0, 0}, {0, 2}, {2, 2}, {2, 1}}, {}},                                     // F9
    {3, {{0, 0}, {0, 1}, {2, 1}}, {0x03}},                                         // F10
    {3, {{0, 0}, {2, 1}, {2, 0}}, {0x03}},                                         // F11
    {4, {{0, 0}, {0, 1}, {2, 2}, {2, 0}}, {}},                                     // F12
};

struct Part
{
    // An index into kShapes; the offset after it, in cells, moves the part's own (0, 0) to its
    // place in the parent shape or the tile.
    uint8_t shape;
    int8_t dx, dy;
};

// One split option of a shape; options of one shape follow each other in option order.
struct SplitSource
{
    uint8_t shape;
    // Entries past this count are zero, which would read as S1 at (0, 0), so the count has to
    // match the list. The same holds for placementCount below.
    uint8_t partCount;
    Part parts[3];
};

// Two or three parts together cover the parent. S1 into T1 and T10 at (4, 0) gives 12 + 4 = 16
// cells, the two slanted edges meeting on the line from (4, 0) to (2, 4). The last four entries
// have one part and lose some ground: T9 becomes F6, which cuts the tip off above y = 2 and keeps
// 3 of 4 cells.
constexpr SplitSource kSplits[] = {
    {S1, 2, {{S2, 0, 0}, {S2, 2, 0}}},
    {S1, 2, {{S3, 0, 0}, {S3, 0, 2}}},
    {S1, 2, {{T1, 0, 0}, {T10, 4, 0}}},
    {S1, 2, {{T9, 0, 0}, {T2, 2, 0}}},
    {S1, 2, {{T11, 0, 2}, {T3, 0, 0}}},
    {S1, 2, {{T4, 0, 0}, {T12, 0, 0}}},
    {S2, 2, {{S5, 0, 0}, {S5, 0, 2}}},
    {S2, 2, {{T9, 0, 0}, {T10, 2, 0}}},
    {S3, 2, {{S5, 0, 0}, {S5, 2, 0}}},
    {S3, 2, {{T11, 0, 0}, {T12, 0, 0}}},
    {S4, 2, {{S1, 0, 0}, {S2, 4, 0}}},
    {S4, 2, {{S2, 0, 0}, {S1, 2, 0}}},
    {S4, 3, {{S5, 0, 0}, {T8, 0, 2}, {T3, 2, 0}}},
    {S4, 3, {{T4, 0, 0}, {T7, 0, 0}, {S5, 4, 2}}},
    {S4, 2, {{T1, 0, 0}, {T2, 4, 0}}},
    {S4, 2, {{S6, 0, 0}, {S6, 0, 2}}},
    {S5, 2, {{F2, 0, 0}, {F3, 2, 0}}},
    {S5, 2, {{F1, 0, 0}, {F4, 0, 0}}},
    {S6, 2, {{S3, 0, 0}, {S5, 4, 0}}},
    {S6, 2, {{S5, 0, 0}, {S3, 2, 0}}},
    {S6, 2, {{T8, 0, 0}, {T12, 2, 0}}},
    {S6, 2, {{T11, 0, 0}, {T7, 0, 0}}},
    {S7, 2, {{S3, 0, 0}, {S1, 0, 2}}},
    {S7, 2, {{S1, 0, 0}, {S3, 0, 4}}},
    {S7, 3, {{T1, 0, 0}, {S5, 0, 4}, {T6, 4, 0}}},
    {S7, 3, {{T5, 0, 0}, {T2, 2, 2}, {S5, 2, 0}}},
    {S7, 2, {{T4, 0, 2}, {T3, 0, 0}}},
    {S7, 2, {{S8, 0, 0}, {S8, 2, 0}}},
    {S8, 2, {{S2, 0, 0}, {S5, 0, 4}}},
    {S8, 2, {{S5, 0, 0}, {S2, 0, 2}}},
    {S8, 2, {{T5, 0, 0}, {T10, 2, 2}}},
    {S8, 2, {{T9, 0, 0}, {T6, 2, 0}}},
    {A1, 2, {{A2, 0, 0}, {A2, 2, 1}}},
    {A1, 2, {{A4, 0, 0}, {A4, -1, 2}}},
    {A2, 2, {{A3, 0, 0}, {A3, -1, 2}}},
    {A4, 2, {{A3, 0, 0}, {A3, 2, 1}}},
    {T1, 2, {{T9, 2, 0}, {S2, 0, 0}}},
    {T2, 2, {{T10, 0, 0}, {S2, 0, 0}}},
    {T3, 2, {{T12, 0, 2}, {S3, 0, 0}}},
    {T4, 2, {{S3, 0, 2}, {T11, 0, 0}}},
    {T5, 2, {{S5, 0, 0}, {T9, 0, 2}}},
    {T6, 2, {{S5, -2, 4}, {T10, 0, 0}}},
    {T7, 2, {{S5, 4, 0}, {T12, 0, 0}}},
    {T8, 2, {{S5, 0, 0}, {T11, 2, 0}}},
    {T9, 1, {{F6, 0, 0}}},
    {T10, 1, {{F7, -1, 2}}},
    {T11, 1, {{F9, 0, 0}}},
    {T12, 1, {{F12, 2, 0}}},
};

struct TileSource
{
    uint8_t colours[4]; // +x, +y, -x, -y
    uint8_t placementCount;
    Part placements[FarmTileLayout::kMaxPieces];
};

// Offsets are cells within the tile and may be negative, so pieces hang over its edge: the first
// S4 of Tile0 at (-2, 8) covers x from -2 to 4 and y from 8 to 12.
constexpr TileSource kTiles[kFarmTileCount] = {
    {{3, 1, 0, 2},
     13,
     {{S4, -2, 8},
      {S3, 8, 10},
      {S3, 4, 8},
      {S5, 0, 6},
      {S5, 6, 6},
      {T1, 8, 6},
      {S1, -2, 2},
      {S7, 2, 2},
      {S6, 6, 4},
      {S5, -2, 0},
      {T4, 0, -2},
      {S5, 4, 0},
      {S7, 6, -2}}},
    {{0, 2, 0, 2},
     15,
     {{S2, -2, 8},
      {T7, 0, 10},
      {T8, 0, 8},
      {S5, 0, 6},
      {T2, 0, 2},
      {T5, -2, 0},
      {T4, 0, -2},
      {T5, 2, 2},
      {A1, 4, 4},
      {A1, 6, 0},
      {T2, 8, 6},
      {S5, 10, 6},
      {T9, 4, 0},
      {T3, 6, -2},
      {T10, 10, 2}}},
    {{3, 1, 3, 1},
     12,
     {{S3, 0, 10},
      {S3, 8, 10},
      {T2, 0, 6},
      {S5, 2, 8},
      {S6, 4, 8},
      {S5, 0, 4},
      {S4, 2, 4},
      {S4, -2, 0},
      {S7, 4, -2},
      {S8, 8, 2},
      {S5, 8, 0},
      {T5, 10, 4}}},
    {{0, 2, 3, 1},
     14,
     {{T10, 0, 6},
      {T5, 0, 4},
      {S2, -2, 0},
      {T1, 0, 0},
      {A1, 2, 6},
      {T11, 2, 4},
      {T12, 2, 6},
      {T10, 6, 8},
      {A1, 4, 0},
      {S3, 4, -2},
      {T7, 4, 0},
      {S1, 6, 6},
      {T2, 8, 2},
      {S5, 10, 6}}},
    {{0, 1, 3, 2},
     11,
     {{S3, 0, 10},
      {T2, 0, 6},
      {S4, 2, 6},
      {S8, 8, 6},
      {S5, 10, 6},
      {S1, 0, 2},
      {S2, -2, 0},
      {T4, 0, -2},
      {S2, 4, 0},
      {S6, 4, 4},
      {S7, 6, -2}}},
    {{3, 2, 3, 2},
     15,
     {{T7, 0, 10},
      {S5, 10, 10},
      {T2, 0, 6},
      {S5, 2, 8},
      {T8, 4, 8},
      {T11, 2, 6},
      {S2, -2, 0},
      {T1, 0, 2},
      {T4, 0, -2},
      {A1, 4, 2},
      {A1, 8, 4},
      {T12, 8, 4},
      {T3, 4, 0},
      {S8, 8, -2},
      {S5, 6, -2}}},
    {{0, 1, 0, 1},
     11,
     {{S4, -2, 8},
      {S5, -2, 4},
      {S4, -2, 0},
      {S4, 0, 4},
      {S3, 4, 8},
      {S2, 8, 8},
      {S5, 4, 2},
      {S1, 4, -2},
      {S1, 6, 2},
      {S6, 6, 6},
      {S5, 8, 0}}},
    {{3, 2, 0, 1},
     15,
     {{S2, -2, 8},
      {T3, 0, 8},
      {S5, 4, 10},
      {S5, 10, 10},
      {S6, 4, 8},
      {S5, -2, 4},
      {T1, -2, 0},
      {T4, 0, 4},
      {A1, 2, 0},
      {T6, 6, 2},
      {T12, 2, 0},
      {S3, 6, 6},
      {S7, 6, 0},
      {S3, 4, -2},
      {T5, 10, 4}}},
};

void ClearShape(FarmShape& shape)
{
    // Zeroing the whole record gives the split count, the area and the mask a defined start; the
    // build later counts splitCount up from here. The unused key stays until BuildFarmShapes
    // writes the index.
    std::memset(&shape, 0, sizeof shape);
    shape.key = FarmShape::kUnusedKey;
}

// The even-odd test of a cell centre against the outline, edges taken from the previous point
// (the last one first) to the current one.
bool Inside(const FarmShape& shape, float cx, float cy)
{
    // Toggles once for each edge crossed on the way from the centre towards +x; an odd number
    // means inside. For T1 and the centre (3.5, 0.5), the edge from (2, 4) to (4, 0) is met at x =
    // 3.75 and nothing else counts, so the cell is covered. One row up the edge is met at 3.25 and
    // cell 3 drops out.
    bool inside = false;
    const uint32_t count = shape.pointCount;
    for (uint32_t i = 0, previous = count - 1; i < count; previous = i++)
    {
        const float x0 = shape.points[previous][0], y0 = shape.points[previous][1];
        const float x1 = shape.points[i][0], y1 = shape.points[i][1];
        const float lowY = y0 < y1 ? y0 : y1, highY = y0 < y1 ? y1 : y0;
        const float highX = x0 < x1 ? x1 : x0;
        // The height range excludes its low end and includes its high end, so a corner shared by a
        // rising pair of edges is counted once. Level edges are dropped here, which also keeps the
        // division below from having a zero divisor.
        if (!(cy > lowY && cy <= highY && cx <= highX && y0 != y1))
            continue;
        // A vertical edge needs no interpolation, as the test against highX has already placed the
        // centre to its left.
        if (x0 == x1 || cx <= (cy - y0) * (x1 - x0) / (y1 - y0) + x0)
            inside = !inside;
    }
    return inside;
}

// An empty mask is the request to compute one. A mask that is already set survives another
// FinishFarmShape, so whoever changes an outline has to clear the mask first.
bool MaskIsEmpty(const FarmShape& shape)
{
    for (uint8_t row : shape.coverMask)
        if (row != 0)
            return false;
    return true;
}
} // namespace

const char* FarmShapeName(uint32_t index)
{
    return index < kFarmShapeCount ? kShapeNames[index] : nullptr;
}

int32_t FindFarmShapeName(const char* name)
{
    // A null name ends the loop before the first comparison and gives -1. The match is exact and
    // case-sensitive, and the result equals the key of the built shape.
    for (uint32_t i = 0; name && i < kFarmShapeCount; ++i)
        if (std::strcmp(name, kShapeNames[i]) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

int32_t FindFarmTileName(const char* name)
{
    for (uint32_t i = 0; name && i < kFarmTileCount; ++i)
        if (std::strcmp(name, kTileNames[i]) == 0)
            return static_cast<int32_t>(i);
    return -1;
}

void FinishFarmShape(FarmShape& shape)
{
    // The clamp keeps a bad count from reading past the points array. With no points at all, the
    // bounds and the mask stay as they were.
    const uint32_t count = shape.pointCount <= FarmShape::kMaxPoints ? shape.pointCount : FarmShape::kMaxPoints;
    if (count == 0)
        return;
    int16_t minX = shape.points[0][0], maxX = minX, minY = shape.points[0][1], maxY = minY;
    for (uint32_t i = 1; i < count; ++i)
    {
        const int16_t x = shape.points[i][0], y = shape.points[i][1];
        minX = x < minX ? x : minX;
        maxX = x > maxX ? x : maxX;
        minY = y < minY ? y : minY;
        maxY = y > maxY ? y : maxY;
    }
    // Bounds are corner coordinates, so the cells run from the minimum up to but not including the
    // maximum. A1 has x from -2 to 4, which makes six columns.
    shape.minX = minX;
    shape.maxX = maxX;
    shape.minY = minY;
    shape.maxY = maxY;
    // Fixed masks still get their bounds above, since the bits are relative to minX and minY.
    // Fewer than three points enclose no cell.
    if (!MaskIsEmpty(shape) || count < 3)
        return;
    // The mask holds 8 rows of 8 cells; the shapes of the table fit well inside.
    for (int32_t y = minY; y < maxY && y - minY < 8; ++y)
        for (int32_t x = minX; x < maxX && x - minX < 8; ++x)
            if (Inside(shape, static_cast<float>(x) + 0.5f, static_cast<float>(y) + 0.5f))
                shape.coverMask[y - minY] = static_cast<uint8_t>(shape.coverMask[y - minY] | (1u << (x - minX)));
}

uint32_t BuildFarmShapes(FarmShapeTable* table)
{
    // Writes nothing unless there is room for the full set, so shapeCount has to be set before the
    // call.
    if (!table || !table->shapes || table->shapeCount < kFarmShapeCount)
        return kFarmShapeCount;
    for (uint32_t i = 0; i < kFarmShapeCount; ++i)
    {
        FarmShape& shape = table->shapes[i];
        const ShapeSource& source = kShapes[i];
        shape.pointCount = source.pointCount;
        for (uint32_t p = 0; p < source.pointCount; ++p)
        {
            shape.points[p][0] = source.points[p].x;
            shape.points[p][1] = source.points[p].y;
        }
        shape.key = static_cast<uint8_t>(i);
        // Copied before finishing, because the mask decides there whether to compute. On a rebuild
        // this also wipes a computed mask, so it follows the new outline.
        std::memcpy(shape.coverMask, source.fixedMask, sizeof shape.coverMask);
        FinishFarmShape(shape);
    }
    return kFarmShapeCount;
}

void BuildFarmPatternTable(FarmShapeTable& table, Platform::Allocator& allocator)
{
    // Comes first, since the pointers to the old arrays are overwritten below.
    ReleaseFarmPatternTable(table, allocator);
    table.shapes = static_cast<FarmShape*>(allocator.Allocate(sizeof(FarmShape) * kFarmShapeCount, alignof(FarmShape)));
    if (!table.shapes)
        return;
    // Raw memory gets its objects here, and the clearing has to precede BuildFarmShapes or it
    // would erase the outlines.
    for (uint32_t i = 0; i < kFarmShapeCount; ++i)
        ClearShape(*new (&table.shapes[i]) FarmShape);
    table.shapeCount = kFarmShapeCount;
    BuildFarmShapes(&table);

    // The split count names the open option until the option is closed by counting it.
    for (const SplitSource& split : kSplits)
    {
        // For S1 the first two parts go in while splitCount is 0, the next two while it is 1.
        // Counting before the parts were added would file them under the wrong option.
        for (uint32_t p = 0; p < split.partCount; ++p)
            table.AddSplitPiece(split.shape, split.parts[p].shape, split.parts[p].dx, split.parts[p].dy);
        ++table.shapes[split.shape].splitCount;
    }

    table.layouts = static_cast<FarmTileLayout*>(
        allocator.Allocate(sizeof(FarmTileLayout) * kFarmTileCount, alignof(FarmTileLayout)));
    // Without memory for the layouts, the shapes and their splits stay usable and remain owned by
    // the table until it is released.
    if (!table.layouts)
        return;
    table.layoutCount = kFarmTileCount;
    for (uint32_t t = 0; t < kFarmTileCount; ++t)
    {
        FarmTileLayout& layout = *new (&table.layouts[t]) FarmTileLayout;
        // Zeroed before any piece is appended, so no leftover memory is taken for pieces or
        // counts.
        std::memset(&layout, 0, sizeof layout);
        std::memcpy(layout.sideCodes, kTiles[t].colours, sizeof layout.sideCodes);
        for (uint32_t p = 0; p < kTiles[t].placementCount; ++p)
            table.AddLayoutPiece(t, kTiles[t].placements[p].shape, kTiles[t].placements[p].dx,
                                 kTiles[t].placements[p].dy);
    }
}

void ReleaseFarmPatternTable(FarmShapeTable& table, Platform::Allocator& allocator)
{
    if (table.shapes)
        allocator.Free(table.shapes);
    if (table.layouts)
        allocator.Free(table.layouts);
    // Dropping the pointers makes a second release do nothing instead of freeing twice. The
    // allocator passed in has to be the one that built the arrays.
    table = FarmShapeTable{};
}

void SetFarmShapeAreas(FarmShapeTable& table, float plotSize)
{
    // World units per cell. With a plot size of 24 the scale is 2, so S2 of 2 by 4 cells becomes 4
    // by 8 and its area 32. A rebuild clears the areas, so this has to run again after it.
    const float scale = plotSize / static_cast<float>(kFarmCellsPerPlot);
    for (uint32_t i = 0; table.shapes && i < table.shapeCount; ++i)
    {
        FarmShape& shape = table.shapes[i];
        ZhqVector2 scaled[FarmShape::kMaxPoints];
        const uint32_t count = shape.pointCount <= FarmShape::kMaxPoints ? shape.pointCount : FarmShape::kMaxPoints;
        for (uint32_t p = 0; p < count; ++p)
            scaled[p] = {shape.points[p][0] * scale, shape.points[p][1] * scale};
        shape.area = -Math::PolygonArea2D(scaled, scaled + count);
    }
}
} // namespace WorldView
