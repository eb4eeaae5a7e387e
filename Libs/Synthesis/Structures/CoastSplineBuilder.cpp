#include "Synthesis/Structures/CoastSplineBuilder.h"

#include "Synthesis/HexMap.h"
#include "Synthesis/Structures/StructureBuildRecord.h"

#include "Types/Math/Hex.h"
#include "Types/Math/TinyMT.h"

#include <algorithm>
#include <cmath>
#include <cstring>

namespace Synthesis
{
namespace
{
constexpr uint8_t kNoEdge = 12;
constexpr uint8_t kTwin[12] = {9, 10, 11, 6, 7, 8, 3, 4, 5, 0, 1, 2};
constexpr uint8_t kNext[12] = {4, 5, 3, 1, 2, 0, 11, 9, 10, 8, 6, 7};
constexpr uint8_t kPrevious[12] = {5, 3, 4, 2, 0, 1, 10, 11, 9, 7, 8, 6};

constexpr uint8_t kContour = 1u << 0;
constexpr uint8_t kClassA = 1u << 1;
constexpr uint8_t kClassB = 1u << 2;
constexpr uint8_t kEdgeClassShift = 3;

// Steps between linked hexes are at most two hexes in each coordinate.
struct EdgeLink
{
    int8_t dq;
    int8_t dr;
    uint8_t edge; // kNoEdge: none
};

// The flags of every hex are scanned several times: they sit apart from the links, which only
// hexes on a contour need (and only those are filled).
struct WorkRecord
{
    uint8_t flags[6];
};

bool HasContour(const WorkRecord& record)
{
    uint64_t all = 0;
    std::memcpy(&all, record.flags, sizeof record.flags);
    return (all & 0x010101010101ull) != 0; // kContour of each of the six edges
}

struct LinkRecord
{
    EdgeLink successor[6];
    EdgeLink predecessor[6];
};

struct HexRef
{
    int32_t q;
    int32_t r;
};

bool RuleMatches(uint32_t mask, int32_t identifier, const HexMapCell& cell)
{
    if (mask & (ClassBit(cell.primaryClass) | ClassBit(cell.secondaryClass)))
        return true;
    return identifier != -1 && (identifier == 0 || identifier == cell.identifier);
}

bool IsInside(const ContourRule& rule, const HexMapCell& cell)
{
    return RuleMatches(rule.insideMask, rule.insideIdentifier, cell);
}

// Outside is the complement of inside (whatever the inside identifier).
bool IsOutside(const ContourRule& rule, const HexMapCell& cell)
{
    return !IsInside(rule, cell);
}

struct Contours
{
    const HexMap& map;
    WorkRecord* work;
    LinkRecord* links;

