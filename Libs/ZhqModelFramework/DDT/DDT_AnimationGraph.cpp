/*
 * Releases selector trees depth first: a nested selector lies inside its parent's Data block, so
 * the blocks it owns are freed before that one.
 */
#include "ZhqModelFramework/DDT/DDT_AnimationGraph.h"

#include "Platform/Memory.h"

namespace DDT
{
void ReleaseSelector(AnimationGraph::Selector& selector)
{
    using AnimationGraph::Selector;
    if (selector.Items != nullptr && selector.Data != nullptr)
    {
        for (uint32_t i = 0; i < selector.ItemCount; ++i)
            if (selector.Items[i].Type == int32_t(AnimationGraph::SelectorItemType::Selector))
                ReleaseSelector(*reinterpret_cast<Selector*>(selector.Data + selector.Items[i].Offset));
    }
    Platform::Free(selector.Data);
    Platform::Free(selector.Items);
    // Left default, a second release finds no items and null blocks.
    selector = Selector{};
}

void ReleaseGraph(AnimationGraph::Root& graph)
{
    for (AnimationGraph::Selector& layer : graph.Layers)
        ReleaseSelector(layer);
    for (AnimationGraph::Selector& layer : graph.OrphanLayers)
        ReleaseSelector(layer);
    graph = AnimationGraph::Root{};
}
} // namespace DDT
