// River feature lines: mouths, upstream tracing along a hex's edges, the chain index, the
// two graphs and their channels, rivers without a mouth, and refinement level 0.
#include "Synthesis/Structures/RiverLineBuilder.h"
#include "Synthesis/Structures/StructureBuildRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

namespace
{
using namespace Synthesis;

// Edges around a hex in the upstream direction: each edge's predecessor at its start corner.
constexpr uint32_t kPrevious[6] = {5, 3, 4, 2, 0, 1};
constexpr uint32_t kNext[6] = {4, 5, 3, 1, 2, 0};

struct RiverMap
{
    std::vector<HexMapCell> cells;
    HexMap map;
    RiverMap(int32_t width, int32_t height)
        : cells(static_cast<size_t>(width) * static_cast<size_t>(height), HexMapCell{2, 0, 102, 0, 0, {0, 0}})
    {
        map.width = width;
        map.height = height;
        map.cells = cells.data();
    }
    HexMapCell& AtCube(int32_t q, int32_t r) { return cells[static_cast<size_t>(r) * map.width + CubeToHexX(q, r)]; }
};

struct RiverRun
{
    StructureSlot slots[StructureStore::kCapacity];
    StructureStore store;
    AllocatorRef heap;
    StructureSlot* a = nullptr;
    RiverRun() { store.slots = slots; }
    ~RiverRun() { store.Release(heap); }
    void Build(const HexMap& map, uint32_t levels, const IslandSplit* splits = nullptr, uint32_t decalType = 0)
    {
        StructureSlot* shallows = store.Append(17, PayloadKind::DetailGrid);
        MakeFloatGrid(shallows->payload.detailGrid, 2 * map.width, 2 * map.height, 0.0f, heap);
        RiverDescription description;
        description.mouthMask = 1u << 0;
        description.levels = levels;
        description.splits = splits;
        description.decals = RiverDecalParams{1.0f, 1, 1, 1, 1, 77, decalType};
        StructureBuildRecord build{};
        build.hexMap = map;
        a = store.BuildRiverLines(description, build, heap, heap, nullptr, "RiverFeaturelines");
    }
    const FeatureLineGraph& A() const { return a->payload.graph.graph; }
    const FeatureLineGraph& B() const { return store.Find(12)->payload.graph.graph; }
    const ChainIndexPayload& Chains() const { return store.Find(14)->payload.chainIndex; }
    uint32_t Nodes(const FeatureLineGraph& g) const
    {
        uint32_t n = 0;
        for (uint32_t i = 0; i < g.capacity; ++i)
            n += g.nodes[i].kind != 0;
        return n;
    }
};

// A river on three edges of hex (q, r), its downstream end at edge e, with water across next(e).
RiverMap ThreeEdgeRiver(int32_t q, int32_t r, uint32_t e, bool water)
{
    RiverMap m(8, 8);
    const uint32_t next = kNext[e];
    if (water)
        m.AtCube(q + kHexSteps[next][0], r + kHexSteps[next][1]).primaryClass = 0;
    uint32_t edge = e;
    for (int i = 0; i < 3; ++i)
    {
        m.AtCube(q, r).riverEdges |= static_cast<uint8_t>(1u << edge);
        edge = kPrevious[edge];
    }
    return m;
}

TEST(RiverLineTest, ARiverTracesUpstreamFromItsMouth)
{
    RiverMap m = ThreeEdgeRiver(3, 3, 0, true);
    RiverRun run;
    run.Build(m.map, 1);
    ASSERT_NE(run.a, nullptr);
    ASSERT_EQ(run.Chains().chainCount, 1u);
    EXPECT_EQ(run.Chains().entryCount, 3u);
    // Every entry names a river edge of the hex, in upstream order.
    uint32_t edge = 0;
    for (uint32_t i = 0; i < 3; ++i)
    {
        const ChainEntry& entry = run.Chains().entries[i];
        EXPECT_EQ(entry.q, 3);
        EXPECT_EQ(entry.r, 3);
        EXPECT_EQ(entry.edge, edge);
        EXPECT_TRUE(EdgeHasRiver(m.map, entry.q, entry.r, entry.edge));
        edge = kPrevious[edge];
    }
    // The water centre, three midpoints and the source: five nodes, refined once to nine.
    EXPECT_EQ(run.Nodes(run.A()), 9u);
    EXPECT_EQ(run.Nodes(run.B()), 9u);
    // One chain: a single node without parent (the mouth), channel 2 of 1 everywhere.
    uint32_t starts = 0;
    for (uint32_t i = 0; i < run.A().capacity; ++i)
        if (run.A().nodes[i].kind)
        {
            starts += !Links::IsSet(run.A().nodes[i].prev);
            EXPECT_FLOAT_EQ(run.A().GetFloat(i, 2), 1.0f);
            EXPECT_TRUE(std::isfinite(run.A().nodes[i].position[0]));
        }
    EXPECT_EQ(starts, 1u);
    EXPECT_EQ(run.A().floatChannelCount, 4u) << "the flow channel is gone after the build";
}

TEST(RiverLineTest, RiversWithoutAMouthMakeNothingAndLevelZeroActsAsOne)
{
    RiverMap inland = ThreeEdgeRiver(3, 3, 0, false);
    RiverRun run;
    run.Build(inland.map, 1);
    ASSERT_NE(run.a, nullptr);
    EXPECT_EQ(run.Chains().chainCount, 0u);
    EXPECT_EQ(run.Nodes(run.A()), 0u);

    RiverMap coast = ThreeEdgeRiver(3, 3, 0, true);
    RiverRun zero, one;
    zero.Build(coast.map, 0);
    one.Build(coast.map, 1);
    EXPECT_EQ(zero.Nodes(zero.A()), one.Nodes(one.A()));
    EXPECT_EQ(zero.A().capacity, one.A().capacity);
}
TEST(RiverLineTest, AConfluenceBranchesAndTheTrunkKeepsItsHex)
{
    // Edge 0 of (3, 3) reaches the water; upstream of it edge 5 of the same hex and edge 4 of
    // (2, 4), the third hex at that corner, both carry rivers.
    RiverMap m = ThreeEdgeRiver(3, 3, 0, true);
    m.AtCube(3, 3).riverEdges = (1u << 0) | (1u << 5);
    m.AtCube(2, 4).riverEdges = 1u << 4;
    RiverRun run;
    run.Build(m.map, 1);
    ASSERT_EQ(run.Chains().chainCount, 2u);
    const ChainRecord& trunk = run.Chains().chains[0];
    const ChainRecord& branch = run.Chains().chains[1];
    ASSERT_GE(trunk.entryCount, 2u);
    EXPECT_EQ(trunk.first[1].edge, 5u) << "the trunk continues along the same hex";
    ASSERT_GE(branch.entryCount, 1u);
    EXPECT_EQ(branch.first[0].q, 2);
    EXPECT_EQ(branch.first[0].r, 4);
    EXPECT_EQ(branch.first[0].edge, 4u);
    // Graph B records the branch: its main node on the trunk and its own first node, both real.
    const GraphPayload& b = run.store.Find(12)->payload.graph;
    ASSERT_EQ(b.auxCount, 1u);
    EXPECT_TRUE(b.graph.IsNode(b.aux[0][0]));
    EXPECT_TRUE(b.graph.IsNode(b.aux[0][1]));
    EXPECT_NE(b.aux[0][0], b.aux[0][1]);
    EXPECT_EQ(b.aux[0][2], 0u) << "a branch, not a split";
}
TEST(RiverLineTest, IslandSplitsDuplicateAStretchAndDecalsFollowGraphB)
{
    RiverMap m = ThreeEdgeRiver(3, 3, 0, true);
    RiverRun plain;
    plain.Build(m.map, 2);
    const IslandSplit split{3, 1.0f, 0.3f, 0.3f, 0.5f, nullptr, nullptr, nullptr};
    RiverRun split1;
    split1.Build(m.map, 2, &split, 5);
    // L + 4 nodes duplicated in both graphs, pushed apart from their sources.
    EXPECT_EQ(split1.Nodes(split1.A()), plain.Nodes(plain.A()) + 7);
    EXPECT_EQ(split1.Nodes(split1.B()), plain.Nodes(plain.B()) + 7);
    uint32_t starts = 0;
    for (uint32_t i = 0; i < split1.A().capacity; ++i)
        starts += split1.A().nodes[i].kind && !Links::IsSet(split1.A().nodes[i].prev);
    EXPECT_EQ(starts, 2u) << "the duplicates form a chain of their own";
    // A split shorter than three nodes is not tried.
    const IslandSplit tooShort{2, 1.0f, 0.3f, 0.3f, 0.5f, nullptr, nullptr, nullptr};
    RiverRun none;
    none.Build(m.map, 2, &tooShort);
    EXPECT_EQ(none.Nodes(none.A()), plain.Nodes(plain.A()));
    // Decals: one group of one instance each, of the decal type, along graph B.
    const StructureSlot* decals = split1.store.Find(15);
    ASSERT_NE(decals, nullptr);
    const InstanceListPayload& list = decals->payload.instances;
    EXPECT_GT(list.groupCount, 0u);
    for (uint32_t g = 0; g < list.groupCount; ++g)
    {
        EXPECT_EQ(list.groups[g].count, 1u);
        EXPECT_EQ(list.groups[g].type, 5u);
    }
    EXPECT_EQ(plain.store.Find(15), nullptr) << "no decal list without a decal type";
}
} // namespace
