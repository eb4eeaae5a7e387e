// State trees and play requests: tree layout, fades and local times (also against the Python
// reference in Data/state_oracle.py), plays and paths, the layer walk, and requests resolved
// through the state graph into command records and plays.
#include <cmath>
#include <cstdio>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "ZhqModelFramework/Tests/ModelInstanceTesting.h"

namespace BehaviorStateTests
{
using DDT::AnimationGraph::SelectorType;
using InstanceTesting::Child;
using InstanceTesting::GraphStore;
using InstanceTesting::PartShape;
using InstanceTesting::Sel;
using InstanceTesting::Seq;
using InstanceTesting::StateGraphStore;
using InstanceTesting::TestModel;
using ZhqModelFramework::BehaviorStateFrame;
using ZhqModelFramework::BehaviorStateNode;
using ZhqModelFramework::InstanceCommandRecord;
using ZhqModelFramework::ModelInstanceTable;
using ZhqModelFramework::ModelPlayRequest;

TEST(BehaviorStateTree, OnlyCompleteTreesAreBuilt)
{
    std::vector<BehaviorStateNode> nodes(8);
    for (uint32_t n : {0u, 2u, 6u, 8u})
        EXPECT_FALSE(BehaviorStateNode::BuildStateTree(nodes.data(), n)) << n;
    EXPECT_FALSE(BehaviorStateNode::BuildStateTree(nullptr, 7));
    nodes[3].nIndexA = 4;
    ASSERT_TRUE(BehaviorStateNode::BuildStateTree(nodes.data(), 7));
    // Pre-order: root, A child with its two leaves, B child with its two leaves.
    const uint16_t expected[7][2] = {{1, 4}, {1, 2}, {0, 0}, {0, 0}, {1, 2}, {0, 0}, {0, 0}};
    for (int i = 0; i < 7; ++i)
    {
        EXPECT_EQ(nodes[i].nSubtreeA, expected[i][0]) << i;
        EXPECT_EQ(nodes[i].nSubtreeB, expected[i][1]) << i;
        EXPECT_EQ(nodes[i].nIndexA, ZhqModelFramework::kNoStateItem) << i;
        EXPECT_EQ(nodes[i].fRateA, 1.0f) << i;
    }
}

// Fades and local times against the Python reference: the same cases, dumped as JSON lines.
struct FadeCase
{
    bool previous;
    float start, fade, time;
};
struct TimeCase
{
    float start, offset, rate, limit, time;
};
const FadeCase kFades[] = {{true, 10, 0.5f, 9.9f}, {true, 10, 0.5f, 10.25f}, {true, 10, 0.5f, 10.5f},
                           {true, 10, 0.5f, 12},   {false, 10, 0.5f, 9.9f},  {true, 3, 0, 3},
                           {true, 3, 0, 2.5f},     {true, 1, 2, 1.5f}};
const TimeCase kTimes[] = {{0, 0.25f, 1.5f, 2, 2}, {0, 0.25f, 1.5f, 2, 7}, {0, 0.25f, 1.5f, 2, 1},
                           {5, 0.25f, 1.5f, 2, 4}, {1, 0.5f, 2, 0, 11},    {1, 0.5f, 0.5f, 0, 1}};

float Fade(const FadeCase& c)
{
    BehaviorStateNode root;
    root.fStartA = c.start;
    root.fWeightA = c.fade;
    root.nIndexA = 0;
    root.nIndexB = c.previous ? 1 : ZhqModelFramework::kNoStateItem;
    return root.Fade(c.time);
}

float LocalTime(const TimeCase& c)
{
    const BehaviorStateFrame frame{nullptr, nullptr, c.start, c.offset, c.rate, 1, 1, c.limit, 0};
    return frame.LocalTime(c.time);
}

TEST(BehaviorStateTree, FadesAndLocalTimes)
{
    const float fades[] = {0, 0.5f, 1, 1, 1, 1, 0, 0.25f};
    for (size_t i = 0; i < std::size(kFades); ++i)
        EXPECT_FLOAT_EQ(Fade(kFades[i]), fades[i]) << i;
    const float times[] = {3.25f, 3.25f, 1.75f, 0.25f, 20.5f, 0.5f};
    for (size_t i = 0; i < std::size(kTimes); ++i)
        EXPECT_FLOAT_EQ(LocalTime(kTimes[i]), times[i]) << i;
}

std::string OraclePath()
{
    const std::string file = __FILE__;
    return file.substr(0, file.rfind('/')) + "/Data/state_oracle.py";
}

TEST(BehaviorStateTree, FadesAndLocalTimesMatchThePythonReference)
{
    std::string input;
    char line[256];
    for (const FadeCase& c : kFades)
    {
        std::snprintf(line, sizeof(line), "{\"fade\": [%d, %.9g, %.9g, %.9g], \"value\": %.9g}\n", c.previous ? 1 : 0,
                      double(c.start), double(c.fade), double(c.time), double(Fade(c)));
        input += line;
    }
    for (const TimeCase& c : kTimes)
    {
        std::snprintf(line, sizeof(line), "{\"local\": [%.9g, %.9g, %.9g, %.9g, %.9g], \"value\": %.9g}\n",
                      double(c.start), double(c.offset), double(c.rate), double(c.limit), double(c.time),
                      double(LocalTime(c)));
        input += line;
    }
    char path[] = "/tmp/state-cases-XXXXXX";
    const int fd = mkstemp(path);
    ASSERT_GE(fd, 0);
    FILE* out = fdopen(fd, "w");
    std::fputs(input.c_str(), out);
    std::fclose(out);
    FILE* pipe = popen(("python3 '" + OraclePath() + "' '" + path + "' 2>&1").c_str(), "r");
    ASSERT_NE(pipe, nullptr);
    std::string output;
    while (std::fgets(line, sizeof(line), pipe) != nullptr)
        output += line;
    const int status = pclose(pipe);
    std::remove(path);
    EXPECT_EQ(status, 0) << output;
}

// A graph whose layer 0 holds a selector over a weighted selector of two sequences
// (animations 3 and 4), and a sequence (animation 5); layer 1 one sequence (timeline 0).
struct TwoLevelGraph
{
    GraphStore store;
    DDT::AnimationGraph::Root graph;
    explicit TwoLevelGraph(uint32_t activate = 0)
    {
        store.Fill(graph.Layers[0], SelectorType::Normal,
                   {Sel(SelectorType::Normal, {Sel(SelectorType::Weighted, {Seq(3), Seq(4)})}), Seq(5)});
        store.Fill(graph.Layers[1], SelectorType::Normal, {Seq(0)});
        graph.ActivateMask = activate;
    }
};

// The (data id, slot weight, blend weight, local time) of every sequence a walk reaches.
struct Reached
{
    int32_t id;
    float slotWeight, blendWeight, local;
    bool operator==(const Reached&) const = default;
};
std::vector<Reached> Walk(const BehaviorStateNode& root, uint32_t layer, float time)
{
    std::vector<Reached> out;
    ZhqModelFramework::WalkStateLayer(root, layer, time,
                                      [&](const DDT::AnimationGraph::Sequence& s, const BehaviorStateFrame& f) {
                                          out.push_back({s.DataID, f.fSlotWeight, f.fBlendWeight, f.LocalTime(time)});
                                      });
    return out;
}

TEST(BehaviorStateTree, PlayFollowsTheActivateMaskAndCrossFades)
{
    TwoLevelGraph first(0x4), second;
    std::vector<BehaviorStateNode> nodes(7);
    ASSERT_TRUE(BehaviorStateNode::BuildStateTree(nodes.data(), 7));
    BehaviorStateNode& root = nodes[0];
    root.Play(&first.graph, {2.0f, 0.0f, -1.0f}, 1.0f, 0.5f);
    EXPECT_EQ(root.pGraphA, &first.graph);
    EXPECT_EQ(root.nIndexA, 0);
    EXPECT_EQ(root.nIndexB, ZhqModelFramework::kNoStateItem);
    EXPECT_EQ(root.fOffsetA, 0.0f); // negative offsets start at 0
    // Bit 2: item 1 of the weighted selector comes in with weight 0, then item 0 with 1.0.
    EXPECT_EQ(Walk(root, 0, 2.0f), (std::vector<Reached>{{3, 1.0f, 1.0f, 2.0f}, {4, 0.0f, 1.0f, 2.0f}}));
    EXPECT_EQ(Walk(root, 1, 2.0f), (std::vector<Reached>{{0, 1.0f, 1.0f, 2.0f}}));

    root.Play(&second.graph, {0.0f, 0.0f, 0.5f}, 4.0f, 0.5f);
    EXPECT_EQ(root.nIndexB, 1);   // the old index 0 becomes 1, so the fade runs
    EXPECT_EQ(root.fRateA, 1.0f); // a rate not above 0 becomes 1.0
    EXPECT_FLOAT_EQ(root.Fade(4.25f), 0.5f);
    // The new state at half weight, the old one (graph B) at the rest.
    EXPECT_EQ(Walk(root, 0, 4.25f),
              (std::vector<Reached>{{3, 1.0f, 0.5f, 0.75f}, {3, 1.0f, 0.5f, 6.5f}, {4, 0.0f, 0.5f, 6.5f}}));
}

TEST(BehaviorStateTree, TwoPlaysKeepOnlyTheLatestAndTheOneBefore)
{
    TwoLevelGraph a, b, c;
    std::vector<BehaviorStateNode> nodes(7);
    ASSERT_TRUE(BehaviorStateNode::BuildStateTree(nodes.data(), 7));
    BehaviorStateNode& root = nodes[0];
    root.Play(&a.graph, {}, 0.0f, 1.0f);
    root.Play(&b.graph, {}, 1.0f, 1.0f);
    EXPECT_EQ(root.nSubtreeA, 4u);
    EXPECT_EQ(root.nSubtreeB, 1u);
    root.Play(&c.graph, {}, 2.0f, 1.0f);
    EXPECT_EQ(root.pGraphA, &c.graph);
    EXPECT_EQ(root.pGraphB, &b.graph);
    EXPECT_EQ(root.fStartB, 1.0f);
    // a's subtree was reset and now holds c's paths.
    EXPECT_EQ(root.nSubtreeA, 1u);
    EXPECT_EQ(nodes[1].pGraphA, &c.graph);
    EXPECT_EQ(nodes[1].fStartA, 2.0f);
    EXPECT_EQ(nodes[4].pGraphA, &b.graph);
    for (const BehaviorStateNode& n : nodes)
    {
        EXPECT_NE(n.pGraphA, &a.graph);
        EXPECT_NE(n.pGraphB, &a.graph);
    }
}

TEST(BehaviorStateTree, APathThatDoesNotFitResetsOnlyItsSubtree)
{
    TwoLevelGraph g;
    std::vector<BehaviorStateNode> nodes(7);
    ASSERT_TRUE(BehaviorStateNode::BuildStateTree(nodes.data(), 7));
    BehaviorStateNode& root = nodes[0];
    root.Play(&g.graph, {}, 0.0f, 1.0f);
    root.Play(&g.graph, {}, 1.0f, 1.0f);
    const BehaviorStateNode previous = nodes[1];
    struct Case
    {
        uint8_t path[3];
        uint32_t levels;
    } const bad[] = {{{0, 2, 0}, 3}, {{0, 0, 0}, 1}};
    for (const Case& c : bad)
    {
        BehaviorStateNode& q = nodes[4];
        EXPECT_FALSE(q.ApplyPath(&g.graph, {}, c.path, c.levels, 2.0f));
        EXPECT_EQ(q.nIndexA, ZhqModelFramework::kNoStateItem);
        EXPECT_EQ(q.nSubtreeA, 1u); // the shape stays
        EXPECT_EQ(std::memcmp(&nodes[1], &previous, sizeof(previous)), 0);
        EXPECT_EQ(root.pGraphA, &g.graph);
    }
    // A first item that no layer has skips every layer.
    const uint8_t none[3] = {9, 0, 0};
    EXPECT_TRUE(nodes[4].ApplyPath(&g.graph, {}, none, 3, 2.0f));
    // Item 1 of layer 0 is a sequence, item 1 of layer 1 does not exist: that layer is skipped.
    const uint8_t second[3] = {1, 0, 0};
    EXPECT_TRUE(nodes[4].ApplyPath(&g.graph, {0.5f, 0, 1, 0}, second, 3, 2.0f));
    EXPECT_EQ(nodes[4].nIndexA, 1);
    EXPECT_EQ(nodes[4].fWeightA, 0.5f);
}

TEST(BehaviorStateTree, WalksStopAtLowWeightsAndMissingItems)
{
    TwoLevelGraph g;
    std::vector<BehaviorStateNode> nodes(7);
    ASSERT_TRUE(BehaviorStateNode::BuildStateTree(nodes.data(), 7));
    BehaviorStateNode& root = nodes[0];
    root.Play(&g.graph, {}, 0.0f, 1.0f);
    root.Play(&g.graph, {}, 10.0f, 1.0f);
    // At 10.0005 the old side has 0.9995 and the new 0.0005: only the old one is walked.
    const std::vector<Reached> early = Walk(root, 1, 10.0005f);
    ASSERT_EQ(early.size(), 1u);
    EXPECT_NEAR(early[0].blendWeight, 0.9995f, 1e-5f);
    EXPECT_EQ(Walk(root, 1, 20.0f).size(), 1u); // and at the end only the new one
    nodes[4].nIndexA = 7;                       // past the layer's items
    EXPECT_TRUE(Walk(root, 1, 20.0f).empty());
    EXPECT_TRUE(Walk(root, 4, 20.0f).empty());
}

// A state graph: from "ANY" to "Idle" (two alternatives), from "Walk" to "Idle" (one), from
// "Walk" to "Run" with a data node in front of the destination.
struct Requests
{
    uint32_t any = DDT::StateGraph::AnyStateHash();
    uint32_t idle = DDT::StateGraph::HashStateName("Idle", 4);
    uint32_t walk = DDT::StateGraph::HashStateName("Walk", 4);
    uint32_t run = DDT::StateGraph::HashStateName("Run", 3);
    GraphStore store;
    StateGraphStore graph;
    DDT::StateGraph::AnimationGraphNode* idleFirst;
    DDT::StateGraph::AnimationGraphNode* idleSecond;
    DDT::StateGraph::AnimationGraphNode* walkIdle;
    DDT::StateGraph::DestinationNode* anyIdle;

