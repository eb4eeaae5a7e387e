#pragma once
// The route plots: one record per map cell, a byte per cell telling whether it holds its record
// (a route), the pooled data the build leaves on a plot, and the marks that tell the build which
// plots to rebuild. Entry points write the wanted values; the synchronous step copies them to the
// applied values the build reads.
#include "Graphics/Scene/VisManager/VisHandle.h"
#include "Graphics/WorldView/Terrain/FadeValue.h"
#include "Graphics/WorldView/Routes/RouteArtData.h"
#include "Graphics/WorldView/Routes/RouteBuildPlot.h"
#include "Graphics/WorldView/Routes/RouteDoodadVisuals.h"
#include "Graphics/WorldView/Routes/RouteSurface.h"

#include <algorithm>
#include <array>
#include <cstdint>
#include <cstring>
#include <limits>
#include <span>
#include <utility>
#include <vector>

class BlockerDatabase;
struct Blocker;
struct DecalSet;
class FeatureGrid;
struct FeatureRun;
class PlotGrid;

namespace WorldView
{
// What the build leaves on a plot: the edge crossings, the outlines and the blockers over them,
// the surface decals. Taken from the pool by the plot's first build, so plots that are only
// written to and stepped cost no more than their per-cell record.
struct RouteBuiltData
{
    uint16_t outerOutlines = 0;
    uint16_t innerOutlines = 0;
    // The outer (kind 16) and inner (kind 32) blockers of the road, over the outlines.
    Blocker* blockerA = nullptr;
    Blocker* blockerB = nullptr;
    // One buffer: the outline ranges (outer ones first), then their points. The record owns
    // it; the blockers and the plot's route polygons point into it.
    void* outlines = nullptr;
    RouteEdgeCrossing crossings[6] = {};
    // The surface decals, handles of the grid's decal sink.
    void* decals[kMaxRouteSurfaceDecals] = {};
    // The doodads' models in view and fog-of-war meshes of those revealed.
    Graphics::VisRef doodadModels;
    Graphics::VisRef doodadFogMeshes;
    DecalSet* doodadDecals = nullptr;
};
// What a plot that has not been built reads.
inline const RouteBuiltData kNoRouteBuiltData{};

// One record per cell of the map, made with the grid; the cell holds a route while the grid's
// cell points at it.
struct RoutePlot
{
    // Wanted and applied flags.
    static constexpr uint8_t kDistrict = 1;
    static constexpr uint8_t kPillaged = 2;
    static constexpr uint8_t kBridge = 4;

    // What the entry points and the synchronous step touch comes first, in the order of their
    // writes: a visibility event writes the fade and the visibility, an added or changed route
    // the wanted values, the step reads those and writes the applied ones and the description,
    // so each touches as few cache lines as it can. What the build leaves is behind `built`.
    // Whether the record is new, listed or removed sits in a byte per cell of the route system,
    // so an entry point decides without reading the record.
    FadeValue fade;
    int32_t visibility = 0;
    uint64_t wantedConnections = 0;
    int32_t wantedRouteType = -1;
    uint8_t wantedFlags = 0;
    uint8_t appliedFlags = 0;
    uint8_t inFadeList = 0;
    uint8_t routeDirections = 0;
    uint64_t appliedConnections = 0;
    int32_t appliedRouteType = -1;
    int32_t appliedVisibility = 0;
    const RouteDescription* description = nullptr;
    uint64_t plot = 0;
    RouteBuiltData* built = nullptr;

    const RouteBuiltData& Built() const { return built ? *built : kNoRouteBuiltData; }
};

// Build data in 4,096-byte blocks that never move; released records are re-used first.
class RouteBuiltPool
{
public:
    static constexpr size_t kBlockBytes = 4096;
    static constexpr size_t kPerBlock = (kBlockBytes - sizeof(void*)) / sizeof(RouteBuiltData);

    RouteBuiltPool() = default;
    ~RouteBuiltPool() { FreeAll(); }
    RouteBuiltPool(const RouteBuiltPool&) = delete;
    RouteBuiltPool& operator=(const RouteBuiltPool&) = delete;

