// Feature shapes on a small map that wraps in x (odd rows half a hex east, north up): the
// shape table, the pieces and the seam ordering.
#include "Graphics/WorldView/StrategicView/StrategicViewFill.h"

#include <gtest/gtest.h>

#include <set>
#include <vector>

namespace
{
using namespace StrategicView;

// A 6 by 5 map whose plot index is y * 6 + x. Columns wrap and rows do not, so a step past the top
// or bottom gives -1. A plot is land unless the test puts its index in the water set.
class TestFeatureMap final : public IStrategicViewFeatureMap
{
public:
    static constexpr int32_t kWidth = 6;
    static constexpr int32_t kHeight = 5;

    static int32_t Index(int32_t x, int32_t y) { return y * kWidth + x; }

    int32_t GetMapWidth() const override { return kWidth; }
    int32_t AdjacentPlotIndex(int32_t index, int32_t direction) const override
    {
        const int32_t x = index % kWidth;
        const int32_t y = index / kWidth;
        // The diagonal steps depend on the row: north-east of (2, 2) is (2, 3), but north-east of
        // (2, 1) is (3, 2).
        const int32_t odd = y & 1;
        // Directions 0 north-east to 5 north-west.
        const int32_t dx[6] = {odd, 1, odd, odd - 1, -1, odd - 1};
        const int32_t dy[6] = {1, 0, -1, -1, 0, 1};
        if (direction < 0 || direction > 5)
            return -1;
        const int32_t ny = y + dy[direction];
        if (ny < 0 || ny >= kHeight)
            return -1;
        // The width is added before the second remainder because -1 % 6 is -1 in C++; adding 6
        // gives column 5.
        return Index(((x + dx[direction]) % kWidth + kWidth) % kWidth, ny);
    }
    bool IsWater(int32_t index) const override { return water.count(index) != 0; }

