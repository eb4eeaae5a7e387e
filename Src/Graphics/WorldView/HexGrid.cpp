#include "Graphics/WorldView/HexGrid.h"

namespace WorldView
{
namespace
{
// Borders beyond this are no map's.
constexpr int32_t kMaxBorder = 64;
} // namespace

bool HexGridShape::SetShape(int32_t originX, int32_t originY, int32_t mapWidth, int32_t mapHeight, bool wrapX)
{
    Clear();
    if (mapWidth <= 0 || mapHeight <= 0 || mapWidth > kMaxMapSide || mapHeight > kMaxMapSide)
        return false;
    if (originX < 0 || originY < 0 || originX > kMaxBorder || originY > kMaxBorder)
        return false;
    m_OriginX = originX;
    m_OriginY = originY;
    m_Width = mapWidth + 2 * originX;
    m_Height = mapHeight + 2 * originY;
    m_WrapX = wrapX;
    return true;
}

void HexGridShape::Clear()
{
    m_OriginX = m_OriginY = m_Width = m_Height = 0;
    m_WrapX = false;
}

int32_t HexGridShape::Column(int64_t x) const
{
    if (m_Width <= 0)
        return -1;
    int64_t column = x + m_OriginX;
    if (m_WrapX)
    {
        // A negative column is raised by whole widths; the remainder is the same for any
        // column, however far off the map.
        column %= m_Width;
        if (column < 0)
            column += m_Width;
        return static_cast<int32_t>(column);
    }
    return column >= 0 && column < m_Width ? static_cast<int32_t>(column) : -1;
}

int32_t HexGridShape::Row(int64_t y) const
{
    const int64_t row = y + m_OriginY;
    return row >= 0 && row < m_Height ? static_cast<int32_t>(row) : -1;
}

int64_t HexGridShape::IndexOf(int64_t x, int64_t y) const
{
    const int32_t column = Column(x);
    const int32_t row = Row(y);
    if (column < 0 || row < 0)
        return -1;
    return int64_t{row} * m_Width + column;
}
} // namespace WorldView
