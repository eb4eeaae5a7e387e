#include "Synthesis/Structures/CoastSplineBuilder.h"

#include "Synthesis/HexMap.h"
#include "Synthesis/Structures/StructureBuildRecord.h"

#include "Types/Math/Hex.h"
#include "Types/Math/TinyMT.h"

#include <algorithm>
#include <bit>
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
constexpr uint8_t kEdgeClassShift = 3; // bits 3-6
// Set on an edge once a chain has taken it; kContour stays, so links can be found from the
// classified edges at any point of the trace.
constexpr uint8_t kTaken = 1u << 7;

// Steps between linked hexes are at most two hexes in each coordinate.
struct EdgeLink
{
    int8_t dq;
    int8_t dr;
    uint8_t edge; // kNoEdge: none
};

// The classified edges of one hex.
struct WorkRecord
{
    uint8_t flags[6];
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

struct Contours
{
    const HexMap& map;
    WorkRecord* work;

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
    bool Counts(int32_t q, int32_t r, uint32_t d) const
    {
        const WorkRecord* record = At(q, r);
        // Classify marks only edges whose far hex is on the map.
        return record && (record->flags[d] & kContour);
    }
};

// Candidate (a): across edge d, the half-edge `turn(twin(d))`, across its edge, its twin.
// Candidate (b): the same hex's edge `turn(d)`. (b) wins.
EdgeLink FindLink(const Contours& contours, const WorkRecord& record, int32_t q, int32_t r, uint32_t d,
                  const uint8_t (&turn)[12])
{
    if (record.flags[turn[d]] & kContour)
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

// What classifying finds besides the edges' flags: the hexes with a contour edge in scan
// order and the number of contour edges.
struct ContourHexes
{
    uint32_t* hexes;
    uint32_t count;
    uint64_t edges;
};

// inside: one byte per hex, filled here, so each hex's rule is read once rather than once
// for itself and once for each of its neighbours; rowMasks: one byte per column.
void Classify(const Contours& contours, const ContourRule& rule, uint8_t* inside, uint8_t* rowMasks,
              ContourHexes& found)
{
    const HexMap& map = contours.map;
    const uint32_t classes = rule.edgeClasses ? std::min(rule.edgeClassCount, 4u) : 0;
    const int64_t hexes = static_cast<int64_t>(map.width) * map.height;
    // Outside is the complement of inside (whatever the inside identifier). The inside rule's
    // test (RuleMatches) without branches: on a coast map the answer changes from hex to hex.
    const uint32_t insideMask = rule.insideMask;
    const int32_t insideIdentifier = rule.insideIdentifier;
    const bool anyIdentifier = insideIdentifier == 0;
    const bool someIdentifier = insideIdentifier != -1 && !anyIdentifier;
    for (int64_t i = 0; i < hexes; ++i)
    {
        const HexMapCell& cell = map.cells[i];
        const uint32_t primary = static_cast<uint32_t>(cell.primaryClass);
        const uint32_t secondary = static_cast<uint32_t>(cell.secondaryClass);
        const uint32_t bits =
            (primary < 32 ? 1u << (primary & 31) : 0u) | (secondary < 32 ? 1u << (secondary & 31) : 0u);
        inside[i] = static_cast<uint8_t>(((insideMask & bits) != 0) | anyIdentifier |
                                         (someIdentifier & (cell.identifier == insideIdentifier)));
    }
    // Away from the map's border a neighbour is a fixed step in the cell array, by row parity.
    int64_t steps[2][6];
    for (int32_t parity = 0; parity < 2; ++parity)
        for (uint32_t d = 0; d < 6; ++d)
        {
            const int32_t dr = kHexSteps[d][1];
            const int32_t dx = kHexSteps[d][0] + ((parity + dr) >> 1) - (parity >> 1);
            steps[parity][d] = static_cast<int64_t>(dr) * map.width + dx;
        }
    const int32_t width = map.width;
    for (int32_t y = 0; y < map.height; ++y)
    {
        // Per hex of the row one bit per direction whose neighbour is on the map and outside,
        // 0 for outside hexes. Away from the border without a branch, in a loop the compiler
        // runs several hexes at a time: along a coast the neighbours go either way.
        const int64_t rowStart = static_cast<int64_t>(y) * width;
        const uint8_t* row = inside + rowStart;
        const int64_t* step = steps[y & 1];
        const bool borderRow = y == 0 || y == map.height - 1;
        if (!borderRow && width > 2)
        {
            const uint8_t *n0 = row + step[0], *n1 = row + step[1], *n2 = row + step[2];
            const uint8_t *n3 = row + step[3], *n4 = row + step[4], *n5 = row + step[5];
            for (int32_t x = 1; x < width - 1; ++x)
            {
                const uint8_t outside = static_cast<uint8_t>((n0[x] ^ 1) | (n1[x] ^ 1) << 1 | (n2[x] ^ 1) << 2 |
                                                             (n3[x] ^ 1) << 3 | (n4[x] ^ 1) << 4 | (n5[x] ^ 1) << 5);
                rowMasks[x] = static_cast<uint8_t>(outside & (0 - row[x]));
            }
        }
        for (int32_t x = 0; x < width; ++x)
            if (borderRow || x == 0 || x == width - 1)
            {
                uint32_t outside = 0;
                const int32_t q = HexToCubeQ(x, y);
                for (uint32_t d = 0; d < 6; ++d)
                {
                    const int64_t far = contours.IndexOf(q + kHexSteps[d][0], y + kHexSteps[d][1]);
                    outside |= static_cast<uint32_t>(far >= 0 && !inside[far]) << d;
                }
                rowMasks[x] = static_cast<uint8_t>(outside & (0u - row[x]));
            }
        for (int32_t x = 0; x < width; ++x)
        {
            uint32_t outside = rowMasks[x];
            if (!outside)
                continue; // outside, or no outside neighbour: no contour edge
            const int64_t index = rowStart + x;
            const bool border = borderRow || x == 0 || x == width - 1;
            const int32_t q = HexToCubeQ(x, y);
            int64_t far[6];
            for (uint32_t d = 0; d < 6; ++d)
                far[d] = border ? contours.IndexOf(q + kHexSteps[d][0], y + kHexSteps[d][1]) : index + step[d];
            const HexMapCell& cell = map.cells[index];
            WorkRecord& record = contours.work[index];
            for (; outside; outside &= outside - 1)
            {
                const uint32_t d = static_cast<uint32_t>(std::countr_zero(outside));
                const HexMapCell* other = &map.cells[far[d]];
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
                ++found.edges;
            }
            found.hexes[found.count++] = static_cast<uint32_t>(index);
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

// One chain as traced: its entries' place in the trace's lists, and how it closes.
struct TracedChain
{
    uint32_t firstEntry;
    uint32_t entryCount;
    uint8_t closed;
    uint8_t closingWrap; // the wrap of the link from the first entry back to the last
};

// Where one trace writes: every chain's entries in order with the flags of their edges.
struct TraceLists
{
    ChainEntry* entries;
    uint8_t* edgeFlags;
    TracedChain* chains;
};

// Takes the edges from (hex, edge) on into the lists from `at`, clearing each, until an edge
// already taken, the chain's end, or its start again: whether the start was reached.
struct EmitResult
{
    uint32_t count;
    bool backAtStart;
    bool atEnd; // no successor
    HexRef hex; // where it stopped: the edge it did not take
    uint32_t edge;
};

EmitResult EmitChain(const Contours& contours, const TraceLists& lists, uint32_t at, HexRef hex, uint32_t edge,
                     const HexRef* start, uint32_t startEdge, int32_t startColumn)
{
    EmitResult result{0, false, false, hex, edge};
    for (;;)
    {
        int32_t column = 0;
        WorkRecord* record = contours.At(hex.q, hex.r, &column);
        if (!record || (record->flags[edge] & (kContour | kTaken)) != kContour)
            break;
        const uint8_t flags = record->flags[edge];
        record->flags[edge] = static_cast<uint8_t>(flags | kTaken);
        // The hex's own cube coordinates, its column brought onto the map.
        lists.entries[at + result.count] = ChainEntry{column - (hex.r >> 1), hex.r, static_cast<uint8_t>(edge), 0, 0};
        lists.edgeFlags[at + result.count] = flags;
        ++result.count;
        const EdgeLink link = FindLink(contours, *record, hex.q, hex.r, edge, kNext);
        if (link.edge == kNoEdge)
        {
            result.atEnd = true;
            break;
        }
        hex = HexRef{hex.q + link.dq, hex.r + link.dr};
        edge = link.edge;
        if (start && edge == startEdge && hex.r == start->r)
        {
            int32_t c1 = 0;
            contours.At(hex.q, hex.r, &c1);
            if (c1 == startColumn)
            {
                result.backAtStart = true;
                break;
            }
        }
    }
    result.hex = hex;
    result.edge = edge;
    return result;
}

// Follows the chain through the edge at `start` into the lists from `at`. A chain that comes
// round to `start` is a loop and starts there; any other starts at its first edge. Loops are
// the common case, so the walk that finds one also takes its edges.
TracedChain TraceChain(const Contours& contours, const TraceLists& lists, uint32_t at, HexRef start, uint32_t startEdge)
{
    const HexMap& map = contours.map;
    const uint64_t limit = 6ull * static_cast<uint64_t>(map.width) * map.height;
    TracedChain chain{at, 0, 0, 1};
    int32_t c0 = 0;
    contours.At(start.q, start.r, &c0);
    const EmitResult first = EmitChain(contours, lists, at, start, startEdge, &start, startEdge, c0);
    bool closed = first.backAtStart;
    if (!closed && !first.atEnd)
    {
        // Stopped on an edge another chain took: the links alone say whether this one closes.
        HexRef hex = first.hex;
        uint32_t edge = first.edge;
        for (uint64_t steps = first.count; steps <= limit; ++steps)
        {
            if (edge == startEdge && hex.r == start.r)
            {
                int32_t c1 = 0;
                contours.At(hex.q, hex.r, &c1);
                if (c0 == c1)
                {
                    closed = true;
                    break;
                }
            }
            const WorkRecord* record = contours.At(hex.q, hex.r);
            const EdgeLink link =
                record ? FindLink(contours, *record, hex.q, hex.r, edge, kNext) : EdgeLink{0, 0, kNoEdge};
            if (link.edge == kNoEdge)
                break;
            hex = HexRef{hex.q + link.dq, hex.r + link.dr};
            edge = link.edge;
        }
    }
    chain.entryCount = first.count;
    if (!closed)
    {
        // Give the edges back and start again from the chain's first edge: walk back while
        // there is a predecessor.
        for (uint32_t i = 0; i < first.count; ++i)
        {
            const ChainEntry& entry = lists.entries[at + i];
            contours.work[static_cast<int64_t>(entry.r) * map.width + CubeToHexX(entry.q, entry.r)].flags[entry.edge] =
                lists.edgeFlags[at + i];
        }
        for (uint64_t steps = 0; steps <= limit; ++steps)
        {
            const WorkRecord* record = contours.At(start.q, start.r);
            const EdgeLink link =
                record ? FindLink(contours, *record, start.q, start.r, startEdge, kPrevious) : EdgeLink{0, 0, kNoEdge};
            if (link.edge == kNoEdge)
                break;
            start = HexRef{start.q + link.dq, start.r + link.dr};
            startEdge = link.edge;
        }
        chain.entryCount = EmitChain(contours, lists, at, start, startEdge, nullptr, 0, 0).count;
        return chain;
    }
    chain.closed = 1;
    // The loop closes in the direction of the other links; its wrap from the start hex's view
    // of the last edge through the start edge's predecessor link.
    const WorkRecord* startRecord = contours.At(start.q, start.r);
    const EdgeLink link = startRecord ? FindLink(contours, *startRecord, start.q, start.r, startEdge, kPrevious)
                                      : EdgeLink{0, 0, kNoEdge};
    if (link.edge != kNoEdge)
    {
        const int32_t r = start.r + link.dr;
        const int32_t column = (c0 - (start.r >> 1) + link.dq) + (r >> 1);
        chain.closingWrap = column < 0 ? 0 : (column >= map.width ? 2 : 1);
    }
    return chain;
}

// The traced chains as the graph's nodes: one block a point, the point in the block's last
// slot, each link written from both of its ends.
void FillGraph(FeatureLineGraph& graph, const TraceLists& lists, uint32_t chainCount, uint32_t points,
               const ContourRule& rule, int32_t width)
{
    const uint32_t blockSize = 1u << graph.blockShift;
    const uint32_t base = graph.blocksUsed;
    if ((static_cast<uint64_t>(base) + points) * blockSize > graph.capacity)
        return; // the caller sized the graph for another map
    const auto slotOf = [&](uint32_t point) { return (base + point) * blockSize + blockSize - 1; };
    for (uint32_t c = 0; c < graph.floatChannelCount; ++c)
        if (graph.floatChannels[c].values)
            std::memset(graph.floatChannels[c].values + static_cast<size_t>(base) * blockSize, 0,
                        sizeof(float) * static_cast<size_t>(points) * blockSize);
    for (uint32_t c = 0; c < graph.intChannelCount; ++c)
        if (graph.intChannels[c].values)
            std::memset(graph.intChannels[c].values + static_cast<size_t>(base) * blockSize, 0,
                        sizeof(uint32_t) * static_cast<size_t>(points) * blockSize);
    FeatureLineNode empty{};
    empty.position[3] = 1.0f;
    empty.prev = Links::kEmpty;
    for (uint32_t& link : empty.next)
        link = Links::kEmpty;
    FeatureLineNode node = empty;
    node.component = -1;
    node.kind = 2;
    const uint32_t classes = rule.edgeClasses ? std::min(rule.edgeClassCount, 4u) : 0;
    for (uint32_t c = 0; c < chainCount; ++c)
    {
        const TracedChain& chain = lists.chains[c];
        for (uint32_t i = 0; i < chain.entryCount; ++i)
        {
            const uint32_t point = chain.firstEntry + i;
            const ChainEntry& entry = lists.entries[point];
            const uint8_t flags = lists.edgeFlags[point];
            float radius = 0.5f;
            if (flags & kClassA)
                radius -= rule.insetA;
            if (flags & kClassB)
                radius += rule.offsetB;
            const float x = static_cast<float>(entry.q) + radius * static_cast<float>(kHexSteps[entry.edge][0]);
            const float y = static_cast<float>(entry.r) + radius * static_cast<float>(kHexSteps[entry.edge][1]);
            const int32_t column = CubeToHexX(entry.q, entry.r);
            node.position[0] = x;
            node.position[1] = y;
            node.position[2] = -x - y;
            node.next[0] = Links::kEmpty;
            node.prev = Links::kEmpty;
            if (i > 0)
            {
                const ChainEntry& before = lists.entries[point - 1];
                node.next[0] =
                    Links::Make(slotOf(point - 1), WrapBetween(CubeToHexX(before.q, before.r), column, width));
            }
            if (i + 1 < chain.entryCount)
            {
                const ChainEntry& after = lists.entries[point + 1];
                node.prev = Links::Make(slotOf(point + 1),
                                        Links::ReverseWrap(WrapBetween(column, CubeToHexX(after.q, after.r), width)));
            }
            const uint32_t slot = slotOf(point);
            for (uint32_t s = slot + 1 - blockSize; s < slot; ++s)
                graph.nodes[s] = empty;
            graph.nodes[slot] = node;
            for (uint32_t k = 0; k < classes; ++k)
                if (rule.channels && rule.channels[k] < graph.floatChannelCount &&
                    graph.floatChannels[rule.channels[k]].values)
                    graph.SetFloat(slot, rule.channels[k], (flags & (1u << (kEdgeClassShift + k))) ? 1.0f : 0.0f);
        }
        if (chain.closed && chain.entryCount > 1)
        {
            const uint32_t first = slotOf(chain.firstEntry), last = slotOf(chain.firstEntry + chain.entryCount - 1);
            graph.NodeAt(first).next[0] = Links::Make(last, chain.closingWrap);
            graph.NodeAt(last).prev = Links::Make(first, Links::ReverseWrap(chain.closingWrap));
        }
    }
    graph.blocksUsed = base + points;
}
} // namespace

namespace
{
// The contour edges classified, then traced once into scratch lists, each link found as the
// trace reaches its edge (about one look-up an edge); the counts size the outputs, which are
// then written from the lists.
class PreparedContours
{
public:
    PreparedContours(const HexMap& map, const ContourRule& rule, const AllocatorRef& scratch)
        : m_rMap(map), m_rRule(rule), m_rScratch(scratch)
    {
        if (map.width <= 0 || map.height <= 0 || !map.cells)
            return;
        m_bMarked = scratch.PushMark(true);
        const uint64_t hexes = static_cast<uint64_t>(map.width) * static_cast<uint64_t>(map.height);
        m_pWork = scratch.AllocateArray<WorkRecord>(hexes, 16);
        m_pInside = m_pWork ? scratch.AllocateArray<uint8_t>(hexes, 16) : nullptr;
        m_found.hexes = m_pInside ? scratch.AllocateArray<uint32_t>(hexes, 16) : nullptr;
        m_pRowMasks = m_found.hexes ? scratch.AllocateArray<uint8_t>(static_cast<uint64_t>(map.width), 16) : nullptr;
        if (!m_pRowMasks)
            return;
        std::memset(static_cast<void*>(m_pWork), 0, sizeof(WorkRecord) * hexes);
        Classify(Contours{map, m_pWork}, rule, m_pInside, m_pRowMasks, m_found);
        // Every contour edge is traced at most once.
        const uint64_t edges = m_found.edges ? m_found.edges : 1;
        m_lists.entries = scratch.AllocateArray<ChainEntry>(edges, 16);
        m_lists.edgeFlags = m_lists.entries ? scratch.AllocateArray<uint8_t>(edges, 16) : nullptr;
        m_lists.chains = m_lists.edgeFlags ? scratch.AllocateArray<TracedChain>(edges, 16) : nullptr;
        if (!m_lists.chains)
            return;
        Trace();
        m_bReady = true;
    }
    ~PreparedContours()
    {
        m_rScratch.Free(m_lists.chains);
        m_rScratch.Free(m_lists.edgeFlags);
        m_rScratch.Free(m_lists.entries);
        m_rScratch.Free(m_pRowMasks);
        m_rScratch.Free(m_found.hexes);
        m_rScratch.Free(m_pInside);
        m_rScratch.Free(m_pWork);
        if (m_bMarked)
            m_rScratch.PopMark();
    }
    PreparedContours(const PreparedContours&) = delete;
    PreparedContours& operator=(const PreparedContours&) = delete;

    const ContourCounts& Counts() const { return m_counts; }

    // The traced chains into the outputs given (any may be null). The graph, when given, has
    // room for every point after the blocks it already uses.
    void Write(ChainRecord* chains, ChainEntry* entries, FeatureLineGraph* graph) const
    {
        if (!m_bReady)
            return;
        if (entries && m_counts.points)
            std::memcpy(static_cast<void*>(entries), m_lists.entries, sizeof(ChainEntry) * m_counts.points);
        const uint32_t blockSize = graph ? 1u << graph->blockShift : 1;
        const uint32_t base = graph ? graph->blocksUsed : 0;
        if (chains)
            for (uint32_t c = 0; c < m_counts.chains; ++c)
            {
                const TracedChain& traced = m_lists.chains[c];
                ChainRecord& chain = chains[c];
                chain.firstNode =
                    graph && traced.entryCount ? (base + traced.firstEntry) * blockSize + blockSize - 1 : 0;
                chain.entryCount = traced.entryCount;
                chain.flags = traced.closed ? 1u : 0u;
                chain.first = entries ? entries + traced.firstEntry : nullptr;
            }
        if (graph)
            FillGraph(*graph, m_lists, m_counts.chains, m_counts.points, m_rRule, m_rMap.width);
    }

private:
    // Every chain in scan order, each from the first of its edges met; only hexes with a
    // contour edge can start one.
    void Trace()
    {
        const HexMap& map = m_rMap;
        const Contours contours{map, m_pWork};
        for (uint32_t i = 0; i < m_found.count; ++i)
        {
            const uint32_t index = m_found.hexes[i];
            const WorkRecord& record = m_pWork[index];
            const int32_t y = static_cast<int32_t>(index / static_cast<uint32_t>(map.width));
            const HexRef hex{HexToCubeQ(static_cast<int32_t>(index - static_cast<uint32_t>(y) * map.width), y), y};
            for (uint32_t d = 0; d < 6; ++d)
            {
                if ((record.flags[d] & (kContour | kTaken)) != kContour)
                    continue;
                const TracedChain chain = TraceChain(contours, m_lists, m_counts.points, hex, d);
                m_lists.chains[m_counts.chains++] = chain;
                m_counts.points += chain.entryCount;
            }
        }
    }

    const HexMap& m_rMap;
    const ContourRule& m_rRule;
    const AllocatorRef& m_rScratch;
    bool m_bMarked = false;
    bool m_bReady = false;
    WorkRecord* m_pWork = nullptr;
    uint8_t* m_pInside = nullptr;
    uint8_t* m_pRowMasks = nullptr;
    ContourHexes m_found{nullptr, 0, 0};
    TraceLists m_lists{nullptr, nullptr, nullptr};
    ContourCounts m_counts;
};
} // namespace

ContourCounts TraceContours(ChainRecord* chains, ChainEntry* entries, FeatureLineGraph* graph, const HexMap& map,
                            const ContourRule& rule, const AllocatorRef& scratch)
{
    const PreparedContours prepared(map, rule, scratch);
    prepared.Write(chains, entries, graph);
    return prepared.Counts();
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

StructureSlot* StructureStore::BuildCoastSplines(const CoastDescription& description, const StructureBuildRecord& build,
                                                 const AllocatorRef& persistent, const AllocatorRef& scratch,
                                                 LogLines* log, const char* name)
{
    StructureBuild frame(persistent, scratch, log, name);
    const HexMap& map = build.hexMap;
    const ContourRule& rule = description.rule;
    // The contours are traced once and the outputs written from the scratch lists, unless the
    // scratch arena is also the persistent one: its mark would then take the graphs made in
    // between with it, so the count and the fill each trace on their own.
    const bool shareScratch = scratch.arena && scratch.arena == persistent.arena;
    std::optional<PreparedContours> prepared;
    if (!shareScratch)
        prepared.emplace(map, rule, scratch);
    const ContourCounts counted =
        prepared ? prepared->Counts() : TraceContours(nullptr, nullptr, nullptr, map, rule, scratch);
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
        prepared->Write(index.chains, index.entries, &graph);
        prepared.reset();
    }
    else
    {
        TraceContours(index.chains, index.entries, &graph, map, rule, scratch);
    }
    if (graph.capacity && copy.nodes && graph.nodes)
        std::memcpy(copy.nodes, graph.nodes, static_cast<size_t>(graph.capacity) * sizeof(FeatureLineNode));
    copy.blocksUsed = graph.blocksUsed;

    // The wrap vector is the one the refinement uses: a node beside the seam measures its bend
    // against the neighbour next to it, not one a map width away.
    const Float2 wrap{static_cast<float>(map.width), 0.0f};
    graph.ComputeTurn({3, 2, 1}, wrap);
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
    LineFilter channelFilters[FeatureLineGraph::kChannels];
    for (uint32_t c = 0; c < FeatureLineGraph::kChannels; ++c)
        channelFilters[c] =
            c >= 1 && c <= 3 ? LineFilter{1, 4, {0.0f, 0.25f, 0.5f, 0.25f, 0.0f}, 0.5f, 0.5f} : LineFilter::Identity();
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
