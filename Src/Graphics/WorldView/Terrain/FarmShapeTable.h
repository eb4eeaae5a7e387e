#pragma once
// The farm code's table of field shapes: outlines on a small integer lattice, up to six ways
// of splitting each shape into smaller placed shapes, and the tile layouts that cover one
// plot with placed shapes and carry a code on each side. The farm code allocates the arrays,
// fills the outlines and builds the pieces through the two adders; afterwards it only reads.
#include <cstdint>
#include <string>

namespace WorldView
{
// One shape placed at a lattice offset; shape is the index in the shape array, not its key.
struct FarmShapePiece
{
    uint8_t shape;
    int8_t dx;
    int8_t dy;
};
static_assert(sizeof(FarmShapePiece) == 3);

struct FarmShapeSplit
{
    static constexpr uint32_t kMaxPieces = 4;
    FarmShapePiece pieces[kMaxPieces];
    uint32_t pieceCount;
};

struct FarmShape
{
    static constexpr uint32_t kMaxSplits = 6;
    static constexpr uint32_t kMaxPoints = 8;
    // The key of a record not filled yet: no shape carries it.
    static constexpr uint8_t kUnusedKey = 36;

    float area;
    uint8_t pointCount;
    uint8_t key;
    // While building, the option the next split piece goes into; afterwards the number of
    // split options.
    uint16_t splitCount;
    int16_t minX, maxX, minY, maxY;
    FarmShapeSplit splits[kMaxSplits];
    int8_t points[kMaxPoints][2];
    // Byte r: lattice row minY + r; bit c: the cell in column minX + c lies inside.
    uint8_t coverMask[8];
};

struct FarmTileLayout
{
    static constexpr uint32_t kMaxPieces = 16;
    // In the order +x, +y, -x, -y; neighbours fit where their touching sides agree.
    uint8_t sideCodes[4];
    FarmShapePiece pieces[kMaxPieces];
    uint32_t pieceCount;
};

struct FarmShapeTable
{
    uint32_t shapeCount = 0;
    uint32_t layoutCount = 0;
    FarmShape* shapes = nullptr;
    FarmTileLayout* layouts = nullptr;

    // Adds to the open split option of the first shape with the source key a piece placing
    // the first shape with the target key. Unknown keys change nothing; so does an add past
    // a capacity, which also asserts: the farm code never asks for one.
    void AddSplitPiece(int32_t sourceKey, int32_t targetKey, int8_t dx, int8_t dy);
    // Adds to the layout a piece placing the first shape with the key; the same rules.
    void AddLayoutPiece(uint32_t layoutIndex, int32_t key, int8_t dx, int8_t dy);

    // Index of the first shape with the key, or -1.
    int32_t FindShape(int32_t key) const;
};

// The table as text, one line per shape, split option and layout (for the console and tests).
std::string FormatFarmShapeTable(const FarmShapeTable& table);
} // namespace WorldView
