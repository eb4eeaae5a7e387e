// Coast and river chains into the hex edge store.
//
// How a chain maps onto the store's codes. The synthesis and the store share their hex
// directions and their half-edge tables (twin = flip, next), so an entry (hex A, edge e) is
// the store's edge e of A. A code below 6 runs round A in the sense of `next`, a code of 6 or
// more the other way; the joint (code c, +1) turns from the end of c into StepNext(c), the
// joint (c, -1) into StepPrevious(c). A chain runs along its entries in one sense:
//
//   next entry                               travel code   joint direction
//   same hex, edge next(e)       (coasts)    e             +1  (turns round A)
//   third hex at e's end corner  (coasts)    e             -1  (turns round B)
//   same hex, edge previous(e)   (rivers)    e + 6         -1  (turns round A)
//   third hex at e's start corner (rivers)   e + 6         +1  (turns round B)
//
// The travel code and direction are found by trying the four edges that touch e, so a chain
// in either sense is stored the way readers walk it. Each edge is stored for A (edge e, in
// the sense of code e) and for the neighbour B (the opposite edge, reversed); each joint for
// A's code and for B's flipped code, which the store keeps as its two joint groups. Points are
// the copies nearest each side's hex, so lines across the seam stay next to the plot.
#include "Graphics/WorldView/Terrain/TerrainDatabases.h"

#include "App/Engine/GameSplineDatabase.h"
#include "Synthesis/FeatureLineGraph.h"
#include "Synthesis/StructureStore.h"

#include <cmath>
#include <vector>

namespace
{
constexpr int32_t kChainStep[6][2] = {{0, 1}, {-1, 0}, {1, -1}, {0, -1}, {1, 0}, {-1, 1}};
// Three refinements of one point a hex edge: five nodes along the edge, three round the corner.
constexpr uint32_t kNodesPerEdge = 8;

struct GridPoint
{
    float a = 0.0f;
    float b = 0.0f;
};

GridPoint PlotToGrid(const ZhqMatrixRow& m, float x, float y)
{
    const float z = -(x + y);
    return {x * m.mRow0.x + y * m.mRow1.x + z * m.mRow2.x + m.mRow3.x,
            x * m.mRow0.y + y * m.mRow1.y + z * m.mRow2.y + m.mRow3.y};
}

float CubeLength(float da, float db)
{
    const float dc = -da - db;
    return std::sqrt(da * da + db * db + dc * dc) * 0.70710677f;
}

// Of the point and its copies one map width back and ahead, the one nearest to `centre`.
GridPoint NearestCopy(GridPoint p, GridPoint centre, const float wrap[2])
{
    const GridPoint back{p.a - wrap[0], p.b - wrap[1]};
    const GridPoint ahead{p.a + wrap[0], p.b + wrap[1]};
    const float d = CubeLength(p.a - centre.a, p.b - centre.b);
    const float dBack = CubeLength(back.a - centre.a, back.b - centre.b);
    const float dAhead = CubeLength(ahead.a - centre.a, ahead.b - centre.b);
    if (dAhead < d && dAhead < dBack)
        return ahead;
    return dBack <= d ? back : p;
}

Engine::SplinePoint GridToWorld(const ZhqMatrixRow& m, GridPoint p)
{
    return {p.a * m.mRow0.x + p.b * m.mRow1.x - (p.a + p.b) * m.mRow2.x + m.mRow3.x,
            p.a * m.mRow0.y + p.b * m.mRow1.y - (p.a + p.b) * m.mRow2.y + m.mRow3.y};
}

uint8_t Flip(uint8_t code)
{
    return static_cast<uint8_t>((code % 6 + 3) % 6 + (code < 6 ? 6 : 0));
}

struct ChainEdgeWriter
{
    Engine::GameSplineDatabase& edges;
    const Synthesis::FeatureLineGraph& graph;
    const TerrainEdgeConversion& conversion;

    struct Side
    {
        Engine::HexPlot plot;
        GridPoint centre;
    };

    Side SideOf(int64_t x, int64_t y) const
    {
        Side s;
        s.plot = edges.WrapPlot(static_cast<int32_t>(x), static_cast<int32_t>(y));
        s.centre = PlotToGrid(conversion.plotToGrid, static_cast<float>(s.plot.x), static_cast<float>(s.plot.y));
        return s;
    }

