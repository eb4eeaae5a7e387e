#pragma once
// Per-plot outlines for things placed along plot edges or inside plots (fences, walls,
// landmark and district pieces, roads), with per-plot and per-edge flags. Edges are numbered
// by the axial steps (1, 0), (0, 1), (-1, 1), (-1, 0), (0, -1), (1, -1); corner k lies between
// edges k - 1 and k, and edge e's outline runs from corner e to corner e + 1. Built once at
// world-view creation, then only read (queries take no lock).
#include "Graphics/Scene/WorldGrid.h"
#include "Graphics/WorldView/Map/FeatureLineStore.h"
#include "Types/Math/ZhqVector.h"

#include <cstdint>
#include <vector>

namespace Engine
{
class SplineSet;
}

struct FeatureCell
{
    uint32_t edges[6]; // outline handle of each edge, 0 for none
    uint32_t flags;    // river, second river, coast and mountain-neighbour bits per edge; kind
    uint32_t extra;    // gameplay edge bits, completed on the neighbours
};
static_assert(sizeof(FeatureCell) == 32);

namespace FeatureFlags
{
constexpr uint32_t kRiverShift = 0;
constexpr uint32_t kSecondRiverShift = 6;
constexpr uint32_t kCoastShift = 12;
constexpr uint32_t kMountainShift = 18;
constexpr uint32_t kKindShift = 24;
constexpr uint32_t kKindMask = 3u << kKindShift;
enum Kind : uint32_t
{
    kNone = 0,
    kWater = 1,
    kLand = 2,
    kMountain = 3,
};
inline uint32_t KindOf(uint32_t flags)
{
    return (flags >> kKindShift) & 3;
}
} // namespace FeatureFlags

// The map as the grid sees it.
struct FeatureGridMap
{
    WorldGrid grid; // hex-to-world and world-to-hex transforms
    int32_t width = 0;
    int32_t height = 0;
    bool wraps = false;
};

struct FeatureRun
{
    uint32_t count = 0;
    const ZhqVector2* points = nullptr;
};

class FeatureGrid
{
public:
    // Sizes and zeroes the cells for the map; the lines are read by Build.
    void Create(const FeatureGridMap& map, const Engine::SplineSet* splines);
    // The world view's gameplay flags of a plot (words 6 and 7).
    void SetPlotFlags(int32_t x, int32_t y, uint32_t flags, uint32_t extra);
    // Completes each edge's bits from the plot across it.
    void LinkEdges();
    // Collects the river and coastline lines and computes every outline.
    void Build();
    void Shutdown();

    int32_t GetWidth() const { return m_Map.width; }
    int32_t GetHeight() const { return m_Map.height; }
    bool Wraps() const { return m_Map.wraps; }
    // The cell of a plot, with the column wrapped and the row reflected.
    const FeatureCell& GetCell(int32_t x, int32_t y) const;

    ZhqVector2 GetPlotCentre(int32_t x, int32_t y) const;
    ZhqVector2 GetNeighbourCentre(int32_t x, int32_t y, int32_t edge) const;
    ZhqVector2 GetEdgeMidpoint(int32_t x, int32_t y, int32_t edge) const;
    ZhqVector2 GetCorner(int32_t x, int32_t y, int32_t corner) const;
    const FeatureCell& GetNeighbourCell(int32_t x, int32_t y, int32_t edge) const;
    FeatureRun GetEdgeOutline(const FeatureCell& cell, int32_t edge) const;
    // The closed outline as one run: the sum of the edges' counts less one each.
    FeatureRun GetOutline(const FeatureCell& cell) const;
    uint32_t GetInMapEdgeMask(int32_t x, int32_t y) const;
    uint32_t GetKindEdgeMask(int32_t x, int32_t y) const;
    int32_t GetNearestEdge(int32_t x, int32_t y, ZhqVector2 position) const;
    bool IsInsideOutline(ZhqVector2 position, ZhqVector2 centre, const FeatureCell& cell) const;
    ZhqVector2 UnwrapPosition(ZhqVector2 position, int32_t x, int32_t y) const;

    // The plot (offset coordinates) a world position lies in, unwrapped and unreflected.
    void WorldToPlot(ZhqVector2 position, int32_t& x, int32_t& y) const;
    // Column and row of the plot across an edge, before wrapping and reflection.
    static void NeighbourPlot(int32_t x, int32_t y, int32_t edge, int32_t& nx, int32_t& ny);

    const FeatureLineStore& GetStore() const { return m_Store; }
    float GetWorldWidth() const { return m_fWorldWidth; }
    uint32_t GetFailedOutlines() const { return m_uFailedOutlines; }
    uint32_t GetDroppedLineHandles() const { return m_uDroppedLineHandles; }

private:
    size_t CellIndex(int32_t x, int32_t y) const;
    void BuildPlainOutline(int32_t x, int32_t y);
    // False when the plot keeps the plain hexagon.
    bool BuildBentOutline(int32_t x, int32_t y, const uint32_t* handles, uint32_t handleCount);

    FeatureGridMap m_Map;
    const Engine::SplineSet* m_pSplines = nullptr;
    std::vector<FeatureCell> m_Cells;
    FeatureLineStore m_Store;
    ZhqVector2 m_Origin = {0.0f, 0.0f}; // world centre of plot (0, 0)
    ZhqVector2 m_Steps[6] = {};         // centre to neighbour centre, by edge
    float m_fWorldWidth = 0.0f;
    uint32_t m_uFailedOutlines = 0;
    uint32_t m_uDroppedLineHandles = 0;
};
