#pragma once
// The coastal waves' question "what water is here?", answered from the world view's per-plot
// water classes: the position is snapped to its hex through the grid's world-to-hex matrix;
// off the map (after the x wrap of wrapping maps) there is no water.
#include "Graphics/WorldView/Terrain/CoastalWaves/CoastalWaveSystem.h"
#include "Types/Math/ZhqMatrixRow.h"

#include <vector>

class WaterPlotMap;
struct WaterPlot;

class WaterPlotWaveQuery final : public CoastalWaves::WaterQuery
{
public:
    WaterPlotWaveQuery();
    void Set(const WaterPlotMap* plots, const ZhqMatrixRow& worldToHex, int32_t mapWidth, bool wrapX)
    {
        m_pPlots = plots;
        m_WorldToHex = worldToHex;
        m_iWidth = mapWidth;
        m_bWrap = wrapX;
        m_bFieldMade = false;
    }
    CoastalWaves::WaterType GetWaterTypeAt(float x, float y) const override;
    // Each point is snapped to its hex as above. Where the plots' distances to land can be
    // trusted (see below), a probe's hex clears the points after it that stay near enough to
    // it, and only the first point past them is snapped; otherwise all points are snapped, and
    // a plot looked up only where the hex changes.
    int32_t FirstLandAlong(float x, float y, float dx, float dy, float step, int32_t first,
                           int32_t last) const override;
    // The four rays' two ends snapped and cleared together, lane for lane as one ray's are; a
    // ray they do not settle is asked alone.
    void FirstLandAlong4(const float x[4], const float y[4], const float dx[4], const float dy[4], uint32_t count,
                         float step, int32_t first, int32_t last, int32_t out[4]) const override;
    // Eight rays in eight lanes where the processor has them (AVX2), else four and four; the
    // same answers either way.
    void FirstLandAlong8(const float x[8], const float y[8], const float dx[8], const float dy[8], uint32_t count,
                         float step, int32_t first, int32_t last, int32_t out[8]) const override;
    // Tests run both paths: off keeps to four lanes; on has no effect without AVX2.
    void SetWideLanes(bool on);

private:
    struct Hex
    {
        int32_t q, r;
        bool valid;
    };
    Hex HexAt(float x, float y) const;
    // The column a hex falls on after the x wrap (maybe off the map).
    int32_t ColumnOf(const Hex& hex) const;
    // found: the plot itself, null off the map.
    CoastalWaves::WaterType TypeOf(const Hex& hex, const WaterPlot** found = nullptr) const;
    int32_t RayByHexes(float x, float y, float dx, float dy, float step, int32_t first, int32_t last) const;
    // Per plot, the fewest hex steps from it to a hex without water (off the map included), at
    // most 255; made from the plots when first asked and again when they change. Empty when
    // the world-to-hex matrix is not a cube one (its rows' three parts summing to 0).
    void MakeLandDistances() const;

    bool m_bWideLanes = false;
    const WaterPlotMap* m_pPlots = nullptr;
    ZhqMatrixRow m_WorldToHex = ZhqMatrixRow::Identity();
    int32_t m_iWidth = 0;
    bool m_bWrap = false;
    mutable bool m_bFieldMade = false;
    mutable uint32_t m_uFieldChanges = 0;
    mutable std::vector<uint8_t> m_LandDistance;
    // The largest x, y and offset factor of the matrix's three parts, with the distances.
    mutable float m_fFactors[3] = {0.0f, 0.0f, 0.0f};
};