    // The record of the hex (q, r) and its column, null off the map.
    WorkRecord* At(int32_t q, int32_t r, int32_t* column = nullptr) const
    {
        const HexMapCell* cell = CellAtCube(map, q, r);
        if (!cell)
            return nullptr;
        const int64_t index = cell - map.cells;
        if (column)
            *column = static_cast<int32_t>(index % map.width);
        return &work[index];
    }
    // The links of a hex that had a contour edge when links were made.
    const LinkRecord& LinksOf(const WorkRecord* record) const { return links[record - work]; }
    bool EdgeOnMap(int32_t q, int32_t r, uint32_t d) const
    {
        return CellAtCube(map, q, r) && CellAtCube(map, q + kHexSteps[d][0], r + kHexSteps[d][1]);
    }
    bool Counts(int32_t q, int32_t r, uint32_t d) const
    {
        const WorkRecord* record = At(q, r);
        return record && EdgeOnMap(q, r, d) && (record->flags[d] & kContour);
    }
};

// Candidate (a): across edge d, the half-edge `turn(twin(d))`, across its edge, its twin.
// Candidate (b): the same hex's edge `turn(d)`. (b) wins.
EdgeLink FindLink(const Contours& contours, int32_t q, int32_t r, uint32_t d, const uint8_t (&turn)[12])
{
    if (contours.Counts(q, r, turn[d]))
        return EdgeLink{0, 0, static_cast<uint8_t>(turn[d])};
    const uint8_t half = turn[kTwin[d]];
    const uint32_t across = static_cast<uint32_t>(half - 6);
    const int32_t dq = kHexSteps[d][0] + kHexSteps[across][0];
    const int32_t dr = kHexSteps[d][1] + kHexSteps[across][1];
    const uint8_t edge = kTwin[half];
    if (contours.Counts(q + dq, r + dr, edge))
        return EdgeLink{static_cast<int8_t>(dq), static_cast<int8_t>(dr), edge};
    return EdgeLink{0, 0, kNoEdge};
}

void Classify(const Contours& contours, const ContourRule& rule)
{
    const HexMap& map = contours.map;
    const uint32_t classes = rule.edgeClasses ? std::min(rule.edgeClassCount, 4u) : 0;
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x)
        {
            const HexMapCell& cell = map.cells[static_cast<int64_t>(y) * map.width + x];
            if (!IsInside(rule, cell))
                continue;
            const int32_t q = HexToCubeQ(x, y);
            WorkRecord& record = contours.work[static_cast<int64_t>(y) * map.width + x];
            for (uint32_t d = 0; d < 6; ++d)
            {
                const HexMapCell* other = CellAtCube(map, q + kHexSteps[d][0], y + kHexSteps[d][1]);
                if (!other || !IsOutside(rule, *other))
                    continue;
                uint8_t flags = kContour;
                if (RuleMatches(rule.classAMask, rule.classAIdentifier, *other))
                    flags |= kClassA;
                if (RuleMatches(rule.classBMask, rule.classBIdentifier, *other))
                    flags |= kClassB;
                uint32_t edgeClass = 0;
                for (uint32_t k = classes; k-- > 0;)
                {
                    const EdgeClassRecord& c = rule.edgeClasses[k];
                    const bool matches =
                        (c.mask & (ClassBit(other->primaryClass) | ClassBit(other->secondaryClass))) ||
                        (c.identifier != -1 && (c.identifier == 0 || c.identifier == cell.identifier)) ||
                        ((c.flags & 2u) && (cell.cliffEdges & (1u << d))) ||
                        ((c.flags & 1u) && (cell.riverEdges & (1u << d)));
                    if (matches)
                    {
                        edgeClass = k;
                        break;
                    }
                }
                record.flags[d] = static_cast<uint8_t>(flags | (1u << (kEdgeClassShift + edgeClass)));
            }
        }
}

uint8_t WrapBetween(int32_t previousColumn, int32_t column, int32_t width)
{
    if (previousColumn == 0 && column == width - 1)
        return 2;
    if (previousColumn == width - 1 && column == 0)
        return 0;
    return 1;
}

struct ChainOutput
{
    ChainRecord* chain;
    ChainEntry* entries; // where this chain's entries go
    FeatureLineGraph* graph;
    const ContourRule* rule;
};

uint32_t TraceChain(const Contours& contours, const ChainOutput& out, HexRef start, uint32_t startEdge,
                    bool& closed)
{
    const HexMap& map = contours.map;
    // Forward to the end, or round to the start.
    closed = false;
    {
        HexRef at = start;
        uint32_t edge = startEdge;
        int32_t c0 = 0;
        contours.At(start.q, start.r, &c0);
        for (uint64_t steps = 0; steps <= 6ull * static_cast<uint64_t>(map.width) * map.height; ++steps)
        {
            const WorkRecord* record = contours.At(at.q, at.r);
            const EdgeLink link = record ? contours.LinksOf(record).successor[edge] : EdgeLink{0, 0, kNoEdge};
            if (link.edge == kNoEdge)
                break;
            at = HexRef{at.q + link.dq, at.r + link.dr};
            edge = link.edge;
            if (edge != startEdge || at.r != start.r)
                continue;
            int32_t c1 = 0;
            contours.At(at.q, at.r, &c1);
            if (c0 == c1)
            {
                closed = true;
                break;
            }
        }
    }
    if (!closed)
    {
        // An open chain starts at its first edge: walk back while there is a predecessor.
        for (uint64_t steps = 0; steps <= 6ull * static_cast<uint64_t>(map.width) * map.height; ++steps)
        {
            const WorkRecord* record = contours.At(start.q, start.r);
            const EdgeLink link = record ? contours.LinksOf(record).predecessor[startEdge] : EdgeLink{0, 0, kNoEdge};
            if (link.edge == kNoEdge)
                break;
            start = HexRef{start.q + link.dq, start.r + link.dr};
            startEdge = link.edge;
        }
    }
    const uint32_t classes = out.rule->edgeClasses ? std::min(out.rule->edgeClassCount, 4u) : 0;
    uint32_t points = 0;
    uint32_t first = Links::kNoNode;
    uint32_t previous = Links::kNoNode;
    int32_t previousColumn = 0;
    HexRef at = start;
    uint32_t edge = startEdge;
    for (;;)
    {
        int32_t column = 0;
        WorkRecord* record = contours.At(at.q, at.r, &column);
        if (!record || !(record->flags[edge] & kContour))
            break;
        const uint8_t flags = record->flags[edge];
        record->flags[edge] = static_cast<uint8_t>(flags & ~kContour);
        // The hex's own cube coordinates, its column brought onto the map.
        const int32_t q = column - (at.r >> 1);
        float radius = 0.5f;
        if (flags & kClassA)
            radius -= out.rule->insetA;
        if (flags & kClassB)
            radius += out.rule->offsetB;
        const float x = static_cast<float>(q) + radius * static_cast<float>(kHexSteps[edge][0]);
        const float y = static_cast<float>(at.r) + radius * static_cast<float>(kHexSteps[edge][1]);
        if (FeatureLineGraph* graph = out.graph)
        {
            FeatureLineNode node{};
            node.position[0] = x;
            node.position[1] = y;
            node.position[2] = -x - y;
            node.position[3] = 1.0f;
            node.prev = Links::kEmpty;
            for (uint32_t& link : node.next)
                link = Links::kEmpty;
            node.component = -1;
            node.kind = 2;
            const uint32_t index = graph->AddBlock(node);
            if (index != FeatureLineGraph::kFull)
            {
                if (previous != Links::kNoNode)
                {
                    const uint8_t wrap = WrapBetween(previousColumn, column, map.width);
                    graph->NodeAt(index).next[0] = Links::Make(previous, wrap);
                    graph->NodeAt(previous).prev = Links::Make(index, Links::ReverseWrap(wrap));
                }
                for (uint32_t i = 0; i < classes; ++i)
                    if (out.rule->channels && out.rule->channels[i] < graph->floatChannelCount)
                        graph->SetFloat(index, out.rule->channels[i],
                                        (flags & (1u << (kEdgeClassShift + i))) ? 1.0f : 0.0f);
                if (first == Links::kNoNode)
                    first = index;
                previous = index;
            }
        }
        previousColumn = column;
        if (out.entries)
            out.entries[points] = ChainEntry{q, at.r, static_cast<uint8_t>(edge), 0, 0};
        ++points;
        const EdgeLink link = contours.LinksOf(record).successor[edge];
        if (link.edge == kNoEdge)
            break;
        at = HexRef{at.q + link.dq, at.r + link.dr};
        edge = link.edge;
    }
    if (out.graph && closed && first != Links::kNoNode && previous != Links::kNoNode && first != previous)
    {
        // The loop closes in the direction of the other links; its wrap from the start hex's
        // view of the last edge through the start edge's predecessor link.
        uint8_t wrap = 1;
        const WorkRecord* startRecord = contours.At(start.q, start.r);
        int32_t startColumn = 0;
        contours.At(start.q, start.r, &startColumn);
        if (startRecord && contours.LinksOf(startRecord).predecessor[startEdge].edge != kNoEdge)
        {
            const EdgeLink link = contours.LinksOf(startRecord).predecessor[startEdge];
            const int32_t r = start.r + link.dr;
            const int32_t column = (startColumn - (start.r >> 1) + link.dq) + (r >> 1);
            wrap = column < 0 ? 0 : (column >= map.width ? 2 : 1);
        }
        out.graph->NodeAt(first).next[0] = Links::Make(previous, wrap);
        out.graph->NodeAt(previous).prev = Links::Make(first, Links::ReverseWrap(wrap));
    }
    if (out.chain)
    {
        out.chain->firstNode = first == Links::kNoNode ? 0 : first;
        out.chain->entryCount = points;
        out.chain->flags = closed ? 1u : 0u;
        out.chain->first = out.entries;
    }
    return points;
}
} // namespace

