/*
 * Stores branching polylines in one node array cut into equal blocks, with the float and integer
 * channels as parallel arrays indexed by the same slot. Allocate comes first, because channels
 * take their length from capacity. AddBlock and AddLink build the lines, LinkBack makes the links
 * agree in both directions, and FindComponents and Subdivide depend on that agreement. Subdivide
 * fills the slots that AddBlock leaves empty, so the block size chosen at allocation fixes how
 * many refinement levels are possible.
 */
#include "Synthesis/FeatureLineGraph.h"

#include "Types/Math/ZhqMatrixRow.h"

#include "Types/Math/Hex.h"

#include <cmath>
#include <cstring>

namespace Synthesis
{
namespace
{
// Links go back to kEmpty, which is not zero: a zeroed link would name slot 0 with a wrap step of
// 0.
void ClearNode(FeatureLineNode& node)
{
    node.position[0] = node.position[1] = node.position[2] = 0.0f;
    node.position[3] = 1.0f;
    node.prev = Links::kEmpty;
    for (uint32_t& link : node.next)
        link = Links::kEmpty;
    node.component = 0;
    node.kind = 0;
}

void SetPosition(FeatureLineNode& node, float x, float y)
{
    node.position[0] = x;
    node.position[1] = y;
    node.position[2] = -x - y;
    node.position[3] = 1.0f;
}

template <class Channel> void FreeChannel(Channel& channel, const AllocatorRef& reference)
{
    reference.Free(channel.values);
    channel.values = nullptr;
    channel.count = 0;
}

// The channel number is taken even when the array could not be had; the channel then has null
// values and a count of 0. Adding a channel while capacity is 0 ends the same way.
template <class Value, class Channel>
uint32_t AddChannel(Channel* channels, uint32_t& used, uint32_t capacity, const AllocatorRef& reference)
{
    if (used >= FeatureLineGraph::kChannels)
        return 0;
    Channel& channel = channels[used];
    channel.values = capacity ? reference.AllocateArray<Value>(capacity, 16) : nullptr;
    channel.count = channel.values ? capacity : 0;
    return used++;
}
} // namespace

// Drops the pointers without freeing them, so a graph that still holds arrays has to go through
// Release first; Allocate begins with this call too.
void FeatureLineGraph::Init()
{
    std::memset(this, 0, sizeof *this);
}

bool FeatureLineGraph::Allocate(uint32_t blockCount, uint32_t shift, const AllocatorRef& reference)
{
    Init();
    // Computed in 64 bits so that a large request cannot wrap to a small one: 3 blocks at shift 4
    // give 48 slots, and a shift of 32 or more fails the next test.
    const uint64_t slots = shift >= 32 ? UINT64_MAX : static_cast<uint64_t>(blockCount) << shift;
    // Node indices are 24 bits, and the last value means "no node".
    if (slots >= Links::kNoNode)
        return false;
    if (slots)
    {
        nodes = reference.AllocateArray<FeatureLineNode>(slots, 16);
        if (!nodes)
            return false;
        for (uint64_t i = 0; i < slots; ++i)
            nodes[i].kind = 0;
    }
    capacity = static_cast<uint32_t>(slots);
    blockShift = shift;
    return true;
}

void FeatureLineGraph::Release(const AllocatorRef& reference)
{
    reference.Free(nodes);
    nodes = nullptr;
    capacity = 0;
    // All eight entries are visited, not just the counted ones, because Copy can lower the counts
    // below the number of channels that hold memory.
    for (FloatChannel& channel : floatChannels)
        FreeChannel(channel, reference);
    for (IntChannel& channel : intChannels)
        FreeChannel(channel, reference);
    floatChannelCount = intChannelCount = 0;
    blocksUsed = 0;
}

uint32_t FeatureLineGraph::AddFloatChannel(const AllocatorRef& reference)
{
    return AddChannel<float>(floatChannels, floatChannelCount, capacity, reference);
}

uint32_t FeatureLineGraph::AddIntChannel(const AllocatorRef& reference)
{
    return AddChannel<uint32_t>(intChannels, intChannelCount, capacity, reference);
}

void FeatureLineGraph::RemoveLastFloatChannel(const AllocatorRef& reference)
{
    if (floatChannelCount == 0)
        return;
    FreeChannel(floatChannels[--floatChannelCount], reference);
}

// With 8-slot blocks and two in use, the third covers slots 16 to 23 and the node goes to 23. The
// seven slots below stay empty for Subdivide, whose midpoints would go to 19, then to 21 and 17,
// and so on down to single-slot blocks.
uint32_t FeatureLineGraph::AddBlock(const FeatureLineNode& node)
{
    const uint64_t blockSize = uint64_t(1) << blockShift;
    if (capacity < (static_cast<uint64_t>(blocksUsed) + 1) * blockSize)
        return kFull;
    const uint32_t first = static_cast<uint32_t>(blocksUsed * blockSize);
    for (uint32_t slot = first; slot < first + blockSize; ++slot)
    {
        ClearNode(nodes[slot]);
        for (uint32_t c = 0; c < floatChannelCount; ++c)
            if (floatChannels[c].values)
                floatChannels[c].values[slot] = 0.0f;
        for (uint32_t c = 0; c < intChannelCount; ++c)
            if (intChannels[c].values)
                intChannels[c].values[slot] = 0;
    }
    ++blocksUsed;
    const uint32_t last = static_cast<uint32_t>(first + blockSize - 1);
    nodes[last] = node;
    return last;
}

uint32_t FeatureLineGraph::AddLink(uint32_t node, uint32_t index)
{
    if (node >= capacity)
        return kNoLinkFree; // a failure code passed on as a node
    for (uint32_t l = 0; l < 6; ++l)
    {
        uint32_t& link = nodes[node].next[l];
        if (!Links::IsSet(link))
        {
            link = Links::Make(index, Links::Wrap(link));
            return l;
        }
    }
    return kNoLinkFree;
}

void FeatureLineGraph::LinkBack()
{
    for (uint32_t i = 0; i < capacity; ++i)
    {
        FeatureLineNode& node = nodes[i];
        if (!node.kind)
            continue;
        const uint32_t first = node.next[0];
        // Seen from the other end the crossing runs the opposite way: a next link with step 2
        // gives a prev link with step 0, and 1 stays 1. When two nodes continue into the same one,
        // the higher slot is visited last and wins.
        if (Links::IsSet(first) && Links::Index(first) < capacity)
            nodes[Links::Index(first)].prev = Links::Make(i, Links::ReverseWrap(Links::Wrap(first)));
        if (!Links::IsSet(node.prev) || Links::Index(node.prev) >= capacity)
            continue;
        FeatureLineNode& parent = nodes[Links::Index(node.prev)];
        bool known = false;
        for (uint32_t link : parent.next)
            known = known || (Links::IsSet(link) && Links::Index(link) == i);
        if (known)
            continue;
        // The first empty link may be next[0], which makes the child the parent's continuation
        // rather than a branch. With all six in use the child stays unlisted, and Subdivide puts
        // no midpoint between the two.
        for (uint32_t& link : parent.next)
        {
            if (!Links::IsSet(link))
            {
                link = Links::Make(i, Links::ReverseWrap(Links::Wrap(node.prev)));
                break;
            }
        }
    }
}

// A walk starts at each node that has no prev link and no number yet, so LinkBack should have run
// before: prev links are what tells a root from the rest. A closed ring that no root leads to
// keeps -1.
void FeatureLineGraph::FindComponents()
{
    for (uint32_t i = 0; i < capacity; ++i)
        if (nodes[i].kind)
            nodes[i].component = -1;
    // An explicit stack: a deep tree of branches must not exhaust the thread's stack.
    uint32_t* stack = capacity ? new uint32_t[capacity * 6 + 1] : nullptr;
    int32_t number = 0;
    for (uint32_t root = 0; root < capacity; ++root)
    {
        if (!nodes[root].kind || Links::IsSet(nodes[root].prev) || nodes[root].component != -1)
            continue;
        uint64_t depth = 0;
        stack[depth++] = root;
        while (depth)
        {
            uint32_t current = stack[--depth];
            // The main line is followed in place and only branches go on the stack. Stopping at a
            // node that already has this number ends the walk when links lead round in a circle.
            while (current < capacity && nodes[current].component != number)
            {
                FeatureLineNode& node = nodes[current];
                node.component = number;
                for (uint32_t l = 1; l < 6; ++l)
                {
                    const uint32_t branch = Links::Index(node.next[l]);
                    if (Links::IsSet(node.next[l]) && branch < capacity && depth < uint64_t(capacity) * 6)
                        stack[depth++] = branch;
                }
                current = Links::IsSet(node.next[0]) ? Links::Index(node.next[0]) : capacity;
            }
        }
        ++number;
    }
    delete[] stack;
    componentCount = static_cast<uint32_t>(number);
}

// The target keeps its own, possibly larger, capacity but takes over the source's block layout.
// For 3 source blocks of 4 slots, 12 slots are copied and the target's slots from 12 on are marked
// empty.
bool FeatureLineGraph::Copy(const FeatureLineGraph& source)
{
    const uint64_t used = static_cast<uint64_t>(source.blocksUsed) << source.blockShift;
    if (capacity < used || floatChannelCount < source.floatChannelCount || intChannelCount < source.intChannelCount ||
        used > source.capacity)
        return false;
    componentCount = source.componentCount;
    blocksUsed = source.blocksUsed;
    blockShift = source.blockShift;
    floatChannelCount = source.floatChannelCount;
    intChannelCount = source.intChannelCount;
    if (used)
        std::memcpy(nodes, source.nodes, used * sizeof(FeatureLineNode));
    for (uint64_t i = used; i < capacity; ++i)
        nodes[i].kind = 0;
    for (uint32_t c = 0; c < source.floatChannelCount; ++c)
        if (used && floatChannels[c].values && source.floatChannels[c].values)
            std::memcpy(floatChannels[c].values, source.floatChannels[c].values, used * sizeof(float));
    for (uint32_t c = 0; c < source.intChannelCount; ++c)
        if (used && intChannels[c].values && source.intChannels[c].values)
            std::memcpy(intChannels[c].values, source.intChannels[c].values, used * sizeof(uint32_t));
    return true;
}

// Entry c of a map names the target for source channel c, and 8 or more drops it: a float map
// starting 2, 8 sends channel 0 to 2 and skips channel 1. Target channels that nothing maps to
// keep their old values.
bool FeatureLineGraph::CopyRemapped(const FeatureLineGraph& source, const uint32_t floatMap[8],
                                    const uint32_t intMap[8])
{
    const uint64_t used = static_cast<uint64_t>(source.blocksUsed) << source.blockShift;
    if (capacity < used || used > source.capacity)
        return false;
    componentCount = source.componentCount;
    blocksUsed = source.blocksUsed;
    blockShift = source.blockShift;
    for (uint32_t c = 0; c < source.floatChannelCount; ++c)
    {
        const uint32_t to = floatMap[c];
        if (to < kChannels && used && floatChannels[to].values && source.floatChannels[c].values)
            std::memcpy(floatChannels[to].values, source.floatChannels[c].values, used * sizeof(float));
    }
    for (uint32_t c = 0; c < source.intChannelCount; ++c)
    {
        const uint32_t to = intMap[c];
        if (to < kChannels && used && intChannels[to].values && source.intChannels[c].values)
            std::memcpy(intChannels[to].values, source.intChannels[c].values, used * sizeof(uint32_t));
    }
    if (used)
        std::memcpy(nodes, source.nodes, used * sizeof(FeatureLineNode));
    for (uint64_t i = used; i < capacity; ++i)
        nodes[i].kind = 0;
    return true;
}

void FeatureLineGraph::ComputeTurn(uint32_t channel, Float2 wrap)
{
    ComputeTurn({channel}, wrap);
}

void FeatureLineGraph::ComputeTurn(std::initializer_list<uint32_t> channelList, Float2 wrap)
{
    float* targets[kChannels];
    uint32_t count = 0;
    for (uint32_t channel : channelList)
        if (channel < floatChannelCount && floatChannels[channel].values && count < kChannels)
            targets[count++] = floatChannels[channel].values;
    if (count == 0)
        return;
    const ZhqMatrixRow rotation = Math::CubeCoordinateRotation(1.5707964f);
    for (uint32_t i = 0; i < capacity; ++i)
    {
        const FeatureLineNode& node = nodes[i];
        if (!node.kind || !Links::IsSet(node.prev) || !Links::IsSet(node.next[0]))
            continue;
        const uint32_t p = Links::Index(node.prev), q = Links::Index(node.next[0]);
        if (p >= capacity || q >= capacity)
            continue;
        // The step is made signed before 1 is taken off: steps 0, 1 and 2 become -1, 0 and 1,
        // where unsigned arithmetic would turn 0 - 1 into 4294967295.
        const float pw = static_cast<float>(static_cast<int32_t>(Links::Wrap(node.prev)) - 1);
        const float qw = static_cast<float>(static_cast<int32_t>(Links::Wrap(node.next[0])) - 1);
        float ax = nodes[p].position[0] + wrap.x * pw - node.position[0];
        float ay = nodes[p].position[1] + wrap.y * pw - node.position[1];
        const float bx = node.position[0] - (nodes[q].position[0] + wrap.x * qw);
        const float by = node.position[1] - (nodes[q].position[1] + wrap.y * qw);
        const float az = -ax - ay, bz = -bx - by;
        const float rx = ax * rotation.mRow0.x + ay * rotation.mRow1.x + az * rotation.mRow2.x;
        const float ry = ax * rotation.mRow0.y + ay * rotation.mRow1.y + az * rotation.mRow2.y;
        const float rz = ax * rotation.mRow0.z + ay * rotation.mRow1.z + az * rotation.mRow2.z;
        const float aLength = std::sqrt(rx * rx + ry * ry + rz * rz), bLength = std::sqrt(bx * bx + by * by + bz * bz);
        // A zero step has no direction: its turn reads 0 rather than not-a-number.
        const float aScale = aLength > 0.0f ? 1.4142135f / aLength : 0.0f;
        const float bScale = bLength > 0.0f ? 1.4142135f / bLength : 0.0f;
        // Both vectors have length root 2, that of a unit hex step such as (1, -1, 0), so the
        // result lies between -2 and 2. On a straight line the turned vector is perpendicular to
        // the other and gives 0; a right-angled bend gives 2 or -2.
        const float turn =
            (rx * aScale) * (bx * bScale) + (ry * aScale) * (by * bScale) + (rz * aScale) * (bz * bScale);
        for (uint32_t t = 0; t < count; ++t)
            targets[t][i] = turn;
    }
}

bool FeatureLineGraph::Subdivide(const LineFilter& channelFilter, const LineFilter& positionFilter, Float2 wrap,
                                 const AllocatorRef& reference)
{
    LineFilter filters[kChannels];
    for (LineFilter& filter : filters)
        filter = channelFilter;
    return Subdivide(filters, positionFilter, wrap, reference);
}

// Splits each block into halves: the old node keeps the last slot of the upper half, and its
// midpoint takes the last slot of the lower half. Each call uses up one unit of blockShift, so
// 8-slot blocks allow three levels.
bool FeatureLineGraph::Subdivide(const LineFilter (&channelFilters)[kChannels], const LineFilter& positionFilter,
                                 Float2 wrap, const AllocatorRef& reference)
{
    if (blockShift == 0 || !nodes)
        return false;
    const uint32_t half = 1u << (blockShift - 1);
    struct Entry
    {
        float position[4];
        uint32_t slot;
    };
    const bool marked = reference.arena && reference.PushMark(true);
    Entry* entries = reference.AllocateArray<Entry>(capacity, 128);
    float* sums[kChannels] = {};
    bool ready = entries != nullptr;
    for (uint32_t c = 0; c < floatChannelCount && ready; ++c)
        ready = (sums[c] = reference.AllocateArray<float>(capacity, 128)) != nullptr;
    if (!ready)
    {
        for (float* list : sums)
            reference.Free(list);
        reference.Free(entries);
        if (marked)
            reference.PopMark();
        return false;
    }
    // Doubled only once the scratch memory is secured, so a failure leaves the graph unchanged.
    // With the smaller blockShift at the end, the used slots stay equal: 2 blocks of 8 become 4 of
    // 4.
    blocksUsed *= 2;

    // Midpoints between every node and its parent.
    for (uint32_t k = half; k < capacity; ++k)
    {
        FeatureLineNode& child = nodes[k];
        if (!child.kind || !Links::IsSet(child.prev) || Links::Index(child.prev) >= capacity)
            continue;
        const uint32_t p = Links::Index(child.prev);
        FeatureLineNode& parent = nodes[p];
        int32_t l = -1;
        for (int32_t i = 0; i < 6 && l < 0; ++i)
            l = Links::IsSet(parent.next[i]) && Links::Index(parent.next[i]) == k ? i : -1;
        if (l < 0)
            continue; // the parent does not know the child: links not made two-way
        const uint32_t wrapStep = Links::Wrap(parent.next[l]);
        // This slot lies below k, so the rising scan does not come back to a midpoint it has just
        // made. With half = 4, a child in slot 15 gets its midpoint in slot 11.
        const uint32_t m = k - half;
        FeatureLineNode& mid = nodes[m];
        mid.component = parent.component;
        // Later assignments win: kind 1 at either end decides, then 3, and 2 remains otherwise. A
        // parent of 3 and a child of 1 give 1.
        mid.kind = 2;
        if (parent.kind == 3 || child.kind == 3)
            mid.kind = 3;
        if (parent.kind == 1 || child.kind == 1)
            mid.kind = 1;
        // The midpoint lies on the parent's side, so this link crosses nothing and the seam step
        // moves to the link from midpoint to child. With a map width of 100, a parent at x = 95
        // and a child stored at 5 with step 2, even weights give 0.5 * 95 + 0.5 * 105 = 100.
        mid.prev = Links::Make(p, 1);
        for (uint32_t& link : mid.next)
            link = Links::kEmpty;
        mid.next[0] = Links::Make(k, wrapStep);
        parent.next[l] = Links::Make(m, 1);
        child.prev = Links::Make(m, Links::Wrap(child.prev));
        for (uint32_t c = 0; c < floatChannelCount; ++c)
            if (floatChannels[c].values)
                floatChannels[c].values[m] = floatChannels[c].values[p] * channelFilters[c].midParent +
                                             floatChannels[c].values[k] * channelFilters[c].midChild;
        for (uint32_t c = 0; c < intChannelCount; ++c)
            if (intChannels[c].values)
                intChannels[c].values[m] = 0;
        const float shift = static_cast<float>(static_cast<int32_t>(wrapStep) - 1);
        SetPosition(mid,
                    parent.position[0] * positionFilter.midParent +
                        (child.position[0] + shift * wrap.x) * positionFilter.midChild,
                    parent.position[1] * positionFilter.midParent +
                        (child.position[1] + shift * wrap.y) * positionFilter.midChild);
    }

    // Filters along the line, all reading the positions and values of the midpoint step.
    int32_t tmin = positionFilter.minTap;
    int32_t tmax = positionFilter.maxTap;
    for (uint32_t c = 0; c < floatChannelCount; ++c)
    {
        tmin = std::min(tmin, channelFilters[c].minTap);
        tmax = std::max(tmax, channelFilters[c].maxTap);
    }
    uint32_t count = 0;
    for (uint32_t k = half; k < capacity; ++k)
    {
        if (!nodes[k].kind)
            continue;
        // Entry 2 is the node itself, 1 and 0 lie one and two steps back, 3 and 4 one and two
        // ahead along next[0]. At a line's end the walk stands still: a node with a parent but no
        // grandparent has that parent in both 1 and 0.
        uint32_t tap[5] = {k, k, k, k, k};
        float tapWrap[5] = {};
        uint32_t at = k;
        float wrapSum = 0.0f;
        for (int32_t t = 1; t >= tmin && t >= 0; --t)
        {
            const uint32_t back = nodes[at].prev;
            if (Links::IsSet(back) && Links::Index(back) < capacity)
            {
                at = Links::Index(back);
                wrapSum += static_cast<float>(static_cast<int32_t>(Links::Wrap(back)) - 1);
            }
            tap[t] = at;
            tapWrap[t] = wrapSum;
        }
        at = k;
        wrapSum = 0.0f;
        for (int32_t t = 3; t < tmax && t < 5; ++t)
        {
            const uint32_t forward = nodes[at].next[0];
            if (Links::IsSet(forward) && Links::Index(forward) < capacity)
            {
                at = Links::Index(forward);
                wrapSum += static_cast<float>(static_cast<int32_t>(Links::Wrap(forward)) - 1);
            }
            tap[t] = at;
            tapWrap[t] = wrapSum;
        }
        for (uint32_t c = 0; c < floatChannelCount; ++c)
        {
            float sum = 0.0f;
            const LineFilter& filter = channelFilters[c];
            for (int32_t t = std::max(filter.minTap, 0); t < std::min(filter.maxTap, 5); ++t)
                sum += floatChannels[c].values[tap[t]] * filter.weights[t];
            sums[c][count] = sum;
        }
        float x = 0.0f, y = 0.0f;
        for (int32_t t = std::max(positionFilter.minTap, 0); t < std::min(positionFilter.maxTap, 5); ++t)
        {
            // Weights that do not add up to 1 would scale the line about the origin. With weights
            // 0.25, 0.5, 0.25 on taps 1 to 3 and x = 0, 4, 12, the result is 0 + 2 + 3 = 5.
            x += (nodes[tap[t]].position[0] + tapWrap[t] * wrap.x) * positionFilter.weights[t];
            y += (nodes[tap[t]].position[1] + tapWrap[t] * wrap.y) * positionFilter.weights[t];
        }
        entries[count] = Entry{{x, y, -x - y, 1.0f}, k};
        ++count;
    }
    // Results wait until the scan is over, because a value written in place would reach a
    // neighbour's taps already smoothed. The sums are indexed by entry number, not by slot.
    for (uint32_t e = 0; e < count; ++e)
    {
        FeatureLineNode& node = nodes[entries[e].slot];
        std::memcpy(node.position, entries[e].position, sizeof node.position);
        for (uint32_t c = 0; c < floatChannelCount; ++c)
            floatChannels[c].values[entries[e].slot] = sums[c][e];
    }
    for (float* list : sums)
        reference.Free(list);
    reference.Free(entries);
    --blockShift;
    if (marked)
        reference.PopMark();
    return true;
}
// The incoming w is taken as 1, so row 3 is added whole, and the resulting w is stored without
// dividing by it. Since z is transformed on its own, x + y + z stays 0 only if the matrix
// preserves that.
void FeatureLineGraph::TransformPositions(const ZhqMatrixRow& m)
{
    for (uint32_t i = 0; i < capacity; ++i)
    {
        FeatureLineNode& node = nodes[i];
        if (!node.kind)
            continue;
        const float x = node.position[0], y = node.position[1], z = node.position[2];
        node.position[0] = x * m.mRow0.x + y * m.mRow1.x + z * m.mRow2.x + m.mRow3.x;
        node.position[1] = x * m.mRow0.y + y * m.mRow1.y + z * m.mRow2.y + m.mRow3.y;
        node.position[2] = x * m.mRow0.z + y * m.mRow1.z + z * m.mRow2.z + m.mRow3.z;
        node.position[3] = x * m.mRow0.w + y * m.mRow1.w + z * m.mRow2.w + m.mRow3.w;
    }
}
} // namespace Synthesis
