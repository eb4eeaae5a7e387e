#pragma once
// Behaviour state trees: per instance part a small binary tree of nodes that remembers, for
// every selector level of the animation graphs a state plays, which item plays now (slot A)
// and which played before (slot B), with their start times, offsets, rates, limits and
// weights, so that a change of state cross-fades. The layer walk visits the sequences a tree
// reaches in one layer of its graphs; poses and timeline triggers are read through it.
#include <cstdint>

#include "ZhqModelFramework/DDT/DDT_AnimationGraph.h"

namespace ZhqModelFramework
{
// The values of a new state (Play).
struct StatePlayValues
{
    float fRate = 1.0f;
    float fLimit = 0.0f;
    float fOffset = 0.0f;
};

// The values a path writes into the slots it changes (ApplyPath).
struct StatePathValues
{
    float fWeight = 1.0f;
    float fLimit = 0.0f;
    float fRate = 1.0f;
    float fOffset = 0.0f;
};

constexpr uint8_t kNoStateItem = 255;

struct BehaviorStateNode
{
    const DDT::AnimationGraph::Root* pGraphA = nullptr;
    const DDT::AnimationGraph::Root* pGraphB = nullptr;
    uint8_t nIndexA = kNoStateItem;
    uint8_t nIndexB = kNoStateItem;
    uint16_t nSubtreeA = 0; // distance in nodes to the node of slot A's next level
    uint16_t nSubtreeB = 0;
    float fWeightA = 1.0f; // in a root node: the cross-fade duration
    float fWeightB = 1.0f;
    float fStartA = 0.0f;
    float fStartB = 0.0f;
    float fOffsetA = 0.0f;
    float fOffsetB = 0.0f;
    float fRateA = 1.0f;
    float fRateB = 1.0f;
    float fLimitA = 0.0f; // 0: unlimited
    float fLimitB = 0.0f;

    // Lays out a complete tree of `n` nodes in pre-order from `first`, every node at its
    // defaults; only n = 2^k - 1 builds anything.
    static bool BuildStateTree(BehaviorStateNode* first, uint32_t n);
    // Back to the defaults, the subtree distances kept (they are the tree's shape).
    void Reset();
    // Moves slot A into slot B (exchanging the subtrees) when A plays something, and resets
    // the node that slot A's subtree then names; returns that distance.
    uint16_t BeginTransition();
    // Starts a new state on a root node: the old one fades out over `fade`.
    void Play(const DDT::AnimationGraph::Root* graph, const StatePlayValues& values, float start, float fade);
    // Selects the items of `path` (one byte per level) below this node in every layer that has
    // the first item; false, with this node reset, when the path does not fit the graph.
    bool ApplyPath(const DDT::AnimationGraph::Root* graph, const StatePathValues& values, const uint8_t* path,
                   uint32_t levels, float start);
    // The cross-fade weight of a root node's current state at `time`.
    float Fade(float time) const;
};
static_assert(sizeof(BehaviorStateNode) == 64, "a state node is 64 bytes");

// One level of a walk through a state tree.
struct BehaviorStateFrame
{
    const DDT::AnimationGraph::Selector* pSelector;
    const BehaviorStateNode* pNode;
    float fStart;
    float fOffset;
    float fRate;
    float fBlendWeight;
    float fSlotWeight;
    float fLimit;
    uint32_t nItem;

    // The local time of the frame's slot at clock time `time`.
    float LocalTime(float time) const
    {
        const float elapsed = time - fStart;
        if (elapsed < 0.0f)
            return fOffset;
        if (fLimit > 0.0f && elapsed > fLimit)
            return fOffset + fRate * fLimit;
        return fOffset + fRate * elapsed;
    }
};

// Selector levels a walk descends at most: graphs nest deeper than any tree only in damaged data.
constexpr uint32_t kMaxStateWalkDepth = 16;
// Walks below this blend weight stop.
constexpr float kMinWalkWeight = 0.001f;

namespace Detail
{
template <class Action> void WalkStateFrame(const BehaviorStateFrame& frame, Action& action, uint32_t depth)
{
    const DDT::AnimationGraph::Selector* selector = frame.pSelector;
    if (frame.nItem == kNoStateItem || !(frame.fBlendWeight > kMinWalkWeight) || selector == nullptr ||
        frame.nItem >= selector->ItemCount || selector->Items == nullptr || selector->Data == nullptr)
        return;
    const DDT::AnimationGraph::Selector::Item& item = selector->Items[frame.nItem];
    if (item.Type == int32_t(DDT::AnimationGraph::SelectorItemType::Sequence))
    {
        action(*reinterpret_cast<const DDT::AnimationGraph::Sequence*>(selector->Data + item.Offset), frame);
        return;
    }
    if (item.Type != int32_t(DDT::AnimationGraph::SelectorItemType::Selector) || depth >= kMaxStateWalkDepth)
        return;
    const auto* child = reinterpret_cast<const DDT::AnimationGraph::Selector*>(selector->Data + item.Offset);
    const BehaviorStateNode& s = *frame.pNode;
    WalkStateFrame(BehaviorStateFrame{child, &s + s.nSubtreeA, s.fStartA, s.fOffsetA, s.fRateA, frame.fBlendWeight,
                                      s.fWeightA, s.fLimitA, s.nIndexA},
                   action, depth + 1);
    WalkStateFrame(BehaviorStateFrame{child, &s + s.nSubtreeB, s.fStartB, s.fOffsetB, s.fRateB, frame.fBlendWeight,
                                      s.fWeightB, s.fLimitB, s.nIndexB},
                   action, depth + 1);
}

// The frame of one side (current or previous) of a root node in one layer.
inline BehaviorStateFrame SideFrame(const DDT::AnimationGraph::Root& graph, uint32_t layer, const BehaviorStateNode& q,
                                    float blendWeight)
{
    return BehaviorStateFrame{&graph.Layers[layer], &q + q.nSubtreeA, q.fStartA, q.fOffsetA, q.fRateA,
                              blendWeight,          q.fWeightA,       q.fLimitA, q.nIndexA};
}
} // namespace Detail

// Calls action(sequence, frame) for every sequence that layer `layer` of the root's current
// and previous graphs reaches at `time`, current side first.
template <class Action> void WalkStateLayer(const BehaviorStateNode& root, uint32_t layer, float time, Action&& action)
{
    if (layer >= 4)
        return;
    const float a = root.Fade(time);
    if (root.pGraphA != nullptr)
        Detail::WalkStateFrame(Detail::SideFrame(*root.pGraphA, layer, *(&root + root.nSubtreeA), a), action, 0);
    if (root.pGraphB != nullptr)
        Detail::WalkStateFrame(Detail::SideFrame(*root.pGraphB, layer, *(&root + root.nSubtreeB), 1.0f - a), action, 0);
}
} // namespace ZhqModelFramework
