// Coast splines: contour edges traced into chains of the hex map's land against water,
// refined and jittered; islands, open chains at the map edge, the seam, and no-jitter weights.
#include "Synthesis/Structures/CoastSplineBuilder.h"
#include "Synthesis/Structures/StructureBuildRecord.h"

#include "HexMapFixture.h"

#include "Synthesis/LinearArena.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdint>
#include <set>
#include <string>
#include <vector>

namespace
{
using namespace Synthesis;

struct CoastMap
{
    std::vector<HexMapCell> cells;
    HexMap map;
    CoastMap(int32_t width, int32_t height, bool wrap = false)
        : cells(static_cast<size_t>(width) * static_cast<size_t>(height), HexMapCell{0, 0, 100, 0, 0, {0, 0}})
    {
        map.width = width;
        map.height = height;
        map.wrapX = wrap ? 1 : 0;
        map.cells = cells.data();
    }
    void Land(int32_t x, int32_t y) { cells[static_cast<size_t>(y) * map.width + x].primaryClass = 2; }
};

struct CoastRun
{
    StructureSlot slots[StructureStore::kCapacity];
    StructureStore store;
    AllocatorRef heap;
    AllocatorRef scratch;
    StructureSlot* graph = nullptr;
    CoastRun() { store.slots = slots; }
    // The outputs from `persistent`, the builder's own lists from `temporary`.
    CoastRun(const AllocatorRef& persistent, const AllocatorRef& temporary) : heap(persistent), scratch(temporary)
    {
        store.slots = slots;
    }
    ~CoastRun() { store.Release(heap); }