ContourCounts TraceContours(ChainRecord* chains, ChainEntry* entries, FeatureLineGraph* graph, const HexMap& map,
                            const ContourRule& rule, const AllocatorRef& scratch)
{
    ContourCounts counts;
    if (map.width <= 0 || map.height <= 0 || !map.cells)
        return counts;
    const bool marked = scratch.PushMark(true);
    const uint64_t hexes = static_cast<uint64_t>(map.width) * static_cast<uint64_t>(map.height);
    auto* work = scratch.AllocateArray<WorkRecord>(hexes, 16);
    auto* links = work ? scratch.AllocateArray<LinkRecord>(hexes, 16) : nullptr;
    if (work && links)
    {
        std::memset(static_cast<void*>(work), 0, sizeof(WorkRecord) * hexes);
        const Contours contours{map, work, links};
        Classify(contours, rule);
        for (int32_t y = 0; y < map.height; ++y)
            for (int32_t x = 0; x < map.width; ++x)
            {
                const int64_t index = static_cast<int64_t>(y) * map.width + x;
                const WorkRecord& record = work[index];
                if (!HasContour(record))
                    continue;
                LinkRecord& linked = links[index];
                const int32_t q = HexToCubeQ(x, y);
                for (uint32_t d = 0; d < 6; ++d)
                    if (record.flags[d] & kContour)
                    {
                        linked.successor[d] = FindLink(contours, q, y, d, kNext);
                        linked.predecessor[d] = FindLink(contours, q, y, d, kPrevious);
                    }
                    else
                        linked.successor[d] = linked.predecessor[d] = EdgeLink{0, 0, kNoEdge};
            }
        for (int32_t y = 0; y < map.height; ++y)
            for (int32_t x = 0; x < map.width; ++x)
                for (uint32_t d = 0; d < 6; ++d)
                {
                    const WorkRecord& record = work[static_cast<int64_t>(y) * map.width + x];
                    if (d == 0 && !HasContour(record))
                        break; // most hexes are not on a contour
                    if (!(record.flags[d] & kContour))
                        continue;
                    const ChainOutput out{chains ? &chains[counts.chains] : nullptr,
                                          entries ? entries + counts.points : nullptr, graph, &rule};
                    bool closed = false;
                    counts.points += TraceChain(contours, out, HexRef{HexToCubeQ(x, y), y}, d, closed);
                    ++counts.chains;
                }
    }
    scratch.Free(links);
    scratch.Free(work);
    if (marked)
        scratch.PopMark();
    if (graph)
        graph->LinkBack();
    return counts;
}

