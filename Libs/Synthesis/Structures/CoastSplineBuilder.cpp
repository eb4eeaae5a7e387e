#include "Synthesis/Structures/CoastSplineBuilder.h"

#include "Synthesis/HexMap.h"
#include "Synthesis/Structures/StructureBuildRecord.h"

#include "Types/Math/Hex.h"
#include "Types/Math/TinyMT.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <optional>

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


struct Contours
{
    const HexMap& map;
    WorkRecord* work;
    LinkRecord* links;      // one record per hex with a contour edge
    const uint32_t* linkOf; // per hex: its record in links

    // The index of hex (q, r) by the map's own rule (the column wrapped when the map wraps),
    // -1 off the map. Index arithmetic rather than the map's cell lookup: the tracing asks for
    // neighbours millions of times and the column is nearly always on the map already.
    int64_t IndexOf(int32_t q, int32_t r) const
    {
        if (r < 0 || r >= map.height)
            return -1;
        int32_t x = CubeToHexX(q, r);
        const int32_t width = map.width;
        if (x < 0 || x >= width)
        {
            if (!map.wrapX)
                return -1;
            x %= width;
            if (x < 0)
                x += width;
        }
        return static_cast<int64_t>(r) * width + x;
    }
    // The record of the hex (q, r) and its column, null off the map.
    WorkRecord* At(int32_t q, int32_t r, int32_t* column = nullptr) const
    {
        const int64_t index = IndexOf(q, r);
        if (index < 0)
            return nullptr;
        if (column)
            *column = static_cast<int32_t>(index - static_cast<int64_t>(r) * map.width);
        return &work[index];
    }
    // The links of a hex that had a contour edge when links were made.
    const LinkRecord& LinksOf(const WorkRecord* record) const { return links[linkOf[record - work]]; }
    bool Counts(int32_t q, int32_t r, uint32_t d) const
    {
        const WorkRecord* record = At(q, r);
        // Classify marks only edges whose far hex is on the map.
        return record && (record->flags[d] & kContour);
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

// inside: one byte per hex, filled here, so each hex's rule is read once rather than once
// for itself and once for each of its neighbours.
void Classify(const Contours& contours, const ContourRule& rule, uint8_t* inside)
{
    const HexMap& map = contours.map;
    const uint32_t classes = rule.edgeClasses ? std::min(rule.edgeClassCount, 4u) : 0;
    const int64_t hexes = static_cast<int64_t>(map.width) * map.height;
    // Outside is the complement of inside (whatever the inside identifier).
    for (int64_t i = 0; i < hexes; ++i)
        inside[i] = IsInside(rule, map.cells[i]) ? 1 : 0;
    // Away from the map's border a neighbour is a fixed step in the cell array, by row parity.
    int64_t steps[2][6];
    for (int32_t parity = 0; parity < 2; ++parity)
        for (uint32_t d = 0; d < 6; ++d)
        {
            const int32_t dr = kHexSteps[d][1];
            const int32_t dx = kHexSteps[d][0] + ((parity + dr) >> 1) - (parity >> 1);
            steps[parity][d] = static_cast<int64_t>(dr) * map.width + dx;
        }
    for (int32_t y = 0; y < map.height; ++y)
        for (int32_t x = 0; x < map.width; ++x)
        {
            const int64_t index = static_cast<int64_t>(y) * map.width + x;
            if (!inside[index])
                continue;
            const bool border = y == 0 || y == map.height - 1 || x == 0 || x == map.width - 1;
            if (!border)
            {
                const int64_t* step = steps[y & 1];
                if (inside[index + step[0]] & inside[index + step[1]] & inside[index + step[2]] &
                    inside[index + step[3]] & inside[index + step[4]] & inside[index + step[5]])
                    continue; // no outside neighbour: no contour edge
            }
            const HexMapCell& cell = map.cells[index];
            const int32_t q = HexToCubeQ(x, y);
            WorkRecord& record = contours.work[index];
            for (uint32_t d = 0; d < 6; ++d)
            {
                const int64_t far =
                    border ? contours.IndexOf(q + kHexSteps[d][0], y + kHexSteps[d][1]) : index + steps[y & 1][d];
                if (far < 0 || inside[far])
                    continue;
                const HexMapCell* other = &map.cells[far];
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

namespace
{
// The contour edges classified and linked once; traced once to count and once to fill.
class PreparedContours
{
public:
    PreparedContours(const HexMap& map, const ContourRule& rule, const AllocatorRef& scratch)
        : m_rMap(map), m_rRule(rule), m_rScratch(scratch)
    {
        if (map.width <= 0 || map.height <= 0 || !map.cells)
            return;
        m_bMarked = scratch.PushMark(true);
        m_uHexes = static_cast<uint64_t>(map.width) * static_cast<uint64_t>(map.height);
        m_pWork = scratch.AllocateArray<WorkRecord>(m_uHexes, 16);
        m_pSaved = m_pWork ? scratch.AllocateArray<WorkRecord>(m_uHexes, 16) : nullptr;
        m_pLinkOf = m_pSaved ? scratch.AllocateArray<uint32_t>(m_uHexes, 16) : nullptr;
        if (!m_pLinkOf)
            return;
        std::memset(static_cast<void*>(m_pWork), 0, sizeof(WorkRecord) * m_uHexes);
        // The inside bytes borrow the saved copy's memory until the flags are saved there.
        Classify(Contours{map, m_pWork, nullptr, nullptr}, rule, reinterpret_cast<uint8_t*>(m_pSaved));
        // Links only for the hexes on a contour, a small part of the map.
        uint32_t linked = 0;
        for (uint64_t i = 0; i < m_uHexes; ++i)
            m_pLinkOf[i] = HasContour(m_pWork[i]) ? linked++ : 0;
        m_pLinks = scratch.AllocateArray<LinkRecord>(linked ? linked : 1, 16);
        if (!m_pLinks)
            return;
        const Contours contours{map, m_pWork, m_pLinks, m_pLinkOf};
        for (int32_t y = 0; y < map.height; ++y)
            for (int32_t x = 0; x < map.width; ++x)
            {
                const int64_t index = static_cast<int64_t>(y) * map.width + x;
                const WorkRecord& record = m_pWork[index];
                if (!HasContour(record))
                    continue;
                LinkRecord& links = m_pLinks[m_pLinkOf[index]];
                const int32_t q = HexToCubeQ(x, y);
                for (uint32_t d = 0; d < 6; ++d)
                    if (record.flags[d] & kContour)
                    {
                        links.successor[d] = FindLink(contours, q, y, d, kNext);
                        links.predecessor[d] = FindLink(contours, q, y, d, kPrevious);
                    }
                    else
                        links.successor[d] = links.predecessor[d] = EdgeLink{0, 0, kNoEdge};
            }
        std::memcpy(static_cast<void*>(m_pSaved), m_pWork, sizeof(WorkRecord) * m_uHexes);
        m_bReady = true;
    }
    ~PreparedContours()
    {
        m_rScratch.Free(m_pLinks);
        m_rScratch.Free(m_pLinkOf);
        m_rScratch.Free(m_pSaved);
        m_rScratch.Free(m_pWork);
        if (m_bMarked)
            m_rScratch.PopMark();
    }
    PreparedContours(const PreparedContours&) = delete;
    PreparedContours& operator=(const PreparedContours&) = delete;

    // Every chain in scan order; with no outputs it only counts. Each trace starts from the
    // classified edges again.
    ContourCounts Trace(ChainRecord* chains, ChainEntry* entries, FeatureLineGraph* graph)
    {
        ContourCounts counts;
        if (!m_bReady)
            return counts;
        if (m_bTraced)
            std::memcpy(static_cast<void*>(m_pWork), m_pSaved, sizeof(WorkRecord) * m_uHexes);
        m_bTraced = true;
        const HexMap& map = m_rMap;
        const Contours contours{map, m_pWork, m_pLinks, m_pLinkOf};
        for (int32_t y = 0; y < map.height; ++y)
            for (int32_t x = 0; x < map.width; ++x)
                for (uint32_t d = 0; d < 6; ++d)
                {
                    const WorkRecord& record = m_pWork[static_cast<int64_t>(y) * map.width + x];
                    if (d == 0 && !HasContour(record))
                        break; // most hexes are not on a contour
                    if (!(record.flags[d] & kContour))
                        continue;
                    const ChainOutput out{chains ? &chains[counts.chains] : nullptr,
                                          entries ? entries + counts.points : nullptr, graph, &m_rRule};
                    bool closed = false;
                    counts.points += TraceChain(contours, out, HexRef{HexToCubeQ(x, y), y}, d, closed);
                    ++counts.chains;
                }
        return counts;
    }

private:
    const HexMap& m_rMap;
    const ContourRule& m_rRule;
    const AllocatorRef& m_rScratch;
    bool m_bMarked = false;
    bool m_bReady = false;
    bool m_bTraced = false;
    uint64_t m_uHexes = 0;
    WorkRecord* m_pWork = nullptr;
    LinkRecord* m_pLinks = nullptr;
    uint32_t* m_pLinkOf = nullptr;
    WorkRecord* m_pSaved = nullptr; // the classified flags, for the next trace
};
} // namespace

ContourCounts TraceContours(ChainRecord* chains, ChainEntry* entries, FeatureLineGraph* graph, const HexMap& map,
                            const ContourRule& rule, const AllocatorRef& scratch)
{
    ContourCounts counts;
    {
        PreparedContours prepared(map, rule, scratch);
        counts = prepared.Trace(chains, entries, graph);
    }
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
    // The contours are classified once for both passes, unless the scratch arena is also the
    // persistent one: its mark would then take the graphs made in between with it.
    const bool shareScratch = scratch.arena && scratch.arena == persistent.arena;
    std::optional<PreparedContours> prepared;
    if (!shareScratch)
        prepared.emplace(map, rule, scratch);
    const ContourCounts counted =
        prepared ? prepared->Trace(nullptr, nullptr, nullptr) : TraceContours(nullptr, nullptr, nullptr, map, rule, scratch);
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
    if (prepared)
    {
        prepared->Trace(index.chains, index.entries, &graph);
        prepared.reset();
        graph.LinkBack();
    }
    else
    {
        TraceContours(index.chains, index.entries, &graph, map, rule, scratch);
    }
    if (graph.capacity && copy.nodes && graph.nodes)
        std::memcpy(copy.nodes, graph.nodes, static_cast<size_t>(graph.capacity) * sizeof(FeatureLineNode));
    copy.blocksUsed = graph.blocksUsed;

    graph.ComputeTurn({3, 2, 1});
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