    void Build(const HexMap& map, uint32_t levels, float jitterBase = 1.0f, float modulationBase = 1.0f)
    {
        static const uint32_t channels[1] = {4};
        static const EdgeClassRecord classes[1] = {{0xFFFFFFFFu, -1, 0}};
        static float records[1][kJitterRecordFloats];
        for (float& r : records[0])
            r = 1.0f;
        records[0][0] = 1.0f;
        records[0][1] = records[0][2] = records[0][3] = jitterBase;
        records[0][7] = records[0][8] = records[0][9] = modulationBase;
        CoastDescription description;
        description.jitter = records;
        description.jitterCount = 1;
        description.rule.insideMask = 1u << 2;
        description.rule.edgeClassCount = 1;
        description.rule.edgeClasses = classes;
        description.rule.channels = channels;
        description.levels = levels;
        StructureBuildRecord build{};
        build.hexMap = map;
        graph = store.BuildCoastSplines(description, build, heap, scratch, nullptr, "CoastlineSplines");
    }
    const FeatureLineGraph& Graph() const { return graph->payload.graph.graph; }
    const ChainIndexPayload& Chains() const { return store.Find(3)->payload.chainIndex; }
    const FeatureLineGraph& Copy() const { return store.Find(2)->payload.graph.graph; }
    uint32_t Nodes() const
    {
        uint32_t n = 0;
        for (uint32_t i = 0; i < Graph().capacity; ++i)
            n += Graph().nodes[i].kind != 0;
        return n;
    }
};

TEST(CoastSplineTest, NoInsideHexGivesEmptyStructures)
{
    CoastMap water(6, 5);
    CoastRun run;
    run.Build(water.map, 2);
    ASSERT_NE(run.graph, nullptr);
    EXPECT_EQ(run.Nodes(), 0u);
    EXPECT_EQ(run.Chains().chainCount, 0u);
    EXPECT_EQ(run.Chains().entryCount, 0u);
    ASSERT_NE(run.store.Find(2), nullptr) << "the copy, the graph and the chain index all exist";
}

TEST(CoastSplineTest, OneHexIslandIsOneClosedChainOfSix)
{
    CoastMap map(7, 7);
    map.Land(3, 3);
    CoastRun run;
    run.Build(map.map, 0);
    ASSERT_EQ(run.Chains().chainCount, 1u);
    const ChainRecord& chain = run.Chains().chains[0];
    EXPECT_EQ(chain.entryCount, 6u);
    EXPECT_EQ(chain.flags & 1u, 1u) << "closed";
    EXPECT_EQ(run.Nodes(), 6u);
    // Six points half a step from the hex centre, each on another edge; every node has a parent
    // and a first child (the loop).
    std::set<uint32_t> edges;
    const float cq = static_cast<float>(HexToCubeQ(3, 3)), cr = 3.0f;
    for (uint32_t e = 0; e < 6; ++e)
        edges.insert(chain.first[e].edge);
    EXPECT_EQ(edges.size(), 6u);
    for (uint32_t i = 0; i < run.Graph().capacity; ++i)
    {
        const FeatureLineNode& node = run.Graph().nodes[i];
        if (!node.kind)
            continue;
        const float dq = node.position[0] - cq, dr = node.position[1] - cr;
        EXPECT_NEAR((std::fabs(dq) + std::fabs(dr) + std::fabs(dq + dr)) / 2.0f, 0.5f, 1e-6f);
        EXPECT_TRUE(Links::IsSet(node.prev));
        EXPECT_TRUE(Links::IsSet(node.next[0]));
    }
}

TEST(CoastSplineTest, CoastIntoTheTopEdgeIsAnOpenChain)
{
    CoastMap map(8, 6);
    for (int32_t y = 0; y < 3; ++y)
        for (int32_t x = 0; x < 3; ++x)
            map.Land(x + 2, y); // land touching row 0
    CoastRun run;
    run.Build(map.map, 0);
    ASSERT_EQ(run.Chains().chainCount, 1u);
    const ChainRecord& chain = run.Chains().chains[0];
    EXPECT_EQ(chain.flags & 1u, 0u) << "open";
    const FeatureLineNode& first = run.Graph().nodes[chain.firstNode];
    EXPECT_FALSE(Links::IsSet(first.next[0])) << "the first node has no child";
    uint32_t withoutParent = 0, withoutChild = 0;
    for (uint32_t i = 0; i < run.Graph().capacity; ++i)
        if (run.Graph().nodes[i].kind)
        {
            withoutParent += !Links::IsSet(run.Graph().nodes[i].prev);
            withoutChild += !Links::IsSet(run.Graph().nodes[i].next[0]);
        }
    EXPECT_EQ(withoutParent, 1u);
    EXPECT_EQ(withoutChild, 1u);
    EXPECT_EQ(run.Nodes(), chain.entryCount);
}

TEST(CoastSplineTest, SeamCrossingCoastStaysOneChain)
{
    CoastMap map(8, 8, true);
    for (int32_t y = 2; y < 6; ++y)
    {
        map.Land(0, y);
        map.Land(7, y);
    }
    CoastRun run;
    run.Build(map.map, 2);
    ASSERT_EQ(run.Chains().chainCount, 1u) << "one island across the seam";
    EXPECT_EQ(run.Chains().chains[0].flags & 1u, 1u);
    uint32_t wrapped = 0;
    float longest = 0.0f;
    const FeatureLineGraph& graph = run.Graph();
    for (uint32_t i = 0; i < graph.capacity; ++i)
    {
        const FeatureLineNode& node = graph.nodes[i];
        if (!node.kind || !Links::IsSet(node.next[0]))
            continue;
        const uint32_t wrap = Links::Wrap(node.next[0]);
        wrapped += wrap != 1;
        const FeatureLineNode& child = graph.nodes[Links::Index(node.next[0])];
        const float dx = child.position[0] + (static_cast<float>(wrap) - 1.0f) * 8.0f - node.position[0];
        const float dy = child.position[1] - node.position[1];
        longest = std::max(longest, std::sqrt(dx * dx + dy * dy));
    }
    EXPECT_GT(wrapped, 0u) << "links across the seam carry wrap bytes 0 or 2";
    EXPECT_LT(longest, 2.0f) << "no link a map width long";
}

// An island with convex and concave corners whose columns start at `base` (wrapped): at
// base 0 of a 10-wide map it spans the seam, at base 5 it lies off it.
CoastMap NotchedIsland(int32_t base)
{
    CoastMap map(10, 9, true);
    const int32_t rows[][2] = {{2, -1}, {2, 0},  {3, -2}, {3, -1}, {3, 0}, {3, 1}, {4, -2}, {4, -1},
                               {5, -2}, {5, -1}, {5, 0},  {5, 1},  {6, 0}, {6, 1}, {7, 1}};
    for (const auto& cell : rows)
        map.Land((base + cell[1] + 10) % 10, cell[0]);
    return map;
}

// The node of `graph` at `position` shifted by `shift` columns, with x taken modulo the width:
// the nodes of two copies of one coast are matched by place, as their trace orders differ.
int64_t NodeAtShifted(const FeatureLineGraph& graph, const float* position, float shift, float width)
{
    for (uint32_t i = 0; i < graph.capacity; ++i)
    {
        const FeatureLineNode& node = graph.nodes[i];
        if (!node.kind)
            continue;
        const float dx = std::remainder(node.position[0] - position[0] - shift, width);
        if (std::fabs(dx) < 1e-3f && std::fabs(node.position[1] - position[1]) < 1e-3f)
            return i;
    }
    return -1;
}

// The bend of a coast across the seam is measured against its neighbours on this side of it:
// every traced point carries the convex, straight and concave values of the same coast off
// the seam.
TEST(CoastSplineTest, TurnAcrossTheSeamEqualsTheTurnOffIt)
{
    const CoastMap seam = NotchedIsland(0), inland = NotchedIsland(5);
    CoastRun across, off;
    across.Build(seam.map, 0);
    off.Build(inland.map, 0);
    ASSERT_EQ(across.Chains().chainCount, 1u) << "one coast across the seam";
    ASSERT_EQ(across.Nodes(), off.Nodes());
    uint32_t convex = 0, concave = 0, seamNodes = 0;
    const FeatureLineGraph& graph = across.Graph();
    for (uint32_t i = 0; i < graph.capacity; ++i)
    {
        const FeatureLineNode& node = graph.nodes[i];
        if (!node.kind)
            continue;
        seamNodes += Links::Wrap(node.prev) != 1 || Links::Wrap(node.next[0]) != 1;
        const int64_t twin = NodeAtShifted(off.Graph(), node.position, 5.0f, 10.0f);
        ASSERT_GE(twin, 0) << "node " << i << " has a counterpart off the seam";
        for (uint32_t c = 1; c <= 3; ++c)
            EXPECT_EQ(graph.GetFloat(i, c), off.Graph().GetFloat(static_cast<uint32_t>(twin), c))
                << "node " << i << " at (" << node.position[0] << ", " << node.position[1] << ") channel " << c;
        convex += graph.GetFloat(i, 1) > 0.5f;
        concave += graph.GetFloat(i, 3) > 0.5f;
    }
    EXPECT_GE(seamNodes, 4u) << "the coast crosses the seam at its top and bottom";
    EXPECT_GT(convex, 0u);
    EXPECT_GT(concave, 0u) << "the island has both kinds of corner";
}

TEST(CoastSplineTest, LevelsRefineAndNeutralWeightsDoNotJitter)
{
    SynthesisTest::HexMapFixture fixture;
    ASSERT_TRUE(fixture.Load(std::string(SYNTHESIS_TESTS_DIR) + "/Fixtures/structures_map.txt"));
    // Jitter and modulation bases of 1 give amplitudes of 0: the graph equals its copy.
    CoastRun calm;
    calm.Build(fixture.map, 2);
    CoastRun flat;
    flat.Build(fixture.map, 0);
    EXPECT_EQ(calm.Nodes(), flat.Nodes() * 4) << "two levels: four nodes per traced point";
    for (uint32_t i = 0; i < calm.Graph().capacity; ++i)
        if (calm.Graph().nodes[i].kind)
        {
            ASSERT_FLOAT_EQ(calm.Graph().nodes[i].position[0], calm.Copy().nodes[i].position[0]) << i;
            ASSERT_FLOAT_EQ(calm.Graph().nodes[i].position[1], calm.Copy().nodes[i].position[1]) << i;
        }
    // Real amplitudes move the points sideways, and the same map always gives the same graph.
    CoastRun rough, again;
    rough.Build(fixture.map, 2, 1.3f, 1.2f);
    again.Build(fixture.map, 2, 1.3f, 1.2f);
    uint32_t moved = 0;
    for (uint32_t i = 0; i < rough.Graph().capacity; ++i)
        if (rough.Graph().nodes[i].kind)
        {
            moved += std::fabs(rough.Graph().nodes[i].position[0] - rough.Copy().nodes[i].position[0]) > 1e-4f;
            ASSERT_EQ(rough.Graph().nodes[i].position[0], again.Graph().nodes[i].position[0]);
        }
    EXPECT_GT(moved, rough.Nodes() / 4);
    // Every chain entry names a contour edge from an inside hex (grassland) to an outside one.
    const ChainIndexPayload& chains = flat.Chains();
    for (uint32_t e = 0; e < chains.entryCount; ++e)
    {
        const ChainEntry& entry = chains.entries[e];
        const HexMapCell* inside = CellAtCube(fixture.map, entry.q, entry.r);
        const HexMapCell* outside =
            CellAtCube(fixture.map, entry.q + kHexSteps[entry.edge][0], entry.r + kHexSteps[entry.edge][1]);
        ASSERT_NE(inside, nullptr);
        ASSERT_NE(outside, nullptr);
        EXPECT_EQ(inside->primaryClass, 2);
        EXPECT_NE(outside->primaryClass, 2);
    }
}

// Everything a later pass reads of the builder's outputs, as bytes: the nodes in use, every
// float channel at those nodes, the chain entries, and each chain with its first entry as an
// offset into the entry list.
std::string Outputs(const CoastRun& run)
{
    std::string bytes;
    const auto add = [&bytes](const void* data, size_t size) { bytes.append(static_cast<const char*>(data), size); };
    const FeatureLineGraph* graphs[2] = {&run.Graph(), &run.Copy()};
    for (const FeatureLineGraph* graph : graphs)
    {
        add(&graph->blocksUsed, sizeof graph->blocksUsed);
        for (uint32_t i = 0; i < graph->capacity; ++i)
        {
            const FeatureLineNode& node = graph->nodes[i];
            add(&node.kind, sizeof node.kind);
            if (!node.kind)
                continue;
            add(node.position, sizeof node.position);
            add(&node.prev, sizeof node.prev);
            add(node.next, sizeof node.next);
            add(&node.component, sizeof node.component);
            for (uint32_t c = 0; c < graph->floatChannelCount; ++c)
                add(&graph->floatChannels[c].values[i], sizeof(float));
        }
    }
    const ChainIndexPayload& chains = run.Chains();
    add(chains.entries, sizeof(ChainEntry) * chains.entryCount);
    for (uint32_t c = 0; c < chains.chainCount; ++c)
    {
        const ChainRecord& chain = chains.chains[c];
        const int64_t offset = chain.first - chains.entries;
        add(&chain.firstNode, sizeof chain.firstNode);
        add(&chain.entryCount, sizeof chain.entryCount);
        add(&chain.flags, sizeof chain.flags);
        add(&offset, sizeof offset);
    }
    return bytes;
}

// The builder traces once when its lists can outlive the outputs' allocation, and counts and
// fills apart when one arena holds both: the same structures either way, on either map.
TEST(CoastSplineTest, HeapOneArenaOrTwoBuildTheSameStructures)
{
    for (const char* name : {"structures_map.txt", "structures_map_wrap.txt"})
        for (const uint32_t levels : {0u, 2u})
        {
            SCOPED_TRACE(std::string(name) + " levels " + std::to_string(levels));
            SynthesisTest::HexMapFixture fixture;
            ASSERT_TRUE(fixture.Load(std::string(SYNTHESIS_TESTS_DIR) + "/Fixtures/" + name));
            CoastRun reference;
            reference.Build(fixture.map, levels, 1.3f, 1.2f);
            ASSERT_GT(reference.Chains().entryCount, 0u);
            const std::string expected = Outputs(reference);

            std::vector<uint8_t> bufferA(8u << 20), bufferB(8u << 20);
            LinearArena arenaA, arenaB;
            arenaA.Init(bufferA.data(), bufferA.size(), true);
            arenaB.Init(bufferB.data(), bufferB.size(), true);
            const AllocatorRef a{&arenaA, 16, 0, 0}, b{&arenaB, 16, 0, 0};
            {
                CoastRun shared(a, a);
                shared.Build(fixture.map, levels, 1.3f, 1.2f);
                EXPECT_EQ(Outputs(shared), expected) << "one arena for the outputs and the lists";
            }
            {
                CoastRun apart(a, b);
                apart.Build(fixture.map, levels, 1.3f, 1.2f);
                EXPECT_EQ(Outputs(apart), expected) << "an arena each";
            }
        }
}
} // namespace