namespace
{
struct JitterSource
{
    Math::TinyMT random;
    FeatureLineGraph* graph;
    const uint32_t* channels;
    uint32_t count;
    float amplitudes[3][kMaxJitterRecords];
    uint32_t cursor = 0;

    float Draw()
    {
        while (cursor < graph->capacity && !graph->nodes[cursor].kind)
            ++cursor;
        const float a = random.NextFloat();
        const float b = random.NextFloat();
        const float c = random.NextFloat();
        float sum = 0.0f;
        if (cursor < graph->capacity)
        {
            const uint32_t n = cursor;
            const float ch1 = graph->GetFloat(n, 1), ch2 = graph->GetFloat(n, 2), ch3 = graph->GetFloat(n, 3);
            for (uint32_t j = 0; j < count; ++j)
            {
                const float g = channels[j] < graph->floatChannelCount ? graph->GetFloat(n, channels[j]) : 0.0f;
                sum += g * (ch1 * (2.0f * a - 1.0f) * amplitudes[0][j] + ch2 * (2.0f * b - 1.0f) * amplitudes[1][j] +
                            ch3 * (2.0f * c - 1.0f) * amplitudes[2][j]);
            }
        }
        ++cursor;
        return sum;
    }
};

Float2 LinkedPosition(const FeatureLineGraph& graph, uint32_t link, uint32_t self, Float2 wrap)
{
    if (!Links::IsSet(link) || Links::Index(link) >= graph.capacity)
        return Float2{graph.nodes[self].position[0], graph.nodes[self].position[1]};
    const float shift = static_cast<float>(static_cast<int32_t>(Links::Wrap(link)) - 1);
    const FeatureLineNode& other = graph.nodes[Links::Index(link)];
    return Float2{other.position[0] + shift * wrap.x, other.position[1] + shift * wrap.y};
}

void JitterSideways(FeatureLineGraph& graph, JitterSource& source, Float2 wrap)
{
    const ZhqMatrixRow quarter = Math::CubeCoordinateRotation(1.5707964f);
    for (uint32_t i = 0; i < graph.capacity; ++i)
    {
        FeatureLineNode& node = graph.nodes[i];
        if (!node.kind)
            continue;
        // A node without a first child is skipped unless its parent is node 0; it makes no
        // draw, so the draws after it read the channels of nodes behind the one being moved.
        if (!Links::IsSet(node.next[0]) && !(Links::IsSet(node.prev) && Links::Index(node.prev) == 0))
            continue;
        const Float2 parent = LinkedPosition(graph, node.prev, i, wrap);
        const Float2 child = LinkedPosition(graph, node.next[0], i, wrap);
        const float dx = parent.x - child.x, dy = parent.y - child.y, dz = -dx - dy;
        const float rx = dx * quarter.mRow0.x + dy * quarter.mRow1.x + dz * quarter.mRow2.x;
        const float ry = dx * quarter.mRow0.y + dy * quarter.mRow1.y + dz * quarter.mRow2.y;
        const float rz = dx * quarter.mRow0.z + dy * quarter.mRow1.z + dz * quarter.mRow2.z;
        const float length = std::sqrt(rx * rx + ry * ry + rz * rz);
        const float scale = length > 0.0f ? 1.4142135f / length : 0.0f;
        const float amount = source.Draw();
        node.position[0] += rx * scale * amount;
        node.position[1] += ry * scale * amount;
        node.position[2] = -node.position[0] - node.position[1];
    }
}

void ModulateChannel(FeatureLineGraph& graph, uint32_t channel, JitterSource& source)
{
    for (uint32_t i = 0; i < graph.capacity; ++i)
        if (graph.nodes[i].kind)
        {
            const float amount = source.Draw();
            graph.SetFloat(i, channel, graph.GetFloat(i, channel) * (1.0f + amount));
        }
}

} // namespace

