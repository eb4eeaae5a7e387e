/*
 * Checks a table of keyed farm shapes and layouts kept in flat arrays. Pieces are added by key,
 * but the table stores the index of the shape found, so the keys must be set before the pieces are
 * added. FarmTable owns the records; the tests add through its table and read the results from the
 * records. Refused adds are checked by comparing raw bytes before and after.
 */
#include "Graphics/WorldView/Terrain/FarmShapeTable.h"

#include <gtest/gtest.h>

#include <cstring>
#include <fstream>
#include <sstream>
#include <vector>

namespace FarmShapeTableTests
{
using WorldView::FarmShape;
using WorldView::FarmShapeTable;
using WorldView::FarmTileLayout;

// A table built the way the farm code builds one: records cleared with the unused key, then
// keys and outlines, split options closed by bumping the split count, layouts.
class FarmTable
{
public:
    // The table keeps raw pointers into the two vectors, so they must not be resized later. A move
    // keeps the pointers valid because the vectors hand over their buffers; a copy would still
    // point at the source's records.
    FarmTable(uint32_t shapeCount, uint32_t layoutCount) : m_Shapes(shapeCount), m_Layouts(layoutCount)
    {
        for (FarmShape& shape : m_Shapes)
            shape.key = FarmShape::kUnusedKey;
        table.shapeCount = shapeCount;
        table.layoutCount = layoutCount;
        table.shapes = shapeCount ? m_Shapes.data() : nullptr;
        table.layouts = layoutCount ? m_Layouts.data() : nullptr;
    }
    FarmShape& Shape(uint32_t index) { return m_Shapes[index]; }
    FarmTileLayout& Layout(uint32_t index) { return m_Layouts[index]; }
    // Pieces go to the option at index splitCount, so raising the count closes that option and the
    // next piece starts a new one. A key no shape carries is ignored.
    void CloseSplit(int32_t key)
    {
        const int32_t index = table.FindShape(key);
        if (index >= 0)
            ++m_Shapes[index].splitCount;
    }
    // pointCount doubles as the write position. The maxima and cover bytes are stored as given,
    // not derived from the points, so the caller keeps them in step and within the record's
    // arrays.
    void SetOutline(uint32_t index, uint8_t key, std::initializer_list<std::pair<int8_t, int8_t>> points, int16_t maxX,
                    int16_t maxY, std::initializer_list<uint8_t> cover)
    {
        FarmShape& shape = m_Shapes[index];
        shape.key = key;
        shape.pointCount = 0;
        for (const auto& [x, y] : points)
        {
            shape.points[shape.pointCount][0] = x;
            shape.points[shape.pointCount][1] = y;
            ++shape.pointCount;
        }
        shape.maxX = maxX;
        shape.maxY = maxY;
        uint32_t row = 0;
        for (uint8_t bits : cover)
            shape.coverMask[row++] = bits;
    }
    // The raw bytes of every record, to show that nothing changed.
    std::vector<uint8_t> Bytes() const
    {
        std::vector<uint8_t> bytes(m_Shapes.size() * sizeof(FarmShape) + m_Layouts.size() * sizeof(FarmTileLayout));
        if (!m_Shapes.empty())
            std::memcpy(bytes.data(), m_Shapes.data(), m_Shapes.size() * sizeof(FarmShape));
        // Layouts follow the shapes in the buffer. The emptiness checks keep memcpy away from the
        // null pointer an empty vector may return.
        if (!m_Layouts.empty())
            std::memcpy(bytes.data() + m_Shapes.size() * sizeof(FarmShape), m_Layouts.data(),
                        m_Layouts.size() * sizeof(FarmTileLayout));
        return bytes;
    }