    std::set<int32_t> water;
};

// Being constexpr lets the braced uint16_t lists below take these int32_t results; a value not
// known at compile time would be a narrowing error there.
constexpr int32_t I(int32_t x, int32_t y)
{
    return y * TestFeatureMap::kWidth + x;
}

// First and second in the case names mean ascending plot index, not list order: "east, second
// water" lists (3, 2) before (2, 2). For pairs the water lies on the plots themselves; for the V
// shapes it lies on a plot beside them and picks among 13 to 18.
TEST(StrategicViewFeatureShapeTest, ShapesFollowTheFirstPlotsAndTheirNeighbours)
{
    // Plot (2, 2) on an even row: east (3, 2), north-east (2, 3), north-west (1, 3), west (1, 2),
    // south-east (2, 1).
    const struct
    {
        const char* name;
        std::vector<uint16_t> plots;
        std::set<int32_t> water;
        int32_t shape;
    } cases[] = {
        {"one plot", {I(2, 2)}, {}, 0},
        {"east, both land", {I(2, 2), I(3, 2)}, {}, 1},
        {"east, second water", {I(3, 2), I(2, 2)}, {I(3, 2)}, 2},
        {"east, first water", {I(2, 2), I(3, 2)}, {I(2, 2)}, 3},
        {"north-east, both water", {I(2, 2), I(2, 3)}, {I(2, 2), I(2, 3)}, 4},
        {"north-east, first land", {I(2, 2), I(2, 3)}, {I(2, 3)}, 5},
        {"north-east, first water", {I(2, 2), I(2, 3)}, {I(2, 2)}, 6},
        {"north-west, both land", {I(2, 2), I(1, 3)}, {}, 7},
        {"north-west, first water", {I(2, 2), I(1, 3)}, {I(2, 2)}, 8},
        {"north-west, first land", {I(2, 2), I(1, 3)}, {I(1, 3)}, 9},
        {"two apart", {I(2, 2), I(4, 2)}, {}, 0},
        {"V up, water east", {I(2, 2), I(1, 3), I(2, 3)}, {I(3, 2)}, 18},
        {"V up, water west", {I(2, 2), I(1, 3), I(2, 3)}, {I(1, 2)}, 14},
        {"V up, dry", {I(2, 2), I(1, 3), I(2, 3)}, {}, 16},
        {"V down, water south-east", {I(2, 2), I(3, 2), I(2, 3)}, {I(2, 1)}, 13},
        {"V down, water north-west", {I(2, 2), I(3, 2), I(2, 3)}, {I(1, 3)}, 15},
        {"V down, dry", {I(2, 2), I(3, 2), I(2, 3)}, {}, 17},
        {"three in a row", {I(1, 2), I(2, 2), I(3, 2)}, {}, 0},
        {"S", {I(2, 2), I(3, 2), I(2, 3), I(3, 3)}, {}, 20},
        {"Z", {I(2, 2), I(3, 2), I(1, 3), I(2, 3)}, {}, 19},
        {"diamond", {I(2, 2), I(1, 3), I(2, 3), I(2, 4)}, {}, 21},
        {"five plots", {I(2, 2), I(3, 2), I(1, 3), I(2, 3), I(3, 3)}, {}, 0},
    };
    for (const auto& entry : cases)
    {
        SCOPED_TRACE(entry.name);
        TestFeatureMap map;
        map.water = entry.water;
        EXPECT_EQ(StrategicView_GetFeatureShape(entry.plots[0], entry.plots, map).shape, entry.shape);
    }
}

TEST(StrategicViewFeatureShapeTest, PiecesAreSortedPositions)
{
    TestFeatureMap map;
    // The indices are 20, 15 and 14, listed in descending order; sorted they give (2, 2), (3, 2),
    // (2, 3) as pieces 0, 1 and 2.
    const std::vector<uint16_t> plots = {I(2, 3), I(3, 2), I(2, 2)};
    EXPECT_EQ(StrategicView_GetFeatureShape(I(2, 2), plots, map).piece, 0);
    EXPECT_EQ(StrategicView_GetFeatureShape(I(3, 2), plots, map).piece, 1);
    EXPECT_EQ(StrategicView_GetFeatureShape(I(2, 3), plots, map).piece, 2);
    // A plot outside its list, or no list at all.
    EXPECT_EQ(StrategicView_GetFeatureShape(I(0, 0), plots, map).piece, 0);
    const StrategicViewFeatureShape none = StrategicView_GetFeatureShape(I(2, 2), {}, map);
    EXPECT_EQ(none.shape, 0);
    EXPECT_EQ(none.piece, 0);
}

TEST(StrategicViewFeatureShapeTest, TheSeamPutsTheEastEndFirst)
{
    TestFeatureMap map;
    // The east end is index 11 and the west end index 6, so a plain ascending sort would put the
    // west plot first.
    const int32_t east = I(TestFeatureMap::kWidth - 1, 1);
    const int32_t west = I(0, 1);
    // Water on one end makes the shape show the order: 2 when the water plot comes second, 3 when
    // it comes first.
    map.water = {west};
    for (const std::vector<uint16_t>& plots :
         {std::vector<uint16_t>{uint16_t(west), uint16_t(east)}, std::vector<uint16_t>{uint16_t(east), uint16_t(west)}})
    {
        const StrategicViewFeatureShape atEast = StrategicView_GetFeatureShape(east, plots, map);
        EXPECT_EQ(atEast.shape, 2); // the east end first, the water plot east of it
        EXPECT_EQ(atEast.piece, 0);
        EXPECT_EQ(StrategicView_GetFeatureShape(west, plots, map).piece, 1);
    }
    // Neighbours within a row, or indices width - 1 apart on different rows, sort ascending.
    const std::vector<uint16_t> rows = {uint16_t(I(1, 2)), uint16_t(I(2, 1))};
    EXPECT_EQ(StrategicView_GetFeatureShape(I(2, 1), rows, map).piece, 0);
}
} // namespace
