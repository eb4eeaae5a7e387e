// The route build's bookkeeping: which plots rebuild in which phases, their connections and
// the directions in which their route leaves them. The path geometry and the visuals come in
// the phases; the plot items of each rebuilt plot are replaced.
#include "Graphics/WorldView/Map/FeatureGrid.h"
#include "Graphics/WorldView/Map/PlotGrid.h"
#include "Graphics/WorldView/Routes/RouteGrid.h"

#include <algorithm>

namespace WorldView
{
namespace
{
// The direction of each 10-bit field of the connection mask.
constexpr uint8_t kFieldDirections[6] = {0, 4, 2, 3, 1, 5};
constexpr uint32_t kRoutePolygonKinds = 8;
// This is 1 << 4, the bit of the kind below: Build removes old points by this mask and adds new
// ones by that number, so the two must change together.
constexpr uint32_t kConnectionPointKinds = 16;
constexpr uint8_t kConnectionPointKind = 4;
} // namespace

// Writes all set pairs before dropping duplicates, so out needs room for the full 6 x 5 = 30 even
// though fewer may come back: a mask naming all 15 connections in both orders fills 30 bytes and
// returns 15.
uint32_t DecodeRouteConnections(uint64_t connections, uint8_t out[30])
{
    if ((connections & 0x0FFFFFFFFFFFFFFFull) == 0)
        return 0;
    uint32_t count = 0;
    for (uint32_t j = 0; j < 6; ++j)
    {
        const uint64_t field = (connections >> (10 * j)) & 0x3FFull;
        for (uint32_t k = 0; k < 5; ++k)
        {
            if (!((field >> (2 * k)) & 1u))
                continue;
            // The partner list skips the field's own direction, so no pair joins a direction to
            // itself. For j = 1 (direction 4), k = 0 gives partner 0 and k = 1 skips to entry 2,
            // partner 2: the byte is 4 | 2 << 3 = 20, or 84 with the second bit set.
            const uint8_t partner = k >= j ? kFieldDirections[k + 1] : kFieldDirections[k];
            const uint8_t second = static_cast<uint8_t>((field >> (2 * k + 1)) & 1u);
            out[count++] = static_cast<uint8_t>(kFieldDirections[j] | (partner << 3) | (second << 6));
        }
    }
    // The same two directions in the other order are one connection.
    for (uint32_t i = 0; i < count; ++i)
    {
        const uint8_t from = out[i] & 7u, to = (out[i] >> 3) & 7u;
        for (uint32_t later = i + 1; later < count;)
        {
            // The last entry fills the gap, and later stays put so that the moved entry is tested
            // too. {20, 34, 3} becomes {20, 3}: 34 is direction 2 to 4, the reverse of 20. The
            // first entry met survives with its own second bit; the order of the rest may change.
            if ((out[later] & 7u) == to && ((out[later] >> 3) & 7u) == from)
                out[later] = out[--count];
            else
                ++later;
        }
    }
    return count;
}

// Starts the cell from a fresh record, so nothing of an earlier build carries over. A cell without
// a route plot keeps a null record and empty direction masks, which the later steps take as
// nothing to do.
void RouteGrid::ResetBuildPlot(int64_t cell)
{
    RouteBuildPlot& build = m_Build[static_cast<size_t>(cell)];
    build = RouteBuildPlot();
    const int32_t x = static_cast<int32_t>(cell % m_Width);
    const int32_t y = static_cast<int32_t>(cell / m_Width);
    build.plot = MakeKey(x, y);
    // Turns column and row into hex coordinates whose sum is 0: x = 5, y = 3 gives q = 4, r = 3, s
    // = -7.
    build.q = x - (y >> 1);
    build.r = y;
    build.s = -(build.q + y);
    if (m_FeatureGrid)
        build.centre = m_FeatureGrid->GetPlotCentre(x, y);
    // The seed depends on the plot's coordinates alone, so a rebuild of the same plot draws the
    // same random sequence.
    build.random.Seed(static_cast<uint32_t>(y) | (static_cast<uint32_t>(build.q) << 16));
    RoutePlot* record = CellRecord(cell);
    if (!record)
        return;
    build.record = record;
    // The applied flags move up to bits 4 to 7, leaving the phase bits clear for
    // ClassifyBuildPlot; applied bit 0 becomes kDistrict.
    build.flags = static_cast<uint8_t>((record->appliedFlags & 0xFu) << 4);
    for (uint32_t d = 0; d < 6; ++d)
        if (const int64_t n = NeighbourCell(x, y, d); n >= 0 && CellRecord(n) && CellRecord(n)->description)
            build.neighbourRoutes = static_cast<uint8_t>(build.neighbourRoutes | (1u << d));
    // A district's mask is not decoded: its connections stay 0, and ResolveRouteDirections tests
    // the flag instead.
    if (!(build.flags & RouteBuildPlot::kDistrict))
    {
        build.connectionCount = static_cast<uint8_t>(DecodeRouteConnections(record->appliedConnections, build.pairs));
        for (uint32_t i = 0; i < build.connectionCount; ++i)
            build.connections = static_cast<uint8_t>(build.connections | (1u << (build.pairs[i] & 7u)) |
                                                     (1u << ((build.pairs[i] >> 3) & 7u)));
    }
    // A connection towards a plot without a described route does not count as a way out.
    build.routeDirections = build.connections & build.neighbourRoutes;
}

// Reads the dirty marks, so it must run before Build clears them. A dirty plot goes through all
// phases; a clean one beside a dirty plot only refreshes its anchors and directions, and its
// transitions where it owns the shared edge. Other plots get no phase.
void RouteGrid::ClassifyBuildPlot(int64_t cell)
{
    RouteBuildPlot& build = m_Build[static_cast<size_t>(cell)];
    const RoutePlot* record = build.record;
    if (!record)
        return;
    const int32_t x = static_cast<int32_t>(cell % m_Width);
    const int32_t y = static_cast<int32_t>(cell / m_Width);
    if (m_Dirty[static_cast<size_t>(cell)])
    {
        build.flags |= RouteBuildPlot::kPhaseA | RouteBuildPlot::kPhaseB | RouteBuildPlot::kPhaseC;
        build.changedNeighbours = 0;
        for (uint32_t d = 0; d < 6; ++d)
        {
            const int64_t n = NeighbourCell(x, y, d);
            const RoutePlot* neighbour = n < 0 ? nullptr : CellRecord(n);
            if (!neighbour || m_Dirty[static_cast<size_t>(n)])
                build.changedNeighbours = static_cast<uint8_t>(build.changedNeighbours | (1u << d));
        }
        return;
    }
    build.flags &= static_cast<uint8_t>(~RouteBuildPlot::kPhaseB);
    build.changedNeighbours = 0;
    for (uint32_t d = 0; d < 6; ++d)
    {
        const int64_t n = NeighbourCell(x, y, d);
        const RoutePlot* neighbour = n < 0 ? nullptr : CellRecord(n);
        if (neighbour && m_Dirty[static_cast<size_t>(n)])
        {
            // The edges in directions 0 to 2 are this plot's: it places their transitions.
            build.flags |= RouteBuildPlot::kPhaseA;
            // Directions are scanned upwards, so the first dirty neighbour settles this: if it
            // lies at 3 or above, none of 0 to 2 is dirty. Opposite directions differ by 3, so
            // each shared edge has exactly one owner.
            if (d <= 2)
                build.flags |= RouteBuildPlot::kPhaseC;
            return;
        }
    }
}

void RouteGrid::ResolveRouteDirections(int64_t cell)
{
    RouteBuildPlot& build = m_Build[static_cast<size_t>(cell)];
    if (!build.record)
        return;
    const int32_t x = static_cast<int32_t>(cell % m_Width);
    const int32_t y = static_cast<int32_t>(cell / m_Width);
    // True when the plot itself says where its route goes, as a district or through decoded
    // connections.
    const bool own = (build.flags & RouteBuildPlot::kDistrict) || build.connections;
    for (uint32_t d = 0; d < 6; ++d)
    {
        const uint8_t bit = static_cast<uint8_t>(1u << d);
        if (!(build.changedNeighbours & bit))
        {
            // Off the map a neighbour never had a route: the last build kept none there.
            build.routeDirections |= build.record->routeDirections & bit & build.neighbourRoutes;
            continue;
        }
        if (!(build.neighbourRoutes & bit))
            continue;
        // The neighbourRoutes bit is set only for a cell on the map, so n needs no check here.
        const int64_t n = NeighbourCell(x, y, d);
        const RouteBuildPlot& neighbour = m_Build[static_cast<size_t>(n)];
        const bool neighbourOwn = (neighbour.flags & RouteBuildPlot::kDistrict) || neighbour.connections;
        const uint8_t opposite = static_cast<uint8_t>(1u << ((d + 3) % 6));
        // The edge is used when anchors on both sides point at it, when either plot says nothing
        // of its own, or when either mask names it. For d = 4 the neighbour's bit is that of
        // direction (4 + 3) % 6 = 1.
        if (((build.anchorEdges & bit) && (build.entryEdges & bit)) || !own || !neighbourOwn ||
            (build.connections & bit) || (neighbour.connections & opposite))
            build.routeDirections |= bit;
    }
}

void RouteGrid::Build()
{
    // The request stays set here; ApplyBuild clears it, so it has to run after this.
    if (!m_RebuildRequested || m_Plots.empty())
        return;
    m_Build.resize(m_Plots.size());
    // The whole map is reset, not just the plots to rebuild, because ResolveRouteDirections reads
    // the flags and connections of neighbours that may be in no list.
    for (int32_t x = 0; x < m_Width; ++x)
        for (int32_t y = 0; y < m_Height; ++y)
            ResetBuildPlot(static_cast<int64_t>(y) * m_Width + x);
    std::vector<int64_t> listA, listB, listC;
    for (const uint64_t key : BuildKeys())
    {
        const int64_t cell = CellIndex(key);
        ClassifyBuildPlot(cell);
        const uint8_t flags = m_Build[static_cast<size_t>(cell)].flags;
        if (flags & RouteBuildPlot::kPhaseA)
            listA.push_back(cell);
        if (flags & RouteBuildPlot::kPhaseB)
            listB.push_back(cell);
        if (flags & RouteBuildPlot::kPhaseC)
            listC.push_back(cell);
    }
    // Anchors are finished for the whole list before any entries are made: an entry holds a
    // pointer to a neighbour's anchor, so the anchor vectors must not grow afterwards.
    for (const int64_t cell : listA)
    {
        BuildAnchors(cell);
        if (m_FeatureGrid)
            BuildRegion(cell);
    }
    for (const int64_t cell : listA)
        BuildEntries(cell);
    for (const int64_t cell : listA)
    {
        // Clearing the mark here does not disturb the directions: they depend on
        // changedNeighbours, which ClassifyBuildPlot has already recorded.
        m_Dirty[static_cast<size_t>(cell)] = 0;
        ResolveRouteDirections(cell);
    }
    if (m_FeatureGrid)
    {
        for (const int64_t cell : listB)
            BuildThroughPaths(cell);
        for (const int64_t cell : listB)
            BuildCentrePaths(cell);
        for (const int64_t cell : listB)
            BuildAnchorLinks(cell);
    }
    // Phase C keeps the directions the route leaves by and where it crosses the edges, the
    // hints of the next build.
    for (const int64_t cell : listC)
        PlaceEndDoodads(cell);
    for (const int64_t cell : listC)
        JoinEdgeCrossings(cell);
    for (const int64_t cell : listC)
        PlaceTransitions(cell);
    // The rebuilt plots' outlines and route items are replaced by what the build made of them.
    for (const int64_t cell : listB)
    {
        RouteBuildPlot& build = m_Build[static_cast<size_t>(cell)];
        std::array<uint8_t, 3>& reached = m_ReachedItemAnchors[static_cast<size_t>(cell)];
        reached = {};
        // Counts reached anchors by item kind, stopping at 255 instead of wrapping to 0. Made-up
        // anchors have kind 0xFF and fall outside the three counters.
        for (const RouteAnchor& anchor : build.anchors)
            if ((anchor.flags & RouteAnchor::kReached) && anchor.itemKind < reached.size() &&
                reached[anchor.itemKind] < 0xFF)
                ++reached[anchor.itemKind];
        if (m_PlotGrid)
            m_PlotGrid->RemoveLargeItems(build.plot, kRoutePolygonKinds);
        DropOutlines(*build.record);
        BuildOutlines(build);
        if (!m_PlotGrid)
            continue;
        m_PlotGrid->RemoveSmallItems(build.plot, kConnectionPointKinds);
        // One connection point for every anchor a road reached, by the id of its item.
        PlotSmallItem points[48];
        uint32_t count = 0;
        // At most 48 points are written, the size of the array; further reached anchors get none.
        for (const RouteAnchor& anchor : build.anchors)
            if ((anchor.flags & RouteAnchor::kReached) && count < 48)
                points[count++] = {{0, 0}, static_cast<uint32_t>(anchor.id), kConnectionPointKind};
        if (count)
            m_PlotGrid->AddSmallItems(build.plot, {count, points});
    }
    // Cleared first because paths is summed up below.
    m_LastBuild = {};
    m_LastBuild.phaseA = static_cast<uint32_t>(listA.size());
    m_LastBuild.rebuilt = static_cast<uint32_t>(listB.size());
    m_LastBuild.phaseC = static_cast<uint32_t>(listC.size());
    for (const int64_t cell : listB)
        m_LastBuild.paths += static_cast<uint32_t>(m_Build[static_cast<size_t>(cell)].paths.size());
}

// Turns the scratch records of the last Build into visuals and blockers, then discards them.
// Without a pending request it changes nothing and returns zero counts.
RouteBuildCounts RouteGrid::ApplyBuild()
{
    RouteBuildCounts applied;
    if (!m_RebuildRequested)
        return applied;
    m_RebuildRequested = false;
    applied = m_LastBuild;
    // Column by column, as the build went.
    for (int32_t x = 0; x < m_Width && !m_Build.empty(); ++x)
        for (int32_t y = 0; y < m_Height; ++y)
        {
            const size_t cell = static_cast<size_t>(y) * static_cast<size_t>(m_Width) + static_cast<size_t>(x);
            RouteBuildPlot& build = m_Build[cell];
            // Only fully rebuilt plots are applied, and only while the cell still holds the record
            // the build was made for.
            if (!build.record || !(build.flags & RouteBuildPlot::kPhaseB) ||
                CellRecord(static_cast<int64_t>(cell)) != build.record)
                continue;
            // The old visuals go before the new surface and doodads are made for the same record.
            ReleaseRouteVisuals(*build.record);
            applied.decals += BuildSurface(build);
            applied.doodads += BuildDoodads(build);
            applied.blockers += AddRouteBlockers(*build.record);
            // A plot adds at most 32 to this total, so 40 inner outlines count as 32.
            applied.routePolygons += std::min<uint32_t>(build.record->Built().innerOutlines, 32u);
            m_Dirty[cell] = 0;
        }
    // Also frees the regions' triangles through their destructors. Pointers obtained from
    // BuildPlotAt are invalid from here on.
    m_Build.clear();
    m_LastBuild = {};
    return applied;
}

// Null for a key off the map, and for every key once ApplyBuild has emptied the scratch array.
const RouteBuildPlot* RouteGrid::BuildPlotAt(uint64_t key) const
{
    const int64_t cell = CellIndex(key);
    return cell < 0 || static_cast<size_t>(cell) >= m_Build.size() ? nullptr : &m_Build[static_cast<size_t>(cell)];
}
} // namespace WorldView
