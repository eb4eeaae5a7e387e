/*
 * Checks a fixed-capacity graph of linked line nodes: refinement by midpoints and smoothing,
 * components, channels, copies, and the refusal of work that does not fit. A small fixture owns
 * the graph's memory, links points into chains and reads them back by following each node's first
 * link. Capacity is the block count shifted left by the second constructor number, so the expected
 * node counts and failures are plain arithmetic on those two numbers. One test passes its refined
 * chain to a Python recomputation through a text file, and the last one makes and frees a graph
 * through the structure store.
 */
#include "Synthesis/FeatureLineGraph.h"
#include "Synthesis/StructureStore.h"

#include "Types/Math/TinyMT.h"

#include "Synthesis/Tests/PythonCheck.h"

#include <gtest/gtest.h>

#include <cmath>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>
#include <vector>

namespace
{
using namespace Synthesis;

// The first three coordinates sum to zero, as hex cube coordinates do. A kind of zero would make
// the node look like a free slot to NodesInUse; the default 5 also differs from the 2 that
// midpoints get.
FeatureLineNode NodeAtPosition(float x, float y, uint8_t kind = 5)
{
    FeatureLineNode node{};
    node.position[0] = x;
    node.position[1] = y;
    node.position[2] = -x - y;
    node.position[3] = 1.0f;
    node.prev = Links::kEmpty;
    for (uint32_t& link : node.next)
        link = Links::kEmpty;
    node.kind = kind;
    return node;
}

struct Graph
{
    FeatureLineGraph graph;
    AllocatorRef heap;
    // A constructor cannot use ASSERT_TRUE, so a failed allocation is recorded and the test
    // carries on.
    Graph(uint32_t blocks, uint32_t shift) { EXPECT_TRUE(graph.Allocate(blocks, shift, heap)); }
    ~Graph() { graph.Release(heap); }

    // A chain through the points, root first, each in its own block.
    std::vector<uint32_t> Chain(const std::vector<std::pair<float, float>>& points, uint32_t lastWrap = 1)
    {
        std::vector<uint32_t> slots;
        for (const auto& p : points)
            slots.push_back(graph.AddBlock(NodeAtPosition(p.first, p.second)));
        // Links are set in a second pass, once every slot is known. Writing i + 1 < size() instead
        // of i < size() - 1 keeps an empty list from underflowing.
        for (size_t i = 0; i + 1 < slots.size(); ++i)
        {
            // Only the last link takes lastWrap: with three points that is i = 1, since 1 + 2 ==
            // 3. The other links keep 1, the wrap that stays on the same side of the seam.
            const uint32_t wrap = i + 2 == slots.size() ? lastWrap : 1;
            graph.NodeAt(slots[i]).next[0] = Links::Make(slots[i + 1], wrap);
        }
        // Only next was written above, so this has to come after the loop for prev to match it.
        graph.LinkBack();
        return slots;
    }

    // Positions along the chain from its root.
    std::vector<std::pair<float, float>> Walk(uint32_t root) const
    {
        std::vector<std::pair<float, float>> points;
        for (uint32_t at = root; at != Links::kNoNode;)
        {
            points.emplace_back(graph.NodeAt(at).position[0], graph.NodeAt(at).position[1]);
            at = Links::Index(graph.NodeAt(at).next[0]);
            // A closed loop never reaches kNoNode, so the walk gives up once it holds more points
            // than the graph has slots.
            if (points.size() > graph.capacity)
                break;
        }
        return points;
    }