StructureSlot* StructureStore::BuildCoastSplines(const CoastDescription& description,
                                                 const StructureBuildRecord& build, const AllocatorRef& persistent,
                                                 const AllocatorRef& scratch, LogLines* log, const char* name)
{
    StructureBuild frame(persistent, scratch, log, name);
    const HexMap& map = build.hexMap;
    const ContourRule& rule = description.rule;
    const ContourCounts counted = TraceContours(nullptr, nullptr, nullptr, map, rule, scratch);
    StructureSlot* copySlot = Append(description.copyId, PayloadKind::FeatureLineGraph);
    StructureSlot* graphSlot = Append(description.graphId, PayloadKind::FeatureLineGraph);
    StructureSlot* chainSlot = Append(description.chainIndexId, PayloadKind::ChainIndex);
    // Levels past 16 would overflow the 24-bit node index of any real map.
    const uint32_t k = std::min(description.levels, 16u);
    if (!copySlot || !graphSlot || !chainSlot ||
        !MakeGraph(copySlot->payload.graph, counted.points, k, 0, persistent) ||
        !MakeGraph(graphSlot->payload.graph, counted.points, k, 0, persistent) ||
        !MakeChainIndex(chainSlot->payload.chainIndex, counted.chains, counted.points, 1u << k, 1, persistent))
    {
        frame.Finish();
        return graphSlot;
    }
    FeatureLineGraph& graph = graphSlot->payload.graph.graph;
    FeatureLineGraph& copy = copySlot->payload.graph.graph;
    for (uint32_t c = 0; c < FeatureLineGraph::kChannels; ++c)
        graph.AddFloatChannel(persistent);
    ChainIndexPayload& index = chainSlot->payload.chainIndex;
    TraceContours(index.chains, index.entries, &graph, map, rule, scratch);
    if (graph.capacity && copy.nodes && graph.nodes)
        std::memcpy(copy.nodes, graph.nodes, static_cast<size_t>(graph.capacity) * sizeof(FeatureLineNode));
    copy.blocksUsed = graph.blocksUsed;

    graph.ComputeTurn(3);
    graph.ComputeTurn(2);
    graph.ComputeTurn(1);
    const uint32_t v = description.jitter && rule.channels ? std::min(description.jitterCount, kMaxJitterRecords) : 0;
    for (uint32_t i = 0; i < graph.capacity; ++i)
    {
        if (!graph.nodes[i].kind)
            continue;
        float sum = 0.0f;
        for (uint32_t j = 0; j < v; ++j)
            if (rule.channels[j] < graph.floatChannelCount)
                sum += description.jitter[j][0] * graph.GetFloat(i, rule.channels[j]);
        graph.SetFloat(i, 0, sum);
        const float convex = graph.GetFloat(i, 1) > 0.3f ? 1.0f : 0.0f;
        const float concave = graph.GetFloat(i, 3) < -0.3f ? 1.0f : 0.0f;
        graph.SetFloat(i, 1, convex);
        graph.SetFloat(i, 3, concave);
        graph.SetFloat(i, 2, std::max(0.0f, 1.0f - convex - concave));
    }

    JitterSource sideways{Math::TinyMT(234233), &graph, rule.channels, v, {}, 0};
    JitterSource modulation{Math::TinyMT(348934), &graph, rule.channels, v, {}, 0};
    float jitter[3][kMaxJitterRecords] = {};
    float modulate[3][kMaxJitterRecords] = {};
    for (uint32_t j = 0; j < v; ++j)
        for (int i = 0; i < 3; ++i)
        {
            jitter[i][j] = description.jitter[j][1 + i];
            modulate[i][j] = description.jitter[j][7 + i];
        }
    const Float2 wrap{static_cast<float>(map.width), 0.0f};
    LineFilter channelFilters[FeatureLineGraph::kChannels];
    for (uint32_t c = 0; c < FeatureLineGraph::kChannels; ++c)
        channelFilters[c] = c >= 1 && c <= 3 ? LineFilter{1, 4, {0.0f, 0.25f, 0.5f, 0.25f, 0.0f}, 0.5f, 0.5f}
                                             : LineFilter::Identity();
    const LineFilter positionFilter{0, 5, {-0.125f, 0.3125f, 0.625f, 0.3125f, -0.125f}, 0.5f, 0.5f};
    while (graph.blockShift > 0)
    {
        for (uint32_t j = 0; j < v; ++j)
            for (int i = 0; i < 3; ++i)
            {
                sideways.amplitudes[i][j] = jitter[i][j] - 1.0f;
                modulation.amplitudes[i][j] = modulate[i][j] - 1.0f;
            }
        if (!graph.Subdivide(channelFilters, positionFilter, wrap, scratch) ||
            !copy.Subdivide(LineFilter::Identity(), positionFilter, wrap, scratch))
            break;
        sideways.cursor = 0;
        JitterSideways(graph, sideways, wrap);
        modulation.cursor = 0;
        ModulateChannel(graph, 0, modulation);
        for (uint32_t j = 0; j < v; ++j)
            for (int i = 0; i < 3; ++i)
            {
                jitter[i][j] = std::pow(jitter[i][j], description.jitter[j][4 + i]);
                modulate[i][j] = std::pow(modulate[i][j], description.jitter[j][10 + i]);
            }
    }
    graph.TransformPositions(description.toWorld);
    copy.TransformPositions(description.toWorld);
    graph.componentCount = 1;
    copy.componentCount = 1;
    frame.Finish();
    return graphSlot;
}
} // namespace Synthesis
