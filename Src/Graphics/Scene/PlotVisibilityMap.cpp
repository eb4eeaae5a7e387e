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
    constexpr uint32_t kLimit = 4096;
    Create(static_cast<int32_t>(std::min(grid.columns, kLimit)), static_cast<int32_t>(std::min(grid.rows, kLimit)));
}

void PlotVisibilityMap::Create(int32_t width, int32_t height)
{
    // A map this large is no game map; keep the arrays bounded.
    constexpr int32_t kLimit = 4096;
    m_iWidth = width > 0 && height > 0 ? std::min(width, kLimit) : 0;
    m_iHeight = width > 0 && height > 0 ? std::min(height, kLimit) : 0;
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

void PlotVisibilityMap::Reset()
{
    std::fill(m_States.begin(), m_States.end(), uint8_t{0});
    for (std::vector<PlotFadeRecord>& fades : m_Fades)
        std::fill(fades.begin(), fades.end(), PlotFadeRecord{});
}

void PlotVisibilityMap::SetVisibility(uint8_t state, uint64_t plotKey)
{
    const int64_t x = static_cast<int32_t>(plotKey & 0xFFFFFFFFu);
    const int64_t y = static_cast<int32_t>(plotKey >> 32);
    if (x < 0 || y < 0 || x >= m_iWidth || y >= m_iHeight)
        return;
    uint8_t& s = m_States[static_cast<size_t>(x + y * m_iWidth)];
    s = static_cast<uint8_t>((s & ~kStateMask) | (state & kStateMask));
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
