// The transition index against the walk it stands for: the same answer for every pair of
// states over hand-made and random graphs (wildcards, repeated sources and targets, data
// groups, nodes of other kinds, looping chains), and its life in a behaviour binding.
#include <cstdio>
#include <cstring>
#include <deque>
#include <random>
#include <vector>

#include <gtest/gtest.h>

#include "ZhqModelFramework/BehaviorBinding.h"
#include "ZhqModelFramework/DDT/DDT_StateGraph.h"
#include "ZhqModelFramework/DDT/DDT_TransitionIndex.h"

namespace
{
namespace SG = DDT::StateGraph;

// Nodes of every kind, each kept as the record it was made as.
struct RandomGraph
{
    SG::Root root;
    std::deque<SG::SourceNode> sources;
    std::deque<SG::DestinationNode> destinations;
    std::deque<SG::DataNode> groups;
    std::deque<SG::Node> others;
    std::vector<SG::Node*> all;

    SG::Node* Add(SG::Node& node, SG::NodeType type)
    {
        node.Type = int32_t(type);
        all.push_back(&node);
        return &node;
    }
};

// Six names, the wildcard among them, and the empty name (hash 0).
std::vector<uint32_t> NamePool()
{
    std::vector<uint32_t> hashes{0, SG::AnyStateHash()};
    for (const char* name : {"Idle", "Walk", "Run", "Jump", "Fall"})
        hashes.push_back(SG::HashStateName(name, std::strlen(name)));
    return hashes;
}

// A chain of up to `length` children, with data groups nesting `depth` levels more.
SG::Node* RandomChildren(RandomGraph& g, std::mt19937& random, const std::vector<uint32_t>& names, int length,
                         int depth)
{
    SG::Node* first = nullptr;
    SG::Node** link = &first;
    const int count = int(random() % uint32_t(length + 1));
    for (int i = 0; i < count; ++i)
    {
        SG::Node* node;
        const uint32_t kind = random() % 10;
        if (kind < 6)
        {
            SG::DestinationNode& d = g.destinations.emplace_back();
            d.StateNameHash = names[random() % names.size()];
            node = g.Add(d, SG::NodeType::Destination);
        }
        else if (kind < 8 && depth > 0)
        {
            SG::DataNode& group = g.groups.emplace_back();
            node = g.Add(group, SG::NodeType::Data);
            node->FirstChild = RandomChildren(g, random, names, 4, depth - 1);
        }
        else
            node = g.Add(g.others.emplace_back(), kind == 8 ? SG::NodeType::AnimationGraph : SG::NodeType::Unknown);
        *link = node;
        link = &node->NextSibling;
    }
    return first;
}

// True when the graph was damaged into a loop.
bool BuildRandomGraph(RandomGraph& g, std::mt19937& random, const std::vector<uint32_t>& names)
{
    SG::Node** link = &g.root.FirstChild;
    const int count = int(random() % 9);
    for (int i = 0; i < count; ++i)
    {
        SG::Node* node;
        if (random() % 8 != 0)
        {
            SG::SourceNode& source = g.sources.emplace_back();
            source.StateNameHash = names[random() % names.size()];
            node = g.Add(source, SG::NodeType::Source);
            node->FirstChild = RandomChildren(g, random, names, 6, 2);
        }
        else // a node of another kind among the sources, with children the walk must not use
        {
            SG::DestinationNode& stray = g.destinations.emplace_back();
            stray.StateNameHash = names[random() % names.size()];
            node = g.Add(stray, SG::NodeType::Destination);
            node->FirstChild = RandomChildren(g, random, names, 3, 0);
        }
        *link = node;
        link = &node->NextSibling;
    }
    // Now and then a damaged graph: a chain that leads back to a node already passed.
    if (!g.all.empty() && random() % 4 == 0)
    {
        SG::Node* from = g.all[random() % g.all.size()];
        SG::Node* to = g.all[random() % g.all.size()];
        (random() % 2 ? from->NextSibling : from->FirstChild) = to;
        return true;
    }
    return false;
}

TEST(DDTTransitionIndex, AnswersAsTheWalkForEveryPairOfStates)
{
    const std::vector<uint32_t> names = NamePool();
    std::vector<uint32_t> queries = names;
    queries.push_back(SG::HashStateName("Swim", 4)); // no source, no destination of this name
    std::mt19937 random(20261231);
    int wildcardAnswers = 0, loops = 0;
    for (int round = 0; round < 400; ++round)
    {
        RandomGraph g;
        loops += BuildRandomGraph(g, random, names);
        SG::TransitionIndex index;
        ASSERT_TRUE(index.Build(g.root));
        ASSERT_TRUE(index.Covers(&g.root));
        for (uint32_t from : queries)
            for (uint32_t to : queries)
            {
                // A small budget keeps looping chains quick: no walk here passes 60 nodes before
                // it repeats itself.
                const SG::DestinationNode* walked = SG::FindTransition(g.root, from, to, 200);
                ASSERT_EQ(index.Find(from, to), walked) << "round " << round << " from " << from << " to " << to;
                wildcardAnswers += walked != nullptr && from == queries.back();
            }
    }
    // The random graphs reach the cases that matter: the wildcard answering for a state
    // without a source, and damaged chains.
    EXPECT_GT(wildcardAnswers, 20);
    EXPECT_GT(loops, 0);
}

TEST(DDTTransitionIndex, EdgesOfTheIndexItself)
{
    const uint32_t idle = SG::HashStateName("Idle", 4), walk = SG::HashStateName("Walk", 4);
    SG::TransitionIndex index;
    EXPECT_FALSE(index.Covers(nullptr));
    EXPECT_EQ(index.Find(idle, walk), nullptr); // never built

    SG::Root empty;
    ASSERT_TRUE(index.Build(empty));
    EXPECT_TRUE(index.Covers(&empty));
    EXPECT_EQ(index.Find(idle, walk), nullptr);

    // A wildcard source alone answers for any state, itself included; a source with no
    // destinations shadows the wildcard; many pairs grow the table past its first size.
    RandomGraph g;
    SG::SourceNode& bare = g.sources.emplace_back();
    bare.StateNameHash = idle;
    g.Add(bare, SG::NodeType::Source);
    SG::SourceNode& any = g.sources.emplace_back();
    any.StateNameHash = SG::AnyStateHash();
    g.Add(any, SG::NodeType::Source);
    g.root.FirstChild = &bare;
    bare.NextSibling = &any;
    SG::Node** link = &any.FirstChild;
    std::vector<uint32_t> targets;
    for (int i = 0; i < 300; ++i)
    {
        char name[16];
        const int length = std::snprintf(name, sizeof name, "State%d", i);
        SG::DestinationNode& d = g.destinations.emplace_back();
        d.StateNameHash = SG::HashStateName(name, size_t(length));
        targets.push_back(d.StateNameHash);
        *link = g.Add(d, SG::NodeType::Destination);
        link = &d.NextSibling;
    }
    ASSERT_TRUE(index.Build(g.root));
    EXPECT_FALSE(index.Covers(&empty)); // rebuilt for another graph
    for (size_t i = 0; i < targets.size(); ++i)
    {
        EXPECT_EQ(index.Find(walk, targets[i]), &g.destinations[i]);
        EXPECT_EQ(index.Find(SG::AnyStateHash(), targets[i]), &g.destinations[i]);
        EXPECT_EQ(index.Find(idle, targets[i]), nullptr);
    }
    index.Release();
    EXPECT_FALSE(index.Covers(&g.root));
    EXPECT_EQ(index.Find(walk, targets[0]), nullptr);
}

TEST(DDTTransitionIndex, ABehaviourBindingIndexesItsStateGraph)
{
    const uint32_t idle = SG::HashStateName("Idle", 4), walk = SG::HashStateName("Walk", 4);
    RandomGraph g;
    SG::SourceNode& source = g.sources.emplace_back();
    source.StateNameHash = idle;
    g.root.FirstChild = g.Add(source, SG::NodeType::Source);
    SG::DestinationNode& destination = g.destinations.emplace_back();
    destination.StateNameHash = walk;
    source.FirstChild = g.Add(destination, SG::NodeType::Destination);

    ZhqModelFramework::BehaviorDesc description;
    ZhqModelFramework::BehaviorBinding binding;
    ASSERT_TRUE(binding.Build(nullptr, description));
    EXPECT_FALSE(binding.GetTransitionIndex().Covers(&g.root)); // no state graph

    description.m_pDSG.m_p.m_Storage.ptr = reinterpret_cast<Types::Ptr64Support::VoidType*>(&g.root);
    ASSERT_TRUE(binding.Build(nullptr, description));
    EXPECT_TRUE(binding.GetTransitionIndex().Covers(&g.root));
    EXPECT_EQ(binding.GetTransitionIndex().Find(idle, walk), &destination);
    binding.Release();
    EXPECT_FALSE(binding.GetTransitionIndex().Covers(&g.root));
}
} // namespace
