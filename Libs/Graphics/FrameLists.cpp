/*
 * Closes a frame on the recording side: it gathers the streams and memory nodes the submission
 * list names, resets them, then recycles resource slots and deletes reaped nodes. EndCommandFrame
 * drives the order: CollectFrameLists must read the entries and their ranges before the streams
 * are reset and the list is emptied, and RecycleResourceLists runs only after the nodes have been
 * reset. The collecting step and its caller keep their work arrays in static storage, so two frame
 * ends must not run at the same time.
 */
#include "Graphics/FrameLists.h"

#include <algorithm>

#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/D3D12/BufferStorage.h"
#include "Graphics/D3D12/ResourceTables.h"
#include "Graphics/NodePageSource.h"
#include "Graphics/RendererLog.h"
#include "Graphics/ResourceList.h"
#include "Graphics/SubmissionList.h"

namespace Graphics
{

void CollectFrameLists(uint32_t& pairCount, uint32_t& streamCount, CommandStream** streams, NodeStreamPair* pairs,
                       uint32_t pairCapacity)
{
    static RendererLog::Site s_pairsFull;
    pairCount = 0;
    streamCount = 0;
    bool dropped = false;
    ResourceList& nodes = ResourceList::Get(ResourceKind::MemoryNode);
    // A node is added once (nodes live in a list of 16-bit slots), so the pairs stay within the
    // live nodes however many ranges name them.
    static uint64_t s_seen[0x10000 / 64];
    // Adds a node the first time its slot is seen, so a node used by several streams is paired
    // with the earliest one submitted. Slot 130, for example, is bit 2 of word 2. A null node is
    // ignored.
    auto addPair = [&](CommandStreamNode* node, CommandStream* stream) {
        if (node == nullptr)
            return;
        uint64_t& word = s_seen[node->GetSlot() / 64];
        const uint64_t bit = uint64_t(1) << (node->GetSlot() % 64);
        if (word & bit)
            return;
        // The bit is set before the capacity test, so a dropped node is marked as seen although no
        // pair records it.
        word |= bit;
        if (pairCount == pairCapacity)
        {
            dropped = true;
            return;
        }
        pairs[pairCount++] = NodeStreamPair{node, stream};
    };

    const SubmissionEntry* entries = SubmissionList::GetEntries();
    const uint32_t count = SubmissionList::GetCount();
    for (uint32_t i = 0; i < count; ++i)
    {
        const SubmissionEntry& entry = entries[i];
        // This is not bounds checked: streams needs room for one pointer per submission entry,
        // repeats included. An entry without a set still adds its stream, which is then reset like
        // the others.
        streams[streamCount++] = entry.stream;
        if (entry.set == nullptr)
            continue;
        if (entry.set->Kind() == CommandKind::SurfaceSet)
        {
            const DrawRange* ranges = entry.stream->GetRanges();
            // The end is exclusive: firstRange 4 and endRange 7 visit ranges 4, 5 and 6.
            for (uint32_t r = entry.set->surface.firstRange; r < entry.set->surface.endRange; ++r)
                addPair(static_cast<CommandStreamNode*>(nodes.GetPayload(ranges[r].node)), entry.stream);
        }
        else if (entry.set->Kind() == CommandKind::DispatchCompute)
            addPair(entry.stream->GetNode(), entry.stream);
    }
    // Clears only the words the pairs touched, which is cheaper than wiping all 1024. Zeroing a
    // whole word is fine because the table holds no bits from outside this call.
    for (uint32_t i = 0; i < pairCount; ++i)
        s_seen[pairs[i].node->GetSlot() / 64] = 0;
    if (dropped)
    {
        // Dropped nodes have no pair to lead back to their bits, so the whole table is cleared. A
        // leftover bit would make the next frame skip that node.
        std::fill(std::begin(s_seen), std::end(s_seen), 0);
        RendererLog::Counted(s_pairsFull, "Error: CollectFrameLists() holds at most %u memory nodes per frame.",
                             pairCapacity);
    }

    std::sort(streams, streams + streamCount);
    // std::unique removes only neighbours, hence the sort first: streams A, B, A become A, A, B
    // and then A, B, with a count of 2.
    streamCount = static_cast<uint32_t>(std::unique(streams, streams + streamCount) - streams);
    std::stable_sort(pairs, pairs + pairCount,
                     [](const NodeStreamPair& a, const NodeStreamPair& b) { return a.node < b.node; });
    pairCount = static_cast<uint32_t>(
        std::unique(pairs, pairs + pairCount,
                    [](const NodeStreamPair& a, const NodeStreamPair& b) { return a.node == b.node; }) -
        pairs);
}

void EndCommandFrame()
{
    constexpr uint32_t kPairCapacity = 16384;
    // Sized to the submission list's capacity, since CollectFrameLists writes one stream per entry
    // before removing repeats.
    static CommandStream* s_streams[SubmissionList::kCapacity];
    static NodeStreamPair s_pairs[kPairCapacity];
    uint32_t pairCount = 0;
    uint32_t streamCount = 0;
    CollectFrameLists(pairCount, streamCount, s_streams, s_pairs, kPairCapacity);
    for (uint32_t i = 0; i < streamCount; ++i)
        s_streams[i]->Reset();
    for (uint32_t i = 0; i < pairCount; ++i)
        s_pairs[i].node->Reset();
    SubmissionList::EndFrame();

    // Nodes are reset above before a released one can be deleted here.
    ResourceManager::LockResourceTables();
    RecycleResourceLists();
    ResourceManager::UnlockResourceTables();
    NodePageSource::BeginFrame();
}

void RecycleResourceLists()
{
    // Buffer, texture and depth handles give their records and GPU resources back through the
    // resource tables; the other kinds hold nothing to free but their slots.
    ProcessDeferredReleases();
    ReapReleasedResources();
    // These kinds had their releases handled by the two calls above, so the switch skips them;
    // reaping them here as well would bypass their tables. A kind without its own case takes the
    // default and is reaped with no callback.
    for (ResourceKind kind : kRecycleOrder)
    {
        switch (kind)
        {
        case ResourceKind::VertexBuffer:
        case ResourceKind::IndexBuffer:
        case ResourceKind::ConstantSet:
        case ResourceKind::Texture:
        case ResourceKind::DepthTarget:
            break; // reaped with their tables above
        case ResourceKind::MemoryNode:
            // The slot's payload is the node itself, so the callback must delete it as a
            // CommandStreamNode, the type it is cast to when ranges are collected.
            ResourceList::Get(kind).Reap(
                [](void*, uint32_t, void* payload) { delete static_cast<CommandStreamNode*>(payload); }, nullptr);
            break;
        default:
            ResourceList::Get(kind).Reap(nullptr, nullptr);
            break;
        }
    }
    ReleaseQueuedResources();
}

} // namespace Graphics
