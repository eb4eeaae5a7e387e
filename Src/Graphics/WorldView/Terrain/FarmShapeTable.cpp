/*
 * Builds and prints the table of field shapes. The two adders turn shape keys into array indices
 * through FindShape and append a piece to a split option or a layout; the formatter walks the
 * finished arrays. The adders count up from the stored piece counts, and the structs have no
 * initial values for these, so the arrays must be zeroed before the first add.
 */
#include "Graphics/WorldView/Terrain/FarmShapeTable.h"

#include <cassert>
#include <cstdio>

namespace WorldView
{
namespace
{
// A piece keeps the shape index in a byte.
constexpr int32_t kPlaceableShapes = 256;

void AppendPiece(std::string& out, const FarmShapePiece& piece)
{
    // The longest piece, " 255@-128,-128", is 14 characters.
    char text[32];
    std::snprintf(text, sizeof text, " %u@%d,%d", piece.shape, piece.dx, piece.dy);
    out += text;
}
} // namespace

// A key outside 0 to 255 matches nothing, since the stored keys are bytes compared as int32_t.
// Where two shapes share a key the lower index wins.
int32_t FarmShapeTable::FindShape(int32_t key) const
{
    if (!shapes)
        return -1;
    for (uint32_t i = 0; i < shapeCount; ++i)
        if (int32_t{shapes[i].key} == key)
            return static_cast<int32_t>(i);
    return -1;
}

// The piece goes into the option that splitCount points at, and splitCount is not moved on here:
// the caller raises it once an option is complete.
void FarmShapeTable::AddSplitPiece(int32_t sourceKey, int32_t targetKey, int8_t dx, int8_t dy)
{
    const int32_t source = FindShape(sourceKey);
    if (source < 0)
        return;
    const int32_t target = FindShape(targetKey);
    if (target < 0)
        return;
    FarmShape& shape = shapes[source];
    // The order of the tests matters: splitCount has to be below 6 before it may index the splits.
    // Shape index 255 still fits a piece's byte, while 256 would be stored as 0.
    const bool fits = shape.splitCount < FarmShape::kMaxSplits &&
                      shape.splits[shape.splitCount].pieceCount < FarmShapeSplit::kMaxPieces &&
                      target < kPlaceableShapes;
    assert(fits && "split piece beyond the table's capacity");
    if (!fits)
        return;
    FarmShapeSplit& split = shape.splits[shape.splitCount];
    split.pieces[split.pieceCount++] = {static_cast<uint8_t>(target), dx, dy};
}

void FarmShapeTable::AddLayoutPiece(uint32_t layoutIndex, int32_t key, int8_t dx, int8_t dy)
{
    const int32_t shape = FindShape(key);
    if (shape < 0)
        return;
    const bool fits = layouts && layoutIndex < layoutCount &&
                      layouts[layoutIndex].pieceCount < FarmTileLayout::kMaxPieces && shape < kPlaceableShapes;
    assert(fits && "layout piece beyond the table's capacity");
    // In a build without asserts this is what stops the write, and the piece is dropped silently.
    if (!fits)
        return;
    FarmTileLayout& layout = layouts[layoutIndex];
    layout.pieces[layout.pieceCount++] = {static_cast<uint8_t>(shape), dx, dy};
}

// Counts are printed as stored, but the loops also stop at the array capacities, so a table with
// bad counts can still be printed. A null array prints no lines of its own.
std::string FormatFarmShapeTable(const FarmShapeTable& table)
{
    std::string out;
    char line[160];
    std::snprintf(line, sizeof line, "shapes %u layouts %u\n", table.shapeCount, table.layoutCount);
    out += line;
    for (uint32_t i = 0; table.shapes && i < table.shapeCount; ++i)
    {
        const FarmShape& shape = table.shapes[i];
        std::snprintf(line, sizeof line, "shape %u key %u area %g bounds %d..%d %d..%d splits %u points", i, shape.key,
                      static_cast<double>(shape.area), shape.minX, shape.maxX, shape.minY, shape.maxY,
                      shape.splitCount);
        out += line;
        for (uint32_t p = 0; p < shape.pointCount && p < FarmShape::kMaxPoints; ++p)
        {
            std::snprintf(line, sizeof line, " %d,%d", shape.points[p][0], shape.points[p][1]);
            out += line;
        }
        out += " cover";
        for (uint8_t row : shape.coverMask)
        {
            std::snprintf(line, sizeof line, " %02x", row);
            out += line;
        }
        out += '\n';
        // Goes by the pieces rather than by splitCount, so the option still being built shows up
        // too.
        for (uint32_t s = 0; s < FarmShape::kMaxSplits; ++s)
        {
            const FarmShapeSplit& split = shape.splits[s];
            if (split.pieceCount == 0)
                continue;
            std::snprintf(line, sizeof line, "  split %u:", s);
            out += line;
            for (uint32_t p = 0; p < split.pieceCount && p < FarmShapeSplit::kMaxPieces; ++p)
                AppendPiece(out, split.pieces[p]);
            out += '\n';
        }
    }
    for (uint32_t i = 0; table.layouts && i < table.layoutCount; ++i)
    {
        const FarmTileLayout& layout = table.layouts[i];
        std::snprintf(line, sizeof line, "layout %u sides %u %u %u %u:", i, layout.sideCodes[0], layout.sideCodes[1],
                      layout.sideCodes[2], layout.sideCodes[3]);
        out += line;
        for (uint32_t p = 0; p < layout.pieceCount && p < FarmTileLayout::kMaxPieces; ++p)
            AppendPiece(out, layout.pieces[p]);
        out += '\n';
    }
    return out;
}
} // namespace WorldView
