/*
 * Works out the size of a bordered cell grid; the old shape is cleared before the checks, so a
 * refused call never leaves it in place.
 */
#include "Graphics/WorldView/Map/HexGrid.h"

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
    // The border counts on both sides: a map 80 wide with origin 2 gives 84 columns.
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
} // namespace WorldView
