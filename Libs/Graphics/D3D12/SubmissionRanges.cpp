/*
 * Cuts the submission list into ranges of neighbouring entries, and gives each range a kind and
 * the mask of GPU nodes its sets run on. The builders differ in how far a range may grow: by draw
 * cost, by set count, over a run of equal kind and mask, or not at all. They write into the
 * caller's array from index 0 and stop when it is full. DropEmptyDrawSets shortens the list
 * itself, so ranges built before it no longer match the entries' indices.
 */
#include "Graphics/D3D12/GPUQueue.h"
#include "Graphics/D3D12/RendererSettings.h"
#include "Graphics/D3D12/Submission.h"

#include "Graphics/CommandStream.h"
#include "Graphics/CommandStreamNode.h"
#include "Graphics/Renderer.h"
#include "Graphics/RendererLog.h"
#include "Graphics/SubmissionList.h"

#include <algorithm>

namespace Graphics
{
namespace
{
// Clearing or discarding is work even without draws, so a set with one of these flags cannot join
// an earlier range and DropEmptyDrawSets keeps it.
constexpr uint32_t kJoinBlockingFlags =
    kSetClearDepth | kSetClearTargets | kSetClearStencil | kSetDiscardDepth | kSetDiscardTargets;
// Tested before a set is added, so a range can pass it: at 999 appended draws a set of 500 still
// joins, and the next one is refused at 1,499. The first set's draws are not counted.
constexpr uint32_t kMaxAppendedDraws = 1000;
constexpr uint32_t kMaxSplitSets = 10;

bool TouchesBackBuffer(const CommandSet& set, uint16_t backBuffer)
{
    // Handle 0 means that no back buffer exists; without this test a target field holding 0 would
    // count as a match.
    if (backBuffer == 0)
        return false;
    switch (set.Kind())
    {
    case CommandKind::ClearRT:
        return set.clearRT.target == backBuffer;
    case CommandKind::SurfaceSet:
        for (uint32_t i = 0; i < set.surface.targetCount && i < kMaxSetTargets; ++i)
            if (set.surface.targets[i] == backBuffer)
                return true;
        return false;
    case CommandKind::ReconstructResource:
        return set.reconstruct.target == backBuffer || set.reconstruct.sharedCopy == backBuffer;
    default:
        return false;
    }
}

void LogBackBufferAccess(const CommandSet& set)
{
    static RendererLog::Site site;
    RendererLog::Counted(site,
                         "Command (%s) attempts to access the backbuffer on a node other than NODE_0, which is "
                         "invalid.  Use an intermediate RT.",
                         set.name ? set.name : "");
}

// Draws of the set that pass their range's masks.
uint32_t CountSetDraws(const SubmissionEntry& entry)
{
    // The entry's set must not be null; BuildGroupedRanges has checked that before it calls.
    if (!entry.stream || entry.set->Kind() != CommandKind::SurfaceSet)
        return 0;
    const DrawRange* ranges = entry.stream->GetRanges();
    // The stream may hold fewer ranges than the set names: with firstRange 4, endRange 10 and 7
    // ranges in the stream, ranges 4 to 6 are read.
    const uint32_t end = std::min(entry.set->surface.endRange, entry.stream->GetRangeCount());
    uint32_t draws = 0;
    for (uint32_t r = entry.set->surface.firstRange; ranges && r < end; ++r)
    {
        const DrawRange& range = ranges[r];
        const CommandStreamNode* node = Renderer::GetCommandStreamNode(range.node);
        if (!node || !node->GetDraws())
            continue;
        uint32_t first = 0, last = node->GetDrawCount();
        if (range.firstDraw != kAllNodeDraws)
        {
            first = range.firstDraw;
            // The sum is made in 64 bits so that a huge drawCount cannot wrap. A range of 50 draws
            // from draw 90 in a node of 100 ends at 100.
            last = uint32_t(std::min<uint64_t>(uint64_t(first) + range.drawCount, last));
        }
        const DrawRecord* records = node->GetDraws();
        for (uint32_t d = first; d < last; ++d)
            if ((records[d].maskA & range.maskA) && (records[d].maskB & range.maskB))
                ++draws;
    }
    return draws;
}

// Order counts: targets 3, 5 and targets 5, 3 are different. Both sets must be surface sets, which
// the caller tests first.
bool SameTargets(const CommandSet& a, const CommandSet& b)
{
    if (a.surface.targetCount != b.surface.targetCount || a.surface.depthTarget != b.surface.depthTarget)
        return false;
    for (uint32_t i = 0; i < a.surface.targetCount && i < kMaxSetTargets; ++i)
        if (a.surface.targets[i] != b.surface.targets[i])
            return false;
    return true;
}

CommandSetRange SingleRange(uint32_t index, const CommandSet* set)
{
    // The first and last index are both inclusive. An entry without a set keeps kind 0 and node
    // mask 0.
    CommandSetRange range{index, index, 0, 0, {nullptr, nullptr}};
    if (set)
    {
        range.kind = GetSetRangeKind(*set);
        range.nodeMask = GetCommandSetNodeMask(*set);
    }
    return range;
}

bool Push(CommandSetRange* ranges, uint32_t capacity, uint32_t& count, const CommandSetRange& range)
{
    if (count == capacity)
        return false;
    ranges[count++] = range;
    return true;
}

// Draw-set ranges grow while the next set draws into the same targets on the same nodes and
// neither clears nor discards; maxSets 0 means a draw-cost limit instead of a set count.
void BuildGroupedRanges(CommandSetRange* ranges, uint32_t capacity, uint32_t& count, uint32_t maxSets)
{
    count = 0;
    const SubmissionEntry* entries = SubmissionList::GetEntries();
    const uint32_t n = SubmissionList::GetCount();
    for (uint32_t i = 0; i < n;)
    {
        const CommandSet* set = entries[i].set;
        CommandSetRange range = SingleRange(i, set);
        if (set && set->Kind() == CommandKind::SurfaceSet)
        {
            uint32_t cost = 0;
            // The list's last entry is not offered for joining: with 5 entries j stops at 3, and
            // entry 4 starts a range of its own.
            for (uint32_t j = i + 1; j + 1 < n; ++j)
            {
                // j - i is the number of sets already in the range, so with a limit of 10 a range
                // from i ends at i + 9 at the latest.
                if (maxSets == 0 ? cost >= kMaxAppendedDraws : j - i >= maxSets)
                    break;
                const CommandSet* candidate = entries[j].set;
                // Just the candidate's flags are tested: a set that clears can open a range, and
                // later sets can still join it.
                if (!candidate || candidate->Kind() != CommandKind::SurfaceSet || !SameTargets(*set, *candidate) ||
                    (candidate->Flags() & kJoinBlockingFlags) != 0 ||
                    GetCommandSetNodeMask(*candidate) != range.nodeMask)
                    break;
                if (maxSets == 0)
                    cost += CountSetDraws(entries[j]);
                range.last = j;
            }
        }
        if (!Push(ranges, capacity, count, range))
            return;
        i = range.last + 1;
    }
}
} // namespace

uint32_t GetSetQueue(const CommandSet& set)
{
    const RendererSettings& settings = GetRendererSettings();
    // Queues 2 to 5 all fold into one compute queue. When the setting is off or node 0 has no such
    // queue, the set falls through to graphics.
    if (settings.asyncCompute && set.queue >= 2 && set.queue <= 5 && GPUQueue::Get(0, kComputeQueue0).queue)
        return kComputeQueue0;
    if (settings.copyQueue && set.queue == kCopyQueue && GPUQueue::Get(0, kCopyQueue).queue)
        return kCopyQueue;
    return kGfxQueue;
}

uint16_t GetSetRangeKind(const CommandSet& set)
{
    if (set.Kind() == CommandKind::GPUFence)
        return kRangeKindFence;
    if (set.Kind() == CommandKind::ReconstructResource)
        return kRangeKindReconstruct;
    return uint16_t(GetSetQueue(set));
}

uint32_t GetCommandSetNodeMask(const CommandSet& set)
{
    const RendererSettings& settings = GetRendererSettings();
    if (!settings.multiGpu || settings.nodeCount <= 1)
        return set.Kind() == CommandKind::ReconstructResource ? 0u : 1u;
    const bool touches = TouchesBackBuffer(set, Renderer::GetBackBuffer());
    if (set.Kind() == CommandKind::ReconstructResource && touches)
    {
        LogBackBufferAccess(set);
        return 0;
    }
    // The low 8 bits hold the mode and the bits above them the node mask: 0x0300 has mask 3, nodes
    // 0 and 1.
    const uint32_t mode = set.multiGpu & 0xFF;
    const uint32_t mask = set.multiGpu >> 8;
    if (mode == kMultiGpuModeNodes)
    {
        if (mask != 0)
            return mask;
        // The back buffer's record has a resource for node 0 alone, hence mask 1. Shifting a
        // 32-bit value by 32 is undefined, so 32 nodes have their own case; 2 nodes give mask 3.
        return touches ? 1u : (settings.nodeCount >= 32 ? 0xFFFFFFFFu : (1u << settings.nodeCount) - 1);
    }
    if (mode == kMultiGpuModeSplit)
    {
        if (!touches)
            return mask;
        LogBackBufferAccess(set);
        return 0;
    }
    return 0;
}

namespace
{
// The OR of every draw's masks per memory node, worked out once per node and drop pass.
struct NodeMasks
{
    // A slot's masks are valid when its stamp equals this number, so raising it makes the whole
    // table stale without clearing it. It must be raised before the first use, because the stamps
    // start at 0 too.
    uint32_t pass = 0;
    // 65,536 entries cover any uint16_t slot without a bounds check. The three arrays take 768
    // KiB, too much for a stack, so the object is static.
    uint32_t stamp[0x10000] = {};
    uint32_t maskA[0x10000] = {};
    uint32_t maskB[0x10000] = {};

