#include "Graphics/Scene/PlotVisibilityMap.h"

#include "Graphics/Scene/WorldGrid.h"

#include <algorithm>

PlotVisibilityMap& PlotVisibilityMap::Get()
{
    static PlotVisibilityMap map;
    return map;
}

void PlotVisibilityMap::Init(const WorldGrid& grid)
{
    // A map this large is no game map; keep the arrays bounded.
    constexpr uint32_t kLimit = 4096;
    m_iWidth = static_cast<int32_t>(std::min(grid.columns, kLimit));
    m_iHeight = static_cast<int32_t>(std::min(grid.rows, kLimit));
    const size_t count = static_cast<size_t>(m_iWidth) * static_cast<size_t>(m_iHeight);
    m_States.assign(count, 0);
    for (std::vector<PlotFadeRecord>& fades : m_Fades)
        fades.assign(count, PlotFadeRecord{});
}

void PlotVisibilityMap::Release()
{
    m_iWidth = m_iHeight = 0;
    m_States = {};
    m_Fades[0] = {};
    m_Fades[1] = {};
}

void PlotVisibilityMap::SetAll(uint8_t state)
{
    for (uint8_t& s : m_States)
        s = static_cast<uint8_t>((s & ~kStateMask) | (state & kStateMask));
}

PlotFadeRecord& PlotVisibilityMap::GetFade(int which, int32_t x, int32_t y)
{
    return m_Fades[which & 1]
                  [static_cast<size_t>(y) * static_cast<size_t>(m_iWidth) + static_cast<size_t>(x)];
}
