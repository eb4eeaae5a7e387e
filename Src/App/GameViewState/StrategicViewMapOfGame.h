#pragma once
// The game's map as the strategic view's load reads it: plots, rivers and cliffs from the
// gameplay library, water and visibility from the plot visibility map, national parks through
// the world view's host. One object for the run; the game view names the map each game.
#include "Graphics/WorldView/StrategicView/StrategicViewFill.h"
#include "Graphics/WorldView/StrategicView/StrategicViewParks.h"

#include <cstdint>
#include <vector>

namespace GameCore
{
class IPlot;
}

namespace App
{
class StrategicViewMapOfGame final : public StrategicView::IStrategicViewMapSource,
                                     public StrategicView::IStrategicViewParkSource
{
public:
    static StrategicViewMapOfGame& Get();

    void BeginMap(int32_t width, int32_t height, bool wraps);
    void EndMap();

    int32_t GetMapWidth() const override { return m_nWidth; }
    int32_t AdjacentPlotIndex(int32_t index, int32_t direction) const override;
    bool IsWater(int32_t index) const override;
    bool GetPlot(int32_t x, int32_t y, StrategicView::StrategicViewMapPlot& plot) override;
    void ReportMissingTerrain(uint32_t terrainType) override;
    void ReportMissingFeature(int32_t featureType) override;
    bool WrapsX() const override { return m_bWraps; }
    bool GetParkPlots(int32_t x, int32_t y, std::vector<int32_t>& plots) override;

    // The neighbour of (x, y) in gameplay direction 0 to 5 on a map of that size (odd rows
    // shifted half a hex east, y growing north); false off the map.
    static bool Neighbour(int32_t width, int32_t height, bool wraps, int32_t x, int32_t y, int32_t direction,
                          int32_t& outX, int32_t& outY);
    // The plot indices of the plot's feature as the library gives them, at most
    // kMaxFeaturePlots and only those inside a map of that size; empty for none.
    static constexpr int32_t kMaxFeaturePlots = 64;
    static void ReadFeaturePlots(GameCore::IPlot& plot, int32_t width, int32_t height, std::vector<uint16_t>& out);

private:
    int32_t m_nWidth = 0;
    int32_t m_nHeight = 0;
    bool m_bWraps = true;
    bool m_bParksRead = false;
    // Park of each plot index (-1 none) and the parks' plot lists.
    std::vector<int32_t> m_ParkOfPlot;
    std::vector<std::vector<int32_t>> m_Parks;
    std::vector<int32_t> m_ReportedFeatures;
};
} // namespace App
