/*
 * Packs runs of outline points into fixed pages, first fit, and gives out integer handles that
 * turn back into pointers. Each page is its own allocation and never resized, so a pointer from
 * Points stays good while more runs are added, until Clear frees the pages.
 */
#include "Graphics/WorldView/Map/FeatureLineStore.h"

#include <algorithm>

uint32_t FeatureLineStore::Add(const ZhqVector2* points, uint32_t count)
{
    if (count == 0 || count > kPagePoints || !points)
        return 0;
    uint32_t page = 0;
    // A page keeps one point free for every run but the first of a fresh page.
    while (page < m_Pages.size() && m_Pages[page]->used + count > kPagePoints - 1)
        ++page;
    if (page == m_Pages.size())
    {
        // Page index 4094 is the last whose number plus 1 still fits the handle's 12 bits.
        if (m_Pages.size() >= kMaxPages)
            return 0;
        m_Pages.push_back(std::make_unique<PointPage>());
    }
    PointPage& target = *m_Pages[page];
    const uint32_t first = target.used;
    std::copy(points, points + count, target.points + first);
    target.used += count;
    m_uPoints += count;
    const uint32_t handle = MakeHandle(page, first, count);
    m_Handles.push_back(handle);
    return handle;
}

bool FeatureLineStore::IsValid(uint32_t handle) const
{
    const uint32_t page = Page(handle);
    if (page == 0 || page > m_Pages.size())
        return false;
    return First(handle) + Count(handle) <= m_Pages[page - 1]->used;
}

const ZhqVector2* FeatureLineStore::Points(uint32_t handle) const
{
    return IsValid(handle) ? m_Pages[Page(handle) - 1]->points + First(handle) : nullptr;
}

void FeatureLineStore::Clear()
{
    m_Pages.clear();
    m_Handles.clear();
    m_uPoints = 0;
}
