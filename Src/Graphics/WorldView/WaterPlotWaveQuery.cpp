#include "Graphics/WorldView/WaterPlotWaveQuery.h"

#include "Graphics/WorldView/WaterPlotMap.h"
#include "Types/Math/HexMath.h"

#include <cmath>

CoastalWaves::WaterType WaterPlotWaveQuery::GetWaterTypeAt(float x, float y) const
{
    using CoastalWaves::WaterType;
    if (!m_pPlots || !std::isfinite(x) || !std::isfinite(y))
        return WaterType::None;
    const ZhqMatrixRow& m = m_WorldToHex;
    const ZhqVector4 cube{x * m.mRow0.x + y * m.mRow1.x + m.mRow3.x, x * m.mRow0.y + y * m.mRow1.y + m.mRow3.y,
                          x * m.mRow0.z + y * m.mRow1.z + m.mRow3.z, 1.0f};
    ZhqVector4 hex;
    HexMath::RoundCubeCoords(&hex, &cube, 1);
    // Positions this far out are off any map; the bound keeps the casts defined.
    if (!(std::fabs(hex.x) < 1.0e6f && std::fabs(hex.y) < 1.0e6f))
        return WaterType::None;
    const int32_t r = static_cast<int32_t>(hex.y);
    int32_t column = static_cast<int32_t>(hex.x) + (r >> 1);
    if (m_bWrap && m_iWidth > 0)
        column = ((column % m_iWidth) + m_iWidth) % m_iWidth;
    const WaterPlot* plot = m_pPlots->At(column, r);
    if (!plot || plot->waterClass < 0 || plot->waterClass > 4)
        return WaterType::None;
    return static_cast<WaterType>(plot->waterClass);
}