    Requests()
    {
        auto& anySource = graph.AddSource(any);
        anyIdle = &graph.AddDestination(anySource, idle);
        anyIdle->BlendDuration = 0.25f;
        idleFirst = &graph.AddAlternative(*anyIdle, 0.5f);
        idleSecond = &graph.AddAlternative(*anyIdle, 0.5f);
        auto& walkSource = graph.AddSource(walk);
        walkIdle = &graph.AddAlternative(graph.AddDestination(walkSource, idle));
        graph.AddDestination(walkSource, run); // nothing to play
        for (auto* node : {idleFirst, idleSecond, walkIdle})
            store.Fill(node->Graph.Layers[0], SelectorType::Normal, {Seq(0)});
    }
};

TEST(ModelInstanceCommands, RequestsResolveThroughTheStateGraph)
{
    Requests q;
    TestModel m({PartShape{1, 1}}, &q.graph.root, 7);
    ModelInstanceTable table;
    ASSERT_EQ(table.AddRootInstance(&m.model, 1, 0), 0u);
    struct Case
    {
        uint32_t current, target;
        uint8_t flags;
        uint32_t ordinal;
        float choice;
        bool found;
        const DDT::AnimationGraph::Root* played;
        float fade;
    } const cases[] = {
        {q.walk, q.idle, 0, 0, 1.0f, true, &q.walkIdle->Graph, 0.0f},   // the exact source first
        {q.run, q.idle, 0, 0, 0.25f, true, &q.idleFirst->Graph, 0.25f}, // the wildcard, by chance
        {q.run, q.idle, 0, 0, 0.75f, true, &q.idleSecond->Graph, 0.25f},
        {q.run, q.idle, 0, 0, 9.0f, true, &q.idleSecond->Graph, 0.25f}, // the last alternative
        {q.run, q.idle, ModelPlayRequest::kByOrdinal, 1, 0.0f, true, &q.idleSecond->Graph, 0.75f},
        {q.run, q.idle, ModelPlayRequest::kByOrdinal, 5, 0.0f, true, &q.idleSecond->Graph, 0.75f},
        {q.run, q.idle, ModelPlayRequest::kOwnFade, 0, 0.0f, true, &q.idleFirst->Graph, 0.75f},
        {q.walk, q.run, 0, 0, 1.0f, false, nullptr, 0.0f}, // a destination without graphs
        {q.idle, q.walk, 0, 0, 1.0f, false, nullptr, 0.0f},
    };
    float time = 1.0f;
    for (const Case& c : cases)
    {
        SCOPED_TRACE(&c - cases);
        ModelPlayRequest request;
        request.Init(c.target, c.current);
        EXPECT_EQ(request.fChoice, 1.0f);
        request.nFlags = c.flags;
        request.nOrdinal = c.ordinal;
        request.fChoice = c.choice;
        request.fFadeTime = 0.75f;
        EXPECT_EQ(table.FindStateTarget(0, request), c.found);
        BehaviorStateNode& root = *table.GetRootNode(0);
        const auto* before = root.pGraphA;
        table.QueueStateChange(0, request);
        time += 1.0f;
        table.UpdateCommands(time);
        if (!c.found)
        {
            EXPECT_EQ(root.pGraphA, before);
            continue;
        }
        EXPECT_EQ(root.pGraphA, c.played);
        EXPECT_EQ(root.fStartA, time);
        EXPECT_EQ(root.fWeightA, c.fade);
        EXPECT_TRUE(table.GetCommandRecord(0).nFlags & InstanceCommandRecord::kRunning);
    }
}

TEST(ModelInstanceCommands, StartModesAndStateTimes)
{
    Requests q;
    TestModel m({PartShape{1, 1}}, &q.graph.root, 7);
    ModelInstanceTable table;
    ASSERT_EQ(table.AddRootInstance(&m.model, 1, 0), 0u);
    const auto play = [&](uint8_t flags, float choice, float delay, float time) {
        ModelPlayRequest request;
        request.Init(q.idle, q.walk);
        request.nFlags = uint8_t(flags | ModelPlayRequest::kByOrdinal);
        request.fChoice = choice;
        request.fStartDelay = delay;
        table.QueueStateChange(0, request);
        table.UpdateCommands(time);
    };
    EXPECT_FALSE(table.GetStateTime(0.0f, 0).bValid);
    play(ModelPlayRequest::kLoop, 1.0f, 0.5f, 2.0f);
    const BehaviorStateNode& root = *table.GetRootNode(0);
    EXPECT_EQ(root.fStartA, 2.5f); // delayed
    EXPECT_EQ(root.fOffsetA, 0.0f);
    ModelInstanceTable::StateTime t = table.GetStateTime(4.0f, 0);
    EXPECT_TRUE(t.bValid);
    EXPECT_FLOAT_EQ(t.fLocalTime, 1.5f);
    EXPECT_EQ(t.fLimit, 0.0f);

    // Continuing picks up the stored values: offset 0 plus 2 seconds at rate 1.
    play(ModelPlayRequest::kLoop | ModelPlayRequest::kContinueOffset, 1.0f, -5.0f, 4.0f);
    EXPECT_EQ(root.fStartA, 0.0f); // a start before 0 is clamped
    EXPECT_FLOAT_EQ(root.fOffsetA, 2.0f);
    // Without continue the stored values are cleared and the play starts at 0.
    play(ModelPlayRequest::kLoop, 1.0f, 0.0f, 6.0f);
    EXPECT_EQ(root.fOffsetA, 0.0f);
    EXPECT_EQ(table.GetCommandRecord(0).fPlayTime, 6.0f);

    // A time that is not finite counts as the last one.
    play(ModelPlayRequest::kLoop, 1.0f, 0.0f, std::nanf(""));
    EXPECT_EQ(root.fStartA, 6.0f);
    EXPECT_EQ(table.GetCommandRecord(0).fPlayTime, 6.0f);
    play(ModelPlayRequest::kLoop, 1.0f, 0.0f, INFINITY);
    EXPECT_EQ(root.fStartA, 6.0f);
}

TEST(ModelInstanceCommands, InstancesWithoutRecordsIgnoreRequests)
{
    Requests q;
    TestModel plain({PartShape{1, 1}});
    TestModel noTree({PartShape{1, 1}}, &q.graph.root, 6); // no complete tree: no state nodes
    ModelInstanceTable table;
    ASSERT_EQ(table.AddRootInstance(&plain.model, 1, 0), 0u);
    ASSERT_EQ(table.AddRootInstance(&noTree.model, 1, 0), 1u);
    EXPECT_EQ(table.GetInstance(0).nCommandRecord, ModelInstanceTable::kNone);
    EXPECT_EQ(table.GetInstance(1).nStateNodesPerTree, 0u);
    EXPECT_EQ(table.GetStateNodeCount(), 0u);
    ModelPlayRequest request;
    request.Init(q.idle, q.walk);
    EXPECT_FALSE(table.FindStateTarget(0, request));
    EXPECT_TRUE(table.FindStateTarget(1, request));
    table.QueueStateChange(0, request);
    table.QueueStateChange(1, request);
    table.QueueStateChange(7, request);
    table.UpdateCommands(1.0f);
    EXPECT_EQ(table.GetRootNode(1), nullptr);
    EXPECT_EQ(table.GetCommandRecord(0).fPlayTime, 1.0f); // the record ran, with nothing to apply to
    table.ResetRootState(0);
    EXPECT_FALSE(table.GetStateTime(1.0f, 1).bValid);
}
} // namespace BehaviorStateTests
