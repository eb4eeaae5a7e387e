#pragma once
// The water surface: triangles between hex centres, each plot owning the triangle pointing up
// and the one pointing down to its right. Triangles are grouped into buckets by the set of
// materials at their corners; triangles with no visible corner go to bucket 0, drawn plainly.
// A plot that leaves sight keeps its triangles until its hide fade has run.
//
// The owner writes the per-plot material indices into the cell grid, then builds the
// buckets. All calls come from one thread at a time (the main thread, or the update job
// while the main thread waits for it).
#include "Graphics/WorldView/Terrain/FadeValue.h"
#include "Graphics/WorldView/Map/HexGrid.h"

#include <cstdint>
#include <deque>
#include <optional>
#include <vector>

namespace WorldView
{
// What the water of a map is laid over. Matrices are row-major; a point is a row vector.
struct WaterMapInfo
{
    int32_t width = 0;
    int32_t height = 0;
    bool wrapX = false;
    float hexSpacing = 0.0f;
    float hexToWorld[4][4] = {};
    float worldToHex[4][4] = {};
};

// One cell per plot of the water cell grid.
struct WaterCell
{
    // Low 24 bits: the signed material index (-1 none); high 8 bits kept when it is written.
    uint32_t materialWord = 0x00FFFFFFu;
    uint8_t visible = 0;
    // The number of the cell's running hide fade in the surface's fade queue, -1 none.
    int32_t hideFade = -1;

    int32_t GetMaterialIndex() const { return static_cast<int32_t>(materialWord << 8) >> 8; }
    void SetMaterialIndex(int32_t index)
    {
        materialWord = (materialWord & 0xFF000000u) | (static_cast<uint32_t>(index) & 0x00FFFFFFu);
    }
};

// The buckets of a plot's two triangles; -1 no triangle.
struct WaterTriangleCell
{
    int16_t up = -1;
    int16_t down = -1;
};

// The record the water shader reads per triangle.
struct WaterInstance
{
    float x;
    float y;
    float orientation; // +1 up, -1 down
    float unused;
};
static_assert(sizeof(WaterInstance) == 16, "instances travel as 16-byte records");

struct WaterTriangleBucket
{
    uint32_t key = 0; // bit (material index mod 32) per corner material
    uint32_t materialCount = 0;
    uint32_t materials[3] = {};
    uint16_t constants = 0; // shader package instance of the material constants, 0 none
    uint16_t variant = 0;
    std::vector<WaterInstance> instances;
};

// Start inclusive, end exclusive, in plot columns and rows. All zero: invalid.
struct WaterVisibleRange
{
    int32_t startColumn = 0;
    int32_t startRow = 0;
    int32_t endColumn = 0;
    int32_t endRow = 0;
    bool operator==(const WaterVisibleRange&) const = default;
};

class WaterSurface
{
public:
    static constexpr int32_t kBorder = 2;
    static constexpr uint32_t kMaterialConstantBytes = 208;
    static constexpr uint16_t kVariantHidden = 6;
    static constexpr uint16_t kVariantAllWater = 9;
    static constexpr uint32_t kMaxBucketMaterials = 3;

    WaterSurface() = default;
    ~WaterSurface();
    WaterSurface(const WaterSurface&) = delete;
    WaterSurface& operator=(const WaterSurface&) = delete;

    // Sizes the cell and triangle grids to the map with a border of two rows above and below
    // and two columns on each side (none when the map wraps); cells get no material, not
    // visible, no fade; triangles none. Drops any buckets. False, with empty grids, for a
    // width or height <= 0 or past HexGridShape::kMaxMapSide.
    bool Create(const WaterMapInfo& info);
    // Frees the buckets (and their constants instances) and the grids.
    void Release();

    // The owner writes material indices here before BuildBuckets.
    HexGrid<WaterCell>& GetCells() { return m_Cells; }
    const HexGrid<WaterCell>& GetCells() const { return m_Cells; }
    const HexGrid<WaterTriangleCell>& GetTriangles() const { return m_Triangles; }
    const WaterMapInfo& GetMapInfo() const { return m_Map; }

    // corners: three plots as {x, y}. Returns the number of materials at the corners (0 when
    // a corner's row is below -1 or past the map height); key gets one bit per material,
    // visible whether any corner inside the grid is visible.
    uint32_t ClassifyTriangle(const int32_t corners[3][2], uint32_t& key, bool& visible) const;

