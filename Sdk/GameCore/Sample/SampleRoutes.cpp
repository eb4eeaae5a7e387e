/*
 * Keeps a mutex-guarded table from plot to route type, filled by Lay and asked by Find.
 */
#include "SampleRoutes.h"

namespace GameCoreSample
{
SampleRoutes& SampleRoutes::Get()
{
    static SampleRoutes routes;
    return routes;
}

void SampleRoutes::Clear()
{
    std::lock_guard<std::mutex> lock(m_Lock);
    m_Types.clear();
}

void SampleRoutes::Lay(const RouteNote& note)
{
    std::lock_guard<std::mutex> lock(m_Lock);
    // A second route on the same plot replaces the first one's type.
    m_Types[Key(note.x, note.y)] = note.type;
}

bool SampleRoutes::Find(int32_t x, int32_t y, int32_t& type) const
{
    std::lock_guard<std::mutex> lock(m_Lock);
    const auto found = m_Types.find(Key(x, y));
    // On a plot without a route the caller's type stays untouched.
    if (found == m_Types.end())
        return false;
    type = found->second;
    return true;
}

void SampleRoutes::OnRouteLaid(void* routes, const RouteNote& note)
{
    if (routes)
        static_cast<SampleRoutes*>(routes)->Lay(note);
}
} // namespace GameCoreSample
