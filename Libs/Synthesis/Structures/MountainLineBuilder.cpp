/*
 * Turns the free mountain hexes into a graph of ridge lines. GrowRidges runs twice, first to count
 * the hexes for the allocation, then to grow random trees over them with a node per hex; the level
 * loop subdivides the lines, shifts points sideways, varies heights and adds spurs at set levels.
 * This happens in hex units on a scratch graph, which is transformed and copied to the persistent
 * slot at the end. The random generators have fixed seeds, so adding, removing or reordering draws
 * or visits changes the ridges for the same input.
 */
#include "Synthesis/Structures/MountainLineBuilder.h"

#include "Synthesis/HexMap.h"
#include "Synthesis/Structures/StructureBuildRecord.h"

#include "Types/Math/Hex.h"
#include "Types/Math/TinyMT.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <vector>

namespace Synthesis
{
namespace
{
constexpr uint32_t kMaxLinks = 3;
// Steps in (q, r). Entries d and d + 3 are opposite, which EndSpurs uses for its second spur.
constexpr float kEdgeDirections[6][2] = {{0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};

uint32_t BlockedIndex(uint32_t count)
{
    // A hex blocked in all six directions takes the entries for five.
    return std::min(count, 5u);
}

// Fisher-Yates from the back: n values take n - 1 draws, an empty or single-element list none.
void Shuffle(std::vector<int32_t>& values, Math::TinyMT& random)
{
    for (size_t j = values.size(); j >= 2; --j)
        std::swap(values[j - 1], values[random.NextUInt() % j]);
}

struct HexInfo
{
    int32_t state = 0; // 0 unvisited, 1 queued, 2 expanded
    int32_t parent = -1;
    // Counts children; the link to the parent is not included.
    uint32_t linksMade = 0;
    uint32_t node = Links::kNoNode;
};

struct Ridges
{
    const HexMap& map;
    const ShortGridPayload* occupancy;
    uint32_t mountainMask;

    // Free means a mountain class and a zero low byte in the occupancy; higher bits do not matter.
    // One index serves both arrays, so the occupancy grid must have the map's dimensions.
    bool Free(int32_t index) const
    {
        const HexMapCell& cell = map.cells[index];
        if (!(ClassBit(cell.primaryClass) & mountainMask))
            return false;
        return !occupancy || !occupancy->cells || (occupancy->cells[index] & 0xFFu) == 0;
    }
    int32_t Neighbour(int32_t index, uint32_t d) const
    {
        const int32_t x = index % map.width, y = index / map.width;
        const HexMapCell* cell = CellAtCube(map, HexToCubeQ(x, y) + kHexSteps[d][0], y + kHexSteps[d][1]);
        return cell ? static_cast<int32_t>(cell - map.cells) : -1;
    }
};

// Wrap byte of a link from `from` to `to` on a wrapping map: the linked hex across the seam.
uint32_t WrapTo(const HexMap& map, int32_t from, int32_t to)
{
    // 1 means no shift, 0 one map width to the left and 2 one to the right, as LinkedPosition
    // reads it. At width 10, a link from column 0 to column 9 gets 0, so the other hex is seen at
    // 9 - 10 = -1.
    if (!map.wrapX)
        return 1;
    const int32_t fx = from % map.width, tx = to % map.width;
    if (fx == 0 && tx == map.width - 1)
        return 0;
    if (fx == map.width - 1 && tx == 0)
        return 2;
    return 1;
}

uint32_t CountLinks(const FeatureLineNode& node)
{
    uint32_t n = Links::IsSet(node.prev) ? 1 : 0;
    for (uint32_t link : node.next)
        n += Links::IsSet(link) ? 1 : 0;
    return n;
}

// The links of a node in the order parent, first child, other children.
uint32_t LinksOf(const FeatureLineNode& node, uint32_t (&out)[7])
{
    uint32_t n = 0;
    if (Links::IsSet(node.prev))
        out[n++] = node.prev;
    for (uint32_t link : node.next)
        if (Links::IsSet(link))
            out[n++] = link;
    return n;
}

// Gives the linked node's position as seen from the node holding the link. Distances have to go
// through this, or a link across the seam would seem to span the whole map.
Float2 LinkedPosition(const FeatureLineGraph& graph, uint32_t link, Float2 wrap)
{
    const FeatureLineNode& other = graph.nodes[Links::Index(link)];
    const float shift = static_cast<float>(static_cast<int32_t>(Links::Wrap(link)) - 1);
    return Float2{other.position[0] + shift * wrap.x, other.position[1] + shift * wrap.y};
}

// The third cube coordinate is -(x + y), and its sign is lost in the square. Dividing by sqrt(2)
// makes one hex step 1: (1, 0) gives sqrt(1 + 0 + 1) / 1.414 = 1.
float HexLength(float x, float y)
{
    return std::sqrt(x * x + y * y + (x + y) * (x + y)) / 1.4142135f;
}

// The new node inherits the parent's channels, so callers set channel 0 after this returns, and
// just when it did not return kNoNode.
uint32_t AddChild(FeatureLineGraph& graph, uint32_t parent, float x, float y, uint8_t kind)
{
    FeatureLineNode node{};
    node.position[0] = x;
    node.position[1] = y;
    node.position[2] = -x - y;
    node.position[3] = 1.0f;
    node.prev = Links::Make(parent, 1);
    for (uint32_t& link : node.next)
        link = Links::kEmpty;
    node.component = -1;
    node.kind = kind;
    // A spur with no free block (or no free link on its node) is not added.
    const uint32_t index = graph.AddBlock(node);
    if (index == FeatureLineGraph::kFull)
        return Links::kNoNode;
    if (graph.AddLink(parent, index) == FeatureLineGraph::kNoLinkFree)
    {
        // The loops here take kind 0 as inactive, so the node just made drops out again.
        graph.nodes[index].kind = 0;
        return Links::kNoNode;
    }
    for (uint32_t c = 0; c < graph.floatChannelCount; ++c)
        graph.SetFloat(index, c, graph.GetFloat(parent, c));
    for (uint32_t c = 0; c < graph.intChannelCount; ++c)
        graph.SetInt(index, c, graph.GetInt(parent, c));
    return index;
}

// A snapshot: callers add spurs while walking it, and the new nodes are not visited in that walk.
std::vector<uint32_t> ActiveNodes(const FeatureLineGraph& graph)
{
    std::vector<uint32_t> nodes;
    for (uint32_t i = 0; i < graph.capacity; ++i)
        if (graph.nodes[i].kind)
            nodes.push_back(i);
    return nodes;
}

// Extends ridges past their loose ends and gives isolated nodes short spurs. The mean link length
// is taken before the first spur is added, so spurs do not affect it.
void EndSpurs(FeatureLineGraph& graph, Float2 wrap)
{
    Math::TinyMT random(142134);
    const std::vector<uint32_t> nodes = ActiveNodes(graph);
    float total = 0.0f;
    uint32_t count = 0;
    for (uint32_t i : nodes)
        for (uint32_t link : graph.nodes[i].next)
            if (Links::IsSet(link))
            {
                const Float2 p = LinkedPosition(graph, link, wrap);
                total += HexLength(p.x - graph.nodes[i].position[0], p.y - graph.nodes[i].position[1]);
                ++count;
            }
    const float meanLength = count ? total / static_cast<float>(count) : 0.0f;
    for (uint32_t i : nodes)
    {
        const float nx = graph.nodes[i].position[0], ny = graph.nodes[i].position[1];
        uint32_t links[7];
        const uint32_t j = LinksOf(graph.nodes[i], links);
        if (j == 0)
        {
            const uint32_t a = random.NextUInt() % 6;
            const uint32_t b = (a + 3) % 6;
            uint32_t c = random.NextUInt() % 3;
            if (c == a)
                ++c;
            for (const uint32_t d : {a, b, c})
            {
                const uint32_t spur =
                    AddChild(graph, i, nx + 0.4f * kEdgeDirections[d][0], ny + 0.4f * kEdgeDirections[d][1], 1);
                if (spur != Links::kNoNode)
                    graph.SetFloat(spur, 0, 0.4f);
            }
        }
        else if (j <= 3)
        {
            // Averages the vectors pointing away from the linked nodes. A node at (0, 0) linked to
            // (1, 0) alone gets (-1, 0), so the spur continues the line; at a straight middle
            // point the two vectors cancel and no spur is made.
            float vx = 0.0f, vy = 0.0f;
            for (uint32_t k = 0; k < j; ++k)
            {
                const Float2 p = LinkedPosition(graph, links[k], wrap);
                vx += nx - p.x;
                vy += ny - p.y;
            }
            vx /= static_cast<float>(j);
            vy /= static_cast<float>(j);
            const Float2 first = LinkedPosition(graph, links[0], wrap);
            const float length = HexLength(vx, vy);
            // The test against zero also guards the division below, and the factor 0.3 leaves out
            // nodes whose links nearly balance.
            if (length > 0.0f && length >= 0.3f * HexLength(first.x - nx, first.y - ny))
            {
                const float scale = meanLength / length;
                const uint32_t spur = AddChild(graph, i, nx + vx * scale, ny + vy * scale, 1);
                if (spur != Links::kNoNode)
                    graph.SetFloat(spur, 0, 0.25f);
            }
        }
    }
}

// Scales channel 0 of kind 2 nodes with at least three kind 2 neighbours. Spurs are added as kind
// 1 or 3 and so do not make a junction.
void RaiseJunctions(FeatureLineGraph& graph, float factor)
{
    for (uint32_t i = 0; i < graph.capacity; ++i)
    {
        const FeatureLineNode& node = graph.nodes[i];
        if (node.kind != 2)
            continue;
        uint32_t links[7];
        const uint32_t n = LinksOf(node, links);
        uint32_t toRidge = 0;
        for (uint32_t k = 0; k < n; ++k)
            toRidge += graph.nodes[Links::Index(links[k])].kind == 2;
        if (toRidge > 2)
            graph.SetFloat(i, 0, graph.GetFloat(i, 0) * factor);
    }
}

// Nodes with exactly two links get a spur at right angles to the line. Its kind is 3, so spurs of
// one call can branch in the next once they have two links themselves.
void SideSpurs(FeatureLineGraph& graph, const MountainDescription& description, Float2 wrap)
{
    Math::TinyMT random(343421);
    float angle = 1.5707964f;
    const std::vector<uint32_t> nodes = ActiveNodes(graph);
    for (uint32_t i : nodes)
    {
        const FeatureLineNode& node = graph.nodes[i];
        if (node.kind != 2 && node.kind != 3)
            continue;
        (void)random.NextFloat(); // the spur probability is 1: every node qualifies
        uint32_t links[7];
        if (LinksOf(node, links) != 2)
            continue;
        // Flips for each node that gets this far, so successive spurs alternate between the two
        // sides.
        angle = -angle;
        const Float2 a = LinkedPosition(graph, links[0], wrap);
        const Float2 b = LinkedPosition(graph, links[1], wrap);
        const float dx = a.x - b.x, dy = a.y - b.y, dz = -dx - dy;
        const ZhqMatrixRow turn = Math::CubeCoordinateRotation(angle);
        // The vector spans both links, so half of it is about one link: two links of length 1 in a
        // straight line and a factor of 1 give a spur of length 1.
        const float scale = description.spurLengthFactor * 0.5f;
        const float vx = (dx * turn.mRow0.x + dy * turn.mRow1.x + dz * turn.mRow2.x) * scale;
        const float vy = (dx * turn.mRow0.y + dy * turn.mRow1.y + dz * turn.mRow2.y) * scale;
        const float x = node.position[0], y = node.position[1];
        const float height = graph.GetFloat(i, 0);
        const uint32_t spur = AddChild(graph, i, x + vx, y + vy, 3);
        // A longer spur ends lower: height 0.8, length 0.5 and drop factor 0.4 give 0.8 - 0.2 =
        // 0.6.
        if (spur != Links::kNoNode)
            graph.SetFloat(spur, 0, height - HexLength(vx, vy) * description.spurDropFactor);
    }
}

// Moves points at right angles to the line from parent to first child, by a random amount up to
// amplitude either way. Positions change in place, so later nodes see neighbours that have already
// moved.
void SideJitter(FeatureLineGraph& graph, Math::TinyMT& random, float amplitude, bool weighted, Float2 wrap)
{
    const ZhqMatrixRow quarter = Math::CubeCoordinateRotation(1.5707964f);
    uint32_t cursor = 0;
    while (cursor < graph.capacity && !graph.nodes[cursor].kind)
        ++cursor;
    for (uint32_t i = 0; i < graph.capacity; ++i)
    {
        FeatureLineNode& node = graph.nodes[i];
        if (!node.kind)
            continue;
        if (!Links::IsSet(node.next[0]) && !(Links::IsSet(node.prev) && Links::Index(node.prev) == 0))
            continue;
        const Float2 self{node.position[0], node.position[1]};
        // A missing link is replaced by the node itself, which leaves the direction of the other
        // link.
        const Float2 parent = Links::IsSet(node.prev) ? LinkedPosition(graph, node.prev, wrap) : self;
        const Float2 child = Links::IsSet(node.next[0]) ? LinkedPosition(graph, node.next[0], wrap) : self;
        const float dx = parent.x - child.x, dy = parent.y - child.y, dz = -dx - dy;
        const float rx = dx * quarter.mRow0.x + dy * quarter.mRow1.x + dz * quarter.mRow2.x;
        const float ry = dx * quarter.mRow0.y + dy * quarter.mRow1.y + dz * quarter.mRow2.y;
        const float rz = dx * quarter.mRow0.z + dy * quarter.mRow1.z + dz * quarter.mRow2.z;
        const float length = std::sqrt(rx * rx + ry * ry + rz * rz);
        // Brings the turned vector to a hex length of 1, which is a cube length of sqrt(2). Where
        // parent and child coincide the scale is 0: the node stays put but still takes its draw.
        const float scale = length > 0.0f ? 1.4142135f / length : 0.0f;
        float weight = 1.0f;
        if (weighted)
        {
            // The weight belongs to the cursor's node, which need not be node i: the cursor
            // advances once per node that gets here, not per active node.
            weight = cursor < graph.capacity ? graph.GetFloat(cursor, 2) : 0.0f;
            // The cursor moves on to the next active node, back to slot 0 past the last.
            uint32_t next = cursor + 1;
            for (uint32_t steps = 0; steps < graph.capacity; ++steps, ++next)
            {
                if (next >= graph.capacity)
                    next = 0;
                if (graph.nodes[next].kind)
                    break;
            }
            cursor = next;
        }
        const float amount = (2.0f * random.NextFloat() - 1.0f) * weight * amplitude;
        node.position[0] += rx * scale * amount;
        node.position[1] += ry * scale * amount;
        node.position[2] = -node.position[0] - node.position[1];
    }
}

// Counts the free mountain hexes; with a graph, grows the trees and makes their nodes.
uint32_t GrowRidges(FeatureLineGraph* graph, const MountainDescription& description, const HexMap& map,
                    const ShortGridPayload* occupancy)
{
    const Ridges ridges{map, occupancy, description.mountainMask};
    const int32_t hexes = map.width * map.height;
    uint32_t free = 0;
    for (int32_t i = 0; i < hexes; ++i)
        free += ridges.Free(i) ? 1 : 0;
    if (!graph || free == 0)
        return free;
    std::vector<int32_t> open, blocked;
    // Columns are the outer loop here, unlike in the node loop below. The order feeds the shuffles
    // and so shapes the trees.
    for (int32_t x = 0; x < map.width; ++x)
        for (int32_t y = 0; y < map.height; ++y)
        {
            const int32_t index = y * map.width + x;
            if (!ridges.Free(index))
                continue;
            // Hexes next to a blocking class go to a second list, so trees start from the open
            // ones first.
            bool nearBlocking = false;
            for (uint32_t d = 0; d < 6; ++d)
            {
                const int32_t n = ridges.Neighbour(index, d);
                nearBlocking |= n >= 0 && (ClassBit(map.cells[n].primaryClass) & description.blockingMask);
            }
            (nearBlocking ? blocked : open).push_back(index);
        }
    Math::TinyMT shuffleOpen(218937), shuffleBlocked(252123);
    Shuffle(open, shuffleOpen);
    Shuffle(blocked, shuffleBlocked);
    std::vector<HexInfo> info(static_cast<size_t>(hexes));
    Math::TinyMT random(218929);
    std::vector<int32_t> stack;
    for (const std::vector<int32_t>* list : {&open, &blocked})
        for (const int32_t start : *list)
        {
            // A hex reached by an earlier tree starts none; one not yet reached becomes a new
            // root.
            if (info[start].state != 0)
                continue;
            info[start].state = 1;
            stack.assign(1, start);
            while (!stack.empty())
            {
                const int32_t hex = stack.back();
                stack.pop_back();
                info[hex].state = 2;
                std::vector<int32_t> directions = {0, 1, 2, 3, 4, 5};
                Shuffle(directions, random);
                for (const int32_t d : directions)
                {
                    if (info[hex].linksMade >= kMaxLinks)
                        break;
                    // The river edge may be recorded on either hex, so both are tested: for d = 2,
                    // bit 2 here and bit 5 on the neighbour.
                    if (map.cells[hex].riverEdges & (1u << d))
                        continue;
                    const int32_t n = ridges.Neighbour(hex, static_cast<uint32_t>(d));
                    if (n < 0 || info[n].state != 0 || !ridges.Free(n) ||
                        (map.cells[n].riverEdges & (1u << ((d + 3) % 6))))
                        continue;
                    // Marked when queued, not when expanded, so a hex gets one parent and the
                    // links cannot form a cycle.
                    info[n].state = 1;
                    info[n].parent = hex;
                    ++info[hex].linksMade;
                    stack.push_back(n);
                    // Puts the new hex at a random place in the stack, so the next one expanded
                    // need not be the latest.
                    std::swap(stack.back(), stack[random.NextUInt() % stack.size()]);
                }
            }
        }
    // Nodes in row order at the hex centres.
    for (int32_t index = 0; index < hexes; ++index)
    {
        if (!ridges.Free(index))
            continue;
        const int32_t x = index % map.width, y = index / map.width;
        FeatureLineNode node{};
        node.position[0] = static_cast<float>(HexToCubeQ(x, y));
        node.position[1] = static_cast<float>(y);
        node.position[2] = -node.position[0] - node.position[1];
        node.position[3] = 1.0f;
        node.prev = Links::kEmpty;
        for (uint32_t& link : node.next)
            link = Links::kEmpty;
        node.component = -1;
        node.kind = 2;
        const uint32_t slot = graph->AddBlock(node);
        // The hex keeps kNoNode, and the link loop below passes over it.
        if (slot == FeatureLineGraph::kFull)
            continue;
        info[index].node = slot;
        const BlockedSet set = BlockedDirections(map, x, y, description.blockingMask);
        graph->SetFloat(slot, 0, description.channel0ByBlocked[BlockedIndex(set.count)]);
        graph->SetFloat(slot, 1, description.channel1ByBlocked[BlockedIndex(set.count)]);
        // The weight of the first, weighted jitter: nodes with a blocked side start with half.
        graph->SetFloat(slot, 2, set.count == 0 ? 1.0f : 0.5f);
    }
    // Linking waits until the nodes exist, as a parent can come after its child in row order.
    for (int32_t index = 0; index < hexes; ++index)
    {
        const int32_t parent = info[index].parent;
        if (parent < 0 || info[index].node == Links::kNoNode || info[parent].node == Links::kNoNode)
            continue;
        FeatureLineNode& parentNode = graph->nodes[info[parent].node];
        // Counts the links set so far, one to the parent included: a node that already holds a
        // parent and two children takes no further child, which then stays a root.
        if (CountLinks(parentNode) >= kMaxLinks)
            continue;
        // Across the seam the link carries the wrap step to the other side.
        const uint32_t toChild = WrapTo(map, parent, index);
        for (uint32_t& link : parentNode.next)
            if (!Links::IsSet(link))
            {
                link = Links::Make(info[index].node, toChild);
                break;
            }
        // The child gets the reverse step, so that both ends place each other on the right side of
        // the seam.
        graph->nodes[info[index].node].prev = Links::Make(info[parent].node, Links::ReverseWrap(toChild));
    }
    return free;
}
} // namespace

// A direction is blocked by a river edge recorded on either hex or by a neighbour of a blocking
// class. Past the map edge just the hex's own river bits count, and a position off the map gives
// an empty set.
BlockedSet BlockedDirections(const HexMap& map, int32_t x, int32_t y, uint32_t blockingMask)
{
    BlockedSet set{0, 0};
    const HexMapCell* cell = map.At(x, y);
    if (!cell)
        return set;
    const int32_t q = HexToCubeQ(x, y);
    for (uint32_t d = 0; d < 6; ++d)
    {
        bool isBlocked = (cell->riverEdges & (1u << d)) != 0;
        if (const HexMapCell* n = CellAtCube(map, q + kHexSteps[d][0], y + kHexSteps[d][1]))
            isBlocked |= (n->riverEdges & (1u << ((d + 3) % 6))) || (ClassBit(n->primaryClass) & blockingMask);
        if (isBlocked)
        {
            set.directions = static_cast<uint8_t>(set.directions | (1u << d));
            ++set.count;
        }
    }
    return set;
}

StructureSlot* StructureStore::BuildMountainLines(const MountainDescription& description,
                                                  const StructureBuildRecord& build, const AllocatorRef& persistent,
                                                  const AllocatorRef& scratch, LogLines* log, const char* name)
{
    StructureBuild frame(persistent, scratch, log, name);
    const HexMap& map = build.hexMap;
    StructureSlot* occupancySlot = frame.Require(*this, description.occupancyId);
    const ShortGridPayload* occupancy = occupancySlot && occupancySlot->kind == PayloadKind::ShortGrid &&
                                                occupancySlot->payload.shortGrid.width == map.width &&
                                                occupancySlot->payload.shortGrid.height == map.height
                                            ? &occupancySlot->payload.shortGrid
                                            : nullptr;
    // Without a matching occupancy grid and a map with cells, nothing is appended to the store.
    if (!occupancy || map.width <= 0 || map.height <= 0 || !map.cells)
    {
        frame.Finish();
        return nullptr;
    }
    const uint32_t e = std::min(description.levels, 12u);
    const uint32_t free = GrowRidges(nullptr, description, map, occupancy);
    FeatureLineGraph working;
    working.Init();
    StructureSlot* slot = nullptr;
    // Four blocks per free hex: one for its ridge node and the others for spurs, of which an
    // isolated node takes up to three.
    if (working.Allocate(4 * std::max(free, 1u), e, scratch))
    {
        // GrowRidges writes channels 0 to 2, so they have to exist before it runs.
        for (int c = 0; c < 3; ++c)
            working.AddFloatChannel(scratch);
        GrowRidges(&working, description, map, occupancy);
        const Float2 wrap = map.wrapX ? Float2{static_cast<float>(map.width), 0.0f} : Float2{};
        // The two jitter generators share a seed: level 1 starts the sequence of level 0 again,
        // and later levels carry on from there.
        Math::TinyMT firstJitter(234233), laterJitter(234233), heightNoise(3245);
        float m = description.jitterBase;
        float h = description.heightNoiseBase;
        const LineFilter positions = LineFilter::Identity();
        const LineFilter channels{0, 5, {-0.125f, 0.3125f, 0.625f, 0.3125f, -0.125f}, 0.5f, 0.5f};
        for (uint32_t level = 0; working.blockShift > 0; ++level)
        {
            if (!working.Subdivide(channels, positions, wrap, scratch))
                break;
            SideJitter(working, level == 0 ? firstJitter : laterJitter, m - 1.0f, level == 0, wrap);
            // The height factor runs from 2 - h to h: h = 1.1 gives 0.9 to 1.1, and h = 1 leaves
            // heights unchanged.
            for (uint32_t i = 0; i < working.capacity; ++i)
                if (working.nodes[i].kind)
                    working.SetFloat(
                        i, 0, working.GetFloat(i, 0) * (1.0f + (2.0f * heightNoise.NextFloat() - 1.0f) * (h - 1.0f)));
            // With an exponent below 1 both factors close in on 1, where they have no effect: base
            // 1.2 and exponent 0.5 give jitter amplitudes of 0.2, 0.095 and 0.047.
            m = std::pow(m, description.jitterExponent);
            h = std::pow(h, description.heightNoiseExponent);
            // Spurs come after a level's subdivision, so the following levels refine them along
            // with the ridges. With few levels the later steps do not run.
            if (level == 0)
                EndSpurs(working, wrap);
            if (level == 1)
                RaiseJunctions(working, description.junctionFactor);
            if (level == 1 || level == 2)
                SideSpurs(working, description, wrap);
        }
        // The steps above measure in hex units, so this has to follow the last of them.
        working.TransformPositions(description.toWorld);
        working.FindComponents();
        slot = Append(description.outputId, PayloadKind::FeatureLineGraph);
        // The output graph gets the block count, shift and three channels of the scratch graph
        // before the copy.
        const uint32_t blocks = working.capacity >> working.blockShift;
        if (slot && MakeGraph(slot->payload.graph, blocks, working.blockShift, 0, persistent))
        {
            FeatureLineGraph& out = slot->payload.graph.graph;
            for (int c = 0; c < 3; ++c)
                out.AddFloatChannel(persistent);
            out.Copy(working);
        }
    }
    working.Release(scratch);
    frame.Finish();
    return slot;
}
} // namespace Synthesis