    uint32_t NodesInUse() const
    {
        uint32_t used = 0;
        for (uint32_t i = 0; i < graph.capacity; ++i)
            used += graph.NodeAt(i).kind ? 1 : 0;
        return used;
    }
};

TEST(FeatureLineGraphTest, SubdivisionInsertsMidpointsAndKeepsTheSeam)
{
    // Across the seam: the child is stored at 0.5 but lies one map width (10) to the right.
    Graph seam(2, 2);
    const std::vector<uint32_t> slots = seam.Chain({{9.5f, 0.0f}, {0.5f, 0.0f}}, 2);
    ASSERT_TRUE(seam.graph.Subdivide(LineFilter::Identity(), LineFilter::Identity(), {10.0f, 0.0f}, seam.heap));
    const FeatureLineNode& root = seam.graph.NodeAt(slots[0]);
    const uint32_t mid = Links::Index(root.next[0]);
    EXPECT_EQ(Links::Wrap(root.next[0]), 1u);
    // The child is taken at 0.5 + 10 = 10.5, so the midpoint is (9.5 + 10.5) / 2 = 10. Averaging
    // the stored positions would give 5, in the middle of the map.
    EXPECT_FLOAT_EQ(seam.graph.NodeAt(mid).position[0], 10.0f);
    EXPECT_EQ(Links::Index(seam.graph.NodeAt(mid).next[0]), slots[1]);
    EXPECT_EQ(Links::Wrap(seam.graph.NodeAt(mid).next[0]), 2u); // the wrap moved to the midpoint's link
    EXPECT_EQ(Links::Index(seam.graph.NodeAt(slots[1]).prev), mid);
    EXPECT_EQ(seam.graph.NodeAt(mid).kind, 2u);

    // n nodes gain n - 1 per level; the identity filter leaves the old nodes where they were.
    Graph chain(5, 3);
    const std::vector<uint32_t> five = chain.Chain({{0, 0}, {1, 0}, {2, 1}, {3, 3}, {4, 6}});
    // 5 + 4 = 9, 9 + 8 = 17 and 17 + 16 = 33. A fourth level would need 65 nodes, but five blocks
    // of 1 << 3 slots hold 40.
    const uint32_t counts[] = {9, 17, 33};
    for (uint32_t level = 0; level < 3; ++level)
    {
        ASSERT_TRUE(chain.graph.Subdivide(LineFilter::Identity(), LineFilter::Identity(), {}, chain.heap));
        EXPECT_EQ(chain.NodesInUse(), counts[level]);
    }
    EXPECT_FALSE(chain.graph.Subdivide(LineFilter::Identity(), LineFilter::Identity(), {}, chain.heap)); // no room left
    const auto walked = chain.Walk(five[0]);
    ASSERT_EQ(walked.size(), 33u);
    // Three levels put eight steps between neighbouring old nodes, so the second input point is
    // now at index 8.
    EXPECT_FLOAT_EQ(walked[8].first, 1.0f); // an old node
    EXPECT_FLOAT_EQ(walked[4].first, 0.5f); // a midpoint between the first two
    EXPECT_FLOAT_EQ(walked[4].second, 0.0f);
}

TEST(FeatureLineGraphTest, SmoothingWalksStopAtTheEndsAndReuseTheEndNode)
{
    Graph chain(3, 1);
    const std::vector<uint32_t> slots = chain.Chain({{0, 0}, {4, 0}, {8, 4}});
    const LineFilter smooth{0, 5, {0.1f, 0.2f, 0.4f, 0.2f, 0.1f}, 0.5f, 0.5f};
    ASSERT_TRUE(chain.graph.Subdivide(LineFilter::Identity(), smooth, {}, chain.heap));
    // After midpoints the chain is 0, 2, 4, 6, 8 in x; the root's taps -2, -1 reuse the root.
    const auto walked = chain.Walk(slots[0]);
    ASSERT_EQ(walked.size(), 5u);
    // This comes to 0.8, so the root itself moves. The expected values all use positions from
    // before smoothing; a filter that read its own results along the chain would miss the last of
    // these checks.
    EXPECT_NEAR(walked[0].first, 0.1f * 0 + 0.2f * 0 + 0.4f * 0 + 0.2f * 2 + 0.1f * 4, 1e-5f);
    EXPECT_NEAR(walked[4].first, 0.1f * 4 + 0.2f * 6 + 0.4f * 8 + 0.2f * 8 + 0.1f * 8, 1e-5f);
    EXPECT_NEAR(walked[2].second, 0.1f * 0 + 0.2f * 0 + 0.4f * 0 + 0.2f * 2 + 0.1f * 4, 1e-5f);
}

TEST(FeatureLineGraphTest, ComponentsLinksBlocksAndChannels)
{
    Graph graph(8, 0);
    const std::vector<uint32_t> line = graph.Chain({{0, 0}, {1, 0}});
    // A closed loop without a root.
    const uint32_t a = graph.graph.AddBlock(NodeAtPosition(5, 5)), b = graph.graph.AddBlock(NodeAtPosition(6, 5)),
                   c = graph.graph.AddBlock(NodeAtPosition(5, 6));
    graph.graph.NodeAt(a).next[0] = Links::Make(b, 1);
    graph.graph.NodeAt(b).next[0] = Links::Make(c, 1);
    graph.graph.NodeAt(c).next[0] = Links::Make(a, 1);
    graph.graph.LinkBack();
    // The loop's nodes all have a predecessor, so no walk from a root reaches them: they keep
    // component -1 and do not add to the count.
    graph.graph.FindComponents();
    EXPECT_EQ(graph.graph.componentCount, 1u);
    EXPECT_EQ(graph.graph.NodeAt(line[1]).component, 0);
    EXPECT_EQ(graph.graph.NodeAt(a).component, -1);

    // Six links and no more; a failure code passed on as a node does nothing.
    for (uint32_t l = 1; l < 6; ++l)
        EXPECT_EQ(graph.graph.AddLink(line[0], a), l);
    EXPECT_EQ(graph.graph.AddLink(line[0], a), FeatureLineGraph::kNoLinkFree);
    EXPECT_EQ(graph.graph.AddLink(FeatureLineGraph::kFull, a), FeatureLineGraph::kNoLinkFree);

    // Two line nodes, three loop nodes and these three fill all eight one-slot blocks. Equal
    // positions are not merged, so each call takes a block.
    for (uint32_t i = 0; i < 3; ++i)
        ASSERT_NE(graph.graph.AddBlock(NodeAtPosition(0, 0)), FeatureLineGraph::kFull);
    EXPECT_EQ(graph.graph.AddBlock(NodeAtPosition(0, 0)), FeatureLineGraph::kFull);

    for (uint32_t i = 0; i < 8; ++i)
        EXPECT_EQ(graph.graph.AddFloatChannel(graph.heap), i);
    // 0 is also the index of the first channel, so the return value alone does not show the
    // refusal; the count below does.
    EXPECT_EQ(graph.graph.AddFloatChannel(graph.heap), 0u); // a ninth: none added
    EXPECT_EQ(graph.graph.floatChannelCount, 8u);

    Graph small(2, 0);
    EXPECT_FALSE(small.graph.Copy(graph.graph)); // too small: nothing copied
    EXPECT_EQ(small.graph.blocksUsed, 0u);
    Graph big(16, 0);
    // The channels are added before Copy so that the target has somewhere to put the values read
    // back below.
    for (uint32_t i = 0; i < 8; ++i)
        big.graph.AddFloatChannel(big.heap);
    graph.graph.SetFloat(line[1], 3, 7.5f);
    ASSERT_TRUE(big.graph.Copy(graph.graph));
    EXPECT_EQ(big.graph.GetFloat(line[1], 3), 7.5f);
    EXPECT_EQ(big.graph.NodeAt(12).kind, 0u);
    // The map swaps channels 0 and 1, so the 2.5 written to channel 0 is read from channel 1.
    // Channels run from 0 to 7, so a 9 names none.
    const uint32_t floatMap[8] = {1, 0, 9, 9, 9, 9, 9, 9}, intMap[8] = {9, 9, 9, 9, 9, 9, 9, 9};
    graph.graph.SetFloat(line[1], 0, 2.5f);
    ASSERT_TRUE(big.graph.CopyRemapped(graph.graph, floatMap, intMap));
    EXPECT_EQ(big.graph.GetFloat(line[1], 1), 2.5f);

    FeatureLineGraph tooLarge;
    EXPECT_FALSE(tooLarge.Allocate(1u << 20, 5, graph.heap)); // more slots than a link can name
    EXPECT_EQ(tooLarge.capacity, 0u);
    FeatureLineGraph empty;
    EXPECT_TRUE(empty.Allocate(0, 3, graph.heap));
    EXPECT_EQ(empty.AddBlock(NodeAtPosition(0, 0)), FeatureLineGraph::kFull);
    EXPECT_FALSE(empty.Subdivide(LineFilter::Identity(), LineFilter::Identity(), {}, graph.heap));
    empty.Release(graph.heap);
}

TEST(FeatureLineGraphTest, TurnsReadZeroWhenStraightAndOppositeForLeftAndRight)
{
    Graph graph(9, 0);
    graph.graph.AddFloatChannel(graph.heap);
    // Three chains of three nodes fill the nine blocks. Only the middle node of each has a
    // neighbour on both sides, so that is the one read.
    const std::vector<uint32_t> straight = graph.Chain({{0, 0}, {1, 0}, {2, 0}});
    const std::vector<uint32_t> left = graph.Chain({{0, 3}, {1, 3}, {1, 4}});
    const std::vector<uint32_t> right = graph.Chain({{0, 6}, {1, 6}, {1, 5}});
    graph.graph.ComputeTurn(0);
    EXPECT_NEAR(graph.graph.GetFloat(straight[1], 0), 0.0f, 1e-5f);
    const float l = graph.graph.GetFloat(left[1], 0), r = graph.graph.GetFloat(right[1], 0);
    // Two zeros would also pass the opposite-sign check below, so the turn must first be clearly
    // there.
    EXPECT_GT(std::fabs(l), 0.1f);
    EXPECT_NEAR(l, -r, 1e-5f);
    graph.graph.ComputeTurn(5); // no such channel: nothing
}

TEST(FeatureLineGraphTest, ARefinedChainAgreesWithARecomputation)
{
    Graph chain(20, 3);
    // The fixed seed repeats the same points on every run. Which of the two draws becomes x is up
    // to the compiler, but the check reads the points from the file, so either order works.
    Math::TinyMT random(11);
    std::vector<std::pair<float, float>> points;
    for (uint32_t i = 0; i < 20; ++i)
        points.emplace_back(i * 0.25f + random.NextFloat() * 0.2f, random.NextFloat() * 2.0f - 1.0f);
    const std::vector<uint32_t> slots = chain.Chain(points);
    const LineFilter smooth{0, 5, {-0.0625f, 0.25f, 0.625f, 0.25f, -0.0625f}, 0.5f, 0.5f};
    // 20 nodes grow to 39, 77 and 153, which fit in the 20 << 3 = 160 slots.
    for (int level = 0; level < 3; ++level)
        ASSERT_TRUE(chain.graph.Subdivide(smooth, smooth, {}, chain.heap));
    const auto refined = chain.Walk(slots[0]);

    const std::filesystem::path file =
        std::filesystem::temp_directory_path() / ("refine-" + std::to_string(::getpid()) + ".txt");
    {
        std::ofstream out(file);
        // Nine significant digits bring a float back exactly from text.
        out.precision(9);
        // The filter and level count are typed out again here and must change together with smooth
        // and the loop above. The block around the stream closes the file before Python reads it.
        out << "filter 0 5 -0.0625 0.25 0.625 0.25 -0.0625 0.5 0.5\nlevels 3\ninput";
        for (const auto& p : points)
            out << ' ' << p.first << ' ' << p.second;
        out << "\noutput";
        for (const auto& p : refined)
            out << ' ' << p.first << ' ' << p.second;
        out << '\n';
    }
    std::string output;
    EXPECT_EQ(SynthesisTest::RunPythonCheck("refine_oracle.py", file.string(), output), 0) << output;
    std::filesystem::remove(file);
}

TEST(FeatureLineGraphTest, TheStoreMakesAndReleasesGraphs)
{
    StructureSlot slots[StructureStore::kCapacity];
    StructureStore store;
    store.slots = slots;
    const AllocatorRef heap;
    StructureSlot* slot = store.Append(11, PayloadKind::FeatureLineGraph);
    ASSERT_TRUE(MakeGraph(slot->payload.graph, 4, 2, 3, heap));
    EXPECT_EQ(slot->payload.graph.graph.capacity, 16u);
    EXPECT_EQ(slot->payload.graph.auxCount, 3u);
    // Gives Release an array to free that MakeGraph did not create.
    slot->payload.graph.graph.AddFloatChannel(heap);
    store.Release(heap); // LeakSanitizer checks every array went back
    EXPECT_EQ(slot->payload.graph.graph.nodes, nullptr);
    EXPECT_EQ(slot->payload.graph.auxCount, 0u);
}
} // namespace
