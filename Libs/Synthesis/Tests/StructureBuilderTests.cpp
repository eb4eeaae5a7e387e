// Structure builders on the fixture hex maps: element sets (placement rules, rotations,
// occupancy, two passes) and the detail height grids (stamps, edges, seams, relaxation
// against a Python transcription).
#include "Synthesis/Structures/ElementSetBuilder.h"
#include "Synthesis/Structures/HexHeightGridBuilder.h"
#include "Synthesis/Structures/StructureBuildRecord.h"

#include "HexMapFixture.h"
#include "PythonCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <sstream>
#include <string>
#include <vector>

namespace
{
using namespace Synthesis;

std::string FixturePath(const char* name)
{
    return std::string(SYNTHESIS_TESTS_DIR) + "/Fixtures/" + name;
}

// A map of one class, `width` x `height`.
struct PlainMap
{
    std::vector<HexMapCell> cells;
    HexMap map;
    PlainMap(int32_t width, int32_t height, int32_t cls, bool wrap = false)
        : cells(static_cast<size_t>(width) * static_cast<size_t>(height), HexMapCell{cls, 0, cls + 100, 0, 0, {0, 0}})
    {
        map.width = width;
        map.height = height;
        map.wrapX = wrap ? 1 : 0;
        map.cells = cells.data();
    }
    HexMapCell& At(int32_t x, int32_t y) { return cells[static_cast<size_t>(y) * map.width + x]; }
};

struct BuilderStore
{
    StructureSlot slots[StructureStore::kCapacity];
    StructureStore store;
    AllocatorRef heap;
    BuilderStore() { store.slots = slots; }
    ~BuilderStore() { store.Release(heap); }
};

FootprintCell AnyCell()
{
    return FootprintCell{0, 0xFFFFFFFFu, 0xFFFFFFFFu, 0, 0, 0, 0, 0};
}

ElementType TypeOf(uint32_t id, uint32_t centreClassMask, bool occupiesCentre, uint32_t flags = 0)
{
    ElementType type{};
    type.flags = flags;
    type.typeId = id;
    for (FootprintCell& cell : type.footprint)
        cell = AnyCell();
    type.footprint[0].primaryMask = centreClassMask;
    type.footprint[0].occupies = occupiesCentre ? 1 : 0;
    return type;
}

uint32_t Place(const HexMap& map, const ElementType* types, uint32_t count, ShortGridPayload* occupancy = nullptr,
               std::vector<PlacedElement>* out = nullptr)
{
    StructureBuildRecord build{};
    build.hexMap = map;
    ElementSetDescription description;
    description.typeCount = count;
    description.types = types;
    description.rotations = ElementRotations();
    const AllocatorRef heap;
    const uint32_t n = PlaceElements(nullptr, 0, build, occupancy, description, heap);
    if (out)
    {
        out->resize(n);
        if (occupancy)
            std::memset(occupancy->cells, 0, static_cast<size_t>(occupancy->width) * occupancy->height * 2);
        PlaceElements(out->data(), n, build, occupancy, description, heap);
    }
    return n;
}

TEST(ElementSetTest, FootprintOrderAndRotationsAreHexSymmetries)
{
    int32_t order[kFootprintCells][3];
    FootprintOrder(order);
    for (uint32_t i = 0; i < kFootprintCells; ++i)
    {
        const int32_t ring = (std::abs(order[i][0]) + std::abs(order[i][1]) + std::abs(order[i][2])) / 2;
        EXPECT_EQ(order[i][0] + order[i][1] + order[i][2], 0);
        EXPECT_EQ(ring, i == 0 ? 0 : i < 7 ? 1 : i < 19 ? 2 : 3) << i;
    }
    // Every rotation maps the six directions onto the six directions.
    const IntMatrix4* rotations = ElementRotations();
    for (uint32_t k = 0; k < 6; ++k)
        for (const auto& step : kHexSteps)
        {
            const int32_t in[3] = {step[0], step[1], -step[0] - step[1]};
            int32_t out[3];
            for (int j = 0; j < 3; ++j)
                out[j] = in[0] * rotations[k].m[0][j] + in[1] * rotations[k].m[1][j] + in[2] * rotations[k].m[2][j];
            bool found = false;
            for (const auto& other : kHexSteps)
                found |= other[0] == out[0] && other[1] == out[1];
            EXPECT_TRUE(found) << "rotation " << k;
        }
}

TEST(ElementSetTest, PlacementRules)
{
    PlainMap grass(5, 4, 2);
    ShortGridPayload occupancy{};
    const AllocatorRef heap;
    ASSERT_TRUE(MakeShortGrid(occupancy, 5, 4, 0, heap));

    // Never rotated: once per hex, rotation 0.
    const ElementType fixed = TypeOf(7, 1u << 2, false, 1);
    std::vector<PlacedElement> placed;
    EXPECT_EQ(Place(grass.map, &fixed, 1, &occupancy, &placed), 20u);
    for (const PlacedElement& p : placed)
        EXPECT_EQ(p.rotation, 0u);

    // A centre that is not marked places in every rotation; a marked centre once per hex.
    const ElementType free = TypeOf(1, 1u << 2, false);
    EXPECT_EQ(Place(grass.map, &free, 1, &occupancy), 20u * 6u);
    std::memset(occupancy.cells, 0, 5 * 4 * 2);
    const ElementType marking[2] = {TypeOf(2, 1u << 2, true), TypeOf(3, 1u << 2, true)};
    EXPECT_EQ(Place(grass.map, marking, 2, &occupancy, &placed), 20u) << "two centre-marking types exclude each other";
    for (int32_t i = 0; i < 20; ++i)
        EXPECT_EQ(occupancy.cells[i] & 0xFFu, 1u);

    // Masks of zero fit nowhere; the centre off its class fits nowhere.
    ElementType none = TypeOf(4, 0, false);
    EXPECT_EQ(Place(grass.map, &none, 1), 0u);
    none = TypeOf(4, 1u << 3, false);
    EXPECT_EQ(Place(grass.map, &none, 1), 0u);

    // Ring cells past the edge are neither tested nor marked: a ring demanding hills fits
    // only where all of its on-map hexes are hills. On an all-grass 1 x 1 map every ring hex
    // is off the map.
    ElementType ringOfHills = TypeOf(5, 1u << 2, false, 1);
    for (uint32_t i = 1; i < 7; ++i)
    {
        ringOfHills.footprint[i].primaryMask = 1u << 3;
        ringOfHills.footprint[i].occupies = 1;
    }
    PlainMap single(1, 1, 2);
    ShortGridPayload one{};
    ASSERT_TRUE(MakeShortGrid(one, 1, 1, 0, heap));
    EXPECT_EQ(Place(single.map, &ringOfHills, 1, &one), 1u);
    EXPECT_EQ(one.cells[0], 0u) << "only the ring would have marked";
    EXPECT_EQ(Place(grass.map, &ringOfHills, 1), 0u) << "on-map ring hexes are grass";
    heap.Free(one.cells);
    heap.Free(occupancy.cells);
}

TEST(ElementSetTest, SeamCrossingFootprintsTestAndMarkTheOtherSide)
{
    // Hills only in the last column: a type whose ring hex in direction (-1, 0) must be hills
    // fits at column 0 of a wrapping map and nowhere on the same map without wrap.
    for (const bool wrap : {true, false})
    {
        PlainMap map(6, 4, 2, wrap);
        for (int32_t y = 0; y < 4; ++y)
            map.At(5, y).primaryClass = 3;
        ElementType type = TypeOf(9, 1u << 2, false, 1);
        int32_t order[kFootprintCells][3];
        FootprintOrder(order);
        for (uint32_t i = 1; i < 7; ++i)
            if (order[i][0] == -1 && order[i][1] == 0)
            {
                type.footprint[i].primaryMask = 1u << 3;
                type.footprint[i].occupies = 1;
            }
        ShortGridPayload occupancy{};
        const AllocatorRef heap;
        ASSERT_TRUE(MakeShortGrid(occupancy, 6, 4, 0, heap));
        std::vector<PlacedElement> placed;
        const uint32_t n = Place(map.map, &type, 1, &occupancy, &placed);
        if (!wrap)
        {
            // Off the map, the ring hex is skipped: column 0 fits too, as does column 4
            // beside the hills (and the hills column is no centre of grass).
            for (const PlacedElement& p : placed)
                EXPECT_NE(CubeToHexX(p.q, p.r), 5);
            EXPECT_EQ(occupancy.cells[0 * 6 + 5] & 0xFFu, 0u) << "no mark across the edge without wrap";
        }
        else
        {
            bool seam = false;
            for (const PlacedElement& p : placed)
                seam |= CubeToHexX(p.q, p.r) == 0;
            EXPECT_TRUE(seam) << n;
            uint32_t marksInLastColumn = 0;
            for (int32_t y = 0; y < 4; ++y)
                marksInLastColumn += occupancy.cells[y * 6 + 5] & 0xFFu;
            EXPECT_GT(marksInLastColumn, 0u) << "marked across the seam";
        }
        heap.Free(occupancy.cells);
    }
}

TEST(ElementSetTest, EdgeRulesFollowTheRotation)
{
    // A river on one edge of the centre hex: a type requiring river on its direction-0 edge
    // fits only in the rotations that turn direction 0 onto that edge.
    PlainMap map(5, 5, 2);
    map.At(2, 2).riverEdges = 1u << 4;
    ElementType type = TypeOf(11, 1u << 2, false);
    type.footprint[0].requireA = 1u;
    std::vector<PlacedElement> placed;
    Place(map.map, &type, 1, nullptr, &placed);
    // The neighbour across that edge sees it too (its opposite edge).
    uint32_t onCentre = 0, onNeighbour = 0;
    for (const PlacedElement& p : placed)
    {
        const int32_t x = CubeToHexX(p.q, p.r);
        onCentre += x == 2 && p.r == 2;
        onNeighbour += x == CubeToHexX(HexToCubeQ(2, 2) + 1, 2) && p.r == 2;
    }
    EXPECT_EQ(onCentre, 1u);
    EXPECT_EQ(onNeighbour, 1u);
    EXPECT_EQ(placed.size(), 2u);
}

TEST(ElementSetTest, BuilderCountsFillsAndMarksTheSharedOccupancy)
{
    SynthesisTest::HexMapFixture fixture;
    ASSERT_TRUE(fixture.Load(FixturePath("structures_map.txt")));
    BuilderStore s;
    StructureSlot* occupancySlot = s.store.Append(19, PayloadKind::ShortGrid);
    ASSERT_TRUE(MakeShortGrid(occupancySlot->payload.shortGrid, fixture.map.width, fixture.map.height, 0, s.heap));
    StructureBuildRecord build{};
    build.hexMap = fixture.map;
    // Mountain pieces: a mountain centre marked, with at least one mountain neighbour.
    ElementType types[2] = {TypeOf(1, 1u << 4, true), TypeOf(2, (1u << 4) | (1u << 3), true)};
    types[0].footprint[1].primaryMask = 1u << 4;
    ElementSetDescription description;
    description.typeCount = 2;
    description.types = types;
    description.rotations = ElementRotations();
    description.outputId = 10;
    description.occupancyId = 19;
    StructureSlot* slot = s.store.BuildElementSet(description, build, s.heap, s.heap, nullptr, "MountainElementSet");
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->kind, PayloadKind::Placements);
    const uint32_t placed = slot->payload.placements.count;
    EXPECT_GT(placed, 0u);
    uint32_t marks = 0;
    for (int32_t i = 0; i < fixture.map.width * fixture.map.height; ++i)
        marks += occupancySlot->payload.shortGrid.cells[i] & 0xFFu;
    EXPECT_EQ(marks, placed) << "each placement marked its own centre in the shared grid";
    // The same build again on a fresh occupancy places the same elements: the seed decides.
    BuilderStore again;
    StructureSlot* second = again.store.Append(19, PayloadKind::ShortGrid);
    ASSERT_TRUE(MakeShortGrid(second->payload.shortGrid, fixture.map.width, fixture.map.height, 0, again.heap));
    StructureSlot* repeat = again.store.BuildElementSet(description, build, again.heap, again.heap, nullptr, nullptr);
    ASSERT_EQ(repeat->payload.placements.count, placed);
    EXPECT_EQ(std::memcmp(repeat->payload.placements.records, slot->payload.placements.records,
                          placed * sizeof(PlacedElement)),
              0);
    // River sources: an id no slot has, a private grid, nothing marked in slot 19.
    description.outputId = 21;
    description.occupancyId = 0;
    const uint32_t before = marks;
    s.store.BuildElementSet(description, build, s.heap, s.heap, nullptr, nullptr);
    marks = 0;
    for (int32_t i = 0; i < fixture.map.width * fixture.map.height; ++i)
        marks += occupancySlot->payload.shortGrid.cells[i] & 0xFFu;
    EXPECT_EQ(marks, before);
}