    GridPoint NodeAt(uint32_t node) const
    {
        const Synthesis::FeatureLineNode& n = graph.NodeAt(node);
        return {n.position[0], n.position[1]};
    }

    Engine::SplinePoint Place(uint32_t node, const Side& side) const
    {
        return GridToWorld(conversion.gridToWorld, NearestCopy(NodeAt(node), side.centre, conversion.wrap));
    }

    // Whether the store's edge `code` of (x, y) is the entry's edge, seen from either side.
    bool SameEdge(const Engine::HexEdgeCode& code, const Synthesis::ChainEntry& entry, const int32_t origin[2]) const
    {
        const int32_t e = code.code % 6;
        const Engine::HexPlot here = edges.WrapPlot(code.x, code.y);
        const Engine::HexPlot there = edges.WrapPlot(code.x + kChainStep[e][0], code.y + kChainStep[e][1]);
        const Engine::HexPlot other = edges.WrapPlot(entry.q - origin[0], entry.r - origin[1]);
        if (here.x == other.x && here.y == other.y && entry.edge == e)
            return true;
        return there.x == other.x && there.y == other.y && entry.edge == (e + 3) % 6;
    }

    // The travel code along this entry and the joint direction into the next one; false when
    // the two entries do not meet at a corner.
    bool Turn(const Synthesis::ChainEntry& entry, const Synthesis::ChainEntry& next, const int32_t origin[2],
              uint8_t& code, int32_t& direction) const
    {
        const int32_t x = entry.q - origin[0], y = entry.r - origin[1];
        for (const uint8_t c : {static_cast<uint8_t>(entry.edge), static_cast<uint8_t>(entry.edge + 6)})
            for (const int32_t d : {1, -1})
            {
                const Engine::HexEdgeCode from{x, y, -(x + y), c};
                const Engine::HexEdgeCode to =
                    d > 0 ? Engine::GameSplineDatabase::StepNext(from) : Engine::GameSplineDatabase::StepPrevious(from);
                if (SameEdge(to, next, origin))
                {
                    code = c;
                    direction = d;
                    return true;
                }
            }
        return false;
    }

    // The chain's nodes from its first one along the links its index names; a loop stops
    // before it comes back to the first node.
    std::vector<uint32_t> Nodes(uint32_t first, bool alongParents) const
    {
        std::vector<uint32_t> nodes;
        for (uint32_t at = first; graph.IsNode(at) && nodes.size() <= graph.capacity;)
        {
            nodes.push_back(at);
            const Synthesis::FeatureLineNode& n = graph.NodeAt(at);
            const uint32_t link = alongParents ? n.prev : n.next[0];
            if (!Synthesis::Links::IsSet(link) || Synthesis::Links::Index(link) == first)
                break;
            at = Synthesis::Links::Index(link);
        }
        return nodes;
    }

    // An open chain may begin before its first edge (a river at its mouth, a tributary at the
    // confluence): the first of the next three edge blocks nearest to the first edge's middle.
    size_t Lead(const std::vector<uint32_t>& nodes, const Synthesis::ChainEntry& entry, const int32_t origin[2]) const
    {
        const float x = static_cast<float>(entry.q - origin[0]) + 0.5f * static_cast<float>(kChainStep[entry.edge][0]);
        const float y = static_cast<float>(entry.r - origin[1]) + 0.5f * static_cast<float>(kChainStep[entry.edge][1]);
        const GridPoint middle = PlotToGrid(conversion.plotToGrid, x, y);
        size_t best = 0;
        float bestDistance = INFINITY;
        for (size_t lead = 0; lead < nodes.size() && lead <= 2 * kNodesPerEdge; lead += kNodesPerEdge)
        {
            const GridPoint p = NearestCopy(NodeAt(nodes[lead]), middle, conversion.wrap);
            const float d = CubeLength(p.a - middle.a, p.b - middle.b);
            if (d < bestDistance)
            {
                bestDistance = d;
                best = lead;
            }
        }
        return best;
    }

