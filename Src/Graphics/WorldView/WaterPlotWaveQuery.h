#pragma once
// The coastal waves' question "what water is here?", answered from the world view's per-plot
// water classes: the position is snapped to its hex through the grid's world-to-hex matrix;
// off the map (after the x wrap of wrapping maps) there is no water.
#include "Graphics/WorldView/CoastalWaves/CoastalWaveSystem.h"
#include "Types/Math/ZhqMatrixRow.h"

class WaterPlotMap;

class WaterPlotWaveQuery final : public CoastalWaves::WaterQuery
{
public:
    void Set(const WaterPlotMap* plots, const ZhqMatrixRow& worldToHex, int32_t mapWidth, bool wrapX)
    {
        m_pPlots = plots;
        m_WorldToHex = worldToHex;
        m_iWidth = mapWidth;
        m_bWrap = wrapX;
    }
    CoastalWaves::WaterType GetWaterTypeAt(float x, float y) const override;
    // Each point is snapped to its hex as above, and a plot is looked up only when the hex
    // changes: the points of a short ray fall on two or three plots.
    int32_t FirstLandAlong(float x, float y, float dx, float dy, float step, int32_t first,
                           int32_t last) const override;

private:
    struct Hex
    {
        int32_t q, r;
        bool valid;
    };
    Hex HexAt(float x, float y) const;
    CoastalWaves::WaterType TypeOf(const Hex& hex) const;

    const WaterPlotMap* m_pPlots = nullptr;
    ZhqMatrixRow m_WorldToHex = ZhqMatrixRow::Identity();
    int32_t m_iWidth = 0;
    bool m_bWrap = false;
};
