// Cliff clutter along marked runs of a coastline graph: runs, best-candidate spacing, the
// two-node midpoint, unmarked types, and the builder without a graph.
#include "Synthesis/LogLines.h"
#include "Synthesis/Structures/CliffClutterBuilder.h"
#include "Synthesis/Structures/StructureBuildRecord.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstring>
#include <string>
#include <vector>

namespace
{
using namespace Synthesis;

// A coastline graph slot: a straight chain of `count` nodes along x, node i's parent i + 1;
// channel 5 marks the nodes from `markedFrom` to `markedTo` (inclusive).
struct ClutterFixture
{
    StructureSlot slots[StructureStore::kCapacity];
    StructureStore store;
    AllocatorRef heap;
    StructureBuildRecord build{};
    ClutterFixture(uint32_t count, uint32_t markedFrom, uint32_t markedTo)
    {
        store.slots = slots;
        build.hexMap.width = 10;
        for (ZhqMatrixRow& m : build.matrices)
            m = ZhqMatrixRow::Identity();
        StructureSlot* slot = store.Append(1, PayloadKind::FeatureLineGraph);
        EXPECT_TRUE(MakeGraph(slot->payload.graph, count, 0, 0, heap));
        FeatureLineGraph& graph = slot->payload.graph.graph;
        for (uint32_t c = 0; c < FeatureLineGraph::kChannels; ++c)
            graph.AddFloatChannel(heap);
        for (uint32_t i = 0; i < count; ++i)
        {
            FeatureLineNode node{};
            node.position[0] = static_cast<float>(i);
            node.position[1] = 0.0f;
            node.position[2] = -node.position[0];
            node.position[3] = 1.0f;
            node.prev = i + 1 < count ? Links::Make(i + 1, 1) : Links::kEmpty;
            for (uint32_t& link : node.next)
                link = Links::kEmpty;
            if (i > 0)
                node.next[0] = Links::Make(i - 1, 1);
            node.kind = 2;
            const uint32_t index = graph.AddBlock(node);
            EXPECT_EQ(index, i);
            graph.SetFloat(i, 5, i >= markedFrom && i <= markedTo ? 1.0f : 0.0f);
        }
    }
    ~ClutterFixture() { store.Release(heap); }
    StructureSlot* Build(const ClutterType& type, LogLines* log = nullptr)
    {
        CliffClutterDescription description;
        description.typeCount = 1;
        description.types = &type;
        return store.BuildCliffClutter(description, build, heap, heap, log, "CliffClutter");
    }
};

TEST(CliffClutterTest, NoGraphMeansNoSlotButALogLine)
{
    StructureSlot slots[StructureStore::kCapacity];
    StructureStore store;
    store.slots = slots;
    LogLine lines[4];
    LogLines log;
    log.items = lines;
    log.capacity = 4;
    const ClutterType type{1.0f, 0.0f, 0.0f, 5, 3};
    CliffClutterDescription description;
    description.typeCount = 1;
    description.types = &type;
    StructureBuildRecord build{};
    const AllocatorRef heap;
    EXPECT_EQ(store.BuildCliffClutter(description, build, heap, heap, &log, "CliffClutter"), nullptr);
    EXPECT_EQ(store.count, 0u);
    ASSERT_EQ(log.count, 1u);
    EXPECT_EQ(std::string(log.Line(0)).rfind("Structure: CliffClutter:", 0), 0u) << log.Line(0);
}

TEST(CliffClutterTest, TwoNodeRunGetsOneInstanceAtItsMiddle)
{
    // Nodes 3 and 4 marked: the walk from node 2 reaches 3 and 4; the run has one step.
    ClutterFixture f(8, 3, 4);
    StructureSlot* slot = f.Build(ClutterType{0.0f, 0.0f, 0.0f, 5, 7});
    ASSERT_NE(slot, nullptr);
    const InstanceListPayload& list = slot->payload.instances;
    ASSERT_EQ(list.groupCount, 1u);
    EXPECT_EQ(list.groups[0].count, 1u);
    EXPECT_EQ(list.groups[0].type, 7u);
    // Parameter 0.5 lies halfway from the run's second node (4) to the one after (5).
    EXPECT_FLOAT_EQ(list.groups[0].first->x, 4.5f);
    EXPECT_FLOAT_EQ(list.groups[0].first->y, 0.0f);
}

TEST(CliffClutterTest, UnmarkedTypesAddNothingAndCountsAgree)
{
    ClutterFixture f(12, 100, 100);
    StructureSlot* slot = f.Build(ClutterType{2.0f, 0.1f, 0.2f, 5, 1});
    ASSERT_NE(slot, nullptr);
    EXPECT_EQ(slot->payload.instances.groupCount, 0u);

    // A long marked run: the counting and filling passes agree, every group is written.
    ClutterFixture g(60, 2, 57);
    StructureSlot* run = g.Build(ClutterType{0.5f, 0.2f, 0.4f, 5, 2});
    ASSERT_NE(run, nullptr);
    const InstanceListPayload& list = run->payload.instances;
    ASSERT_EQ(list.groupCount, 1u);
    const uint32_t count = list.groups[0].count;
    EXPECT_EQ(count, 28u) << "55 steps at 0.5 give 27.5, rounded half to even";
    // Offsets push instances sideways by 0.2 to 0.4 (the line is y = 0), and best-candidate
    // sampling keeps consecutive ones apart along the run.
    float nearest = INFINITY;
    for (uint32_t i = 0; i < count; ++i)
    {
        const Instance& a = list.groups[0].first[i];
        EXPECT_GE(std::fabs(a.y), 0.19f);
        EXPECT_LE(std::fabs(a.y), 0.41f);
        for (uint32_t j = 0; j < i; ++j)
        {
            const Instance& b = list.groups[0].first[j];
            nearest = std::min(nearest, std::hypot(a.x - b.x, a.y - b.y));
        }
    }
    EXPECT_GT(nearest, 0.8f) << "28 instances over 55 steps stay about two steps apart";
}
} // namespace