    // False when the chain's line does not hold the nodes its entries need.
    bool Chain(const Synthesis::ChainRecord& chain, bool alongParents) const
    {
        const uint32_t n = chain.entryCount;
        const Synthesis::ChainEntry* entries = chain.first;
        if (n < 2 || !entries)
            return true;
        for (uint32_t i = 0; i < n; ++i)
            if (entries[i].edge >= 6)
                return false;
        const bool closed = (chain.flags & 1u) != 0;
        const std::vector<uint32_t> nodes = Nodes(chain.firstNode, alongParents);
        if (closed && nodes.size() != static_cast<size_t>(n) * kNodesPerEdge)
            return false;
        const size_t lead = closed ? 0 : Lead(nodes, entries[0], conversion.origin);
        const size_t count = nodes.size();
        // A loop's indices run round it; an open line's must lie on it.
        auto node = [&](int64_t index) {
            return nodes[static_cast<size_t>((index % static_cast<int64_t>(count) + count) % count)];
        };
        // Open lines: the first edge has only its second half, the last its first; a loop
        // stores every edge and every corner, the closing one included.
        const uint32_t turns = closed ? n : n - 1;
        for (uint32_t i = 0; i < turns; ++i)
        {
            const Synthesis::ChainEntry& entry = entries[i];
            const Synthesis::ChainEntry& next = entries[(i + 1) % n];
            const int64_t centre = static_cast<int64_t>(lead + static_cast<size_t>(i) * kNodesPerEdge);
            if (!closed && centre + 5 >= static_cast<int64_t>(count))
                return false;
            uint8_t code = 0;
            int32_t direction = 0;
            if (!Turn(entry, next, conversion.origin, code, direction))
                continue;
            const int64_t x = entry.q - conversion.origin[0], y = entry.r - conversion.origin[1];
            const Side a = SideOf(x, y);
            const Side b = SideOf(x + kChainStep[entry.edge][0], y + kChainStep[entry.edge][1]);
            if (closed || i > 0)
            {
                // Five points in the sense of A's edge code; B's edge runs the other way.
                const bool forward = code < 6;
                Engine::SplinePoint onA[Engine::GameSplineDatabase::kSegmentPoints];
                Engine::SplinePoint onB[Engine::GameSplineDatabase::kSegmentPoints];
                for (int32_t k = 0; k < Engine::GameSplineDatabase::kSegmentPoints; ++k)
                {
                    const uint32_t at = node(centre - 2 + k);
                    onA[forward ? k : 4 - k] = Place(at, a);
                    onB[forward ? 4 - k : k] = Place(at, b);
                }
                edges.AddEdgeSegment(Engine::HexEdgeCode{a.plot.x, a.plot.y, a.plot.z, entry.edge}, onA);
                edges.AddEdgeSegment(
                    Engine::HexEdgeCode{b.plot.x, b.plot.y, b.plot.z, static_cast<uint8_t>((entry.edge + 3) % 6)}, onB);
            }
            Engine::SplinePoint cornerA[Engine::GameSplineDatabase::kJointPoints];
            Engine::SplinePoint cornerB[Engine::GameSplineDatabase::kJointPoints];
            for (int32_t k = 0; k < Engine::GameSplineDatabase::kJointPoints; ++k)
            {
                const uint32_t at = node(centre + 3 + k);
                cornerA[k] = Place(at, a);
                cornerB[k] = Place(at, b);
            }
            edges.AddJoint(Engine::HexEdgeCode{a.plot.x, a.plot.y, a.plot.z, code}, direction, cornerA);
            edges.AddJoint(Engine::HexEdgeCode{b.plot.x, b.plot.y, b.plot.z, Flip(code)}, direction, cornerB);
        }
        return true;
    }
};
} // namespace

Engine::SplinePoint NearestWrappedPosition(const float point[2], int32_t hexX, int32_t hexY,
                                           const TerrainEdgeConversion& conversion)
{
    const GridPoint centre = PlotToGrid(conversion.plotToGrid, static_cast<float>(hexX), static_cast<float>(hexY));
    return GridToWorld(conversion.gridToWorld, NearestCopy(GridPoint{point[0], point[1]}, centre, conversion.wrap));
}

uint32_t AddChainEdges(Engine::GameSplineDatabase& edges, const Synthesis::FeatureLineGraph& graph,
                       const Synthesis::ChainIndexPayload& chains, const TerrainEdgeConversion& conversion)
{
    if (!edges.IsInitialized() || !graph.nodes || !chains.chains)
        return 0;
    uint32_t skipped = 0;
    if (chains.blockSize != kNodesPerEdge)
        return chains.chainCount;
    const ChainEdgeWriter writer{edges, graph, conversion};
    for (uint32_t i = 0; i < chains.chainCount; ++i)
        if (!writer.Chain(chains.chains[i], chains.mode & 1u))
            ++skipped;
    return skipped;
}