// ---- Height grids

struct DetailFixture
{
    FloatGridPayload grid{};
    std::vector<uint8_t> classes;
    DetailCanvas canvas{};
    AllocatorRef heap;
    explicit DetailFixture(const HexMap& map)
    {
        MakeFloatGrid(grid, 2 * map.width, 2 * map.height, 0.0f, heap);
        grid.wrapX = map.wrapX;
        classes.assign(static_cast<size_t>(grid.width) * grid.height, 0);
        canvas = DetailCanvas{&grid, classes.data(), &map};
    }
    ~DetailFixture() { heap.Free(grid.cells); }
    float At(int32_t x, int32_t y) const { return grid.cells[y * grid.width + x]; }
};

TEST(HexHeightGridTest, StampGatesAndModes)
{
    // A point with no hex centre among its seven passes an "all" stamp whatever the rule.
    PlainMap single(1, 1, 2);
    DetailFixture one(single.map);
    DetailStamp(one.canvas, HexRule{0, -1}, false, false, StampMode::All, StampWrite{true, true, 1, 5.0f});
    EXPECT_EQ(one.At(1, 1), 5.0f);
    EXPECT_EQ(one.At(0, 0), 0.0f) << "the centre's own hex does not match";

    // Edge rules stamp only midpoints next to a hex whose edge bit faces them.
    PlainMap map(4, 4, 2);
    map.At(1, 1).cliffEdges = 1u << 0;
    DetailFixture f(map.map);
    DetailStamp(f.canvas, HexRule{1u << 2, -1}, false, true, StampMode::Any, StampWrite{true, true, 2, 3.0f});
    uint32_t stamped = 0;
    for (int32_t y = 0; y < f.grid.height; ++y)
        for (int32_t x = 0; x < f.grid.width; ++x)
            if (f.At(x, y) == 3.0f)
            {
                ++stamped;
                const int32_t l = x - (y >> 1);
                EXPECT_FALSE(l % 2 == 0 && y % 2 == 0) << "a hex centre is never stamped by an edge rule";
            }
    EXPECT_EQ(stamped, 1u) << "the one midpoint of edge 0 of hex (1, 1)";
}

