/*
 * Works out the water class and shown feature of each plot from the terrain builder's output and
 * the description grid. Create must size the map before Fill, which leaves any plot it has no
 * answer for as it was. Every changing method raises the change count, so results derived from the
 * classes can be recognised as old.
 */
#include "Graphics/WorldView/Map/WaterPlotMap.h"

#include "Graphics/WorldView/Map/HexDirections.h"
#include "Graphics/WorldView/Map/TerrainDescriptionGrid.h"

void WaterPlotMap::Create(int32_t width, int32_t height, bool wrapX)
{
    // A negative size becomes 0, so the product below cannot wrap to a huge allocation.
    m_Width = width > 0 ? width : 0;
    m_Height = height > 0 ? height : 0;
    m_WrapX = wrapX;
    ++m_Changes;
    m_Plots.assign(static_cast<size_t>(m_Width) * static_cast<size_t>(m_Height), WaterPlot{});
}

void WaterPlotMap::Release()
{
    ++m_Changes;
    m_Plots.clear();
    m_Plots.shrink_to_fit();
    m_Width = m_Height = 0;
}

void WaterPlotMap::SetWaterClass(int32_t x, int32_t y, int32_t waterClass)
{
    // Counted even when the plot is off the map; a needless rebuild is the only cost.
    ++m_Changes;
    if (x >= 0 && y >= 0 && x < m_Width && y < m_Height)
        m_Plots[static_cast<size_t>(y) * static_cast<size_t>(m_Width) + static_cast<size_t>(x)].waterClass = waterClass;
}

void WaterPlotMap::Fill(const TerrainDescriptionGrid& grid, const TerrainMapInput& input,
                        const std::vector<std::pair<int32_t, int32_t>>& builderOutput)
{
    ++m_Changes;
    // Builder values go in first, so a feature the art knows can replace them below.
    for (const auto& [plot, value] : builderOutput)
        if (plot >= 0 && static_cast<size_t>(plot) < m_Plots.size())
            m_Plots[static_cast<size_t>(plot)].featureHash = value;
    const std::vector<uint8_t>& ice = grid.IcePlots();
    // The ice list does not cover this map, so only the builder's values are kept.
    if (ice.size() < m_Plots.size())
        return;
    for (int32_t y = 0; y < m_Height; ++y)
        for (int32_t x = 0; x < m_Width; ++x)
        {
            const size_t index = static_cast<size_t>(y) * static_cast<size_t>(m_Width) + static_cast<size_t>(x);
            WaterPlot& water = m_Plots[index];
            const TerrainDescriptionCell& cell = *grid.PlotCell(x, y);
            // The lake bit outranks the terrain class. A cell matching none of the three keeps its
            // class, kWaterNone after Create.
            if (cell.flags & 1)
                water.waterClass = kWaterLake;
            else if (cell.terrainClass == kClassShallows)
                water.waterClass = kWaterShallows;
            else if (cell.terrainClass == kClassOcean)
                water.waterClass = kWaterOcean;
            bool lake = false;
            if (cell.featureHash != 0 && input.art &&
                input.art->GetFeatureClass(static_cast<uint32_t>(cell.featureHash), lake) >= 0)
                water.featureHash = cell.featureHash;
            // Ice spreads one plot outward. The test reads the ice list, not the classes being
            // written, so the visiting order does not matter.
            bool icy = ice[index] != 0;
            for (int32_t d = 0; d < 6 && !icy; ++d)
            {
                int32_t nx = 0, ny = 0;
                if (HexNeighbour(m_Width, m_Height, m_WrapX, x, y, d, nx, ny))
                    icy = ice[static_cast<size_t>(ny) * static_cast<size_t>(m_Width) + static_cast<size_t>(nx)] != 0;
            }
            // Land beside ice stays kWaterNone.
            if (icy && water.waterClass != kWaterNone)
                water.waterClass = kWaterIcy;
        }
}