    RouteBuiltData* Allocate();
    void Release(RouteBuiltData* record);
    // Every block; records still out become invalid.
    void FreeAll();
    uint32_t InUse() const { return m_InUse; }
    uint32_t Blocks() const { return m_Blocks; }

private:
    struct FreeNode
    {
        FreeNode* next;
    };
    void* m_LastBlock = nullptr;
    FreeNode* m_Free = nullptr;
    uint32_t m_InUse = 0;
    uint32_t m_Blocks = 0;
};

// What one build made: plots in phases A (anchors, directions), B (paths, items, visuals) and C
// (ends, seams, transitions), and what the plots rebuilt in phase B hold.
struct RouteBuildCounts
{
    uint32_t phaseA = 0;
    uint32_t rebuilt = 0;
    uint32_t phaseC = 0;
    uint32_t paths = 0;
    uint32_t routePolygons = 0;
    uint32_t decals = 0;
    uint32_t doodads = 0;
    uint32_t blockers = 0;
};

class RouteGrid
{
public:
    RouteGrid() = default;
    // The blocker database may be gone by now (the world view destroys it first), so the last
    // release leaves it alone: shut down first to take the blockers out of one that lives on.
    ~RouteGrid()
    {
        m_Blockers = nullptr;
        m_DoodadServices = {};
        ReleaseAll();
    }
    RouteGrid(const RouteGrid&) = delete;
    RouteGrid& operator=(const RouteGrid&) = delete;

    static uint64_t MakeKey(int32_t x, int32_t y)
    {
        return static_cast<uint64_t>(static_cast<uint32_t>(x)) |
               (static_cast<uint64_t>(static_cast<uint32_t>(y)) << 32);
    }
    static int32_t KeyX(uint64_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key)); }
    static int32_t KeyY(uint64_t key) { return static_cast<int32_t>(static_cast<uint32_t>(key >> 32)); }

    // Sides below 1 make an empty grid in which every lookup misses. Lookups always wrap x;
    // neighbours across the x seam of a map that does not wrap are off the map.
    void Create(int32_t width, int32_t height, bool wrapX = true);
    // The plot grid whose route items go with a released record; may be null.
    void SetPlotGrid(PlotGrid* plotGrid) { m_PlotGrid = plotGrid; }
    // The plot centres and edges the paths run between; without it the build lays no paths.
    void SetFeatureGrid(const FeatureGrid* featureGrid) { m_FeatureGrid = featureGrid; }
    // Where the roads' blockers go; may be null.
    void SetBlockers(BlockerDatabase* blockers) { m_Blockers = blockers; }
    // Where the surface decals go; none: the surface is built and not drawn.
    void SetDecalSink(RouteDecalSink* sink) { m_DecalSink = sink; }
    void SetHeightSampler(const RouteHeightSampler& heights) { m_Heights = heights; }
    // Where the doodads' visuals go; without a model vis system none are made.
    void SetDoodadServices(const RouteDoodadServices& services) { m_DoodadServices = services; }
    // The plot's fade reaches its doodads: models at 1 - value, fog meshes at value; a fade that
    // ended takes away the side it faded out.
    void ApplyDoodadFade(RoutePlot& record);
    // Every path and end or transition strip longer than 0.1, with the segment that draws it.
    std::vector<RouteStrip> ListStrips(const RouteBuildPlot& build) const;
    // Frees the outline buffers of blockers the blocker database has since retired.
    void FreeRetiredOutlines(bool all);
    // The cell index of a key: x wrapped, y reflected at the edges; -1 on an empty grid.
    int64_t CellIndex(uint64_t key) const
    {
        const int32_t x = KeyX(key);
        const int32_t y = KeyY(key);
        // Keys on the map, by far the most, take no division.
        if (static_cast<uint32_t>(x) < static_cast<uint32_t>(m_Width) &&
            static_cast<uint32_t>(y) < static_cast<uint32_t>(m_Height)) [[likely]]
            return static_cast<int64_t>(y) * m_Width + x;
        return NormalisedCellIndex(key);
    }
    // The record's cell (its place among the grid's records).
    int64_t CellOf(const RoutePlot& record) const { return &record - m_Plots.data(); }
    // The cell holds its record from now on (with its description set: every held record goes
    // in the build keys), or no longer does.
    void Hold(int64_t cell) { m_HeldCells[static_cast<size_t>(cell)] = 1; }
    void Drop(int64_t cell)
    {
        m_HeldCells[static_cast<size_t>(cell)] = 0;
        m_ReachedItemAnchors[static_cast<size_t>(cell)] = {};
    }
    RoutePlot* Find(uint64_t key) const
    {
        const int64_t index = CellIndex(key);
        return index < 0 ? nullptr : CellRecord(index);
    }
    // The record a cell holds, or null.
    RoutePlot* CellRecord(int64_t cell) const { return Holds(cell) ? RecordAt(cell) : nullptr; }
    // The neighbour's key in hex direction 0 to 5 (offset rows, x wraps, y reflects).
    uint64_t Neighbour(uint64_t key, uint32_t direction) const;
    // The record of the neighbour in hex direction 0 to 5; null when none or off the map (beyond
    // the first or last row, or across the x seam of a map that does not wrap).
    RoutePlot* FindNeighbour(uint64_t key, uint32_t direction) const;
    // Bit d: the neighbour in direction d is on the map and has a record. A connection towards
    // any other direction has no route to reach.
    uint8_t NeighbourRoutes(uint64_t key) const;

    // The record of a cell (0 to width x height - 1), whether the cell holds it or not.
    RoutePlot& PlotAt(int64_t cell) { return m_Plots[static_cast<size_t>(cell)]; }
    RoutePlot* RecordAt(int64_t cell) const { return const_cast<RoutePlot*>(m_Plots.data()) + cell; }
    bool Holds(int64_t cell) const { return m_HeldCells[static_cast<size_t>(cell)] != 0; }
    // Cells that hold their record.
    uint32_t HeldCount() const;
    size_t CellCount() const { return m_Plots.size(); }
    // Takes the record out of its cell and the plot's route polygons and connection points off
    // the plot grid, returns its build data to the pool and puts the record at rest.
    void ReleasePlot(RoutePlot* record);
    // A record that never reached the grid has no plot items: back to rest only.
    void ReleaseNewPlot(RoutePlot* record) { ResetPlot(*record); }
    void ReleaseAll();

    // The build pass (worker thread, inside the asynchronous job) when a rebuild is requested,
    // and its main-thread half, which ends the request and returns what was built.
    void Build();
    RouteBuildCounts ApplyBuild();
    // The build record of a plot between a build and its apply; null otherwise.
    const RouteBuildPlot* BuildPlotAt(uint64_t key) const;
    // Connection points of another system's plot items of the kind (0 to 2) that a road reaches,
    // over the held plots as their last build left them.
    uint32_t ReachedItemAnchors(uint8_t kind) const;

    void MarkPlotAndNeighbours(uint64_t plot);
    // The same for many held cells at once: each is noted, and SpreadMarks marks the noted
    // plots and their neighbours in one pass over the map, far cheaper than plot by plot once a
    // good share of the map changed. Marks read before SpreadMarks miss the noted plots.
    void NoteMark(int64_t cell) { m_Noted[static_cast<size_t>(cell)] = 1; }
    // Up to eight cells from `first` at once, one byte each in `cells` (1: the cell's record):
    // those cells hold their records from now on and, with `note`, are noted for SpreadMarks.
    void HoldCells(size_t first, size_t count, uint64_t cells, bool note)
    {
        OrBytes(m_HeldCells.data() + first, count, cells);
        if (note)
            OrBytes(m_Noted.data() + first, count, cells);
    }
    // Requests the rebuild: call it after noting at least one plot.
    void SpreadMarks();
    // Whether the plot's record is marked for the next build. The marks sit in one byte per cell,
    // so marking a plot's neighbours touches no record; a cell without a record may keep a mark,
    // which counts only once a record takes the cell, and that marks it anyway.
    bool IsDirty(uint64_t key) const
    {
        const int64_t cell = CellIndex(key);
        return cell >= 0 && Holds(cell) && m_Dirty[static_cast<size_t>(cell)];
    }
    void ClearDirtyMarks() { std::fill(m_Dirty.begin(), m_Dirty.end(), uint8_t{0}); }
    void CollectBuildKeys();
    void RefreshDescriptions(const RouteArtData& art, RouteTypeHashes types);

    bool RebuildRequested() const { return m_RebuildRequested; }
    std::span<const uint64_t> BuildKeys() const { return {m_BuildKeys.data(), m_BuildKeyCount}; }
    int32_t Width() const { return m_Width; }
    int32_t Height() const { return m_Height; }
    bool WrapsX() const { return m_WrapX; }
    // The build data of the plots built so far.
    const RouteBuiltPool& Pool() const { return m_Pool; }
    template <class F> void ForEachRecord(F&& f) const
    {
        for (size_t cell = 0; cell < m_Plots.size(); ++cell)
            if (m_HeldCells[cell])
                f(m_Plots[cell]);
    }

