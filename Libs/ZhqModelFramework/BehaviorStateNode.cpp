// State trees: layout, transitions, plays and paths.
#include "ZhqModelFramework/BehaviorStateNode.h"

namespace ZhqModelFramework
{
namespace
{
using DDT::AnimationGraph::Selector;
using DDT::AnimationGraph::SelectorItemType;

// Pre-order: slot A's subtree right after the node, slot B's after the A subtree.
void LayOut(BehaviorStateNode* node, uint32_t n)
{
    *node = BehaviorStateNode{};
    // A single node is a leaf and keeps the zero distances that mark the absence of a level below.
    if (n <= 1)
        return;
    // The node itself takes one place and the rest is split evenly. For 7 nodes half is 3, so the
    // subtrees start at distances 1 and 4, and each of them splits again into two leaves at 1 and
    // 2.
    const uint32_t half = (n - 1) / 2;
    node->nSubtreeA = 1;
    node->nSubtreeB = uint16_t(1 + half);
    LayOut(node + 1, half);
    LayOut(node + 1 + half, half);
}
} // namespace

// With n = 7, 8 & 7 is 0 and the tree is laid out; with n = 5, 6 & 5 is 4 and it is refused.
bool BehaviorStateNode::BuildStateTree(BehaviorStateNode* first, uint32_t n)
{
    // n + 1 must be a power of two; distances are 16-bit.
    if (first == nullptr || n == 0 || n > 0xffff || ((n + 1) & n) != 0)
        return false;
    LayOut(first, n);
    return true;
}

void BehaviorStateNode::Reset()
{
    // The distances describe where the subtrees lie, not what is playing, so they survive the
    // clearing.
    const uint16_t a = nSubtreeA;
    const uint16_t b = nSubtreeB;
    *this = BehaviorStateNode{};
    nSubtreeA = a;
    nSubtreeB = b;
}

uint16_t BehaviorStateNode::BeginTransition()
{
    // State A moves to B and whatever B held is lost. Swapping the distances lets the old state
    // keep its subtree without copying nodes, while the new state takes over the other one: 1 and
    // 4 become 4 and 1. The caller must then fill in the A fields.
    if (nIndexA != kNoStateItem)
    {
        pGraphB = pGraphA;
        fWeightB = fWeightA;
        fStartB = fStartA;
        fOffsetB = fOffsetA;
        fRateB = fRateA;
        fLimitB = fLimitA;
        nIndexB = nIndexA;
        const uint16_t a = nSubtreeA;
        nSubtreeA = nSubtreeB;
        nSubtreeB = a;
    }
    // Also without a state to keep: the level below must not carry an older state's values.
    if (nSubtreeA != 0)
        (this + nSubtreeA)->Reset();
    return nSubtreeA;
}

void BehaviorStateNode::Play(const DDT::AnimationGraph::Root* graph, const StatePlayValues& values, float start,
                             float fade)
{
    const uint16_t distance = BeginTransition();
    // Each play is stored at index 0, so the previous play now kept in B would have the same index
    // as the new one; 1 tells them apart.
    if (nIndexB == 0)
        nIndexB = 1;
    fRateA = values.fRate > 0.0f ? values.fRate : 1.0f;
    fLimitA = values.fLimit;
    fOffsetA = values.fOffset > 0.0f ? values.fOffset : 0.0f;
    fStartA = start;
    // For state A this field holds the length of the fade, which Fade divides by.
    fWeightA = fade;
    pGraphA = graph;
    nIndexA = 0;
    nSubtreeA = distance;
    if (graph == nullptr)
        return;

    BehaviorStateNode& q = *(this + distance);
    // The paths are applied with {0, 0, 0} last, so it ends up as state A on each level and the
    // earlier ones stay behind as state B where they differ. For mask 0x18, {0, 1, 1} and {0, 1,
    // 0} share the third level's node, then {0, 0, 0} pushes index 1 of the second level into B.
    StatePathValues path{1.0f, fLimitA, fRateA, fOffsetA};
    const uint32_t mask = graph->ActivateMask;
    if (mask & 0x8)
    {
        if (mask & 0x10)
        {
            static constexpr uint8_t kSecondAlternate[3] = {0, 1, 1};
            path.fWeight = 0.0f;
            q.ApplyPath(graph, path, kSecondAlternate, 3, start);
        }
        static constexpr uint8_t kSecond[3] = {0, 1, 0};
        path.fWeight = 1.0f;
        q.ApplyPath(graph, path, kSecond, 3, start);
    }
    if (mask & 0x5)
    {
        static constexpr uint8_t kAlternate[3] = {0, 0, 1};
        // Mask 0x1 alone gives weight 1; with 0x4 set the weight is 0.
        path.fWeight = (mask & 0x4) ? 0.0f : 1.0f;
        q.ApplyPath(graph, path, kAlternate, 3, start);
    }
    static constexpr uint8_t kFirst[3] = {0, 0, 0};
    path.fWeight = 1.0f;
    q.ApplyPath(graph, path, kFirst, 3, start);
}

bool BehaviorStateNode::ApplyPath(const DDT::AnimationGraph::Root* graph, const StatePathValues& values,
                                  const uint8_t* path, uint32_t levels, float start)
{
    if (graph == nullptr || path == nullptr || levels == 0)
        return false;
    for (const Selector& layer : graph->Layers)
    {
        if (layer.ItemCount <= path[0])
            continue;
        const Selector* selector = &layer;
        BehaviorStateNode* node = this;
        for (uint32_t level = 0;; ++level)
        {
            // A path that ends on a selector, or names an item the selector lacks, clears the
            // starting node and gives up the remaining layers. For {0, 1, 0} and a second selector
            // of one item this happens at level 1.
            if (level >= levels || level >= kMaxStateWalkDepth || path[level] >= selector->ItemCount ||
                selector->Items == nullptr || selector->Data == nullptr)
            {
                Reset();
                return false;
            }
            const uint8_t index = path[level];
            // A node already on this index keeps its start time and fade, so paths with a common
            // beginning do not restart the levels they share.
            if (node->nIndexA != index)
            {
                const uint16_t distance = node->BeginTransition();
                node->pGraphA = graph;
                node->fRateA = values.fRate;
                node->fWeightA = 1.0f;
                node->fLimitA = values.fLimit;
                node->fStartA = start;
                node->fOffsetA = values.fOffset;
                node->nIndexA = index;
                node->nSubtreeA = distance;
            }
            const Selector::Item& item = selector->Items[index];
            if (item.Type != int32_t(SelectorItemType::Selector))
            {
                // The path's weight goes to the final item only, also when the item was already in
                // place; levels above keep 1.
                node->fWeightA = values.fWeight;
                break;
            }
            selector = reinterpret_cast<const Selector*>(selector->Data + item.Offset);
            node += node->nSubtreeA;
        }
    }
    return true;
}

float BehaviorStateNode::Fade(float time) const
{
    if (nIndexB == kNoStateItem)
        return 1.0f;
    const float elapsed = time - fStartA;
    if (elapsed < 0.0f)
        return 0.0f;
    // Also catches a fade of zero length, so the division below has a positive divisor. With a
    // start of 10 and a fade of 0.5, time 10.2 gives 0.4.
    if (elapsed >= fWeightA)
        return 1.0f;
    return elapsed / fWeightA;
}
} // namespace ZhqModelFramework