    void Of(uint16_t slot, const CommandStreamNode& node, uint32_t& a, uint32_t& b)
    {
        if (stamp[slot] != pass)
        {
            stamp[slot] = pass;
            maskA[slot] = maskB[slot] = 0;
            for (uint32_t d = 0; d < node.GetDrawCount(); ++d)
            {
                maskA[slot] |= node.GetDraws()[d].maskA;
                maskB[slot] |= node.GetDraws()[d].maskB;
            }
        }
        a = maskA[slot];
        b = maskB[slot];
    }
};

NodeMasks& GetNodeMasks()
{
    static NodeMasks masks;
    return masks;
}
} // namespace

uint32_t DropEmptyDrawSets()
{
    NodeMasks& masks = GetNodeMasks();
    // After a wrap to 0, stamps from long ago could equal a new pass number, so they are cleared
    // and counting restarts at 1.
    if (++masks.pass == 0)
    {
        std::fill(std::begin(masks.stamp), std::end(masks.stamp), 0u);
        masks.pass = 1;
    }
    return SubmissionList::RemoveEntries([](const SubmissionEntry& entry) {
        const CommandSet* set = entry.set;
        if (!set || set->Kind() != CommandKind::SurfaceSet || (set->Flags() & kJoinBlockingFlags) != 0 || !entry.stream)
            return false;
        const DrawRange* ranges = entry.stream->GetRanges();
        const uint32_t end = std::min(set->surface.endRange, entry.stream->GetRangeCount());
        for (uint32_t r = set->surface.firstRange; ranges && r < end; ++r)
        {
            const DrawRange& range = ranges[r];
            // A range without a node cannot be judged by its draws, so the set stays.
            if (range.node == 0)
                return false;
            const CommandStreamNode* node = Renderer::GetCommandStreamNode(range.node);
            if (!node || !node->GetDraws())
                continue;
            uint32_t maskA = 0, maskB = 0;
            GetNodeMasks().Of(range.node, *node, maskA, maskB);
            // The test can keep a set needlessly but does not drop one with a passing draw. Draws
            // with masks (1, 2) and (2, 1) combine to (3, 3), so a range asking for (1, 1) passes
            // although neither draw matches.
            if ((maskA & range.maskA) != 0 && (maskB & range.maskB) != 0)
                return false;
        }
        return true;
    });
}

void BuildAggregateRanges(CommandSetRange* ranges, uint32_t capacity, uint32_t& count)
{
    BuildGroupedRanges(ranges, capacity, count, 0);
}

void BuildSplitRanges(CommandSetRange* ranges, uint32_t capacity, uint32_t& count)
{
    BuildGroupedRanges(ranges, capacity, count, kMaxSplitSets);
}

void BuildSerialRanges(CommandSetRange* ranges, uint32_t capacity, uint32_t& count)
{
    count = 0;
    const SubmissionEntry* entries = SubmissionList::GetEntries();
    const uint32_t n = SubmissionList::GetCount();
    for (uint32_t i = 0; i < n; ++i)
    {
        const CommandSetRange range = SingleRange(i, entries[i].set);
        // Only the previous range is compared, so the list's order is kept: kinds 0, 0, 2, 0 on
        // one mask give three ranges. Growing a range needs no room in the array.
        if (count > 0 && ranges[count - 1].kind == range.kind && ranges[count - 1].nodeMask == range.nodeMask)
            ranges[count - 1].last = i;
        else if (!Push(ranges, capacity, count, range))
            return;
    }
}

void BuildSingleSetRanges(CommandSetRange* ranges, uint32_t capacity, uint32_t& count)
{
    count = 0;
    const SubmissionEntry* entries = SubmissionList::GetEntries();
    const uint32_t n = SubmissionList::GetCount();
    for (uint32_t i = 0; i < n; ++i)
        if (!Push(ranges, capacity, count, SingleRange(i, entries[i].set)))
            return;
}
} // namespace Graphics
