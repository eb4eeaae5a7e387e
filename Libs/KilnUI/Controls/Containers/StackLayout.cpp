#include "KilnUI/Controls/Containers/StackLayout.h"

#include <algorithm>
#include <cmath>

namespace KilnUI
{
ZhqVector2 StackDirection(int32_t type)
{
    switch (static_cast<StackType>(type))
    {
    case StackType::Down:
        return ZhqVector2(0.0f, 1.0f);
    case StackType::Up:
        return ZhqVector2(0.0f, -1.0f);
    case StackType::Left:
        return ZhqVector2(-1.0f, 0.0f);
    case StackType::Right:
        return ZhqVector2(1.0f, 0.0f);
    default:
        return ZhqVector2();
    }
}

bool TakesStackRoom(const StackChild& child)
{
    return !child.hidden && !child.outside && child.size.x != 0.0f && child.size.y != 0.0f;
}

StackPlacer::StackPlacer(const StackSettings& settings)
    : m_Settings(settings), m_Growth(StackDirection(settings.growth)),
      m_Wrap(StackDirection(settings.wrapGrowth))
{
}

ZhqVector2 StackPlacer::Place(const StackChild& child)
{
    if (!TakesStackRoom(child))
        return ZhqVector2();
    // The first child of the pass is known by the pass, not by a cursor at (0, 0): a negative
    // offset can bring the cursor back there in the middle of a pass.
    const bool first = !m_bPlacedAny;
    m_bPlacedAny = true;
    bool wrapped = false;
    const ZhqVector2& d = m_Growth;
    const ZhqVector2& w = m_Wrap;
    const ZhqVector2& p = m_Settings.padding;
    const float limit = m_Settings.wrapLimit;

    ZhqVector2 result = m_Cursor;
    const ZhqVector2 padAlong(std::fabs(d.x) * p.x, std::fabs(d.y) * p.y);
    const ZhqVector2 ext = child.anchored + child.size + padAlong;
    const float proj = ext.Dot(d);
    const ZhqVector2 step = d * std::fabs(proj);
    if (limit > 0.0f)
    {
        if (std::fabs((m_Cursor + step).Dot(d)) > limit)
        {
            wrapped = true;
            m_RowOrigin = m_RowFarEdge;
            m_Cursor = m_RowFarEdge;
            result = m_RowFarEdge;
        }
        const float e = ext.Dot(w);
        if (e < 0.0f)
        {
            m_Cursor = d * m_Cursor.Dot(d) + m_RowOrigin - w * e;
            result = m_Cursor;
        }
    }
    m_Cursor += step;
    if (proj < 0.0f)
    {
        // No spacing before the first child of the stack or of a row.
        if (first || wrapped)
            m_Cursor += padAlong;
        result = m_Cursor;
    }
    if (limit > 0.0f)
    {
        const ZhqVector2 pw(p.x * w.x, p.y * w.y);
        const ZhqVector2 corner = result + child.totalSize;
        const float a = (result + pw).Dot(w);
        const float b = (m_Settings.sizePadding + corner + pw).Dot(w);
        m_RowFarEdge = w * std::max({m_RowFarEdge.Dot(w), a, b});
    }
    return result;
}

StackPassResult RunStackPass(const StackSettings& settings, const StackChild* children, size_t count,
                             ZhqVector2* positions, const ZhqVector2& stackAnchored)
{
    StackPassResult out;
    ZhqVector2 visMin(std::fabs(stackAnchored.x), std::fabs(stackAnchored.y));
    ZhqVector2 visMax = visMin;
    StackPlacer placer(settings);
    for (size_t i = 0; i < count; ++i)
    {
        const StackChild& child = children[i];
        const ZhqVector2 r = placer.Place(child);
        if (child.hidden || child.size.x == 0.0f || child.size.y == 0.0f)
            continue;
        if (!child.outside)
        {
            const ZhqVector2 far = r + child.totalSize;
            out.boundsMin = ZhqVector2(std::min(out.boundsMin.x, r.x), std::min(out.boundsMin.y, r.y));
            out.boundsMax = ZhqVector2(std::max(out.boundsMax.x, far.x), std::max(out.boundsMax.y, far.y));
        }
        positions[i] = r;
        const ZhqVector2 lo = r + child.visMin, hi = r + child.visMax;
        visMin = ZhqVector2(std::min(visMin.x, lo.x), std::min(visMin.y, lo.y));
        visMax = ZhqVector2(std::max(visMax.x, hi.x), std::max(visMax.y, hi.y));
    }
    out.extent = ZhqVector2(std::fabs(out.boundsMax.x - out.boundsMin.x),
                            std::fabs(out.boundsMax.y - out.boundsMin.y)) +
                 settings.sizePadding;
    out.visMax = ZhqVector2(std::fabs(visMax.x - visMin.x), std::fabs(visMax.y - visMin.y));
    return out;
}
} // namespace KilnUI
