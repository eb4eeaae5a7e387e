/*
 * Turns the river flags stored on hex edges into node chains in two line graphs, a chain index and
 * optional decals. BuildRiverLines runs Tracer twice: once without a graph to count, then again
 * into storage sized from those counts. Mouths are found first, and tracing a chain appends a
 * branch record at a confluence, which the same loop reaches later. Graph A is refined once,
 * meandered and copied to B; from there both go through ramps and island splits under shared node
 * indices. Lookups by position need cube coordinates, so the transform to world space comes after
 * them.
 */
#include "Synthesis/Structures/RiverLineBuilder.h"

#include "Synthesis/HexMap.h"
#include "Synthesis/Structures/StructureBuildRecord.h"

#include "Types/Math/Hex.h"
#include "Types/Math/HexMath.h"
#include "Types/Math/Noise.h"
#include "Types/Math/TinyMT.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Synthesis
{
namespace
{
// The same edge seen from the hex on its other side. Edges 0-5 belong to the hex at hand, 6-11
// mean edge h - 6 of the hex across: edge 0 is the neighbour's edge 3, stored as 9, and kTwin[9]
// leads back to 0.
constexpr uint8_t kTwin[12] = {9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2};
// Steps round the ring of edges 0, 4, 2, 3, 1, 5 and back to 0; kPrevious is the exact inverse.
// The 6-11 half turns the other way round, so that kNext[kTwin[e]] still meets e at e's end
// corner.
constexpr uint8_t kNext[12] = {4, 5, 3, 1, 2, 0, 11, 9, 10, 8, 6, 7};
constexpr uint8_t kPrevious[12] = {5, 3, 4, 2, 0, 1, 10, 11, 9, 7, 8, 6};
constexpr uint8_t kOpposite[12] = {3, 4, 5, 0, 1, 2, 9, 10, 11, 6, 7, 8};
// Corner offsets from the hex centre in cube q and r. Corners i and i + 3 are negatives of each
// other, which the midpoint sum in Trace relies on. An edge runs from its own start corner to that
// of the next edge: edge 0 goes from corner 2 to corner 1.
constexpr float kCorners[6][2] = {{2.0f / 3, -1.0f / 3}, {1.0f / 3, 1.0f / 3},   {-1.0f / 3, 2.0f / 3},
                                  {-2.0f / 3, 1.0f / 3}, {-1.0f / 3, -1.0f / 3}, {1.0f / 3, -2.0f / 3}};
constexpr uint8_t kStartCorner[6] = {2, 4, 0, 5, 1, 3};
// Holds how far Meander may push a node sideways, so a flow of 0 pins the node. It has to be the
// fifth channel added to a graph, which also makes it the last one and lets RemoveLastFloatChannel
// drop it.
constexpr uint32_t kFlow = 4; // the scratch channel
constexpr uint32_t kNone = Links::kNoNode;

// An edge named from one of its two hexes, with e in 0-5. The same edge has a second name from the
// other hex, and the direction of travel, from end corner to start corner, depends on which name
// is used.
struct Edge
{
    int32_t q;
    int32_t r;
    uint32_t e;
};

// kMouth records own a chain that begins at the water, kBranch ones a chain that leaves a trunk.
// kSplitStart is not traced: it pairs the two nodes where an island's copied arm meets its source
// again.
enum RecordType : uint32_t
{
    kMouth = 0,
    kBranch = 1,
    kSplitStart = 2,
};

// For a branch, mainNode and firstNode lie at the same spot on trunk and branch, and branchNode is
// the node that tracing continues from. Node fields stay kNone in the counting run.
struct RiverRecord
{
    Edge start;
    uint32_t mainNode = kNone;
    uint32_t firstNode = kNone;
    uint32_t branchNode = kNone;
    uint32_t type = kMouth;
};

// The hex across half-edge h's edge (h in 6-11 names the edge h - 6).
Edge Across(const Edge& at, uint32_t half)
{
    const uint32_t d = half % 6;
    return Edge{at.q + kHexSteps[d][0], at.r + kHexSteps[d][1], 0};
}

// Either test is enough. Identifier -1 switches the identifier test off, 0 accepts whatever cell
// is given, and other values need an exact match.
bool Matches(uint32_t mask, int32_t identifier, const HexMapCell& cell)
{
    if (mask & ClassBit(cell.primaryClass))
        return true;
    return identifier != -1 && (identifier == 0 || identifier == cell.identifier);
}

// Walks rivers from the water towards their sources. With a null graph and index the walk takes
// the same turns and only the counters and records are filled, so a second Tracer on the same map
// needs exactly the counted nodes and entries.
struct Tracer
{
    Tracer(const RiverDescription& d, const HexMap& m, const FloatGridPayload* grid, FeatureLineGraph* graph,
           ChainIndexPayload* index)
        : description(d), map(m), shallows(grid), a(graph), chains(index)
    {
    }
    const RiverDescription& description;
    const HexMap& map;
    const FloatGridPayload* shallows;
    FeatureLineGraph* a;
    ChainIndexPayload* chains;
    Math::TinyMT random{0};
    std::vector<RiverRecord> records;
    uint32_t nodes = 0;
    uint32_t entries = 0;
    uint32_t mouths = 0;
    uint32_t branches = 0;

    float Random(float low, float high) { return low + (high - low) * random.NextFloat(); }

    // Draws two random numbers per node, channel 0 before channel 1. Changing the number or order
    // of draws shifts the values of all later nodes, including graph B's, which continue this
    // stream.
    void SetChannels(uint32_t node, float flow)
    {
        if (!a)
            return;
        const RiverGraphParams& p = description.graphA;
        a->SetFloat(node, 0, Random(p.channel0Min, p.channel0Max));
        a->SetFloat(node, 1, Random(p.channel1Min, p.channel1Max));
        a->SetFloat(node, 2, 1.0f);
        a->SetFloat(node, 3, p.channel3);
        a->SetFloat(node, kFlow, flow);
    }

    // Counts the node even when there is no graph. Only the link to the parent is set here; the
    // forward links stay empty until LinkBack runs on the whole graph. A full graph gives kNone.
    uint32_t AddNode(float x, float y, uint32_t parent)
    {
        ++nodes;
        if (!a)
            return kNone;
        FeatureLineNode node{};
        node.position[0] = x;
        node.position[1] = y;
        // Cube coordinates must sum to zero, so the third is derived from the other two wherever a
        // position is written.
        node.position[2] = -x - y;
        node.position[3] = 1.0f;
        node.prev = parent == kNone ? Links::kEmpty : Links::Make(parent, 1);
        for (uint32_t& link : node.next)
            link = Links::kEmpty;
        node.component = -1;
        node.kind = 2;
        const uint32_t index = a->AddBlock(node);
        return index == FeatureLineGraph::kFull ? kNone : index;
    }

    bool OnMap(int32_t q, int32_t r) const { return CellAtCube(map, q, r) != nullptr; }

    // Candidate (a): the previous edge of the same hex; (b): on the third hex at the start
    // corner, the edge towards the neighbour across e.
    Edge CandidateA(const Edge& at) const { return Edge{at.q, at.r, kPrevious[at.e]}; }
    // Goes to the neighbour across e, turns at the shared start corner and names the edge found
    // there from the hex beyond. For e = 0 the twin is 9, its previous is 7, so the second step is
    // direction 1 and the edge is kTwin[7] = 4.
    Edge CandidateB(const Edge& at) const
    {
        const uint8_t half = kPrevious[kTwin[at.e]];
        const uint32_t across = static_cast<uint32_t>(half - 6);
        return Edge{at.q + kHexSteps[at.e][0] + kHexSteps[across][0], at.r + kHexSteps[at.e][1] + kHexSteps[across][1],
                    kTwin[half]};
    }
    // The hex that names the edge must itself be on the map, so a walk stops at the border.
    bool IsRiver(const Edge& edge) const { return OnMap(edge.q, edge.r) && EdgeHasRiver(map, edge.q, edge.r, edge.e); }

    // A mouth is a river edge whose end corner touches a hex of a mouthMask class and has no other
    // river edge. The scan goes row by row, and this order fixes the order of the chains and of
    // the random draws.
    void FindMouths()
    {
        for (int32_t y = 0; y < map.height; ++y)
            for (int32_t x = 0; x < map.width; ++x)
            {
                const HexMapCell& cell = map.cells[static_cast<int64_t>(y) * map.width + x];
                const int32_t q = HexToCubeQ(x, y);
                for (uint32_t e = 0; e < 6; ++e)
                {
                    if (!(cell.riverEdges & (1u << e)))
                        continue;
                    const uint32_t next = kNext[e];
                    // The hex across the next edge is the third one at the end corner, beside the
                    // two that share the edge.
                    const Edge third = Across(Edge{q, y, 0}, next);
                    const HexMapCell* water = CellAtCube(map, third.q, third.r);
                    if (!water || !(ClassBit(water->primaryClass) & description.mouthMask))
                        continue;
                    // Neither edge that meets this one at its end corner carries a river.
                    const Edge same{q, y, next};
                    // The mirror of CandidateB, turning at the end corner instead. For e = 0 it
                    // gives twin 9, next 8, a second step in direction 2 and edge kTwin[8] = 5.
                    const uint8_t half = kNext[kTwin[e]];
                    const uint32_t step = static_cast<uint32_t>(half - 6);
                    const Edge otherSide{q + kHexSteps[e][0] + kHexSteps[step][0],
                                         y + kHexSteps[e][1] + kHexSteps[step][1], kTwin[half]};
                    if (IsRiver(same) || IsRiver(otherSide))
                        continue;
                    RiverRecord record;
                    record.start = Edge{q, y, e};
                    record.type = kMouth;
                    records.push_back(record);
                }
            }
    }

    // Logs one river edge for the chain index. Flag 2 marks that the naming hex carries
    // markedIdentifier, flag 1 that the hex across does; -1 turns both off.
    void Entry(const Edge& edge)
    {
        if (chains && entries < chains->entryCount)
        {
            const HexMapCell* river = CellAtCube(map, edge.q, edge.r);
            const HexMapCell* other = CellAtCube(map, edge.q + kHexSteps[edge.e][0], edge.r + kHexSteps[edge.e][1]);
            const int32_t marked = description.markedIdentifier;
            uint16_t flags = 0;
            if (marked != -1 && river && river->identifier == marked)
                flags |= 2;
            if (marked != -1 && other && other->identifier == marked)
                flags |= 1;
            chains->entries[entries] = ChainEntry{edge.q, edge.r, static_cast<uint8_t>(edge.e), 0, flags};
        }
        // Counted even when nothing is stored, since the first run takes the entry count from
        // here.
        ++entries;
    }

    // One matching hex on either side of the edge is enough for flowFactor, and two do not apply
    // it twice.
    float StepFlow(const Edge& edge) const
    {
        const HexMapCell* river = CellAtCube(map, edge.q, edge.r);
        const HexMapCell* other = CellAtCube(map, edge.q + kHexSteps[edge.e][0], edge.r + kHexSteps[edge.e][1]);
        const bool flows = (river && (ClassBit(river->primaryClass) & description.flowMask)) ||
                           (other && (ClassBit(other->primaryClass) & description.flowMask));
        return description.flowPerStep * (flows ? description.flowFactor : 1.0f);
    }

    // Follows one chain edge by edge, with a node at each edge's midpoint, then adds an end node
    // at the source.
    void Trace(size_t index)
    {
        // Works on a copy because pushing a branch below can reallocate the list and would leave a
        // reference dangling. The copy is written back at the end.
        RiverRecord record = records[index];
        const uint32_t firstEntry = entries;
        uint32_t previous = kNone;
        if (record.type == kMouth)
        {
            ++mouths;
            // The chain starts at the centre of the water hex, one node before the first river
            // edge, and with flow 0 so that it stays there.
            const Edge water = Across(record.start, kNext[record.start.e]);
            previous = AddNode(static_cast<float>(water.q), static_cast<float>(water.r), kNone);
            if (previous != kNone)
                SetChannels(previous, 0.0f);
            record.firstNode = previous;
        }
        else
        {
            // Continues from the second duplicate made at the confluence, so the new edge nodes
            // hang on the branch and not on the trunk.
            previous = record.branchNode;
        }
        Edge at = record.start;
        int previousKind = -1;
        bool zeroNext = true;
        // River edges can form a closed ring, which has no source. A map has no more than six
        // edges per hex, so this many steps ends such a walk without cutting a real river short.
        const uint64_t limit =
            6ull * static_cast<uint64_t>(std::max(map.width, 1)) * static_cast<uint64_t>(std::max(map.height, 1));
        Edge last = at;
        for (uint64_t steps = 0; steps <= limit; ++steps)
        {
            // The edge's midpoint: its start corner and the opposite half-edge's start corner.
            const Edge across = Across(at, at.e);
            // The two corners are opposite and cancel out. For edge 0 they are corners 2 and 5,
            // (-1/3, 2/3) and (1/3, -2/3), which leaves the mean of both hex centres.
            const float* c0 = kCorners[kStartCorner[at.e]];
            const float* c1 = kCorners[kStartCorner[kOpposite[at.e]]];
            const float x = 0.5f * (static_cast<float>(at.q) + c0[0] + static_cast<float>(across.q) + c1[0]);
            const float y = 0.5f * (static_cast<float>(at.r) + c0[1] + static_cast<float>(across.r) + c1[1]);
            const uint32_t node = AddNode(x, y, previous);
            Entry(at);
            if (record.firstNode == kNone)
                record.firstNode = node;
            // The first edge node of a chain and the first one after a confluence are pinned.
            float flow = zeroNext ? 0.0f : StepFlow(at);
            zeroNext = false;
            const Edge ca = CandidateA(at), cb = CandidateB(at);
            const bool ra = IsRiver(ca), rb = IsRiver(cb);
            // Which way the walk turns at the start corner: 0 stays on the same hex, 1 crosses
            // over, -1 means the river ends.
            const int kind = ra ? 0 : (rb ? 1 : -1);
            if (a && node != kNone)
            {
                SetChannels(node, flow);
                // Two equal turns in a row mean a bend, and both its nodes are scaled. In a run of
                // three equal turns the middle node is scaled twice, once as node and once as
                // previous, so it gets bendFactor squared.
                if (kind >= 0 && kind == previousKind && previous != kNone)
                {
                    a->SetFloat(previous, kFlow, a->GetFloat(previous, kFlow) * description.bendFactor);
                    a->SetFloat(node, kFlow, a->GetFloat(node, kFlow) * description.bendFactor);
                }
            }
            // The trunk keeps candidate A and the branch takes B. This comes after the bend
            // scaling so that the zeros set here are final.
            if (ra && rb)
            {
                // A confluence: the branch starts from duplicates of this stretch.
                RiverRecord branch;
                branch.start = cb;
                branch.type = kBranch;
                branch.mainNode = previous;
                ++branches;
                if (a && previous != kNone && node != kNone)
                {
                    const FeatureLineNode& p = a->nodes[previous];
                    const FeatureLineNode& n = a->nodes[node];
                    const RiverGraphParams& g = description.graphA;
                    // Copies of the last two trunk nodes, linked to each other but not to the
                    // trunk. The branch thus becomes a chain of its own that begins on top of the
                    // trunk, with half the usual channel 0.
                    const uint32_t first = AddNode(p.position[0], p.position[1], kNone);
                    const uint32_t second = AddNode(n.position[0], n.position[1], first);
                    for (const uint32_t dup : {first, second})
                        if (dup != kNone)
                        {
                            a->SetFloat(dup, 0, 0.5f * Random(g.channel0Min, g.channel0Max));
                            a->SetFloat(dup, 1, Random(g.channel1Min, g.channel1Max));
                            a->SetFloat(dup, 2, 1.0f);
                            a->SetFloat(dup, 3, g.channel3);
                            a->SetFloat(dup, kFlow, 0.0f);
                        }
                    branch.firstNode = first;
                    branch.branchNode = second;
                    // Pins the trunk where the branch lies on it; otherwise Meander could pull the
                    // two apart at the junction.
                    a->SetFloat(previous, kFlow, 0.0f);
                    a->SetFloat(node, kFlow, 0.0f);
                }
                else
                {
                    // Keeps the count equal to a run that has a graph, where two duplicates are
                    // added.
                    nodes += 2;
                }
                zeroNext = true;
                records.push_back(branch);
            }
            previousKind = kind;
            previous = node;
            last = at;
            if (ra)
                at = ca;
            else if (rb)
                at = cb;
            else
                break;
        }
        // The source: the third hex at the last edge's start corner.
        const Edge source = Across(last, kPrevious[last.e]);
        // This is null when the source lies off the map. The end node then stays at the computed
        // hex centre and no end rule is tried.
        const HexMapCell* sourceCell = CellAtCube(map, source.q, source.r);
        float sx = static_cast<float>(source.q), sy = static_cast<float>(source.r);
        const RiverGraphParams& g = description.graphA;
        if (sourceCell && g.endRules)
            for (uint32_t i = 0; i < g.endRuleCount; ++i)
            {
                const RiverEndRule& rule = g.endRules[i];
                if (!Matches(rule.classMask, rule.identifier, *sourceCell))
                    continue;
                // The mean of three hexes that meet is their common corner, so mode 0 ends the
                // river there instead of at the source hex's centre. The first matching rule
                // decides, whatever its mode.
                if (rule.mode == 0)
                {
                    const Edge across = Across(last, last.e);
                    sx = (static_cast<float>(last.q + across.q + source.q)) / 3.0f;
                    sy = (static_cast<float>(last.r + across.r + source.r)) / 3.0f;
                }
                break;
            }
        const uint32_t end = AddNode(sx, sy, previous);
        if (end != kNone)
            SetChannels(end, 0.0f);
        // Chain i belongs to record i. Its entries are contiguous because a branch is traced only
        // after the current chain is finished.
        if (chains && index < chains->chainCount)
        {
            ChainRecord& chain = chains->chains[index];
            chain.firstNode = record.firstNode == kNone ? 0 : record.firstNode;
            chain.entryCount = entries - firstEntry;
            chain.flags = 0;
            chain.first = chains->entries ? chains->entries + std::min(firstEntry, chains->entryCount) : nullptr;
        }
        records[index] = record;
    }

    // Indexes the list instead of iterating over it, as Trace appends to it and may move its
    // storage. The cap on records bounds the run.
    void Run()
    {
        FindMouths();
        // The list grows while tracing: branches are traced after what came before them.
        for (size_t i = 0; i < records.size() && i < 65536; ++i)
            Trace(i);
    }
};

// Fades a channel from startValue at the given node to its existing values further along,
// following either prev or next[0]. Unknown channels are ignored.
void Ramp(FeatureLineGraph& graph, uint32_t node, const RiverRamp& ramp, bool alongParents, float startValue)
{
    if (ramp.channel >= graph.floatChannelCount)
        return;
    const int32_t a = ramp.firstStep, b = ramp.lastStep;
    for (int32_t i = 0; node != kNone && node < graph.capacity && i < b; ++i)
    {
        // With firstStep 2 and lastStep 6, steps 0 to 2 take startValue, step 4 is an even mix,
        // step 5 keeps three quarters of its own value and step 6 is not touched. If lastStep is
        // not above firstStep, f is 1 and the values stay as they are.
        float f = b > a ? std::clamp(static_cast<float>(i - a) / static_cast<float>(b - a), 0.0f, 1.0f) : 1.0f;
        if ((ramp.mode & 0xFFu) == 1)
            f = f * f * (3.0f - 2.0f * f);
        graph.SetFloat(node, ramp.channel, (1.0f - f) * startValue + f * graph.GetFloat(node, ramp.channel));
        const uint32_t link = alongParents ? graph.nodes[node].prev : graph.nodes[node].next[0];
        node = Links::IsSet(link) ? Links::Index(link) : kNone;
    }
}

// Reads the grid cell nearest to a node; a missing grid or a place outside it counts as 0. The
// position must still be in cube coordinates.
float ShallowsAt(const FloatGridPayload* grid, const FeatureLineNode& node)
{
    if (!grid || !grid->cells)
        return 0.0f;
    // The grid has two cells per hex step. The clamp keeps the rounded values within int32_t.
    const float l = 2.0f * node.position[0], i = 2.0f * node.position[1];
    const int32_t y = static_cast<int32_t>(std::lround(std::clamp(i, -1e6f, 1e6f)));
    // Turns cube q into a column by adding half the row. Position (1.5, 1.0) doubles to q 3, row
    // 2, and so reads column 3 + 1 = 4.
    const int32_t x = static_cast<int32_t>(std::lround(std::clamp(l, -1e6f, 1e6f))) + (y >> 1);
    if (x < 0 || y < 0 || x >= grid->width || y >= grid->height)
        return 0.0f;
    return grid->cells[static_cast<size_t>(y) * grid->width + x];
}

// Flat at both ends and symmetric: 0 gives 0, 0.5 gives 0.5, 1 gives 1, and input outside that
// range is clamped.
float Smootherstep(float v)
{
    v = std::clamp(v, 0.0f, 1.0f);
    return v * v * v * (v * (6.0f * v - 15.0f) + 10.0f);
}

// Shifts the inner nodes of each chain at right angles to the river by up to the value in the
// given channel. Nodes without a neighbour on both sides stay put.
void Meander(FeatureLineGraph& graph, uint32_t channel)
{
    std::vector<uint32_t> heads;
    for (uint32_t i = 0; i < graph.capacity; ++i)
    {
        const FeatureLineNode& node = graph.nodes[i];
        if (!node.kind)
            continue;
        // A head has no parent, or its parent's main link leads to some other node.
        if (!Links::IsSet(node.prev) ||
            graph.nodes[Links::Index(node.prev)].next[0] != Links::Make(i, Links::ReverseWrap(Links::Wrap(node.prev))))
            heads.push_back(i);
    }
    // The seed depends only on the number of heads, so the same map gives the same rivers.
    Math::TinyMT random(static_cast<uint32_t>(heads.size() * 100));
    const ZhqMatrixRow quarter = Math::CubeCoordinateRotation(1.5707964f);
    // New positions are collected apart and written back at the end. Each direction is then taken
    // from unmoved neighbours and does not depend on the walking order.
    std::vector<Float2> moved(graph.capacity);
    for (uint32_t i = 0; i < graph.capacity; ++i)
        moved[i] = Float2{graph.nodes[i].position[0], graph.nodes[i].position[1]};
    std::vector<uint8_t> seen(graph.capacity, 0);
    for (uint32_t head : heads)
    {
        (void)random.NextUInt();
        for (uint32_t node = head; node < graph.capacity && !seen[node];)
        {
            // Ends the walk if the links loop or lead into a chain already done, so no node is
            // shifted twice.
            seen[node] = 1;
            const FeatureLineNode& n = graph.nodes[node];
            const bool inner = Links::IsSet(n.prev) && Links::IsSet(n.next[0]);
            if (inner)
            {
                const FeatureLineNode& p = graph.nodes[Links::Index(n.prev)];
                const FeatureLineNode& c = graph.nodes[Links::Index(n.next[0])];
                // The chord between the two neighbours, turned by a quarter circle, gives the
                // sideways direction.
                const float dx = p.position[0] - c.position[0], dy = p.position[1] - c.position[1], dz = -dx - dy;
                float rx = dx * quarter.mRow0.x + dy * quarter.mRow1.x + dz * quarter.mRow2.x;
                float ry = dx * quarter.mRow0.y + dy * quarter.mRow1.y + dz * quarter.mRow2.y;
                const float rz = dx * quarter.mRow0.z + dy * quarter.mRow1.z + dz * quarter.mRow2.z;
                // The three parts sum to zero, so the smallest pair sum equals the largest
                // absolute part, which is the hex distance. For (0.6, -0.2, -0.4) the sums are
                // 0.8, 1.0 and 0.6, and dividing by 0.6 makes the direction one hex step long.
                const float divisor = std::min(
                    {std::fabs(rx) + std::fabs(ry), std::fabs(rx) + std::fabs(rz), std::fabs(ry) + std::fabs(rz)});
                rx = divisor > 0.0f ? rx / divisor : 0.0f;
                ry = divisor > 0.0f ? ry / divisor : 0.0f;
                // Easing twice drives the draw towards 0 or 1, so most nodes swing almost fully to
                // one side. A draw of 0.25 becomes about 0.10, then 0.009, which gives -0.98 of
                // the allowed amount.
                const float g = Smootherstep(Smootherstep(random.NextFloat()));
                const float amount = graph.GetFloat(node, channel) * (2.0f * g - 1.0f);
                moved[node].x += rx * amount;
                moved[node].y += ry * amount;
            }
            if (!Links::IsSet(n.next[0]))
                break;
            node = Links::Index(n.next[0]);
        }
    }
    for (uint32_t i = 0; i < graph.capacity; ++i)
        if (graph.nodes[i].kind)
        {
            graph.nodes[i].position[0] = moved[i].x;
            graph.nodes[i].position[1] = moved[i].y;
            graph.nodes[i].position[2] = -moved[i].x - moved[i].y;
        }
}

// Finds the hex under each chain end, takes the first matching rule and runs its ramps back down
// the chain. Step counts are in nodes, so this belongs after the last subdivision, and the
// rounding needs cube coordinates.
void EndRamps(FeatureLineGraph& graph, const RiverGraphParams& params, const HexMap& map)
{
    if (!params.endRules)
        return;
    for (uint32_t i = 0; i < graph.capacity; ++i)
    {
        const FeatureLineNode& node = graph.nodes[i];
        if (!node.kind || Links::IsSet(node.next[0]))
            continue;
        ZhqVector4 in{node.position[0], node.position[1], node.position[2], 1.0f}, out{};
        HexMath::RoundCubeCoords(&out, &in, 1);
        const HexMapCell* cell = CellAtCube(map, static_cast<int32_t>(out.x), static_cast<int32_t>(out.y));
        if (!cell)
            continue;
        for (uint32_t k = 0; k < params.endRuleCount; ++k)
        {
            const RiverEndRule& rule = params.endRules[k];
            if (!Matches(rule.classMask, rule.identifier, *cell))
                continue;
            for (uint32_t r = 0; rule.ramps && r < rule.rampCount; ++r)
                Ramp(graph, i, rule.ramps[r], true, rule.ramps[r].startValue);
            break;
        }
    }
}

} // namespace

namespace
{
float Gain(float t, float bias)
{
    const float n = 2.0f * t;
    if (t < 0.5f)
        return n / ((1.0f / bias - 2.0f) * (1.0f - n) + 1.0f);
    return (n - 1.0f) / ((1.0f / (1.0f - bias) - 2.0f) * (1.0f - (n - 1.0f)) + 1.0f) + 1.0f;
}

// Copies position and channels, flow included, but no links, so the caller has to chain the
// copies. Returns kNone when the graph is full.
uint32_t Duplicate(FeatureLineGraph& graph, uint32_t source)
{
    FeatureLineNode node = graph.nodes[source];
    node.prev = Links::kEmpty;
    for (uint32_t& link : node.next)
        link = Links::kEmpty;
    const uint32_t index = graph.AddBlock(node);
    if (index == FeatureLineGraph::kFull)
        return kNone;
    for (uint32_t c = 0; c < graph.floatChannelCount && c < 5; ++c)
        graph.SetFloat(index, c, graph.GetFloat(source, c));
    return index;
}

// Makes islands by copying the first stretch of a river and spreading the original and the copy
// apart. Records keep graph A's node indices, which are later used in graph B too, so both graphs
// must hand out the same indices.
struct Splitter
{
    FeatureLineGraph& a;
    FeatureLineGraph& b;
    std::vector<RiverRecord>& records;
    Math::TinyMT random;
    uint32_t depth = 0;

    size_t Split(size_t recordIndex, const IslandSplit* split, size_t count)
    {
        // The tree is outside input: its descent is bounded.
        if (!split || depth > 32)
            return count;
        // A failed draw tries the alternative for the same record, or leaves the river whole.
        if (random.NextFloat() > split->probability)
            return split->alternative ? Split(recordIndex, split->alternative, count) : count;
        const uint32_t length = split->length;
        std::vector<uint32_t> source;
        // Takes length + 4 nodes. The first `length` of them are spread, and the last four stay on
        // top of their copies so that the arms join smoothly.
        for (uint32_t node = records[recordIndex].firstNode; node < a.capacity && source.size() < length + 4;)
        {
            source.push_back(node);
            const uint32_t link = a.nodes[node].next[0];
            if (!Links::IsSet(link))
                break;
            node = Links::Index(link);
        }
        const uint64_t freeA = static_cast<uint64_t>(a.capacity >> a.blockShift) - a.blocksUsed;
        const uint64_t freeB = static_cast<uint64_t>(b.capacity >> b.blockShift) - b.blocksUsed;
        // A river that is too short, or too little room in either graph, means no split here, and
        // this split's child and next are not tried.
        if (length < 1 || source.size() < length + 4 || freeA < source.size() || freeB < source.size())
            return count;
        std::vector<uint32_t> dupA(source.size()), dupB(source.size());
        for (size_t i = 0; i < source.size(); ++i)
        {
            dupA[i] = Duplicate(a, source[i]);
            dupB[i] = Duplicate(b, source[i]);
            if (i > 0 && dupA[i] != kNone && dupA[i - 1] != kNone)
            {
                a.nodes[dupA[i - 1]].next[0] = Links::Make(dupA[i], 1);
                a.nodes[dupA[i]].prev = Links::Make(dupA[i - 1], 1);
            }
            if (i > 0 && dupB[i] != kNone && dupB[i - 1] != kNone)
            {
                b.nodes[dupB[i - 1]].next[0] = Links::Make(dupB[i], 1);
                b.nodes[dupB[i]].prev = Links::Make(dupB[i - 1], 1);
            }
        }
        const ZhqMatrixRow quarter = Math::CubeCoordinateRotation(1.5707964f);
        for (uint32_t i = 1; i <= length; ++i)
        {
            // The spread is widest at the first node and shrinks along the chain. With length 4
            // and bias 0.5, nodes 0 to 3 get g = 1, 0.75, 0.5 and 0.25.
            const float t = static_cast<float>(length - i + 1) / static_cast<float>(length);
            const float g = 0.5f * Gain(t, split->bias);
            for (FeatureLineGraph* graph : {&a, &b})
            {
                const std::vector<uint32_t>& dup = graph == &a ? dupA : dupB;
                if (dup[i] == kNone || dup[i - 1] == kNone)
                    continue;
                // Node i has not moved yet and node i - 1 moves only below, so the direction comes
                // from the original course.
                const FeatureLineNode& d0 = graph->nodes[dup[i - 1]];
                const FeatureLineNode& d1 = graph->nodes[dup[i]];
                const float dx = d1.position[0] - d0.position[0], dy = d1.position[1] - d0.position[1], dz = -dx - dy;
                const float rx = dx * quarter.mRow0.x + dy * quarter.mRow1.x + dz * quarter.mRow2.x;
                const float ry = dx * quarter.mRow0.y + dy * quarter.mRow1.y + dz * quarter.mRow2.y;
                const float rz = dx * quarter.mRow0.z + dy * quarter.mRow1.z + dz * quarter.mRow2.z;
                const float length3 = std::sqrt(rx * rx + ry * ry + rz * rz);
                // One hex step such as (1, -1, 0) has length √2 in cube coordinates, so this makes
                // the normal one hex step long and the amplitudes count in hex steps.
                const float scale = length3 > 0.0f ? 1.4142135f / length3 : 0.0f;
                FeatureLineNode& s0 = graph->nodes[source[i - 1]];
                FeatureLineNode& m0 = graph->nodes[dup[i - 1]];
                for (int c = 0; c < 2; ++c)
                {
                    const float normal = (c == 0 ? rx : ry) * scale;
                    s0.position[c] += normal * split->amplitude1 * g;
                    m0.position[c] -= normal * split->amplitude2 * g;
                }
                s0.position[2] = -s0.position[0] - s0.position[1];
                m0.position[2] = -m0.position[0] - m0.position[1];
            }
        }
        // The pair where the copy rejoins the river; the blending at the end of the build starts
        // from it.
        RiverRecord start;
        start.type = kSplitStart;
        start.mainNode = source.back();
        start.firstNode = dupA.back();
        // The copy is listed as a mouth whose chain is the duplicated stretch.
        RiverRecord copy = records[recordIndex];
        copy.type = kMouth;
        copy.firstNode = dupA.front();
        copy.mainNode = kNone;
        copy.branchNode = kNone;
        records.push_back(start);
        records.push_back(copy);
        count += 2;
        ++depth;
        // The child splits the new arm, which is the last record. That arm has length + 4 nodes,
        // so a child longer than its parent finds too few and does nothing. The next split works
        // on the original river again.
        if (split->child)
            count = Split(records.size() - 1, split->child, count);
        if (split->next)
            count = Split(recordIndex, split->next, count);
        --depth;
        return count;
    }
};

// Decals along graph B: one group of one instance each. With no list it only counts.
uint32_t RiverDecals(InstanceListPayload* list, uint32_t capacity, const FeatureLineGraph& graph,
                     const RiverDecalParams& params)
{
    // A fresh generator per call makes the counting and the filling pass draw the same numbers and
    // pick the same nodes.
    Math::TinyMT random(params.seed);
    uint32_t made = 0;
    const auto parentOf = [&](uint32_t node) {
        return Links::IsSet(graph.nodes[node].prev) ? Links::Index(graph.nodes[node].prev) : kNone;
    };
    // Moves towards the start of the chain and gives kNone when the chain runs out.
    const auto skip = [&](uint32_t node, int32_t steps) {
        for (int32_t s = 0; s < steps && node != kNone; ++s)
            node = parentOf(node);
        return node;
    };
    for (uint32_t i = 0; i < graph.capacity; ++i)
    {
        if (!graph.nodes[i].kind || Links::IsSet(graph.nodes[i].next[0]))
            continue;
        uint32_t node = skip(i, params.firstSkip);
        for (uint32_t guard = 0; node != kNone && guard <= graph.capacity; ++guard)
        {
            if (!(random.NextFloat() < params.probability))
            {
                // Steps of at least 1 here and below keep the walk moving even if the parameters
                // are 0.
                node = skip(node, std::max(params.skipAfterRejection, 1));
                continue;
            }
            const FeatureLineNode& n = graph.nodes[node];
            const bool inner = Links::IsSet(n.prev) && Links::IsSet(n.next[0]);
            // A decal needs both neighbours for its direction, and lookAhead more nodes before the
            // chain's start so that it does not overhang.
            if (!inner || skip(node, params.lookAhead) == kNone)
            {
                node = skip(node, std::max(params.skipAfterRejection, 1));
                continue;
            }
            if (list && made < capacity && made < list->groupCount)
            {
                const FeatureLineNode& p = graph.nodes[Links::Index(n.prev)];
                const FeatureLineNode& c = graph.nodes[Links::Index(n.next[0])];
                list->instances[made] = Instance{n.position[0], n.position[1], graph.GetFloat(node, 1),
                                                 c.position[0] - p.position[0], c.position[1] - p.position[1]};
                list->groups[made] = InstanceGroup{1, &list->instances[made], params.instanceType};
            }
            ++made;
            node = skip(node, std::max(params.skipAfterDecal, 1));
        }
    }
    return made;
}
} // namespace

// Either side may hold the flag: bit e on this hex or bit (e + 3) % 6 on the one across. A hex off
// the map gives false, even if its neighbour has the flag.
bool EdgeHasRiver(const HexMap& map, int32_t q, int32_t r, uint32_t e)
{
    const HexMapCell* cell = CellAtCube(map, q, r);
    if (!cell || e >= 6)
        return false;
    if (cell->riverEdges & (1u << e))
        return true;
    const HexMapCell* other = CellAtCube(map, q + kHexSteps[e][0], r + kHexSteps[e][1]);
    return other && (other->riverEdges & (1u << ((e + 3) % 6)));
}

// Returns graph A's slot on every path, also when an append or an allocation failed, so a null or
// unfilled result is possible.
StructureSlot* StructureStore::BuildRiverLines(const RiverDescription& description, const StructureBuildRecord& build,
                                               const AllocatorRef& persistent, const AllocatorRef& scratch,
                                               LogLines* log, const char* name)
{
    StructureBuild frame(persistent, scratch, log, name);
    const HexMap& map = build.hexMap;
    StructureSlot* shallowSlot = frame.Require(*this, description.shallowsId);
    // A slot of another kind is treated as no grid, and shallows then read as 0.
    const FloatGridPayload* shallows =
        shallowSlot && shallowSlot->kind == PayloadKind::DetailGrid ? &shallowSlot->payload.detailGrid : nullptr;
    StructureSlot* slotA = Append(description.graphA.graphId, PayloadKind::FeatureLineGraph);
    StructureSlot* slotB = Append(description.graphB.graphId, PayloadKind::FeatureLineGraph);
    StructureSlot* chainSlot = Append(description.chainIndexId, PayloadKind::ChainIndex);
    if (!slotA || !slotB || !chainSlot || map.width <= 0 || map.height <= 0 || !map.cells)
    {
        frame.Finish();
        return slotA;
    }
    Tracer counting(description, map, shallows, nullptr, nullptr);
    counting.Run();
    const uint32_t k = std::clamp(description.levels, 1u, 12u);
    // Tracing uses exactly the counted nodes; the ten extra blocks per mouth are room for the
    // nodes that island splits duplicate.
    const uint32_t blocks = counting.nodes + 10 * counting.mouths;
    FeatureLineGraph& a = slotA->payload.graph.graph;
    FeatureLineGraph& b = slotB->payload.graph.graph;
    if (!MakeGraph(slotA->payload.graph, blocks, k, 0, persistent) ||
        !MakeGraph(slotB->payload.graph, blocks, k, counting.branches, persistent) ||
        !MakeChainIndex(chainSlot->payload.chainIndex, static_cast<uint32_t>(counting.records.size()), counting.entries,
                        1u << k, 0, persistent))
    {
        frame.Finish();
        return slotA;
    }
    for (int c = 0; c < 4; ++c)
    {
        a.AddFloatChannel(persistent);
        b.AddFloatChannel(persistent);
    }
    // The flow channel is needed only during the build, so it lives in scratch memory and is
    // removed before the graphs are handed over.
    a.AddFloatChannel(scratch);
    b.AddFloatChannel(scratch);
    Tracer tracer(description, map, shallows, &a, &chainSlot->payload.chainIndex);
    tracer.Run();
    // Needed before the loop below, which recognises a chain's end by its empty forward link.
    a.LinkBack();
    for (uint32_t i = 0; i < a.capacity; ++i)
        if (a.nodes[i].kind && !Links::IsSet(a.nodes[i].next[0]))
        {
            a.SetFloat(i, kFlow, 0.0f);
            if (Links::IsSet(a.nodes[i].prev))
                a.SetFloat(Links::Index(a.nodes[i].prev), kFlow, 0.0f);
        }
    // Each set of five weights sums to 1, so evenly spaced positions and constant channels keep
    // their values.
    const LineFilter positions{0, 5, {-0.125f, 0.3125f, 0.625f, 0.3125f, -0.125f}, 0.5f, 0.5f};
    const LineFilter channels{1, 4, {0.0f, 0.25f, 0.5f, 0.25f, 0.0f}, 0.5f, 0.5f};
    // One refinement before the meander gives it more nodes to shift; the later ones then smooth
    // the result.
    a.Subdivide(channels, positions, Float2{}, scratch);
    Meander(a, kFlow);
    const uint32_t floatMap[8] = {0, 8, 8, 8, 4, 8, 8, 8};
    const uint32_t intMap[8] = {8, 8, 8, 8, 8, 8, 8, 8};
    // B is copied after the meander so that both graphs follow the same course and share node
    // indices. Flow is carried over in channel 4, while channels 0 to 3 get their own values next.
    b.CopyRemapped(a, floatMap, intMap);
    const RiverGraphParams& gb = description.graphB;
    for (uint32_t i = 0; i < b.capacity; ++i)
        if (b.nodes[i].kind)
        {
            b.SetFloat(i, 0, tracer.Random(gb.channel0Min, gb.channel0Max));
            b.SetFloat(i, 1, tracer.Random(gb.channel1Min, gb.channel1Max));
            b.SetFloat(i, 2, 1.0f);
            b.SetFloat(i, 3, gb.channel3);
        }
    // Both graphs are refined down to single-node blocks, or until a subdivision fails. Ramps and
    // splits count steps in these final nodes.
    while (a.blockShift > 0 && a.Subdivide(channels, positions, Float2{}, scratch))
    {
    }
    while (b.blockShift > 0 && b.Subdivide(channels, positions, Float2{}, scratch))
    {
    }
    // Noise along each chain of graph B, from the start's first child on.
    for (uint32_t i = 0; i < b.capacity; ++i)
    {
        if (!b.nodes[i].kind || Links::IsSet(b.nodes[i].prev))
            continue;
        uint32_t s = 0;
        std::vector<uint8_t> seen;
        for (uint32_t node = Links::IsSet(b.nodes[i].next[0]) ? Links::Index(b.nodes[i].next[0]) : kNone;
             node != kNone && node < b.capacity && s <= b.capacity; ++s)
        {
            float n = 0.0f;
            for (int octave = 0; octave < 4; ++octave)
            {
                const float f = 0.01f * static_cast<float>(s) * static_cast<float>(1 << octave);
                n += Math::SimplexNoise2(f, 2.0f * f);
            }
            // Noise 0 scales by 1.05, -1 by 0.9 and 1 by 1.2. The four octaves are added without
            // averaging, so the factor can leave that range.
            b.SetFloat(node, 0, b.GetFloat(node, 0) * (0.9f + (1.2f - 0.9f) * (n + 1.0f) * 0.5f));
            const uint32_t link = b.nodes[node].next[0];
            node = Links::IsSet(link) ? Links::Index(link) : kNone;
        }
    }
    // Comes after the noise, so the values set at a river's end are not scaled by it.
    EndRamps(b, description.graphB, map);
    EndRamps(a, description.graphA, map);
    for (const RiverRecord& record : tracer.records)
    {
        if (record.type != kMouth || record.firstNode == kNone)
            continue;
        for (FeatureLineGraph* graph : {&a, &b})
        {
            const RiverGraphParams& p = graph == &a ? description.graphA : description.graphB;
            for (uint32_t r = 0; p.startRamps && r < p.startRampCount; ++r)
            {
                const RiverRamp& ramp = p.startRamps[r];
                // If the second byte of mode is 1, the ramp starts from the shallows at the mouth
                // instead of a fixed value.
                const float start = ((ramp.mode >> 8) & 0xFFu) == 1
                                        ? ShallowsAt(shallows, graph->nodes[record.firstNode])
                                        : ramp.startValue;
                Ramp(*graph, record.firstNode, ramp, false, start);
            }
        }
    }
    // Island splits, from the records traced so far (the ones they append are not tried).
    if (description.splits && description.splits->length >= 3)
    {
        Splitter splitter{a, b, tracer.records, Math::TinyMT(static_cast<uint32_t>(tracer.records.size()))};
        // Taken before the loop because Split appends to the same list.
        const size_t traced = tracer.records.size();
        size_t count = traced;
        for (size_t i = 0; i < traced; ++i)
            if (tracer.records[i].type == kMouth && tracer.records[i].firstNode != kNone)
                count = splitter.Split(i, description.splits, count);
    }
    // Branches: their auxiliary records, and their first nodes blended into the trunk.
    uint32_t aux = 0;
    for (const RiverRecord& record : tracer.records)
    {
        if (record.type != kBranch && record.type != kSplitStart)
            continue;
        if (aux < slotB->payload.graph.auxCount)
        {
            const uint32_t flagBytes = record.type == kSplitStart ? 0x0101u : 0u;
            slotB->payload.graph.aux[aux][0] = record.mainNode;
            slotB->payload.graph.aux[aux][1] = record.firstNode;
            slotB->payload.graph.aux[aux][2] = flagBytes;
            ++aux;
        }
        // Walks trunk and branch side by side in graph B, upstream from a confluence, or back
        // towards the mouth from the node where an island's arms meet.
        uint32_t p = record.mainNode, o = record.firstNode;
        for (uint32_t step = 0; step < 12 && p < b.capacity && o < b.capacity && b.nodes[p].kind && b.nodes[o].kind;
             ++step)
        {
            // At step 0 the branch lies exactly on the trunk, at step 6 it is halfway and by step
            // 11 it is almost on its own course.
            const float h = Smootherstep(static_cast<float>(step) / 12.0f);
            FeatureLineNode& on = b.nodes[o];
            const FeatureLineNode& pn = b.nodes[p];
            for (int c = 0; c < 2; ++c)
                on.position[c] = h * on.position[c] + (1.0f - h) * pn.position[c];
            on.position[2] = -on.position[0] - on.position[1];
            b.SetFloat(o, 1, b.GetFloat(p, 1) + (b.GetFloat(o, 1) - b.GetFloat(p, 1)) * h);
            b.SetFloat(o, 2, b.GetFloat(p, 2));
            b.SetFloat(o, 3, b.GetFloat(p, 3));
            // Starts at a tenth of the trunk's value and grows into the branch's own.
            b.SetFloat(o, 0, h * b.GetFloat(o, 0) + 0.1f * (1.0f - h) * b.GetFloat(p, 0));
            const uint32_t pl = record.type == kBranch ? b.nodes[p].next[0] : b.nodes[p].prev;
            const uint32_t ol = record.type == kBranch ? b.nodes[o].next[0] : b.nodes[o].prev;
            if (!Links::IsSet(pl) || !Links::IsSet(ol))
                break;
            p = Links::Index(pl);
            o = Links::Index(ol);
        }
    }
    a.RemoveLastFloatChannel(scratch);
    b.RemoveLastFloatChannel(scratch);
    // From here on positions are in world space, so anything that looks up a hex or the shallows
    // grid has to be done by now.
    a.TransformPositions(description.toWorld);
    b.TransformPositions(description.toWorld);
    if (description.decals.instanceType != 0)
    {
        if (StructureSlot* decals = Append(description.decalListId, PayloadKind::Instances))
        {
            // A first pass without a list yields the exact size for the second. The decals read
            // graph B after the transform, so their positions and directions are in world space.
            const uint32_t count = RiverDecals(nullptr, 0, b, description.decals);
            if (MakeInstanceList(decals->payload.instances, count, count, persistent))
                RiverDecals(&decals->payload.instances, count, b, description.decals);
        }
    }
    frame.Finish();
    return slotA;
}
} // namespace Synthesis