    // Buckets of the keys present (bucket 0 first, then 1-, 2- and 3-material keys in order
    // of first appearance), the all-water list, then every plot's triangles. materialCount is
    // the length of the owner's material list. constantsPackage: the shader package whose
    // instances hold the per-bucket material constants (0: no instances, as in tests).
    void BuildBuckets(uint32_t materialCount, uint32_t constantsPackage);
    void AssignPlotTriangles(int32_t x, int32_t y);

    // Rebuilds the instance lists for a visible region (min x, min y, max x, max y) when its
    // hex range differs from the cached one; returns the range.
    WaterVisibleRange UpdateVisibleInstances(const float region[4]);
    void InvalidateVisibleRange()
    {
        m_Range = {};
        m_RangeValid = false;
    }
    // All zero while invalid.
    const WaterVisibleRange& GetCachedRange() const { return m_Range; }

    // Visible: shows the plot at once and cancels its fade. Hidden: starts its hide fade; its
    // triangles move when the fade has run. Plots outside the grid are ignored.
    void SetPlotVisible(int64_t x, int64_t y, bool visible, float duration, float delay);
    // Advances the running hide fades by elapsed seconds; a fade that has run moves its plot's
    // triangles. The fades wait in a queue ordered by their end, so a frame costs only the
    // fades that end in it.
    void UpdateFades(float elapsed);
    uint32_t GetRunningFadeCount() const { return m_LiveFades; }
    // The hide fade of a plot as it stands, none when none runs (a search: for tests and
    // diagnostics).
    std::optional<FadeValue> GetHideFade(int64_t x, int64_t y) const;

    // The plot (column, row) under a world position; false when the position is not finite.
    bool WorldToPlot(float x, float y, int32_t& column, int32_t& row) const;
    // The world position of a plot's centre (the column not wrapped).
    void PlotCentre(int32_t column, int32_t row, float& x, float& y) const
    {
        const float(&m)[4][4] = m_Map.hexToWorld;
        const float q = static_cast<float>(int64_t{column} - (row >> 1));
        const float r = static_cast<float>(row);
        x = q * m[0][0] + r * m[1][0] - (q + r) * m[2][0] + m[3][0];
        y = q * m[0][1] + r * m[1][1] - (q + r) * m[2][1] + m[3][1];
    }

    const std::vector<WaterTriangleBucket>& GetBuckets() const { return m_Buckets; }
    std::vector<WaterTriangleBucket>& GetBuckets() { return m_Buckets; }
    const WaterTriangleBucket& GetAllWater() const { return m_AllWater; }
    WaterTriangleBucket& GetAllWater() { return m_AllWater; }
    // Twice the largest bucket's triangle count; sizes the command streams.
    uint32_t GetLargestInstanceCount() const { return m_LargestInstanceCount; }

private:
    void ReleaseBuckets();
    void ReassignAround(int32_t x, int32_t y);
    // One triangle's bucket: +1 up, -1 down.
    int16_t TriangleBucket(int32_t x, int32_t y, int32_t direction) const;
    int16_t FindBucket(uint32_t key) const;
    // The cube-rounded hex of a world point, as axial (q, r).
    void WorldToAxial(float x, float y, int32_t& q, int32_t& r) const;

    WaterMapInfo m_Map;
    HexGrid<WaterCell> m_Cells;
    HexGrid<WaterTriangleCell> m_Triangles;
    std::vector<WaterTriangleBucket> m_Buckets;
    WaterTriangleBucket m_AllWater;
    // Bucket keys with their bucket index (key << 32 | index), hashed for the assignment's
    // look-up.
    std::vector<uint64_t> m_KeyIndex;
    uint32_t m_KeyShift = 31;
    uint32_t m_LargestInstanceCount = 0;
    WaterVisibleRange m_Range;
    bool m_RangeValid = false;
    // A running hide fade: started at `start` on the fade clock, done once the clock reaches
    // `end`. The queue is ordered by `end`; hide fades of one length arrive in that order, so
    // a new one almost always goes to the back. A fade is live while its cell holds its number;
    // a cancelled one stays until it reaches the front (or the queue is compacted).
    struct RunningFade
    {
        uint32_t cell;
        int32_t number;
        double start;
        double end;
        FadeValue fade;
    };
    bool IsLive(const RunningFade& fade) const;
    void FinishFade(const RunningFade& fade);
    void DropCancelledFades();
    std::deque<RunningFade> m_Fading;
    uint32_t m_LiveFades = 0;
    int32_t m_NextFadeNumber = 0;
    // Seconds of updates since the map was created.
    double m_FadeClock = 0.0;
};
} // namespace WorldView