TEST(HexHeightGridTest, SmoothingReadsAcrossTheSeamOnlyOnWrappingMaps)
{
    for (const bool wrap : {false, true})
    {
        PlainMap map(4, 3, 2, wrap);
        DetailFixture f(map.map);
        for (int32_t y = 0; y < f.grid.height; ++y)
            f.grid.cells[y * f.grid.width + f.grid.width - 1] = 6.0f; // the last column
        f.classes[2 * f.grid.width + 0] = 1;                          // a point of the first column
        ASSERT_TRUE(DetailSmooth(f.canvas, 1, 1, f.heap));
        const float value = f.At(0, 2);
        if (wrap)
            EXPECT_GT(value, 0.0f) << "the seam's neighbours count";
        else
            EXPECT_EQ(value, 0.0f) << "off-map neighbours give the point's own value";
    }
}

TEST(HexHeightGridTest, BuildersAgreeWithThePythonTranscription)
{
    for (const char* name : {"structures_map.txt", "structures_map_wrap.txt"})
    {
        SynthesisTest::HexMapFixture fixture;
        ASSERT_TRUE(fixture.Load(FixturePath(name)));
        StructureBuildRecord build{};
        build.hexMap = fixture.map;
        BuilderStore s;
        // Hills raised, mountains higher, cliff edges lowered; land classes 1-7 (not ocean).
        const LandRule rules[] = {{1u << 3, -1, 0, 4.0f}, {1u << 4, -1, 0, 9.0f}, {0xFFFFFFFFu, -1, 2, -2.0f}};
        LandHeightDescription land;
        land.classMask = 0xFEu;
        land.baseValue = 1.5f;
        land.ruleCount = 3;
        land.rules = rules;
        StructureSlot* landSlot =
            s.store.BuildLandHeightGrid(land, build, s.heap, s.heap, nullptr, "LandHexHeightGrid");
        ShallowsHeightDescription shallows;
        shallows.classMaskA = 1u << 0;
        shallows.classMaskB = (1u << 1) | (1u << 6);
        shallows.valueA = -6.0f;
        shallows.valueB = -1.0f;
        shallows.valueInner = -9.0f;
        StructureSlot* shallowSlot =
            s.store.BuildShallowsHeightGrid(shallows, build, s.heap, s.heap, nullptr, "ShallowsHeightHexGrid");
        ASSERT_NE(landSlot, nullptr);
        ASSERT_NE(shallowSlot, nullptr);
        EXPECT_EQ(landSlot->payload.detailGrid.width, 2 * fixture.map.width);
        EXPECT_EQ(landSlot->payload.detailGrid.wrapX, fixture.map.wrapX);
        const struct
        {
            const StructureSlot* slot;
            std::string arguments;
        } runs[] = {
            {landSlot, FixturePath(name) + " land 254 1.5 8 -1 0 4.0 16 -1 0 9.0 4294967295 -1 2 -2.0"},
            {shallowSlot, FixturePath(name) + " shallows 1 66 -6.0 -1.0 -9.0"},
        };
        for (const auto& run : runs)
        {
            std::string output;
            ASSERT_EQ(SynthesisTest::RunPythonCheck("hex_height_grid.py", run.arguments, output), 0) << output;
            std::istringstream values(output);
            const FloatGridPayload& grid = run.slot->payload.detailGrid;
            const int32_t total = grid.width * grid.height;
            int32_t read = 0;
            double value = 0.0;
            while (values >> value && read < total)
            {
                ASSERT_NEAR(grid.cells[read], value, 1e-5) << name << " point " << read << " " << run.arguments;
                ++read;
            }
            EXPECT_EQ(read, total);
        }
    }
}

TEST(HexHeightGridTest, NoLandRulesGiveTheBaseAlmostEverywhere)
{
    PlainMap map(16, 12, 2);
    StructureBuildRecord build{};
    build.hexMap = map.map;
    BuilderStore s;
    LandHeightDescription land;
    land.classMask = 1u << 2;
    land.baseValue = 2.25f;
    StructureSlot* slot = s.store.BuildLandHeightGrid(land, build, s.heap, s.heap, nullptr, nullptr);
    ASSERT_NE(slot, nullptr);
    // The far corner points have no hex centre among their seven: they start at 0 and are
    // relaxed with the rest, so the grid is the base everywhere but near them.
    const FloatGridPayload& grid = slot->payload.detailGrid;
    uint32_t exact = 0;
    for (int32_t i = 0; i < grid.width * grid.height; ++i)
    {
        ASSERT_LE(grid.cells[i], 2.25f + 1e-6f) << i;
        ASSERT_GE(grid.cells[i], 2.25f * 0.95f) << i;
        exact += std::fabs(grid.cells[i] - 2.25f) < 1e-5f;
    }
    EXPECT_GT(exact, static_cast<uint32_t>(grid.width * grid.height) * 9 / 10);
}
} // namespace
