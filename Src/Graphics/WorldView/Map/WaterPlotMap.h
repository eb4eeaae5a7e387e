#pragma once
// Per plot: what kind of water it is, and the feature the water shows.
#include <cstddef>
#include <cstdint>
#include <utility>
#include <vector>

class TerrainDescriptionGrid;
struct TerrainMapInput;

enum WaterClass : int32_t
{
    kWaterOcean = 0,
    kWaterShallows = 1,
    kWaterLake = 2,
    kWaterIcy = 3,
    kWaterNone = 4,
};

struct WaterPlot
{
    int32_t waterClass = kWaterNone;
    int32_t featureHash = 0;
};

class WaterPlotMap
{
public:
    void Create(int32_t width, int32_t height, bool wrapX);
    // The terrain builder's (plot index, value) output, then the grid's classes.
    void Fill(const TerrainDescriptionGrid& grid, const TerrainMapInput& input,
              const std::vector<std::pair<int32_t, int32_t>>& builderOutput);
    const WaterPlot* At(int32_t x, int32_t y) const
    {
        if (x < 0 || y < 0 || x >= m_Width || y >= m_Height)
            return nullptr;
        return &m_Plots[static_cast<size_t>(y) * static_cast<size_t>(m_Width) + static_cast<size_t>(x)];
    }
    // One plot's class, for maps made without a terrain grid (tests, benchmarks); off the map
    // nothing changes.
    void SetWaterClass(int32_t x, int32_t y, int32_t waterClass);
    void Release();
    int32_t GetWidth() const { return m_Width; }
    int32_t GetHeight() const { return m_Height; }
    // Grows with every change of the classes, so what is worked out from them can tell it is old.
    uint32_t GetChangeCount() const { return m_Changes; }

private:
    int32_t m_Width = 0;
    int32_t m_Height = 0;
    bool m_WrapX = false;
    uint32_t m_Changes = 0;
    std::vector<WaterPlot> m_Plots;
};
