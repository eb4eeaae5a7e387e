// Mountain ridges: nodes on free mountain hexes, trees that never cross a river edge or an
// occupied hex, the spurs of an isolated hex, and the fixture map's network.
#include "Synthesis/Structures/MountainLineBuilder.h"
#include "Synthesis/Structures/StructureBuildRecord.h"

#include "HexMapFixture.h"

#include <gtest/gtest.h>

#include <cmath>
#include <string>
#include <vector>

namespace
{
using namespace Synthesis;

constexpr int32_t kMountain = 4;

// Holds the slot array, the store that points into it and the heap, for one build. Call Occupancy
// before Build, and Build before Graph or Nodes, since both of those dereference the graph
// pointer. A copy would keep pointing at the first object's slots and release the same payloads
// again, so each run stays where it was made.
struct RidgeRun
{
    StructureSlot slots[StructureStore::kCapacity];
    StructureStore store;
    AllocatorRef heap;
    StructureSlot* graph = nullptr;
    RidgeRun() { store.slots = slots; }
    ~RidgeRun() { store.Release(heap); }
    // The returned reference points into this run's own slots, so a test can mark hexes as
    // occupied after this call and before Build reads the grid.
    ShortGridPayload& Occupancy(const HexMap& map)
    {
        StructureSlot* slot = store.Append(19, PayloadKind::ShortGrid);
        EXPECT_TRUE(MakeShortGrid(slot->payload.shortGrid, map.width, map.height, 0, heap));
        return slot->payload.shortGrid;
    }
    // Classes are chosen by bit: kMountain = 4 gives the mask 1 << 4 = 16, while class 0 gives the
    // blocking mask 1.
    void Build(const HexMap& map, uint32_t levels)
    {
        MountainDescription description;
        description.mountainMask = 1u << kMountain;
        description.blockingMask = 1u << 0;
        description.levels = levels;
        StructureBuildRecord build{};
        build.hexMap = map;
        graph = store.BuildMountainLines(description, build, heap, heap, nullptr, "MountainFeaturelines");
    }
    const FeatureLineGraph& Graph() const { return graph->payload.graph.graph; }
    // Walks the whole capacity because unused entries have kind 0 and may lie between used ones.
    // It returns indices rather than nodes, so they can be compared with link targets.
    std::vector<uint32_t> Nodes(uint8_t kind) const
    {
        std::vector<uint32_t> out;
        for (uint32_t i = 0; i < Graph().capacity; ++i)
            if (Graph().nodes[i].kind == kind)
                out.push_back(i);
        return out;
    }
};

struct MountainMap
{
    std::vector<HexMapCell> cells;
    HexMap map;
    // The map borrows the vector's storage, so cells must never be resized, and a copied
    // MountainMap would still point at the original's cells.
    MountainMap(int32_t width, int32_t height)
        : cells(static_cast<size_t>(width) * static_cast<size_t>(height), HexMapCell{2, 0, 102, 0, 0, {0, 0}})
    {
        map.width = width;
        map.height = height;
        map.cells = cells.data();
    }
    HexMapCell& At(int32_t x, int32_t y) { return cells[static_cast<size_t>(y) * map.width + x]; }
};

TEST(MountainLineTest, WithoutFreeMountainsTheGraphIsEmptyAndWithoutOccupancyNothingIsBuilt)
{
    MountainMap plain(6, 6);
    RidgeRun run;
    run.Occupancy(plain.map);
    run.Build(plain.map, 2);
    ASSERT_NE(run.graph, nullptr);
    EXPECT_TRUE(run.Nodes(2).empty());

    RidgeRun missing;
    missing.Build(plain.map, 2);
    EXPECT_EQ(missing.graph, nullptr) << "the occupancy grid is required";
}

TEST(MountainLineTest, AnIsolatedHexGetsThreeShortSpurs)
{
    MountainMap map(7, 7);
    map.At(3, 3).primaryClass = kMountain;
    RidgeRun run;
    run.Occupancy(map.map);
    run.Build(map.map, 1);
    const std::vector<uint32_t> ridge = run.Nodes(2);
    const std::vector<uint32_t> spurs = run.Nodes(1);
    ASSERT_EQ(ridge.size(), 1u);
    ASSERT_EQ(spurs.size(), 3u);
    const FeatureLineNode& centre = run.Graph().nodes[ridge[0]];
    for (uint32_t s : spurs)
    {
        const FeatureLineNode& spur = run.Graph().nodes[s];
        const float dx = spur.position[0] - centre.position[0], dy = spur.position[1] - centre.position[1];
        // The third cube coordinate is -(dx + dy), so this is the length over all three axes.
        // Dividing by sqrt(2) makes one hex step measure 1: (1, 0) gives sqrt(1 + 0 + 1) / sqrt(2)
        // = 1. A spur thus reaches 0.4 of the way to a neighbour.
        EXPECT_NEAR(std::sqrt(dx * dx + dy * dy + (dx + dy) * (dx + dy)) / std::sqrt(2.0f), 0.4f, 1e-5f);
        EXPECT_EQ(Links::Index(spur.prev), ridge[0]);
        EXPECT_FLOAT_EQ(run.Graph().GetFloat(s, 0), 0.4f);
    }
}

TEST(MountainLineTest, RidgesNeverCrossRiversOrOccupiedHexes)
{
    // Two rows of mountains; a river runs between the rows on every edge, and one hex is
    // occupied by an element.
    MountainMap map(8, 2);
    for (int32_t x = 0; x < 8; ++x)
    {
        map.At(x, 0).primaryClass = kMountain;
        map.At(x, 1).primaryClass = kMountain;
        // 0x3F sets six bits, one for each hex edge, so row 0's hexes are cut off from each other
        // as well as from row 1.
        map.At(x, 0).riverEdges = 0x3F;
    }
    RidgeRun run;
    ShortGridPayload& occupancy = run.Occupancy(map.map);
    // Index 1 * 8 + 5 = 13 is column 5 of row 1 in a grid eight hexes wide.
    occupancy.cells[1 * 8 + 5] = 1;
    // With no refinement the nodes stay on hex centres, which lets the checks below compare
    // positions exactly.
    run.Build(map.map, 0);
    const FeatureLineGraph& graph = run.Graph();
    uint32_t nodes = 0;
    for (uint32_t i = 0; i < graph.capacity; ++i)
    {
        const FeatureLineNode& node = graph.nodes[i];
        if (!node.kind)
            continue;
        ++nodes;
        EXPECT_FALSE(node.position[1] == 1.0f && node.position[0] == static_cast<float>(HexToCubeQ(5, 1)))
            << "the occupied hex has no node";
        for (uint32_t link : node.next)
        {
            if (Links::IsSet(link))
            {
                EXPECT_EQ(graph.nodes[Links::Index(link)].position[1], node.position[1]) << "a ridge across the river";
            }
        }
    }
    // Two rows of 8 make 16 mountains, less the occupied one. The exact count also shows that
    // level 0 adds no spurs, even for the cut-off hexes of row 0.
    EXPECT_EQ(nodes, 15u);
}

TEST(MountainLineTest, TheFixtureNetworkIsReproducible)
{
    SynthesisTest::HexMapFixture fixture;
    ASSERT_TRUE(fixture.Load(std::string(SYNTHESIS_TESTS_DIR) + "/Fixtures/structures_map.txt"));
    RidgeRun a, b;
    a.Occupancy(fixture.map);
    b.Occupancy(fixture.map);
    a.Build(fixture.map, 2);
    b.Build(fixture.map, 2);
    ASSERT_NE(a.graph, nullptr);
    ASSERT_EQ(a.Graph().capacity, b.Graph().capacity);
    uint32_t active = 0;
    for (uint32_t i = 0; i < a.Graph().capacity; ++i)
    {
        // Kinds are compared before unused entries are skipped, so both runs must also leave the
        // same entries empty.
        ASSERT_EQ(a.Graph().nodes[i].kind, b.Graph().nodes[i].kind);
        if (!a.Graph().nodes[i].kind)
            continue;
        ++active;
        ASSERT_EQ(a.Graph().nodes[i].position[0], b.Graph().nodes[i].position[0]);
        EXPECT_TRUE(std::isfinite(a.Graph().GetFloat(i, 0)));
        // At most three links a ridge node before refinement: after it, at most three plus spurs.
        uint32_t links = 0;
        for (uint32_t link : a.Graph().nodes[i].next)
            links += Links::IsSet(link);
        EXPECT_LE(links, 6u);
    }
    EXPECT_GT(active, 9u) << "nine mountain hexes, refined twice, with spurs";
}
} // namespace