private:
    static void OrBytes(uint8_t* bytes, size_t count, uint64_t word)
    {
        if (count == sizeof(word))
        {
            uint64_t held;
            std::memcpy(&held, bytes, sizeof(held));
            held |= word;
            std::memcpy(bytes, &held, sizeof(held));
            return;
        }
        for (size_t i = 0; i < count; ++i, word >>= 8)
            bytes[i] = static_cast<uint8_t>(bytes[i] | (word & 0xFF));
    }
    int64_t NormalisedCellIndex(uint64_t key) const;
    // The record's build data, taken from the pool on first use; null when the pool has none.
    RouteBuiltData* BuiltOf(RoutePlot& record);
    void ResetPlot(RoutePlot& record);
    void ResetBuildPlot(int64_t cell);
    void ClassifyBuildPlot(int64_t cell);
    void ResolveRouteDirections(int64_t cell);
    // Anchors from other systems' items and made up towards edges; the neighbours' anchors
    // that point into the plot; the links from reached anchors to their edge.
    void BuildAnchors(int64_t cell);
    void BuildEntries(int64_t cell);
    void BuildAnchorLinks(int64_t cell);
    // Links the best-facing unreached anchor at the edge to one of the targets.
    void LinkAnchorToTarget(RouteBuildPlot& build, uint32_t edge, const std::vector<RouteLinkTarget>& targets,
                            const FeatureRun& edgeLine);
    // The plot's free area for the path finder and its footprints (after its anchors).
    void BuildRegion(int64_t cell);
    // The ring's squared radius: 400, widened to the farthest footprint point, at most 1024.
    static float ObstacleReachSq(const RouteBuildPlot& build);
    // The nearest positive hit of a footprint edge along the ray (world frame), or `below`.
    static float ObstacleHit(const RouteBuildPlot& build, ZhqVector2 origin, ZhqVector2 direction, float below);
    // The paths (through, centre, ring) and where they meet the neighbours' at shared edges.
    RouteEdgePoint FindEdgePoint(int64_t cell, uint32_t direction);
    bool BuildPathCurve(RouteBuildPlot& build, ZhqVector2 start, ZhqVector2 startTangent, ZhqVector2 end,
                        ZhqVector2 endTangent, RoutePath& path) const;
    void BuildThroughPaths(int64_t cell);
    void BuildCentrePaths(int64_t cell);
    void JoinEdgeCrossings(int64_t cell);
    // Junction and end pieces at path ends, with their end strips.
    void PlaceEndDoodads(int64_t cell);
    // Seams between route types and bridges over rivers, on the edges the plot places.
    void PlaceTransitions(int64_t cell);
    // Drops the doodads without a model, classes the others by the fog and makes their
    // visuals; the number left.
    uint32_t BuildDoodads(RouteBuildPlot& build);
    void BuildDoodadVisuals(const RouteBuildPlot& build, RoutePlot& record);
    void BuildDoodadDecals(const RouteBuildPlot& build, RoutePlot& record);
    void ReleaseDoodadVisuals(RoutePlot& record);
    // The outer and inner outlines of a plot's paths, kept in its record.
    void BuildOutlines(RouteBuildPlot& build);
    // Disables the record's blockers and hands its outlines to the retired list.
    void DropOutlines(RoutePlot& record);
    // Blockers A and B over the record's outlines; the number made (0 or 2).
    uint32_t AddRouteBlockers(RoutePlot& record);
    // Removes the record's surface decals.
    void ReleaseRouteVisuals(RoutePlot& record);
    // Builds and hands over the rebuilt plot's surface decals; the number added.
    uint32_t BuildSurface(const RouteBuildPlot& build);
    // Cell of the on-map neighbour in a direction, or -1; x and y are the plot's cell.
    int64_t NeighbourCell(int32_t x, int32_t y, uint32_t direction) const;

    int32_t m_Width = 0;
    int32_t m_Height = 0;
    bool m_WrapX = true;
    // Per row parity, the cell offset of each neighbour of a plot away from the map's edges.
    int64_t m_InteriorOffsets[2][6] = {};
    PlotGrid* m_PlotGrid = nullptr;
    const FeatureGrid* m_FeatureGrid = nullptr;
    BlockerDatabase* m_Blockers = nullptr;
    RouteDecalSink* m_DecalSink = nullptr;
    RouteHeightSampler m_Heights;
    RouteDoodadServices m_DoodadServices;
    // Outline buffers of disabled blockers, with the blocker database's update count when they
    // went: freed once it has updated since, as it may still test them until then.
    std::vector<std::pair<void*, uint32_t>> m_RetiredOutlines;
    std::vector<RoutePlot> m_Plots;
    std::vector<uint8_t> m_Dirty;
    // Plots noted for SpreadMarks, one byte per cell.
    std::vector<uint8_t> m_Noted;
    // Scratch of SpreadMarks: per column, the notes of the rows above and below.
    std::vector<uint8_t> m_SpreadRow;
    RouteBuiltPool m_Pool;
    bool m_RebuildRequested = false;
    // Sized to the map; the first m_BuildKeyCount are the keys.
    std::vector<uint64_t> m_BuildKeys;
    size_t m_BuildKeyCount = 0;
    // Per cell, 1 while the cell holds its record: what the entry points, the build keys and the
    // build read instead of the records.
    std::vector<uint8_t> m_HeldCells;
    // Per cell, the anchors of item kinds 0 to 2 its last build's roads reached.
    std::vector<std::array<uint8_t, 3>> m_ReachedItemAnchors;
    // One record per plot from a build to its apply.
    std::vector<RouteBuildPlot> m_Build;
    RouteBuildCounts m_LastBuild;
};
} // namespace WorldView