    FarmShapeTable table;

private:
    std::vector<FarmShape> m_Shapes;
    std::vector<FarmTileLayout> m_Layouts;
};

// Four shapes whose keys differ from their indices, two of them split, two layouts.
FarmTable MakeFixture()
{
    FarmTable farm(4, 2);
    farm.SetOutline(0, 2, {{0, 0}, {2, 0}, {2, 2}, {0, 2}}, 2, 2, {0x03, 0x03});
    farm.SetOutline(1, 0, {{0, 0}, {1, 0}, {1, 1}, {0, 1}}, 1, 1, {0x01});
    farm.SetOutline(2, 1, {{0, 0}, {2, 0}, {2, 1}, {0, 1}}, 2, 1, {0x03});
    farm.SetOutline(3, 3, {{0, 0}, {2, 0}, {0, 2}}, 2, 2, {0x01});
    FarmShapeTable& table = farm.table;
    // Key 2 is the 2 by 2 square, area 4. Its first option is two 2 by 1 pieces (2 + 2), its
    // second one such piece and two unit squares (2 + 1 + 1).
    table.AddSplitPiece(2, 1, 0, 0);
    table.AddSplitPiece(2, 1, 0, 1);
    farm.CloseSplit(2);
    table.AddSplitPiece(2, 1, 0, 0);
    table.AddSplitPiece(2, 0, 0, 1);
    table.AddSplitPiece(2, 0, 1, 1);
    farm.CloseSplit(2);
    table.AddSplitPiece(1, 0, 0, 0);
    table.AddSplitPiece(1, 0, 1, 0);
    farm.CloseSplit(1);
    const uint8_t sides[2][4] = {{1, 2, 1, 2}, {0, 0, 3, 3}};
    for (uint32_t i = 0; i < 2; ++i)
        std::memcpy(farm.Layout(i).sideCodes, sides[i], 4);
    table.AddLayoutPiece(0, 2, 0, 0);
    table.AddLayoutPiece(0, 2, 2, 0);
    table.AddLayoutPiece(0, 1, -2, -1);
    table.AddLayoutPiece(1, 3, -1, -2);
    table.AddLayoutPiece(1, 0, 0, 0);
    const float areas[] = {4.0f, 1.0f, 2.0f, 2.0f};
    for (uint32_t i = 0; i < 4; ++i)
        farm.Shape(i).area = areas[i];
    return farm;
}

TEST(FarmShapeTableTest, FixtureTableDumpsAsItsGoldenFile)
{
    std::ifstream golden(SCENE_GRAPHICS_FIXTURES_DIR "/farm_shape_table.txt");
    ASSERT_TRUE(golden) << "golden file missing";
    std::stringstream expected;
    expected << golden.rdbuf();
    const FarmTable farm = MakeFixture();
    // The whole text is compared, so a change to the fixture or to the format needs the golden
    // file changed with it.
    EXPECT_EQ(WorldView::FormatFarmShapeTable(farm.table), expected.str());
}

TEST(FarmShapeTableTest, PiecesHoldIndicesAndOffsetsAsGiven)
{
    FarmTable farm = MakeFixture();
    // Key 2 is shape 0, key 1 shape 2: the piece names the index.
    const WorldView::FarmShapePiece piece = farm.Shape(0).splits[0].pieces[1];
    EXPECT_EQ(piece.shape, 2u);
    EXPECT_EQ(piece.dy, 1);
    const WorldView::FarmShapePiece placed = farm.Layout(1).pieces[0];
    EXPECT_EQ(placed.shape, 3u);
    EXPECT_EQ(placed.dx, -1);
    EXPECT_EQ(placed.dy, -2);
    // The same piece twice is stored twice.
    farm.table.AddLayoutPiece(1, 0, 0, 0);
    EXPECT_EQ(farm.Layout(1).pieceCount, 3u);
    EXPECT_EQ(std::memcmp(&farm.Layout(1).pieces[1], &farm.Layout(1).pieces[2], 3), 0);
    // Shapes never split keep every count at 0.
    for (uint32_t index : {1u, 3u})
    {
        EXPECT_EQ(farm.Shape(index).splitCount, 0u);
        for (const WorldView::FarmShapeSplit& split : farm.Shape(index).splits)
            EXPECT_EQ(split.pieceCount, 0u);
    }
}

TEST(FarmShapeTableTest, LowerIndexWinsDuplicateKeys)
{
    FarmTable farm(4, 1);
    farm.Shape(0).key = 9;
    farm.Shape(1).key = 5;
    farm.Shape(2).key = 9;
    farm.Shape(3).key = 5;
    // Key 5 sits at indices 1 and 3, key 9 at 0 and 2. The piece must land in shape 1 and name
    // shape 0, so both lookups take the first match.
    farm.table.AddSplitPiece(5, 9, 1, 1);
    farm.table.AddLayoutPiece(0, 5, 0, 0);
    EXPECT_EQ(farm.Shape(1).splits[0].pieceCount, 1u);
    EXPECT_EQ(farm.Shape(3).splits[0].pieceCount, 0u);
    EXPECT_EQ(farm.Shape(1).splits[0].pieces[0].shape, 0u);
    EXPECT_EQ(farm.Layout(0).pieces[0].shape, 1u);
}

TEST(FarmShapeTableTest, KeysNoShapeCarriesChangeNothing)
{
    FarmTable farm = MakeFixture();
    const std::vector<uint8_t> before = farm.Bytes();
    // 36 marks unfilled records; 256 + 2 must not wrap onto key 2.
    const int32_t unknown[] = {36, 99, 255, -1, -254, 256, 258};
    // -254 also has 2 as its low byte, and 256 has 0, the key of shape 1. The other arguments are
    // valid, so the unknown key is the one reason for a refusal.
    for (int32_t key : unknown)
    {
        farm.table.AddSplitPiece(key, 0, 0, 0);
        farm.table.AddSplitPiece(0, key, 0, 0);
        farm.table.AddLayoutPiece(0, key, 0, 0);
    }
    EXPECT_EQ(farm.Bytes(), before);

    FarmTable empty(0, 1);
    const std::vector<uint8_t> emptyBefore = empty.Bytes();
    empty.table.AddSplitPiece(0, 0, 0, 0);
    empty.table.AddLayoutPiece(0, 0, 0, 0);
    EXPECT_EQ(empty.Bytes(), emptyBefore);
}

// The adds the farm code never makes: past a capacity, a layout beyond the count, a shape
// whose index does not fit a piece.
TEST(FarmShapeTableDeathTest, AddsPastTheCapacitiesAreRefused)
{
    struct Case
    {
        const char* name;
        void (*fill)(FarmTable&);
        void (*add)(FarmShapeTable&);
    };
    const Case cases[] = {
        {"fifth piece of an option",
         [](FarmTable& farm) { farm.Shape(0).splits[farm.Shape(0).splitCount].pieceCount = 4; },
         [](FarmShapeTable& table) { table.AddSplitPiece(2, 0, 0, 0); }},
        {"seventh option", [](FarmTable& farm) { farm.Shape(0).splitCount = 6; },
         [](FarmShapeTable& table) { table.AddSplitPiece(2, 0, 0, 0); }},
        {"seventeenth layout piece", [](FarmTable& farm) { farm.Layout(1).pieceCount = 16; },
         [](FarmShapeTable& table) { table.AddLayoutPiece(1, 0, 0, 0); }},
        {"layout index at the count", [](FarmTable&) {},
         [](FarmShapeTable& table) { table.AddLayoutPiece(2, 0, 0, 0); }},
        {"layout index far out", [](FarmTable&) {},
         [](FarmShapeTable& table) { table.AddLayoutPiece(0xffffffffu, 0, 0, 0); }},
    };
    for (const Case& c : cases)
    {
        SCOPED_TRACE(c.name);
        FarmTable farm = MakeFixture();
        // The bytes are taken after the fill, and the fixture is rebuilt for each case so that no
        // filled count carries over.
        c.fill(farm);
        const std::vector<uint8_t> before = farm.Bytes();
        // In a debug build the add runs in a child process that must die with this word in its
        // message. In a release build it runs right here, and then the byte comparison shows that
        // the refused add wrote nothing.
        EXPECT_DEBUG_DEATH(c.add(farm.table), "capacity");
        EXPECT_EQ(farm.Bytes(), before);
    }

    // Only the first 256 shapes can be placed: key 7 sits at index 300 alone.
    FarmTable large(301, 1);
    large.Shape(0).key = 1;
    // Unlike an unknown key, this one is found, but 300 cut to a byte would be 44 and name another
    // shape.
    large.Shape(300).key = 7;
    const std::vector<uint8_t> before = large.Bytes();
    EXPECT_DEBUG_DEATH(large.table.AddSplitPiece(1, 7, 0, 0), "capacity");
    EXPECT_DEBUG_DEATH(large.table.AddLayoutPiece(0, 7, 0, 0), "capacity");
    EXPECT_EQ(large.Bytes(), before);
}
} // namespace FarmShapeTableTests
